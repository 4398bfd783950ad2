// The page's canvas as the display, the JavaScript side of web_display.cpp
// (linked into tamsel.js with --pre-js). The program's pixels (a view of
// its memory) are pushed into the canvas a rectangle at a time.
Module.display = {
  // Takes the page's canvas with a 2D context as the display; false when
  // the page has none.
  open: (pixels) => {
    const canvas = Module.canvas;
    const context = canvas && canvas.getContext && canvas.getContext("2d", {alpha: false});
    if (!context) return false;
    const device = (Module.device = Module.device || {});
    Object.assign(device, {canvas, context, pixels, image: null, presents: 0, pushedPixels: 0});
    return true;
  },

  // The canvas becomes width x height pixels; the page lays it out again.
  size: (width, height) => {
    const canvas = Module.device.canvas;
    canvas.width = width;
    canvas.height = height;
    if (Module.onScreenSize) Module.onScreenSize(width, height);
  },

  // Pushes `count` rectangles (inclusive int16 corners x1, y1, x2, y2, at
  // the byte address `rects`) of the picture into the canvas.
  putRects: (rects, count) => {
    const device = Module.device;
    const canvas = device.canvas;
    const image = device.image;
    if (!image || image.data.buffer !== HEAPU8.buffer || image.width !== canvas.width ||
        image.height !== canvas.height) {
      const bytes = new Uint8ClampedArray(HEAPU8.buffer, device.pixels, canvas.width * canvas.height * 4);
      device.image = new ImageData(bytes, canvas.width, canvas.height);
    }
    for (let i = 0, at = rects >> 1; i < count; ++i, at += 4) {
      const x1 = HEAP16[at], y1 = HEAP16[at + 1], x2 = HEAP16[at + 2], y2 = HEAP16[at + 3];
      device.context.putImageData(device.image, 0, 0, x1, y1, x2 - x1 + 1, y2 - y1 + 1);
      device.pushedPixels += (x2 - x1 + 1) * (y2 - y1 + 1);
    }
    device.presents += 1;
    if (device.firstFrame === undefined) device.firstFrame = performance.now();
  },

  showPointer: (shown) => {
    Module.device.canvas.style.cursor = shown ? "default" : "none";
  },

  // The program has ended: the page stops asking before it is left and
  // offers a new start.
  ended: (status) => {
    const device = (Module.device = Module.device || {});
    device.ended = true;
    if (device.canvas) device.canvas.style.cursor = "default";
    if (Module.onProgramEnd) Module.onProgramEnd(status);
  },
};
