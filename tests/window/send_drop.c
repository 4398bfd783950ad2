/* Drops files on a window as a file manager does, through the X drag and
 * drop protocol (XDND, version 5): this program is the drag's source. It
 * owns the XdndSelection, sends the target XdndEnter (offering
 * text/uri-list), XdndPosition over the window's point (X, Y) and, once the
 * target answers XdndStatus, XdndDrop; it answers the target's request for
 * the selection with the files' file:// addresses and waits for
 * XdndFinished.
 * usage: send_drop WINDOW_ID X Y PATH... (PATH absolute, as file managers give it)
 * Exit status: 0 when the target took the drop (XdndFinished said so), 1
 * when it refused it or did not answer within 5 s, 2 on wrong usage. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <time.h>

static Display* display;
static Window source, target;

static void send_message(Atom type, long l1, long l2, long l3, long l4) {
    XEvent event = {0};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)source;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

/* The next event within the time left; 0 when the time is up. */
static int next_event(XEvent* event, double deadline) {
    while (!XPending(display)) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        double left = deadline - (now.tv_sec + now.tv_nsec / 1e9);
        if (left <= 0) return 0;
        int fd = ConnectionNumber(display);
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(fd, &ready);
        struct timeval wait = {(time_t)left, (suseconds_t)((left - (time_t)left) * 1e6)};
        select(fd + 1, &ready, NULL, NULL, &wait);
    }
    XNextEvent(display, event);
    return 1;
}

/* "%XX" for every byte of a path that an address cannot hold as it is. */
static void append_address(char* out, size_t size, const char* path) {
    size_t at = strlen(out);
    at += (size_t)snprintf(out + at, size - at, "file://");
    for (const unsigned char* p = (const unsigned char*)path; *p && at + 4 < size; ++p) {
        if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || strchr("/-_.~", *p))
            out[at++] = (char)*p;
        else
            at += (size_t)snprintf(out + at, size - at, "%%%02X", *p);
    }
    snprintf(out + at, size - at, "\r\n");
}

int main(int argc, char** argv) {
    if (argc < 5) {
        fprintf(stderr, "usage: send_drop WINDOW_ID X Y PATH...\n");
        return 2;
    }
    display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "send_drop: cannot open the X display\n");
        return 1;
    }
    target = (Window)strtoul(argv[1], NULL, 0);
    int x = atoi(argv[2]), y = atoi(argv[3]);
    static char addresses[65536];
    for (int k = 4; k < argc; ++k) append_address(addresses, sizeof addresses, argv[k]);

    Atom aware = XInternAtom(display, "XdndAware", False), selection = XInternAtom(display, "XdndSelection", False);
    Atom enter = XInternAtom(display, "XdndEnter", False), position = XInternAtom(display, "XdndPosition", False);
    Atom status = XInternAtom(display, "XdndStatus", False), drop = XInternAtom(display, "XdndDrop", False);
    Atom finished = XInternAtom(display, "XdndFinished", False), leave = XInternAtom(display, "XdndLeave", False);
    Atom copy = XInternAtom(display, "XdndActionCopy", False);
    Atom uri_list = XInternAtom(display, "text/uri-list", False);

    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* version = NULL;
    if (XGetWindowProperty(display, target, aware, 0, 1, False, AnyPropertyType, &type, &format, &count, &after,
                           &version) != Success ||
        count == 0) {
        fprintf(stderr, "send_drop: window 0x%lx takes no drops (no XdndAware)\n", (unsigned long)target);
        return 1;
    }
    long target_version = *(long*)version;
    XFree(version);
    long used = target_version < 5 ? target_version : 5;

    source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, selection, source, CurrentTime);
    Window child;
    int root_x = 0, root_y = 0;
    XTranslateCoordinates(display, target, DefaultRootWindow(display), x, y, &root_x, &root_y, &child);

    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    double deadline = now.tv_sec + now.tv_nsec / 1e9 + 5;
    send_message(enter, used << 24, (long)uri_list, 0, 0);
    send_message(position, 0, ((long)root_x << 16) | (root_y & 0xFFFF), CurrentTime, (long)copy);
    int dropped = 0;
    XEvent event;
    while (next_event(&event, deadline)) {
        if (event.type == ClientMessage && event.xclient.message_type == status && !dropped) {
            if (!(event.xclient.data.l[1] & 1)) {
                fprintf(stderr, "send_drop: the target does not accept the drop here\n");
                send_message(leave, 0, 0, 0, 0);
                return 1;
            }
            send_message(drop, 0, CurrentTime, 0, 0);
            dropped = 1;
        } else if (event.type == SelectionRequest) {
            XSelectionRequestEvent* request = &event.xselectionrequest;
            XEvent reply = {0};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = request->requestor;
            reply.xselection.selection = request->selection;
            reply.xselection.target = request->target;
            reply.xselection.time = request->time;
            reply.xselection.property = None;
            if (request->target == uri_list) {
                XChangeProperty(display, request->requestor, request->property, uri_list, 8, PropModeReplace,
                                (unsigned char*)addresses, (int)strlen(addresses));
                reply.xselection.property = request->property;
            }
            XSendEvent(display, request->requestor, False, NoEventMask, &reply);
            XFlush(display);
        } else if (event.type == ClientMessage && event.xclient.message_type == finished) {
            int taken = used < 5 || (event.xclient.data.l[1] & 1);
            XCloseDisplay(display);
            return taken ? 0 : 1;
        }
    }
    fprintf(stderr, "send_drop: no answer from the target within 5 s (%s)\n",
            dropped ? "dropped, not finished" : "no XdndStatus");
    return 1;
}
