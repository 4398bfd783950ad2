// The desktop's recovery writer: a thread that writes what the poll hands
// over, at most once per RecoveryWriteGapMs while changes go on (a write
// that failed tried again every RecoveryRetryMs until one succeeds), and the
// requests to end the program from outside (recovery/exit_signals.h: SIGINT,
// SIGTERM and SIGHUP; on Windows the console's Ctrl+C). A request gets the
// last state handed over written, then ends the process as the request
// always did, so that the exit status is the one it always gave.
// write_recovery_copy cannot run in a signal handler (it allocates and takes
// locks); the request is taken in a thread of its own, as ordinary code.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "recovery/exit_signals.h"
#include "recovery/recovery.h"
#include "recovery/recovery_writer.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Writer {
    std::mutex lock;
    std::condition_variable news;
    std::thread writer;
    bool running = false;
    // The state handed over, by version; `written` is the version on disk,
    // `tried` the one last tried (written, or failed).
    HandedState given;
    uint64_t handed = 0, written = 0, tried = 0;
    bool failed = false; // the last write failed: tried again after RecoveryRetryMs
    Clock::time_point last_try{};
    bool urgent = false; // write the version not yet tried at once, without the gap
    bool stop = false;   // write what is left, then end
    bool ended = false;  // the writer thread has ended
    bool idle = false;   // the writer waits with no timeout: a hand-over must wake it
    Clock::time_point last_write{};
    std::mutex joining; // the quit and a signal may both stop the writer
    int64_t last_write_ns = 0;
    bool last_write_ok = false;
};

Writer state;

// When the state handed over, not yet on disk, is to be written.
Clock::time_point write_due() {
    bool untried = state.tried != state.handed;
    if (state.urgent && untried) return Clock::now();
    if (state.failed && !untried) return state.last_try + std::chrono::milliseconds(RecoveryRetryMs);
    if (state.given.keep) return state.last_write + std::chrono::milliseconds(RecoveryWriteGapMs);
    return Clock::now();
}

void write_loop() {
    yield_to_the_poll();
    std::unique_lock<std::mutex> held(state.lock);
    for (;;) {
        if (state.written == state.handed) {
            state.urgent = false;
            state.news.notify_all();
            if (state.stop) break;
            state.idle = true;
            state.news.wait(held, [] { return state.stop || state.urgent || state.written != state.handed; });
            state.idle = false;
            continue;
        }
        if (!state.stop) {
            Clock::time_point due = write_due();
            if (Clock::now() < due) {
                state.news.wait_until(held, due,
                                      [] { return state.stop || (state.urgent && state.tried != state.handed); });
                continue;
            }
        }
        uint64_t version = state.handed;
        bool final_try = state.stop; // asked to end before this write began
        HandedState writing = state.given;
        bool keep = writing.keep;
        held.unlock();
        Clock::time_point begun = Clock::now();
        bool ok = write_handed_state(writing);
        Clock::time_point done = Clock::now();
        say_recovery_notices();
        held.lock();
        state.tried = version;
        state.failed = !ok;
        state.last_try = done;
        if (ok) state.written = version;
        if (state.tried == state.handed) state.urgent = false;
        state.last_write_ok = keep && ok;
        if (keep) {
            state.last_write = done;
            state.last_write_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(done - begun).count();
        }
        state.news.notify_all();
        // At the end the last state handed over is tried once more, not
        // until it succeeds: the program is ending. (A stop asked for
        // during this write still gets what was handed over meanwhile.)
        if (final_try) break;
    }
    state.ended = true;
    state.news.notify_all();
}

void stop_writer() {
    {
        std::lock_guard<std::mutex> held(state.lock);
        state.stop = true;
    }
    state.news.notify_all();
    std::lock_guard<std::mutex> one_at_a_time(state.joining);
    if (state.writer.joinable()) state.writer.join();
}

// An end asked for from outside: the last state handed over is written
// first.
void before_exit() {
    stop_writer();
    // No copy kept: nothing is left to recover, so the lock file goes too.
    if (!state.given.keep) end_recovery();
}

} // namespace

void hold_exit_signals() {
    // Taken from here on, so that a signal also ends the editor while the
    // start-up question waits (the copy offered stays).
    take_exit_signals(before_exit);
}

void start_recovery_writer() {
    if (state.running) return;
    state.running = true;
    state.stop = state.ended = state.urgent = state.failed = false;
    state.tried = state.written = state.handed;
    state.writer = std::thread(write_loop);
}

void hand_recovery_state(const BlockBank& bank, const Palette& colours, const Board& board, const char* name, bool keep,
                         const char* folder) {
    if (!state.running) return;
    {
        std::lock_guard<std::mutex> held(state.lock);
        take_handed_state(state.given, bank, colours, board, name, keep, folder);
        ++state.handed;
        // Between two writes the writer waits for the time of the next one
        // and takes the newest state then; only an idle writer needs waking.
        if (!state.idle) return;
    }
    state.news.notify_all();
}

void recovery_writer_tick() {}

void flush_recovery_writes() {
    if (!state.running) return;
    std::unique_lock<std::mutex> held(state.lock);
    state.urgent = true;
    state.news.notify_all();
    state.news.wait(held, [] { return state.tried == state.handed || state.ended; });
}

void stop_recovery_writer() {
    if (!state.running) return;
    stop_writer();
    state.running = false;
}

int64_t last_recovery_write_ns() {
    std::lock_guard<std::mutex> held(state.lock);
    return state.last_write_ns;
}

bool recovery_copy_written() {
    std::lock_guard<std::mutex> held(state.lock);
    return state.last_write_ok;
}
