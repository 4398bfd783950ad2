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
    void SetUp() override {
        reset_surface();
        for (int y = 0; y < ScreenHeight; ++y)
            for (int x = 0; x < ScreenWidth; ++x) surface.pixels[y][x] = uint8_t((x + y) % 3);
        note_shown({0, 0, ScreenWidth - 1, ScreenHeight - 1});
    }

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
        SetUp();
        for (Pixel p : c.changed) change({p});
        std::vector<PixelRect> got = changes(c.area);
        EXPECT_EQ(got, c.expected) << c.what << ": got " << describe(got) << ", expected " << describe(c.expected);
    }
}

TEST_F(ShownScreen, WhatIsNotedShownIsNoLongerAChange) {
    change({{50, 50}, {500, 400}});
    note_shown({48, 48, 63, 63});
    EXPECT_EQ(changes({0, 0, ScreenWidth - 1, ScreenHeight - 1}), (std::vector<PixelRect>{{496, 400, 511, 400}}));
    note_shown({0, 0, ScreenWidth - 1, ScreenHeight - 1});
    EXPECT_TRUE(changes({0, 0, ScreenWidth - 1, ScreenHeight - 1}).empty());
}

TEST_F(ShownScreen, AChangeBackToWhatIsShownIsNoChange) {
    change({{70, 70}});
    change({{70, 70}});
    EXPECT_TRUE(changes({64, 64, 79, 79}).empty());
}

} // namespace

namespace {

// Joining the changes of a present down to a few rectangles: the pair next
// to each other that adds the fewest pixels goes first, nothing changed is
// lost, and a list already short enough stays as it is.
TEST(JoinChanges, JoinsNeighboursThatAddTheFewestPixelsUntilFewEnoughRemain) {
    struct Case {
        const char* name;
        std::vector<PixelRect> rects;
        int most;
        std::vector<PixelRect> joined;
    } cases[] = {
        {"few enough already", {{0, 0, 15, 15}, {100, 100, 115, 115}}, 2, {{0, 0, 15, 15}, {100, 100, 115, 115}}},
        {"the closer pair joins",
         {{0, 0, 15, 15}, {16, 16, 31, 31}, {300, 200, 315, 215}},
         2,
         {{0, 0, 31, 31}, {300, 200, 315, 215}}},
        {"a diagonal down to one",
         {{0, 0, 15, 15}, {16, 16, 31, 31}, {32, 32, 47, 47}, {48, 48, 63, 63}},
         1,
         {{0, 0, 63, 63}}},
        {"neighbours in the list only, the cheaper pair",
         {{0, 0, 15, 15}, {400, 0, 415, 15}, {16, 0, 31, 15}},
         2,
         {{0, 0, 15, 15}, {16, 0, 415, 15}}},
        {"at least one", {{0, 0, 15, 15}, {20, 20, 35, 35}}, 0, {{0, 0, 35, 35}}},
    };
    for (Case& c : cases) {
        std::vector<PixelRect> rects = c.rects;
        int count = join_changes(rects.data(), int(rects.size()), c.most);
        rects.resize(size_t(count));
        EXPECT_EQ(describe(rects), describe(c.joined)) << c.name;
        for (const PixelRect& before : c.rects) {
            bool kept = false;
            for (const PixelRect& r : rects)
                kept |= r.x1 <= before.x1 && r.y1 <= before.y1 && r.x2 >= before.x2 && r.y2 >= before.y2;
            EXPECT_TRUE(kept) << c.name << ": " << describe({before}) << " lost";
        }
    }
}

} // namespace
