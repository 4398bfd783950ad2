// Measurement hooks of the real-window backend. In the timing build
// (TAMSEL_TIMING defined: the tamsel_timed program) they note, in fixed
// arrays filled without allocation or I/O, when each pointer event was taken
// from SDL's queue, when a poll was given its sample and when the present that
// showed the poll's drawing ended (and the same for each command key), and write that log at exit to the file
// named by TAMSEL_TIMING_LOG. TAMSEL_EXIT_AFTER_FIRST_FRAME=1 ends the program
// right after its first presented frame, for start-up measurements.
//
// In the normal build every hook is an empty inline function: the program's
// code and behaviour are those of a backend without hooks.
#pragma once

#include <SDL.h>

#include "devices/platform.h"
#include "devices/surface.h"

// The stages of opening the window, for start-up figures.
enum class TimingStage { OpenStart, VideoReady, WindowCreated, SurfaceReady, FirstFrame, Count };

#ifdef TAMSEL_TIMING

void timing_stage(TimingStage stage);
// An event was just taken from SDL's queue by the pointer pump.
void timing_event_taken();
// The event last taken became pointer sample `sample`; `queued` samples wait
// now, this one included.
void timing_sample_queued(const SDL_Event& e, PointerSample sample, int queued);
// A poll was given the oldest waiting sample.
void timing_sample_given();
// The event last taken was queued as command key `code` (pressed or released).
void timing_key_queued(int16_t code, bool pressed);
// A poll took the oldest waiting command key.
void timing_key_given();
void timing_present_started();
// The present has converted the changed pixels into the window's framebuffer.
void timing_present_converted();
// The changed tiles of the present were found (before they are converted).
void timing_present_compared();
// The present sent the window `rects` rectangles of `pixels` window pixels.
void timing_present_pushed(int rects, int pixels);
// The present that began at timing_present_started ended, having drawn
// `area` (empty when nothing was drawn). True when the program is to end now.
bool timing_present_ended(PixelRect area);
// Writes the log (once), when one was asked for.
void timing_write_log();

#else

inline void timing_stage(TimingStage) {}
inline void timing_event_taken() {}
inline void timing_sample_queued(const SDL_Event&, PointerSample, int) {}
inline void timing_sample_given() {}
inline void timing_key_queued(int16_t, bool) {}
inline void timing_key_given() {}
inline void timing_present_started() {}
inline void timing_present_converted() {}
inline void timing_present_compared() {}
inline void timing_present_pushed(int, int) {}
inline bool timing_present_ended(PixelRect) { return false; }
inline void timing_write_log() {}

#endif
