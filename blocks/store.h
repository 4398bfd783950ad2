// Everything the editor edits and remembers: the eight blocks, the palette
// they share and the editor's small state. All of it is global, lives for the
// whole run and is read and written in place.
#pragma once

#include <cstdint>

constexpr int BlockSide = 30; // cells per block side
constexpr int CellsPerBlock = BlockSide * BlockSide;
constexpr int BlocksInBank = 8;
constexpr int PaletteEntries = 16;
constexpr int16_t HighestLevel = 63;

// The names the editor gives its block files: 1 to 8 letters, digits or
// blanks (the most its prompt takes), then the extension.
constexpr int LongestNameStem = 8;
constexpr char BlockFileExtension[] = ".BLK";
constexpr int ExtensionLength = sizeof BlockFileExtension - 1;

// 30 x 30 cells of colour indices, stored column by column: cell (column c,
// row r) is cells[30c + r].
struct Block {
    int16_t cells[CellsPerBlock];
};

// The eight blocks one after the other, block 0 first.
struct BlockBank {
    Block blocks[BlocksInBank];
};

// Levels 0..63 of one palette colour.
struct PaletteEntry {
    int16_t red, green, blue;
};

struct Palette {
    PaletteEntry entries[PaletteEntries];
};

struct EditorState {
    int16_t current_block;                // 0..7: the block that painting changes and the StatusRow names
    int16_t current_colour;               // 0..15: the colour painting stores; the sliders show its entry
    int16_t pointer_shown;                // 1 when the pointer was last shown, 0 when last hidden
    char level_entry[3];                  // the typed colour level, at most 2 characters
    char name_entry[LongestNameStem + 1]; // the typed file name without extension
    char file_name[LongestNameStem + ExtensionLength + 1]; // name_entry (or NONAME) with ".BLK": the file saved
                                                           // or loaded
};

extern BlockBank block_bank; // the blocks being edited
extern Palette palette;      // the palette the blocks are drawn in
extern EditorState editor;   // the editor's current choices and entries

// The palette at program start.
extern const Palette default_palette;

// Cell (column c, row r) of block b.
inline int16_t& block_cell(int b, int c, int r) { return block_bank.blocks[b].cells[BlockSide * c + r]; }

// The palette value that remap_palette takes: blue * 65536 + green * 256 + red.
inline int32_t palette_value(const PaletteEntry& entry) {
    return int32_t(entry.blue) * 65536 + int32_t(entry.green) * 256 + int32_t(entry.red);
}

// Every cell of every block becomes 0.
void clear_bank();
