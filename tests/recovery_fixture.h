// What the recovery tests of each system share: stores told apart by a
// number, and the files a recovery folder holds.
#pragma once

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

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

// The names of the plain files in `folder`, sorted; none when it is missing.
inline std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    if (!std::filesystem::exists(folder)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
