// Speed of the editor's drawing paths, run on the scripted backend: the idle
// poll, painting, block and thumbnail redraws, the board (B and back, a
// placement, an edit of a block on every place), LOAD FILE and the
// conversion of the surface into window pixels. Each benchmark starts from a freshly
// drawn start-up screen; only the operation itself is inside the timed loop.
//
// Aims: a whole block redraw and the eight thumbnails each under 100 us, a
// full-frame conversion under 1 ms, LOAD FILE's redraw under 200 us.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/startup_screen.h"
#include "blocks/board.h"
#include "blocks/store.h"
#include "devices/display.h"
#include "devices/frame.h"
#include "devices/scripted/script.h"
#include "devices/shown_screen.h"
#include "devices/surface.h"
#include "files/block_file.h"
#include "screen/board_view.h"
#include "screen/layout.h"
#include "screen/level_bars.h"
#include "screen/views.h"
#include "ui/board_commands.h"
#include "ui/edit_commands.h"
#include "ui/event_poll.h"
#include "ui/file_commands.h"
#include "ui/picks.h"

// ---- set-up ------------------------------------------------------------------

static void start_editor() {
    reset_program();
    init_screen();
}

// The colour a benchmark gives cell (c, r) of block b: neighbouring cells
// differ, so that every cell rectangle and thumbnail pixel is a real change
// of colour, as in a drawn block.
static int16_t pattern_colour(int b, int c, int r) { return int16_t((c * 7 + r * 3 + b * 5) % PaletteEntries); }

static void fill_bank() {
    for (int b = 0; b < BlocksInBank; ++b)
        for (int c = 0; c < BlockSide; ++c)
            for (int r = 0; r < BlockSide; ++r) block_cell(b, c, r) = pattern_colour(b, c, r);
}

// A started editor whose blocks are all filled, shown as the user would see
// it after drawing them.
static void start_editor_with_blocks() {
    start_editor();
    fill_bank();
    show_all_thumbnails();
    show_block(editor.current_block);
}

// The centre pixel of grid cell (c, r).
static int16_t cell_centre(int k) { return int16_t(GridPitch * k + CellInset + CellSize / 2); }

// One queued pointer state.
struct PollPointer {
    int16_t x, y;
    bool left;
};

// Feeds handle_event from batches of ScriptCapacity pointer states, queued
// with the clock stopped; `state_for(i)` is the i-th pointer state.
template <typename PointerFor>
static void poll_in_batches(benchmark::State& state, PointerFor state_for) {
    size_t left = 0, next = 0;
    for (auto _ : state) {
        if (left == 0) {
            state.PauseTiming();
            for (size_t i = 0; i < ScriptCapacity; ++i) {
                PollPointer p = state_for(next + i);
                script_pointer(p.x, p.y, p.left);
            }
            next += ScriptCapacity;
            left = ScriptCapacity;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(handle_event());
        --left;
    }
    if (script_pointers_left() != left) state.SkipWithError("handle_event did not take one pointer state per poll");
}

// ---- the poll ----------------------------------------------------------------

// Button up, alternating between a grid cell (the readout shows Row/Col) and
// a point beside the grid (the readout is blanked): every poll rewrites the
// readout text.
static void BM_IdlePoll(benchmark::State& state) {
    start_editor();
    poll_in_batches(state, [](size_t i) {
        if (i % 2 == 1) return PollPointer{500, 400, false};
        int k = int(i / 2);
        return PollPointer{cell_centre(k % GridCells), cell_centre(k / GridCells % GridCells), false};
    });
}
BENCHMARK(BM_IdlePoll);

// Button held over a grid cell: the poll, the readout and the painting of one
// cell in the grid and its thumbnail pixel.
static void BM_PaintThroughPoll(benchmark::State& state) {
    start_editor();
    editor.current_colour = 12;
    poll_in_batches(state, [](size_t i) {
        int k = int(i % CellsPerBlock);
        return PollPointer{cell_centre(k % GridCells), cell_centre(k / GridCells), true};
    });
    if (block_cell(editor.current_block, 0, 0) != 12) state.SkipWithError("the held button painted nothing");
}
BENCHMARK(BM_PaintThroughPoll);

// Button held alternating over the thumbnails of blocks 0 and 1: each poll
// picks the other block and redraws it in the grid.
static void BM_PickBlockThroughPoll(benchmark::State& state) {
    start_editor_with_blocks();
    poll_in_batches(state, [](size_t i) {
        int b = int(i % 2);
        return PollPointer{int16_t(ThumbnailLeft + BlockSide / 2),
                           int16_t(ThumbnailTop + BlockFramePitch * b + BlockSide / 2), true};
    });
    // The last poll picked block (iterations - 1) % 2.
    if (editor.current_block != int16_t((state.iterations() - 1) % 2))
        state.SkipWithError("the polls did not pick the thumbnails under the pointer");
}
BENCHMARK(BM_PickBlockThroughPoll);

// ---- drawing -----------------------------------------------------------------

// One cell over the 900 cells of the block, in a changing colour.
static void BM_PaintCell(benchmark::State& state) {
    start_editor();
    int k = 0;
    for (auto _ : state) {
        editor.current_colour = int16_t(k % PaletteEntries);
        paint_cell(int16_t(k % GridCells), int16_t(k / GridCells % GridCells));
        k = (k + 1) % (CellsPerBlock * PaletteEntries);
    }
    benchmark::ClobberMemory();
}
BENCHMARK(BM_PaintCell);

// The whole grid: 900 filled cells, the marker and the block number.
static void BM_ShowBlock(benchmark::State& state) {
    start_editor_with_blocks();
    for (auto _ : state) {
        show_block(editor.current_block);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ShowBlock)->Unit(benchmark::kMicrosecond);

// The eight frames and their 30 x 30 thumbnails.
static void BM_ShowAllThumbnails(benchmark::State& state) {
    start_editor_with_blocks();
    for (auto _ : state) {
        show_all_thumbnails();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ShowAllThumbnails)->Unit(benchmark::kMicrosecond);

// ---- the board ------------------------------------------------------------------

// The started editor with its blocks, every place of the board holding the
// current block (the most an edit of it redraws), the board shown.
static void start_editor_with_full_board() {
    start_editor_with_blocks();
    for (uint8_t& place : board.places) place = uint8_t(editor.current_block + 1);
    toggle_board();
}

// B and B again: the board over the grid, then the grid back.
static void BM_BoardAndBack(benchmark::State& state) {
    start_editor_with_full_board();
    for (auto _ : state) {
        toggle_board();
        toggle_board();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BoardAndBack)->Unit(benchmark::kMicrosecond);

// One place of the full board taken by another block, then given back.
static void BM_BoardPlacement(benchmark::State& state) {
    start_editor_with_full_board();
    for (auto _ : state) {
        editor.current_block = 1;
        put_current_block_at(4, 4);
        editor.current_block = 0;
        put_current_block_at(4, 4);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BoardPlacement)->Unit(benchmark::kMicrosecond);

// H on a block that stands on all 100 places: the thumbnail and every place.
static void BM_BoardEditKey(benchmark::State& state) {
    start_editor_with_full_board();
    for (auto _ : state) {
        flip_shown_left_right();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BoardEditKey)->Unit(benchmark::kMicrosecond);

// ---- LOAD FILE ----------------------------------------------------------------

// What LOAD FILE draws once the file is read: the whole palette, the
// sliders, the thumbnails and the current block.
static void BM_LoadFileRedraw(benchmark::State& state) {
    start_editor_with_blocks();
    for (auto _ : state) {
        show_palette();
        show_colour_levels();
        show_all_thumbnails();
        show_block(editor.current_block);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LoadFileRedraw)->Unit(benchmark::kMicrosecond);

// A temporary folder made current for the benchmark's life, removed after.
struct TempFolder {
    std::filesystem::path previous, path;
};

static bool enter_temp_folder(TempFolder& folder) {
    folder.previous = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "tamsel-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return false;
    folder.path = pattern;
    std::filesystem::current_path(folder.path);
    return true;
}

static void leave_temp_folder(const TempFolder& folder) {
    std::filesystem::current_path(folder.previous);
    std::error_code ignored;
    std::filesystem::remove_all(folder.path, ignored);
}

// The whole command: the name typed at the prompt, the 14,496-byte file read
// from disk, and the redraw.
static void BM_LoadFileCommand(benchmark::State& state) {
    TempFolder folder;
    if (!enter_temp_folder(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    start_editor();
    fill_bank();
    if (!save_block_file("B.BLK") || std::filesystem::file_size("B.BLK") != BlockFileSize) {
        leave_temp_folder(folder);
        state.SkipWithError("B.BLK could not be written");
        return;
    }
    // Empty the blocks so that one load, checked here, shows the file really
    // is read back.
    clear_bank();
    script_keys("B\r");
    load_file();
    if (block_cell(3, 17, 29) != pattern_colour(3, 17, 29) || std::strcmp(editor.file_name, "B.BLK") != 0) {
        leave_temp_folder(folder);
        state.SkipWithError("LOAD FILE did not read B.BLK");
        return;
    }

    // Two keys per load: the ring holds ScriptCapacity / 2 loads.
    constexpr size_t LoadsPerBatch = ScriptCapacity / 2;
    size_t left = 0;
    for (auto _ : state) {
        if (left == 0) {
            state.PauseTiming();
            for (size_t i = 0; i < LoadsPerBatch; ++i) script_keys("B\r");
            left = LoadsPerBatch;
            state.ResumeTiming();
        }
        load_file();
        --left;
    }
    bool all_keys_taken = script_keys_left() == 2 * left;
    leave_temp_folder(folder);
    if (!all_keys_taken) state.SkipWithError("load_file did not read one name per command");
}
BENCHMARK(BM_LoadFileCommand)->Unit(benchmark::kMicrosecond);

// ---- window pixels ------------------------------------------------------------

constexpr int MaxScale = 3;
static uint32_t framebuffer[ScreenHeight * MaxScale][ScreenWidth * MaxScale];

static FrameTarget whole_window(int scale) {
    return FrameTarget{
        &framebuffer[0][0], ScreenWidth * MaxScale, ScreenWidth * scale, ScreenHeight * scale, scale, 0, 0};
}

// The whole 640 x 480 surface at a window scale of 1, 2 or 3.
static void BM_FullFrameConversion(benchmark::State& state) {
    start_editor_with_blocks();
    const int scale = int(state.range(0));
    const FrameTarget target = whole_window(scale);
    const PixelRect whole = {0, 0, ScreenWidth - 1, ScreenHeight - 1};
    for (auto _ : state) {
        frame_convert(surface, target, whole);
        benchmark::ClobberMemory();
    }
    // A spot check that the conversion wrote the grid's cell (0, 0).
    uint32_t colours[PaletteSize];
    frame_colours(surface, colours);
    if (framebuffer[CellInset * scale][CellInset * scale] != colours[surface.pixels[CellInset][CellInset]])
        state.SkipWithError("the framebuffer does not hold the surface");
    state.SetItemsProcessed(state.iterations() * ScreenWidth * ScreenHeight);
    state.SetBytesProcessed(state.iterations() * int64_t(ScreenWidth) * ScreenHeight * scale * scale *
                            int64_t(sizeof(uint32_t)));
}
BENCHMARK(BM_FullFrameConversion)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// What a present after one painted cell converts: the cell's 9 x 9 pixels at
// scale 2.
static void BM_CellConversion(benchmark::State& state) {
    start_editor_with_blocks();
    const FrameTarget target = whole_window(2);
    const int16_t x = cell_centre(12) - CellSize / 2, y = cell_centre(17) - CellSize / 2;
    const PixelRect cell = {x, y, int16_t(x + CellSize - 1), int16_t(y + CellSize - 1)};
    for (auto _ : state) {
        frame_convert(surface, target, cell);
        benchmark::ClobberMemory();
    }
    uint32_t colours[PaletteSize];
    frame_colours(surface, colours);
    if (framebuffer[2 * y][2 * x] != colours[surface.pixels[y][x]])
        state.SkipWithError("the framebuffer does not hold the cell");
}
BENCHMARK(BM_CellConversion);

// The window's present after H flips the shown block, at scale 2: the tiles
// that differ from what the window shows, converted and noted as shown. The
// editor's own share of an edit's present (the window system's share, handing
// the pixels over, is the window benchmark's).
static void BM_EditPresent(benchmark::State& state) {
    start_editor_with_blocks();
    const FrameTarget target = whole_window(2);
    const PixelRect whole = {0, 0, ScreenWidth - 1, ScreenHeight - 1};
    frame_convert(surface, target, whole);
    note_shown(whole);
    surface_mark_presented();
    PixelRect changed[MaxChangedRects];
    int64_t pixels = 0;
    for (auto _ : state) {
        state.PauseTiming();
        flip_shown_left_right();
        state.ResumeTiming();
        const int count = shown_changes(area_to_present(false), changed);
        for (int i = 0; i < count; ++i) {
            frame_convert(surface, target, changed[i]);
            note_shown(changed[i]);
            pixels += (changed[i].x2 - changed[i].x1 + 1) * (changed[i].y2 - changed[i].y1 + 1);
        }
        surface_mark_presented();
        benchmark::ClobberMemory();
    }
    // Every flip changes most of the grid; the framebuffer then holds the flipped cell (0, 0).
    uint32_t colours[PaletteSize];
    frame_colours(surface, colours);
    if (framebuffer[CellInset * 2][CellInset * 2] != colours[surface.pixels[CellInset][CellInset]])
        state.SkipWithError("the framebuffer does not hold the flipped block");
    state.counters["screen_pixels"] = benchmark::Counter(double(pixels) / double(state.iterations()));
}
BENCHMARK(BM_EditPresent)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
