/*
 * Turns a file dropped on the editor into a change of the blocks or the palette.
 * open_dropped_files reads the file's start into one static buffer, dropped_kind judges those
 * bytes, and one of three take functions does the work, with say giving the user a line about it.
 * Pictures and palettes are first read into copies, which reach the store only between
 * begin_change and end_change. A block file is loaded by its bare name instead, so the working
 * folder has to change first.
 */
#include "ui/dropped_files.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>
#include <unistd.h>

#include "blocks/store.h"
#include "devices/input.h"
#include "files/block_file.h"
#include "files/block_image.h"
#include "files/file_access.h"
#include "files/small_file.h"
#include "screen/layout.h"
#include "screen/level_bars.h"
#include "screen/pointer.h"
#include "screen/prompts.h"
#include "screen/views.h"
#include "ui/board_commands.h"
#include "ui/copy_offer.h"
#include "ui/dropped_pictures.h"
#include "ui/file_commands.h"
#include "ui/recovery_keeper.h"
#include "ui/undo_commands.h"

namespace {

// The most of a dropped file that is read to judge it: a palette file is
// far smaller; a picture is read from its path.
constexpr size_t DroppedLimit = 1 << 20;
uint8_t dropped_bytes[DroppedLimit];

// Unsigned, because 0x89 does not fit a signed char and the braces would refuse it.
constexpr unsigned char PngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// The extensions of the palette files tamsel-blk reads, for a message that
// names what was meant.
bool named_as_palette(const char* name) {
    // The name only chooses between two messages after the bytes have failed to read as a palette;
    // it never decides how a file is read. Case is ignored, so .GPL counts as .gpl.
    const char* dot = std::strrchr(name, '.');
    if (!dot) return false;
    for (const char* extension : {".gpl", ".pal", ".act", ".json", ".txt", ".hex"})
        if (strcasecmp(dot, extension) == 0) return true;
    return false;
}

// One line in the PromptArea, with a name cut to fit.
void say(const char* format, const char* name = "") {
    char shown[LongestDroppedName + 1];
    size_t length = std::strlen(name);
    if (length > size_t(LongestDroppedName)) length = LongestDroppedName;
    std::memcpy(shown, name, length);
    shown[length] = 0;
    hide_pointer();
    clear_prompt(PromptArea);
    show_prompt_name(FilePromptAt, FileMessageColour, format, shown);
    show_pointer();
}

// The store after a picture or palette changed it, as after LOAD FILE.
void show_whole_store() {
    hide_pointer();
    show_palette();
    show_colour_levels();
    show_all_thumbnails();
    show_edit_area();
    show_pointer();
}

// A block file: the editor moves to its folder and loads it there, or (for
// a name it cannot type) a copy beside it. A cancelled copy leaves the
// editor where it was.
void take_block_file(const char* path) {
    const char* separator = last_path_separator(path);
    const char* name = separator ? separator + 1 : path;
    char previous[PATH_MAX];
    bool moved = false;
    if (separator) {
        char folder[PATH_MAX];
        // A separator in first place is the root folder itself and has to be kept: "/A.BLK" gives
        // length 1 and "/", where 0 would give an empty folder name. "/home/A.BLK" gives 5 and
        // "/home".
        size_t length = size_t(separator - path) + (separator == path ? 1 : 0);
        std::snprintf(folder, sizeof folder, "%.*s", int(length), path);
        // getcwd has to come before chdir, which loses the folder to go back to. If either fails,
        // the editor has not moved and there is nothing to undo.
        if (!::getcwd(previous, sizeof previous) || ::chdir(folder) != 0) {
            std::fprintf(stderr, "tamsel: %s: cannot work in its folder: %s\n", path, std::strerror(errno));
            say(NotAvailableFormat, name);
            return;
        }
        moved = true;
        follow_work_folder();
    }
    // From here on only the bare name is used, which is right only in the folder just entered.
    if (fits_editor_name(name)) {
        load_named_file(name);
        return;
    }
    char copy[FittingNameSize], message[PATH_MAX + 256];
    // Made returns at once and so keeps the new folder. The other outcomes leave the switch and go
    // back to `previous`, which is filled only when `moved` is set.
    switch (offer_copy(name, false, copy, message, sizeof message)) {
    case CopyOffer::Made: load_named_file(copy); return;
    case CopyOffer::Cancelled: break;
    case CopyOffer::Failed:
    case CopyOffer::NoName:
        std::fprintf(stderr, "tamsel: %s\n", message);
        say(NotAvailableFormat, name);
        break;
    }
    if (moved && ::chdir(previous) != 0)
        std::fprintf(stderr, "tamsel: %s: cannot go back to it: %s\n", previous, std::strerror(errno));
    if (moved) follow_work_folder();
}

void take_picture(const char* path, const char* name) {
    std::string why;
    // The import works on a copy, so a picture refused halfway leaves block_bank as it was.
    BlockBank bank = block_bank;
    if (!import_dropped_picture(path, editor.current_block, bank, palette, why)) {
        std::fprintf(stderr, "tamsel: %s: not imported: %s\n", path, why.c_str());
        say(DropNotASheetFormat, name);
        return;
    }
    begin_change();
    block_bank = bank;
    end_change(StepKind::Edit);
    show_whole_store();
    say(DropImportedFormat, name);
}

void take_other(const char* path, const char* name, size_t length) {
    std::string why;
    // Starting from the present palette lets a short file keep the rest: five colours replace
    // entries 0 to 4, and 5 to 15 stay.
    Palette colours = palette;
    if (!read_dropped_palette(dropped_bytes, length, colours, why)) {
        if (named_as_palette(name)) {
            std::fprintf(stderr, "tamsel: %s: not a palette: %s\n", path, why.c_str());
            say(DropNotAPaletteFormat, name);
        } else {
            say(DropUnknownText);
        }
        return;
    }
    begin_change();
    palette = colours;
    end_change(StepKind::Edit);
    show_whole_store();
    say(DropPaletteTakenFormat, name);
}

} // namespace

DroppedKind dropped_kind(const unsigned char* bytes, unsigned long length) {
    // The length comes first so that memcmp does not read past the end of a short file. The
    // signature is tested before the size, so a PNG of exactly BlockFileSize bytes is still a
    // picture.
    if (length >= sizeof PngSignature && std::memcmp(bytes, PngSignature, sizeof PngSignature) == 0)
        return DroppedKind::Picture;
    if (length == BlockFileSize) return DroppedKind::BlockFile;
    return DroppedKind::Other;
}

bool run_dropped_files() {
    static DroppedFiles drop; // static: a poll allocates nothing
    if (!take_dropped_files(drop)) return false;
    open_dropped_files(drop);
    return true;
}

void open_dropped_files(const DroppedFiles& drop) {
    if (drop.count != 1) {
        say(DropSeveralText);
        return;
    }
    const char* path = drop.first;
    const char* separator = last_path_separator(path);
    const char* name = separator ? separator + 1 : path;
    size_t length = 0;
    switch (read_small_file(path, dropped_bytes, sizeof dropped_bytes, length)) {
    case SmallFileRead::Read:
    case SmallFileRead::TooLong: break; // judged by its start: only a picture is that long
    case SmallFileRead::NotAPlainFile: say(DropUnknownText); return;
    case SmallFileRead::Missing:
    case SmallFileRead::Failed:
        // ENOENT stands in when errno is 0, so the line does not end in "Success" or the like.
        std::fprintf(stderr, "tamsel: %s: cannot be read: %s\n", path, std::strerror(errno ? errno : ENOENT));
        say(NotAvailableFormat, name);
        return;
    }
    // Reading a picture or a palette may allocate, through std::string at the least. Without the
    // catch, running out of memory would carry on up through the poll.
    try {
        switch (dropped_kind(dropped_bytes, length)) {
        case DroppedKind::BlockFile: take_block_file(path); break;
        case DroppedKind::Picture: take_picture(path, name); break;
        case DroppedKind::Other:
            // True when the buffer is full, at 1,048,576 bytes: the file may go on beyond it, so
            // it is not tried as a palette. A long picture does not come this way, as its
            // signature has already sent it to take_picture.
            if (length > DroppedLimit - 1) {
                say(DropUnknownText);
                return;
            }
            take_other(path, name, length);
            break;
        }
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "tamsel: %s: not taken: out of memory\n", path);
        say(DropUnknownText);
    }
}
