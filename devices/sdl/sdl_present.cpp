// Showing the surface in the window. Pixels go through the window's
// framebuffer (SDL_GetWindowSurface): only the screen tiles that really
// changed are converted and pushed, which on X11 is one shared-memory image
// copy per rectangle and one round trip. Where a video driver has no such
// framebuffer, a renderer with a streaming texture of the screen takes its
// place.
#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "devices/frame.h"
#include "devices/sdl/sdl_state.h"
#include "devices/sdl/sdl_timing.h"
#include "devices/surface.h"

static DirtyRect whole_screen() { return {0, 0, ScreenWidth - 1, ScreenHeight - 1}; }

// The window pixels that screen area `area` covers, inside a w x h window.
static SDL_Rect window_rect(DirtyRect area, int w, int h) {
    int x1 = std::max(sdl.offset_x + area.x1 * sdl.scale, 0);
    int y1 = std::max(sdl.offset_y + area.y1 * sdl.scale, 0);
    int x2 = std::min(sdl.offset_x + (area.x2 + 1) * sdl.scale, w);
    int y2 = std::min(sdl.offset_y + (area.y2 + 1) * sdl.scale, h);
    return {x1, y1, std::max(x2 - x1, 0), std::max(y2 - y1, 0)};
}

// ---- what really changed ---------------------------------------------------------

// The screen as the window's framebuffer shows it. The surface's changed
// area is one bounding rectangle and the polls redraw more than they change:
// a paint marks the cell, its thumbnail pixel and the pointer readout (printed
// again at every poll), so the rectangle spans a third of the screen while a
// few dozen pixels differ. Comparing with this copy leaves only the tiles
// that differ to convert and push.
static uint8_t shown[ScreenHeight][ScreenWidth];

// Tiles of TileSize x TileSize screen pixels, compared row by row; a band is
// one row of tiles. A band sends each run of changed tiles as a rectangle,
// or one rectangle when it has more than MaxRunsPerBand runs.
constexpr int TileSize = 16;
constexpr int TileColumns = ScreenWidth / TileSize;
constexpr int MaxRunsPerBand = 4;
constexpr int MaxChangedRects = ScreenHeight / TileSize * MaxRunsPerBand;

// The rectangles of `area` whose pixels differ from `shown`, into `rects`
// (room for MaxChangedRects); returns how many. Vertically touching
// rectangles of the same columns are joined.
static int changed_rects(DirtyRect area, DirtyRect* rects) {
    int count = 0;
    const int first_tile = area.x1 / TileSize, last_tile = area.x2 / TileSize;
    const size_t area_bytes = size_t(area.x2 - area.x1 + 1);
    for (int band = area.y1 / TileSize; band <= area.y2 / TileSize; ++band) {
        const int y1 = std::max(band * TileSize, int(area.y1));
        const int y2 = std::min(band * TileSize + TileSize - 1, int(area.y2));
        int top[TileColumns], bottom[TileColumns]; // changed rows of each tile; bottom < 0: none
        for (int t = first_tile; t <= last_tile; ++t) {
            top[t] = y2;
            bottom[t] = -1;
        }
        for (int y = y1; y <= y2; ++y) {
            const uint8_t* now = surface.pixels[y];
            const uint8_t* was = shown[y];
            if (std::memcmp(now + area.x1, was + area.x1, area_bytes) == 0)
                continue;
            for (int t = first_tile; t <= last_tile; ++t) {
                int x1 = std::max(t * TileSize, int(area.x1));
                int x2 = std::min(t * TileSize + TileSize - 1, int(area.x2));
                if (std::memcmp(now + x1, was + x1, size_t(x2 - x1 + 1)) != 0) {
                    top[t] = std::min(top[t], y);
                    bottom[t] = y;
                }
            }
        }

        DirtyRect runs[TileColumns];
        int run_count = 0;
        for (int t = first_tile; t <= last_tile; ++t) {
            if (bottom[t] < 0)
                continue;
            DirtyRect run = {int16_t(std::max(t * TileSize, int(area.x1))), int16_t(top[t]), 0, int16_t(bottom[t])};
            while (t + 1 <= last_tile && bottom[t + 1] >= 0) {
                ++t;
                run.y1 = int16_t(std::min(int(run.y1), top[t]));
                run.y2 = int16_t(std::max(int(run.y2), bottom[t]));
            }
            run.x2 = int16_t(std::min(t * TileSize + TileSize - 1, int(area.x2)));
            runs[run_count++] = run;
        }
        if (run_count > MaxRunsPerBand) {
            DirtyRect whole = {runs[0].x1, runs[0].y1, runs[run_count - 1].x2, runs[0].y2};
            for (int i = 1; i < run_count; ++i) {
                whole.y1 = std::min(whole.y1, runs[i].y1);
                whole.y2 = std::max(whole.y2, runs[i].y2);
            }
            runs[0] = whole;
            run_count = 1;
        }
        for (int i = 0; i < run_count; ++i) {
            DirtyRect* above = nullptr;
            for (int k = 0; k < count && !above; ++k)
                if (rects[k].x1 == runs[i].x1 && rects[k].x2 == runs[i].x2 && rects[k].y2 + 1 == runs[i].y1)
                    above = &rects[k];
            if (above)
                above->y2 = runs[i].y2;
            else
                rects[count++] = runs[i];
        }
    }
    return count;
}

static void note_shown(DirtyRect r) {
    for (int y = r.y1; y <= r.y2; ++y)
        std::memcpy(&shown[y][r.x1], &surface.pixels[y][r.x1], size_t(r.x2 - r.x1 + 1));
}

// ---- the window's framebuffer ----------------------------------------------------

// False when nothing could be drawn; the next present then draws everything.
static bool present_framebuffer(DirtyRect area, bool full) {
    if (!sdl.window_surface && !fetch_window_surface())
        return false;
    DirtyRect changed[MaxChangedRects];
    int count = 1;
    if (full)
        changed[0] = whole_screen();
    else
        count = changed_rects(area, changed);
    if (count == 0) {
        timing_present_pushed(0, 0);
        return true;
    }

    SDL_Surface* target = sdl.shadow ? sdl.shadow : sdl.window_surface;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0)
        return false;
    if (full)
        SDL_FillRect(target, nullptr, 0);
    FrameTarget frame = {static_cast<uint32_t*>(target->pixels), target->pitch / 4, target->w, target->h,
                         sdl.scale, sdl.offset_x, sdl.offset_y};
    for (int i = 0; i < count; ++i) {
        frame_convert(surface, frame, changed[i]);
        note_shown(changed[i]);
    }
    if (SDL_MUSTLOCK(target))
        SDL_UnlockSurface(target);
    timing_present_converted();

    SDL_Rect rects[MaxChangedRects];
    int rect_count = 0, pixels = 0;
    if (full) {
        rects[rect_count++] = SDL_Rect{0, 0, target->w, target->h};
    } else {
        for (int i = 0; i < count; ++i) {
            SDL_Rect r = window_rect(changed[i], target->w, target->h);
            if (r.w > 0 && r.h > 0)
                rects[rect_count++] = r;
        }
    }
    for (int i = 0; i < rect_count; ++i) {
        pixels += rects[i].w * rects[i].h;
        if (sdl.shadow)
            SDL_BlitSurface(sdl.shadow, &rects[i], sdl.window_surface, &rects[i]);
    }
    timing_present_pushed(rect_count, pixels);
    if (rect_count == 0)
        return true;
    if (SDL_UpdateWindowSurfaceRects(sdl.window, rects, rect_count) != 0) {
        // The window changed size before its event came: fetch its new surface.
        sdl.window_surface = nullptr;
        return false;
    }
    return true;
}

static bool present_renderer(DirtyRect area) {
    // Rows y1..y2 of the texture, whole width; the locked pixels start at row y1.
    SDL_Rect rows = {0, area.y1, ScreenWidth, area.y2 - area.y1 + 1};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(sdl.texture, &rows, &pixels, &pitch) != 0)
        return false;
    FrameTarget frame = {static_cast<uint32_t*>(pixels), pitch / 4, ScreenWidth, rows.h, 1, 0, -area.y1};
    frame_convert(surface, frame, area);
    SDL_UnlockTexture(sdl.texture);

    SDL_Rect place = {sdl.offset_x, sdl.offset_y, ScreenWidth * sdl.scale, ScreenHeight * sdl.scale};
    SDL_SetRenderDrawColor(sdl.renderer, 0, 0, 0, 255);
    SDL_RenderClear(sdl.renderer);
    SDL_RenderCopy(sdl.renderer, sdl.texture, nullptr, &place);
    SDL_RenderPresent(sdl.renderer);
    return true;
}

static void apply_pointer_visibility() {
    if (sdl.pointer_wanted == sdl.pointer_applied)
        return;
    SDL_ShowCursor(sdl.pointer_wanted ? SDL_ENABLE : SDL_DISABLE);
    sdl.pointer_applied = sdl.pointer_wanted;
}

void platform_present() {
    if (!sdl.window)
        return;
    timing_present_started();
    apply_pointer_visibility();

    // Only the graphics picture is shown; the text screen goes to standard
    // output when the program ends.
    if (surface.mode != DisplayMode::Graphics) {
        timing_present_ended({0, 0, -1, -1});
        return;
    }
    bool full = sdl.repaint_all || surface.palette_changed;
    DirtyRect area = full ? whole_screen() : surface.dirty;
    if (area.x1 > area.x2 || area.y1 > area.y2) {
        timing_present_ended(area);
        return;
    }
    area.x1 = std::max<int16_t>(area.x1, 0);
    area.y1 = std::max<int16_t>(area.y1, 0);
    area.x2 = std::min<int16_t>(area.x2, ScreenWidth - 1);
    area.y2 = std::min<int16_t>(area.y2, ScreenHeight - 1);

    sdl.repaint_all = !(sdl.renderer ? present_renderer(area) : present_framebuffer(area, full));
    surface_mark_presented();
    if (timing_present_ended(sdl.repaint_all ? DirtyRect{0, 0, -1, -1} : area))
        platform_exit(0);
}

void platform_pointer_visible(bool visible) { sdl.pointer_wanted = visible; }

