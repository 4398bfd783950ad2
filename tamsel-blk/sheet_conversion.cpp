/*
 * Turns blocks and boards into palette-indexed PNGs, and a decoded picture back into blocks and a
 * palette. Going out, cells are drawn as one index byte a pixel and the palette is widened from
 * levels to 8-bit colours just before the PNG is written. Coming in, import_picture runs four
 * stages in a fixed order: the sheet shape with a colour key for each cell, the target block of
 * each position, the palette, and the entry of each cell. The stages share the keys, the target
 * array and the ImportResult, whose by_index flag, with the assigned colours, tells the last stage
 * how to look a cell up. That work is done on copies, which replace the caller's data at the end.
 */
#include "tamsel-blk/sheet_conversion.h"

#include <cstdio>

#include "devices/colour_levels.h"

bool encode_sheet_png(const BlockBank& bank, const Palette& colours, const SheetShape& shape, int first_block,
                      std::vector<uint8_t>& png, int& cells_out_of_range, std::string& error) {
    uint32_t width = sheet_width(shape), height = sheet_height(shape);
    // One byte a pixel, holding a palette index. The cast comes before the multiplication so that
    // the product is computed as size_t.
    std::vector<uint8_t> pixels(size_t(width) * height);
    cells_out_of_range = draw_sheet(bank, shape, first_block, pixels.data());
    PngColour entries[PaletteEntries];
    for (int i = 0; i < PaletteEntries; ++i) {
        const PaletteEntry& e = colours.entries[i];
        entries[i] = {eight_bit_value(e.red), eight_bit_value(e.green), eight_bit_value(e.blue)};
    }
    return write_indexed_png(pixels.data(), width, height, entries, PaletteEntries, 6, png, error);
}

// Places run across with i and down with j, and scale must be at least 1. The count is of cells,
// not pixels, so a bad cell counts once at any scale, but again for each further place its block
// takes on the board.
int draw_board_picture(const BlockBank& bank, const Board& layout, int scale, std::vector<uint8_t>& pixels) {
    size_t width = size_t(BoardPictureSide) * size_t(scale);
    // Zeroing everything first is what gives empty places colour 0: the loop below skips them and
    // draws nothing there.
    pixels.assign(width * width, uint8_t(0));
    int out_of_range = 0;
    for (int i = 0; i < BoardSide; ++i)
        for (int j = 0; j < BoardSide; ++j) {
            int b = block_at_place(layout, i, j);
            if (b < 0) continue;
            const Block& block = bank.blocks[b];
            for (int r = 0; r < BlockSide; ++r) {
                // The first pixel line of row r of this block. At scale 2 the picture is 600 wide,
                // so place (1, 2), row 3 starts at line (60 + 3) * 2 = 126, pixel 60, which is
                // offset 126 * 600 + 60 = 75660.
                uint8_t* line = pixels.data() + (size_t(BlockSide * j + r) * scale) * width +
                                size_t(BlockSide * i) * scale;
                for (int c = 0; c < BlockSide; ++c) {
                    // Cells are stored column by column, so the column is multiplied by the side
                    // and the row added. This is a copy: replacing a value out of range changes
                    // the picture but not the bank.
                    int16_t value = block.cells[BlockSide * c + r];
                    if (value < 0 || value >= PaletteEntries) {
                        value = PaletteEntries - 1;
                        ++out_of_range;
                    }
                    // A call of fill a cell took most of the time at scale 1.
                    if (scale == 1)
                        line[c] = uint8_t(value);
                    else
                        std::fill(line + c * scale, line + (c + 1) * scale, uint8_t(value));
                }
                // The row's remaining scale - 1 lines are copies of the one just drawn; at scale 1
                // there are none.
                for (int copy = 1; copy < scale; ++copy)
                    std::copy(line, line + BlockSide * scale, line + size_t(copy) * width);
            }
        }
    return out_of_range;
}

bool encode_board_png(const BlockBank& bank, const Palette& colours, const Board& layout, int scale,
                      std::vector<uint8_t>& png, int& cells_out_of_range, std::string& error) {
    std::vector<uint8_t> pixels;
    // The count is set before the PNG is written, so the caller has it even when the writing
    // fails.
    cells_out_of_range = draw_board_picture(bank, layout, scale, pixels);
    PngColour entries[PaletteEntries];
    for (int i = 0; i < PaletteEntries; ++i) {
        const PaletteEntry& e = colours.entries[i];
        entries[i] = {eight_bit_value(e.red), eight_bit_value(e.green), eight_bit_value(e.blue)};
    }
    uint32_t side = uint32_t(BoardPictureSide * scale);
    return write_indexed_png(pixels.data(), side, side, entries, PaletteEntries, 6, png, error);
}

namespace {

// The levels a picture's colour stands for: each 8-bit value rounded to 6 bits.
struct Levels {
    int16_t red, green, blue;
    // Import compares colours by this equality, so two picture colours that differ in 8 bits but
    // round to the same levels count as one.
    bool operator==(const Levels&) const = default;
};

// A key holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0xFF8000 is red 255,
// green 128, blue 0. TransparentKey is no colour, and callers test for it first.
Levels levels_of_key(uint32_t key) {
    return {level_of_eight_bit(int(key >> 16 & 0xFF)), level_of_eight_bit(int(key >> 8 & 0xFF)),
            level_of_eight_bit(int(key & 0xFF))};
}

Levels levels_of_entry(const PaletteEntry& e) { return {e.red, e.green, e.blue}; }

std::string hex_of_key(uint32_t key) {
    // Room for "#", six digits and the closing zero; the mask below keeps the number to six
    // digits.
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", unsigned(key & 0xFFFFFF));
    return text;
}

std::string cells_text(int count) { return std::to_string(count) + (count == 1 ? " cell" : " cells"); }

// Blocks are numbered from 0 in the code and from 1 in messages. The block is passed apart from
// the cell because cell.position is a place on the sheet, which need not be the block it is
// imported into.
std::string cell_text(int block, const SheetCell& cell) {
    return "block " + std::to_string(block + 1) + ", column " + std::to_string(cell.column) + ", row " +
           std::to_string(cell.row);
}

// The lowest entry of `colours` with these levels, or -1.
int entry_of(const Palette& colours, const Levels& levels) {
    // Searching upwards makes the lowest of several equal entries win; map_cells relies on this to
    // find duplicates.
    for (int i = 0; i < PaletteEntries; ++i)
        if (levels_of_entry(colours.entries[i]) == levels) return i;
    return -1;
}

// Compares squared distances in 8-bit red, green and blue, all weighted alike. For the key
// 0x0A0000, an entry shown as (0, 0, 0) is at 100 and one shown as (16, 0, 0) at 36, so the second
// wins.
int nearest_entry(const Palette& colours, uint32_t key) {
    int best = 0;
    long best_distance = -1;
    for (int i = 0; i < PaletteEntries; ++i) {
        const PaletteEntry& e = colours.entries[i];
        long dr = long(key >> 16 & 0xFF) - eight_bit_value(e.red);
        long dg = long(key >> 8 & 0xFF) - eight_bit_value(e.green);
        long db = long(key & 0xFF) - eight_bit_value(e.blue);
        long distance = dr * dr + dg * dg + db * db;
        // A negative best_distance means nothing has been compared yet. The strict comparison
        // leaves a tie with the lower entry.
        if (best_distance < 0 || distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}

// The shape: the first of the sheets of the picture's size whose squares are
// each one colour, with each cell's colour in `keys`.
bool find_shape(const PngPicture& picture, const ImportChoices& choices, SheetShape& shape, std::vector<uint32_t>& keys,
                std::string& error) {
    std::string size = std::to_string(picture.width) + " x " + std::to_string(picture.height);
    SheetShape shapes[4];
    int count = sheet_shapes_of_size(picture.width, picture.height, shapes);
    if (count == 0) {
        error = "the picture is " + size +
                ", which is not the size of a sheet; sizes near it: " + sheet_sizes_near(picture.width, picture.height);
        return false;
    }
    SheetCell first_mixed = {};
    for (int k = 0; k < count; ++k) {
        // Sized and cleared anew for each shape, since shapes may differ in their number of blocks
        // and a failed attempt may leave keys behind.
        keys.assign(size_t(shapes[k].blocks) * CellsPerBlock, 0);
        SheetCell mixed;
        if (read_sheet_cells(picture.rgba.data(), shapes[k], keys.data(), mixed)) {
            shape = shapes[k];
            return true;
        }
        // The message below describes shapes[0], so the mixed square it names must come from that
        // attempt and not a later one.
        if (k == 0) first_mixed = mixed;
    }
    // For a sheet of one block, the message names the block it would go into: with choices.block 2
    // it says "block 3". Otherwise the position on the sheet is the block.
    int block = shapes[0].blocks == 1 ? (choices.block >= 0 ? choices.block : 0) : first_mixed.position;
    error = "the picture is " + size + ", the size of " + describe_sheet(shapes[0]) + ", but the square of " +
            cell_text(block, first_mixed) + " is not one colour";
    return false;
}

// The placing: which block each position of the sheet goes into (-1: none).
void place_blocks(const SheetShape& shape, const ImportChoices& choices, int target[BlocksInBank]) {
    // With choices.block 2, a one-block sheet gives target[0] = 2, while a larger sheet gives
    // target[2] = 2 and leaves the rest at -1. No two positions share a target, so no block is
    // written twice.
    for (int p = 0; p < BlocksInBank; ++p) target[p] = -1;
    if (shape.blocks == 1) {
        target[0] = choices.block >= 0 ? choices.block : 0;
    } else {
        for (int p = 0; p < BlocksInBank; ++p)
            if (choices.block < 0 || choices.block == p) target[p] = p;
    }
}

// A picture colour and the entry the palette stage gave it.
struct Assigned {
    Levels levels;
    int entry;
};

// The palette: the picture's own (by index, or its colours with the entries
// they are given in `assigned`), or the one kept, in `new_colours`.
bool choose_palette(const PngPicture& picture, const ImportChoices& choices, const SheetShape& shape,
                    const int target[BlocksInBank], const std::vector<uint32_t>& keys, Palette& new_colours,
                    std::vector<Assigned>& assigned, ImportResult& result) {
    // With more than 16 entries an index might not fit the block palette, so such a picture is
    // matched by colour, like one without a palette.
    bool small_palette = picture.indexed && picture.palette.size() <= size_t(PaletteEntries);
    if (choices.palette == PaletteSource::Keep) {
        if (!small_palette) return true;
        // The file's own palette in the picture, entry for entry: the indices
        // are taken as they are, so that entries of the same colour stay apart.
        bool same = true;
        // The size check in small_palette keeps i within the 16 entries. Entries past the end of a
        // shorter picture palette are not compared.
        for (size_t i = 0; i < picture.palette.size(); ++i) {
            const PngColour& c = picture.palette[i];
            Levels levels = {level_of_eight_bit(c.red), level_of_eight_bit(c.green), level_of_eight_bit(c.blue)};
            same = same && levels == levels_of_entry(new_colours.entries[i]);
        }
        // When any entry differs, this stays false and map_cells matches by colour against the
        // palette kept.
        result.by_index = same;
        return true;
    }
    if (small_palette) {
        // A palette picture of up to 16 colours (as export writes them): its
        // palette in its own order, so that every entry comes back.
        for (size_t i = 0; i < picture.palette.size(); ++i) {
            const PngColour& c = picture.palette[i];
            // Only as many entries as the picture has are replaced; those after them keep the
            // colours new_colours came with.
            new_colours.entries[i] = {level_of_eight_bit(c.red), level_of_eight_bit(c.green),
                                      level_of_eight_bit(c.blue)};
        }
        result.picture_colours = int(picture.palette.size());
        result.by_index = true;
        return true;
    }
    // The colours of the imported cells, in the order first met.
    std::vector<Levels> found;
    for (int p = 0; p < shape.blocks; ++p) {
        if (target[p] < 0) continue;
        for (int cell = 0; cell < CellsPerBlock; ++cell) {
            uint32_t key = keys[size_t(p) * CellsPerBlock + size_t(cell)];
            // Transparent cells need no palette entry here; map_cells gives them the chosen one or
            // refuses them.
            if (key == TransparentKey) continue;
            Levels levels = levels_of_key(key);
            bool known = false;
            for (const Levels& l : found) known = known || l == levels;
            // The list may grow past 16, so that the message below can give the full number of
            // colours.
            if (!known) found.push_back(levels);
        }
    }
    if (found.size() > size_t(PaletteEntries)) {
        result.error = "the picture has " + std::to_string(found.size()) +
                       " colours; --palette image takes at most 16 (--nearest without --palette image maps them "
                       "onto the palette of --into, or the start-up palette)";
        return false;
    }
    // A picture drawn only in start-up colours (an exported sheet saved again
    // as RGB) keeps their start-up entries; any other takes entries 0, 1, ...
    bool all_start_up = true;
    for (const Levels& l : found) all_start_up = all_start_up && entry_of(default_palette, l) >= 0;
    for (size_t i = 0; i < found.size(); ++i) {
        // If the picture's colours are start-up entries 3 and 9 they go back to 3 and 9; one other
        // colour among them and all are numbered from 0 in the order met. The colours found differ
        // in levels, so no two get the same entry.
        int entry = all_start_up ? entry_of(default_palette, found[i]) : int(i);
        new_colours.entries[entry] = {found[i].red, found[i].green, found[i].blue};
        assigned.push_back({found[i], entry});
    }
    result.picture_colours = int(found.size());
    return true;
}

// The mapping: each imported cell's entry, into `new_bank`. Cells that
// cannot be mapped make it fail, with the first of them named.
bool map_cells(const PngPicture& picture, const ImportChoices& choices, const SheetShape& shape,
               const int target[BlocksInBank], const std::vector<uint32_t>& keys, const Palette& new_colours,
               const std::vector<Assigned>& assigned, BlockBank& new_bank, ImportResult& result) {
    // Entries that share a colour with a lower one; used only when matching
    // by colour against a palette kept. Colours the palette stage assigned
    // have their own entries.
    int lower_of[PaletteEntries];
    // Each entry finds at least itself, so this is never -1. If entries 2, 5 and 7 are alike, all
    // three hold 2; an entry with no lower twin holds its own number.
    for (int i = 0; i < PaletteEntries; ++i)
        lower_of[i] = entry_of(new_colours, levels_of_entry(new_colours.entries[i]));
    bool duplicate_told[PaletteEntries] = {};

    int transparent_cells = 0, missing_cells = 0;
    SheetCell first_transparent = {}, first_missing = {};
    int transparent_block = 0, missing_block = 0;
    uint32_t missing_key = 0;
    // A dithering choice has no effect unless nearest is set too.
    bool dithering = choices.nearest && choices.dither != Dithering::None;
    for (int p = 0; p < shape.blocks; ++p) {
        if (target[p] < 0) continue;
        Block& block = new_bank.blocks[target[p]];
        // The cells to be dithered, with their colours; dithering works on the
        // whole block at once, once every other cell has its entry.
        PaletteEntry wanted[CellsPerBlock];
        bool to_dither[CellsPerBlock] = {};
        bool any_to_dither = false;
        for (int c = 0; c < BlockSide; ++c)
            for (int r = 0; r < BlockSide; ++r) {
                SheetCell cell = {p, c, r};
                // Keys lie block after block, and column by column within a block: position 1,
                // column 2, row 3 is 900 + 60 + 3 = 963.
                uint32_t key = keys[size_t(p) * CellsPerBlock + size_t(c) * BlockSide + size_t(r)];
                int16_t& value = block.cells[BlockSide * c + r];
                // This test must come before the lookup by index, or a transparent pixel of a
                // palette picture would bring in its index as if it were a colour.
                if (key == TransparentKey) {
                    if (choices.transparent >= 0) {
                        // Without a chosen entry the cell is only counted and the loop goes on, so
                        // that the error can give the total as well as the first place.
                        value = int16_t(choices.transparent);
                    } else if (transparent_cells++ == 0) {
                        first_transparent = cell;
                        transparent_block = target[p];
                    }
                    continue;
                }
                if (result.by_index) {
                    uint32_t x, y;
                    sheet_cell_origin(shape, cell, x, y);
                    // One pixel stands for the whole square, which find_shape has already found to
                    // be one colour.
                    value = picture.indices[size_t(y) * picture.width + x];
                    continue;
                }
                Levels levels = levels_of_key(key);
                if (!assigned.empty()) {
                    // Looked up in `assigned` and not in new_colours, where a lower entry left
                    // from the old palette may have the same colour.
                    for (const Assigned& a : assigned)
                        if (a.levels == levels) value = int16_t(a.entry);
                    continue;
                }
                int entry = entry_of(new_colours, levels);
                if (entry >= 0) {
                    value = int16_t(entry);
                    // Since entry is the lowest of its colour, its twins can only lie above it.
                    // Each twin is told of once in the whole import, however many cells have the
                    // colour.
                    for (int j = entry + 1; j < PaletteEntries; ++j)
                        if (lower_of[j] == entry && !duplicate_told[j]) {
                            duplicate_told[j] = true;
                            result.notices.push_back("palette entries " + std::to_string(entry) + " and " +
                                                     std::to_string(j) + " are the same colour (" + hex_of_key(key) +
                                                     "); its cells become entry " + std::to_string(entry));
                        }
                } else if (dithering) {
                    // The cell gets no entry yet; dither_block sets it after the loops. Only
                    // colours without an exact entry come this far.
                    wanted[BlockSide * c + r] = {levels.red, levels.green, levels.blue};
                    to_dither[BlockSide * c + r] = true;
                    any_to_dither = true;
                    ++result.nearest_cells;
                } else if (choices.nearest) {
                    // Measured from the picture's full 8-bit colour, not from the rounded levels.
                    value = int16_t(nearest_entry(new_colours, key));
                    ++result.nearest_cells;
                } else if (missing_cells++ == 0) {
                    first_missing = cell;
                    missing_block = target[p];
                    missing_key = key;
                }
            }
        if (any_to_dither) {
            int16_t fixed[CellsPerBlock];
            // -1 marks a cell still to be dithered; any other cell passes the entry it already
            // has.
            for (int k = 0; k < CellsPerBlock; ++k) fixed[k] = to_dither[k] ? int16_t(-1) : block.cells[k];
            dither_block(wanted, fixed, new_colours, choices.dither, block);
        }
    }
    // Checked before missing colours, so a picture with both faults reports only the transparent
    // cells.
    if (transparent_cells > 0) {
        result.error = cells_text(transparent_cells) + (transparent_cells == 1 ? " is" : " are") +
                       " transparent (alpha below 128), the first at " +
                       cell_text(transparent_block, first_transparent) +
                       "; --transparent K names the palette entry they become";
        return false;
    }
    if (missing_cells > 0) {
        result.error = cells_text(missing_cells) + (missing_cells == 1 ? " has" : " have") +
                       " a colour that is not in the palette, the first at " + cell_text(missing_block, first_missing) +
                       ": " + hex_of_key(missing_key) +
                       " (--nearest takes the nearest entry, --palette image the picture's colours)";
        return false;
    }
    return true;
}

} // namespace

bool import_picture(const PngPicture& picture, const ImportChoices& choices, BlockBank& bank, Palette& colours,
                    ImportResult& result) {
    // Clears what an earlier import left, since the stages add to the counts and notices and set
    // by_index only in some cases.
    result = ImportResult();
    std::vector<uint32_t> keys;
    SheetShape shape;
    if (!find_shape(picture, choices, shape, keys, result.error)) return false;
    result.shape = shape;
    int target[BlocksInBank];
    place_blocks(shape, choices, target);
    // Starts from the palette imported into, so entries the picture does not supply keep their
    // colours.
    Palette new_colours = colours;
    std::vector<Assigned> assigned;
    if (!choose_palette(picture, choices, shape, target, keys, new_colours, assigned, result)) return false;
    BlockBank new_bank = bank;
    if (!map_cells(picture, choices, shape, target, keys, new_colours, assigned, new_bank, result)) return false;
    // Blocks are marked as imported only now that no stage can fail any more.
    for (int p = 0; p < BlocksInBank; ++p)
        if (target[p] >= 0) result.imported[target[p]] = true;
    // Bank and palette are replaced together: cells hold entry numbers, which have the right
    // colours only with the palette they were mapped to.
    bank = new_bank;
    colours = new_colours;
    return true;
}
