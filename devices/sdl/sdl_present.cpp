// Showing the surface in the window. Pixels go through the window's
// framebuffer (SDL_GetWindowSurface): only the screen tiles that really
// changed are converted and pushed, which on X11 is one shared-memory image
// copy per rectangle and one round trip. Where a video driver has no such
// framebuffer, a renderer with a streaming texture of the screen takes its
// place.
#include <SDL.h>

#include <algorithm>

#include "devices/frame.h"
#include "devices/sdl/sdl_state.h"
#include "devices/sdl/sdl_timing.h"
#include "devices/shown_screen.h"
#include "devices/surface.h"

// The window pixels that screen area `area` covers, inside a w x h window.
static SDL_Rect window_rect(PixelRect area, int w, int h) {
    int x1 = std::max(sdl.offset_x + area.x1 * sdl.scale, 0);
    int y1 = std::max(sdl.offset_y + area.y1 * sdl.scale, 0);
    int x2 = std::min(sdl.offset_x + (area.x2 + 1) * sdl.scale, w);
    int y2 = std::min(sdl.offset_y + (area.y2 + 1) * sdl.scale, h);
    return {x1, y1, std::max(x2 - x1, 0), std::max(y2 - y1, 0)};
}

// ---- the window's framebuffer ----------------------------------------------------

// False when nothing could be drawn; the next present then draws everything.
static bool present_framebuffer(PixelRect area, bool full) {
    if (!sdl.window_surface && !fetch_window_surface()) return false;
    PixelRect changed[MaxChangedRects];
    int count = 1;
    if (full)
        changed[0] = area; // the whole screen
    else
        count = shown_changes(area, changed);
    timing_present_compared();
    if (count == 0) {
        timing_present_pushed(0, 0);
        return true;
    }

    SDL_Surface* target = sdl.shadow ? sdl.shadow : sdl.window_surface;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
    if (full) SDL_FillRect(target, nullptr, 0);
    FrameTarget frame = {static_cast<uint32_t*>(target->pixels),
                         target->pitch / 4,
                         target->w,
                         target->h,
                         sdl.scale,
                         sdl.offset_x,
                         sdl.offset_y};
    for (int i = 0; i < count; ++i) {
        frame_convert(surface, frame, changed[i]);
        note_shown(changed[i]);
    }
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    timing_present_converted();

    SDL_Rect rects[MaxChangedRects];
    int rect_count = 0, pixels = 0;
    if (full) {
        rects[rect_count++] = SDL_Rect{0, 0, target->w, target->h};
    } else {
        for (int i = 0; i < count; ++i) {
            SDL_Rect r = window_rect(changed[i], target->w, target->h);
            if (r.w > 0 && r.h > 0) rects[rect_count++] = r;
        }
    }
    for (int i = 0; i < rect_count; ++i) {
        pixels += rects[i].w * rects[i].h;
        if (sdl.shadow) SDL_BlitSurface(sdl.shadow, &rects[i], sdl.window_surface, &rects[i]);
    }
    timing_present_pushed(rect_count, pixels);
    if (rect_count == 0) return true;
    if (SDL_UpdateWindowSurfaceRects(sdl.window, rects, rect_count) != 0) {
        // The window changed size before its event came: fetch its new surface.
        sdl.window_surface = nullptr;
        return false;
    }
    return true;
}

static bool present_renderer(PixelRect area) {
    // Rows y1..y2 of the texture, whole width; the locked pixels start at row y1.
    SDL_Rect rows = {0, area.y1, ScreenWidth, area.y2 - area.y1 + 1};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(sdl.texture, &rows, &pixels, &pitch) != 0) return false;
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
    if (sdl.pointer_wanted == sdl.pointer_applied) return;
    SDL_ShowCursor(sdl.pointer_wanted ? SDL_ENABLE : SDL_DISABLE);
    sdl.pointer_applied = sdl.pointer_wanted;
}

void platform_present() {
    if (!sdl.window) return;
    timing_present_started();
    apply_pointer_visibility();

    // Only the graphics picture is shown; the text screen goes to standard
    // output when the program ends.
    if (surface.mode != DisplayMode::Graphics) {
        timing_present_ended({0, 0, -1, -1});
        return;
    }
    bool full = sdl.repaint_all || surface.palette_changed;
    PixelRect area = area_to_present(full);
    if (area.x1 > area.x2 || area.y1 > area.y2) {
        timing_present_ended(area);
        return;
    }

    sdl.repaint_all = !(sdl.renderer ? present_renderer(area) : present_framebuffer(area, full));
    surface_mark_presented();
    if (timing_present_ended(sdl.repaint_all ? PixelRect{0, 0, -1, -1} : area)) platform_exit(0);
}

void platform_pointer_visible(bool visible) { sdl.pointer_wanted = visible; }
