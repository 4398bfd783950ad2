// The page's canvas as the display. The canvas holds the 640 x 480 screen at
// one canvas pixel per screen pixel; the page (index.html) enlarges it by a
// whole factor of device pixels with `image-rendering: pixelated`, so the
// browser does the scaling, sharp, and a present pushes only the screen
// tiles that changed, as the desktop backend does. After Quit the canvas
// shows the 80 x 25 text screen instead, at 640 x 400.
#include <emscripten.h>

#include <cstdio>

#include "devices/frame.h"
#include "devices/platform.h"
#include "devices/shown_screen.h"
#include "devices/surface.h"
#include "devices/web/web_state.h"

WebState web;

// The page's side is web_display.js.
EM_JS(int, page_open_canvas, (void* pixels), { return Module.display.open(pixels) ? 1 : 0; });
EM_JS(void, page_size_canvas, (int width, int height), { Module.display.size(width, height); });
EM_JS(void, page_put_rects, (const int16_t* rects, int count), { Module.display.putRects(rects, count); });
EM_JS(void, page_show_pointer, (int shown), { Module.display.showPointer(shown); });
EM_JS(void, page_program_ended, (int status), { Module.display.ended(status); });

// An XRGB pixel of frame.h as a canvas pixel.
static uint32_t canvas_colour(uint32_t xrgb) {
    return 0xFF000000u | (xrgb & 0xFF) << 16 | (xrgb & 0xFF00) | (xrgb >> 16 & 0xFF);
}

bool platform_open_display() {
    if (web.open_tried) return web.opened;
    web.open_tried = true;
    web.opened = page_open_canvas(web.canvas_pixels) != 0;
    if (web.opened) {
        page_size_canvas(ScreenWidth, ScreenHeight);
        start_page_input();
        page_show_pointer(0); // the mouse driver starts with the pointer hidden
    }
    return web.opened;
}

const char* platform_display_error() {
    return web.opened || !web.open_tried ? "" : "the page has no canvas that draws in 2D";
}

// The page has no command line, so there is nothing to refuse.
void platform_show_message(const char*, const char*) {}

static void convert_area(const uint32_t colours[PaletteSize], PixelRect r) {
    for (int y = r.y1; y <= r.y2; ++y) {
        const uint8_t* row = surface.pixels[y];
        uint32_t* out = web.canvas_pixels[y];
        for (int x = r.x1; x <= r.x2; ++x) out[x] = colours[row[x] & 15];
    }
}

void platform_present() {
    if (!web.opened || web.ended) return;
    if (web.pointer_wanted != web.pointer_applied) {
        page_show_pointer(web.pointer_wanted);
        web.pointer_applied = web.pointer_wanted;
    }
    // The text screen is shown once, at the end (platform_exit).
    if (surface.mode != DisplayMode::Graphics) return;

    bool full = web.repaint_all || surface.palette_changed;
    PixelRect area = area_to_present(full);
    PixelRect changed[MaxChangedRects];
    int count = 0;
    if (full)
        changed[count++] = area;
    else if (area.x1 <= area.x2 && area.y1 <= area.y2)
        count = shown_changes(area, changed);

    uint32_t xrgb[PaletteSize], colours[PaletteSize];
    frame_colours(surface, xrgb);
    for (int i = 0; i < PaletteSize; ++i) colours[i] = canvas_colour(xrgb[i]);
    for (int i = 0; i < count; ++i) {
        convert_area(colours, changed[i]);
        note_shown(changed[i]);
    }
    if (count > 0) page_put_rects(&changed[0].x1, count);
    web.repaint_all = false;
    surface_mark_presented();
}

void platform_pointer_visible(bool visible) { web.pointer_wanted = visible; }

// The text screen into the canvas, resized to 640 x 400. Its rows are as
// wide as the picture's, so it fits web.canvas_pixels as they stand.
static_assert(TextScreenWidth == ScreenWidth && TextScreenHeight <= ScreenHeight);
static void show_text_screen() {
    page_size_canvas(TextScreenWidth, TextScreenHeight);
    FrameTarget target = {&web.canvas_pixels[0][0], ScreenWidth, TextScreenWidth, TextScreenHeight, 1, 0, 0};
    frame_convert_text(surface, target);
    for (int y = 0; y < TextScreenHeight; ++y)
        for (int x = 0; x < TextScreenWidth; ++x) web.canvas_pixels[y][x] = canvas_colour(web.canvas_pixels[y][x]);
    PixelRect whole = {0, 0, TextScreenWidth - 1, TextScreenHeight - 1};
    page_put_rects(&whole.x1, 1);
}

void platform_exit(int status) {
    std::fflush(stdout);
    if (web.opened && surface.mode == DisplayMode::Text) show_text_screen();
    web.ended = true;
    page_program_ended(status);
    // A page has no process to end: the program stays parked here, awaiting
    // nothing, until the page is left or started again.
    for (;;) wait_for_page(NoTimeout);
}
