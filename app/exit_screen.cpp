/*
 * Hides the pointer and closes open block files before drawing; show_exit_screen then ends the
 * process.
 */
#include "app/exit_screen.h"

#include "devices/input.h"
#include "devices/process.h"
#include "files/block_file.h"
#include "screen/farewell.h"

void draw_exit_screen() {
    mouse_hide();
    close_open_block_files();
    draw_farewell_screen();
}

void show_exit_screen() {
    draw_exit_screen();
    process_exit(0);
}
