/*
 * Edits palette entries and block cells in place and reports whether a stored value differed.
 * Entry numbers from the caller are checked before they index anything, so a refused call leaves
 * the data untouched. The ramp passes each colour component separately to one rounding helper.
 */
#include "blocks/palette_work.h"

#include <utility>

namespace {

bool is_entry(int k) { return k >= 0 && k < PaletteEntries; }

bool same_levels(const PaletteEntry& x, const PaletteEntry& y) {
    return x.red == y.red && x.green == y.green && x.blue == y.blue;
}

// The level `step` of `steps` along from `low` to `high`, rounded to the
// nearest with a half going up. Worked in whole numbers from the lower entry
// always, so that a ramp drawn from either end rounds the same way.
int16_t level_between(int16_t low, int16_t high, int step, int steps) {
    // The added steps is half the divisor, which makes the division round to the nearest: levels 0
    // to 45 at step 1 of 2 give twice = 92, and 92 / 4 = 23 for the exact 22.5. The ramp calls
    // this only for entries between its ends, so steps is at least 2.
    int twice = 2 * (int(low) * steps + (int(high) - int(low)) * step) + steps;
    int value = twice / (2 * steps);
    // Division rounds towards zero; a negative sum needs the floor.
    if (twice < 0 && twice % (2 * steps) != 0) --value;
    return int16_t(value);
}

} // namespace

bool swap_entries(BlockBank& bank, Palette& colours, int a, int b) {
    // Equal numbers are refused because the loop would count each cell holding them as changed.
    if (!is_entry(a) || !is_entry(b) || a == b) return false;
    bool changed = !same_levels(colours.entries[a], colours.entries[b]);
    std::swap(colours.entries[a], colours.entries[b]);
    for (Block& block : bank.blocks)
        for (int16_t& cell : block.cells) {
            // The else keeps a cell just turned from a to b from being turned back.
            if (cell == a) {
                cell = int16_t(b);
                changed = true;
            } else if (cell == b) {
                cell = int16_t(a);
                changed = true;
            }
        }
    return changed;
}

bool entries_swapped(const Palette& before, const Palette& after, int& a, int& b) {
    int changed[2], count = 0;
    for (int k = 0; k < PaletteEntries; ++k) {
        if (same_levels(before.entries[k], after.entries[k])) continue;
        // A third difference ends the search before it could be written past changed[1].
        if (count == 2) return false;
        changed[count++] = k;
    }
    if (count != 2) return false;
    // Both are set before the final test, so they can change even when the result is false.
    a = changed[0];
    b = changed[1];
    return same_levels(before.entries[a], after.entries[b]) && same_levels(before.entries[b], after.entries[a]);
}

bool copy_entry(Palette& colours, int from, int to) {
    if (!is_entry(from) || !is_entry(to) || same_levels(colours.entries[from], colours.entries[to])) return false;
    colours.entries[to] = colours.entries[from];
    return true;
}

bool ramp_entries(Palette& colours, int a, int b) {
    if (!is_entry(a) || !is_entry(b)) return false;
    int low = a < b ? a : b, high = a < b ? b : a;
    int steps = high - low;
    const PaletteEntry from = colours.entries[low], to = colours.entries[high];
    bool changed = false;
    for (int k = low + 1; k < high; ++k) {
        PaletteEntry levels = {level_between(from.red, to.red, k - low, steps),
                               level_between(from.green, to.green, k - low, steps),
                               level_between(from.blue, to.blue, k - low, steps)};
        if (!same_levels(levels, colours.entries[k])) {
            colours.entries[k] = levels;
            changed = true;
        }
    }
    return changed;
}
