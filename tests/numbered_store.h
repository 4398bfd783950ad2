// Stores told apart by a number, for the recovery tests of each system.
#pragma once

#include <cstring>

#include "blocks/store.h"

// A bank and palette that tell `n` apart from any other.
inline void numbered_store(int n, BlockBank& bank, Palette& colours) {
    for (int b = 0; b < BlocksInBank; ++b)
        for (int i = 0; i < CellsPerBlock; ++i) bank.blocks[b].cells[i] = int16_t((i + b * 7 + n) % 16);
    colours = default_palette;
    colours.entries[1] = {int16_t(n % 64), 2, 3};
}

inline bool same_store(const BlockBank& a, const Palette& pa, const BlockBank& b, const Palette& pb) {
    return std::memcmp(&a, &b, sizeof a) == 0 && std::memcmp(&pa, &pb, sizeof pa) == 0;
}
