// The page is the terminal of a PC-9801: it runs chatbot or babybot, compiled
// to WebAssembly, in the raw mode (a Shift_JIS locale), shows the CP932
// stream they write, and sends them what the user types, a line at a time,
// as CP932.  Start reading at `start`.
"use strict";

(function () {
  // The PC-9801's eight colours, in the order of the ANSI colour numbers.
  const theme = {
    background: "#000000", foreground: "#e6e6e6", cursor: "#e6e6e6",
    black: "#000000", red: "#ff4040", green: "#40ff40", yellow: "#ffff40",
    blue: "#6060ff", magenta: "#ff40ff", cyan: "#40ffff", white: "#ffffff",
  };

  const term = new Terminal({
    cols: 80, rows: 25, theme, cursorBlink: true, scrollback: 1000,
    fontFamily: '"IPAGothic", "Noto Sans Mono CJK JP", "MS Gothic", "Osaka-Mono", monospace',
    fontSize: 16,
  });
  term.open(document.getElementById("screen"));

  const screen = document.getElementById("screen");
  const status = document.getElementById("status");
  const endButton = document.getElementById("end");

  // What the page knows of the conversation; the browser test reads it.
  const state = window.chatterbots = {
    transcript: [],   // every byte the program wrote, in order
    running: false,
    status: null,     // the exit status once it has ended
    program: null,
  };

  // --- Output: the PC-9801 controls, then CP932 to text ---------------------

  // As a PC-9801 console means them, on a VT terminal.
  const translations = {
    "\x1b[2J": "\x1b[2J\x1b[H",  // clear screen, and the cursor home
    "\x1b[>5h": "\x1b[?25l",     // hide cursor
    "\x1b[>5l": "\x1b[?25h",     // show cursor
    "\x1b[>1h": "", "\x1b[>1l": "",  // function-key line: nothing on a VT
    "\x1b[>3h": "", "\x1b[>3l": "",  // 20 or 25 lines: nothing on a VT
  };
  let decoder = new TextDecoder("shift_jis");
  let sequence = null;  // an escape sequence being collected, as bytes

  function show(bytes) {
    const out = [];
    const flush = () => { if (out.length) { term.write(decoder.decode(new Uint8Array(out), { stream: true })); out.length = 0; } };
    const text = (s) => { for (const c of s) out.push(c.charCodeAt(0)); };
    for (const b of bytes) {
      if (sequence) {
        sequence.push(b);
        const done = sequence.length === 2 ? b !== 0x5b : (b >= 0x40 && b <= 0x7e);
        const broken = sequence.length > 2 && (b < 0x20 || b > 0x7e);
        if (done || broken || sequence.length > 32) {
          const s = String.fromCharCode(...sequence);
          sequence = null;
          text(s in translations ? translations[s] : s);
        }
        continue;
      }
      if (b === 0x1b) sequence = [b];
      else if (b === 0x0c) text("\x1b[C");  // cursor right
      else if (b === 0x1e) text("\x1b[H");  // cursor home
      else if (b === 0x07) { flush(); bell(); }
      else out.push(b);
    }
    flush();
  }

  function bell() {
    screen.classList.add("bell");
    setTimeout(() => screen.classList.remove("bell"), 150);
  }

  // --- Input: a terminal's line discipline ----------------------------------

  let line = [];        // the characters typed on the current line
  let typed = [];       // CP932 bytes of finished lines, not yet read
  let waiting = null;   // the program's read, while it waits
  let ended = false;    // the user closed the conversation

  // East Asian wide characters take two columns to rub out.
  const wide = (c) => /[\u1100-\u115f\u2e80-\u303e\u3041-\u33ff\u3400-\u4dbf\u4e00-\u9fff\ua000-\ua4cf\uac00-\ud7a3\uf900-\ufaff\ufe30-\ufe4f\uff00-\uff60\uffe0-\uffe6]|[\u{1f000}-\u{1faff}]/u.test(c);

  function encode(s) {
    // "〜" (U+301C) is the "～" of CP932, as the terminal edge of the programs has it.
    const codes = Encoding.convert(Encoding.stringToCode(s.replace(/\u301c/g, "\uff5e")), { to: "SJIS", from: "UNICODE" });
    return Uint8Array.from(codes);
  }

  function deliver() {
    if (!waiting) return;
    if (typed.length === 0 && !ended) return;
    const { room, resolve } = waiting;
    waiting = null;
    const bytes = typed.splice(0, room);
    resolve(Uint8Array.from(bytes));
  }

  term.onData((data) => {
    if (!state.running) return;
    for (const c of data) {
      if (c === "\r") {
        term.write("\r\n");
        typed.push(...encode(line.join("") + "\n"));
        line = [];
        deliver();
      } else if (c === "\x7f" || c === "\b") {
        const last = line.pop();
        if (last !== undefined) term.write(wide(last) ? "\b\b  \b\b" : "\b \b");
      } else if (c === "\x04") {
        if (line.length === 0) close();
      } else if (c >= " ") {
        line.push(c);
        term.write(c);
      }
    }
  });

  // --- The program ------------------------------------------------------------

  function start(program) {
    term.reset();
    decoder = new TextDecoder("shift_jis");
    sequence = null;
    line = [];
    typed = [];
    waiting = null;
    ended = false;
    state.transcript = [];
    state.running = true;
    state.status = null;
    state.program = program;
    endButton.disabled = false;
    status.textContent = "";
    const create = program === "chatbot" ? window.create_chatbot : window.create_babybot;
    create({
      preRun: [(module) => { module.ENV.LC_ALL = "ja_JP.SJIS"; }],
      readInput: (room) => new Promise((resolve) => { waiting = { room, resolve }; deliver(); }),
      writeOutput: (bytes) => { for (const b of bytes) state.transcript.push(b); show(bytes); },
      onExit: finished,
      print: () => {}, printErr: (s) => console.log(s),
    });
    term.focus();
  }

  function finished(code) {
    state.running = false;
    state.status = code;
    endButton.disabled = true;
    status.textContent = "会話はおしまい。上のボタンで新しい会話を。 (The conversation has ended; choose a persona to start a new one.)";
  }

  // The user closes the conversation: the program sees the end of its input.
  function close() {
    ended = true;
    deliver();
  }

  for (const button of document.querySelectorAll("[data-program]"))
    button.addEventListener("click", () => { if (!state.running) start(button.dataset.program); else { close(); setTimeout(() => start(button.dataset.program), 50); } });
  endButton.addEventListener("click", close);
  state.start = start;
  state.terminal = term;
})();
