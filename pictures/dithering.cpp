#include "pictures/dithering.h"

#include <algorithm>

namespace {

// A 3 x 3 dispersed pattern, and the 2 x 2 one, put together into 6 x 6 as
// the ordered patterns of powers of two are made from 2 x 2 (30 has no
// power of two above 2 among its divisors): within each quarter the 3 x 3
// ranks, the quarters taking turns in 2 x 2 order, so that the first ranks
// lie three cells apart.
constexpr int Pattern3[3][3] = {{0, 7, 3}, {6, 5, 2}, {4, 1, 8}};
constexpr int Pattern2[2][2] = {{0, 2}, {3, 1}};

struct Levels {
    float red, green, blue;
};

float distance(const Levels& a, const PaletteEntry& e) {
    float dr = a.red - float(e.red), dg = a.green - float(e.green), db = a.blue - float(e.blue);
    return dr * dr + dg * dg + db * db;
}

// The nearest entry; of equally near ones, the lowest.
int nearest_entry(const Palette& colours, const Levels& levels) {
    int best = 0;
    float best_distance = distance(levels, colours.entries[0]);
    for (int i = 1; i < PaletteEntries; ++i) {
        float d = distance(levels, colours.entries[i]);
        if (d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

// How an ordered cell of a colour is made: entry `second` on the cells whose
// rank is below `share`, entry `first` on the rest.
struct Mix {
    int first, second, share; // share 0..36 of 36
};

// The mix of two entries that comes nearest the colour, its share counted in
// 36ths. Of mixes nearly as good, the one of nearer entries wins: a small
// charge for the distance between them keeps a colour between two
// neighbouring entries from being made of far ones.
Mix mix_for(const Palette& colours, const PaletteEntry& wanted) {
    constexpr float SpreadCharge = 1.0f / 1024;
    Mix best = {0, 0, 0};
    float best_cost = -1;
    for (int i = 0; i < PaletteEntries; ++i)
        for (int j = i; j < PaletteEntries; ++j) {
            const PaletteEntry &a = colours.entries[i], &b = colours.entries[j];
            float dr = float(b.red - a.red), dg = float(b.green - a.green), db = float(b.blue - a.blue);
            float span = dr * dr + dg * dg + db * db;
            float along = 0;
            if (span > 0)
                along = (float(wanted.red - a.red) * dr + float(wanted.green - a.green) * dg +
                         float(wanted.blue - a.blue) * db) /
                        span;
            int share = int(std::clamp(along, 0.0f, 1.0f) * OrderedPatternCells + 0.5f);
            float q = float(share) / OrderedPatternCells;
            Levels mixed = {float(a.red) + q * dr, float(a.green) + q * dg, float(a.blue) + q * db};
            Levels asked = {float(wanted.red), float(wanted.green), float(wanted.blue)};
            float er = asked.red - mixed.red, eg = asked.green - mixed.green, eb = asked.blue - mixed.blue;
            float cost = er * er + eg * eg + eb * eb;
            if (share > 0 && share < OrderedPatternCells) cost += SpreadCharge * span;
            if (best_cost < 0 || cost < best_cost) {
                best = {i, j, share};
                best_cost = cost;
            }
        }
    return best;
}

// The two entries whose straight line the colour lies on, within a level
// and between them, of such pairs the nearest together: whether there are.
bool pair_through(const Palette& colours, const PaletteEntry& wanted, int& first, int& second) {
    constexpr float Within = 1.0f; // squared levels off the line: the rounding of a mix to whole levels
    float best_span = -1;
    for (int i = 0; i < PaletteEntries; ++i)
        for (int j = i + 1; j < PaletteEntries; ++j) {
            const PaletteEntry &a = colours.entries[i], &b = colours.entries[j];
            float dr = float(b.red - a.red), dg = float(b.green - a.green), db = float(b.blue - a.blue);
            float span = dr * dr + dg * dg + db * db;
            if (span == 0 || (best_span >= 0 && span >= best_span)) continue;
            float wr = float(wanted.red - a.red), wg = float(wanted.green - a.green), wb = float(wanted.blue - a.blue);
            float along = (wr * dr + wg * dg + wb * db) / span;
            if (along < 0 || along > 1) continue;
            float er = wr - along * dr, eg = wg - along * dg, eb = wb - along * db;
            if (er * er + eg * eg + eb * eb > Within) continue;
            first = i;
            second = j;
            best_span = span;
        }
    return best_span >= 0;
}

// What was worked out for a colour, kept for the next cell of the same
// levels: a smooth area of a picture repeats its levels from cell to cell,
// and working out a mix tries every pair of entries. Direct-mapped by the
// levels; a slot holds the last colour that fell in it.
template <typename Answer>
class ColourMemo {
public:
    template <typename Work>
    const Answer& get(const PaletteEntry& colour, Work work) {
        uint32_t key = uint32_t(colour.red & 63) << 12 | uint32_t(colour.green & 63) << 6 | uint32_t(colour.blue & 63);
        Slot& slot = slots_[(key * 2654435761u) >> (32 - SlotBits)];
        if (!slot.used || slot.key != key) slot = {key, true, work(colour)};
        return slot.answer;
    }

private:
    static constexpr int SlotBits = 10;
    struct Slot {
        uint32_t key;
        bool used;
        Answer answer;
    };
    Slot slots_[1 << SlotBits] = {};
};

struct LinePair {
    bool found;
    int first, second;
};

void dither_ordered(const PaletteEntry wanted[CellsPerBlock], const int16_t fixed[CellsPerBlock],
                    const Palette& colours, Block& block) {
    ColourMemo<Mix> mixes;
    for (int c = 0; c < BlockSide; ++c)
        for (int r = 0; r < BlockSide; ++r) {
            int k = BlockSide * c + r;
            if (fixed[k] >= 0) {
                block.cells[k] = fixed[k];
                continue;
            }
            const Mix& mix = mixes.get(wanted[k], [&](const PaletteEntry& w) { return mix_for(colours, w); });
            block.cells[k] = int16_t(ordered_rank(c, r) < mix.share ? mix.second : mix.first);
        }
}

// Floyd-Steinberg over the block's rows, the even ones (from the top, row
// 0 first) left to right and the odd ones right to left, so that errors do
// not all drift one way. Of a cell's error, 7/16 goes on to the next cell
// of its row, 3/16, 5/16 and 1/16 to the cells of the row below behind,
// under and ahead of it; what would leave the block, or reach a fixed cell,
// is dropped. A cell whose colour lies between two entries chooses only
// between those two and passes on only the error along their line: the
// nearest of all entries would at times be a third one (grey 7, say, for a
// colour between yellow and white) whose error no entry can pay back, and a
// flat area between two entries would not come out as a mix of those two.
void dither_diffusion(const PaletteEntry wanted[CellsPerBlock], const int16_t fixed[CellsPerBlock],
                      const Palette& colours, Block& block) {
    ColourMemo<LinePair> pairs;
    Levels error_rows[2][BlockSide] = {};
    for (int r = 0; r < BlockSide; ++r) {
        Levels* here = error_rows[r % 2];
        Levels* below = error_rows[(r + 1) % 2];
        std::fill(below, below + BlockSide, Levels{0, 0, 0});
        int step = r % 2 == 0 ? 1 : -1;
        for (int n = 0; n < BlockSide; ++n) {
            int c = step > 0 ? n : BlockSide - 1 - n;
            int k = BlockSide * c + r;
            if (fixed[k] >= 0) {
                block.cells[k] = fixed[k];
                continue;
            }
            const PaletteEntry& w = wanted[k];
            Levels value = {std::clamp(float(w.red) + here[c].red, 0.0f, float(HighestLevel)),
                            std::clamp(float(w.green) + here[c].green, 0.0f, float(HighestLevel)),
                            std::clamp(float(w.blue) + here[c].blue, 0.0f, float(HighestLevel))};
            const LinePair& pair = pairs.get(w, [&](const PaletteEntry& c) {
                LinePair found = {false, 0, 0};
                found.found = pair_through(colours, c, found.first, found.second);
                return found;
            });
            int first = pair.first, second = pair.second, entry;
            bool on_line = pair.found;
            if (on_line)
                entry = distance(value, colours.entries[first]) <= distance(value, colours.entries[second]) ? first
                                                                                                            : second;
            else
                entry = nearest_entry(colours, value);
            block.cells[k] = int16_t(entry);
            const PaletteEntry& e = colours.entries[entry];
            Levels error = {value.red - float(e.red), value.green - float(e.green), value.blue - float(e.blue)};
            if (on_line) {
                const PaletteEntry &a = colours.entries[first], &b = colours.entries[second];
                Levels line = {float(b.red - a.red), float(b.green - a.green), float(b.blue - a.blue)};
                float along = (error.red * line.red + error.green * line.green + error.blue * line.blue) /
                              (line.red * line.red + line.green * line.green + line.blue * line.blue);
                error = {along * line.red, along * line.green, along * line.blue};
            }
            auto pass = [&](Levels* row, int column, float weight) {
                if (column < 0 || column >= BlockSide || fixed[BlockSide * column + (row == here ? r : r + 1)] >= 0)
                    return;
                row[column].red += error.red * weight;
                row[column].green += error.green * weight;
                row[column].blue += error.blue * weight;
            };
            pass(here, c + step, 7.0f / 16);
            if (r + 1 < BlockSide) {
                pass(below, c - step, 3.0f / 16);
                pass(below, c, 5.0f / 16);
                pass(below, c + step, 1.0f / 16);
            }
        }
    }
}

} // namespace

int ordered_rank(int column, int row) {
    int c = column % OrderedPatternSide, r = row % OrderedPatternSide;
    return 4 * Pattern3[r % 3][c % 3] + Pattern2[r / 3][c / 3];
}

void dither_block(const PaletteEntry wanted[CellsPerBlock], const int16_t fixed[CellsPerBlock], const Palette& colours,
                  Dithering how, Block& block) {
    if (how == Dithering::Ordered)
        dither_ordered(wanted, fixed, colours, block);
    else if (how == Dithering::Diffusion)
        dither_diffusion(wanted, fixed, colours, block);
    else
        for (int k = 0; k < CellsPerBlock; ++k)
            block.cells[k] = fixed[k] >= 0
                                 ? fixed[k]
                                 : int16_t(nearest_entry(
                                       colours, {float(wanted[k].red), float(wanted[k].green), float(wanted[k].blue)}));
}
