/*
 * Draws a shape anew at each cell the pointer reaches: the block saved at the press is put back,
 * then the whole shape goes over it, so earlier sizes of the shape leave no cells behind. The key
 * functions only set flags; start_shape reads them once, so letting a key go during the drag does
 * not change the shape. While dragging is None, continue_shape and drop_shape do nothing.
 */
#include "ui/shape_tools.h"

#include "blocks/shapes.h"
#include "blocks/store.h"
#include "devices/input.h"
#include "ui/edit_commands.h"
#include "ui/tool_state.h"

namespace {

Block& shown_block() { return block_bank.blocks[editor.current_block]; }

// The shown block as the press found it with the shape from `from` to `to`
// over it, the cells that changed since the last poll drawn.
void draw_shape() {
    // A copy, not a reference: the restore below overwrites the block, and the redraw needs the
    // cells as they were last shown.
    Block shown = shown_block();
    Block& block = shown_block();
    block = shape_tools.before;
    CellAt from = shape_tools.from, to = shape_tools.to;
    int16_t colour = editor.current_colour;
    switch (shape_tools.dragging) {
    case ShapeTool::Line: put_line(block, from, to, colour); break;
    case ShapeTool::Outline: put_rectangle(block, from, to, false, colour); break;
    case ShapeTool::Filled: put_rectangle(block, from, to, true, colour); break;
    case ShapeTool::None: break;
    }
    show_edited_cells(shown);
}

} // namespace

void hold_line_key() { shape_tools.line_key_held = true; }
void release_line_key() { shape_tools.line_key_held = false; }

void hold_box_key() {
    shape_tools.box_key_held = true;
    shape_tools.box_key_shifted = false;
}

void hold_filled_box_key() {
    shape_tools.box_key_held = true;
    shape_tools.box_key_shifted = true;
}

void release_box_key() { shape_tools.box_key_held = shape_tools.box_key_shifted = false; }

bool shape_key_held() { return shape_tools.line_key_held || shape_tools.box_key_held; }

void start_shape(int16_t c, int16_t r, uint8_t modifiers) {
    // L wins over U when both are down: the one a line needs is fewer cells.
    if (shape_tools.line_key_held)
        shape_tools.dragging = ShapeTool::Line;
    else if (shape_tools.box_key_shifted || (modifiers & ModifierShift))
        shape_tools.dragging = ShapeTool::Filled;
    else
        shape_tools.dragging = ShapeTool::Outline;
    // Saved before draw_shape runs, since that starts by writing `before` back into the block.
    shape_tools.before = shown_block();
    shape_tools.from = shape_tools.to = {c, r};
    draw_shape();
}

void continue_shape(int16_t c, int16_t r) {
    if (shape_tools.dragging == ShapeTool::None) return;
    CellAt at{c, r};
    if (at == shape_tools.to) return;
    shape_tools.to = at;
    draw_shape();
}

// The last draw_shape already wrote the cells into the bank, so there is nothing to store here.
void end_shape() { shape_tools.dragging = ShapeTool::None; }

void drop_shape() {
    if (shape_tools.dragging == ShapeTool::None) return;
    Block shown = shown_block();
    shown_block() = shape_tools.before;
    // With None set, later moves of the same press return early in continue_shape.
    shape_tools.dragging = ShapeTool::None;
    show_edited_cells(shown);
}
