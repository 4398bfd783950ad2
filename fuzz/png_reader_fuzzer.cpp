// Any bytes as a PNG: the reader must neither crash nor leak, must refuse a
// claimed size beyond its limits before allocating for it, and what it
// accepts must be whole. Pictures it reads also go through import's sheet
// finding and colour matching, with and without dithering.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "blocks/store.h"
#include "pictures/block_png.h"
#include "tamsel-blk/sheet_conversion.h"

static void check(bool ok) {
    if (!ok) std::abort();
}

// Smaller than the program's limits, so that each input stays quick; the
// refusal is the same code.
static constexpr PngLimits FuzzLimits = {4096, uint64_t(1) << 20};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!in) return 0;
    PngPicture picture;
    std::string error;
    bool read = read_png(in, FuzzLimits, picture, error);
    std::fclose(in);
    if (!read) {
        check(!error.empty() && picture.rgba.empty() && picture.width == 0);
        return 0;
    }
    size_t pixels = size_t(picture.width) * picture.height;
    check(pixels > 0 && pixels <= FuzzLimits.max_pixels);
    check(picture.rgba.size() == 4 * pixels);
    if (picture.indexed) {
        check(picture.indices.size() == pixels && !picture.palette.empty());
        for (uint8_t index : picture.indices) check(index < picture.palette.size());
    }

    // The palette kept is tried with each dithering as well.
    struct Way {
        PaletteSource source;
        Dithering dither;
    };
    const Way ways[] = {{PaletteSource::Keep, Dithering::None},
                        {PaletteSource::Image, Dithering::None},
                        {PaletteSource::Keep, Dithering::Ordered},
                        {PaletteSource::Keep, Dithering::Diffusion}};
    for (const Way& way : ways) {
        PaletteSource source = way.source;
        BlockBank bank = {};
        Palette colours = default_palette;
        ImportChoices choices;
        choices.palette = source;
        choices.nearest = source == PaletteSource::Keep;
        choices.dither = way.dither;
        choices.transparent = 0;
        ImportResult result;
        if (import_picture(picture, choices, bank, colours, result)) {
            for (const Block& block : bank.blocks)
                for (int16_t cell : block.cells) check(cell >= 0 && cell < PaletteEntries);
            for (const PaletteEntry& e : colours.entries)
                check(e.red >= 0 && e.red <= 63 && e.green >= 0 && e.green <= 63 && e.blue >= 0 && e.blue <= 63);
        } else {
            check(!result.error.empty());
        }
    }
    return 0;
}
