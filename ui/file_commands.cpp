#include "ui/file_commands.h"

#include <cstdio>
#include <cstring>

#include "blocks/layout.h"
#include "blocks/store.h"
#include "blocks/views.h"
#include "devices/display.h"
#include "devices/input.h"
#include "files/block_file.h"
#include "files/file_access.h"
#include "files/recovery_replaced.h"
#include "ui/entry_field.h"
#include "ui/event_poll.h"
#include "ui/undo_commands.h"

constexpr const char* DefaultName = "NONAME";

// The PromptArea, or a line of it, in black.
static void clear_prompt(const PixelRect& area) {
    set_colour(Black);
    fill_rect(area);
}

// Clears the PromptArea, shows the prompt and reads a name into name_entry;
// file_name becomes the name (NONAME when nothing was typed) with ".BLK".
static void ask_file_name(const char* prompt) {
    clear_prompt(PromptArea);
    set_text_colour(FilePromptColour);
    set_text_position(FilePromptAt.row, FilePromptAt.column);
    out_text(prompt);
    read_field(NameFieldAt.row, NameFieldAt.column, LongestNameStem, editor.name_entry);
    const char* name = editor.name_entry[0] ? editor.name_entry : DefaultName;
    std::snprintf(editor.file_name, sizeof editor.file_name, "%s%s", name, BlockFileExtension);
}

static void show_not_available() {
    clear_prompt(PromptArea);
    set_text_position(FilePromptAt.row, FilePromptAt.column);
    set_text_colour(FileMessageColour);
    print_text(NotAvailableFormat, editor.file_name);
}

// The name the FileField shows (for the window's title).
static char field_name[sizeof editor.file_name];

// The FileField's brackets with `name` between them.
void show_file_field(const char* name) {
    std::snprintf(field_name, sizeof field_name, "%s", name);
    set_text_colour(FileFieldColour);
    set_text_position(FileBracketsAt.row, FileBracketsAt.column);
    out_text(FileBrackets);
    set_text_position(FileNameAt.row, FileNameAt.column);
    print_text("%s", field_name);
}

void show_file_name() { show_file_field(editor.file_name); }

const char* file_field_name() { return field_name; }

void forget_file_field() { field_name[0] = 0; }

void show_restored_file_name(bool redone) {
    // Redone, a LOAD shows its file as it did; undone, the field is blank
    // when no name had been typed (as at the start and after NEW FILE), else
    // it shows the name that came back.
    show_file_field(redone || editor.name_entry[0] ? editor.file_name : "");
}

void new_file() {
    hide_pointer();
    begin_change();
    clear_bank();
    end_change(StepKind::NewFile);
    show_all_thumbnails();
    // The current block is shown, so that the grid, the marker, the number
    // and the target of painting all name the same block.
    show_block(editor.current_block);
    show_file_field("");
    editor.name_entry[0] = 0;
    show_pointer();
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

void save_file() {
    hide_pointer();
    ask_file_name(SavePrompt);
    keep_replaced_version(editor.file_name);
    if (save_block_file(editor.file_name)) {
        store_saved();
        show_file_name();
        clear_prompt(FilePromptLine);
    } else {
        show_not_available();
    }
    show_pointer();
}

// Everything LOAD FILE does after its prompt: the file `open_name` read
// into the store and shown, with file_name in the FileField, or the
// "Not Avaliable" message. A file read is one step, the name included;
// a file that could not be read leaves no step (the name that the prompt
// changed does not count outside a LOAD's step).
static void load_and_show(const char* open_name) {
    if (load_block_file(open_name)) {
        end_change(StepKind::LoadFile);
        store_saved();
        for (int16_t i = 0; i < PaletteEntries; ++i) remap_palette(i, palette_value(palette.entries[i]));
        show_colour_levels();
        show_all_thumbnails();
        show_block(editor.current_block);
        clear_prompt(FilePromptLine);
        show_file_name();
    } else {
        end_change(StepKind::Stroke);
        show_not_available();
    }
}

void load_file() {
    hide_pointer();
    begin_change();
    ask_file_name(LoadPrompt);
    load_and_show(editor.file_name);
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
    set_text_colour(FilePromptColour);
    set_text_position(QuitPromptAt.row, QuitPromptAt.column);
    out_text(QuitPrompt);
    int16_t key = read_key_echo();
    // The answer also answers a close request made while the question
    // waited (the window's close button after QUIT, or pressed twice).
    take_close_request();
    if (to_upper(key) == 'Y') return 0;
    clear_prompt(QuitPromptLine);
    show_pointer();
    return 1;
}
