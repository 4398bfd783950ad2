// Speed of undo and of the recovery copy: one undo (or redo) of a stroke,
// ending a stroke (the store compared and the step kept), and writing one
// recovery copy (block file and sidecar, each by the safe save, synced to
// the disk) into a fresh state folder under /tmp.
//
// Aims: an undo far below the 2 ms that it and its screen update may take
// together; a recovery write well under the 2 s between writes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "blocks/history.h"
#include "blocks/reset.h"
#include "blocks/store.h"
#include "recovery/recovery.h"

// A history of 1,000 strokes of `cells` cells each in block 0..7 in turn.
static void strokes(int count, int cells) {
    reset_store();
    clear_history();
    for (int n = 0; n < count; ++n) {
        begin_step();
        for (int i = 0; i < cells; ++i)
            block_bank.blocks[n % BlocksInBank].cells[(n * 31 + i * 7) % CellsPerBlock] = int16_t(1 + n % 15);
        end_step(StepKind::Stroke, n % BlocksInBank);
    }
}

// Each iteration is one undo or one redo, in turn: the same swap of the
// step's cells with the store's.
static void BM_UndoStroke(benchmark::State& state) {
    strokes(HistoryStepsKept, int(state.range(0)));
    bool back = true;
    for (auto _ : state) {
        HistoryChange change = back ? undo_step() : redo_step();
        benchmark::DoNotOptimize(change);
        back = !back;
    }
    clear_history();
    reset_store();
}
BENCHMARK(BM_UndoStroke)->Arg(12)->Arg(300)->Arg(900)->Unit(benchmark::kMicrosecond);

// A press and a release around a stroke of `cells` cells: the snapshot, the
// comparison of every block and the step kept (the oldest dropped once full).
static void BM_EndStroke(benchmark::State& state) {
    strokes(HistoryStepsKept, 12);
    int n = 0;
    for (auto _ : state) {
        begin_step();
        for (int i = 0; i < state.range(0); ++i)
            block_bank.blocks[n % BlocksInBank].cells[(n * 31 + i * 7) % CellsPerBlock] = int16_t(1 + n % 15);
        benchmark::DoNotOptimize(end_step(StepKind::Stroke, n % BlocksInBank));
        ++n;
    }
    clear_history();
    reset_store();
}
BENCHMARK(BM_EndStroke)->Arg(12)->Arg(900)->Unit(benchmark::kMicrosecond);

static void BM_RecoveryWrite(benchmark::State& state) {
    char pattern[] = "/tmp/tamsel-bench-XXXXXX";
    const char* folder = mkdtemp(pattern);
    if (!folder) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const char* old = std::getenv("XDG_STATE_HOME");
    std::string kept = old ? old : "";
    ::setenv("XDG_STATE_HOME", folder, 1);
    if (!start_recovery()) {
        state.SkipWithError("recovery could not start");
    } else {
        reset_store();
        for (auto _ : state)
            if (!write_recovery_copy(block_bank, palette, board, "FOREST.BLK")) state.SkipWithError("the write failed");
    }
    end_recovery();
    if (old)
        ::setenv("XDG_STATE_HOME", kept.c_str(), 1);
    else
        ::unsetenv("XDG_STATE_HOME");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_RecoveryWrite)->Unit(benchmark::kMillisecond);
