/*
 * Finds which parts of the surface differ from a private copy of the pixels last shown, and keeps
 * that copy up to date. shown_changes only reads the copy, working down the area in bands of tiles
 * and turning neighbouring changed tiles into rectangles. note_shown then copies a rectangle from
 * the surface, so until that is done the same difference is reported again.
 */
#include "devices/shown_screen.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// The screen as the window shows it (all colour 0 before the first present,
// which is always a whole one).
static uint8_t shown[ScreenHeight][ScreenWidth];

constexpr int TileColumns = ScreenWidth / TileSize;

// Whether `count` bytes at `a` and `b` differ; a whole tile is two 8-byte
// words, compared in place rather than through a call.
static inline bool bytes_differ(const uint8_t* a, const uint8_t* b, int count) {
    static_assert(TileSize == 16, "a whole tile is two 8-byte words");
    if (count != TileSize) return std::memcmp(a, b, size_t(count)) != 0;
    // Copying into local words avoids any assumption about the alignment of the pixel rows.
    uint64_t a0, a1, b0, b1;
    std::memcpy(&a0, a, 8);
    std::memcpy(&a1, a + 8, 8);
    std::memcpy(&b0, b, 8);
    std::memcpy(&b1, b + 8, 8);
    return ((a0 ^ b0) | (a1 ^ b1)) != 0;
}

int shown_changes(PixelRect area, PixelRect* rects) {
    int count = 0;
    // Edge tiles may be partial: x 20..70 gives tiles 1..4, with tile 1 cut to 20..31 and tile 4
    // to 64..70.
    const int first_tile = area.x1 / TileSize, last_tile = area.x2 / TileSize;
    const size_t area_bytes = size_t(area.x2 - area.x1 + 1);
    for (int band = area.y1 / TileSize; band <= area.y2 / TileSize; ++band) {
        const int y1 = std::max(band * TileSize, int(area.y1));
        const int y2 = std::min(band * TileSize + TileSize - 1, int(area.y2));
        int top[TileColumns], bottom[TileColumns]; // changed rows of each tile; bottom < 0: none
        for (int t = first_tile; t <= last_tile; ++t) {
            top[t] = y2;
            bottom[t] = -1;
        }
        for (int y = y1; y <= y2; ++y) {
            const uint8_t* now = surface.pixels[y];
            const uint8_t* was = shown[y];
            // One comparison dismisses a row that is unchanged across the area, before any tile is
            // examined.
            if (std::memcmp(now + area.x1, was + area.x1, area_bytes) == 0) continue;
            for (int t = first_tile; t <= last_tile; ++t) {
                int x1 = std::max(t * TileSize, int(area.x1));
                int x2 = std::min(t * TileSize + TileSize - 1, int(area.x2));
                if (bytes_differ(now + x1, was + x1, x2 - x1 + 1)) {
                    top[t] = std::min(top[t], y);
                    bottom[t] = y;
                }
            }
        }

        PixelRect runs[TileColumns];
        int run_count = 0;
        for (int t = first_tile; t <= last_tile; ++t) {
            if (bottom[t] < 0) continue;
            // x2 stays 0 until the loop below has found the run's last tile.
            PixelRect run = {int16_t(std::max(t * TileSize, int(area.x1))), int16_t(top[t]), 0, int16_t(bottom[t])};
            while (t + 1 <= last_tile && bottom[t + 1] >= 0) {
                ++t;
                run.y1 = int16_t(std::min(int(run.y1), top[t]));
                run.y2 = int16_t(std::max(int(run.y2), bottom[t]));
            }
            run.x2 = int16_t(std::min(t * TileSize + TileSize - 1, int(area.x2)));
            runs[run_count++] = run;
        }
        // Runs are in left-to-right order, so the first and last give the outer columns. Merging
        // takes in the unchanged tiles between them, but holds each band to MaxRunsPerBand
        // entries, which keeps `rects` within its bounds.
        if (run_count > MaxRunsPerBand) {
            PixelRect whole = {runs[0].x1, runs[0].y1, runs[run_count - 1].x2, runs[0].y2};
            for (int i = 1; i < run_count; ++i) {
                whole.y1 = std::min(whole.y1, runs[i].y1);
                whole.y2 = std::max(whole.y2, runs[i].y2);
            }
            runs[0] = whole;
            run_count = 1;
        }
        for (int i = 0; i < run_count; ++i) {
            PixelRect* above = nullptr;
            // A run ending at row 15 joins one of the same columns starting at row 16; one
            // starting at row 18 stays separate.
            for (int k = 0; k < count && !above; ++k)
                if (rects[k].x1 == runs[i].x1 && rects[k].x2 == runs[i].x2 && rects[k].y2 + 1 == runs[i].y1)
                    above = &rects[k];
            if (above)
                above->y2 = runs[i].y2;
            else
                rects[count++] = runs[i];
        }
    }
    return count;
}

// Call this before the surface changes again, or pixels that never reached the window would count
// as shown.
void note_shown(PixelRect r) {
    for (int y = r.y1; y <= r.y2; ++y) std::memcpy(&shown[y][r.x1], &surface.pixels[y][r.x1], size_t(r.x2 - r.x1 + 1));
}
