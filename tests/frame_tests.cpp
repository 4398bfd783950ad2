// Turning the surface into window pixels: the palette's channel values, and
// frame_convert writing exactly the framebuffer pixels under the asked area.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "devices/font.h"
#include "devices/frame.h"

TEST(FrameColours, LevelsBecomeRoundedChannels) {
    struct Case {
        uint8_t level, channel;
    };
    const Case cases[] = {{0, 0}, {1, 4}, {21, 85}, {42, 170}, {45, 182}, {63, 255}};
    for (const Case& c : cases) EXPECT_EQ(eight_bit_value(c.level), c.channel) << "level " << int(c.level);

    for (int level = 0; level <= MaxLevel; ++level)
        EXPECT_EQ(eight_bit_value(uint8_t(level)), std::lround(level * 255.0 / 63.0)) << "level " << level;
}

TEST(FrameColours, PacksRedGreenBlue) {
    auto source = std::make_unique<Surface>();
    for (int i = 0; i < PaletteSize; ++i) source->levels[i][0] = source->levels[i][1] = source->levels[i][2] = 0;
    source->levels[5][0] = 63; // red
    source->levels[5][1] = 21; // green
    source->levels[5][2] = 1;  // blue
    uint32_t colours[PaletteSize];
    frame_colours(*source, colours);
    EXPECT_EQ(colours[5], 0x00FF5504u);
    EXPECT_EQ(colours[0], 0u);
}

// A framebuffer filled with a marker that frame_convert never writes, over a
// surface whose every pixel differs from its neighbours and whose palette
// gives each index its own colour.
class FrameConvert : public ::testing::Test {
protected:
    static constexpr uint32_t Untouched = 0xFFABCDEF;

    void SetUp() override {
        source = std::make_unique<Surface>();
        for (int y = 0; y < ScreenHeight; ++y)
            for (int x = 0; x < ScreenWidth; ++x) source->pixels[y][x] = uint8_t((x * 7 + y * 3) % PaletteSize);
        for (int i = 0; i < PaletteSize; ++i) {
            source->levels[i][0] = uint8_t(i * 4);
            source->levels[i][1] = uint8_t(63 - i * 4);
            source->levels[i][2] = uint8_t(i * 2 + 1);
        }
        frame_colours(*source, colours);
    }

    // The pixel frame_convert should leave at (fx, fy): the colour of the
    // screen pixel whose square covers it when that pixel is inside `area`
    // and on the screen, otherwise the marker.
    uint32_t expected(const FrameTarget& t, PixelRect area, int fx, int fy) const {
        int rx = fx - t.offset_x, ry = fy - t.offset_y;
        if (rx < 0 || ry < 0) return Untouched;
        int sx = rx / t.scale, sy = ry / t.scale;
        if (sx < area.x1 || sx > area.x2 || sy < area.y1 || sy > area.y2) return Untouched;
        if (sx >= ScreenWidth || sy >= ScreenHeight) return Untouched;
        return colours[source->pixels[sy][sx]];
    }

    std::unique_ptr<Surface> source;
    uint32_t colours[PaletteSize];
};

TEST_F(FrameConvert, WritesOnlyTheSquaresOfTheArea) {
    struct Case {
        const char* name;
        int width, height, pitch, scale, offset_x, offset_y;
        PixelRect area;
    };
    const Case cases[] = {
        {"whole screen, scale 1", 640, 480, 640, 1, 0, 0, {0, 0, 639, 479}},
        {"whole screen, scale 2, letterboxed", 1300, 1000, 1312, 2, 10, 20, {0, 0, 639, 479}},
        {"sub-rectangle, scale 1, offset", 700, 500, 704, 1, 30, 10, {100, 50, 220, 130}},
        {"sub-rectangle, scale 2", 1290, 970, 1300, 2, 5, 5, {17, 33, 18, 200}},
        {"sub-rectangle, scale 3", 1930, 1450, 1930, 3, 5, 5, {300, 200, 639, 479}},
        {"single pixel, scale 3", 1920, 1440, 1920, 3, 0, 0, {639, 0, 639, 0}},
        {"area partly off the screen is clipped", 1920, 1440, 1920, 3, 0, 0, {-40, -3, 20, 9}},
        {"area past the right and bottom edges", 1300, 970, 1300, 2, 10, 5, {600, 470, 900, 700}},
        {"framebuffer smaller than the screen", 600, 400, 608, 1, -20, -40, {0, 0, 639, 479}},
        {"screen cut mid-square at every edge", 1275, 955, 1280, 2, -3, -1, {0, 0, 639, 479}},
        {"odd factor cut at the edges", 2555, 1915, 2560, 4, -3, -2, {0, 0, 639, 479}},
        // Scale 2 writes pairs of screen pixels; these start rows on every
        // alignment and end them on odd and even columns, in areas above and
        // below the size that streams.
        {"scale 2, large area from an odd column, odd offset and pitch", 1283, 965, 1291, 2, 3, 1, {1, 2, 600, 400}},
        {"scale 2, large area, offset on an 8-byte boundary", 1290, 970, 1296, 2, 2, 0, {0, 0, 638, 479}},
        {"scale 2, one column", 1280, 960, 1280, 2, 0, 0, {301, 0, 301, 479}},
        {"scale 2, two columns from an odd one", 1280, 960, 1284, 2, 1, 3, {7, 5, 8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> buffer(size_t(c.pitch) * c.height, Untouched);
        FrameTarget target = {buffer.data(), c.pitch, c.width, c.height, c.scale, c.offset_x, c.offset_y};
        frame_convert(*source, target, c.area);

        int wrong = 0;
        for (int fy = 0; fy < c.height && wrong < 5; ++fy) {
            for (int fx = 0; fx < c.pitch && wrong < 5; ++fx) {
                uint32_t want = fx < c.width ? expected(target, c.area, fx, fy) : Untouched;
                uint32_t got = buffer[size_t(fy) * c.pitch + fx];
                if (got != want) {
                    ++wrong;
                    ADD_FAILURE() << "framebuffer pixel (" << fx << ", " << fy << "): " << std::hex << got
                                  << ", expected " << want;
                }
            }
        }
    }
}

// The pairs of colours scale 2 keeps between calls follow a palette change.
TEST_F(FrameConvert, ScaleTwoFollowsThePalette) {
    std::vector<uint32_t> buffer(size_t(1280) * 960, Untouched);
    FrameTarget target = {buffer.data(), 1280, 1280, 960, 2, 0, 0};
    const PixelRect area = {0, 0, 639, 479};
    frame_convert(*source, target, area);
    source->levels[3][0] = 63;
    source->levels[3][1] = 0;
    frame_colours(*source, colours);
    frame_convert(*source, target, area);
    for (int fy = 0; fy < 960; fy += 7)
        for (int fx = 0; fx < 1280; fx += 5)
            ASSERT_EQ(buffer[size_t(fy) * 1280 + fx], expected(target, area, fx, fy)) << fx << ", " << fy;
}

TEST_F(FrameConvert, AreaOffTheScreenWritesNothing) {
    const PixelRect areas[] = {
        {640, 0, 700, 479},  // right of the screen
        {0, 480, 639, 600},  // below it
        {-50, -50, -1, 100}, // left of it
        {1, 1, 0, 0},        // empty
    };
    std::vector<uint32_t> buffer(size_t(1280) * 960, Untouched);
    FrameTarget target = {buffer.data(), 1280, 1280, 960, 2, 0, 0};
    for (const PixelRect& area : areas) frame_convert(*source, target, area);
    for (uint32_t pixel : buffer) ASSERT_EQ(pixel, Untouched);
}

TEST_F(FrameConvert, ScreenOutsideTheFramebufferWritesNothing) {
    std::vector<uint32_t> buffer(size_t(200) * 100, Untouched);
    // The screen lies wholly to the right of and below the framebuffer.
    FrameTarget target = {buffer.data(), 200, 200, 100, 1, 250, 150};
    frame_convert(*source, target, {0, 0, 639, 479});
    for (uint32_t pixel : buffer) ASSERT_EQ(pixel, Untouched);
}

// The text screen: each cell's glyph in its colour on colour 0, at a scale
// and an offset, cropped at the framebuffer's edges.
TEST(FrameConvertText, GlyphsInTheirColoursOnColourZero) {
    auto source = std::make_unique<Surface>();
    for (int i = 0; i < PaletteSize; ++i) {
        source->levels[i][0] = uint8_t(i * 4);
        source->levels[i][1] = uint8_t(i);
        source->levels[i][2] = uint8_t(63 - i);
    }
    for (auto& row : source->text_cells)
        for (TextCell& cell : row) cell = {' ', 7};
    source->text_cells[0][0] = {0xDB, 9};        // full block: every pixel ink
    source->text_cells[24][79] = {'A', 12};      // the last cell
    source->text_cells[3][5] = {'T', 15 | 0x30}; // only the low four bits name the colour
    uint32_t colours[PaletteSize];
    frame_colours(*source, colours);

    constexpr int Scale = 2, OffsetX = 3, OffsetY = -5;
    const int width = TextScreenWidth * Scale + 10, height = TextScreenHeight * Scale;
    std::vector<uint32_t> pixels(size_t(width) * height, 0xFFABCDEF);
    frame_convert_text(*source, {pixels.data(), width, width, height, Scale, OffsetX, OffsetY});

    for (int fy = 0; fy < height; ++fy)
        for (int fx = 0; fx < width; ++fx) {
            int x = (fx - OffsetX) / Scale, y = (fy - OffsetY) / Scale;
            uint32_t want = 0xFFABCDEF;
            if (fx >= OffsetX && x < TextScreenWidth && y < TextScreenHeight) {
                const TextCell& cell = source->text_cells[y / GlyphHeight][x / GlyphWidth];
                bool ink = font_glyphs[cell.character][y % GlyphHeight] & (0x80 >> (x % GlyphWidth));
                want = ink ? colours[cell.colour & 15] : colours[0];
            }
            ASSERT_EQ(pixels[size_t(fy) * width + fx], want) << "framebuffer pixel (" << fx << ", " << fy << ")";
        }
    // The full block really is ink everywhere, and a blank has none.
    EXPECT_EQ(pixels[size_t(20) * width + OffsetX + 4], colours[9]);
    EXPECT_EQ(pixels[size_t(20) * width + OffsetX + 8 * Scale + 4], colours[0]);
}
