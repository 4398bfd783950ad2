/*
 * Finds a free name the editor can type, asks the user, and copies a block file and its board
 * under it. offer_copy leads: it gets the name from fitting_copy_name, asks, lets copy_block_file
 * do the work, and turns the CopyMade that comes back into a CopyOffer and a message. The blocks
 * are saved before the board, so trouble with the board does not undo their copy. File bytes pass
 * through two static buffers, which each copy overwrites.
 */
#include "ui/copy_offer.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "blocks/board.h"
#include "blocks/store.h"
#include "devices/input.h"
#include "files/block_image.h"
#include "files/file_access.h"
#include "files/small_file.h"

namespace {

// Plain range tests do not depend on the locale, and they refuse a negative char, for which
// isalnum is undefined.
bool is_name_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ';
}

// Whether a file of this name, in any case, stands in the current folder.
bool taken(const char* name) { return name_taken(name_in_folder(name)); }

// Static: file work allocates nothing.
uint8_t copied_image[BlockFileSize];
constexpr size_t LongestBoardFile = 4096; // a board's text is 110 bytes, 120 with CR LF
uint8_t copied_board[LongestBoardFile];

} // namespace

bool fitting_copy_name(const char* name, char out[FittingNameSize]) {
    size_t length = std::strlen(name);
    const char* dot = std::strrchr(name, '.');
    // A dot in first place starts no extension: ".blk" is all stem and gives BLK.BLK, not
    // NONAME.BLK.
    size_t stem_end = dot && dot != name ? size_t(dot - name) : length;
    char stem[LongestNameStem + 1] = {};
    size_t kept = 0;
    for (size_t i = 0; i < stem_end && kept < size_t(LongestNameStem); ++i) {
        char c = name[i];
        if (!is_name_character(c)) continue;
        stem[kept++] = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    }
    if (kept == 0) {
        std::strcpy(stem, "NONAME");
        kept = std::strlen(stem);
    }
    std::memcpy(out, stem, kept);
    // The size includes the extension's ending 0, so this also terminates `out`.
    std::memcpy(out + kept, BlockFileExtension, sizeof BlockFileExtension);
    if (!taken(out)) return true;
    // The number replaces the stem's end, so the name stays within 8.
    for (unsigned number = 1; number < 100000000; ++number) {
        char digits[12];
        int width = std::snprintf(digits, sizeof digits, "%u", number);
        // The number has at most 8 digits, so the subtraction cannot go below 0. With FORESTOL and
        // 10, room is 6 and the name becomes FOREST10; a short stem such as AB loses nothing and
        // becomes AB10.
        size_t room = size_t(LongestNameStem) - size_t(width);
        size_t from_stem = kept < room ? kept : room;
        std::memcpy(out, stem, from_stem);
        std::memcpy(out + from_stem, digits, size_t(width));
        std::memcpy(out + from_stem + size_t(width), BlockFileExtension, sizeof BlockFileExtension);
        if (!taken(out)) return true;
    }
    out[0] = 0;
    return false;
}

CopyMade copy_block_file(const char* from, const char* to) {
    CopyMade made;
    size_t length = 0;
    switch (read_small_file(from, copied_image, sizeof copied_image, length)) {
    case SmallFileRead::Read:
    case SmallFileRead::TooLong: break; // LOAD FILE reads the first 14,496 bytes
    case SmallFileRead::NotAPlainFile: made.not_a_plain_file = true; return made;
    case SmallFileRead::Missing: made.read_error = ENOENT; return made;
    // EIO stands in when errno is 0, since a read_error of 0 would mean that the read went well.
    case SmallFileRead::Failed: made.read_error = errno ? errno : EIO; return made;
    }
    made.saved = save_file_contents(to, copied_image, length);
    // The board is tried only once the block file is in place, so no board is written for a copy
    // that does not exist.
    if (!made.saved.replaced()) return made;

    char from_board[PATH_MAX], to_board[PATH_MAX];
    // With no board name to be had there is no board to copy: board_found stays false and the copy
    // still counts as ok().
    if (!board_file_name(from, from_board, sizeof from_board) || !board_file_name(to, to_board, sizeof to_board))
        return made;
    const char* board = name_in_folder(from_board);
    size_t board_length = 0;
    switch (read_small_file(board, copied_board, sizeof copied_board, board_length)) {
    case SmallFileRead::Missing: return made;
    case SmallFileRead::Read: break;
    // Unlike the block file, a board that is too long is not cut to what was read: nothing of it
    // is written, and EFBIG gives the reason.
    case SmallFileRead::TooLong:
        made.board_found = true;
        made.board_error = EFBIG;
        return made;
    // EISDIR stands for whatever is not a plain file, a device too, so that strerror has a reason
    // to give.
    case SmallFileRead::NotAPlainFile:
        made.board_found = true;
        made.board_error = EISDIR;
        return made;
    case SmallFileRead::Failed:
        made.board_found = true;
        made.board_error = errno ? errno : EIO;
        return made;
    }
    made.board_found = true;
    SaveResult board_saved = save_file_contents(to_board, copied_board, board_length);
    if (!board_saved.replaced()) made.board_error = board_saved.error;
    return made;
}

CopyOffer offer_copy(const char* name, bool on_terminal, char copy_name[FittingNameSize], char* message,
                     size_t message_size) {
    if (!fitting_copy_name(name, copy_name)) {
        std::snprintf(message, message_size, "%s: every name a copy of it could have in this folder is taken", name);
        return CopyOffer::NoName;
    }
    char question[PATH_MAX + 256], open_button[64];
    std::snprintf(question, sizeof question,
                  "%s: the editor cannot use this name: it takes 1 to 8 letters, digits or blanks followed by "
                  ".BLK. A copy under a name that fits can be opened instead; %s stays as it is.",
                  name, name);
    std::snprintf(open_button, sizeof open_button, "Open a copy as %s", copy_name);
    const char* const buttons[] = {open_button, "Cancel"};
    // Only button 0 makes the copy; whatever else comes back counts as a no.
    if (ask_with_buttons("Tamsel: open a copy?", question, buttons, 2, on_terminal) != 0) return CopyOffer::Cancelled;

    CopyMade made = copy_block_file(name, copy_name);
    // Tested first because copy_block_file returns here with read_error still 0 and nothing saved,
    // so the later tests would give the wrong reason.
    if (made.not_a_plain_file) {
        std::snprintf(message, message_size, "%s: not a plain file; nothing was written", name);
        return CopyOffer::Failed;
    }
    if (made.read_error) {
        std::snprintf(message, message_size, "%s: cannot be read: %s; nothing was written", name,
                      std::strerror(made.read_error));
        return CopyOffer::Failed;
    }
    if (!made.saved.replaced()) {
        if (made.saved.damaged)
            std::snprintf(message, message_size, "%s: the copy cannot be saved: %s; the file %s is damaged", copy_name,
                          std::strerror(made.saved.error), copy_name);
        else
            std::snprintf(message, message_size, "%s: the copy cannot be saved: %s; nothing was written", copy_name,
                          std::strerror(made.saved.error));
        return CopyOffer::Failed;
    }
    // Only a line on standard error: the result is still Made, just as ok() leaves board_error
    // out.
    if (made.board_error) {
        // The blocks are copied and opened; the board is said, as LOAD says one it cannot read.
        char board[PATH_MAX];
        // The result needs no check: board_error is set only after this same name gave a board
        // name in copy_block_file.
        board_file_name(name, board, sizeof board);
        std::fprintf(stderr, "tamsel: %s: not copied beside %s: %s\n", name_in_folder(board), copy_name,
                     std::strerror(made.board_error));
    }
    return CopyOffer::Made;
}
