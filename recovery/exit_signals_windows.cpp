// Windows: the console's Ctrl+C and Ctrl+Break reach a handler that the
// system runs in a thread of its own. Handlers run newest first; a save in
// progress (files/file_save_windows.cpp) holds the request until it has
// finished, the window's console handler passes it on, and this one, the
// oldest of the program's, passes it to the console's default, which ends
// the process.
#include "recovery/exit_signals.h"

#include <windows.h>

namespace {

void (*run_before_exit)() = nullptr;

BOOL WINAPI exit_request(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) run_before_exit();
    return FALSE; // the default: the end of the process
}

} // namespace

void yield_to_the_poll() { ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL); }

void take_exit_signals(void (*before_exit)()) {
    if (run_before_exit) return;
    run_before_exit = before_exit;
    ::SetConsoleCtrlHandler(exit_request, TRUE);
}
