/*
 * Turns a bank and palette into the bytes of a block file and back. Both directions go through the
 * same index mapping, so a value is read back to where it was written from. Shifts split and join
 * the bytes, which keeps the file the same on either byte order.
 */
#include "files/block_image.h"

static_assert(sizeof(BlockBank) == BlockBankBytes);
static_assert(sizeof(Palette) == PaletteBytes);

// The bank and palette as one sequence of 16-bit values, in file order: the
// cells of block 0 column by column, ..., then red, green, blue of entry 0, ...
static constexpr size_t BankValues = BlockBankBytes / 2;
static constexpr size_t FileValues = BlockFileSize / 2;

// Index 7204, for example, lies past the 7200 bank values, so p is 4: the green of entry 1.
template <typename Bank, typename Colours>
static auto& value_at(Bank& bank, Colours& colours, size_t index) {
    if (index < BankValues) return bank.blocks[index / CellsPerBlock].cells[index % CellsPerBlock];
    size_t p = index - BankValues;
    auto& entry = colours.entries[p / 3];
    switch (p % 3) {
    case 0: return entry.red;
    case 1: return entry.green;
    default: return entry.blue;
    }
}

void encode_block_image(const BlockBank& bank, const Palette& colours, uint8_t image[BlockFileSize]) {
    for (size_t i = 0; i < FileValues; ++i) {
        uint16_t v = uint16_t(value_at(bank, colours, i));
        image[2 * i] = uint8_t(v & 0xFF);
        image[2 * i + 1] = uint8_t(v >> 8);
    }
}

void decode_block_image(const uint8_t* image, size_t length, BlockBank& bank, Palette& colours) {
    if (length > BlockFileSize) length = BlockFileSize;
    for (size_t i = 0; i < length; ++i) {
        int16_t& value = value_at(bank, colours, i / 2);
        uint16_t v = uint16_t(value);
        // Only one half of the value changes: low byte 0x56 over 0x1234 gives 0x1256, and an odd
        // length stops there.
        v = (i % 2 == 0) ? uint16_t((v & 0xFF00) | image[i]) : uint16_t((v & 0x00FF) | (image[i] << 8));
        value = int16_t(v);
    }
}

static int16_t clamp_level(int16_t level) { return level < 0 ? 0 : level > HighestLevel ? HighestLevel : level; }

void clamp_palette_levels(Palette& colours) {
    for (PaletteEntry& entry : colours.entries) {
        entry.red = clamp_level(entry.red);
        entry.green = clamp_level(entry.green);
        entry.blue = clamp_level(entry.blue);
    }
}
