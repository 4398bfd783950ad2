// tamsel-blk thumbnail INPUT OUTPUT SIZE: the picture a file manager shows
// for a block file, as a freedesktop thumbnailer runs it (Exec=... %i %o %s).
// The desktop's thumbnail factory runs it in a sandbox with only /usr
// mounted, no home and a private /tmp, and hands over the file under a name
// of its own (/tmp/gnome-desktop-file-to-thumbnail.blk), so the file is
// known by what it holds, never by its name, and nothing but the output is
// written.
//
// The picture is the eight blocks as a 4 x 2 grid, or the board when a
// NAME.BRD beside the file holds at least one block, in the file's own
// palette: at the largest whole scale whose picture fits SIZE x SIZE, or,
// for a SIZE smaller than the picture at scale 1, every k-th pixel with the
// smallest whole k that fits.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "devices/colour_levels.h"
#include "files/block_image.h"
#include "tamsel-blk/commands.h"
#include "tamsel-blk/file_io.h"
#include "tamsel-blk/report.h"
#include "tamsel-blk/sheet_conversion.h"

namespace {

struct ThumbnailOptions {
    std::string input, output;
    int size = 0;
} options;

constexpr int MaxThumbnailSize = 4096; // past the largest size the desktop asks for (1024)

// The board beside the file, when there is one that holds a block; a board
// that cannot be read or is no board is passed over for the sheet.
bool board_beside(const std::string& input, Board& layout) {
    if (input == "-") return false;
    std::string file = board_file_beside(input), what;
    if (file.empty()) return false;
    Board read{};
    if (read_board_input(file, read, what) != BoardInput::Read || !board_has_blocks(read)) return false;
    layout = read;
    return true;
}

// `pixels` (width x height palette indices at scale 1) brought to fit
// size x size: repeated by the largest whole factor, or sampled every k-th
// pixel by the smallest whole k.
std::vector<uint8_t> fitted(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height, uint32_t size,
                            uint32_t& out_width, uint32_t& out_height) {
    uint32_t longer = std::max(width, height);
    std::vector<uint8_t> out;
    if (size >= longer) {
        uint32_t scale = size / longer;
        out_width = width * scale;
        out_height = height * scale;
        out.resize(size_t(out_width) * out_height);
        for (uint32_t y = 0; y < height; ++y) {
            uint8_t* line = out.data() + size_t(y) * scale * out_width;
            for (uint32_t x = 0; x < width; ++x)
                std::fill(line + x * scale, line + (x + 1) * scale, pixels[size_t(y) * width + x]);
            for (uint32_t copy = 1; copy < scale; ++copy)
                std::copy(line, line + out_width, line + size_t(copy) * out_width);
        }
        return out;
    }
    uint32_t step = (longer + size - 1) / size;
    out_width = (width + step - 1) / step;
    out_height = (height + step - 1) / step;
    out.resize(size_t(out_width) * out_height);
    for (uint32_t y = 0; y < out_height; ++y)
        for (uint32_t x = 0; x < out_width; ++x)
            out[size_t(y) * out_width + x] = pixels[size_t(y) * step * width + size_t(x) * step];
    return out;
}

} // namespace

void declare_thumbnail(CLI::App& command) {
    options = ThumbnailOptions();
    command.add_option("INPUT", options.input, "The block file, under any name (- for standard input)")->required();
    command.add_option("OUTPUT", options.output, "The PNG to write (- for standard output)")->required();
    command.add_option("SIZE", options.size, "The most pixels of either side (1-4096)")
        ->required()
        ->check(number_from(1, MaxThumbnailSize));
}

int run_thumbnail() {
    std::string label = file_label(options.input), bytes, error;
    if (options.input != "-") {
        // Only a plain file is a block file, as LOAD FILE takes it.
        struct stat info;
        if (::stat(options.input.c_str(), &info) != 0) {
            report(label, std::string("cannot be read: ") + std::strerror(errno));
            return ExitFailed;
        }
        if (!S_ISREG(info.st_mode)) {
            report(label, "not a block file: not a plain file");
            return ExitNotAccepted;
        }
    }
    if (!read_small_input(options.input, bytes, error)) {
        report(label, error);
        return ExitFailed;
    }
    // The file has no header: its length is all that tells a block file.
    if (bytes.size() != BlockFileSize) {
        report(label, "not a block file: " + std::to_string(bytes.size()) + " bytes, not 14496");
        return ExitNotAccepted;
    }
    BlockBank bank{};
    Palette colours = default_palette;
    decode_block_image(reinterpret_cast<const uint8_t*>(bytes.data()), BlockFileSize, bank, colours);
    clamp_palette_levels(colours);

    std::vector<uint8_t> pixels;
    uint32_t width, height;
    Board layout;
    if (board_beside(options.input, layout)) {
        draw_board_picture(bank, layout, 1, pixels);
        width = height = BoardPictureSide;
    } else {
        SheetShape shape = {BlocksInBank, SheetLayout::Grid, 1, 0};
        width = sheet_width(shape);
        height = sheet_height(shape);
        pixels.resize(size_t(width) * height);
        draw_sheet(bank, shape, 0, pixels.data());
    }
    uint32_t out_width, out_height;
    std::vector<uint8_t> picture = fitted(pixels, width, height, uint32_t(options.size), out_width, out_height);

    PngColour entries[PaletteEntries];
    for (int i = 0; i < PaletteEntries; ++i) {
        const PaletteEntry& e = colours.entries[i];
        entries[i] = {eight_bit_value(e.red), eight_bit_value(e.green), eight_bit_value(e.blue)};
    }
    std::vector<uint8_t> png;
    if (!write_indexed_png(picture.data(), out_width, out_height, entries, PaletteEntries, 6, png, error)) {
        report(file_label(options.output, true), "cannot make the PNG: " + error);
        return ExitFailed;
    }
    if (!write_output(options.output, png, error)) {
        report(file_label(options.output, true), error);
        return ExitFailed;
    }
    return ExitDone;
}
