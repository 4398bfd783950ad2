// The desktop services beyond the screen, the pointer and the prompt's keys,
// in the page: for now only the title; command keys, the clipboard and the
// timed wake are not wired to the page's events yet.
// The JavaScript inside EM_JS is not C++: clang-format would break it.
// clang-format off
#include <emscripten.h>

#include "devices/platform.h"

EM_JS(void, set_page_title, (const char* title), { document.title = UTF8ToString(title); });

bool platform_take_command_key(CommandKey&) { return false; }

bool platform_read_clipboard(char*, size_t) { return false; }

void platform_write_clipboard(const char*) {}

void platform_set_title(const char* title) { set_page_title(title); }

void platform_wake_within(int32_t) {}
