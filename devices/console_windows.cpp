// Windows: a windowed program (the GUI subsystem) has no console of its own.
// Started from a console, it attaches to that one and writes there; started
// from Explorer, its streams lead nowhere (app/main.cpp then shows what it
// has to say in a message box; the editor's farewell stays in its window).
#include "devices/console.h"

#include <windows.h>

#include <cstdlib>
#include <fcntl.h>
#include <io.h>

// A handle that leads to a console, a file or a pipe.
static bool leads_somewhere(HANDLE handle) {
    return handle && handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

static HANDLE handle_of(FILE* stream) {
    int fd = _fileno(stream);
    return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

void connect_console() {
    bool out = leads_somewhere(::GetStdHandle(STD_OUTPUT_HANDLE));
    bool err = leads_somewhere(::GetStdHandle(STD_ERROR_HANDLE));
    if (out && err) return;
    if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!out && std::freopen("CONOUT$", "w", stdout)) ::SetStdHandle(STD_OUTPUT_HANDLE, handle_of(stdout));
    if (!err && std::freopen("CONOUT$", "w", stderr)) ::SetStdHandle(STD_ERROR_HANDLE, handle_of(stderr));
}

bool stream_is_connected(FILE* stream) { return leads_somewhere(handle_of(stream)); }

bool stream_is_terminal(FILE* stream) {
    DWORD mode = 0;
    HANDLE handle = handle_of(stream);
    return leads_somewhere(handle) && ::GetConsoleMode(handle, &mode);
}

int terminal_columns() {
    HANDLE out = handle_of(stdout);
    DWORD mode = 0;
    if (!leads_somewhere(out) || !::GetConsoleMode(out, &mode)) return 0; // a file or a pipe
    if (!::SetConsoleMode(out, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return 0;
    ::SetConsoleOutputCP(CP_UTF8);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!::GetConsoleScreenBufferInfo(out, &info)) return 80;
    int columns = info.srWindow.Right - info.srWindow.Left + 1;
    return columns > 0 ? columns : 80;
}

void use_binary_standard_streams() {
    ::_setmode(_fileno(stdin), _O_BINARY);
    ::_setmode(_fileno(stdout), _O_BINARY);
}

// The console's own code page, put back at the end: the console is the
// command prompt's too, and what runs there after may write in that one.
static UINT code_page_before = 0;

static void put_code_page_back() {
    if (code_page_before != 0) ::SetConsoleOutputCP(code_page_before);
}

void use_utf8_console_output() {
    if (!stream_is_terminal(stdout) && !stream_is_terminal(stderr)) return;
    UINT now = ::GetConsoleOutputCP();
    if (now == 0 || now == CP_UTF8 || !::SetConsoleOutputCP(CP_UTF8)) return;
    code_page_before = now;
    std::atexit(put_code_page_back);
}

void ignore_lost_output_reader() {} // a write to a closed pipe fails; it ends nothing
