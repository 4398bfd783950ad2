// tamsel-blk board FILE.BLK [--board FILE] -o OUT.png [--scale N]: the board
// of a block file drawn as a PNG in the file's own palette. Without --board
// the board is the file's NAME.BRD beside it (board_file_beside).
#include <string>
#include <vector>

#include "blocks/board.h"
#include "tamsel-blk/commands.h"
#include "tamsel-blk/file_io.h"
#include "tamsel-blk/report.h"
#include "tamsel-blk/sheet_conversion.h"

namespace {

// CLI11 keeps references to these members and fills them after declare_board has returned, so they
// need storage that outlives the call.
struct BoardOptions {
    std::string file, board, output;
    int scale = 1;
} options;

} // namespace

void declare_board(CLI::App& command) {
    // Reset before binding, so that capture_default_str shows scale 1 in the help and nothing
    // stays from an earlier declaration.
    options = BoardOptions();
    command.add_option("FILE.BLK", options.file, "The block file (- for standard input)")->required();
    command
        .add_option("--board", options.board,
                    "The board file (- for standard input); NAME.BRD beside FILE.BLK when not given")
        ->type_name("FILE");
    command.add_option("-o,--output", options.output, "The PNG to write (- for standard output)")
        ->required()
        ->type_name("OUT.png");
    command.add_option("--scale", options.scale, "Pixels per cell side (1-16)")
        ->check(number_from(1, MaxBoardScale))
        ->type_name("N")
        ->capture_default_str();
}

int run_board() {
    // Standard input can be read to its end only once, so it cannot supply both.
    if (options.file == "-" && options.board == "-") {
        report("board", "FILE.BLK and --board cannot both be standard input");
        return ExitFailed;
    }
    std::string board_file = options.board;
    // An empty name means that --board was not given. The board is then looked for in the block
    // file's folder, which standard input does not have.
    if (board_file.empty()) {
        if (options.file == "-") {
            report(file_label(options.file), "has no board beside it; name one with --board FILE");
            return ExitFailed;
        }
        board_file = board_file_beside(options.file);
        if (board_file.empty()) {
            std::string stem = base_name(options.file);
            report(options.file, "no board file beside it (" + stem.substr(0, stem.rfind('.')) + BoardFileExtension +
                                     "); name one with --board FILE");
            return ExitFailed;
        }
    }
    BlockFileContents contents;
    // The reader has already reported why it failed, so nothing is added here.
    if (!read_block_input_for_use(options.file, contents)) return ExitFailed;

    std::string error, label = file_label(board_file);
    Board layout;
    // A board that cannot be read ends with ExitFailed; one that was read but does not parse ends
    // with ExitNotAccepted, so a script can tell the two apart.
    switch (read_board_input(board_file, layout, error)) {
    case BoardInput::Read: break;
    case BoardInput::Unreadable: report(label, error); return ExitFailed;
    case BoardInput::NotABoard: report(label, "not a board: " + error); return ExitNotAccepted;
    }

    std::vector<uint8_t> png;
    int out_of_range = 0;
    // The picture is built whole in memory before the output is touched, so a failed encoding
    // leaves an existing PNG as it was.
    if (!encode_board_png(contents.bank, contents.colours, layout, options.scale, png, out_of_range, error)) {
        report(file_label(options.output, true), "cannot make the PNG: " + error);
        return ExitFailed;
    }
    if (out_of_range > 0)
        report(file_label(options.file), "warning: " + std::to_string(out_of_range) +
                                             " cells outside 0-15 on the board are drawn as colour 15, as the editor "
                                             "shows them");
    if (!write_output(options.output, png, error)) {
        report(file_label(options.output, true), error);
        return ExitFailed;
    }
    return ExitDone;
}
