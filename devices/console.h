// The console or terminal the program was started from, where the systems
// differ: console_posix.cpp and console_windows.cpp (the build takes the one
// for its system).
#pragma once

#include <cstdio>

// Connects standard output and standard error to the console the program
// was started from where they lead nowhere: a Windows program with a window
// gets no console of its own. Called first thing in main.
void connect_console();

// True when `stream` (stdout or stderr) leads somewhere: a terminal or
// console, a file or a pipe. False only for a windowed Windows program that
// was started without a console (from Explorer).
bool stream_is_connected(FILE* stream);

// True when `stream` leads to a terminal or console, where the user reads
// it (not a file, a pipe or nowhere).
bool stream_is_terminal(FILE* stream);

// The width in columns of the terminal on standard output, after switching
// it to take escape codes (Windows: the console's VT mode) and UTF-8; 0 when
// standard output is no terminal or cannot take escape codes. A terminal
// that does not tell its width is taken to be 80 columns wide.
int terminal_columns();

// Standard input and output carry bytes as they are, without line-end
// translation (Windows); nothing to do elsewhere.
void use_binary_standard_streams();

// Text written to a console is read as UTF-8 (file names, messages), as the
// programs' own strings are: Windows switches a console that standard
// output or standard error leads to from its old code page to UTF-8 and
// back when the program ends; nothing to do elsewhere.
void use_utf8_console_output();

// A reader of standard output that has gone (a pipe into a pager that was
// quit) makes writes fail instead of ending the process.
void ignore_lost_output_reader();
