// tamsel-blk palette FILE.BLK [--format gpl|pal|hex|json]: the palette as
// text; with --set PALETTE -o OUT.BLK, the block file with a new palette.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "files/block_image.h"
#include "files/palette_text.h"
#include "tamsel-blk/commands.h"
#include "tamsel-blk/file_io.h"
#include "tamsel-blk/report.h"

namespace {

struct PaletteOptions {
    std::string file, set, output;
    std::string format = "gpl";
} options;

const std::map<std::string, PaletteFormat> format_names = {{"gpl", PaletteFormat::Gimp},
                                                           {"pal", PaletteFormat::Jasc},
                                                           {"hex", PaletteFormat::Hex},
                                                           {"json", PaletteFormat::Json}};

constexpr size_t PaletteFileLimit = 1 << 20;

// The palette's name in a GIMP palette: the file's name without its folder.
std::string palette_name(const std::string& file) {
    if (file == "-") return "Tamsel";
    size_t slash = file.rfind('/');
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

} // namespace

void declare_palette(CLI::App& command) {
    options = PaletteOptions();
    command.add_option("FILE.BLK", options.file, "The block file (- for standard input)")->required();
    CLI::Option* format = command.add_option("--format", options.format, "The palette's form on standard output")
                              ->check(CLI::IsMember({"gpl", "pal", "hex", "json"}).description(""))
                              ->type_name("gpl|pal|hex|json")
                              ->capture_default_str();
    CLI::Option* set = command
                           .add_option("--set", options.set,
                                       "Read a palette of 16 entries (any of the four forms, - for standard "
                                       "input) and write FILE.BLK with it to OUT.BLK")
                           ->type_name("PALETTE");
    CLI::Option* output = command
                              .add_option("-o,--output", options.output,
                                          "With --set: the block file to write (- for standard output)")
                              ->type_name("OUT.BLK");
    set->needs(output)->excludes(format);
    output->needs(set);
}

int run_palette() {
    std::string error;
    if (options.file == "-" && options.set == "-") {
        report("palette", "FILE.BLK and --set cannot both be standard input");
        return ExitFailed;
    }
    BlockFileContents contents;
    if (!read_block_input_for_use(options.file, contents)) return ExitFailed;
    const Palette& clamped = contents.colours;

    if (options.set.empty()) {
        std::string text = format_palette(clamped, format_names.at(options.format), palette_name(options.file));
        std::fwrite(text.data(), 1, text.size(), stdout);
        if (std::fflush(stdout) != 0) {
            report("standard output", "cannot be written");
            return ExitFailed;
        }
        return ExitDone;
    }

    std::string text;
    if (!read_text_input(options.set, PaletteFileLimit, text, error)) {
        report(file_label(options.set), error);
        return ExitFailed;
    }
    Palette colours;
    if (!parse_palette(text, colours, error)) {
        report(file_label(options.set), error);
        return ExitNotAccepted;
    }
    if (!write_output(options.output, block_file_bytes(contents.bank, colours), error)) {
        report(file_label(options.output, true), error);
        return ExitFailed;
    }
    return ExitDone;
}
