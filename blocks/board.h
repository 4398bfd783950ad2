// The board: the eight blocks laid out side by side on 10 x 10 places, as
// they stand next to each other in the game, each place empty or holding one
// block. Global like the store, it lives for the whole run. Its text (the
// NAME.BRD file beside the block file) is 10 lines of 10 characters, a line
// per row from the top: `1`-`8` for a block, `.` for an empty place.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int BoardSide = 10; // places per board side
constexpr int PlacesOnBoard = BoardSide * BoardSide;
constexpr uint8_t EmptyPlace = 0; // a place holds 0 (empty) or 1 + the block's number

// Place (column i, row j) is places[10i + j], column by column as the
// blocks' cells are.
struct Board {
    uint8_t places[PlacesOnBoard];
};

extern Board board; // the board being edited

// Place (column i, row j): EmptyPlace or 1 + the block it holds.
inline uint8_t& board_place(int i, int j) { return board.places[BoardSide * i + j]; }

// The block at place (i, j) of `of`, or -1 for an empty place.
inline int block_at_place(const Board& of, int i, int j) {
    uint8_t place = of.places[BoardSide * i + j];
    return place == EmptyPlace ? -1 : place - 1;
}

// Whether any place holds a block.
bool board_has_blocks(const Board& of);

// Every place becomes empty.
void clear_board();

// The board's file beside a block file: NAME.BRD for NAME.BLK.
constexpr char BoardFileExtension[] = ".BRD";

// NAME.BRD for `block_file_name` (NAME.BLK, its extension in any case, or a
// name without it), written with its 0 into `out` of `size` bytes; false
// (and `out` empty) when it does not fit.
bool board_file_name(const char* block_file_name, char* out, size_t size);

// The board's text: 10 lines of 10 characters, each line ending in LF.
constexpr size_t BoardTextLength = BoardSide * (BoardSide + 1);

// Writes the text of `of` and a terminating 0 into `text`.
void format_board_text(const Board& of, char text[BoardTextLength + 1]);

enum class BoardTextProblem : uint8_t {
    None,           // the text is a board
    LineCount,      // not 10 lines (`count` says how many)
    LineLength,     // line `line` is not 10 characters (`count` says how many)
    OtherCharacter, // `character` at `line`, `column` is not 1-8 or .
};

// What is wrong with a board's text, the first problem in reading order.
struct BoardTextError {
    BoardTextProblem problem = BoardTextProblem::None;
    int line = 0, column = 0; // 1-based, where it applies
    size_t count = 0;         // lines or characters found
    char character = 0;
};

// Reads a board's text into `into`. A line ends in LF or CR LF; the last
// one may also end with the text (a file saved without its final LF). On a
// problem `into` is left as it was and the problem is returned.
BoardTextError parse_board_text(const char* text, size_t length, Board& into);

// The problem in a few words for the PromptArea and the command line, such
// as "line 3 has 9 places, not 10" or "line 2, column 5: 'x' is not 1-8 or .";
// empty for BoardTextProblem::None. Writes at most `size` bytes with the 0.
void describe_board_text_error(const BoardTextError& error, char* out, size_t size);
