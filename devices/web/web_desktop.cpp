// The desktop services beyond the screen, the pointer and the prompt's keys,
// in the page: the clipboard (as the page's copy, cut and paste events give
// it, web_input.js) and the title, whose leading '*' (unsaved changes) also
// tells the page to ask before it is left. The command keys and the timed
// wake are in web_input.cpp, with the waits.
// The JavaScript inside EM_JS is not C++: clang-format would break it.
// clang-format off
#include <emscripten.h>

#include "devices/platform.h"

// The title; the page asks "leave this page?" while it says there are
// unsaved changes (index.html).
EM_JS(void, page_set_title, (const char* title), {
    const text = UTF8ToString(title);
    document.title = text;
    Module.unsaved = text.startsWith("*");
});

// The clipboard's text as UTF-8 into `text` (at most `size` bytes with its
// NUL); its length, or -1 when the page knows no text or it does not fit.
EM_JS(int, page_read_clipboard, (char* text, int size), {
    const clip = Module.input.readClipboard();
    if (!clip) return -1;
    const bytes = lengthBytesUTF8(clip);
    if (bytes >= size) return -1;
    stringToUTF8(clip, text, size);
    return bytes;
});

EM_JS(void, page_write_clipboard, (const char* text), { Module.input.writeClipboard(UTF8ToString(text)); });

bool platform_read_clipboard(char* text, size_t size) {
    if (size == 0) return false;
    return page_read_clipboard(text, int(size)) >= 0;
}

void platform_write_clipboard(const char* text) { page_write_clipboard(text); }

void platform_set_title(const char* title) { page_set_title(title); }
