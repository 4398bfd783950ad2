#include "ui/recovery_keeper.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "blocks/board.h"
#include "blocks/history.h"
#include "blocks/store.h"
#include "devices/input.h"
#include "recovery/recovery.h"
#include "recovery/recovery_system.h"
#include "recovery/recovery_writer.h"
#include "screen/file_field.h"
#include "screen/layout.h"
#include "screen/level_bars.h"
#include "screen/pointer.h"
#include "screen/prompts.h"
#include "screen/views.h"
#include "ui/board_commands.h"
#include "ui/undo_commands.h"
#include "ui/window_title.h"

namespace {

// What was last handed to the writer, to hand over only what changed.
struct Handed {
    bool writing = false; // the writer runs
    bool copy = false;    // the last state handed over was a copy (not its removal)
    BlockBank bank;
    Palette colours;
    Board board;
    char name[sizeof EditorState::file_name] = {};
    char folder[RecoveryPathSize] = {};
};

Handed handed;

// The folder the work belongs in, once the editor moved away from the one it
// started in (a dropped file's); empty until then.
char work_folder[RecoveryPathSize] = {};

void remember_handed() {
    handed.copy = true;
    handed.bank = block_bank;
    handed.colours = palette;
    handed.board = board;
    std::snprintf(handed.name, sizeof handed.name, "%s", file_field_name());
    std::snprintf(handed.folder, sizeof handed.folder, "%s", work_folder);
}

// Hands the writer the state the copy must show, when it changed.
void hand_current_state() {
    if (work_unsaved()) {
        if (!handed.copy || std::memcmp(&handed.bank, &block_bank, sizeof block_bank) != 0 ||
            std::memcmp(&handed.colours, &palette, sizeof palette) != 0 ||
            std::memcmp(&handed.board, &board, sizeof board) != 0 || std::strcmp(handed.name, file_field_name()) != 0 ||
            std::strcmp(handed.folder, work_folder) != 0) {
            remember_handed();
            hand_recovery_state(block_bank, palette, board, file_field_name(), true, work_folder);
        }
    } else if (handed.copy) {
        handed.copy = false;
        hand_recovery_state(block_bank, palette, board, "", false);
    }
}

// Y: the copy's blocks, palette, board and name as one step, shown as after
// a LOAD.
void take_back(const RecoveryCopy& copy) {
    begin_change();
    if (!read_recovery_copy(block_bank, palette, board)) {
        // Gone or torn since it was found: nothing changed, and it stays
        // for the next start.
        end_change(StepKind::Recovered);
        return;
    }
    std::snprintf(editor.file_name, sizeof editor.file_name, "%.*s", int(sizeof editor.file_name - 1), copy.name);
    size_t stem = std::strcspn(copy.name, ".");
    if (stem > size_t(LongestNameStem)) stem = LongestNameStem;
    std::memcpy(editor.name_entry, copy.name, stem);
    editor.name_entry[stem] = 0;
    end_change(StepKind::Recovered);

    show_palette();
    show_colour_levels();
    show_all_thumbnails();
    show_edit_area();
    show_file_field(editor.file_name);

    // This editor's own copy first, so that the work is never without one.
    remember_handed();
    hand_recovery_state(block_bank, palette, board, file_field_name(), true, work_folder);
    flush_recovery_writes();
    if (recovery_copy_written()) discard_recovery_copy();
}

} // namespace

void prepare_recovery() {
    const char* off = std::getenv("TAMSEL_NO_RECOVERY");
    if (off && off[0]) return;
    if (!start_recovery()) {
        say_recovery_notices();
        return;
    }
    hold_exit_signals();
}

void offer_recovery() {
    if (!recovery_running()) return;
    // The writer runs from here on; it writes only what is handed to it,
    // so that the copy found is read, moved or removed here meanwhile.
    start_recovery_writer();
    handed.writing = true;
    RecoveryCopy copy;
    if (find_recovery_copy(copy)) {
        hide_pointer();
        clear_prompt();
        show_prompt_text(RecoverPromptAt, RecoverPromptColour, RecoverPrompt);
        place_answer(RecoverAnswerAt, RecoverPromptColour);
        int16_t key = read_key_echo();
        clear_prompt(RecoverPromptLine);
        if (to_upper(key) == 'Y')
            take_back(copy);
        else
            decline_recovery_copy();
        show_pointer();
    }
    // Also when damaged copies were moved aside and none was offered.
    say_recovery_notices();
}

void follow_work_folder() {
    if (!current_folder(work_folder, sizeof work_folder)) work_folder[0] = 0;
}

void keep_recovery_copy() {
    update_window_title();
    if (!handed.writing) return;
    hand_current_state();
    recovery_writer_tick();
}

void end_keeping_recovery() {
    // The copy brought up to date first: with unsaved work it is what the
    // Quit leaves in declined/.
    if (handed.writing) {
        hand_current_state();
        stop_recovery_writer();
    }
    handed.writing = false;
    if (!recovery_running()) return;
    if (work_unsaved())
        end_recovery_declining();
    else
        end_recovery();
    say_recovery_notices();
}
