/*
 * Keeps the one shared board and converts boards to and from text, one character per place.
 * Formatting and parsing share the same index order, so text written by one reads back through the
 * other. Parsing reports the first problem it meets as an error value, which a separate function
 * turns into a message. Neither direction touches the shared board unless the caller passes it in.
 */
#include "blocks/board.h"

#include <cstdio>
#include <cstring>

#include "blocks/store.h"

Board board = {};

bool board_has_blocks(const Board& of) {
    for (uint8_t place : of.places)
        if (place != EmptyPlace) return true;
    return false;
}

void clear_board() { std::memset(&board, 0, sizeof board); }

// The extension is compared with its letters raised to upper case, so either case is replaced; a
// name without it keeps its full length and gets the board extension appended. The buffers must
// not overlap, because the parts are joined with memcpy.
bool board_file_name(const char* block_file_name, char* out, size_t size) {
    size_t length = std::strlen(block_file_name);
    size_t stem = length;
    if (length >= ExtensionLength) {
        const char* extension = block_file_name + length - ExtensionLength;
        bool same = true;
        for (int k = 0; k < ExtensionLength; ++k) {
            char c = extension[k];
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
            same = same && c == BlockFileExtension[k];
        }
        if (same) stem = length - ExtensionLength;
    }
    size_t extension_length = sizeof BoardFileExtension - 1;
    // The extra 1 is the terminating NUL. A name that does not fit leaves an empty string, not a
    // shortened name.
    if (size == 0 || stem + extension_length + 1 > size) {
        if (size > 0) out[0] = '\0';
        return false;
    }
    std::memcpy(out, block_file_name, stem);
    std::memcpy(out + stem, BoardFileExtension, extension_length + 1);
    return true;
}

static char place_character(uint8_t place) {
    if (place >= 1 && place <= 8) return char('0' + place);
    return '.';
}

void format_board_text(const Board& of, char text[BoardTextLength + 1]) {
    char* at = text;
    for (int j = 0; j < BoardSide; ++j) {
        // Places are stored column by column while text runs row by row, hence i, the column, is
        // multiplied.
        for (int i = 0; i < BoardSide; ++i) *at++ = place_character(of.places[BoardSide * i + j]);
        *at++ = '\n';
    }
    *at = '\0';
}

// Fills a local board first, so `into` is unchanged on any error. A newline after the last line is
// optional and starts no further line; empty text fails with a count of 0.
BoardTextError parse_board_text(const char* text, size_t length, Board& into) {
    Board read = {};
    BoardTextError error;
    size_t lines = 0;
    for (size_t at = 0; at < length;) {
        const char* line = text + at;
        size_t end = at;
        while (end < length && text[end] != '\n') ++end;
        size_t line_length = end - at;
        // CR LF: the CR belongs to the line's end. A CR anywhere else is a
        // character of the line.
        if (end < length && line_length > 0 && text[end - 1] == '\r') --line_length;
        at = end < length ? end + 1 : end;
        ++lines;
        // Past the tenth line only the lines are counted, for the message.
        if (lines > size_t(BoardSide)) continue;
        for (size_t k = 0; k < line_length; ++k) {
            char c = line[k];
            if (!((c >= '1' && c <= '8') || c == '.')) {
                error.problem = BoardTextProblem::OtherCharacter;
                error.line = int(lines);
                error.column = int(k + 1);
                error.character = c;
                return error;
            }
            if (k < size_t(BoardSide))
                read.places[BoardSide * k + (lines - 1)] = c == '.' ? EmptyPlace : uint8_t(c - '0');
        }
        // Checked after the characters, so a wrong character in an overlong line is reported
        // first.
        if (line_length != size_t(BoardSide)) {
            error.problem = BoardTextProblem::LineLength;
            error.line = int(lines);
            error.count = line_length;
            return error;
        }
    }
    if (lines != size_t(BoardSide)) {
        error.problem = BoardTextProblem::LineCount;
        error.count = lines;
        return error;
    }
    into = read;
    return error;
}

void describe_board_text_error(const BoardTextError& error, char* out, size_t size) {
    if (size == 0) return;
    switch (error.problem) {
    case BoardTextProblem::None: out[0] = '\0'; return;
    case BoardTextProblem::LineCount: std::snprintf(out, size, "%zu lines, not %d", error.count, BoardSide); return;
    case BoardTextProblem::LineLength:
        std::snprintf(out, size, "line %d has %zu places, not %d", error.line, error.count, BoardSide);
        return;
    case BoardTextProblem::OtherCharacter: {
        // Unsigned, so that a byte such as 0xE9 prints as two hex digits rather than
        // sign-extended.
        unsigned char c = static_cast<unsigned char>(error.character);
        if (c >= 0x20 && c < 0x7f)
            std::snprintf(out, size, "line %d, column %d: '%c' is not 1-8 or .", error.line, error.column, c);
        else
            std::snprintf(out, size, "line %d, column %d: byte 0x%02X is not 1-8 or .", error.line, error.column, c);
        return;
    }
    }
}
