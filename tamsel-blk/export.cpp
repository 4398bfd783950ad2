// tamsel-blk export FILE.BLK -o OUT.png [--block K] [--scale N]
// [--layout row|column|grid] [--gap N]: the blocks as an indexed PNG sheet.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "files/block_image.h"
#include "tamsel-blk/commands.h"
#include "tamsel-blk/file_io.h"
#include "tamsel-blk/report.h"
#include "tamsel-blk/sheet_conversion.h"

namespace {

struct ExportOptions {
    std::string file, output;
    int block = 0; // 1..8; 0: all eight
    int scale = 1;
    std::string layout = "row";
    int gap = 0;
} options;

// run_export looks a name up with at(), which throws for a missing key, so these keys must cover
// every word that --layout accepts.
const std::map<std::string, SheetLayout> layout_names = {
    {"row", SheetLayout::Row}, {"column", SheetLayout::Column}, {"grid", SheetLayout::Grid}};

} // namespace

void declare_export(CLI::App& command) {
    // Restores the defaults before the options are bound: capture_default_str copies the values of
    // that moment into the help.
    options = ExportOptions();
    command.add_option("FILE.BLK", options.file, "The block file (- for standard input)")->required();
    command.add_option("-o,--output", options.output, "The PNG to write (- for standard output)")
        ->required()
        ->type_name("OUT.png");
    add_block_option(command, options.block, "Only block K (1-8), as a picture of one block");
    command.add_option("--scale", options.scale, "Pixels per cell side (1-64)")
        ->check(number_from(1, MaxSheetScale))
        ->type_name("N")
        ->capture_default_str();
    command.add_option("--layout", options.layout, "The eight blocks in a row, a column or a 4 x 2 grid")
        ->check(CLI::IsMember({"row", "column", "grid"}).description(""))
        ->type_name("row|column|grid")
        ->capture_default_str();
    command.add_option("--gap", options.gap, "Pixels between blocks (0-64), colour 0")
        ->check(number_from(0, MaxSheetGap))
        ->type_name("N")
        ->capture_default_str();
}

int run_export() {
    BlockFileContents contents;
    std::string error;
    std::string name = file_label(options.file);
    if (!read_block_input_for_use(options.file, contents)) return ExitFailed;
    // read_block_input_for_use has already clamped these levels to 0-63, so the encoder gets none
    // outside that range.
    const Palette& clamped = contents.colours;

    // Blocks count from 1 on the command line and from 0 in the bank: --block 3 makes a shape of
    // one block starting at 2, while 0, the value when the option is absent, makes one of
    // BlocksInBank blocks starting at 0.
    SheetShape shape = {options.block ? 1 : BlocksInBank, layout_names.at(options.layout), options.scale, options.gap};
    std::vector<uint8_t> png;
    int out_of_range = 0;
    // Encoding ends before the output is touched, so a failure here leaves an earlier file alone.
    if (!encode_sheet_png(contents.bank, clamped, shape, options.block ? options.block - 1 : 0, png, out_of_range,
                          error)) {
        report(file_label(options.output, true), "cannot make the PNG: " + error);
        return ExitFailed;
    }
    if (out_of_range > 0)
        report(name, "warning: " + std::to_string(out_of_range) +
                         " cells outside 0-15 are exported as colour 15, as the editor shows them");
    // Writing comes after the warning, so the warning appears even when the save fails.
    if (!write_output(options.output, png, error)) {
        report(file_label(options.output, true), error);
        return ExitFailed;
    }
    return ExitDone;
}
