// The farewell screen: its cells, colours and cursor, and the whole program
// from start-up to Quit.
#include "tests/fixture.h"

#include <string>

#include "app/editor.h"
#include "app/exit_screen.h"
#include "devices/input.h"

namespace {

// Rows count from 1 as on the screen, but the string counts from 0: index 0 is column 1 and index
// 79 is column 80.
std::string row_text(int row) {
    std::string text;
    for (int c = 0; c < TextColumns; ++c) text += char(surface.text_cells[row - 1][c].character);
    return text;
}

// Row and column both count from 1, unlike the indices into row_text's result.
uint8_t colour_at(int row, int column) { return surface.text_cells[row - 1][column - 1].colour; }

class ExitScreen : public StartedEditor {
protected:
    // The editor is started first, so the farewell screen is drawn over a running editor's
    // display, as it is after Quit.
    void SetUp() override {
        StartedEditor::SetUp();
        draw_exit_screen();
    }
};

TEST_F(ExitScreen, FrameOfShades) {
    ASSERT_EQ(surface.mode, DisplayMode::Text);
    // The top and bottom bars, columns 1 to 79.
    for (int row : {1, 13}) {
        EXPECT_EQ(row_text(row).substr(0, 79), std::string(79, '\xB2')) << "bar on row " << row;
        for (int c = 1; c <= 79; ++c) EXPECT_EQ(colour_at(row, c), 1) << row << ", " << c;
    }
    // Row 3 is a bar too, but its two ends keep the shade of the sides.
    EXPECT_EQ(row_text(3).substr(0, 79), "\xB1" + std::string(77, '\xB2') + "\xB1");
    for (int row = 2; row <= 12; ++row) {
        EXPECT_EQ(row_text(row)[0], '\xB1') << "left side, row " << row;
        EXPECT_EQ(row_text(row)[78], '\xB1') << "right side, row " << row;
        EXPECT_EQ(colour_at(row, 1), 1);
        EXPECT_EQ(colour_at(row, 79), 1);
    }
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(row_text(row)[79], ' ') << "column 80 never written, row " << row;
}

TEST_F(ExitScreen, TextsTakeTheColoursOfThePaintedRows) {
    // Index 28 is column 29. The 23 characters leave 28 cells on either side within the 79 of the
    // frame.
    EXPECT_EQ(row_text(2).substr(28, 23), "Thanks for using Tamsel");
    EXPECT_EQ(colour_at(2, 29), 11);
    EXPECT_EQ(colour_at(2, 28), 9) << "blank of row 2 painted in 9";
    struct Rows {
        int first, last;
        uint8_t colour;
        int min_indent;
    } rows[] = {{5, 7, 9, 10}, {9, 11, 10, 27}};
    for (const Rows& r : rows)
        for (int row = r.first; row <= r.last; ++row) {
            // Drops the two sides of the frame and keeps columns 2 to 78.
            std::string text = row_text(row).substr(1, 77);
            size_t first = text.find_first_not_of(' ');
            ASSERT_NE(first, std::string::npos) << "row " << row << " has text";
            // The text was cut from column 2, so 1 is added to count the frame's side as well. Row
            // 5 gives 9 + 1 = 10, the same figure as the exact check below.
            EXPECT_GE(int(first) + 1, r.min_indent) << "indent of row " << row;
            // Blanks are checked along with letters: the colour belongs to the whole row inside
            // the frame.
            for (int c = 2; c <= 78; ++c) EXPECT_EQ(colour_at(row, c), r.colour) << row << ", " << c;
        }
    // The indents of the given lines, column 1 being the side of the frame.
    EXPECT_EQ(row_text(5).find_first_not_of(" \xB1"), 10u);
    EXPECT_EQ(row_text(6).find_first_not_of(" \xB1"), 11u);
    EXPECT_EQ(row_text(7).find_first_not_of(" \xB1"), 12u);
    EXPECT_EQ(row_text(9).find_first_not_of(" \xB1"), 33u);
    EXPECT_EQ(row_text(10).find_first_not_of(" \xB1"), 27u);
    EXPECT_EQ(row_text(11).find_first_not_of(" \xB1"), 31u);
    // Rows 4 and 12 stay blank in their painted colours, row 8 empty and unpainted.
    EXPECT_EQ(row_text(4).substr(1, 77), std::string(77, ' '));
    EXPECT_EQ(colour_at(4, 40), 9);
    EXPECT_EQ(row_text(12).substr(1, 77), std::string(77, ' '));
    EXPECT_EQ(colour_at(12, 40), 10);
    EXPECT_EQ(row_text(8).substr(1, 77), std::string(77, ' '));
    EXPECT_EQ(colour_at(8, 40), 7) << "row 8 keeps the colour of the cleared screen";
}

TEST_F(ExitScreen, CursorBelowTheFrameAndStandardPalette) {
    // Row 14 is the first one below the bottom bar on row 13.
    EXPECT_EQ(surface.cursor_row, 14);
    EXPECT_EQ(surface.cursor_column, 1);
    EXPECT_EQ(surface.text_colour, 7);
    EXPECT_EQ(surface.levels[1][2], 42) << "text mode loads the standard palette";
    EXPECT_FALSE(pointer_visible());
}

TEST(WholeProgram, PaintThenQuitEndsWithStatusZeroOnTheFarewellScreen) {
    reset_program();
    // All input is queued before the start, because run_editor does not come back between polls.
    // Pointer states and keys are separate queues: the keys wait until a prompt asks for them.
    script_pointer(60, 400, true); // colour 1
    script_pointer(15, 15, true);  // paint (1, 1)
    script_pointer(100, 100, false);
    script_pointer(470, 230, true); // QUIT
    // Refuses the first Quit, so the editor must go on polling and reach the second.
    script_key('n');
    script_pointer(470, 230, true); // QUIT again
    script_key('y');
    // Not a status the program is expected to give, so a run that returns without exiting fails
    // the check below.
    int status = -1;
    try {
        // The scripted exit arrives as an exception carrying the status, which lets the test go on
        // and inspect the screen and the store.
        run_editor();
    } catch (const ScriptedExit& exit) {
        status = exit.status;
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(block_cell(0, 1, 1), 1);
    EXPECT_EQ(surface.mode, DisplayMode::Text);
    EXPECT_EQ(row_text(2).substr(28, 23), "Thanks for using Tamsel");
    // Had the first Quit ended the program in spite of the 'n', one pointer state and the 'y'
    // would be left over.
    EXPECT_EQ(script_pointers_left(), 0u);
    EXPECT_EQ(script_keys_left(), 0u);
}

} // namespace
