// The timing build's log of the pointer path: each sample's way from SDL's
// queue to the window, and each present. Everything is noted into fixed
// arrays (no allocation, no I/O) and written out once, at the end.
#ifdef TAMSEL_TIMING

#include "devices/sdl/sdl_timing.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#if defined(__linux__)
#include <sys/resource.h>
#endif

namespace {

// Enough for a benchmark run of a minute of 1,000 events a second; what
// comes past the end is counted, not noted.
constexpr uint32_t SampleCapacity = 1 << 16;
constexpr uint32_t PresentCapacity = 1 << 17;

struct SampleRecord {
    int64_t taken_ns;    // the event came out of SDL's queue
    int64_t given_ns;    // a poll was given the sample
    int64_t shown_ns;    // the first present after that ended; 0: never
    uint32_t present;    // that present's number
    uint32_t sdl_ms;     // SDL's own time stamp of the event
    int16_t x, y;        // screen position of the sample
    char kind;           // 'm' motion, 'd' left press, 'u' left release
    bool left;           // left button held in the sample
    uint16_t queued;     // samples waiting once this one was queued, itself included
    uint16_t sdl_queued; // events left in SDL's queue after it was taken
};

struct KeyRecord {
    int64_t taken_ns; // the key's event came out of SDL's queue
    int64_t given_ns; // a poll took the key
    int64_t shown_ns; // the first present after that ended; 0: never
    uint32_t present; // that present's number
    int16_t code;     // the command key's code
    bool pressed;     // pressed, or released
};

struct PresentRecord {
    int64_t start_ns, end_ns;
    int64_t converted_ns; // the framebuffer was filled; 0: nothing converted
    int64_t compared_ns;  // the changed tiles were found; 0: not noted
    PixelRect area;       // the surface's changed area it handled; empty when none
    int32_t rects;        // rectangles sent to the window (-1: not noted)
    int32_t pixels;       // window pixels in them
    int64_t cpu_ns;       // the thread's own CPU time during the present
    int32_t preempted;    // times the thread was taken off the CPU against its will during it
};

constexpr uint32_t KeyCapacity = 1 << 14;

SampleRecord samples[SampleCapacity];
KeyRecord keys[KeyCapacity];
uint64_t keys_queued = 0;
uint64_t keys_given = 0;
uint64_t keys_shown = 0;
PresentRecord presents[PresentCapacity];
uint64_t samples_queued = 0; // every sample so far, noted or not
uint64_t samples_given = 0;
uint64_t samples_shown = 0;
uint64_t presents_started = 0;
int64_t stages[int(TimingStage::Count)];
int64_t last_taken_ns = 0;
bool exit_after_first_frame = false;
bool log_written = false;

int64_t clock_ns(clockid_t clock) {
    timespec t;
    clock_gettime(clock, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

int64_t now_ns() { return clock_ns(CLOCK_MONOTONIC); }

// The processor time this thread has had so far.
int64_t thread_cpu_ns() { return clock_ns(CLOCK_THREAD_CPUTIME_ID); }

// Times the kernel took the processor from this thread for another task
// (counted on Linux only; elsewhere 0).
long involuntary_switches() {
#if defined(__linux__)
    rusage r;
    getrusage(RUSAGE_THREAD, &r);
    return r.ru_nivcsw;
#else
    return 0;
#endif
}

int64_t present_cpu_start = 0;
long present_switches_start = 0;

bool drawn(PixelRect a) { return a.x1 <= a.x2 && a.y1 <= a.y2; }

const char* const stage_names[] = {"open_start", "video_ready", "window_created", "surface_ready", "first_frame"};

} // namespace

void timing_stage(TimingStage stage) {
    stages[int(stage)] = now_ns();
    if (stage != TimingStage::OpenStart) return;
    const char* exit_early = std::getenv("TAMSEL_EXIT_AFTER_FIRST_FRAME");
    exit_after_first_frame = exit_early && std::strcmp(exit_early, "1") == 0;
    // Touch the arrays now so that no page fault lands inside a measured
    // present; a start-up run notes nothing and leaves them alone.
    if (!exit_after_first_frame) {
        std::memset(samples, 0, sizeof samples);
        std::memset(presents, 0, sizeof presents);
        std::memset(keys, 0, sizeof keys);
    }
}

void timing_event_taken() { last_taken_ns = now_ns(); }

void timing_sample_queued(const SDL_Event& e, PointerSample sample, int queued) {
    uint64_t i = samples_queued++;
    if (i >= SampleCapacity) return;
    SampleRecord& s = samples[i];
    s.taken_ns = last_taken_ns;
    s.x = sample.x;
    s.y = sample.y;
    s.left = sample.left;
    s.sdl_ms = e.common.timestamp;
    s.kind = e.type == SDL_MOUSEMOTION ? 'm' : e.type == SDL_MOUSEBUTTONDOWN ? 'd' : 'u';
    s.queued = uint16_t(queued);
    s.sdl_queued = uint16_t(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT));
}

// The backend's queue hands samples out in the order they came in, so the
// n-th sample given is the n-th noted.
void timing_sample_given() {
    uint64_t i = samples_given++;
    if (i < SampleCapacity) samples[i].given_ns = now_ns();
}

void timing_key_queued(int16_t code, bool pressed) {
    uint64_t i = keys_queued++;
    if (i >= KeyCapacity) return;
    keys[i].taken_ns = last_taken_ns;
    keys[i].code = code;
    keys[i].pressed = pressed;
}

// Keys are taken in the order they were queued, as samples are.
void timing_key_given() {
    uint64_t i = keys_given++;
    if (i < KeyCapacity) keys[i].given_ns = now_ns();
}

void timing_present_started() {
    if (presents_started < PresentCapacity) {
        presents[presents_started].start_ns = now_ns();
        presents[presents_started].converted_ns = 0;
        presents[presents_started].compared_ns = 0;
        presents[presents_started].rects = -1;
        presents[presents_started].pixels = 0;
    }
    present_cpu_start = thread_cpu_ns();
    present_switches_start = involuntary_switches();
}

void timing_present_compared() {
    if (presents_started < PresentCapacity) presents[presents_started].compared_ns = now_ns();
}

void timing_present_converted() {
    if (presents_started < PresentCapacity) presents[presents_started].converted_ns = now_ns();
}

void timing_present_pushed(int rects, int pixels) {
    if (presents_started < PresentCapacity) {
        presents[presents_started].rects = rects;
        presents[presents_started].pixels = pixels;
    }
}

bool timing_present_ended(PixelRect area) {
    int64_t end = now_ns();
    uint64_t number = presents_started++;
    if (number < PresentCapacity) {
        presents[number].end_ns = end;
        presents[number].area = area;
        presents[number].cpu_ns = thread_cpu_ns() - present_cpu_start;
        presents[number].preempted = int32_t(involuntary_switches() - present_switches_start);
    }
    for (uint64_t i = samples_shown; i < samples_given && i < SampleCapacity; ++i) {
        samples[i].shown_ns = end;
        samples[i].present = uint32_t(number);
    }
    samples_shown = samples_given;
    for (uint64_t i = keys_shown; i < keys_given && i < KeyCapacity; ++i) {
        keys[i].shown_ns = end;
        keys[i].present = uint32_t(number);
    }
    keys_shown = keys_given;
    if (!drawn(area) || stages[int(TimingStage::FirstFrame)] != 0) return false;
    stages[int(TimingStage::FirstFrame)] = end;
    return exit_after_first_frame;
}

void timing_write_log() {
    const char* path = std::getenv("TAMSEL_TIMING_LOG");
    if (log_written || !path || !*path) return;
    log_written = true;
    FILE* f = std::fopen(path, "w");
    if (!f) {
        std::fprintf(stderr, "tamsel: cannot write the timing log %s\n", path);
        return;
    }
    std::fprintf(f, "# tamsel timing log; times in ns of CLOCK_MONOTONIC\n");
    for (int k = 0; k < int(TimingStage::Count); ++k)
        std::fprintf(f, "stage %s %lld\n", stage_names[k], static_cast<long long>(stages[k]));
    uint64_t noted = samples_queued < SampleCapacity ? samples_queued : SampleCapacity;
    std::fprintf(f, "samples %llu noted %llu\n", static_cast<unsigned long long>(samples_queued),
                 static_cast<unsigned long long>(noted));
    std::fprintf(f, "# sample index kind x y left queued sdl_queued sdl_ms taken given shown present\n");
    for (uint64_t i = 0; i < noted; ++i) {
        const SampleRecord& s = samples[i];
        std::fprintf(f, "sample %llu %c %d %d %d %u %u %u %lld %lld %lld %u\n", static_cast<unsigned long long>(i),
                     s.kind, s.x, s.y, s.left ? 1 : 0, unsigned(s.queued), unsigned(s.sdl_queued), unsigned(s.sdl_ms),
                     static_cast<long long>(s.taken_ns), static_cast<long long>(s.given_ns),
                     static_cast<long long>(s.shown_ns), unsigned(s.present));
    }
    uint64_t keys_noted = keys_queued < KeyCapacity ? keys_queued : KeyCapacity;
    std::fprintf(f, "keys %llu noted %llu\n", static_cast<unsigned long long>(keys_queued),
                 static_cast<unsigned long long>(keys_noted));
    std::fprintf(f, "# key index code pressed taken given shown present\n");
    for (uint64_t i = 0; i < keys_noted; ++i) {
        const KeyRecord& k = keys[i];
        std::fprintf(f, "key %llu %d %d %lld %lld %lld %u\n", static_cast<unsigned long long>(i), int(k.code),
                     k.pressed ? 1 : 0, static_cast<long long>(k.taken_ns), static_cast<long long>(k.given_ns),
                     static_cast<long long>(k.shown_ns), unsigned(k.present));
    }
    uint64_t presents_noted = presents_started < PresentCapacity ? presents_started : PresentCapacity;
    std::fprintf(f, "presents %llu noted %llu\n", static_cast<unsigned long long>(presents_started),
                 static_cast<unsigned long long>(presents_noted));
    std::fprintf(f, "# present index start end x1 y1 x2 y2 rects pixels converted cpu preempted compared\n");
    for (uint64_t j = 0; j < presents_noted; ++j) {
        const PresentRecord& p = presents[j];
        std::fprintf(f, "present %llu %lld %lld %d %d %d %d %d %d %lld %lld %d %lld\n",
                     static_cast<unsigned long long>(j), static_cast<long long>(p.start_ns),
                     static_cast<long long>(p.end_ns), p.area.x1, p.area.y1, p.area.x2, p.area.y2, int(p.rects),
                     int(p.pixels), static_cast<long long>(p.converted_ns), static_cast<long long>(p.cpu_ns),
                     int(p.preempted), static_cast<long long>(p.compared_ns));
    }
    std::fclose(f);
}

#endif
