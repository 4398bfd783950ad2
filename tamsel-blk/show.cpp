// tamsel-blk show FILE.BLK [--block K]: the blocks drawn in the terminal.
// On a terminal, each character is two cells, one above the other: the upper
// half block "▀" in the upper cell's colour on the lower cell's, both in
// 24-bit colour. Elsewhere (or with NO_COLOR set, or TERM=dumb) each cell is
// one character of a scale of plain shades, from " " (dark) to "@" (light).
// Lines end at the terminal's width rather than wrap.
//
// With --plain: text for a diff (git's textconv), the same everywhere: a
// "Block K" line, then one line per row of 30 hex digits (a cell outside
// 0..15 as "?"), for each block; then "Palette" and one "#rrggbb" line per
// entry, the levels as the window shows them in 8 bits.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "devices/colour_levels.h"
#include "devices/console.h"
#include "files/block_image.h"
#include "tamsel-blk/commands.h"
#include "tamsel-blk/file_io.h"
#include "tamsel-blk/report.h"

namespace {

struct ShowOptions {
    std::string file;
    int block = 0; // 1..8; 0: all
    bool plain = false;
} options;

constexpr const char Shades[] = " .:-=+*#%@";
constexpr int ShadeCount = sizeof Shades - 1;
constexpr int BlockGap = 2; // characters between blocks side by side

// The width to draw for: the terminal's, else $COLUMNS, else 80.
int output_width(int terminal_width) {
    if (terminal_width > 0) return terminal_width;
    const char* columns = std::getenv("COLUMNS");
    if (columns && std::atoi(columns) > 0) return std::atoi(columns);
    return 80;
}

// The colour a cell is shown in: a value outside 0..15 as colour 15, as the
// editor shows it.
const PaletteEntry& shown_colour(const Palette& colours, int16_t value) {
    return colours.entries[value >= 0 && value < PaletteEntries ? value : PaletteEntries - 1];
}

char shade_of(const PaletteEntry& e) {
    int light = 299 * eight_bit_value(e.red) + 587 * eight_bit_value(e.green) + 114 * eight_bit_value(e.blue);
    return Shades[(light * (ShadeCount - 1) + 127500) / 255000];
}

void append_colour(std::string& line, bool background, const PaletteEntry& e) {
    char code[32];
    std::snprintf(code, sizeof code, "\x1b[%d;2;%d;%d;%dm", background ? 48 : 38, eight_bit_value(e.red),
                  eight_bit_value(e.green), eight_bit_value(e.blue));
    line += code;
}

std::string plain_text(const BlockFileContents& contents, int first, int count) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string out;
    for (int b = first; b < first + count; ++b) {
        out += "Block " + std::to_string(b + 1) + "\n";
        const Block& block = contents.bank.blocks[b];
        for (int r = 0; r < BlockSide; ++r) {
            for (int c = 0; c < BlockSide; ++c) {
                int16_t value = block.cells[BlockSide * c + r];
                out += value >= 0 && value < PaletteEntries ? Digits[value] : '?';
            }
            out += '\n';
        }
    }
    out += "Palette\n";
    for (const PaletteEntry& e : contents.colours.entries) {
        char line[16];
        std::snprintf(line, sizeof line, "#%02x%02x%02x\n", eight_bit_value(e.red), eight_bit_value(e.green),
                      eight_bit_value(e.blue));
        out += line;
    }
    return out;
}

} // namespace

void declare_show(CLI::App& command) {
    options = ShowOptions();
    command.add_option("FILE.BLK", options.file, "The block file (- for standard input)")->required();
    add_block_option(command, options.block, "Only block K (1-8)");
    command.add_flag("--plain", options.plain,
                     "No colour: each row of cells as hex digits, the palette as #rrggbb lines (for git's textconv)");
}

int run_show() {
    BlockFileContents contents;
    if (!read_block_input_for_use(options.file, contents, false)) return ExitFailed;
    int first = options.block ? options.block - 1 : 0;
    int count = options.block ? 1 : BlocksInBank;
    if (options.plain) return write_standard_output(plain_text(contents, first, count)) ? ExitDone : ExitFailed;
    const Palette& colours = contents.colours;
    const char* no_colour = std::getenv("NO_COLOR");
    const char* terminal = std::getenv("TERM");
    int terminal_width = terminal_columns();
    bool colour = terminal_width > 0 && !(no_colour && *no_colour) && !(terminal && !std::strcmp(terminal, "dumb"));

    int width = output_width(terminal_width);
    int across = (width + BlockGap) / (BlockSide + BlockGap);
    if (across < 1) across = 1;
    // Cells of a block that fit: all but in a terminal narrower than one block.
    int shown_columns = std::min(BlockSide, width);
    std::string out;
    for (int start = first; start < first + count; start += across) {
        int end = std::min(start + across, first + count);
        std::string labels;
        for (int b = start; b < end; ++b) {
            std::string label = "Block " + std::to_string(b + 1);
            if (b + 1 < end) label.resize(BlockSide + BlockGap, ' ');
            labels += label;
        }
        if (labels.size() > size_t(width)) labels.resize(size_t(width));
        out += labels + "\n";
        int step = colour ? 2 : 1;
        for (int r = 0; r < BlockSide; r += step) {
            std::string line;
            for (int b = start; b < end; ++b) {
                const Block& block = contents.bank.blocks[b];
                const PaletteEntry* last_upper = nullptr;
                const PaletteEntry* last_lower = nullptr;
                for (int c = 0; c < shown_columns; ++c) {
                    const PaletteEntry& upper = shown_colour(colours, block.cells[BlockSide * c + r]);
                    if (colour) {
                        // Codes only where the colours change.
                        const PaletteEntry& lower = shown_colour(colours, block.cells[BlockSide * c + r + 1]);
                        if (c == 0 || &upper != last_upper) append_colour(line, false, upper);
                        if (c == 0 || &lower != last_lower) append_colour(line, true, lower);
                        last_upper = &upper;
                        last_lower = &lower;
                        line += "\u2580";
                    } else {
                        line += shade_of(upper);
                    }
                }
                if (colour) line += "\x1b[0m";
                if (b + 1 < end) line.append(BlockGap, ' ');
            }
            out += line + "\n";
        }
    }
    return write_standard_output(out) ? ExitDone : ExitFailed;
}
