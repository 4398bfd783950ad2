/*
 * Covers the editor with a table of its inputs and blocks in a loop of its own until a key, a
 * click or a close request ends it. The table's rows and the view now standing go to the drawing
 * call, and the wait's result decides whether the Quit question follows. A yes to that question is
 * kept in a flag, which the caller collects afterwards with a separate call that also clears it.
 */
#include "ui/help_screen.h"

#include <iterator>

#include "blocks/store.h"
#include "devices/input.h"
#include "devices/key_codes.h"
#include "screen/help_view.h"
#include "screen/pointer.h"
#include "ui/file_commands.h"
#include "ui/tiled_preview.h"
#include "ui/tool_state.h"

namespace {

constexpr HelpLine help_lines[] = {
    {4, "Mouse", nullptr},
    {5, "Left on a grid cell", "paints it in the current colour; drag to draw", HelpView::Grid},
    {5, "Left on the board", "puts the block on a place; drag for more", HelpView::Board},
    {6, "Left on a colour swatch", "makes that colour the current one"},
    {7, "Left on a block", "shows that block for editing"},
    {8, "Left on RED, GREEN, BLUE", "asks for that level of the current colour"},
    {9, "Left on a menu item", "NEW FILE, SAVE FILE, LOAD FILE, QUIT"},
    {10, "Right on a grid cell", "picks the colour of that cell", HelpView::Grid},
    {10, "Right on a place", "picks the block there", HelpView::Board},
    {11, "Shift + left on a cell", "fills its area of one colour, through sides", HelpView::Grid},
    {11, "Shift + left on the board", "empties a place; drag for more", HelpView::Board},
    {12, "Ctrl + left on a cell", "every cell of its colour takes the current one", HelpView::Grid},
    {13, "L, U held, left drag", "a line; a rectangle (Shift+U: filled); Esc drops", HelpView::Grid},
    {14, "Right, swatch A to B", "swaps A and B and their cells: the picture stays"},
    {15, "Ctrl/Shift+left, A to B", "Ctrl: B takes A's levels; Shift: a ramp A to B"},
    {16, "Keys", nullptr},
    {17, "H, V", "flip the block left to right, top to bottom"},
    {18, "R, Shift+R", "turn it a quarter turn clockwise, anticlockwise"},
    {19, "Arrows, Shift+arrows", "shift it a cell, half a block; what leaves wraps"},
    {20, "Ctrl+C, Ctrl+X, Ctrl+V", "copy the block (also as text), cut it, paste"},
    {21, "Delete", "clears the block to colour 0"},
    {22, "Ctrl+Z, Ctrl+Y", "undo the last change; redo it (or Ctrl+Shift+Z)"},
    {23, "B", "the board of the blocks side by side, or the grid", HelpView::Grid},
    {23, "B", "the grid of the block again", HelpView::Board},
    {24, "T, held", "shows the block tiled 3 x 3, to see the seams"},
    {25, "Shift+T", "the tiled block stays, to paint in; again: back"},
    {26, "Z", "while it stays: 3 x 3 copies, or 2 x 2 larger"},
    {27, "F1", "this help"},
    {28, "A file dropped", "loads a .BLK, imports a PNG, takes a palette"},
    {29, "Tab in a file name", "completes it from the folder's .BLK files"},
};

constexpr int16_t HelpKey = CommandKeyExtended + ScanF1;

bool quit_from_help = false;

// Both buttons count as one: pressing the second while the first is down is no new click.
bool buttons_held() { return mouse_left_pressed() || mouse_right_pressed(); }

// Waits for a key press or a click; false when a close request came instead.
// The press of F1 that opened the help (and its key repeat) does not count;
// the click's release is waited for, so that it reaches nothing beneath.
bool wait_for_going_back() {
    // Held from before: true stays true until the release makes it false, and the next press then
    // ends the wait.
    bool held = buttons_held(); // a button held since before the help counts once released
    bool help_key_held = true;
    int16_t x, y;
    for (;;) {
        mouse_position(x, y);
        if (take_close_request()) return false;
        bool key_pressed = false;
        CommandKey key;
        // The queue is emptied even after a press was found, so keys already waiting do not reach
        // the editor. An F1 release followed by an F1 press counts even within one pass.
        while (take_command_key(key)) {
            if (key.code == HelpKey && !key.pressed) help_key_held = false;
            if (key.pressed && !(key.code == HelpKey && help_key_held)) key_pressed = true;
        }
        if (key_pressed) return true;
        if (buttons_held() && !held) break;
        held = buttons_held();
    }
    // Keys are still drained here, and a close request still wins over the click.
    while (buttons_held()) {
        mouse_position(x, y);
        if (take_close_request()) return false;
        CommandKey key;
        while (take_command_key(key)) {}
    }
    return true;
}

} // namespace

void show_help_screen() {
    // The preview would stay with its T release taken by the help.
    end_tiled_preview();
    hide_pointer();
    cover_with_help(help_lines, std::size(help_lines), board_tools.shown ? HelpView::Board : HelpView::Grid);
    show_pointer();
    bool close_requested = !wait_for_going_back();
    hide_pointer();
    take_help_away();
    show_pointer();
    // The poll goes on from the pointer state read last.
    edit_tools.left_held = mouse_left_pressed() != 0;
    // Asked only once the editor is back on the screen; any answer but yes leaves the flag as it
    // was.
    if (close_requested && confirm_quit() == 0) quit_from_help = true;
}

bool take_quit_from_help() {
    bool quit = quit_from_help;
    quit_from_help = false;
    return quit;
}
