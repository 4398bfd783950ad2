// The page's drops (web_drops.js) handed to the poll, and the message box
// the page has none of.
#include <emscripten.h>

#include "devices/platform.h"

// The path is written by a function handed over (an arrow function would not
// survive clang-format inside EM_JS).
EM_JS(int, page_take_drop, (char* path, int size),
      { return Module.drops.next(function(text) { stringToUTF8(text, path, size); }); });

bool platform_take_dropped_files(DroppedFiles& drop) {
    drop.first[0] = 0;
    drop.count = page_take_drop(drop.first, int(sizeof drop.first));
    return drop.count > 0;
}

// The page asks nothing in a box: every file it hands over already has a name
// the editor can type (web_drops.js names the copy), so a question never
// comes; were one to come, it is answered as closed.
int platform_ask_in_message_box(const char*, const char*, const char* const*, int count) { return count - 1; }
