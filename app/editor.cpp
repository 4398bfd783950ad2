/*
 * Runs one editing session in order, polling until handle_event returns 0.
 */
#include "app/editor.h"

#include "app/exit_screen.h"
#include "app/startup_screen.h"
#include "ui/event_poll.h"
#include "ui/file_commands.h"
#include "ui/recovery_keeper.h"

void run_editor(const char* block_file) {
    init_screen();
    if (block_file) load_named_file(block_file);
    offer_recovery();
    while (handle_event() != 0) {}
    end_keeping_recovery();
    // Never returns, which the noreturn promise of run_editor relies on.
    show_exit_screen();
}
