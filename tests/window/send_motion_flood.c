/* Moves the real pointer (XTEST) back and forth between two pixels of a
 * window COUNT times as fast as the X server takes it, as a mouse that
 * reports far faster than any program polls.
 * usage: send_motion_flood WINDOW_ID COUNT X1 Y1 X2 Y2
 * X1..Y2 are window pixels. Returns once the server has handled every
 * motion. */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    if (argc != 7) {
        fprintf(stderr, "usage: send_motion_flood WINDOW_ID COUNT X1 Y1 X2 Y2\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "send_motion_flood: cannot open the X display\n");
        return 1;
    }
    int event_base, error_base, major, minor;
    if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
        fprintf(stderr, "send_motion_flood: the X server has no XTEST\n");
        return 1;
    }
    Window window = (Window)strtoul(argv[1], NULL, 0);
    long count = strtol(argv[2], NULL, 10);
    int x[2] = {atoi(argv[3]), atoi(argv[5])}, y[2] = {atoi(argv[4]), atoi(argv[6])};
    int root_x[2], root_y[2];
    Window child;
    for (int i = 0; i < 2; ++i) {
        if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), x[i], y[i], &root_x[i], &root_y[i],
                                   &child)) {
            fprintf(stderr, "send_motion_flood: window %s is not on the default screen\n", argv[1]);
            return 1;
        }
    }
    for (long i = 0; i < count; ++i) {
        XTestFakeMotionEvent(display, -1, root_x[i & 1], root_y[i & 1], CurrentTime);
        if (i % 1000 == 999) XFlush(display);
    }
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
