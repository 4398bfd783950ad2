/* The least an SDL program does to show one frame: start SDL's video, open a
 * window, fill its framebuffer, present it, quit. The window benchmarks time
 * the editor's start-up against this one on the same display.
 *
 * usage: bare_window WIDTH HEIGHT [LOG [COUNT GAP_MS X Y W H]]
 * LOG, when given, receives the CLOCK_MONOTONIC time (ns) at which the
 * present ended, as the line "stage first_frame NS". Like the editor, it
 * draws through the window's own framebuffer (shared-memory images on X11)
 * rather than probing for OpenGL first.
 *
 * With COUNT and the rest it is also the yardstick of a change: after the
 * first frame it fills window pixels (X, Y)-(X+W-1, Y+H-1) with a new colour
 * COUNT times, GAP_MS apart, and presents only that rectangle each time, as
 * the editor presents the grid after an edit. Each is logged as
 * "change START FILLED END": when it began, when the pixels were written and
 * when the present returned. */
#include <SDL.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static long long now_ns(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static void sleep_ms(double ms) {
    struct timespec t = {(time_t)(ms / 1000), (long)((ms - (double)(time_t)(ms / 1000) * 1000) * 1e6)};
    nanosleep(&t, NULL);
}

/* COUNT changes of one rectangle, each presented alone; false when a present failed. */
static int change_rectangle(SDL_Window* window, SDL_Surface* frame, FILE* log, int count, double gap_ms,
                            SDL_Rect rect) {
    for (int i = 0; i < count; ++i) {
        sleep_ms(gap_ms);
        long long start = now_ns();
        SDL_FillRect(frame, &rect, SDL_MapRGB(frame->format, (Uint8)(i * 37), (Uint8)(i * 11), 170));
        long long filled = now_ns();
        if (SDL_UpdateWindowSurfaceRects(window, &rect, 1) != 0) {
            fprintf(stderr, "bare_window: SDL_UpdateWindowSurfaceRects: %s\n", SDL_GetError());
            return 0;
        }
        fprintf(log, "change %lld %lld %lld\n", start, filled, now_ns());
    }
    return 1;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s WIDTH HEIGHT [LOG]\n", argv[0]);
        return 2;
    }
    int width = atoi(argv[1]), height = atoi(argv[2]);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "bare_window: SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, 0);
    SDL_Surface* frame = window ? SDL_GetWindowSurface(window) : NULL;
    if (!frame) {
        fprintf(stderr, "bare_window: no window framebuffer: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_FillRect(frame, NULL, SDL_MapRGB(frame->format, 0, 0, 170));
    if (SDL_UpdateWindowSurface(window) != 0) {
        fprintf(stderr, "bare_window: SDL_UpdateWindowSurface: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    long long shown = now_ns();
    int status = 0;
    if (argc > 3) {
        FILE* log = fopen(argv[3], "w");
        if (log) {
            fprintf(log, "stage first_frame %lld\n", shown);
            if (argc > 9) {
                SDL_Rect rect = {atoi(argv[6]), atoi(argv[7]), atoi(argv[8]), atoi(argv[9])};
                if (!change_rectangle(window, frame, log, atoi(argv[4]), atof(argv[5]), rect)) status = 1;
            }
            fclose(log);
        } else {
            fprintf(stderr, "bare_window: cannot write %s\n", argv[3]);
            status = 1;
        }
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return status;
}
