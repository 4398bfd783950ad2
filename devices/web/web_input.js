// The pointer and the keyboard in the page, the JavaScript side of
// web_input.cpp (linked into tamsel.js with --pre-js). The page's event
// handlers queue pointer states and keys here, in Module.device; the
// program takes them one at a time and, when there is nothing to take,
// waits (Asyncify) until a handler wakes it. Nothing runs while the editor
// waits: no timer, no animation frame.
//
// Every browser event becomes the editor's codes in one place: pointerState
// for the pointer, keyCodes for a key (the desktop's codes).
Module.input = (() => {
  let device = null;
  let screen = null; // {width, height, maxQueued, scanBase}: passed in by web_input.cpp

  // The control keys a prompt takes, as the desktop's character codes.
  const controlKeys = {Enter: 13, Backspace: 8, Tab: 9, Escape: 27};
  // Keys without a character: the PC's scan codes, which reach the prompt
  // as 0 and then the scan code.
  const scanCodes = {
    ArrowUp: 72, ArrowDown: 80, ArrowLeft: 75, ArrowRight: 77, Home: 71, End: 79, PageUp: 73, PageDown: 81,
    Insert: 82, Delete: 83, F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68,
    F11: 133, F12: 134,
  };

  // The editor's codes for a key value (KeyboardEvent.key), or null when
  // the editor has none for it.
  const keyCodes = (key) => {
    if (key in controlKeys) return [controlKeys[key]];
    if (key in scanCodes) return [0, screen.scanBase + scanCodes[key]];
    if (Array.from(key).length === 1) return [key.codePointAt(0)];
    return null;
  };

  // A pointer state as the program unpacks it: x in bits 0-9, y in bits
  // 10-18, the left button in bit 20. Outside the canvas the position is
  // clamped to its edge and the button counts as up.
  const pointerState = (e, canvas) => {
    const r = canvas.getBoundingClientRect();
    const fx = (e.clientX - r.left) / r.width, fy = (e.clientY - r.top) / r.height;
    const inside = fx >= 0 && fx < 1 && fy >= 0 && fy < 1;
    const x = Math.min(Math.max(Math.floor(fx * screen.width), 0), screen.width - 1);
    const y = Math.min(Math.max(Math.floor(fy * screen.height), 0), screen.height - 1);
    const left = device.pressed && inside ? 1 : 0;
    return x | (y << 10) | (left << 20);
  };

  const wake = () => {
    const w = device.wake;
    device.wake = null;
    if (w) w();
  };

  const queueKeys = (codes) => {
    if (!codes || device.keys.length + codes.length > screen.maxQueued) return;
    device.keys.push(...codes);
    wake();
  };

  // A left press on the canvas captures the pointer, so that a drag that
  // leaves the canvas is still followed and its release is seen.
  const pointer = (e) => {
    if (device.ended || !e.isPrimary) return;
    const canvas = device.canvas;
    if (e.pointerType === "touch" || e.pointerType === "pen") {
      device.touched = true;
      // No mouse events after it: their press would take the focus from
      // the key field that a prompt brings up.
      if (e.type === "pointerdown") e.preventDefault();
    }
    if (e.button === 0) {
      if (e.buttons & 1) {
        device.pressed = true;
        try {
          canvas.setPointerCapture(e.pointerId);
        } catch (error) {}
        canvas.focus({preventScroll: true});
      } else {
        device.pressed = false;
      }
    }
    if (e.type === "pointercancel" || e.type === "lostpointercapture") device.pressed = false;
    const state = pointerState(e, canvas);
    if (state === device.current && e.type === "pointermove") return;
    device.current = state;
    // While a prompt waits, the poll after it reads the state of then.
    if (device.prompt) return;
    const q = device.samples;
    // A long queue merges motion: the poll reads the current state anyway.
    if (q.length >= screen.maxQueued && ((q[q.length - 1] >> 20) & 1) === ((state >> 20) & 1))
      q[q.length - 1] = state;
    else
      q.push(state);
    wake();
  };

  // Keys typed while no prompt waits are dropped, and keep their meaning to
  // the browser; so do keys meant for another field of the page.
  const key = (e) => {
    if (device.ended || !device.prompt || e.isComposing) return;
    const target = e.target;
    if (target !== device.canvas && target !== document.body && target !== document.documentElement) return;
    const altGraph = e.getModifierState && e.getModifierState("AltGraph");
    if (e.metaKey || ((e.ctrlKey || e.altKey) && !altGraph)) return;
    const codes = keyCodes(e.key);
    if (!codes) return;
    // The prompt's keys stay in the page (Backspace, Enter, Tab, blank);
    // function keys keep their meaning to the browser as well.
    if (!/^F[0-9]+$/.test(e.key)) e.preventDefault();
    queueKeys(codes);
  };

  // The text field under the canvas (Module.keyField) for a device without
  // a keyboard: it brings up the on-screen keyboard while a prompt waits,
  // and what is typed into it reaches the prompt as the same keys.
  // Characters come as input (the on-screen keyboards send no usable key
  // events for them); Backspace and Enter as keys, or as input of their
  // kind when the field is empty.
  const watchField = (field) => {
    field.addEventListener("keydown", (e) => {
      if (device.ended || !device.prompt || e.isComposing) return;
      if (e.key === "Backspace" || e.key === "Enter") {
        e.preventDefault();
        queueKeys(keyCodes(e.key));
      }
    });
    field.addEventListener("beforeinput", (e) => {
      if (e.inputType === "deleteContentBackward") {
        e.preventDefault();
        if (device.prompt) queueKeys(keyCodes("Backspace"));
      } else if (e.inputType === "insertLineBreak" || e.inputType === "insertParagraph") {
        e.preventDefault();
        if (device.prompt) queueKeys(keyCodes("Enter"));
      }
    });
    // What the field holds goes to the prompt, once no word is being
    // composed (on-screen keyboards compose word by word).
    const flush = () => {
      const text = field.value;
      field.value = "";
      if (!device.prompt) return;
      for (const character of text) queueKeys(keyCodes(character));
    };
    field.addEventListener("input", (e) => {
      if (!e.isComposing) flush();
    });
    field.addEventListener("compositionend", flush);
    field.form && field.form.addEventListener("submit", (e) => e.preventDefault());
  };

  const showField = (shown) => {
    const field = Module.keyField;
    if (!field || field.hidden === !shown) return;
    field.hidden = !shown;
    if (shown) field.focus({preventScroll: true});
    if (Module.onKeyFieldChange) Module.onKeyFieldChange(shown);
  };

  return {
    start: (config) => {
      screen = config;
      device = Module.device;
      device.samples = []; // pointer states not yet taken by a poll, oldest first
      device.keys = []; // keys not yet taken by the prompt that waits
      device.current = 0; // the pointer's latest state
      device.pressed = false; // a left press began on the canvas and is held
      device.prompt = false; // a prompt waits for a key
      device.touched = window.matchMedia && window.matchMedia("(pointer: coarse)").matches;
      device.waiting = null; // what the program waits for now: "pointer", "key" or null
      device.wake = null;
      const canvas = device.canvas;
      for (const type of ["pointerdown", "pointermove", "pointerup", "pointercancel", "lostpointercapture"])
        canvas.addEventListener(type, pointer);
      canvas.addEventListener("contextmenu", (e) => e.preventDefault());
      window.addEventListener("keydown", key);
      if (Module.keyField) watchField(Module.keyField);
      canvas.focus({preventScroll: true});
    },

    takePointer: () => (device.samples.length ? device.samples.shift() : -1),
    currentPointer: () => device.current,
    takeKey: () => (device.keys.length ? device.keys.shift() : -1),
    dropKeys: () => {
      device.keys.length = 0;
    },

    promptWaits: (waits) => {
      device.prompt = waits;
      showField(waits && device.touched && !device.ended);
    },

    // Resolves when a handler wakes the program or, unless timeout < 0,
    // after `timeout` milliseconds.
    wait: async (timeout) => {
      device.waiting = device.prompt ? "key" : "pointer";
      await new Promise((resolve) => {
        let timer = 0;
        device.wake = () => {
          clearTimeout(timer);
          resolve();
        };
        if (timeout >= 0) {
          timer = setTimeout(() => {
            device.wake = null;
            resolve();
          }, timeout);
        }
      });
      device.waiting = null;
    },
  };
})();
