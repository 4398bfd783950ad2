// Speed of tamsel-blk's conversions of one block file, in memory: export
// (the sheet drawn and written as a PNG), import (the PNG read, the sheet
// found and every cell matched to a palette entry; a true-colour sheet
// dithered onto the palette) and a full board drawn
// and written as a PNG. Files and the save are
// left out; the whole program is timed by bench/blk_process_bench.sh.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "blocks/board.h"
#include "blocks/store.h"
#include "pictures/block_png.h"
#include "tamsel-blk/sheet_conversion.h"

namespace {

BlockBank patterned_bank() {
    BlockBank bank;
    for (int b = 0; b < BlocksInBank; ++b)
        for (int c = 0; c < BlockSide; ++c)
            for (int r = 0; r < BlockSide; ++r)
                bank.blocks[b].cells[BlockSide * c + r] = int16_t((b * 3 + c / 3 + r / 5) % 16);
    return bank;
}

SheetShape shape_of(int scale) { return {BlocksInBank, SheetLayout::Row, scale, 0}; }

void BM_ExportSheet(benchmark::State& state) {
    BlockBank bank = patterned_bank();
    std::vector<uint8_t> png;
    for (auto _ : state) {
        png.clear();
        int odd = 0;
        std::string error;
        if (!encode_sheet_png(bank, default_palette, shape_of(int(state.range(0))), 0, png, odd, error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["png_bytes"] = double(png.size());
}
BENCHMARK(BM_ExportSheet)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

void BM_ImportSheet(benchmark::State& state) {
    BlockBank bank = patterned_bank();
    std::vector<uint8_t> png;
    int odd = 0;
    std::string error;
    encode_sheet_png(bank, default_palette, shape_of(int(state.range(0))), 0, png, odd, error);
    for (auto _ : state) {
        FILE* in = fmemopen(png.data(), png.size(), "rb");
        PngPicture picture;
        bool read = read_png(in, DefaultPngLimits, picture, error);
        std::fclose(in);
        BlockBank into = {};
        Palette colours = default_palette;
        ImportChoices choices; // by colour from the palette kept: the slower path
        ImportResult result;
        if (!read || !import_picture(picture, choices, into, colours, result)) state.SkipWithError("import failed");
        benchmark::DoNotOptimize(into.blocks[7].cells[899]);
    }
}
BENCHMARK(BM_ImportSheet)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

// A true-colour sheet of smooth ramps (nearly every cell between entries)
// brought onto the start-up palette: each cell's nearest entry (0), the
// ordered pattern (1) or error diffusion (2), the PNG already read.
void BM_DitherSheet(benchmark::State& state) {
    PngPicture picture;
    picture.width = 240;
    picture.height = 30;
    for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x)
            picture.rgba.insert(picture.rgba.end(),
                                {uint8_t(x * 255 / 239), uint8_t((y * 255 / 29 + x) % 256), uint8_t(255 - x / 2), 255});
    const Dithering ways[] = {Dithering::None, Dithering::Ordered, Dithering::Diffusion};
    for (auto _ : state) {
        BlockBank into = {};
        Palette colours = default_palette;
        ImportChoices choices;
        choices.nearest = true;
        choices.dither = ways[state.range(0)];
        ImportResult result;
        if (!import_picture(picture, choices, into, colours, result)) state.SkipWithError("import failed");
        benchmark::DoNotOptimize(into.blocks[7].cells[899]);
    }
}
BENCHMARK(BM_DitherSheet)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Every place holding a block, the blocks in turn.
void BM_BoardPicture(benchmark::State& state) {
    BlockBank bank = patterned_bank();
    Board full;
    for (int k = 0; k < PlacesOnBoard; ++k) full.places[k] = uint8_t(1 + (k * 3) % BlocksInBank);
    std::vector<uint8_t> png;
    for (auto _ : state) {
        png.clear();
        int odd = 0;
        std::string error;
        if (!encode_board_png(bank, default_palette, full, int(state.range(0)), png, odd, error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["png_bytes"] = double(png.size());
}
BENCHMARK(BM_BoardPicture)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

} // namespace
