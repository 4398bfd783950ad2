// The display surface read back after each drawing operation: modes and
// palette, lines, rectangles, pixels, ellipses, flood fills and the text grid.
// Pictures are compared whole, so a write outside a shape or a clipped shape
// wrapping into the next row shows as the first pixel that differs.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "devices/font.h"
#include "tests/fixture.h"

namespace {

// The 16 EGA colours as 6-bit levels (red, green, blue), written out here so
// that the check does not lean on the table it checks.
const uint8_t ega_palette[PaletteSize][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

::testing::AssertionResult palette_is(const uint8_t (&expected)[PaletteSize][3]) {
    // Stops at the first level that differs and names its entry and channel. The levels are turned
    // into int for the message because a uint8_t would be printed as a character.
    for (int i = 0; i < PaletteSize; ++i)
        for (int c = 0; c < 3; ++c)
            if (surface.levels[i][c] != expected[i][c])
                return ::testing::AssertionFailure()
                       << "entry " << i << " channel " << c << " is " << int(surface.levels[i][c]) << ", expected "
                       << int(expected[i][c]);
    return ::testing::AssertionSuccess();
}

// An expected picture: colour `colour` wherever `inside` holds, 0 elsewhere.
using PixelTest = std::function<bool(int x, int y)>;

::testing::AssertionResult screen_is(const PixelTest& inside, uint8_t colour) {
    // Goes through the whole screen row by row, so the pixel reported is the topmost wrong one,
    // and the leftmost in its row. The test function is asked for every pixel, on the shape or off
    // it.
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x) {
            uint8_t expected = inside(x, y) ? colour : 0;
            if (surface.pixels[y][x] != expected)
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is "
                                                     << int(surface.pixels[y][x]) << ", expected " << int(expected);
        }
    return ::testing::AssertionSuccess();
}

// Every pixel of the cell at (row, column) is the glyph of `character` in
// `ink` on colour 0.
::testing::AssertionResult cell_is(int row, int column, uint8_t character, uint8_t ink) {
    // Rows and columns count from 1, pixels from 0: cell (2, 3) starts at x = 16, y = 16.
    int x0 = (column - 1) * GlyphWidth, y0 = (row - 1) * GlyphHeight;
    for (int gy = 0; gy < GlyphHeight; ++gy)
        for (int gx = 0; gx < GlyphWidth; ++gx) {
            // The top bit of a glyph row is its leftmost pixel. Where the bit is clear the pixel
            // must be 0, so a cell whose old background shows through fails.
            uint8_t expected = (font_glyphs[character][gy] & (0x80 >> gx)) ? ink : 0;
            uint8_t actual = surface.pixels[y0 + gy][x0 + gx];
            if (actual != expected)
                return ::testing::AssertionFailure()
                       << "cell (" << row << ", " << column << ") '" << char(character) << "': pixel (" << x0 + gx
                       << ", " << y0 + gy << ") is " << int(actual) << ", expected " << int(expected);
        }
    return ::testing::AssertionSuccess();
}

std::string position_text(int row, int column) {
    std::ostringstream s;
    s << "(" << row << ", " << column << ")";
    return s.str();
}

// The surface keeps two positions, one for out_text() and one for print_text(). Both are turned
// into text so that a failed comparison shows them readably.
std::string text_position() { return position_text(surface.text_row, surface.text_column); }
std::string cursor_position() { return position_text(surface.cursor_row, surface.cursor_column); }

// A fresh program with no display open.
class SurfaceClosed : public ::testing::Test {
protected:
    void SetUp() override { reset_program(); }
};

// ---- modes and palette ----------------------------------------------------

TEST_F(SurfaceTest, OpenClearsTheScreenAndResetsColoursAndPosition) {
    // Everything that opening has to reset is first moved off its starting value: pixels, two
    // palette entries, the text position and both colours.
    set_colour(4);
    draw_rectangle(FilledShape, 0, 0, 639, 479);
    remap_palette(6, 0x010203);
    set_background(0x3F3F3F);
    set_text_position(12, 40);
    set_colour(2);
    set_text_colour(9);

    EXPECT_EQ(display_open(GraphicsMode), 30);
    EXPECT_EQ(surface.mode, DisplayMode::Graphics);
    EXPECT_TRUE(area_is(0, 0, ScreenWidth - 1, ScreenHeight - 1, 0));
    EXPECT_TRUE(palette_is(ega_palette));
    EXPECT_EQ(surface.levels[6][0], 42); // brown, not dark yellow
    EXPECT_EQ(surface.levels[6][1], 21);
    EXPECT_EQ(surface.levels[6][2], 0);
    EXPECT_EQ(text_position(), "(1, 1)");
    EXPECT_EQ(cursor_position(), "(1, 1)");

    // The drawing colour was 2 and the text colour 9 before the display was opened again, so 15 in
    // the pixel and in the glyph shows that both were reset.
    set_pixel(100, 200);
    EXPECT_EQ(pixel(100, 200), 15) << "drawing colour";
    out_text("W");
    EXPECT_TRUE(cell_is(1, 1, 'W', 15)) << "text colour";
}

TEST_F(SurfaceClosed, OpenWithoutADisplayReturnsZeroAndKeepsTheMode) {
    script_display_available(false);
    EXPECT_EQ(display_open(GraphicsMode), 0);
    EXPECT_EQ(surface.mode, DisplayMode::None);

    // Opened once, a failed second open leaves the graphics screen as it was.
    script_display_available(true);
    ASSERT_EQ(display_open(GraphicsMode), 30);
    // A pixel in a known colour is left on the screen; if the failed open below cleared anything,
    // it would be gone.
    set_colour(3);
    set_pixel(10, 10);
    script_display_available(false);
    EXPECT_EQ(display_open(GraphicsMode), 0);
    EXPECT_EQ(surface.mode, DisplayMode::Graphics);
    EXPECT_EQ(pixel(10, 10), 3);
}

TEST_F(SurfaceClosed, AFailedOpenTellsWhy) {
    EXPECT_STREQ(display_error(), "") << "before any open";
    script_display_available(false);
    ASSERT_EQ(display_open(GraphicsMode), 0);
    // Only that there is a reason is asked, not its wording, which belongs to the backend. A later
    // open that works must clear it again.
    EXPECT_STRNE(display_error(), "") << "the backend's reason is passed on";
    script_display_available(true);
    ASSERT_EQ(display_open(GraphicsMode), 30);
    EXPECT_STREQ(display_error(), "") << "after an open that worked";
}

TEST_F(SurfaceTest, ColourOutsideTheRangeMeansWhite) {
    struct Case {
        int16_t index;
        uint8_t drawn;
    };
    const Case cases[] = {{-1, 15}, {16, 15}, {300, 15}, {-32768, 15}, {0, 0}, {7, 7}, {15, 15}};
    int x = 0;
    for (const Case& c : cases) {
        // Setting 5 first tells the two possible outcomes apart: a call that merely ignored the
        // bad index would go on drawing in 5, while the rule is that it switches to 15.
        set_colour(5);
        set_colour(c.index);
        // Each case has its own column, so no pixel is left over from the case before.
        set_pixel(int16_t(x), 0);
        EXPECT_EQ(pixel(x, 0), c.drawn) << "set_colour(" << c.index << ")";
        ++x;
    }
}

TEST_F(SurfaceTest, RemapPaletteChangesOneEntryOrNothing) {
    struct Case {
        int16_t index;
        int32_t value;
        bool accepted;
        uint8_t red, green, blue; // when accepted
    };
    const Case cases[] = {
        {3, 0x010203, true, 3, 2, 1},                                   // blue * 65536 + green * 256 + red
        {5, 0x3F3F3F, true, 63, 63, 63},                                // 63 is the top level
        {15, 0, true, 0, 0, 0},          {2, 0x000040, false, 0, 0, 0}, // red 64
        {2, 0x004000, false, 0, 0, 0},                                  // green 64
        {2, 0x400000, false, 0, 0, 0},                                  // blue 64
        {2, 0x0000FF, false, 0, 0, 0},   {-1, 0x010203, false, 0, 0, 0},
        {16, 0x010203, false, 0, 0, 0},  {300, 0x010203, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Opening loads the standard palette again, so a change accepted in one case does not
        // carry over into the next.
        display_open(GraphicsMode);
        uint8_t expected[PaletteSize][3];
        std::memcpy(expected, ega_palette, sizeof expected);
        // The expected table is touched only for accepted cases, and this also keeps refused
        // indices such as -1 and 300 from being used on the array. For 0x010203 the low byte 3 is
        // red, 2 is green and 1 is blue.
        if (c.accepted) {
            expected[c.index][0] = c.red;
            expected[c.index][1] = c.green;
            expected[c.index][2] = c.blue;
        }
        remap_palette(c.index, c.value);
        EXPECT_TRUE(palette_is(expected))
            << "remap_palette(" << c.index << ", 0x" << std::hex << c.value << std::dec << ")";
    }
}

TEST_F(SurfaceTest, SetBackgroundRemapsEntryZero) {
    // Split into bytes this is blue 0x2A = 42, green 0x15 = 21 and red 0x04 = 4, three different
    // levels, so swapped channels would show.
    set_background(0x2A1504);
    uint8_t expected[PaletteSize][3];
    std::memcpy(expected, ega_palette, sizeof expected);
    expected[0][0] = 4;
    expected[0][1] = 21;
    expected[0][2] = 42;
    EXPECT_TRUE(palette_is(expected));

    set_background(0x40); // a level above 63 changes nothing
    // The expected table still holds the earlier change, so a refused value must leave entry 0 as
    // it was and not put it back to black.
    EXPECT_TRUE(palette_is(expected));
}

// ---- lines and pixels -----------------------------------------------------

TEST_F(SurfaceTest, StraightLinesIncludeBothEndsAndMoveThePen) {
    struct Case {
        const char* name;
        int16_t x0, y0, x1, y1;
    };
    // Horizontal, vertical and 45-degree lines: the exact pixels are known.
    const Case cases[] = {
        {"horizontal", 10, 20, 30, 20},        {"horizontal backwards", 30, 20, 10, 20},
        {"vertical", 40, 10, 40, 50},          {"vertical upwards", 40, 50, 40, 10},
        {"diagonal", 100, 100, 110, 110},      {"diagonal up-left", 110, 110, 100, 100},
        {"anti-diagonal", 110, 100, 100, 110}, {"one point", 5, 5, 5, 5},
        {"screen edge", 0, 479, 639, 479},
    };
    for (const Case& c : cases) {
        display_open(GraphicsMode);
        set_colour(6);
        move_to(c.x0, c.y0);
        line_to(c.x1, c.y1);
        // For these directions a line takes one step per pixel along its longer side. From (110,
        // 110) to (100, 100) that is 10 steps of (-1, -1), and counting from 0 up to and including
        // 10 gives 11 pixels with both ends. A single point has 0 steps and directions of 0, which
        // leaves one pixel.
        int steps = std::max(std::abs(c.x1 - c.x0), std::abs(c.y1 - c.y0));
        int sx = (c.x1 > c.x0) - (c.x1 < c.x0), sy = (c.y1 > c.y0) - (c.y1 < c.y0);
        auto on_line = [&](int x, int y) {
            for (int i = 0; i <= steps; ++i)
                if (x == c.x0 + i * sx && y == c.y0 + i * sy) return true;
            return false;
        };
        EXPECT_TRUE(screen_is(on_line, 6)) << c.name;
        // line_to() leaves the pen at its end point, and this is what lets the next call carry on
        // from there.
        EXPECT_EQ(surface.pen_x, c.x1) << c.name;
        EXPECT_EQ(surface.pen_y, c.y1) << c.name;
    }
}

TEST_F(SurfaceTest, LineToContinuesFromTheLastEnd) {
    set_colour(9);
    move_to(50, 50);
    line_to(80, 50);
    line_to(80, 70);
    line_to(50, 70);
    // Three sides of a box. The left side between (50, 50) and (50, 70) must stay blank, so a path
    // that closed itself would fail.
    auto on_path = [](int x, int y) {
        return (y == 50 && x >= 50 && x <= 80) || (x == 80 && y >= 50 && y <= 70) || (y == 70 && x >= 50 && x <= 80);
    };
    EXPECT_TRUE(screen_is(on_path, 9));
}

// Every coloured pixel lies within one pixel of the line through the ends and
// inside their bounding box (so nothing wrapped into another row), and every
// step along the major axis whose ideal point is well on screen holds exactly
// one pixel (so nothing on screen is missing).
::testing::AssertionResult follows_line(int x0, int y0, int x1, int y1, uint8_t colour) {
    // The two ends must differ, since the length is divided by below.
    double dx = x1 - x0, dy = y1 - y0, length = std::hypot(dx, dy);
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x) {
            if (surface.pixels[y][x] == 0) continue;
            if (surface.pixels[y][x] != colour)
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << int(surface.pixels[y][x]);
            // The cross product of the line's direction with the vector from the pixel to the
            // first end, divided by the length, is the distance from the line. That line has no
            // ends, so the box check is needed as well to catch pixels beyond them.
            double distance = std::abs(dx * (y0 - y) - (x0 - x) * dy) / length;
            bool in_box = x >= std::min(x0, x1) && x <= std::max(x0, x1) && y >= std::min(y0, y1) &&
                          y <= std::max(y0, y1);
            if (distance > 1.0 || !in_box)
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is off the line, distance " << distance;
        }
    // A line that runs further across than down has one pixel in each column it crosses, a steeper
    // one has one in each row. Counting along the longer axis is what makes "exactly one" the
    // right number.
    bool x_major = std::abs(dx) >= std::abs(dy);
    int from = x_major ? std::min(x0, x1) : std::min(y0, y1);
    int to = x_major ? std::max(x0, x1) : std::max(y0, y1);
    int major_size = x_major ? ScreenWidth : ScreenHeight;
    int minor_size = x_major ? ScreenHeight : ScreenWidth;
    for (int m = std::max(from, 0); m <= std::min(to, major_size - 1); ++m) {
        // The divisor cannot be 0: the longer axis is chosen and the ends differ. For the line
        // from (-50, -50) to (700, 500), column 100 gives -50 + 550 * 150 / 750 = 60, so that
        // column must hold one pixel, near row 60.
        double minor = x_major ? y0 + dy * (m - x0) / dx : x0 + dx * (m - y0) / dy;
        // Next to the screen edge rounding may put the pixel on either side of it, so no count is
        // demanded there. Columns or rows where the line is off the screen are passed over by the
        // same test.
        if (minor < 1 || minor > minor_size - 2) continue;
        int count = 0;
        for (int n = 0; n < minor_size; ++n) count += (x_major ? surface.pixels[n][m] : surface.pixels[m][n]) == colour;
        if (count != 1)
            return ::testing::AssertionFailure()
                   << (x_major ? "column " : "row ") << m << " holds " << count << " pixels";
    }
    return ::testing::AssertionSuccess();
}

TEST_F(SurfaceTest, SlopedAndClippedLinesFollowTheirPath) {
    struct Case {
        int16_t x0, y0, x1, y1;
    };
    // For the last two lines every step is passed over by the count, and no screen pixel is inside
    // their box, so any pixel drawn at all fails. That is how "wholly outside" is checked without
    // a case of its own.
    const Case cases[] = {
        {100, 100, 120, 105},  // shallow
        {120, 105, 100, 100},  // shallow, backwards
        {200, 100, 205, 140},  // steep
        {-50, -50, 700, 500},  // from off-screen to off-screen, through the screen
        {-100, 10, 800, 10},   // horizontal, wider than the screen
        {700, -10, -60, 490},  // crossing the right and left edges
        {320, -200, 300, 700}, // steep, crossing the top and bottom
        {-5, -100, -5, 600},   // wholly left of the screen
        {10, 500, 600, 900},   // wholly below the screen
    };
    for (const Case& c : cases) {
        display_open(GraphicsMode);
        set_colour(12);
        move_to(c.x0, c.y0);
        line_to(c.x1, c.y1);
        std::string name = position_text(c.x0, c.y0) + " to " + position_text(c.x1, c.y1);
        EXPECT_TRUE(follows_line(c.x0, c.y0, c.x1, c.y1, 12)) << name;
        // The pen goes to the end that was asked for, even if it is off the screen. Stopping it at
        // the clipped end would give the next line_to() a wrong start.
        EXPECT_EQ(surface.pen_x, c.x1) << name;
        EXPECT_EQ(surface.pen_y, c.y1) << name;
        // follows_line() allows a pixel of deviation, but an end on the screen must be hit
        // exactly, or joined lines would show gaps at their corners.
        for (auto [x, y] : {std::pair{c.x0, c.y0}, std::pair{c.x1, c.y1}})
            if (x >= 0 && x < ScreenWidth && y >= 0 && y < ScreenHeight) {
                EXPECT_EQ(pixel(x, y), 12) << name << ": end " << position_text(x, y);
            }
    }
}

TEST_F(SurfaceTest, SetPixelIsClippedToTheScreen) {
    struct Case {
        int16_t x, y;
        bool on_screen;
    };
    // The four corners and the positions just beyond the edges, then the extremes of int16_t,
    // where arithmetic on the coordinates before the range check could overflow or wrap.
    const Case cases[] = {
        {0, 0, true},   {639, 0, true},  {0, 479, true},  {639, 479, true},  {-1, 5, false},     {640, 5, false},
        {5, -1, false}, {5, 480, false}, {-1, -1, false}, {640, 480, false}, {-32768, 0, false}, {32767, 32767, false},
    };
    for (const Case& c : cases) {
        display_open(GraphicsMode);
        set_colour(10);
        set_pixel(c.x, c.y);
        // For a point off the screen this holds nowhere, so the whole screen must be blank; a
        // write that wrapped into a neighbouring row would be found.
        auto expected = [&](int x, int y) { return c.on_screen && x == c.x && y == c.y; };
        EXPECT_TRUE(screen_is(expected, 10)) << "set_pixel" << position_text(c.x, c.y);
    }
}

// ---- rectangles -------------------------------------------------------------

// The pixels of the rectangle with inclusive corners (left, top)-(right,
// bottom): all of them filled, only the border for an outline.
PixelTest rectangle(int control, int left, int top, int right, int bottom) {
    // The values are captured by copy because the test is called after this function has returned.
    // The corners must come in order: with left greater than right no pixel is inside and the
    // expected picture is blank.
    return [=](int x, int y) {
        bool in = x >= left && x <= right && y >= top && y <= bottom;
        if (control == FilledShape) return in;
        return in && (x == left || x == right || y == top || y == bottom);
    };
}

TEST_F(SurfaceTest, RectangleCornersInAnyOrderGiveTheSameShape) {
    struct Order {
        const char* name;
        int16_t x1, y1, x2, y2;
    };
    const int16_t left = 10, top = 20, right = 30, bottom = 40;
    const Order orders[] = {
        {"top-left, bottom-right", left, top, right, bottom},
        {"top-right, bottom-left", right, top, left, bottom},
        {"bottom-left, top-right", left, bottom, right, top},
        {"bottom-right, top-left", right, bottom, left, top},
    };
    // Both shapes are drawn from all four corner orders and compared with one and the same
    // picture, so draw_rectangle() has to sort x and y independently of each other.
    for (int16_t control : {OutlineShape, FilledShape})
        for (const Order& o : orders) {
            display_open(GraphicsMode);
            set_colour(4);
            draw_rectangle(control, o.x1, o.y1, o.x2, o.y2);
            EXPECT_TRUE(screen_is(rectangle(control, left, top, right, bottom), 4))
                << (control == FilledShape ? "filled, " : "outline, ") << o.name;
        }
}

TEST_F(SurfaceTest, FlatRectangleIsALineOrAPixel) {
    struct Case {
        const char* name;
        int16_t x1, y1, x2, y2;
    };
    const Case cases[] = {
        {"zero width", 50, 60, 50, 90},
        {"zero height", 50, 60, 80, 60},
        {"one pixel", 50, 60, 50, 60},
        {"two pixels wide", 50, 60, 51, 90},
    };
    for (int16_t control : {OutlineShape, FilledShape})
        for (const Case& c : cases) {
            display_open(GraphicsMode);
            set_colour(13);
            draw_rectangle(control, c.x1, c.y1, c.x2, c.y2);
            // The control plays no part here: in a rectangle at most two pixels wide or one high
            // every pixel is on the border, so outline and filled look the same. With columns 50
            // and 51, for example, one is the left side and the other the right.
            auto expected = [&](int x, int y) { return x >= c.x1 && x <= c.x2 && y >= c.y1 && y <= c.y2; };
            EXPECT_TRUE(screen_is(expected, 13)) << (control == FilledShape ? "filled, " : "outline, ") << c.name;
        }
}

TEST_F(SurfaceTest, RectangleIsClippedToTheScreen) {
    struct Case {
        const char* name;
        int16_t x1, y1, x2, y2;
    };
    // A write past x 639 would land on pixel (0, y + 1), one before x 0 on
    // (639, y - 1): the whole-screen comparison catches both.
    const Case cases[] = {
        {"past the right edge", 630, 100, 700, 120},
        {"past the left edge", -20, 10, 5, 20},
        {"past the top", 100, -30, 120, 5},
        {"past the bottom", 100, 470, 120, 520},
        {"over the whole screen", -10, -10, 650, 490},
        {"wholly left", -100, 100, -1, 200},
        {"wholly right", 640, 100, 700, 200},
        {"wholly above", 100, -100, 200, -1},
        {"wholly below", 100, 480, 200, 600},
        {"far off", 700, 500, 800, 600},
    };
    for (int16_t control : {OutlineShape, FilledShape})
        for (const Case& c : cases) {
            display_open(GraphicsMode);
            set_colour(11);
            draw_rectangle(control, c.x1, c.y1, c.x2, c.y2);
            // The expected shape keeps the unclipped corners. An outline from x = 630 to 700
            // therefore has no right side at 639, and the outline around the whole screen leaves
            // it blank while the filled one covers it. Moving the corners to the screen edge
            // before drawing an outline would break this.
            EXPECT_TRUE(screen_is(rectangle(control, c.x1, c.y1, c.x2, c.y2), 11))
                << (control == FilledShape ? "filled, " : "outline, ") << c.name;
        }
}

// ---- ellipses ---------------------------------------------------------------

TEST_F(SurfaceTest, EllipseInAFlatBoxDrawsNothing) {
    struct Box {
        int16_t x1, y1, x2, y2;
    };
    // Zero width, zero height, both at once, and zero height with the x corners swapped. Unlike a
    // flat rectangle, which becomes a line, a flat ellipse leaves no pixel, filled or not.
    const Box boxes[] = {{100, 100, 100, 150}, {100, 100, 160, 100}, {100, 100, 100, 100}, {160, 150, 100, 150}};
    for (int16_t control : {OutlineShape, FilledShape})
        for (const Box& b : boxes) {
            display_open(GraphicsMode);
            set_colour(14);
            draw_ellipse(control, b.x1, b.y1, b.x2, b.y2);
            EXPECT_TRUE(area_is(0, 0, ScreenWidth - 1, ScreenHeight - 1, 0))
                << "box " << position_text(b.x1, b.y1) << "-" << position_text(b.x2, b.y2);
        }
}

TEST_F(SurfaceTest, FilledDotIsSymmetricAndStaysInItsBox) {
    // An 11 by 11 box. The odd size puts a pixel exactly in the middle, at (357, 46), and the
    // square shape makes the diagonal mirror below meaningful.
    const int left = 352, top = 41, right = 362, bottom = 51;
    set_colour(4);
    draw_ellipse(FilledShape, left, top, right, bottom);

    auto in_box = [&](int x, int y) { return x >= left && x <= right && y >= top && y <= bottom; };
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            ASSERT_TRUE(in_box(x, y) || pixel(x, y) == 0) << "outside the box at " << position_text(x, y);

    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            uint8_t p = pixel(x, y);
            ASSERT_TRUE(p == 0 || p == 4) << position_text(x, y);
            ASSERT_EQ(p, pixel(left + right - x, y)) << "left-right mirror of " << position_text(x, y);
            ASSERT_EQ(p, pixel(x, top + bottom - y)) << "top-bottom mirror of " << position_text(x, y);
            // Swaps the offsets from the top-left corner: (354, 41) has offsets 2 and 0 and must
            // match (352, 43). This holds only because the box is as wide as it is high.
            ASSERT_EQ(p, pixel(left + (y - top), top + (x - left))) << "diagonal mirror of " << position_text(x, y);
        }

    // Solid: each row of the dot is one run, with no hole left by the fill.
    for (int y = top; y <= bottom; ++y) {
        int runs = 0;
        // A run is counted at its first pixel, one of colour 4 whose left neighbour is not. At the
        // left side of the box there is no neighbour inside it, and the first half of the
        // condition settles that.
        for (int x = left; x <= right; ++x) runs += pixel(x, y) == 4 && (x == left || pixel(x - 1, y) != 4);
        EXPECT_EQ(runs, 1) << "row " << y;
    }

    struct Point {
        const char* name;
        int x, y;
        uint8_t colour;
    };
    const Point points[] = {
        {"centre", 357, 46, 4},           {"top middle", 357, 41, 4},         {"bottom middle", 357, 51, 4},
        {"left middle", 352, 46, 4},      {"right middle", 362, 46, 4},       {"top-left corner", 352, 41, 0},
        {"top-right corner", 362, 41, 0}, {"bottom-left corner", 352, 51, 0}, {"bottom-right corner", 362, 51, 0},
    };
    for (const Point& p : points) EXPECT_EQ(pixel(p.x, p.y), p.colour) << p.name;
}

TEST_F(SurfaceTest, OutlineEllipseIsClosed) {
    struct Box {
        int16_t left, top, right, bottom;
    };
    const Box boxes[] = {
        {100, 100, 200, 150}, // wide
        {400, 50, 415, 59},   // even width and height: the centre is between pixels
        {300, 200, 301, 260}, // two pixels wide
        {50, 300, 250, 303},  // four pixels high
        {10, 10, 12, 12},     // 3 x 3
        {500, 300, 620, 470}, // tall and large
        {0, 0, 639, 479},     // the whole screen
    };
    for (const Box& b : boxes) {
        display_open(GraphicsMode);
        std::string name = "box " + position_text(b.left, b.top) + "-" + position_text(b.right, b.bottom);
        set_colour(4);
        draw_ellipse(OutlineShape, b.left, b.top, b.right, b.bottom);
        // Asked first so that a missing outline is reported as such and not as a leak.
        ASSERT_FALSE(area_is(b.left, b.top, b.right, b.bottom, 0)) << name << ": no outline";
        set_colour(2);
        // The fill serves as a probe: started in the middle with the outline's colour as boundary,
        // it escapes through any gap and colours pixels outside the box. In very narrow boxes the
        // middle can lie on the outline itself, as at x = (300 + 301) / 2 = 300, and the fill then
        // paints nothing.
        flood_fill(int16_t((b.left + b.right) / 2), int16_t((b.top + b.bottom) / 2), 4);
        auto in_box = [&](int x, int y) { return x >= b.left && x <= b.right && y >= b.top && y <= b.bottom; };
        for (int y = 0; y < ScreenHeight; ++y)
            for (int x = 0; x < ScreenWidth; ++x)
                ASSERT_TRUE(in_box(x, y) || pixel(x, y) == 0) << name << ": fill leaked to " << position_text(x, y);
    }
}

// Inscribed: the ellipse reaches every side of its box, also when one side
// is short and even, where no pixel centre lies on the middle of the box.
TEST_F(SurfaceTest, EllipseReachesEverySideOfItsBox) {
    struct Box {
        int16_t left, top, right, bottom;
    };
    const Box boxes[] = {
        {100, 100, 200, 150}, // 101 x 51
        {400, 50, 415, 59},   // 16 x 10
        {10, 10, 12, 12},     // 3 x 3
        {20, 20, 23, 59},     // 4 x 40
        {300, 200, 301, 260}, // 2 x 61
        {50, 300, 250, 303},  // 201 x 4
    };
    for (int16_t control : {OutlineShape, FilledShape})
        for (const Box& b : boxes) {
            display_open(GraphicsMode);
            set_colour(4);
            draw_ellipse(control, b.left, b.top, b.right, b.bottom);
            std::string name = std::string(control == FilledShape ? "filled, " : "outline, ") + "box " +
                               position_text(b.left, b.top) + "-" + position_text(b.right, b.bottom);
            // Each side of the box is tested as a strip one pixel thick that must not be all 0.
            // One touching pixel is enough, and where on the side it lies is left open.
            EXPECT_FALSE(area_is(b.left, b.top, b.right, b.top, 0)) << name << ": top side";
            EXPECT_FALSE(area_is(b.left, b.bottom, b.right, b.bottom, 0)) << name << ": bottom side";
            EXPECT_FALSE(area_is(b.left, b.top, b.left, b.bottom, 0)) << name << ": left side";
            EXPECT_FALSE(area_is(b.right, b.top, b.right, b.bottom, 0)) << name << ": right side";
        }
}

// ---- flood fill ---------------------------------------------------------------

TEST_F(SurfaceTest, FloodFillStopsAtTheBoundaryColour) {
    set_colour(4);
    draw_rectangle(OutlineShape, 100, 100, 200, 150);
    // The fill knows only its boundary colour. This block of 7 has to vanish under colour 2, and
    // the expected picture below has no trace of it.
    set_colour(7); // another colour inside is painted over
    draw_rectangle(FilledShape, 120, 110, 130, 120);
    set_colour(2);
    flood_fill(150, 125, 4);
    auto expected = [](int x, int y) { return x >= 100 && x <= 200 && y >= 100 && y <= 150; };
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x) {
            // The outline must keep its colour and the fill must reach right up to it, so the ring
            // is told apart from the inside.
            bool border = expected(x, y) && (x == 100 || x == 200 || y == 100 || y == 150);
            uint8_t want = border ? 4 : expected(x, y) ? 2 : 0;
            ASSERT_EQ(pixel(x, y), want) << position_text(x, y);
        }
}

TEST_F(SurfaceTest, FloodFillStartingOnTheBoundaryPaintsNothing) {
    set_colour(4);
    draw_rectangle(OutlineShape, 100, 100, 200, 150);
    set_colour(2);
    // The seed is on the left side of the outline. Going by the seed's neighbours would paint the
    // inside or the outside, so the start pixel has to be tested like any other.
    flood_fill(100, 120, 4);
    EXPECT_TRUE(screen_is(rectangle(OutlineShape, 100, 100, 200, 150), 4));
}

TEST_F(SurfaceTest, FloodFillCrossesPixelsOfTheFillColour) {
    set_colour(4);
    draw_rectangle(OutlineShape, 100, 100, 200, 150);
    // A wall of the fill colour across the inside, and scattered dots of it:
    // a fill that took them for boundary would leave the far side empty.
    set_colour(2);
    // The two walls cut the inside into four rooms and the seed is in the upper left one. All four
    // must come out filled, so the fill has to pass through pixels that already have its colour
    // while still not visiting them forever.
    move_to(101, 125);
    line_to(199, 125);
    move_to(150, 101);
    line_to(150, 149);
    // The dots stay inside the outline: y runs from 103 to at most 142, as for x = 105, where it
    // is 103 + 25 = 128.
    for (int16_t x = 105; x < 200; x += 7) set_pixel(x, int16_t(103 + x % 40));
    flood_fill(110, 110, 4);
    EXPECT_TRUE(area_is(101, 101, 199, 149, 2));
    EXPECT_TRUE(area_is(100, 100, 200, 100, 4));
    EXPECT_TRUE(area_is(0, 0, 639, 99, 0));
    EXPECT_TRUE(area_is(0, 151, 639, 479, 0));
}

TEST_F(SurfaceTest, FloodFillOpenToTheScreenEdgeStopsAtTheEdge) {
    struct Case {
        const char* name;
        int16_t wall_x1, wall_y1, wall_x2, wall_y2; // a line of the boundary colour
        int16_t seed_x, seed_y;
        int left, top, right, bottom; // the area that fills
    };
    // The walls run from one screen edge to the other, so the area is closed by the wall on one
    // side and by nothing but the screen on the other three. A fill that stepped over an edge into
    // the next row would come out beyond the wall.
    const Case cases[] = {
        {"left of a wall", 100, 0, 100, 479, 50, 50, 0, 0, 99, 479},
        {"right of a wall", 539, 0, 539, 479, 600, 400, 540, 0, 639, 479},
        {"above a wall", 0, 50, 639, 50, 300, 10, 0, 0, 639, 49},
        {"below a wall", 0, 429, 639, 429, 300, 470, 0, 430, 639, 479},
    };
    for (const Case& c : cases) {
        display_open(GraphicsMode);
        set_colour(4);
        move_to(c.wall_x1, c.wall_y1);
        line_to(c.wall_x2, c.wall_y2);
        set_colour(3);
        flood_fill(c.seed_x, c.seed_y, 4);
        // All the walls are horizontal or vertical, so a box one pixel thick describes them
        // exactly.
        auto wall = [&](int x, int y) { return x >= c.wall_x1 && x <= c.wall_x2 && y >= c.wall_y1 && y <= c.wall_y2; };
        for (int y = 0; y < ScreenHeight; ++y)
            for (int x = 0; x < ScreenWidth; ++x) {
                bool filled = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
                uint8_t want = wall(x, y) ? 4 : filled ? 3 : 0;
                ASSERT_EQ(pixel(x, y), want) << c.name << " at " << position_text(x, y);
            }
    }
}

TEST_F(SurfaceTest, FloodFillCoversLargeAreas) {
    set_colour(3);
    // Boundary colour 15 is nowhere on the blank screen, so the fill has to take in all 640 by 480
    // pixels.
    flood_fill(320, 240, 15);
    EXPECT_TRUE(area_is(0, 0, ScreenWidth - 1, ScreenHeight - 1, 3)) << "blank screen";

    // A winding path: walls on every odd column, open alternately at the
    // bottom and at the top, so the fill snakes across the whole screen.
    display_open(GraphicsMode);
    set_colour(4);
    for (int16_t x = 1; x < ScreenWidth; x += 2) {
        // Column 1 gives 1 / 2 = 0 and is open at the bottom, with its wall on rows 0 to 478;
        // column 3 gives 1 and is open at the top, with rows 1 to 479. The corridors between are
        // one pixel wide and join only through these gaps, which makes the path about as long as
        // the screen allows.
        bool open_at_bottom = (x / 2) % 2 == 0;
        move_to(x, open_at_bottom ? 0 : 1);
        line_to(x, open_at_bottom ? ScreenHeight - 2 : ScreenHeight - 1);
    }
    set_colour(5);
    flood_fill(0, 0, 4);
    // Only the even columns are corridors. If the fill dropped pending work because the path is so
    // long, the columns further right would stay 0.
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; x += 2) ASSERT_EQ(pixel(x, y), 5) << "winding path at " << position_text(x, y);
}

// ---- text position -----------------------------------------------------------

TEST_F(SurfaceTest, TextPositionIsClampedIntoTheGrid) {
    struct Case {
        int16_t row, column, expected_row, expected_column;
    };
    // Rows are held to 1 to 30 and columns to 1 to 80, each by itself: a bad row does not disturb
    // a good column. The extremes of int16_t must clamp too, and not wrap.
    const Case cases[] = {
        {0, 5, 1, 5},           {31, 5, 30, 5},   {5, 0, 5, 1}, {5, 81, 5, 80},   {-3, -7, 1, 1},
        {-32768, 32767, 1, 80}, {30, 80, 30, 80}, {1, 1, 1, 1}, {17, 42, 17, 42},
    };
    for (const Case& c : cases) {
        set_text_position(c.row, c.column);
        std::string expected = position_text(c.expected_row, c.expected_column);
        EXPECT_EQ(text_position(), expected) << "set_text_position" << position_text(c.row, c.column);
        // set_text_position() moves both positions, so that out_text() and print_text() start at
        // the same place after it.
        EXPECT_EQ(cursor_position(), expected) << "set_text_position" << position_text(c.row, c.column);
    }
}

TEST_F(SurfaceTest, TextPositionIsClampedToTheTextModeRows) {
    display_text_mode(ColourTextMode, 25);
    struct Case {
        int16_t row, column, expected_row, expected_column;
    };
    // The row limit follows the mode: row 26 is valid on the 30-row graphics screen but becomes 25
    // here, while the 80 columns are the same in both.
    const Case cases[] = {{26, 10, 25, 10}, {30, 81, 25, 80}, {25, 80, 25, 80}, {0, 0, 1, 1}};
    for (const Case& c : cases) {
        set_text_position(c.row, c.column);
        std::string expected = position_text(c.expected_row, c.expected_column);
        EXPECT_EQ(text_position(), expected) << "set_text_position" << position_text(c.row, c.column);
        EXPECT_EQ(cursor_position(), expected) << "set_text_position" << position_text(c.row, c.column);
    }
}

// ---- out_text ---------------------------------------------------------------

TEST_F(SurfaceTest, OutTextPaintsWholeCells) {
    set_colour(4);
    // Covers text rows 1 to 3 in colour 4, so a cell that painted only its glyph, or a blank that
    // painted nothing, would leave that colour showing.
    draw_rectangle(FilledShape, 0, 0, 639, 47);
    set_text_colour(14);
    set_text_position(2, 1);
    out_text("Ab g");
    EXPECT_TRUE(cell_is(2, 1, 'A', 14));
    EXPECT_TRUE(cell_is(2, 2, 'b', 14));
    EXPECT_TRUE(cell_is(2, 3, ' ', 14)) << "a blank clears its cell";
    EXPECT_TRUE(cell_is(2, 4, 'g', 14));
    EXPECT_EQ(text_at(2, 1, 4), "Ab g");
    // Only those four cells changed.
    EXPECT_TRUE(area_is(32, 16, 639, 31, 4));
    EXPECT_TRUE(area_is(0, 0, 639, 15, 4));
    EXPECT_TRUE(area_is(0, 32, 639, 47, 4));
    // Both positions end just behind the last character: four characters from column 1 lead to
    // column 5.
    EXPECT_EQ(text_position(), "(2, 5)");
    EXPECT_EQ(cursor_position(), "(2, 5)");
}

TEST_F(SurfaceTest, OutTextFollowsLineEndsAndWraps) {
    struct Placed {
        int row, column;
        const char* text;
    };
    struct Case {
        const char* name;
        int16_t row, column;
        const char* text;
        std::vector<Placed> placed;
        int end_row, end_column;
    };
    // A carriage return goes back to column 1 of the same row and erases nothing: "xy" at column
    // 10 stays but for the new "Z" in column 1. Wrapping happens as soon as column 80 is written,
    // so after "q" the position is (7, 1) and the line break that follows moves on to row 8,
    // leaving row 7 empty.
    const Case cases[] = {
        {"newline", 3, 10, "ab\ncd", {{3, 10, "ab"}, {4, 1, "cd"}}, 4, 3},
        {"carriage return", 5, 10, "xy\rZ", {{5, 1, "Z"}, {5, 11, "y"}}, 5, 2},
        {"past column 80", 2, 79, "abc", {{2, 79, "ab"}, {3, 1, "c"}}, 3, 2},
        {"line end at column 80", 6, 80, "q\nr", {{6, 80, "q"}, {8, 1, "r"}}, 8, 2},
        {"text ends on a newline", 10, 5, "end\n", {{10, 5, "end"}}, 11, 1},
    };
    for (const Case& c : cases) {
        display_open(GraphicsMode);
        set_text_position(c.row, c.column);
        out_text(c.text);
        for (const Placed& p : c.placed)
            EXPECT_EQ(text_at(p.row, p.column, int(std::strlen(p.text))), p.text)
                << c.name << " at " << position_text(p.row, p.column);
        std::string end = position_text(c.end_row, c.end_column);
        EXPECT_EQ(text_position(), end) << c.name;
        EXPECT_EQ(cursor_position(), end) << c.name;
    }
}

TEST_F(SurfaceTest, OutTextPastTheLastRowScrollsUp) {
    struct Case {
        const char* name;
        int16_t column;
        const char* text;
    };
    // "last" written in row 30, then a line end or a wrap past column 80.
    const Case cases[] = {{"newline", 1, "last\n"}, {"wrap", 77, "last"}};
    for (const Case& c : cases) {
        display_open(GraphicsMode);
        set_text_position(2, 1);
        out_text("top");
        set_colour(5);
        // A bar that shows how far the picture moves. One text row is 16 pixels, so rows 100 to
        // 470 must be found at 84 to 454, with blank rows above and below.
        draw_rectangle(FilledShape, 300, 100, 310, 470);
        set_text_position(30, c.column);
        out_text(c.text);

        EXPECT_EQ(text_at(1, 1, 3), "top") << c.name;
        // The text was written in row 30, and the scroll carries it to row 29 along with
        // everything else. In the wrap case its four letters fill columns 77 to 80, so the scroll
        // comes with the last letter and not with the next one.
        EXPECT_EQ(text_at(29, c.column, 4), "last") << c.name;
        EXPECT_TRUE(area_is(300, 0, 310, 83, 0)) << c.name;
        EXPECT_TRUE(area_is(300, 84, 310, 454, 5)) << c.name << ": moved up 16 pixels";
        EXPECT_TRUE(area_is(300, 455, 310, 463, 0)) << c.name;
        EXPECT_TRUE(area_is(0, 464, 639, 479, 0)) << c.name << ": the new bottom row";
        EXPECT_EQ(text_position(), "(30, 1)") << c.name;
        EXPECT_EQ(cursor_position(), "(30, 1)") << c.name;
    }
}

// ---- the changed area -------------------------------------------------------

std::string rect_text(const PixelRect& r) {
    // An area is empty when its first column or row is past its last. All empty areas give the
    // same text, whatever their numbers are, so a comparison by text does not depend on how
    // emptiness is written.
    if (r.x1 > r.x2 || r.y1 > r.y2) return "nothing";
    std::ostringstream s;
    s << "(" << r.x1 << ", " << r.y1 << ")-(" << r.x2 << ", " << r.y2 << ")";
    return s.str();
}

constexpr PixelRect Nothing = {0, 0, -1, -1};
constexpr PixelRect WholeScreen = {0, 0, ScreenWidth - 1, ScreenHeight - 1};

// What each drawing operation reports as changed for the next present:
// exactly the pixels it touched on the screen (a shape's bounding box once
// clipped), nothing when it touched none, and never a pixel off the screen.
TEST_F(SurfaceTest, EachPrimitiveReportsTheAreaItChanged) {
    struct Case {
        const char* name;
        std::function<void()> before; // drawn before the last present
        std::function<void()> draw;
        PixelRect changed;
    };
    // Most cases start on the blank screen. The flood fill needs something to stop at, an outline
    // from (200, 200) to (210, 205), and its own pixels are then (201, 201) to (209, 204).
    auto nothing_before = [] {};
    auto box_before = [] {
        set_colour(3);
        draw_rectangle(OutlineShape, 200, 200, 210, 205);
    };
    // Areas follow the pixels written, not the shape asked for: an outline around the screen has a
    // box that covers everything but touches no pixel, so it reports nothing. Text reports whole
    // cells: "AB" at row 2, column 3 covers x = 16 to 31 and y = 16 to 31.
    const Case cases[] = {
        {"nothing drawn", nothing_before, [] {}, Nothing},
        {"pixel", nothing_before, [] { set_pixel(5, 7); }, {5, 7, 5, 7}},
        {"pixel in the last corner", nothing_before, [] { set_pixel(639, 479); }, {639, 479, 639, 479}},
        {"pixel left of the screen", nothing_before, [] { set_pixel(-1, 5); }, Nothing},
        {"pixel below the screen", nothing_before, [] { set_pixel(5, 480); }, Nothing},
        {"two pixels",
         nothing_before,
         [] {
             set_pixel(5, 9);
             set_pixel(600, 4);
         },
         {5, 4, 600, 9}},
        {"horizontal line clipped",
         nothing_before,
         [] {
             move_to(-10, 20);
             line_to(700, 20);
         },
         {0, 20, 639, 20}},
        {"vertical line",
         nothing_before,
         [] {
             move_to(100, 60);
             line_to(100, 50);
         },
         {100, 50, 100, 60}},
        {"sloped line",
         nothing_before,
         [] {
             move_to(10, 10);
             line_to(20, 30);
         },
         {10, 10, 20, 30}},
        {"sloped line leaving the screen",
         nothing_before,
         [] {
             move_to(630, 470);
             line_to(650, 490);
         },
         {630, 470, 639, 479}},
        {"line off the screen", nothing_before,
         [] {
             move_to(-50, -50);
             line_to(-10, -20);
         },
         Nothing},
        {"filled rectangle, corners swapped",
         nothing_before,
         [] { draw_rectangle(FilledShape, 30, 40, 10, 20); },
         {10, 20, 30, 40}},
        {"filled rectangle of one pixel",
         nothing_before,
         [] { draw_rectangle(FilledShape, 7, 8, 7, 8); },
         {7, 8, 7, 8}},
        {"filled rectangle clipped",
         nothing_before,
         [] { draw_rectangle(FilledShape, -5, -5, 10, 10); },
         {0, 0, 10, 10}},
        {"filled rectangle off the screen", nothing_before, [] { draw_rectangle(FilledShape, 700, 10, 800, 20); },
         Nothing},
        {"outline rectangle", nothing_before, [] { draw_rectangle(OutlineShape, 10, 20, 30, 40); }, {10, 20, 30, 40}},
        {"outline rectangle one pixel wide",
         nothing_before,
         [] { draw_rectangle(OutlineShape, 50, 10, 50, 30); },
         {50, 10, 50, 30}},
        {"outline rectangle around the screen", nothing_before,
         [] { draw_rectangle(OutlineShape, -10, -10, 700, 500); }, Nothing},
        {"outline ellipse",
         nothing_before,
         [] { draw_ellipse(OutlineShape, 100, 100, 120, 110); },
         {100, 100, 120, 110}},
        {"filled ellipse clipped", nothing_before, [] { draw_ellipse(FilledShape, -10, -10, 10, 10); }, {0, 0, 10, 10}},
        {"ellipse of zero height", nothing_before, [] { draw_ellipse(FilledShape, 100, 100, 120, 100); }, Nothing},
        {"flood fill inside an outline",
         box_before,
         [] {
             set_colour(5);
             flood_fill(205, 202, 3);
         },
         {201, 201, 209, 204}},
        {"flood fill on its boundary", box_before,
         [] {
             set_colour(5);
             flood_fill(200, 200, 3);
         },
         Nothing},
        {"text",
         nothing_before,
         [] {
             set_text_position(2, 3);
             out_text("AB");
         },
         {16, 16, 31, 31}},
        {"text in the last cell of row 29",
         nothing_before,
         [] {
             // The last cell of row 29 makes the position wrap to row 30, which needs no scroll,
             // so only the cell is reported. The same letter in the last cell of row 30 moves the
             // whole picture.
             set_text_position(29, 80);
             out_text("Z");
         },
         {632, 448, 639, 463}},
        {"text past the last row scrolls", nothing_before,
         [] {
             set_text_position(30, 80);
             out_text("Z");
         },
         WholeScreen},
        {"formatted text",
         nothing_before,
         [] {
             set_text_position(4, 6);
             print_text("%d", 42);
         },
         {40, 48, 55, 63}},
        {"a palette entry alone", nothing_before, [] { remap_palette(3, 0x3F); }, Nothing},
        {"opening the display", nothing_before, [] { display_open(GraphicsMode); }, WholeScreen},
    };
    for (const Case& c : cases) {
        display_open(GraphicsMode);
        c.before();
        // Opening and the preparation have marked areas of their own. They are cleared here, after
        // both, so that what is read next comes from the tested operation alone.
        surface_mark_presented();
        c.draw();
        PixelRect got = area_to_present(false);
        bool empty = got.x1 > got.x2 || got.y1 > got.y2;
        if (!empty) {
            EXPECT_TRUE(got.x1 >= 0 && got.y1 >= 0 && got.x2 < ScreenWidth && got.y2 < ScreenHeight)
                << c.name << ": " << rect_text(got) << " leaves the screen";
        }
        EXPECT_EQ(rect_text(got), rect_text(c.changed)) << c.name;
        // A present of the whole screen must give all of it even if nothing was drawn,
        // independently of the area gathered so far.
        PixelRect everything = area_to_present(true);
        EXPECT_EQ(rect_text(everything), rect_text(WholeScreen)) << c.name << ": a whole present";
    }
}

// ---- print_text ---------------------------------------------------------------

TEST_F(SurfaceTest, PrintTextWritesAtTheConsoleCursor) {
    set_text_position(4, 6);
    print_text("%2d", 7);
    EXPECT_EQ(text_at(4, 6, 2), " 7");
    EXPECT_EQ(cursor_position(), "(4, 8)");
    // print_text() moves only the cursor. The text position stays at column 6, where a following
    // out_text() would start.
    EXPECT_EQ(text_position(), "(4, 6)") << "the text position stays";

    print_text("%s|%c|%d", "ab", 'Z', -42);
    // The second call goes on at column 8, where the two characters of the first one ended.
    EXPECT_EQ(text_at(4, 8, 8), "ab|Z|-42");
    print_text("\nx");
    EXPECT_EQ(text_at(5, 1, 1), "x");
    EXPECT_EQ(cursor_position(), "(5, 2)");

    // out_text moves the console cursor too.
    set_text_position(10, 1);
    out_text("abc");
    print_text("D");
    EXPECT_EQ(text_at(10, 1, 4), "abcD");
    // After out_text() both positions were at column 4. The "D" went there, and only the cursor
    // moved past it.
    EXPECT_EQ(text_position(), "(10, 4)");
}

TEST_F(SurfaceTest, PrintTextIsWhiteOnTheGraphicsScreen) {
    set_colour(4);
    draw_rectangle(FilledShape, 0, 0, 639, 15);
    // A text colour other than white, set so that print_text() has something to ignore. The red
    // underneath must go as well, because the cell is painted on colour 0.
    set_text_colour(9);
    set_text_position(1, 3);
    print_text("W");
    EXPECT_TRUE(cell_is(1, 3, 'W', 15));
    EXPECT_EQ(ink_at(1, 3), 15);
}

TEST_F(SurfaceTest, TextModeCellsKeepTheirColourUnderPrintText) {
    display_text_mode(ColourTextMode, 25);
    set_text_colour(9);
    set_text_position(3, 5);
    out_text(" ");
    // The cell array counts from 0, so row 3, column 5 is [2][4]. Even a blank leaves its colour
    // in the cell, and this is what the print_text() below takes up.
    EXPECT_EQ(surface.text_cells[2][4].character, ' ');
    EXPECT_EQ(surface.text_cells[2][4].colour, 9);

    set_text_position(3, 5);
    print_text("Q");
    EXPECT_EQ(surface.text_cells[2][4].character, 'Q');
    EXPECT_EQ(surface.text_cells[2][4].colour, 9) << "print_text keeps the colour";
    EXPECT_EQ(cursor_position(), "(3, 6)");

    // The colour is changed after print_text() has run, so finding 12 in the cell shows that
    // out_text() brings its own colour and does not keep the 9 already there.
    set_text_colour(12);
    set_text_position(3, 5);
    out_text("R");
    EXPECT_EQ(surface.text_cells[2][4].character, 'R');
    EXPECT_EQ(surface.text_cells[2][4].colour, 12) << "out_text sets the colour";
}

TEST_F(SurfaceTest, TextModeClearsTheCellsAndLoadsTheStandardPalette) {
    // The second pass starts out in text mode, with the palette changed again and text on the
    // screen, so switching from text mode to text mode must clear as thoroughly as the first
    // switch.
    for (int pass = 0; pass < 2; ++pass) {
        remap_palette(1, 0x3F0000);
        remap_palette(14, 0x000102);
        set_text_position(12, 40);
        display_text_mode(ColourTextMode, 25);

        EXPECT_EQ(surface.mode, DisplayMode::Text);
        EXPECT_TRUE(palette_is(ega_palette)) << "pass " << pass;
        EXPECT_EQ(text_position(), "(1, 1)") << "pass " << pass;
        EXPECT_EQ(cursor_position(), "(1, 1)") << "pass " << pass;
        // Cleared: all blanks in one colour that is not black, since
        // print_text shows its characters in the cell's colour.
        uint8_t colour = surface.text_cells[0][0].colour;
        // The exact colour is left open; what counts is that it can be seen and, as the loop
        // checks, that it is the same in every cell.
        EXPECT_NE(colour, 0) << "pass " << pass;
        for (int r = 0; r < TextModeRows; ++r)
            for (int c = 0; c < TextColumns; ++c) {
                const TextCell& cell = surface.text_cells[r][c];
                ASSERT_TRUE(cell.character == ' ' && cell.colour == colour)
                    << "pass " << pass << ": cell " << position_text(r + 1, c + 1) << " is " << int(cell.character)
                    << " in " << int(cell.colour);
            }

        // Text written before the second switch must go.
        set_text_colour(10);
        // Four characters from column 78 run past column 80 in the last row, so the next switch
        // also has to put right a position that has wrapped.
        set_text_position(25, 78);
        out_text("text");
        set_text_position(1, 1);
        print_text("more");
    }
}

} // namespace
