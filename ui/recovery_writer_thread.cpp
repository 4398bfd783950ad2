// The desktop's recovery writer: a thread that writes what the poll hands
// over, at most once per RecoveryWriteGapMs while changes go on, and a
// thread that waits for SIGINT, SIGTERM and SIGHUP (held back in every
// other thread). A signal gets the last state handed over written, then
// ends the process by the signal's own default action, so that the exit
// status is the one the signal always gave. write_recovery_copy cannot run
// in a signal handler (it allocates and takes locks); waiting for the signal
// in a thread of its own lets it run as ordinary code.
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

#include "files/recovery.h"
#include "ui/recovery_writer.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Writer {
    std::mutex lock;
    std::condition_variable news;
    std::thread writer, signals;
    bool running = false;
    // The state handed over, by version; `written` is the version on disk.
    BlockBank bank;
    Palette colours;
    char name[16] = {};
    bool keep = false;
    uint64_t handed = 0, written = 0;
    bool urgent = false; // write at once, without the gap
    bool stop = false;   // write what is left, then end
    bool ended = false;  // the writer thread has ended
    Clock::time_point last_write{};
    std::once_flag joined; // the quit and a signal may both stop the writer
    int64_t last_write_ns = 0;
};

Writer state;

sigset_t exit_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

void say_notice() {
    if (const char* notice = take_recovery_notice()) std::fprintf(stderr, "tamsel: %s\n", notice);
}

void write_loop() {
    std::unique_lock<std::mutex> held(state.lock);
    for (;;) {
        state.news.wait(held, [] { return state.stop || state.urgent || state.written != state.handed; });
        if (state.written == state.handed) {
            state.urgent = false;
            state.news.notify_all();
            if (state.stop) break;
            continue;
        }
        if (state.keep && !state.stop && !state.urgent) {
            Clock::time_point due = state.last_write + std::chrono::milliseconds(RecoveryWriteGapMs);
            if (Clock::now() < due) {
                state.news.wait_until(held, due, [] { return state.stop || state.urgent; });
                continue;
            }
        }
        uint64_t version = state.handed;
        bool keep = state.keep;
        BlockBank bank = state.bank;
        Palette colours = state.colours;
        char name[sizeof state.name];
        std::memcpy(name, state.name, sizeof name);
        held.unlock();
        Clock::time_point begun = Clock::now();
        if (keep)
            write_recovery_copy(bank, colours, name);
        else
            remove_recovery_copy();
        Clock::time_point done = Clock::now();
        say_notice();
        held.lock();
        state.written = version;
        if (keep) {
            state.last_write = done;
            state.last_write_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(done - begun).count();
        }
        state.news.notify_all();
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
    std::call_once(state.joined, [] {
        if (state.writer.joinable()) state.writer.join();
    });
}

void signal_loop() {
    sigset_t set = exit_signals();
    int signal = 0;
    while (sigwait(&set, &signal) != 0) {}
    stop_writer();
    // No copy kept: nothing is left to recover, so the lock file goes too.
    if (!state.keep) end_recovery();
    std::signal(signal, SIG_DFL);
    sigset_t just;
    sigemptyset(&just);
    sigaddset(&just, signal);
    ::kill(::getpid(), signal);
    pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
    // The default action ends the process above; should it not, the status
    // a shell gives for the signal.
    ::_exit(128 + signal);
}

} // namespace

void hold_exit_signals() {
    sigset_t set = exit_signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void start_recovery_writer() {
    if (state.running) return;
    state.running = true;
    state.stop = state.ended = state.urgent = false;
    state.writer = std::thread(write_loop);
    // The signal thread lives until the process ends; it is never joined.
    state.signals = std::thread(signal_loop);
    state.signals.detach();
}

void hand_recovery_state(const BlockBank& bank, const Palette& colours, const char* name, bool keep) {
    if (!state.running) return;
    {
        std::lock_guard<std::mutex> held(state.lock);
        state.bank = bank;
        state.colours = colours;
        std::snprintf(state.name, sizeof state.name, "%s", name);
        state.keep = keep;
        ++state.handed;
    }
    state.news.notify_all();
}

void recovery_writer_tick() {}

void flush_recovery_writes() {
    if (!state.running) return;
    std::unique_lock<std::mutex> held(state.lock);
    state.urgent = true;
    state.news.notify_all();
    state.news.wait(held, [] { return state.written == state.handed || state.ended; });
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
