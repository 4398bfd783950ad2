// tamsel-blk palette FILE.BLK [--format gpl|pal|hex|json|txt]: the palette
// as text; with --set PALETTE -o OUT.BLK, the block file with a new palette;
// with --swap A,B, --copy A,B or --ramp A,B, the palette work of the
// editor's ColourBar done on FILE.BLK in place.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "blocks/palette_work.h"
#include "files/block_image.h"
#include "pictures/palette_text.h"
#include "tamsel-blk/commands.h"
#include "tamsel-blk/file_io.h"
#include "tamsel-blk/report.h"

namespace {

// The parser lets at most one of swap, copy and ramp be given. Which one is not empty decides the
// work, and with all three empty the command shows or sets a palette.
struct PaletteOptions {
    std::string file, set, output;
    std::string format = "gpl";
    std::string swap, copy, ramp; // "A,B", or empty
} options;

// Two colours 0..15 as the editor's bar numbers them, "A,B".
bool parse_colour_pair(const std::string& text, int& a, int& b) {
    // The split is at the first comma, so any further comma lands in the second part and makes it
    // fail: "3,5,7" leaves "5,7", which is too long.
    size_t comma = text.find(',');
    if (comma == std::string::npos) return false;
    auto colour = [](const std::string& part, int& value) {
        // Two characters at most keep the number far from overflow. "05" is taken as 5, while a
        // sign or a space fails the digit test below.
        if (part.empty() || part.size() > 2) return false;
        value = 0;
        for (char c : part) {
            if (c < '0' || c > '9') return false;
            // "15" goes from 1 to 1 * 10 + 5 = 15 and is accepted; "16" gives 16 and is refused by
            // the range test at the end.
            value = value * 10 + (c - '0');
        }
        return value < PaletteEntries;
    };
    // When the first part fails the second is not looked at, so `b` may be left unset. The numbers
    // hold good only when the result is true.
    return colour(text.substr(0, comma), a) && colour(text.substr(comma + 1), b);
}

// For the parser an empty string means accepted and any other text is the error shown. As this
// runs during parsing, the work functions later see only pairs that can be read.
CLI::Validator colour_pair() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            int a, b;
            if (parse_colour_pair(text, a, b)) return "";
            return text + " is not two colours from 0 to 15 such as 3,5";
        },
        "");
}

std::string levels_text(const PaletteEntry& e) {
    return std::to_string(e.red) + " " + std::to_string(e.green) + " " + std::to_string(e.blue);
}

// The cells of `before` that hold another value in `after`.
int cells_changed(const BlockBank& before, const BlockBank& after) {
    // Each comparison adds 1 or 0. Cells are compared by their number and not by the colour they
    // show, so after a swap this counts the cells that were renumbered.
    int count = 0;
    for (int b = 0; b < BlocksInBank; ++b)
        for (int cell = 0; cell < CellsPerBlock; ++cell)
            count += before.blocks[b].cells[cell] != after.blocks[b].cells[cell];
    return count;
}

// Does the work asked on `contents` and says what changed, one line each
// on standard output ("" when nothing did).
std::string work_on(BlockFileContents& contents, bool& changed) {
    // Copies from before the work, because the calls below change `contents` in place; the "was"
    // levels and the count of changed cells come from these.
    const BlockBank bank_before = contents.bank;
    const Palette before = contents.colours;
    int a, b;
    std::string said;
    if (!options.swap.empty()) {
        // The result can be ignored: the validator has already accepted this same text, so both
        // numbers are set and within 0..15.
        parse_colour_pair(options.swap, a, b);
        // The bank goes along with the palette because cells hold entry numbers and must follow
        // their colours. The levels reported below are read after the swap.
        changed = swap_entries(contents.bank, contents.colours, a, b);
        if (changed) {
            int cells = cells_changed(bank_before, contents.bank);
            said = "entries " + std::to_string(a) + " and " + std::to_string(b) + " swapped: entry " +
                   std::to_string(a) + " is " + levels_text(contents.colours.entries[a]) + ", entry " +
                   std::to_string(b) + " is " + levels_text(contents.colours.entries[b]) + "; " +
                   std::to_string(cells) + (cells == 1 ? " cell" : " cells") + " changed\n";
        }
    } else if (!options.copy.empty()) {
        parse_colour_pair(options.copy, a, b);
        // Only the palette is passed, so no cell changes its number; cells that hold B show the
        // new levels.
        changed = copy_entry(contents.colours, a, b);
        if (changed)
            said = "entry " + std::to_string(b) + ": " + levels_text(contents.colours.entries[b]) + " (was " +
                   levels_text(before.entries[b]) + ")\n";
    } else {
        parse_colour_pair(options.ramp, a, b);
        changed = ramp_entries(contents.colours, a, b);
        // All entries are compared with the earlier palette, so the lines name just those whose
        // levels differ, in ascending order whichever way round A and B were given.
        for (int k = 0; k < PaletteEntries; ++k) {
            const PaletteEntry &now = contents.colours.entries[k], &then = before.entries[k];
            if (now.red != then.red || now.green != then.green || now.blue != then.blue)
                said += "entry " + std::to_string(k) + ": " + levels_text(now) + " (was " + levels_text(then) + ")\n";
        }
    }
    return said;
}

int run_palette_work() {
    // The result is saved under the name it was read from, and standard input has no such name.
    if (options.file == "-") {
        report("palette", "--swap, --copy and --ramp change FILE.BLK in place; it cannot be standard input");
        return ExitFailed;
    }
    BlockFileContents contents;
    if (!read_block_input_for_use(options.file, contents)) return ExitFailed;
    bool changed = false;
    std::string said = work_on(contents, changed);
    // Returns before the save, so a file in which the work changes nothing is not rewritten, even
    // when reading it brought levels into range. `said` may be empty here, hence the fixed text.
    if (!changed) return write_standard_output("nothing changed\n") ? ExitDone : ExitFailed;
    std::string error;
    // The save comes before the report, so a change is announced only once it is in the file. The
    // saved levels are those brought into 0..63 by the read.
    if (!write_output(options.file, block_file_bytes(contents.bank, contents.colours), error)) {
        report(file_label(options.file, true), error);
        return ExitFailed;
    }
    // ExitFailed here means that the report could not be written; the block file has been saved by
    // then.
    return write_standard_output(said) ? ExitDone : ExitFailed;
}

// Keep the keys the same as the words --format accepts, "gpl" as the default among them:
// run_palette uses at(), which throws for an unknown one.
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
    // A palette of 20 colours gives 16 taken and a warning that 4 are left out. One of 10 replaces
    // entries 0-9, and the note says that entries 10-15 keep those of the file. Exactly 16 gives
    // no message.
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
    // Exclusion looks at what was typed and not at stored values, so the default "gpl" does not
    // clash with --set. As --set and -o need each other, run_palette has a name to write to
    // whenever it sets a palette.
    set->needs(output)->excludes(format);
    output->needs(set);
    CLI::Option* swap = command
                            .add_option("--swap", options.swap,
                                        "Swap entries A and B (0-15), every cell of the blocks that held one "
                                        "taking the other, so that the picture stays; FILE.BLK is changed in place")
                            ->check(colour_pair())
                            ->type_name("A,B");
    CLI::Option* copy = command
                            .add_option("--copy", options.copy,
                                        "Entry B takes the levels of entry A; FILE.BLK is changed in place")
                            ->check(colour_pair())
                            ->type_name("A,B");
    CLI::Option* ramp = command
                            .add_option("--ramp", options.ramp,
                                        "The entries between A and B take the levels on the line from A's to B's, "
                                        "rounded; FILE.BLK is changed in place")
                            ->check(colour_pair())
                            ->type_name("A,B");
    // The three kinds of work exclude each other and every option of the other modes, which lets
    // work_on take the first text that is not empty. The test against `work` itself is needed
    // because the library refuses an option that excludes itself.
    for (CLI::Option* work : {swap, copy, ramp}) {
        work->excludes(format)->excludes(set)->excludes(output);
        for (CLI::Option* other : {swap, copy, ramp})
            if (other != work) work->excludes(other);
    }
}

int run_palette() {
    // Work in place branches off first; the rest either prints the palette or, with --set, writes
    // a new block file.
    if (!options.swap.empty() || !options.copy.empty() || !options.ramp.empty()) return run_palette_work();
    std::string error;
    // Both inputs would have to come from the one stream. Without --set its text is empty, so
    // FILE.BLK alone may still be standard input.
    if (options.file == "-" && options.set == "-") {
        report("palette", "FILE.BLK and --set cannot both be standard input");
        return ExitFailed;
    }
    BlockFileContents contents;
    if (!read_block_input_for_use(options.file, contents)) return ExitFailed;
    // A reference and not a copy: read_block_input_for_use has already brought the levels into
    // 0..63.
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
    // A palette that was read but cannot be understood ends with ExitNotAccepted; one that could
    // not be read at all ended with ExitFailed above.
    if (!parse_palette(bytes, read, error)) {
        report(label, error);
        return ExitNotAccepted;
    }
    Palette colours = palette_put_in(contents.colours, read, label, options.file);
    // The bank goes out as it was read. The cells keep their entry numbers, so the blocks take on
    // the colours of the new palette, unlike with --swap, where the picture stays.
    if (!write_output(options.output, block_file_bytes(contents.bank, colours), error)) {
        report(file_label(options.output, true), error);
        return ExitFailed;
    }
    return ExitDone;
}
