#include "tamsel-blk/report.h"

#include <cstdio>

void report(const std::string& subject, const std::string& what) {
    std::string line = "tamsel-blk: ";
    if (!subject.empty()) line += subject + ": ";
    line += what;
    // A message is one line, whatever a file name or library message holds.
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    line += '\n';
    std::fflush(stdout);
    std::fputs(line.c_str(), stderr);
}

void report_out_of_memory() {
    std::fflush(stdout);
    std::fputs("tamsel-blk: out of memory\n", stderr);
}

std::string file_label(const std::string& name, bool output) {
    if (name == "-") return output ? "standard output" : "standard input";
    return name;
}
