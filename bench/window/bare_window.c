/* The least an SDL program does to show one frame: start SDL's video, open a
 * window, fill its framebuffer, present it, quit. The window benchmarks time
 * the editor's start-up against this one on the same display.
 *
 * usage: bare_window WIDTH HEIGHT [LOG]
 * LOG, when given, receives the CLOCK_MONOTONIC time (ns) at which the
 * present ended, as the line "stage first_frame NS". Like the editor, it
 * draws through the window's own framebuffer (shared-memory images on X11)
 * rather than probing for OpenGL first. */
#include <SDL.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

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
    struct timespec shown;
    clock_gettime(CLOCK_MONOTONIC, &shown);
    if (argc > 3) {
        FILE* log = fopen(argv[3], "w");
        if (log) {
            fprintf(log, "stage first_frame %lld\n", (long long)shown.tv_sec * 1000000000LL + shown.tv_nsec);
            fclose(log);
        }
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
