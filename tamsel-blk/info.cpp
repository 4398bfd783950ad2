// tamsel-blk info FILE.BLK [--json]: what a block file holds and every value
// that the editor would not have written.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "files/block_image.h"
#include "pictures/palette_text.h"
#include "tamsel-blk/commands.h"
#include "tamsel-blk/file_io.h"
#include "tamsel-blk/report.h"

namespace {

// Bound to the parser by declare_info, then read by run_info and also directly by find_board and
// both text writers, which take the file's name from here.
struct InfoOptions {
    std::string file;
    bool json = false;
} options;

constexpr size_t FirstFew = 5; // positions listed for values out of range

// All three positions count from 0. The writers add 1 to the block for display but leave column
// and row as they are.
struct OddCell {
    int block, column, row, value;
};
struct OddLevel {
    int entry;
    // Points at a string literal given in facts_of, so nothing owns it or has to free it.
    const char* component;
    int value;
};

// What info tells about a file, found once and then written as text or JSON.
struct Facts {
    // The length, `clean` and `empty` have no initial value; facts_of sets them before it returns.
    // The board fields start as "no board" and change only in find_board.
    size_t length;
    // True only for the exact length with no cell and no level out of range. The board has no part
    // in it, so a bad board does not change the exit code.
    bool clean;
    bool empty[BlocksInBank];
    std::vector<int> colours_used[BlocksInBank];
    std::vector<OddCell> odd_cells; // the first few
    // Counts every such cell, while the list above stops at FirstFew: seven odd cells give a count
    // of 7 and five positions.
    size_t odd_cell_count = 0;
    std::vector<OddLevel> odd_levels; // the first few
    size_t odd_level_count = 0;
    // The board beside the file: its name (empty when there is none), and
    // either the places that hold a block or what is wrong with it.
    std::string board_file;
    bool board_read = false;
    int board_places = 0;
    std::string board_problem;
};

// Each early return leaves the fields in a state the writers can tell apart: an empty name for no
// board, a name with a problem for a bad one. The number of places is filled in only for a board
// that was read.
void find_board(Facts& facts) {
    if (options.file == "-") return;
    facts.board_file = board_file_beside(options.file);
    if (facts.board_file.empty()) return;
    Board read{};
    std::string what;
    BoardInput outcome = read_board_input(facts.board_file, read, what);
    facts.board_read = outcome == BoardInput::Read;
    if (!facts.board_read) {
        facts.board_problem = (outcome == BoardInput::NotABoard ? "not a board: " : "") + what;
        return;
    }
    for (uint8_t place : read.places) facts.board_places += place != EmptyPlace;
}

Facts facts_of(const BlockFileContents& contents) {
    Facts facts;
    facts.length = contents.length;
    for (int b = 0; b < BlocksInBank; ++b) {
        // One flag for each palette entry, so the list made from it below is in ascending order
        // and names each colour once, however many cells use it.
        bool used[PaletteEntries] = {};
        facts.empty[b] = true;
        for (int c = 0; c < BlockSide; ++c)
            for (int r = 0; r < BlockSide; ++r) {
                // Cells are stored column by column: column 2, row 3 is at 2 * BlockSide + 3.
                int value = contents.bank.blocks[b].cells[BlockSide * c + r];
                // A value out of range also makes a block not empty. A block whose only other
                // value than 0 is 20 is therefore not empty, though 20 is not among its colours.
                if (value != 0) facts.empty[b] = false;
                // The range test has to come first, since the value is used as an index into
                // `used`. The count in the other branch goes up for each value out of range, also
                // once the list is full.
                if (value >= 0 && value < PaletteEntries) {
                    used[value] = true;
                } else if (facts.odd_cell_count++ < FirstFew) {
                    facts.odd_cells.push_back({b, c, r, value});
                }
            }
        for (int i = 0; i < PaletteEntries; ++i)
            if (used[i]) facts.colours_used[b].push_back(i);
    }
    for (int i = 0; i < PaletteEntries; ++i) {
        const PaletteEntry& e = contents.colours.entries[i];
        const std::pair<const char*, int> parts[] = {{"red", e.red}, {"green", e.green}, {"blue", e.blue}};
        // The && keeps the count from rising for a level in range. The limit of five is shared by
        // all entries, not given to each.
        for (const auto& [name, level] : parts)
            if ((level < 0 || level > HighestLevel) && facts.odd_level_count++ < FirstFew)
                facts.odd_levels.push_back({i, name, level});
    }
    facts.clean = facts.length == BlockFileSize && facts.odd_cell_count == 0 && facts.odd_level_count == 0;
    return facts;
}

std::string json_text(const Facts& facts, const Palette& colours) {
    // This json type keeps an object's keys sorted, so the order of the assignments below does not
    // show in the output.
    nlohmann::json out;
    out["file"] = options.file;
    out["length"] = facts.length;
    out["clean"] = facts.clean;
    // The lengths are unsigned, so each difference is taken only where it cannot wrap; otherwise
    // it is 0. At most one of the two is above 0.
    out["short_by"] = facts.length < BlockFileSize ? BlockFileSize - facts.length : 0;
    out["long_by"] = facts.length > BlockFileSize ? facts.length - BlockFileSize : 0;
    nlohmann::json blocks = nlohmann::json::array();
    for (int b = 0; b < BlocksInBank; ++b)
        blocks.push_back({{"block", b + 1}, {"empty", facts.empty[b]}, {"colours", facts.colours_used[b]}});
    out["blocks"] = blocks;
    nlohmann::json entries = nlohmann::json::array();
    for (int i = 0; i < PaletteEntries; ++i) {
        const PaletteEntry& e = colours.entries[i];
        entries.push_back({{"entry", i}, {"levels", {e.red, e.green, e.blue}}, {"rgb", hex_colour(e)}});
    }
    out["palette"] = entries;
    nlohmann::json cells = nlohmann::json::array();
    for (const OddCell& o : facts.odd_cells)
        cells.push_back({{"block", o.block + 1}, {"column", o.column}, {"row", o.row}, {"value", o.value}});
    // "count" may be larger than the number of items in "first", which holds just the positions
    // that were kept.
    out["cells_out_of_range"] = {{"count", facts.odd_cell_count}, {"first", cells}};
    nlohmann::json levels = nlohmann::json::array();
    for (const OddLevel& o : facts.odd_levels)
        levels.push_back({{"entry", o.entry}, {"component", o.component}, {"value", o.value}});
    out["levels_out_of_range"] = {{"count", facts.odd_level_count}, {"first", levels}};
    if (facts.board_file.empty())
        out["board"] = nullptr;
    else if (facts.board_read)
        out["board"] = {{"file", facts.board_file}, {"good", true}, {"places_used", facts.board_places}};
    else
        out["board"] = {{"file", facts.board_file}, {"good", false}, {"problem", facts.board_problem}};
    // A file name may hold bytes that are not valid UTF-8. The replace handler writes a
    // replacement character for them, where the default handler would throw.
    return out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// printf into a string.
template <typename... Values>
void append(std::string& out, const char* format, Values... values) {
    char line[256];
    // The values reach snprintf as they are, so a std::string must be given as its c_str(), and
    // each conversion must fit its value's type.
    std::snprintf(line, sizeof line, format, values...);
    out += line;
}

// The length is judged first: a file that is both short and has odd values is called short in the
// first line, and its odd values still show in the counts further down.
std::string plain_text(const Facts& facts, const Palette& colours) {
    std::string out = file_label(options.file) + ": " + std::to_string(facts.length) + " bytes, ";
    if (facts.clean)
        out += "a clean block file\n";
    else if (facts.length < BlockFileSize)
        append(out,
               "%zu short of a block file (the editor keeps what it had for the rest; shown here as empty "
               "blocks and the default palette)\n",
               BlockFileSize - facts.length);
    else if (facts.length > BlockFileSize)
        append(out, "%zu more than a block file (the editor ignores them)\n", facts.length - BlockFileSize);
    else
        out += "a block file with values out of range\n";

    out += "Blocks:\n";
    for (int b = 0; b < BlocksInBank; ++b) {
        append(out, "  %d: %s", b + 1, facts.empty[b] ? "empty" : "colours");
        if (!facts.empty[b])
            for (int i : facts.colours_used[b]) append(out, " %d", i);
        out += "\n";
    }
    out += "Palette:\n";
    for (int i = 0; i < PaletteEntries; ++i) {
        const PaletteEntry& e = colours.entries[i];
        append(out, "  %2d: levels %2d %2d %2d  %s\n", i, e.red, e.green, e.blue, hex_colour(e).c_str());
    }
    append(out, "Cells outside 0-15: %zu", facts.odd_cell_count);
    for (size_t k = 0; k < facts.odd_cells.size(); ++k) {
        const OddCell& o = facts.odd_cells[k];
        // The first position follows the count after a comma and the later ones after a semicolon:
        // "2, block 1 column 0 row 4 (17); block 3 ...".
        append(out, "%s block %d column %d row %d (%d)", k ? ";" : ",", o.block + 1, o.column, o.row, o.value);
    }
    // The dots show that more were counted than listed, such as 7 against 5.
    out += facts.odd_cell_count > facts.odd_cells.size() ? "; ...\n" : "\n";
    append(out, "Levels outside 0-63: %zu", facts.odd_level_count);
    for (size_t k = 0; k < facts.odd_levels.size(); ++k) {
        const OddLevel& o = facts.odd_levels[k];
        append(out, "%s entry %d %s (%d)", k ? ";" : ",", o.entry, o.component, o.value);
    }
    out += facts.odd_level_count > facts.odd_levels.size() ? "; ...\n" : "\n";
    // Standard input also leaves the board's name empty, so it has to be tested before the general
    // case of no board.
    if (options.file == "-")
        out += "Board: none (standard input has no folder)\n";
    else if (facts.board_file.empty())
        out += "Board: none beside it\n";
    else if (facts.board_read)
        append(out, "Board: %s, %d of 100 places hold a block\n", facts.board_file.c_str(), facts.board_places);
    else
        out += "Board: " + facts.board_file + ", " + facts.board_problem + "\n";
    return out;
}

} // namespace

void declare_info(CLI::App& command) {
    options = InfoOptions();
    command.add_option("FILE.BLK", options.file, "The block file (- for standard input)")->required();
    command.add_flag("--json", options.json, "Write the facts as JSON");
}

int run_info() {
    BlockFileContents contents;
    std::string message;
    // The plain reader is used on purpose in place of read_block_input_for_use: that one brings
    // levels into 0..63, and facts_of would then find none out of range. The message is already
    // whole, so report gets no label.
    if (!read_block_input(options.file, contents, message)) {
        report("", message);
        return ExitFailed;
    }
    Facts facts = facts_of(contents);
    find_board(facts);
    std::string text = options.json ? json_text(facts, contents.colours) : plain_text(facts, contents.colours);
    if (!write_standard_output(text)) return ExitFailed;
    // The facts are written either way; a file that is not clean then ends with ExitNotAccepted,
    // so a script can tell without reading the text.
    return facts.clean ? ExitDone : ExitNotAccepted;
}
