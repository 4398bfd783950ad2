// Shared set-up of the tests: a fresh device layer, scripted input and the
// store at its start-up values, then helpers to read the surface back.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/startup_screen.h"
#include "blocks/store.h"
#include "devices/display.h"
#include "devices/scripted/script.h"
#include "devices/surface.h"

// A fresh program with the display open and nothing drawn.
class SurfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_program();
        display_open(GraphicsMode);
    }
};

// A fresh program that has drawn its start-up screen.
class StartedEditor : public ::testing::Test {
protected:
    void SetUp() override {
        reset_program();
        init_screen();
    }
};

inline uint8_t pixel(int x, int y) { return surface.pixels[y][x]; }

// The characters of text row `row` (1-based) from `column`, `length` cells,
// read back from the pixels: each cell is matched against the font.
std::string text_at(int row, int column, int length);

// The colour of the glyph in a text cell: the first pixel that is not
// colour 0, or 0 when the cell is blank.
uint8_t ink_at(int row, int column);

// Every pixel of the rectangle (inclusive) has colour `colour`; on failure
// the message names the first pixel that differs.
::testing::AssertionResult area_is(int x1, int y1, int x2, int y2, uint8_t colour);
