// tamsel-blk copy FILE.BLK -o OUT.BLK: the block file under another name, as
// the editor reads it and saves it again: always 14,496 bytes, levels in
// 0..63. The way to bring a file whose name the editor cannot type (too long,
// punctuation) within its reach, such as a recovery copy or a version that a
// SAVE replaced. tamsel-blk copy --replaced lists those versions, newest
// first: where each is kept, the file it was, when (UTC), tab-separated.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "blocks/board.h"
#include "files/block_file.h"
#include "files/block_image.h"
#include "recovery/recovery_replaced.h"
#include "tamsel-blk/commands.h"
#include "tamsel-blk/file_io.h"
#include "tamsel-blk/report.h"

namespace {

struct CopyOptions {
    std::string file, output;
    bool replaced = false;
} options;

// A path as one field of a line: a control character (a tab, a line break)
// or "%" as %XX.
std::string line_safe(const char* path) {
    std::string field;
    for (const char* at = path; *at; ++at) {
        unsigned char c = static_cast<unsigned char>(*at);
        if (c < 0x20 || c == '%' || c == 0x7f) {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", c);
            field += code;
        } else {
            field += char(c);
        }
    }
    return field;
}

int list_replaced() {
    if (!options.file.empty() || !options.output.empty()) {
        report("copy", "--replaced takes no FILE.BLK and no -o: it lists the versions to copy back");
        return ExitFailed;
    }
    char folder[RecoveryPathSize];
    if (!find_replaced_folder(folder)) {
        report("copy", "no state folder: XDG_STATE_HOME and HOME name none");
        return ExitFailed;
    }
    static ReplacedFile files[ReplacedFilesKept + 64];
    int count = list_replaced_files(folder, files, int(sizeof files / sizeof files[0]));
    if (count < 0) {
        report(folder, std::string("cannot be read: ") + std::strerror(errno));
        return ExitFailed;
    }
    for (int i = 0; i < count; ++i) {
        time_t seconds = time_t(files[i].kept_ns / 1000000000);
        char when[32] = "";
        if (const tm* utc = std::gmtime(&seconds)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", utc);
        std::printf("%s\t%s\t%s\n", line_safe(files[i].path).c_str(), line_safe(files[i].original).c_str(), when);
    }
    return std::fflush(stdout) == 0 ? ExitDone : ExitFailed;
}

// The board beside the input follows the blocks to NAME.BRD beside the
// output, written as the editor would write it; none beside it, nothing.
int copy_board() {
    if (options.file == "-") return ExitDone;
    std::string board_file = board_file_beside(options.file);
    if (board_file.empty()) return ExitDone;
    std::string written = file_label(options.output, true) + " was written";
    if (options.output == "-") {
        report(board_file, "warning: the board is not copied to standard output");
        return ExitDone;
    }
    Board read{};
    std::string what;
    switch (read_board_input(board_file, read, what)) {
    case BoardInput::Read: break;
    case BoardInput::Unreadable:
        report(board_file, what + "; the board is not copied (" + written + ")");
        return ExitFailed;
    case BoardInput::NotABoard:
        report(board_file, "not a board: " + what + "; it is not copied (" + written + ")");
        return ExitNotAccepted;
    }
    char name[4096];
    if (!board_file_name(options.output.c_str(), name, sizeof name)) {
        report(options.output, "no room for its board's name; the board is not copied");
        return ExitFailed;
    }
    char text[BoardTextLength + 1];
    format_board_text(read, text);
    std::string error;
    if (!write_output(name, std::vector<uint8_t>(text, text + BoardTextLength), error)) {
        report(file_label(name, true), error + " (" + written + ")");
        return ExitFailed;
    }
    return ExitDone;
}

} // namespace

void declare_copy(CLI::App& command) {
    options = CopyOptions();
    command.add_option("FILE.BLK", options.file, "The block file (- for standard input)");
    command.add_option("-o,--output", options.output, "The block file to write (- for standard output)")
        ->type_name("OUT.BLK");
    command.add_flag("--replaced", options.replaced,
                     "List the versions that the editor's SAVE replaced (kept in the state folder), newest first");
}

int run_copy() {
    if (options.replaced) return list_replaced();
    if (options.file.empty() || options.output.empty()) {
        report("copy", options.file.empty() ? "FILE.BLK is required" : "-o OUT.BLK is required");
        return ExitFailed;
    }
    std::string error;
    BlockFileContents contents;
    if (!read_block_input_for_use(options.file, contents)) return ExitFailed;

    if (options.output != "-" && !fits_editor_name(base_name(options.output).c_str()))
        report(file_label(options.output, true),
               "warning: the editor cannot type this name (1-8 letters, digits or blanks, then .BLK)");
    if (!write_output(options.output, block_file_bytes(contents.bank, contents.colours), error)) {
        report(file_label(options.output, true), error);
        return ExitFailed;
    }
    return copy_board();
}
