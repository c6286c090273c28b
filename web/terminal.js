// The page is a plain terminal: it runs chatbot or babybot, compiled to
// WebAssembly, in the converted mode with a UTF-8 locale, shows what they
// write (UTF-8 text with VT sequences: the program itself gives the PC-9801
// controls their VT meaning) and hands them every key as the terminal sends
// it.  The programs' own line input edits the line, as on any terminal.
// Start reading at `start`.
"use strict";

(function () {
  const screen = document.getElementById("screen");
  const status = document.getElementById("status");
  const endButton = document.getElementById("end");

  // Opened from a file, the browser will not load the programs.
  if (location.protocol === "file:") {
    screen.classList.add("message");
    screen.textContent = "このページはファイルからは動きません。`make web-serve` で http://127.0.0.1:8000/ を開いてください。 " +
      "(This page cannot run from a file: the browser refuses to load the programs. Serve it with `make web-serve` " +
      "and open http://127.0.0.1:8000/.)";
    for (const button of document.querySelectorAll("button")) button.disabled = true;
    return;
  }

  // The PC-9801's eight colours, in the order of the ANSI colour numbers.
  const theme = {
    background: "#000000", foreground: "#e6e6e6", cursor: "#e6e6e6",
    black: "#000000", red: "#ff4040", green: "#40ff40", yellow: "#ffff40",
    blue: "#6060ff", magenta: "#ff40ff", cyan: "#40ffff", white: "#ffffff",
  };
  const fontSize = 16, smallestFontSize = 12;
  const term = new Terminal({
    cols: 80, rows: 25, theme, cursorBlink: true, scrollback: 1000,
    convertEol: true,  // LF is CR LF, as a terminal's output processing makes it
    fontFamily: '"IPAGothic", "Noto Sans Mono CJK JP", "MS Gothic", "Osaka-Mono", monospace',
    fontSize,
    allowProposedApi: true,  // for the widths below
  });

  // Every character CP932 writes in two bytes takes two cells, as on the
  // PC-9801 and in the program's line input: ★, ○, α and the other
  // "ambiguous" ones too, which the terminal would give one.  The table is
  // made from the programs' own (web/make-widths.mjs).
  const wide = window.cp932DoubleWidth;
  function cells(cp) {
    if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0)) return 0;
    let low = 0, high = wide.length;
    while (low < high) {
      const mid = (low + high) >> 1;
      if (wide[mid][1] < cp) low = mid + 1; else high = mid;
    }
    return low < wide.length && wide[low][0] <= cp ? 2 : 1;
  }
  term.unicode.register({
    version: "cp932",
    wcwidth: cells,
    charProperties: (cp) => cells(cp) << 1,  // the width, and no joining
  });
  term.unicode.activeVersion = "cp932";
  term.open(screen);

  // What the page knows of the conversation; the browser test reads it.
  const state = window.chatterbots = {
    transcript: [],   // every byte the program wrote, in order
    keys: [],         // every byte the program was given, in order
    running: false,
    status: null,     // the exit status once it has ended
    program: null,
  };

  // --- The width: 80 columns, smaller type in a narrow window, and fewer
  // columns where 80 would need type below 12 pixels; the program is told
  // the columns, and its line input draws for them.

  let cellWidth = 0;  // at fontSize
  function fit() {
    if (!cellWidth) {
      term.options.fontSize = fontSize;
      cellWidth = screen.querySelector(".xterm-screen").offsetWidth / term.cols;
    }
    const frame = screen.offsetWidth - screen.clientWidth + 12;  // the border and the padding
    const room = document.documentElement.clientWidth - 2 * screen.offsetLeft - frame;
    let size = Math.floor(fontSize * room / (80 * cellWidth));
    size = Math.max(smallestFontSize, Math.min(fontSize, size));
    const columns = Math.max(20, Math.min(80, Math.floor(room / (cellWidth * size / fontSize))));
    if (term.options.fontSize !== size) term.options.fontSize = size;
    if (term.cols !== columns) term.resize(columns, 25);
  }
  window.addEventListener("resize", fit);
  fit();

  function greet() {
    term.write("\x1b[36m上のボタンで、話し相手を選んでください。\x1b[m\r\n" +
               "Choose someone to talk to with the buttons above.\r\n");
  }
  greet();

  // --- Output -------------------------------------------------------------------

  term.onBell(() => {
    screen.classList.add("bell");
    setTimeout(() => screen.classList.remove("bell"), 150);
  });

  // --- Input: every key, as the terminal sends it -------------------------------

  const encoder = new TextEncoder();
  let typed = [];       // bytes not yet read
  let reader = null;    // the program's read, while it waits: { room, resolve }
  let watcher = null;   // the program waiting to hear of a key: { resolve, timer }
  let ended = false;    // the user closed the conversation

  function deliver() {
    if (watcher && (typed.length > 0 || ended)) {
      const { resolve, timer } = watcher;
      watcher = null;
      clearTimeout(timer);
      resolve(true);
    }
    if (!reader || (typed.length === 0 && !ended)) return;
    const { room, resolve } = reader;
    reader = null;
    resolve(Uint8Array.from(typed.splice(0, room)));
  }

  term.onData((data) => {
    if (!state.running) return;
    const bytes = encoder.encode(data);
    for (const b of bytes) { typed.push(b); state.keys.push(b); }
    deliver();
  });

  // --- The program ----------------------------------------------------------------

  // The runtime ends a program by throwing its exit status up through the
  // code that was running, a read's continuation as often as not: that is
  // the end of a conversation, no error.
  const isExit = (e) => e && e.name === "ExitStatus";
  window.addEventListener("unhandledrejection", (event) => { if (isExit(event.reason)) event.preventDefault(); });
  window.addEventListener("error", (event) => { if (isExit(event.error)) event.preventDefault(); });

  function start(program) {
    term.reset();
    typed = [];
    reader = null;
    watcher = null;
    ended = false;
    state.transcript = [];
    state.keys = [];
    state.running = true;
    state.status = null;
    state.program = program;
    endButton.disabled = false;
    status.textContent = "";
    const create = program === "chatbot" ? window.create_chatbot : window.create_babybot;
    create({
      preRun: [(module) => { module.ENV.LC_ALL = "ja_JP.UTF-8"; }],
      readInput: (room) => new Promise((resolve) => { reader = { room, resolve }; deliver(); }),
      inputWaiting: (ms) => new Promise((resolve) => {
        if (typed.length > 0 || ended) return resolve(true);
        watcher = { resolve, timer: ms < 0 ? null : setTimeout(() => { watcher = null; resolve(false); }, ms) };
      }),
      writeOutput: (bytes) => { for (const b of bytes) state.transcript.push(b); term.write(bytes); },
      columns: () => term.cols,
      onExit: finished,
      print: () => {}, printErr: (s) => console.log(s),
    });
    term.focus();
  }

  function finished(code) {
    if (!state.running) return;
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
    button.addEventListener("click", () => {
      if (!state.running) start(button.dataset.program);
      else { close(); setTimeout(() => start(button.dataset.program), 50); }
    });
  endButton.addEventListener("click", close);
  state.start = start;
  state.terminal = term;
})();
