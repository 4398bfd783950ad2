#include "app/startup_screen.h"

#include <cstdio>

#include "blocks/store.h"
#include "devices/display.h"
#include "devices/process.h"
#include "screen/file_field.h"
#include "screen/pointer.h"
#include "screen/start_screen.h"
#include "ui/undo_commands.h"
#include "ui/window_title.h"

void init_screen() {
    if (display_open(GraphicsMode) == 0) {
        print_text("VGA required to run Tamsel\n");
        // The line above is all the editor ever said; the reason the desktop
        // gave follows on standard error, where a user looking into it finds it.
        const char* reason = display_error();
        if (reason[0]) std::fprintf(stderr, "tamsel: no window could be opened: %s\n", reason);
        process_exit(1);
    }
    forget_file_field();
    start_undo_tracking();
    start_window_title();
    // The bank is emptied before the thumbnails are drawn from it.
    clear_bank();
    draw_start_screen();
    show_pointer();
}
