// How tamsel-blk tells its user what happened: one line on standard error
// for every message, and exit statuses that scripts can rely on.
#pragma once

#include <string>

// The exit statuses; they are part of the interface and do not change.
enum ExitStatus {
    ExitDone = 0,        // done (warnings, if any, were printed)
    ExitNotAccepted = 1, // the input was read, but is not a clean block file (info) or
                         // cannot be converted as asked (import, palette --set)
    ExitFailed = 2,      // wrong usage, or a file that cannot be read or written
};

// Writes "tamsel-blk: SUBJECT: WHAT" (or "tamsel-blk: WHAT" when `subject`
// is empty) as one line on standard error. The subject is the file the
// message is about, or the command for a usage error.
void report(const std::string& subject, const std::string& what);

// Writes "tamsel-blk: out of memory" without allocating anything.
void report_out_of_memory();

// The name a file is called by in messages: "standard input" or
// "standard output" for "-".
std::string file_label(const std::string& name, bool output = false);
