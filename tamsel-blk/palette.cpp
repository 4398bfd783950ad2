// tamsel-blk palette FILE.BLK [--format gpl|pal|hex|json|txt]: the palette
// as text; with --set PALETTE -o OUT.BLK, the block file with a new palette.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "files/block_image.h"
#include "pictures/palette_text.h"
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
                                                           {"json", PaletteFormat::Json},
                                                           {"txt", PaletteFormat::PaintNet}};

// The palette's name in a GIMP palette: the file's name without its folder.
std::string palette_name(const std::string& file) { return file == "-" ? "Tamsel" : base_name(file); }

std::string entries_text(size_t count) { return std::to_string(count) + (count == 1 ? " colour" : " colours"); }

// The palette of `file` with `read` put in from entry 0 on: the first 16
// of a longer palette, and of a shorter one as many as it has, the rest
// staying those of the file; what was left out or kept is said.
Palette palette_put_in(const Palette& file_colours, const std::vector<PaletteEntry>& read, const std::string& label,
                       const std::string& file) {
    Palette colours = file_colours;
    size_t taken = std::min(read.size(), size_t(PaletteEntries));
    for (size_t i = 0; i < taken; ++i) colours.entries[i] = read[i];
    if (read.size() > taken)
        report(label, "warning: the palette has " + entries_text(read.size()) + "; the first 16 are taken and " +
                          std::to_string(read.size() - taken) + " left out");
    else if (taken < size_t(PaletteEntries))
        report(label,
               "note: the palette has " + entries_text(taken) + "; " +
                   (taken + 1 == size_t(PaletteEntries) ? "entry 15 keeps that"
                                                        : "entries " + std::to_string(taken) + "-15 keep those") +
                   " of " + file_label(file));
    return colours;
}

} // namespace

void declare_palette(CLI::App& command) {
    options = PaletteOptions();
    command.add_option("FILE.BLK", options.file, "The block file (- for standard input)")->required();
    CLI::Option* format = command.add_option("--format", options.format, "The palette's form on standard output")
                              ->check(CLI::IsMember({"gpl", "pal", "hex", "json", "txt"}).description(""))
                              ->type_name("gpl|pal|hex|json|txt")
                              ->capture_default_str();
    CLI::Option* set = command
                           .add_option("--set", options.set,
                                       "Read a palette (GIMP, JASC, RIFF, ACT, Paint.NET, hex lines, JSON or a "
                                       "block file; - for standard input) and write FILE.BLK with it to OUT.BLK: "
                                       "the first 16 colours of a longer one, the rest of FILE.BLK's kept after a "
                                       "shorter one")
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
        return write_standard_output(text) ? ExitDone : ExitFailed;
    }

    std::string bytes;
    std::string label = file_label(options.set);
    if (!read_small_input(options.set, bytes, error)) {
        report(label, error);
        return ExitFailed;
    }
    std::vector<PaletteEntry> read;
    if (!parse_palette(bytes, read, error)) {
        report(label, error);
        return ExitNotAccepted;
    }
    Palette colours = palette_put_in(contents.colours, read, label, options.file);
    if (!write_output(options.output, block_file_bytes(contents.bank, colours), error)) {
        report(file_label(options.output, true), error);
        return ExitFailed;
    }
    return ExitDone;
}
