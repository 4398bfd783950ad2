// tamsel-blk info FILE.BLK [--json]: what a block file holds and every value
// that the editor would not have written.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "files/block_image.h"
#include "files/colour_levels.h"
#include "tamsel-blk/commands.h"
#include "tamsel-blk/file_io.h"
#include "tamsel-blk/report.h"

namespace {

struct InfoOptions {
    std::string file;
    bool json = false;
} options;

constexpr size_t FirstFew = 5; // positions listed for values out of range

struct OddCell {
    int block, column, row, value;
};
struct OddLevel {
    int entry;
    const char* component;
    int value;
};

std::string hex_of(const PaletteEntry& e) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", eight_bit_value(e.red), eight_bit_value(e.green),
                  eight_bit_value(e.blue));
    return text;
}

} // namespace

void declare_info(CLI::App& command) {
    options = InfoOptions();
    command.add_option("FILE.BLK", options.file, "The block file (- for standard input)")->required();
    command.add_flag("--json", options.json, "Write the facts as JSON");
}

int run_info() {
    BlockFileContents contents;
    std::string error;
    if (!read_block_input(options.file, contents, error)) {
        report(file_label(options.file), error);
        return ExitFailed;
    }

    std::vector<OddCell> odd_cells;
    size_t odd_cell_count = 0;
    std::vector<int> colours_used[BlocksInBank];
    bool empty[BlocksInBank];
    for (int b = 0; b < BlocksInBank; ++b) {
        bool used[PaletteEntries] = {};
        empty[b] = true;
        for (int c = 0; c < BlockSide; ++c)
            for (int r = 0; r < BlockSide; ++r) {
                int value = contents.bank.blocks[b].cells[BlockSide * c + r];
                if (value != 0) empty[b] = false;
                if (value >= 0 && value < PaletteEntries) {
                    used[value] = true;
                } else if (odd_cell_count++ < FirstFew) {
                    odd_cells.push_back({b, c, r, value});
                }
            }
        for (int i = 0; i < PaletteEntries; ++i)
            if (used[i]) colours_used[b].push_back(i);
    }
    std::vector<OddLevel> odd_levels;
    size_t odd_level_count = 0;
    for (int i = 0; i < PaletteEntries; ++i) {
        const PaletteEntry& e = contents.colours.entries[i];
        const std::pair<const char*, int> parts[] = {{"red", e.red}, {"green", e.green}, {"blue", e.blue}};
        for (const auto& [name, level] : parts)
            if ((level < 0 || level > HighestLevel) && odd_level_count++ < FirstFew)
                odd_levels.push_back({i, name, level});
    }
    bool whole = contents.length == BlockFileSize;
    bool clean = whole && odd_cell_count == 0 && odd_level_count == 0;

    if (options.json) {
        nlohmann::json out;
        out["file"] = options.file;
        out["length"] = contents.length;
        out["clean"] = clean;
        out["short_by"] = contents.length < BlockFileSize ? BlockFileSize - contents.length : 0;
        out["long_by"] = contents.length > BlockFileSize ? contents.length - BlockFileSize : 0;
        nlohmann::json blocks = nlohmann::json::array();
        for (int b = 0; b < BlocksInBank; ++b)
            blocks.push_back({{"block", b + 1}, {"empty", empty[b]}, {"colours", colours_used[b]}});
        out["blocks"] = blocks;
        nlohmann::json entries = nlohmann::json::array();
        for (int i = 0; i < PaletteEntries; ++i) {
            const PaletteEntry& e = contents.colours.entries[i];
            entries.push_back({{"entry", i}, {"levels", {e.red, e.green, e.blue}}, {"rgb", hex_of(e)}});
        }
        out["palette"] = entries;
        nlohmann::json cells = nlohmann::json::array();
        for (const OddCell& o : odd_cells)
            cells.push_back({{"block", o.block + 1}, {"column", o.column}, {"row", o.row}, {"value", o.value}});
        out["cells_out_of_range"] = {{"count", odd_cell_count}, {"first", cells}};
        nlohmann::json levels = nlohmann::json::array();
        for (const OddLevel& o : odd_levels)
            levels.push_back({{"entry", o.entry}, {"component", o.component}, {"value", o.value}});
        out["levels_out_of_range"] = {{"count", odd_level_count}, {"first", levels}};
        std::printf("%s\n", out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
        return clean ? ExitDone : ExitNotAccepted;
    }

    std::string name = file_label(options.file);
    std::printf("%s: %zu bytes, ", name.c_str(), contents.length);
    if (clean)
        std::printf("a clean block file\n");
    else if (contents.length < BlockFileSize)
        std::printf(
            "%zu short of a block file (the editor keeps what it had for the rest; shown here as empty "
            "blocks and the default palette)\n",
            BlockFileSize - contents.length);
    else if (contents.length > BlockFileSize)
        std::printf("%zu more than a block file (the editor ignores them)\n", contents.length - BlockFileSize);
    else
        std::printf("a block file with values out of range\n");

    std::printf("Blocks:\n");
    for (int b = 0; b < BlocksInBank; ++b) {
        std::printf("  %d: %s", b + 1, empty[b] ? "empty" : "colours");
        if (!empty[b])
            for (int i : colours_used[b]) std::printf(" %d", i);
        std::printf("\n");
    }
    std::printf("Palette:\n");
    for (int i = 0; i < PaletteEntries; ++i) {
        const PaletteEntry& e = contents.colours.entries[i];
        std::printf("  %2d: levels %2d %2d %2d  %s\n", i, e.red, e.green, e.blue, hex_of(e).c_str());
    }
    std::printf("Cells outside 0-15: %zu", odd_cell_count);
    for (size_t k = 0; k < odd_cells.size(); ++k)
        std::printf("%s block %d column %d row %d (%d)", k ? ";" : ",", odd_cells[k].block + 1, odd_cells[k].column,
                    odd_cells[k].row, odd_cells[k].value);
    std::printf("%s\n", odd_cell_count > odd_cells.size() ? "; ..." : "");
    std::printf("Levels outside 0-63: %zu", odd_level_count);
    for (size_t k = 0; k < odd_levels.size(); ++k)
        std::printf("%s entry %d %s (%d)", k ? ";" : ",", odd_levels[k].entry, odd_levels[k].component,
                    odd_levels[k].value);
    std::printf("%s\n", odd_level_count > odd_levels.size() ? "; ..." : "");
    return clean ? ExitDone : ExitNotAccepted;
}
