// Showing the surface in the window. Pixels go through the window's
// framebuffer (SDL_GetWindowSurface): only the changed screen area is
// converted and only the matching window rectangle is pushed, which on X11 is
// one shared-memory image copy. Where a video driver has no such framebuffer,
// a renderer with a streaming texture of the screen takes its place.
#include <SDL.h>

#include <algorithm>

#include "devices/frame.h"
#include "devices/sdl/sdl_state.h"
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

// False when nothing could be drawn; the next present then draws everything.
static bool present_framebuffer(DirtyRect area, bool full) {
    if (!sdl.window_surface && !fetch_window_surface())
        return false;
    SDL_Surface* target = sdl.shadow ? sdl.shadow : sdl.window_surface;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0)
        return false;
    if (full)
        SDL_FillRect(target, nullptr, 0);
    FrameTarget frame = {static_cast<uint32_t*>(target->pixels), target->pitch / 4, target->w, target->h,
                         sdl.scale, sdl.offset_x, sdl.offset_y};
    frame_convert(surface, frame, area);
    if (SDL_MUSTLOCK(target))
        SDL_UnlockSurface(target);

    SDL_Rect rect = full ? SDL_Rect{0, 0, target->w, target->h} : window_rect(area, target->w, target->h);
    if (rect.w == 0 || rect.h == 0)
        return true;
    if (sdl.shadow)
        SDL_BlitSurface(sdl.shadow, &rect, sdl.window_surface, &rect);
    if (SDL_UpdateWindowSurfaceRects(sdl.window, &rect, 1) != 0) {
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
    apply_pointer_visibility();

    // Only the graphics picture is shown; the text screen goes to standard
    // output when the program ends.
    if (surface.mode != DisplayMode::Graphics)
        return;
    bool full = sdl.repaint_all || surface.palette_changed;
    DirtyRect area = full ? whole_screen() : surface.dirty;
    if (area.x1 > area.x2 || area.y1 > area.y2)
        return;
    area.x1 = std::max<int16_t>(area.x1, 0);
    area.y1 = std::max<int16_t>(area.y1, 0);
    area.x2 = std::min<int16_t>(area.x2, ScreenWidth - 1);
    area.y2 = std::min<int16_t>(area.y2, ScreenHeight - 1);

    sdl.repaint_all = !(sdl.renderer ? present_renderer(area) : present_framebuffer(area, full));
    surface_mark_presented();
}

void platform_pointer_visible(bool visible) { sdl.pointer_wanted = visible; }

