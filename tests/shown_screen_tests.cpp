// What differs from the screen as last shown: only the changed tiles of the
// asked area come back, runs of tiles in a band as one rectangle, touching
// rectangles of the same columns joined, and nothing outside the area.
#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "devices/reset.h"
#include "devices/shown_screen.h"

// Found by argument lookup from the standard algorithms, so beside PixelRect.
static bool operator==(const PixelRect& a, const PixelRect& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

namespace {

struct Pixel {
    int x, y;
};

std::string describe(const std::vector<PixelRect>& rects) {
    if (rects.empty()) return "nothing";
    std::ostringstream s;
    for (const PixelRect& r : rects) s << "(" << r.x1 << "," << r.y1 << ")-(" << r.x2 << "," << r.y2 << ") ";
    return s.str();
}

class ShownScreen : public ::testing::Test {
protected:
    // Every test starts with the whole screen noted as shown, so the first difference is one the
    // test makes itself. The pattern holds values 0 to 2 and varies along both axes.
    void SetUp() override {
        reset_surface();
        for (int y = 0; y < ScreenHeight; ++y)
            for (int x = 0; x < ScreenWidth; ++x) surface.pixels[y][x] = uint8_t((x + y) % 3);
        note_shown({0, 0, ScreenWidth - 1, ScreenHeight - 1});
    }

    // Flipping bit 8 always gives a value unlike the pattern's 0 to 2, so the pixel is sure to
    // differ from what was shown. A second flip of the same pixel brings the old value back.
    static void change(std::initializer_list<Pixel> pixels) {
        for (Pixel p : pixels) surface.pixels[p.y][p.x] ^= 8;
    }

    static std::vector<PixelRect> changes(PixelRect area) {
        PixelRect rects[MaxChangedRects];
        int count = shown_changes(area, rects);
        return std::vector<PixelRect>(rects, rects + count);
    }
};

TEST_F(ShownScreen, OnlyChangedTilesOfTheAreaComeBack) {
    const PixelRect whole = {0, 0, ScreenWidth - 1, ScreenHeight - 1};
    struct Case {
        const char* what;
        std::vector<Pixel> changed;
        PixelRect area;
        std::vector<PixelRect> expected;
    };
    // Tiles are 16 pixels wide and bands 16 rows high. Columns are widened to the tile, rows are
    // not: pixel (37, 20) lies in tile 37 / 16 = 2, columns 32 to 47, but only row 20 comes back.
    // In the joined case band 0 gives rows 12 to 15 and band 1 rows 16 to 20, which touch and
    // become 12 to 20.
    const Case cases[] = {
        {"nothing changed", {}, whole, {}},
        {"one pixel: its tile's columns, its own row", {{37, 20}}, whole, {{32, 20, 47, 20}}},
        {"two rows of one tile", {{33, 18}, {40, 29}}, whole, {{32, 18, 47, 29}}},
        {"neighbouring tiles are one run", {{15, 5}, {16, 9}}, whole, {{0, 5, 31, 9}}},
        {"tiles apart are two runs", {{5, 5}, {100, 7}}, whole, {{0, 5, 15, 5}, {96, 7, 111, 7}}},
        {"more runs than a band keeps become one",
         {{5, 1}, {100, 2}, {200, 3}, {300, 4}, {400, 5}},
         whole,
         {{0, 1, 415, 5}}},
        {"the same columns in touching bands join",
         {{20, 12}, {20, 15}, {20, 16}, {21, 20}},
         whole,
         {{16, 12, 31, 20}}},
        {"bands with a gap stay apart", {{20, 10}, {20, 40}}, whole, {{16, 10, 31, 10}, {16, 40, 31, 40}}},
        {"a change outside the area is not seen", {{300, 300}}, {0, 0, 299, 299}, {}},
        {"a rectangle keeps inside an area cut through tiles", {{10, 10}}, {5, 8, 12, 300}, {{5, 10, 12, 10}}},
        {"the last column and row of the screen", {{639, 479}}, whole, {{624, 479, 639, 479}}},
    };
    for (const Case& c : cases) {
        // The fixture sets up once per test, not once per case, so it is called again here;
        // otherwise the pixels changed by earlier cases would still count as differences.
        SetUp();
        for (Pixel p : c.changed) change({p});
        std::vector<PixelRect> got = changes(c.area);
        EXPECT_EQ(got, c.expected) << c.what << ": got " << describe(got) << ", expected " << describe(c.expected);
    }
}

TEST_F(ShownScreen, WhatIsNotedShownIsNoLongerAChange) {
    change({{50, 50}, {500, 400}});
    // The noted area holds (50, 50) but not (500, 400). The second pixel stays a change, widened
    // to tile 500 / 16 = 31, columns 496 to 511.
    note_shown({48, 48, 63, 63});
    EXPECT_EQ(changes({0, 0, ScreenWidth - 1, ScreenHeight - 1}), (std::vector<PixelRect>{{496, 400, 511, 400}}));
    note_shown({0, 0, ScreenWidth - 1, ScreenHeight - 1});
    EXPECT_TRUE(changes({0, 0, ScreenWidth - 1, ScreenHeight - 1}).empty());
}

TEST_F(ShownScreen, AChangeBackToWhatIsShownIsNoChange) {
    change({{70, 70}});
    // The second flip undoes the first, so the result must come from comparing pixels and not from
    // remembering that they were written.
    change({{70, 70}});
    EXPECT_TRUE(changes({64, 64, 79, 79}).empty());
}

} // namespace
