// The shape of a test here, to copy when a new one is written: a fresh
// editor from the fixture, input queued on the scripted backend, the
// editor's own poll run, then the store and the screen read back, with a
// table of cases and a message that names the case and the first pixel
// that is wrong. This one paints a cell of each corner and the middle.
#include "tests/fixture.h"

#include "screen/layout.h"
#include "ui/event_poll.h"

namespace {

TEST_F(StartedEditor, ExampleAPaintedCellShowsInTheGridAndInItsThumbnail) {
    struct Case {
        int16_t column, row, colour;
    } cases[] = {{0, 0, 12}, {29, 0, 9}, {0, 29, 14}, {29, 29, 1}, {15, 14, 10}};
    for (const Case& c : cases) {
        // Pick the colour on its swatch, then press on the cell's middle and
        // let go: each poll reads one queued pointer state.
        script_pointer(int16_t(SwatchWidth * c.colour + SwatchWidth / 2), 400, true);
        handle_event();
        script_pointer(int16_t(GridPitch * c.column + 5), int16_t(GridPitch * c.row + 5), true);
        handle_event();
        script_pointer(0, 470, false);
        handle_event();

        EXPECT_EQ(block_cell(0, c.column, c.row), c.colour) << "cell " << c.column << ", " << c.row;
        PixelRect cell = grid_cell(c.column, c.row);
        EXPECT_TRUE(area_is(cell.x1, cell.y1, cell.x2, cell.y2, uint8_t(c.colour)))
            << "cell " << c.column << ", " << c.row;
        EXPECT_EQ(pixel(ThumbnailLeft + c.column, ThumbnailTop + c.row), c.colour)
            << "thumbnail of cell " << c.column << ", " << c.row;
    }
}

} // namespace
