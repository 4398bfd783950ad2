// The desktop recovery writer's dealings with the system
// (recovery/recovery_writer_thread.cpp): the writer's low priority, and the
// requests to end the program from outside, where the systems differ:
// exit_signals_posix.cpp and exit_signals_windows.cpp (the build takes the
// one for its system).
#pragma once

// Lowers the calling thread below the poll's, so that it never takes the
// processor from the drawing thread when it is woken.
void yield_to_the_poll();

// Before any other thread starts: from now on a request to end the program
// from outside runs `before_exit` (in a thread of its own, as ordinary code:
// it may take locks and write files) and then ends the process as that
// request always did. POSIX: SIGINT, SIGTERM and SIGHUP, held back in every
// thread to come and taken by a thread that waits for them; the process
// ends by the signal's default action. Windows: Ctrl+C and Ctrl+Break in the
// console (the close of the console stays the window's close request); the
// process ends as the console's default ends it (STATUS_CONTROL_C_EXIT).
void take_exit_signals(void (*before_exit)());
