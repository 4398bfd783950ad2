#include "ui/file_commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "blocks/board.h"
#include "blocks/store.h"
#include "devices/input.h"
#include "files/block_file.h"
#include "files/file_access.h"
#include "files/name_completion.h"
#include "files/small_file.h"
#include "recovery/recovery_replaced.h"
#include "screen/file_field.h"
#include "screen/layout.h"
#include "screen/level_bars.h"
#include "screen/pointer.h"
#include "screen/prompts.h"
#include "screen/views.h"
#include "ui/board_commands.h"
#include "ui/entry_field.h"
#include "ui/undo_commands.h"

constexpr const char* DefaultName = "NONAME";

// Clears the PromptArea, shows the prompt and reads a name into name_entry;
// file_name becomes the name (NONAME when nothing was typed) with ".BLK".
// False when Escape cancelled the prompt: the PromptArea is cleared again,
// and name_entry and file_name are as they were.
static bool ask_file_name(const char* prompt) {
    clear_prompt(PromptArea);
    show_prompt_text(FilePromptAt, FilePromptColour, prompt);
    if (!read_field(NameFieldAt.row, NameFieldAt.column, LongestNameStem, editor.name_entry,
                    nth_block_name_starting_with)) {
        clear_prompt(PromptArea);
        return false;
    }
    const char* name = editor.name_entry[0] ? editor.name_entry : DefaultName;
    std::snprintf(editor.file_name, sizeof editor.file_name, "%s%s", name, BlockFileExtension);
    return true;
}

// A line of its own in the PromptArea, in the colour of the file messages.
static void show_file_message(const char* format, const char* name) {
    clear_prompt(PromptArea);
    show_prompt_name(FilePromptAt, FileMessageColour, format, name);
}

// "NAME - Not Avaliable" (the block file's name unless another is given).
static void show_not_available(const char* name = editor.file_name) { show_file_message(NotAvailableFormat, name); }

// The board's file beside the block file `block_file` (NAME.BRD for
// NAME.BLK): the name it stands for in the folder (valid until the next
// name_in_folder), nullptr when the name does not fit; `board_name` the
// name the messages give, that of the FileField's name.
static char board_name[SavePathSize];
static const char* board_file_for(const char* block_file) {
    static char path[SavePathSize];
    if (!board_file_name(editor.file_name, board_name, sizeof board_name) ||
        !board_file_name(block_file, path, sizeof path))
        return nullptr;
    return name_in_folder(path);
}

// Room for a board written with CR LF, and a byte to tell a longer file.
static uint8_t board_text[BoardTextLength + BoardSide + 1];

// Whether the file at `path` holds a board's text (false also when it is
// missing or cannot be read).
static bool holds_a_board(const char* path, SmallFileRead& read) {
    size_t length = 0;
    read = read_small_file(path, board_text, sizeof board_text, length);
    Board scratch;
    return read == SmallFileRead::Read &&
           parse_board_text(reinterpret_cast<const char*>(board_text), length, scratch).problem ==
               BoardTextProblem::None;
}

void new_file() {
    hide_pointer();
    begin_change();
    clear_bank();
    clear_board();
    end_change(StepKind::NewFile);
    show_all_thumbnails();
    // The current block is shown (or the board, where it stands), so that
    // the grid, the marker, the number and the target of painting all name
    // the same block.
    show_edit_area();
    show_file_field("");
    editor.name_entry[0] = 0;
    show_pointer();
}

// The base name of `path`: what follows its last folder separator.
static const char* base_of(const char* path) {
    const char* separator = last_path_separator(path);
    return separator ? separator + 1 : path;
}

// A save that did not end as saved or not saved: the PromptArea says it in
// a line of its own (and for a damaged file where the old contents are, in
// a second), standard error in full.
static void show_save_outcome(const SaveResult& saved, const char* name = editor.file_name) {
    clear_prompt(PromptArea);
    if (saved.not_durable) {
        show_prompt_name(FilePromptAt, FileMessageColour, SavedNotSyncedFormat, name);
        std::fprintf(stderr,
                     "tamsel: %s: saved, but its folder could not be synced (%s): a power cut may still bring back the "
                     "earlier file; the recovery copy of the work is kept\n",
                     name, std::strerror(saved.error));
        return;
    }
    show_prompt_name(FilePromptAt, FileMessageColour, DamagedFormat, name);
    show_prompt_name({int16_t(FilePromptAt.row + 1), KeptNameAt.column}, FileMessageColour, OldKeptFormat,
                     base_of(saved.old_kept));
    std::fprintf(stderr,
                 "tamsel: %s: could not be saved (%s), and its old contents could not be written back: the file is "
                 "damaged; its old contents are kept in %s, the new ones in %s\n",
                 name, std::strerror(saved.error), saved.old_kept,
                 saved.new_kept[0] ? saved.new_kept : "the editor alone (they could not be written)");
}

// Before a SAVE writes `file_name`: the version it replaces kept in the
// state folder's replaced/ when its contents differ. One that cannot be kept
// is said once on standard error, and the save goes ahead as it always did.
static void keep_replaced_version(const char* file_name) {
    static uint8_t image[BlockFileSize];
    encode_block_image(block_bank, palette, image);
    if (!keep_replaced_file(name_in_folder(file_name), image, BlockFileSize))
        if (const char* notice = take_replaced_notice()) std::fprintf(stderr, "tamsel: %s\n", notice);
}

// After the block file `block_file` was saved: the board saved beside it
// with the same careful save when it has a block placed or its file already
// stands (an emptied board is saved as all dots, never deleted). An empty
// board replaces only a board: a file there that is none (a LOAD said so
// and left the board empty) stays for its owner to mend, until a block is
// placed. True when it was saved or did not need to be; otherwise the
// PromptArea and standard error say what happened to it, the block file
// having been saved.
static bool save_board_beside(const char* block_file) {
    const char* path = board_file_for(block_file);
    if (!path) return true; // a block file's name always leaves room for .BRD
    if (!board_has_blocks(board)) {
        SmallFileRead read;
        // One that cannot be read is saved over, so that an emptied board
        // is never left showing its old places unsaid.
        if (!holds_a_board(path, read) && read != SmallFileRead::Failed && read != SmallFileRead::NotAPlainFile)
            return true;
    }
    char text[BoardTextLength + 1];
    format_board_text(board, text);
    SaveResult saved = save_file_contents(path, reinterpret_cast<const uint8_t*>(text), BoardTextLength);
    if (saved) return true;
    if (saved.not_durable || saved.damaged) {
        show_save_outcome(saved, board_name);
    } else {
        show_not_available(board_name);
        std::fprintf(stderr,
                     "tamsel: %s: the board could not be saved (%s); %s was saved: the work stays unsaved and its "
                     "recovery copy is kept\n",
                     board_name, saved.not_a_plain_file ? "not a plain file" : std::strerror(saved.error), block_file);
    }
    return false;
}

void save_file() {
    hide_pointer();
    if (!ask_file_name(SavePrompt)) {
        show_pointer();
        return;
    }
    keep_replaced_version(editor.file_name);
    SaveResult saved = save_block_file(editor.file_name);
    if (saved.replaced()) {
        // The file holds the work: the board follows it. Whatever fails of
        // either leaves the work unsaved, so that its recovery copy stays.
        show_file_name();
        bool board_saved = save_board_beside(editor.file_name);
        if (saved && board_saved) {
            store_saved();
            clear_prompt(FilePromptLine);
        } else if (board_saved) {
            // The file may not last a power cut.
            show_save_outcome(saved);
        }
    } else if (saved.damaged) {
        show_save_outcome(saved);
    } else {
        show_not_available();
    }
    show_pointer();
}

// The board beside the block file `open_name` read into the board, inside
// the LOAD's step: a missing file is an empty board; one that is not a board
// or cannot be read leaves the board empty and the file as it is, and is
// said (the PromptArea's line and the reason on standard error). True when
// nothing needs saying.
static bool read_board_beside(const char* open_name) {
    clear_board();
    const char* path = board_file_for(open_name);
    if (!path) return true;
    size_t length = 0;
    char why[96] = "";
    switch (read_small_file(path, board_text, sizeof board_text, length)) {
    case SmallFileRead::Missing: return true;
    case SmallFileRead::Read: {
        BoardTextError problem = parse_board_text(reinterpret_cast<const char*>(board_text), length, board);
        if (problem.problem == BoardTextProblem::None) return true;
        describe_board_text_error(problem, why, sizeof why);
        break;
    }
    case SmallFileRead::TooLong:
        std::snprintf(why, sizeof why, "longer than a board's %d bytes", int(BoardTextLength + BoardSide));
        break;
    case SmallFileRead::NotAPlainFile:
        std::fprintf(stderr, "tamsel: %s: not a plain file; the board is left empty\n", board_name);
        show_not_available(board_name);
        return false;
    case SmallFileRead::Failed:
        std::fprintf(stderr, "tamsel: %s: cannot be read (%s); the board is left empty\n", board_name,
                     std::strerror(errno));
        show_not_available(board_name);
        return false;
    }
    std::fprintf(stderr, "tamsel: %s: not a board: %s; the board is left empty and the file as it is\n", board_name,
                 why);
    show_file_message(NotABoardFormat, board_name);
    return false;
}

// Everything LOAD FILE does after its prompt: the file `open_name` read
// into the store and shown, with file_name in the FileField, or the
// "Not Avaliable" message. A file read is one step, the name and the board
// beside it included; a file that could not be read leaves no step (the
// name that the prompt changed does not count outside a LOAD's step) and
// the board as it was.
static void load_and_show(const char* open_name) {
    if (load_block_file(open_name)) {
        bool board_said = !read_board_beside(open_name);
        end_change(StepKind::LoadFile);
        store_saved();
        show_palette();
        show_colour_levels();
        show_all_thumbnails();
        show_edit_area();
        if (!board_said) clear_prompt(FilePromptLine);
        show_file_name();
    } else {
        end_change(StepKind::Stroke);
        show_not_available();
    }
}

void load_file() {
    hide_pointer();
    begin_change();
    if (ask_file_name(LoadPrompt))
        load_and_show(editor.file_name);
    else
        end_change(StepKind::LoadFile); // nothing changed: no step is kept
    show_pointer();
}

void load_named_file(const char* name) {
    begin_change();
    size_t length = std::strlen(name);
    size_t stem = length > size_t(ExtensionLength) ? length - ExtensionLength : 0;
    if (stem > size_t(LongestNameStem)) stem = LongestNameStem;
    for (size_t i = 0; i < stem; ++i) editor.name_entry[i] = char(to_upper(int16_t(uint8_t(name[i]))));
    editor.name_entry[stem] = 0;
    std::snprintf(editor.file_name, sizeof editor.file_name, "%s%s", editor.name_entry, BlockFileExtension);
    hide_pointer();
    load_and_show(name);
    show_pointer();
}

int16_t confirm_quit() {
    hide_pointer();
    clear_prompt(PromptArea);
    show_prompt_text(QuitPromptAt, FilePromptColour, QuitPrompt);
    int16_t key = read_key_echo();
    // The answer also answers a close request made while the question
    // waited (the window's close button after QUIT, or pressed twice).
    take_close_request();
    if (to_upper(key) == 'Y') return 0;
    clear_prompt(QuitPromptLine);
    show_pointer();
    return 1;
}
