// Any bytes as a board's text: the reader must not crash, must leave the
// board as it was when it refuses the text (and name a line and column
// within it for another character), and a text it takes must hold only
// empty places and blocks 1-8 and come back the same through the writer.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "blocks/board.h"
#include "blocks/store.h"

static void check(bool ok) {
    if (!ok) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Board read;
    std::memset(&read, 0xAB, sizeof read);
    const Board before = read;
    const char* text = reinterpret_cast<const char*>(data);
    BoardTextError error = parse_board_text(text, size, read);
    char message[96];
    describe_board_text_error(error, message, sizeof message);
    if (error.problem != BoardTextProblem::None) {
        check(std::memcmp(&read, &before, sizeof read) == 0);
        check(message[0] != '\0');
        if (error.problem == BoardTextProblem::OtherCharacter)
            check(error.line >= 1 && error.line <= BoardSide && error.column >= 1 && size_t(error.column) <= size);
        return 0;
    }
    check(message[0] == '\0');
    for (uint8_t place : read.places) check(place <= BlocksInBank);
    char written[BoardTextLength + 1];
    format_board_text(read, written);
    Board again;
    check(parse_board_text(written, BoardTextLength, again).problem == BoardTextProblem::None);
    check(std::memcmp(&read, &again, sizeof read) == 0);
    return 0;
}
