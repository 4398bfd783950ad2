// tamsel-blk copy FILE.BLK -o OUT.BLK: the block file under another name, as
// the editor reads it and saves it again: always 14,496 bytes, levels in
// 0..63. The way to bring a file whose name the editor cannot type (too long,
// punctuation) within its reach.
#include <cstring>
#include <string>

#include "files/block_file.h"
#include "files/block_image.h"
#include "tamsel-blk/commands.h"
#include "tamsel-blk/file_io.h"
#include "tamsel-blk/report.h"

namespace {

struct CopyOptions {
    std::string file, output;
} options;

} // namespace

void declare_copy(CLI::App& command) {
    options = CopyOptions();
    command.add_option("FILE.BLK", options.file, "The block file (- for standard input)")->required();
    command.add_option("-o,--output", options.output, "The block file to write (- for standard output)")
        ->type_name("OUT.BLK")
        ->required();
}

int run_copy() {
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
    return ExitDone;
}
