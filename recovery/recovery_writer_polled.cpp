// The page's recovery writer: no threads, so the poll writes a due copy
// itself, at most once per RecoveryWriteGapMs while changes go on (a write
// that failed again every RecoveryRetryMs until one succeeds), and asks the
// pointer's wait to end when the next one falls due. The page has no
// signals to take.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "devices/input.h"
#include "recovery/recovery.h"
#include "recovery/recovery_writer.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Writer {
    bool running = false;
    HandedState given;
    bool pending = false; // handed over and not yet written
    bool failed = false;  // the last write of what is pending failed: tried again after RecoveryRetryMs
    Clock::time_point last_write{}, last_try{};
    int64_t last_write_ns = 0;
    bool last_write_ok = false;
};

Writer state;

void write_now() {
    Clock::time_point begun = Clock::now();
    bool ok = write_handed_state(state.given);
    state.last_write_ok = state.given.keep && ok;
    Clock::time_point done = Clock::now();
    say_recovery_notices();
    if (state.given.keep) {
        state.last_write = done;
        state.last_write_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(done - begun).count();
    }
    state.last_try = done;
    state.failed = !ok;
    state.pending = !ok;
}

// When what is pending is to be written.
Clock::time_point write_due() {
    if (state.failed) return state.last_try + std::chrono::milliseconds(RecoveryRetryMs);
    if (state.given.keep) return state.last_write + std::chrono::milliseconds(RecoveryWriteGapMs);
    return Clock::time_point{};
}

} // namespace

void hold_exit_signals() {}

void start_recovery_writer() { state.running = true; }

void hand_recovery_state(const BlockBank& bank, const Palette& colours, const Board& board, const char* name, bool keep,
                         const char* folder) {
    if (!state.running) return;
    take_handed_state(state.given, bank, colours, board, name, keep, folder);
    state.pending = true;
    // Something new is tried in its own time, not the retry's.
    state.failed = false;
}

void recovery_writer_tick() {
    if (!state.running || !state.pending) return;
    if (Clock::now() >= write_due()) write_now();
    if (!state.pending) return;
    Clock::time_point now = Clock::now(), due = write_due();
    int32_t wait = due > now ? int32_t(std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count()) + 1
                             : 1;
    wake_within(wait);
}

void flush_recovery_writes() {
    // Tried once: a failure is tried again at the next ticks.
    if (state.running && state.pending) write_now();
}

void stop_recovery_writer() {
    flush_recovery_writes();
    state.running = false;
}

int64_t last_recovery_write_ns() { return state.last_write_ns; }

bool recovery_copy_written() { return state.last_write_ok; }
