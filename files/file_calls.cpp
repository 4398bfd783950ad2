/*
 * Holds the one failure hook that the whole program shares, and the call names.
 */
#include "files/file_calls.h"

static FileFault fault = nullptr;

void set_file_fault(FileFault f) { fault = f; }

int file_fault(FileCall call) { return fault ? fault(call) : 0; }

const char* file_call_name(FileCall call) {
    // In the order of FileCall, whose values index it; the assertion checks only the count.
    static const char* const names[] = {"open",   "read",     "write",   "sync",  "close", "rename",
                                        "remove", "truncate", "mkstemp", "chmod", "chown", "stat"};
    static_assert(sizeof names / sizeof names[0] == size_t(FileCall::Count));
    return names[size_t(call)];
}
