/* Drives the editor's real window with XTEST input, as a user's mouse and
 * keyboard would, from one process: no program start per event, and each
 * event's send time noted on the same clock (CLOCK_MONOTONIC) as the timing
 * build's log.
 *
 * usage:
 *   drive_window wait PID          waits for the window of process PID and
 *                                  its first frame; prints its id and size
 *   drive_window run PID LOG NAME [PAINTS PICKS DRAG_SECONDS RATE GAP_MS EDITS UNDOS BOARDS DRAWINGS]
 *                                  loads block file NAME (LOAD FILE; "-":
 *                                  none), paints PAINTS cells of block 0 one
 *                                  click each, picks PICKS blocks, drags over
 *                                  the empty block 7 for DRAG_SECONDS at RATE
 *                                  motion events a second, reads the grid
 *                                  back, presses EDITS editing keys (H, V, R,
 *                                  Right, Up in turn) on block 1 and reads
 *                                  its grid back, runs the board BOARDS times,
 *                                  paints DRAWINGS cells in the standing
 *                                  preview's copies and DRAWINGS frames of a
 *                                  line drag, then paints UNDOS cells one click each,
 *                                  each followed by Ctrl+Z and Ctrl+Y, then
 *                                  quits the editor
 *                                  (QUIT, then Y); every event sent and the
 *                                  read-backs go to LOG
 *   drive_window quit PID          QUIT, then Y
 *
 * Positions are screen pixels (640 x 480); the window's scale and offset
 * are found from its size, as the backend lays the screen out. */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum { ScreenWidth = 640, ScreenHeight = 480 };

/* The editor's screen, as far as the benchmark needs it. */
enum {
    GridPitch = 10, /* cell (c, r) covers (10c+1, 10r+1)-(10c+9, 10r+9) */
    GridCells = 30,
    GreyLevel = 182,   /* the grid lines' colour channels */
    ThumbnailX = 320,  /* inside the block column */
    ThumbnailTop = 31, /* block b's thumbnail: y 31 + 31b .. 60 + 31b */
    BlockPitch = 31,
    BlockCount = 8,
    SwatchWidth = 40, /* colour k's swatch: x 40k .. 40k + 39, y 370 .. 420 */
    SwatchY = 390,
    QuitX = 475,
    QuitY = 231,
    LoadX = 475,
    LoadY = 200,
    PromptX1 = 301,
    PromptY1 = 283,
    PromptX2 = 619,
    PromptY2 = 350,
};
enum { PaintColour = 12, DragColour = 10, DragBlock = 7 };

static Display* dpy;
static Window win;
static int win_w, win_h, scale = 1, off_x, off_y; /* window layout */
static int root_x, root_y;                        /* the window's place on the root */
static FILE* log_file;

static void die(const char* format, ...) {
    va_list args;
    va_start(args, format);
    fprintf(stderr, "drive_window: ");
    vfprintf(stderr, format, args);
    fprintf(stderr, "\n");
    va_end(args);
    exit(1);
}

static long long now_ns(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static void sleep_until(long long t) {
    struct timespec ts = {t / 1000000000LL, t % 1000000000LL};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, NULL) == EINTR) {}
}

static void sleep_ms(double ms) { sleep_until(now_ns() + (long long)(ms * 1e6)); }

/* Windows vanish while SDL sets up; their errors are expected. */
static int ignore_x_error(Display* d, XErrorEvent* e) {
    (void)d;
    (void)e;
    return 0;
}

static int window_pid(Window w) {
    static Atom pid_atom = None;
    if (pid_atom == None) pid_atom = XInternAtom(dpy, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = NULL;
    int pid = -1;
    if (XGetWindowProperty(dpy, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data && count == 1 && format == 32)
        pid = (int)*(unsigned long*)data;
    if (data) XFree(data);
    return pid;
}

static void measure(void) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, win, &a)) die("the window is gone");
    win_w = a.width;
    win_h = a.height;
    int sx = win_w / ScreenWidth, sy = win_h / ScreenHeight;
    scale = sx < sy ? sx : sy;
    if (scale < 1) scale = 1;
    off_x = (win_w - ScreenWidth * scale) / 2;
    off_y = (win_h - ScreenHeight * scale) / 2;
    Window child;
    XTranslateCoordinates(dpy, win, DefaultRootWindow(dpy), 0, 0, &root_x, &root_y, &child);
}

/* The visible top-level window of process pid that can hold the screen. */
static void find_window(int pid) {
    long long deadline = now_ns() + 10000000000LL;
    while (now_ns() < deadline) {
        Window root_return, parent, *children = NULL;
        unsigned int n = 0;
        if (XQueryTree(dpy, DefaultRootWindow(dpy), &root_return, &parent, &children, &n)) {
            for (unsigned int i = 0; i < n; ++i) {
                XWindowAttributes a;
                if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable) continue;
                if (a.width < ScreenWidth || a.height < ScreenHeight || window_pid(children[i]) != pid) continue;
                win = children[i];
                XFree(children);
                measure();
                return;
            }
            if (children) XFree(children);
        }
        sleep_ms(20);
    }
    die("no visible window of process %d within 10 s", pid);
}

/* ---- reading the window back ---------------------------------------------------- */

static unsigned long screen_pixel(XImage* image, int x0, int y0, int x, int y) {
    return XGetPixel(image, off_x + x * scale + scale / 2 - x0, off_y + y * scale + scale / 2 - y0);
}

static unsigned long read_pixel(int x, int y) {
    XImage* image = XGetImage(dpy, win, off_x + x * scale, off_y + y * scale, 1, 1, AllPlanes, ZPixmap);
    if (!image) return ~0UL;
    unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return p;
}

static unsigned long grey(void) { return (unsigned long)GreyLevel << 16 | GreyLevel << 8 | GreyLevel; }

/* Waits until the start-up screen shows (a grid line in place). */
static void wait_first_frame(void) {
    long long deadline = now_ns() + 10000000000LL;
    while (now_ns() < deadline) {
        if ((read_pixel(0, 55) & 0xFFFFFF) == grey()) return;
        sleep_ms(10);
    }
    die("the start-up screen did not appear within 10 s");
}

static int prompt_shown(void) {
    int x = off_x + PromptX1 * scale, y = off_y + PromptY1 * scale;
    int w = (PromptX2 - PromptX1 + 1) * scale, h = (PromptY2 - PromptY1 + 1) * scale;
    XImage* image = XGetImage(dpy, win, x, y, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
    if (!image) return 0;
    int found = 0;
    for (int j = 0; j < h && !found; ++j)
        for (int i = 0; i < w && !found; ++i) found = (XGetPixel(image, i, j) & 0xFFFFFF) != 0;
    XDestroyImage(image);
    return found;
}

/* ---- input -------------------------------------------------------------------------- */

static const char* phase = "setup";

static void note(char kind, int x, int y, long long t) {
    if (log_file) fprintf(log_file, "event %s %c %d %d %lld\n", phase, kind, x, y, t);
}

/* Moves the pointer to the middle of screen pixel (x, y). */
static void move_to(int x, int y) {
    XTestFakeMotionEvent(dpy, -1, root_x + off_x + x * scale + scale / 2, root_y + off_y + y * scale + scale / 2,
                         CurrentTime);
    XFlush(dpy);
    note('m', x, y, now_ns());
}

static void button(int down, int x, int y) {
    XTestFakeButtonEvent(dpy, 1, down ? True : False, CurrentTime);
    XFlush(dpy);
    note(down ? 'd' : 'u', x, y, now_ns());
}

/* A left click at (x, y) with `gap_ms` between motion, press and release. */
static void click(int x, int y, double gap_ms) {
    move_to(x, y);
    sleep_ms(gap_ms);
    button(1, x, y);
    sleep_ms(gap_ms);
    button(0, x, y);
    sleep_ms(gap_ms);
}

static void key(KeySym symbol) {
    KeyCode code = XKeysymToKeycode(dpy, symbol);
    XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    XSync(dpy, False);
    sleep_ms(20);
}

/* Ctrl plus a letter, noted as event kind `kind` at the cell (x, y) it is
 * expected to redraw, at the moment the letter goes down. */
static void ctrl_key(KeySym symbol, char kind, int x, int y) {
    KeyCode ctrl = XKeysymToKeycode(dpy, XK_Control_L), code = XKeysymToKeycode(dpy, symbol);
    XTestFakeKeyEvent(dpy, ctrl, True, CurrentTime);
    XFlush(dpy);
    long long t = now_ns();
    XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    XFlush(dpy);
    note(kind, x, y, t);
    XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    XTestFakeKeyEvent(dpy, ctrl, False, CurrentTime);
    XFlush(dpy);
}

/* Clicks a menu button and waits for its prompt, so that the keys typed next
 * reach the prompt rather than a poll, which drops them. */
static void open_prompt(int x, int y, const char* what) {
    click(x, y, 100);
    long long deadline = now_ns() + 5000000000LL;
    while (!prompt_shown()) {
        if (now_ns() > deadline) die("the %s prompt did not appear within 5 s", what);
        sleep_ms(20);
    }
    sleep_ms(200);
}

static void quit_editor(void) {
    phase = "quit";
    XSetInputFocus(dpy, win, RevertToPointerRoot, CurrentTime);
    XSync(dpy, False);
    sleep_ms(100);
    open_prompt(QuitX, QuitY, "Quit");
    key(XK_y);
}

/* LOAD FILE with a name of letters and digits; waits for the prompt to go. */
static void load_file(const char* name) {
    phase = "setup";
    open_prompt(LoadX, LoadY, "LOAD FILE");
    for (const char* c = name; *c; ++c) {
        char text[2] = {*c, 0};
        key(XStringToKeysym(text));
    }
    key(XK_Return);
    long long deadline = now_ns() + 5000000000LL;
    while (prompt_shown()) {
        if (now_ns() > deadline) die("the LOAD FILE prompt was still there 5 s after Return");
        sleep_ms(20);
    }
}

/* ---- the measured runs ---------------------------------------------------------------- */

/* One click per cell, row by row. */
static void paint_cells(int count, double gap_ms) {
    phase = "paint";
    for (int i = 0; i < count; ++i) {
        int c = i % GridCells, r = i / GridCells % GridCells;
        click(GridPitch * c + GridPitch / 2, GridPitch * r + GridPitch / 2, gap_ms);
    }
}

/* Picks blocks 1, 2, ..., 7, 0, 1, ...: each pick changes the block, so each
 * redraws the grid. */
static void pick_blocks(int count, double gap_ms) {
    phase = "pick";
    for (int i = 0; i < count; ++i) {
        int block = (i + 1) % BlockCount;
        click(ThumbnailX, ThumbnailTop + BlockPitch * block + 15, gap_ms);
    }
}

/* Each of `count` cells painted with one click, then taken back with Ctrl+Z
 * and put again with Ctrl+Y, `gap_ms` * 4 apart. */
static void undo_cells(int count, double gap_ms) {
    for (int i = 0; i < count; ++i) {
        int c = i % GridCells, r = i / GridCells % GridCells;
        int x = GridPitch * c + GridPitch / 2, y = GridPitch * r + GridPitch / 2;
        phase = "setup";
        click(x, y, gap_ms);
        sleep_ms(gap_ms * 3);
        phase = "undo";
        ctrl_key(XK_z, 'z', x, y);
        sleep_ms(gap_ms * 4);
        ctrl_key(XK_y, 'y', x, y);
        sleep_ms(gap_ms * 4);
    }
}

/* The drag path: a snake over the grid, one screen pixel per event, along
 * rows y = 5, 15, 25, ... from x = 2 to 297 and back, stepping down a cell at
 * each end. Every position on it is distinct. */
enum { PathLeft = 2, PathRight = 297 };

static void path_point(int i, int* x, int* y) {
    int run = PathRight - PathLeft; /* steps along a row */
    int leg = run + GridPitch;      /* a row and the step down after it */
    int row = i / leg, k = i % leg;
    int y0 = GridPitch * row + GridPitch / 2;
    if (k <= run) {
        *x = row % 2 == 0 ? PathLeft + k : PathRight - k;
        *y = y0;
    } else {
        *x = row % 2 == 0 ? PathRight : PathLeft;
        *y = y0 + (k - run);
    }
}

static int drag(double seconds, double rate) {
    phase = "drag";
    int count = (int)(seconds * rate);
    /* The whole snake, up to the end of the last row. */
    int max_count = (GridCells - 1) * (PathRight - PathLeft + GridPitch) + (PathRight - PathLeft + 1);
    if (count > max_count) count = max_count;
    int x, y;
    path_point(0, &x, &y);
    phase = "setup";
    move_to(x, y);
    sleep_ms(20);
    phase = "drag";
    button(1, x, y);
    sleep_ms(20);
    long long period = (long long)(1e9 / rate), start = now_ns();
    for (int i = 1; i < count; ++i) {
        sleep_until(start + period * i);
        path_point(i, &x, &y);
        move_to(x, y);
    }
    sleep_ms(50);
    button(0, x, y);
    sleep_ms(100);
    return count;
}

/* The edits: EDITS presses of the editing keys in turn on block EditBlock,
 * each a press and a release `gap_ms` apart; the cycle's keys each change
 * nearly every cell of the benchmark's drawn blocks. */
enum { EditBlock = 1 };
static const KeySym edit_keys[] = {XK_h, XK_v, XK_r, XK_Right, XK_Up};
enum { EditKeyCount = sizeof edit_keys / sizeof edit_keys[0] };

static void edit_block(int count, double gap_ms) {
    phase = "setup";
    click(ThumbnailX, ThumbnailTop + BlockPitch * EditBlock + 15, gap_ms);
    move_to(ScreenWidth - 20, ScreenHeight - 20); /* off the grid: the readout stays blank */
    sleep_ms(50);
    phase = "edit";
    for (int i = 0; i < count; ++i) {
        KeyCode code = XKeysymToKeycode(dpy, edit_keys[i % EditKeyCount]);
        XTestFakeKeyEvent(dpy, code, True, CurrentTime);
        XFlush(dpy);
        note('k', i % EditKeyCount, 0, now_ns());
        sleep_ms(gap_ms);
        XTestFakeKeyEvent(dpy, code, False, CurrentTime);
        XFlush(dpy);
        sleep_ms(gap_ms);
    }
    sleep_ms(200);
}

/* A key pressed, noted as event kind `kind` (with `x` telling which) at the
 * moment it goes down, and released `gap_ms` later. */
static void noted_key(KeySym symbol, char kind, int x, double gap_ms) {
    KeyCode code = XKeysymToKeycode(dpy, symbol);
    XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    XFlush(dpy);
    note(kind, x, 0, now_ns());
    sleep_ms(gap_ms);
    XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    XFlush(dpy);
    sleep_ms(gap_ms);
}

/* The board: B and B again `count` times (each redraws the grid's whole
 * area), then with the board shown a click on each of its 100 places, twice
 * (with EditBlock, then the block after it: every click changes its place),
 * then `count` editing keys (Left and Down in turn) on the block that now
 * stands on every place, and B back to the grid. Every B is noted as kind
 * 'b', x 1 when it shows the board. */
enum { BoardSide = 10, PlaceSize = 30 };

static void board_runs(int count, double gap_ms) {
    phase = "setup";
    move_to(ScreenWidth - 20, ScreenHeight - 20);
    sleep_ms(50);
    phase = "board";
    for (int i = 0; i < 2 * count; ++i) noted_key(XK_b, 'b', i % 2 == 0, gap_ms);
    phase = "setup";
    noted_key(XK_b, 'b', 1, gap_ms);
    for (int pass = 0; pass < 2; ++pass) {
        phase = "setup";
        click(ThumbnailX, ThumbnailTop + BlockPitch * (EditBlock + pass) + 15, gap_ms);
        phase = "place";
        for (int k = 0; k < BoardSide * BoardSide; ++k)
            click(PlaceSize * (k % BoardSide) + PlaceSize / 2, PlaceSize * (k / BoardSide) + PlaceSize / 2, gap_ms);
    }
    phase = "setup";
    move_to(ScreenWidth - 20, ScreenHeight - 20);
    sleep_ms(50);
    phase = "boardedit";
    for (int i = 0; i < count; ++i) noted_key(i % 2 ? XK_Down : XK_Left, 'e', i % 2, gap_ms);
    sleep_ms(200);
    phase = "setup";
    noted_key(XK_b, 'b', 0, gap_ms);
}

/* A key pressed and released with Shift held around it. */
static void shifted_key(KeySym symbol, double gap_ms) {
    KeyCode shift = XKeysymToKeycode(dpy, XK_Shift_L), code = XKeysymToKeycode(dpy, symbol);
    XTestFakeKeyEvent(dpy, shift, True, CurrentTime);
    XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    XTestFakeKeyEvent(dpy, shift, False, CurrentTime);
    XFlush(dpy);
    sleep_ms(gap_ms);
}

static void hold_key(KeySym symbol, int down) {
    XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, symbol), down ? True : False, CurrentTime);
    XFlush(dpy);
    sleep_ms(20);
}

/* The drawing tools: with the preview standing (Shift+T) on block 0, `count`
 * clicks each on a cell of colour 0 in another of the nine copies (rows 10
 * on, which the paints left empty), so that every click paints a cell in
 * all nine; then Shift+T again, and on block 7 one line drag with L held
 * from cell (0, 0) whose far end moves `count` times among the cells near
 * the opposite corner, a cell per motion event `2 * gap_ms` apart, so that
 * every frame redraws a line across the whole grid. Block EditBlock + 1,
 * shown before, is shown again at the end. */
enum { PreviewCellSize = 3, PreviewCopy = 90, PreviewBlock = 0, LineBlock = 7 };

static void drawing_runs(int count, double gap_ms) {
    phase = "setup";
    click(ThumbnailX, ThumbnailTop + BlockPitch * PreviewBlock + 15, gap_ms);
    move_to(ScreenWidth - 20, ScreenHeight - 20);
    sleep_ms(50);
    shifted_key(XK_t, 100);
    phase = "preview";
    for (int k = 0; k < count; ++k) {
        int c = k % GridCells, r = GridCells / 3 + k / GridCells % (2 * GridCells / 3), copy = k % 9;
        click(PreviewCopy * (copy % 3) + PreviewCellSize * c + 1, PreviewCopy * (copy / 3) + PreviewCellSize * r + 1,
              gap_ms);
    }
    phase = "setup";
    move_to(ScreenWidth - 20, ScreenHeight - 20);
    sleep_ms(50);
    shifted_key(XK_t, 100);
    click(ThumbnailX, ThumbnailTop + BlockPitch * LineBlock + 15, gap_ms);
    move_to(GridPitch / 2, GridPitch / 2);
    sleep_ms(20);
    hold_key(XK_l, 1);
    button(1, GridPitch / 2, GridPitch / 2);
    sleep_ms(20);
    phase = "line";
    for (int k = 0; k < count; ++k) {
        /* (29, 29), (29, 28), (28, 29), (29, 27), (27, 29), ... (29, 25), (25, 29), then again. */
        int step = k % 9, off = (step + 1) / 2;
        int c = GridCells - 1 - (step % 2 == 0 ? off : 0), r = GridCells - 1 - (step % 2 == 1 ? off : 0);
        move_to(GridPitch * c + GridPitch / 2, GridPitch * r + GridPitch / 2);
        sleep_ms(2 * gap_ms);
    }
    phase = "setup";
    button(0, GridPitch * (GridCells - 1) + GridPitch / 2, GridPitch * (GridCells - 1) + GridPitch / 2);
    sleep_ms(20);
    hold_key(XK_l, 0);
    click(ThumbnailX, ThumbnailTop + BlockPitch * (EditBlock + 1) + 15, gap_ms);
    sleep_ms(100);
}

/* The shown block's cells as the window shows them, one line each: the
 * colour at the middle of the cell. */
static void log_edited_grid(void) {
    int x0 = off_x, y0 = off_y, w = (GridPitch * GridCells) * scale, h = (GridPitch * GridCells) * scale;
    XImage* image = XGetImage(dpy, win, x0, y0, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
    if (!image) die("cannot read the window back");
    for (int c = 0; c < GridCells; ++c)
        for (int r = 0; r < GridCells; ++r)
            fprintf(log_file, "editcell %d %d %06lx\n", c, r,
                    screen_pixel(image, x0, y0, GridPitch * c + 5, GridPitch * r + 5) & 0xFFFFFF);
    XDestroyImage(image);
}

/* Reads the grid back and compares each cell with what the drag's path
 * crossed: painted in the drag colour where it crossed, black elsewhere. */
static int check_grid(int path_length) {
    static char crossed[GridCells][GridCells];
    memset(crossed, 0, sizeof crossed);
    for (int i = 0; i < path_length; ++i) {
        int x, y;
        path_point(i, &x, &y);
        crossed[y / GridPitch][x / GridPitch] = 1;
    }
    int x0 = off_x, y0 = off_y, w = ScreenWidth * scale, h = (SwatchY + 1) * scale;
    XImage* image = XGetImage(dpy, win, x0, y0, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
    if (!image) die("cannot read the window back");
    unsigned long paint = screen_pixel(image, x0, y0, SwatchWidth * DragColour + SwatchWidth / 2, SwatchY) & 0xFFFFFF;
    int expected = 0, painted = 0, missing = 0, stray = 0;
    for (int r = 0; r < GridCells; ++r) {
        for (int c = 0; c < GridCells; ++c) {
            int ok = 1;
            for (int dy = 1; dy <= 9 && ok; ++dy)
                for (int dx = 1; dx <= 9 && ok; ++dx) {
                    unsigned long p = screen_pixel(image, x0, y0, GridPitch * c + dx, GridPitch * r + dy) & 0xFFFFFF;
                    ok = p == (crossed[r][c] ? paint : 0);
                }
            expected += crossed[r][c];
            if (crossed[r][c] && ok) ++painted;
            if (crossed[r][c] && !ok) {
                ++missing;
                if (log_file) fprintf(log_file, "missing %d %d\n", c, r);
            }
            if (!crossed[r][c] && !ok) {
                ++stray;
                if (log_file) fprintf(log_file, "stray %d %d\n", c, r);
            }
        }
    }
    XDestroyImage(image);
    if (log_file)
        fprintf(log_file, "grid crossed %d painted %d missing %d stray %d colour %06lx\n", expected, painted, missing,
                stray, paint);
    return missing == 0 && stray == 0;
}

static void open_display(void) {
    dpy = XOpenDisplay(NULL);
    if (!dpy) die("cannot open the display");
    int event_base, error_base, major, minor;
    if (!XTestQueryExtension(dpy, &event_base, &error_base, &major, &minor)) die("the X server has no XTEST extension");
    XSetErrorHandler(ignore_x_error);
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr,
                "usage: %s wait|run|quit PID [LOG NAME PAINTS PICKS DRAG_SECONDS RATE GAP_MS EDITS UNDOS"
                " BOARDS DRAWINGS]\n",
                argv[0]);
        return 2;
    }
    const char* command = argv[1];
    int pid = atoi(argv[2]);
    open_display();
    find_window(pid);
    wait_first_frame();

    if (strcmp(command, "wait") == 0) {
        printf("window %lu %d %d scale %d offset %d %d\n", win, win_w, win_h, scale, off_x, off_y);
        return 0;
    }
    if (strcmp(command, "quit") == 0) {
        quit_editor();
        return 0;
    }
    if (strcmp(command, "run") != 0 || argc < 5) {
        fprintf(stderr, "drive_window: unknown command %s\n", command);
        return 2;
    }
    const char* load_name = argv[4];
    int paints = argc > 5 ? atoi(argv[5]) : 300;
    int picks = argc > 6 ? atoi(argv[6]) : 300;
    double drag_seconds = argc > 7 ? atof(argv[7]) : 3;
    double rate = argc > 8 ? atof(argv[8]) : 1000;
    double gap_ms = argc > 9 ? atof(argv[9]) : 5;
    int edits = argc > 10 ? atoi(argv[10]) : 0;
    int undos = argc > 11 ? atoi(argv[11]) : 0;
    int boards = argc > 12 ? atoi(argv[12]) : 0;
    int drawings = argc > 13 ? atoi(argv[13]) : 0;
    log_file = fopen(argv[3], "w");
    if (!log_file) die("cannot write %s", argv[3]);
    fprintf(log_file, "window %d %d scale %d offset %d %d at %d %d\n", win_w, win_h, scale, off_x, off_y, root_x,
            root_y);

    /* SDL drops a click that comes within a few milliseconds of the window
     * gaining the keyboard focus (the click that focused it). */
    XSetInputFocus(dpy, win, RevertToPointerRoot, CurrentTime);
    XSync(dpy, False);
    sleep_ms(100);
    if (strcmp(load_name, "-") != 0) load_file(load_name);
    click(SwatchWidth * PaintColour + SwatchWidth / 2, SwatchY, gap_ms);
    paint_cells(paints, gap_ms);
    pick_blocks(picks, gap_ms);
    phase = "setup";
    click(ThumbnailX, ThumbnailTop + BlockPitch * DragBlock + 15, gap_ms);
    click(SwatchWidth * DragColour + SwatchWidth / 2, SwatchY, gap_ms);
    int path_length = drag(drag_seconds, rate);
    sleep_ms(200);
    int grid_ok = check_grid(path_length);
    if (edits > 0) {
        edit_block(edits, gap_ms > 5 ? gap_ms : 5);
        log_edited_grid();
    }
    if (boards > 0) board_runs(boards, gap_ms > 5 ? gap_ms : 5);
    if (drawings > 0) drawing_runs(drawings, gap_ms > 5 ? gap_ms : 5);
    phase = "setup";
    click(SwatchWidth * PaintColour + SwatchWidth / 2, SwatchY, gap_ms);
    undo_cells(undos, gap_ms);
    fflush(log_file);
    quit_editor();
    fclose(log_file);
    return grid_ok ? 0 : 3;
}
