#include "devices/text_screen_output.h"

#include "devices/cp437.h"
#include "devices/surface.h"

#include <algorithm>

constexpr int MinimumRows = 13;

static bool is_blank(uint8_t character) { return character == 0 || character == ' '; }

// Cells of a row up to its last non-blank one within the first `columns`.
static int used_columns(int row, int columns = TextColumns) {
    while (columns > 0 && is_blank(surface.text_cells[row][columns - 1].character)) --columns;
    return columns;
}

static int rows_to_write() {
    int rows = TextModeRows;
    while (rows > MinimumRows && used_columns(rows - 1) == 0) --rows;
    return rows;
}

static void put_character(FILE* out, uint8_t character) {
    uint32_t code_point = character == 0 ? ' ' : cp437_to_unicode[character];
    char bytes[3];
    size_t length;
    if (code_point < 0x80) {
        bytes[0] = static_cast<char>(code_point);
        length = 1;
    } else if (code_point < 0x800) {
        bytes[0] = static_cast<char>(0xC0 | code_point >> 6);
        bytes[1] = static_cast<char>(0x80 | (code_point & 0x3F));
        length = 2;
    } else {
        bytes[0] = static_cast<char>(0xE0 | code_point >> 12);
        bytes[1] = static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (code_point & 0x3F));
        length = 3;
    }
    std::fwrite(bytes, 1, length, out);
}

// SGR foreground code of a CGA text colour. CGA numbers its colour bits
// blue 1, green 2, red 4; ANSI numbers them red 1, green 2, blue 4; the
// intensity bit picks the bright range 90..97.
static int ansi_colour(uint8_t colour) {
    int rgb = (colour & 1) << 2 | (colour & 2) | (colour & 4) >> 2;
    return (colour & 8 ? 90 : 30) + rgb;
}

void write_text_screen(FILE* out, int terminal_columns) {
    bool coloured = terminal_columns >= TextColumns;
    int width = terminal_columns > 0 && !coloured ? terminal_columns : TextColumns;
    int rows = rows_to_write();
    // The text mode's background is colour 0: black, whatever the
    // terminal's own background is.
    if (coloured) std::fputs("\x1b[2J\x1b[H\x1b[40m", out);
    int current_colour = -1; // none set yet
    for (int row = 0; row < rows; ++row) {
        int columns = used_columns(row, width);
        for (int column = 0; column < columns; ++column) {
            const TextCell& cell = surface.text_cells[row][column];
            // Blanks show no text colour, so they need no colour change.
            if (coloured && !is_blank(cell.character) && (cell.colour & 15) != current_colour) {
                current_colour = cell.colour & 15;
                std::fprintf(out, "\x1b[%dm", ansi_colour(static_cast<uint8_t>(current_colour)));
            }
            put_character(out, cell.character);
        }
        // A terminal may still be in raw mode, where "\n" alone would not
        // return to the first column.
        if (terminal_columns == 0)
            std::fputc('\n', out);
        else if (!coloured || row + 1 < rows)
            std::fputs("\r\n", out);
    }
    if (coloured) {
        std::fprintf(out, "\x1b[0m\x1b[%d;%dH", std::clamp<int>(surface.cursor_row, 1, TextModeRows),
                     std::clamp<int>(surface.cursor_column, 1, TextColumns));
    }
}
