// The pointer and the keyboard in the page, the JavaScript side of
// web_input.cpp (linked into tamsel.js with --pre-js). The page's event
// handlers queue pointer states and keys here, in Module.device; the
// program takes them one at a time and, when there is nothing to take,
// waits (Asyncify) until a handler wakes it. Nothing runs while the editor
// waits (no animation frame), but the one timer of a wait the editor cut
// short (platform_wake_within).
//
// Every browser event becomes the editor's codes in one place: pointerState
// for the pointer, keyCodes for a key a prompt takes (the desktop's codes),
// commandCode for a key pressed while no prompt waits, and the clipboard's
// events for Ctrl+C, Ctrl+X and Ctrl+V.
Module.input = (() => {
  let device = null;
  let screen = null; // {width, height, maxQueued, scanBase, extended}: passed in by web_input.cpp

  // The control keys a prompt takes, as the desktop's character codes.
  const controlKeys = {Enter: 13, Backspace: 8, Tab: 9, Escape: 27};
  // Keys without a character: the PC's scan codes, which reach the prompt
  // as 0 and then the scan code.
  const scanCodes = {
    ArrowUp: 72, ArrowDown: 80, ArrowLeft: 75, ArrowRight: 77, Home: 71, End: 79, PageUp: 73, PageDown: 81,
    Insert: 82, Delete: 83, F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68,
    F11: 133, F12: 134,
  };

  const EscapeScanCode = 1;

  // The editor's codes for a key value (KeyboardEvent.key), or null when
  // the editor has none for it.
  const keyCodes = (key) => {
    if (key in controlKeys) return [controlKeys[key]];
    if (key in scanCodes) return [0, screen.scanBase + scanCodes[key]];
    if (Array.from(key).length === 1) return [key.codePointAt(0)];
    return null;
  };

  // The modifier keys held, as the editor's bits (ModifierShift = 1,
  // ModifierCtrl = 2).
  const modifiers = (e) => (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0);

  // A pointer state as the program unpacks it: x in bits 0-9, y in bits
  // 10-18, the left button in bit 20, the right one in bit 21, the
  // modifiers in bits 22-23. Outside the canvas the position is clamped to
  // its edge and the buttons count as up.
  const pointerState = (e, canvas) => {
    const armed = device.armedPress;
    const r = canvas.getBoundingClientRect();
    const fx = (e.clientX - r.left) / r.width, fy = (e.clientY - r.top) / r.height;
    const inside = fx >= 0 && fx < 1 && fy >= 0 && fy < 1;
    const x = Math.min(Math.max(Math.floor(fx * screen.width), 0), screen.width - 1);
    const y = Math.min(Math.max(Math.floor(fy * screen.height), 0), screen.height - 1);
    const left = device.pressed && inside ? 1 : 0;
    const right = device.rightPressed && inside ? 1 : 0;
    const mods = modifiers(e) | (armed ? armed.mods : 0);
    return x | (y << 10) | (left << 20) | (right << 21) | (mods << 22);
  };

  // A key pressed while no prompt waits, as the editor's command key code:
  // a letter in lower case whatever Shift says (the layout's letter, or the
  // key's place on a layout without Latin letters), a digit of the main
  // row by its place, or extended + the scan code of a key without a
  // character; null for the rest.
  const commandCode = (e) => {
    if (/^[a-z]$/i.test(e.key)) return e.key.toLowerCase().charCodeAt(0);
    const place = /^(?:Key([A-Z])|Digit([0-9]))$/.exec(e.code || "");
    if (place && (place[2] || !/^[\x00-\x7f]$/.test(e.key))) return (place[1] || place[2]).toLowerCase().charCodeAt(0);
    if (e.key in scanCodes) return screen.extended + scanCodes[e.key];
    // Escape has a character for a prompt; as a command key (it drops a
    // line or rectangle being dragged) its scan code, as on the desktop.
    if (e.key === "Escape") return screen.extended + EscapeScanCode;
    return null;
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

  // A command key as the program unpacks it: the code in bits 0-8, the
  // modifiers in bits 9-10, pressed in bit 11. The poll that waits ends
  // (commandNews), so that the editor takes the key at once.
  const queueCommand = (code, mods, pressed) => {
    if (device.commandKeys.length >= screen.maxQueued) return;
    device.commandKeys.push(code | (mods << 9) | ((pressed ? 1 : 0) << 11));
    device.commandNews = true;
    wake();
  };

  // The command keys pressed and not yet released: released for the editor
  // when the page loses the keyboard, as the desktop does, so that a key
  // held to show something (T) never stays down.
  const held = new Set();
  const releaseHeld = () => {
    for (const code of held) queueCommand(code, 0, false);
    held.clear();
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
    if (e.button === 0 || e.button === 2) {
      const bit = e.button === 0 ? 1 : 2;
      const down = (e.buttons & bit) !== 0;
      // A button of the page's bar armed this press (armTaps): it takes
      // the held key, the modifiers or the right button of its key.
      if (down && e.button === 0 && device.armed && !device.prompt && !device.armedPress) startArmedPress();
      const armed = device.armedPress;
      // A press that spans two taps (the palette's Swap, Copy and Ramp):
      // its first lift keeps the button down, and the second tap carries
      // the press to its own place and lets it go there, as a drag from
      // one swatch to the other would.
      if (armed && armed.span && !down && !armed.again) armed.lifted = true;
      else if (e.button === 0 && armed && armed.right) device.rightPressed = down;
      else if (e.button === 0) device.pressed = down;
      else device.rightPressed = down;
      if (armed && armed.span && armed.lifted && down) armed.again = true;
      if (down) {
        try {
          canvas.setPointerCapture(e.pointerId);
        } catch (error) {}
        // While a prompt waits the text field keeps the focus, so that a
        // phone's on-screen keyboard stays up.
        if (!device.prompt || !Module.keyField || Module.keyField.hidden) canvas.focus({preventScroll: true});
      }
    }
    const spanning = device.armedPress && device.armedPress.span && !device.armedPress.again;
    const ends = !spanning && (e.type === "pointercancel" || e.type === "lostpointercapture");
    if (ends) device.pressed = device.rightPressed = false;
    const state = pointerState(e, canvas);
    const released = !spanning && device.armedPress && (ends || (e.type === "pointerup" && e.button === 0));
    if (state === device.current && e.type === "pointermove") return;
    device.current = state;
    // While a prompt waits, the poll after it reads the state of then.
    if (!device.prompt) {
      const q = device.samples;
      // A long queue merges motion: the poll reads the current state anyway.
      if (q.length >= screen.maxQueued && q[q.length - 1] >> 20 === state >> 20)
        q[q.length - 1] = state;
      else
        q.push(state);
      wake();
    }
    if (released) endArmedPress();
  };

  // The bar's buttons that wait for a tap (index.html): the next presses on
  // the canvas are given as their key would give them: with modifiers held
  // (Shift: fill), as the right button (pick), or with a command key held
  // from before the press to after the release (L: a line). `asked.taps` presses
  // in all, then `done` is called; arming again replaces it, null disarms.
  const armTaps = (asked) => {
    if (!device) return;
    const before = device.armed;
    device.armed = asked ? {right: !!asked.right, mods: asked.mods || 0, hold: asked.hold === undefined ? null : asked.hold,
                           holdMods: asked.holdMods || 0, taps: asked.taps || 1, span: !!asked.span,
                           done: asked.done || null}
                        : null;
    // A press waiting for its second tap is let go where it is: the
    // editor takes it as a release on the first swatch, only its pick.
    const waiting = device.armedPress;
    if (before && waiting === before && before.span && !before.again) {
      device.pressed = device.rightPressed = false;
      device.current &= ~(3 << 20);
      device.samples.push(device.current);
      wake();
      device.armedPress = null;
      if (before.done) before.done(false);
      return;
    }
    if (before && before !== device.armed && before.done && !device.armedPress) before.done(false);
  };

  const startArmedPress = () => {
    const armed = device.armed;
    device.armedPress = armed;
    // Before the press's own state, so that the poll that sees the press
    // knows the key held.
    if (armed.hold !== null) queueCommand(armed.hold, armed.holdMods, true);
  };

  const endArmedPress = () => {
    const armed = device.armedPress;
    device.armedPress = null;
    if (armed.hold !== null) queueCommand(armed.hold, armed.holdMods, false);
    if (--armed.taps > 0) return;
    if (device.armed === armed) device.armed = null;
    if (armed.done) armed.done(true);
  };

  // A button of the bar that is a key: pressed and released, as the
  // keyboard gives it; nothing while a prompt waits (keys go to the prompt
  // then) or after the end.
  const pressKey = (code, mods) => {
    if (!device || device.ended || device.prompt) return false;
    queueCommand(code, mods, true);
    queueCommand(code, mods, false);
    return true;
  };

  // Keys meant for another field of the page keep their meaning there.
  const forCanvas = (e) => {
    const target = e.target;
    return target === device.canvas || target === document.body || target === document.documentElement;
  };

  // Keys typed while a prompt waits go to the prompt; otherwise they are
  // the editor's command keys (pressed, and released again).
  const key = (e) => {
    if (device.ended || e.isComposing || !forCanvas(e)) return;
    if (!device.prompt) {
      commandKey(e);
      return;
    }
    const altGraph = e.getModifierState && e.getModifierState("AltGraph");
    if (e.metaKey || ((e.ctrlKey || e.altKey) && !altGraph)) return;
    const codes = keyCodes(e.key);
    if (!codes) return;
    // The prompt's keys stay in the page (Backspace, Enter, Tab, blank);
    // function keys keep their meaning to the browser as well.
    if (!/^F[0-9]+$/.test(e.key)) e.preventDefault();
    queueKeys(codes);
  };

  // Ctrl+C, Ctrl+X and Ctrl+V are left to the browser, which then sends
  // copy, cut or paste (clipboard below): only there may a page write or
  // read the clipboard. Keys with Alt or Meta are the browser's or the
  // desktop's. The keys the editor takes stay in the page (an arrow key
  // would scroll it, F1 open the browser's help); the rest keep their
  // meaning (Ctrl+R, Ctrl+W, Ctrl+T, F5, ...).
  const editorKeys = /^(?:[hvrtzylu]|Arrow(?:Up|Down|Left|Right)|Delete|F1)$/i;
  const commandKey = (e) => {
    if (e.altKey || e.metaKey) return;
    const code = commandCode(e);
    if (code === null || (e.ctrlKey && /^[cxv]$/i.test(e.key))) return;
    if (editorKeys.test(e.key) && (!e.ctrlKey || /^[zy]$/i.test(e.key))) e.preventDefault();
    held.add(code);
    queueCommand(code, modifiers(e), true);
  };

  // A release is the editor's whenever the press was, whatever has the
  // focus or is held by then.
  const keyUp = (e) => {
    if (device.ended || e.isComposing) return;
    const code = commandCode(e);
    if (code === null || !held.has(code)) return;
    held.delete(code);
    queueCommand(code, modifiers(e), false);
  };

  // The clipboard. A page may read or write it only in the browser's
  // copy, cut and paste events (Ctrl+C, Ctrl+X, Ctrl+V, or the browser's
  // menu), so these, while the canvas has the focus and no prompt waits,
  // become the editor's Ctrl+C, Ctrl+X and Ctrl+V:
  // - paste: its text is kept as the desktop's clipboard (readClipboard),
  //   then Ctrl+V is queued;
  // - copy and cut: Ctrl+C or Ctrl+X is queued, the event is held open,
  //   and the text the editor then writes (writeClipboard) goes into the
  //   event's clipboardData. The program wakes in the promise jobs that
  //   run right after this handler, before the browser finishes the event,
  //   so its text is normally in time; when it is not (the editor was
  //   busy), the text is written through navigator.clipboard instead.
  // The page keeps the last text it read or wrote as well, for a paste
  // while the browser offers no text.
  const clipboardOurs = () => {
    if (device.ended || device.prompt) return false;
    const active = document.activeElement;
    if (active === device.canvas) return true;
    // No element has the focus: the editor's, unless text of the page is
    // selected (the user copies that).
    const selection = window.getSelection && window.getSelection();
    return (!active || active === document.body) && (!selection || selection.isCollapsed);
  };

  const clipboardEvent = (e) => {
    if (!clipboardOurs()) return;
    e.preventDefault();
    const code = {copy: 99, cut: 120, paste: 118}[e.type];
    if (e.type === "paste") {
      const text = e.clipboardData ? e.clipboardData.getData("text/plain") : "";
      device.clipboard = text || null;
    } else {
      device.clipboardEvent = e;
    }
    queueCommand(code, 2, true);
  };

  // The text field under the canvas (Module.keyField) for a device without
  // a keyboard: it brings up the on-screen keyboard while a prompt waits,
  // and what is typed into it reaches the prompt as the same keys.
  // Characters come as input (the on-screen keyboards send no usable key
  // events for them); Backspace and Enter as keys, or as input of their
  // kind when the field is empty; Escape (a keyboard attached to a tablet)
  // as a key.
  const watchField = (field) => {
    field.addEventListener("keydown", (e) => {
      if (device.ended || !device.prompt || e.isComposing) return;
      if (e.key === "Backspace" || e.key === "Enter" || e.key === "Escape") {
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
      device.rightPressed = false; // the same for the right button
      device.commandKeys = []; // command keys not yet taken by the editor, oldest first
      device.commandNews = false; // a command key came since a poll last looked
      device.clipboard = null; // the clipboard's text as the page last read or wrote it
      device.clipboardEvent = null; // a copy or cut waiting for the editor's text
      device.clipboardWritten = null; // how the last text reached the clipboard: "event" or "clipboard"
      device.prompt = false; // a prompt waits for a key
      device.armed = null; // what the bar's armed button makes of the next presses on the canvas, or null
      device.armedPress = null; // the armed press now held on the canvas, or null
      device.touched = window.matchMedia && window.matchMedia("(pointer: coarse)").matches;
      device.waiting = null; // what the program waits for now: "pointer", "key" or null
      device.wake = null;
      const canvas = device.canvas;
      for (const type of ["pointerdown", "pointermove", "pointerup", "pointercancel", "lostpointercapture"])
        canvas.addEventListener(type, pointer);
      canvas.addEventListener("contextmenu", (e) => e.preventDefault());
      window.addEventListener("keydown", key);
      window.addEventListener("keyup", keyUp);
      window.addEventListener("blur", releaseHeld);
      for (const type of ["copy", "cut", "paste"]) document.addEventListener(type, clipboardEvent);
      if (Module.keyField) watchField(Module.keyField);
      // Files dropped on the canvas (web_drops.js).
      Module.drops.start(canvas);
      canvas.focus({preventScroll: true});
    },

    // The bar's buttons (index.html): a key by its name (a letter, or a
    // key without a character such as ArrowUp, F1), pressed and released;
    // the next taps armed.
    commandFor: (name) => (name in scanCodes ? screen.extended + scanCodes[name] : name.toLowerCase().charCodeAt(0)),
    pressKey,
    armTaps,
    // The bar's Paste: the browser's clipboard read first where the browser
    // allows it (it may ask), then Ctrl+V as the keyboard's paste gives it;
    // otherwise the text the page last read or wrote.
    paste: async () => {
      if (!device || device.ended || device.prompt) return;
      try {
        if (navigator.clipboard && navigator.clipboard.readText) {
          const text = await navigator.clipboard.readText();
          if (text) device.clipboard = text;
        }
      } catch (error) {}
      if (!device.prompt) queueCommand(118, 2, true);
    },
    promptWaiting: () => !!device && device.prompt,

    takePointer: () => (device.samples.length ? device.samples.shift() : -1),
    currentPointer: () => device.current,
    takeKey: () => (device.keys.length ? device.keys.shift() : -1),
    takeCommandKey: () => (device.commandKeys.length ? device.commandKeys.shift() : -1),
    // Something for the poll other than the pointer came (a drop): the poll
    // that waits ends, as for a command key.
    newsForPoll: () => {
      device.commandNews = true;
      wake();
    },
    // Whether a command key came since the last call.
    takeCommandNews: () => {
      const news = device.commandNews;
      device.commandNews = false;
      return news;
    },

    // The clipboard's text, or null when the page knows none.
    readClipboard: () => device.clipboard,
    writeClipboard: (text) => {
      device.clipboard = text;
      const e = device.clipboardEvent;
      device.clipboardEvent = null;
      if (e && e.eventPhase !== Event.NONE && e.clipboardData) {
        e.clipboardData.setData("text/plain", text);
        device.clipboardWritten = "event";
      } else if (navigator.clipboard && navigator.clipboard.writeText) {
        navigator.clipboard.writeText(text).then(() => (device.clipboardWritten = "clipboard"), () => {});
      }
    },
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
