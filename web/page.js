// The page is a terminal: it runs chatterbot, compiled to WebAssembly, in
// the converted mode with a UTF-8 locale, shows what it writes (UTF-8 text
// with VT sequences: the program itself gives the PC-9801 controls their VT
// meaning) and hands it every key as the terminal sends it.  The program's
// own line input edits the line, as on any terminal.  Around it: the two
// looks, a line box for touch keyboards and input methods, a reading of
// the conversation for screen readers, and the workbench, loaded when it is
// opened.  Start reading at `start`.
import { Terminal } from "@xterm/xterm";
import { doubleWidth } from "./cp932-widths.js";
import { files as fontFiles, runFiles, gaps, lengths } from "./fonts.js";
import { run, warm } from "./program.js";
import { Session } from "./session.js";
import palette from "./palette.json";

const $ = (id) => document.getElementById(id);
const screen = $("screen"), status = $("status"), log = $("log");
const lineForm = $("line-form"), lineBox = $("line");
const endButton = $("end"), workbenchButton = $("open-workbench");

// --- Labels, in the browser's language --------------------------------------

const labels = {
  ja: {
    title: "人工無脳 りぷ と ぽにちゃん",
    about: "キーワードに反応して返事をするだけの、何もわかっていないおしゃべりプログラムです。名前を入力してから、一行ずつ話しかけてください。「q」でおしまい。",
    choose: "話し相手", adult: "りぷ", baby: "ぽにちゃん", end: "会話を終える", workbench: "人格を作る",
    settings: "画面と入力", look: "PC-9801 の画面", useLine: "入力欄を使う", reader: "読み上げ向け",
    conversation: "会話", line: "ひとこと", send: "送る", log: "会話の文字起こし",
    credits: "字体: DotGothic16 (SIL Open Font License)、",
    pick: "上のボタンで話し相手を選んでください。",
    ended: "会話はおしまい。ボタンで新しい会話を始められます。",
    notRunning: "まだ会話が始まっていません。話し相手を選んでください。",
  },
  en: {
    title: "Ripu and Poni-chan, two Japanese chatterbots",
    about: "Two chatterbots that understand nothing and answer the keywords your lines begin with. Type your name, then talk one line at a time; \"q\" ends it.",
    choose: "Who to talk to", adult: "Ripu (りぷ)", baby: "Poni-chan (ぽにちゃん)", end: "End the conversation",
    workbench: "Make a persona", settings: "Screen and input", look: "PC-9801 screen", useLine: "Line box",
    reader: "Screen reader", conversation: "Conversation", line: "Your line", send: "Send", log: "The conversation as text",
    credits: "Type: DotGothic16 (SIL Open Font License), ",
    pick: "Choose someone to talk to with the buttons above.",
    ended: "The conversation has ended; choose someone to start a new one.",
    notRunning: "No conversation yet: choose someone to talk to.",
  },
};
const language = (navigator.languages?.[0] ?? navigator.language ?? "ja").toLowerCase().startsWith("ja") ? "ja" : "en";
const label = labels[language];
document.documentElement.lang = language;
document.title = label.title;
for (const e of document.querySelectorAll("[data-label]")) {
  if (e.dataset.label === "credits") e.firstChild.textContent = label.credits;
  else e.textContent = label[e.dataset.label];
}
for (const e of document.querySelectorAll("[data-label-aria]")) e.setAttribute("aria-label", label[e.dataset.labelAria]);

// --- Settings, remembered ---------------------------------------------------

function remembered(key, otherwise) {
  try { return localStorage.getItem(`chatterbots.${key}`) ?? otherwise; } catch { return otherwise; }
}
function remember(key, value) {
  try { localStorage.setItem(`chatterbots.${key}`, value); } catch { /* a private window keeps nothing */ }
}
const touch = matchMedia("(pointer: coarse)").matches;
const reducedMotion = matchMedia("(prefers-reduced-motion: reduce)");
const settings = {
  look: remembered("look", "pc98"),                              // "pc98" or "plain"
  line: remembered("line", touch ? "on" : "off") === "on",       // the line box
  reader: remembered("reader", "off") === "on",                  // the reading for screen readers
};

// --- The terminal -----------------------------------------------------------

// The colours of both looks, in web/palette.json, which the README's
// pictures are drawn with too: the PC-9801's eight digital colours (its
// blue lightened as far as reading on black asks, 4.5:1), and the plain
// look's softer ones.
const looks = {
  pc98: { fontFamily: '"PC-9801 Gothic", monospace', theme: palette.pc98 },
  plain: {
    fontFamily: '"IPAGothic", "Noto Sans Mono CJK JP", "MS Gothic", "Osaka-Mono", monospace',
    theme: palette.plain,
  },
};
const fontSize = 16, smallestFontSize = 12;

// The 16-dot gothic: one face a file of the font, each for the characters
// it draws (web/make-fonts.mjs), fetched when one of them is shown.  The
// font's line metrics are its ascent and descent, 880 and 120 of 1000
// units, with no gap: a row is as tall as the type, 16 dots at 16 pixels,
// and every cell 8 by 16.
{
  const ranges = fontFiles.map(() => []);
  let end = 0;
  for (let k = 0; k < gaps.length; ++k) {
    const first = end + gaps[k];
    end = first + lengths[k];
    ranges[runFiles.charCodeAt(k) - 48].push(first === end ? `U+${first.toString(16)}` : `U+${first.toString(16)}-${end.toString(16)}`);
  }
  fontFiles.forEach((file, i) => document.fonts.add(new FontFace("PC-9801 Gothic", `url(fonts/${file}) format("woff2")`,
    { unicodeRange: ranges[i].join(","), display: "block", ascentOverride: "88%", descentOverride: "12%", lineGapOverride: "0%" })));
}

// The PC-9801's gothic before the terminal measures its cells: its letters,
// and the space, which lies in a piece of its own and is the first glyph
// the terminal measures (the cursor's, on an empty cell).
if (settings.look === "pc98") await document.fonts.load('16px "PC-9801 Gothic"', "A ").catch(() => {});

const term = new Terminal({
  cols: 80, rows: 25, scrollback: 1000, fontSize, lineHeight: 1, letterSpacing: 0,
  cursorBlink: !reducedMotion.matches,
  convertEol: true,  // LF is CR LF, as a terminal's output processing makes it
  allowProposedApi: true,  // for the widths below
  ...looks[settings.look],
});

// Every character CP932 writes in two bytes takes two cells, as on the
// PC-9801 and in the program's line input: ★, ○, α and the other
// "ambiguous" ones too, which the terminal would give one.  The table is
// made from the program's own (web/make-widths.mjs).
function cells(cp) {
  if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0)) return 0;
  let low = 0, high = doubleWidth.length;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (doubleWidth[mid][1] < cp) low = mid + 1; else high = mid;
  }
  return low < doubleWidth.length && doubleWidth[low][0] <= cp ? 2 : 1;
}
term.unicode.register({
  version: "cp932",
  wcwidth: cells,
  charProperties: (cp) => cells(cp) << 1,  // the width, and no joining
});
term.unicode.activeVersion = "cp932";
// Tab is no key of the conversation: it moves on to the next control, so
// that the terminal never holds the keyboard.
term.attachCustomKeyEventHandler((e) => !(e.key === "Tab" && !e.ctrlKey && !e.altKey && !e.metaKey));
term.open(screen);
screen.querySelector("textarea")?.setAttribute("aria-label", label.conversation);

// What the page knows of the conversation; the browser test reads it.
const state = window.chatterbots = {
  transcript: [],   // every byte the program wrote, in order
  keys: [],         // every byte the program was given, in order
  spoken: [],       // what the reading gave screen readers, turn by turn
  running: false,
  status: null,     // the exit status once it has ended
  persona: null,
  firstPromptMs: null,  // from the choice to the first read that waits
  terminal: term,
  settings,
  began: performance.now(),  // when this script began, after the page's loading
};

// --- The size: 80 columns where they fit; else fewer, never type below 12 px.
// The PC-9801 look draws 8 by 16 cells, one dot a pixel, or whole multiples
// of them where the window has the room; the program is told the columns.

const measured = new Map();  // a family's cell width at 16 px, measured once
function cellWidthAt16(family) {
  if (!measured.has(family)) {
    const context = document.createElement("canvas").getContext("2d");
    context.font = `16px ${family}`;
    measured.set(family, context.measureText("W").width || 8);
  }
  return measured.get(family);
}
function fit() {
  const room = screen.parentElement.clientWidth - (screen.offsetWidth - screen.clientWidth) - 16;
  let size, columns;
  if (settings.look === "pc98") {
    const times = Math.max(1, Math.floor(Math.min(room / 640, (innerHeight - 60) / 400)));
    size = fontSize * times;
    columns = Math.floor(room / (8 * times));
  } else {
    const cell = cellWidthAt16(looks.plain.fontFamily);
    size = Math.max(smallestFontSize, Math.min(fontSize, Math.floor(fontSize * room / (80 * cell))));
    columns = Math.floor(room / (cell * size / fontSize));
  }
  columns = Math.max(20, Math.min(80, columns));
  if (term.options.fontSize !== size) term.options.fontSize = size;
  if (term.cols !== columns) term.resize(columns, 25);
}
new ResizeObserver(fit).observe(screen.parentElement);
window.addEventListener("resize", fit);

// --- The settings' switches ---------------------------------------------------

function applySettings() {
  document.body.classList.toggle("pc98", settings.look === "pc98");
  document.body.classList.toggle("plain", settings.look !== "pc98");
  document.body.classList.toggle("reader", settings.reader);
  $("look").setAttribute("aria-pressed", String(settings.look === "pc98"));
  $("use-line").setAttribute("aria-pressed", String(settings.line || settings.reader));
  $("reader").setAttribute("aria-pressed", String(settings.reader));
  lineForm.hidden = !(settings.line || settings.reader);
  log.hidden = !settings.reader;
  // The line box takes the typing: the terminal's own keyboard handling
  // then stays out of the way of the touch keyboard and the input method.
  term.options.disableStdin = !lineForm.hidden;
  screen.inert = settings.reader;  // a picture of the reading: out of the way of the keyboard and the reader
  term.options.fontFamily = looks[settings.look].fontFamily;
  term.options.theme = looks[settings.look].theme;
  fit();
}
$("look").addEventListener("click", async () => {
  settings.look = settings.look === "pc98" ? "plain" : "pc98";
  remember("look", settings.look);
  if (settings.look === "pc98") await document.fonts.load('16px "PC-9801 Gothic"', "A ").catch(() => {});
  applySettings();
});
$("use-line").addEventListener("click", () => {
  settings.line = !(settings.line || settings.reader);
  if (!settings.line) settings.reader = false;
  remember("line", settings.line ? "on" : "off");
  remember("reader", settings.reader ? "on" : "off");
  applySettings();
});
$("reader").addEventListener("click", () => {
  settings.reader = !settings.reader;
  remember("reader", settings.reader ? "on" : "off");
  applySettings();
});
screen.addEventListener("click", () => { if (!lineForm.hidden) lineBox.focus(); });
applySettings();
status.textContent = label.pick;

// --- The bell -----------------------------------------------------------------

term.onBell(() => {
  screen.classList.add("bell");
  setTimeout(() => screen.classList.remove("bell"), reducedMotion.matches ? 600 : 150);
});

// --- Input: every key, as the terminal sends it, or a line from the box -----

const encoder = new TextEncoder();
let session = null;  // the conversation running, or the last one

function give(bytes) {
  if (!state.running) return;
  for (const b of bytes) state.keys.push(b);
  session.give(bytes);
}

term.onData((data) => give(encoder.encode(data)));

lineForm.addEventListener("submit", (event) => {
  event.preventDefault();
  if (!state.running) {
    status.textContent = label.notRunning;
    return;
  }
  const line = lineBox.value;
  lineBox.value = "";
  if (settings.reader && line) say(line, "you");
  // As if typed: the program's line editor takes each key.
  give(encoder.encode(line + "\r"));
});

// --- The reading: what the persona says, as text, announced once a turn -----

function say(text, who) {
  const p = document.createElement("p");
  p.className = who;
  p.textContent = text;
  log.append(p);
  if (who === "persona") state.spoken.push(text);
}

// --- The program --------------------------------------------------------------

// Starts a conversation with `persona`: a built-in one's name ("adult",
// "baby"), or a file { name, bytes }; `at`: a start time, HH:MM:SS, to fix
// the draw; `onTrace`: hears the trace's lines.
async function start(persona, { at = null, onTrace = null, record = null } = {}) {
  if (state.running) {
    close();
    await state.done;
  }
  term.reset();
  log.replaceChildren();
  session = new Session({
    columns: () => term.cols,
    show,
    said: (text) => say(text, "persona"),
    waiting: () => { if (state.firstPromptMs === null) state.firstPromptMs = performance.now() - state.startedAt; },
  });
  Object.assign(state, { transcript: session.transcript, keys: [], spoken: [], running: true, status: null,
                         persona: typeof persona === "string" ? persona : persona.name,
                         firstPromptMs: null, startedAt: performance.now() });
  endButton.disabled = false;
  status.textContent = "";
  const args = [];
  if (at) args.push("--at", at);
  if (onTrace) args.push("--trace");
  if (record) args.push("--record", record);
  const files = {};
  if (typeof persona === "string") {
    args.push(persona);
  } else {
    args.push("--", persona.name);
    files[persona.name] = persona.bytes;
  }
  const running = session;
  if (lineForm.hidden) term.focus(); else lineBox.focus();
  state.written = {};
  state.done = run(args, { files, terminal: running.terminal, onError: onTrace }).then(({ status: code, err, written }) => {
    running.finish();
    state.running = false;
    state.status = code;
    state.written = written;
    endButton.disabled = true;
    // A file that does not read says why, as --check does.
    status.textContent = code === 3 ? err.join("\n") : label.ended;
    return code;
  });
  return state.done;
}

// What the program writes, drawn in order, each piece once the gothic's
// pieces for its characters have come: the terminal measures a glyph when
// it first draws it, and one measured in a stand-in font would leave the
// cursor off its cell (★ typed after the prompt).
const showDecoder = new TextDecoder();
let drawn = Promise.resolve();
function show(bytes) {
  const text = showDecoder.decode(bytes, { stream: true });
  const font = `${term.options.fontSize}px "PC-9801 Gothic"`;
  const needs = settings.look === "pc98" && !document.fonts.check(font, text);  // a piece not yet come
  drawn = drawn.then(() => (needs ? document.fonts.load(font, text).catch(() => {}) : null)).then(() => term.write(bytes));
}

// The user closes the conversation: the program sees the end of its input.
function close() {
  session?.close();
}

for (const button of document.querySelectorAll("[data-persona]"))
  button.addEventListener("click", () => start(button.dataset.persona));
endButton.addEventListener("click", close);
state.start = start;

// --- The workbench, loaded when it is opened ----------------------------------

let workbench = null;
async function openWorkbench(shared = null) {
  const panel = $("workbench");
  if (!workbench) {
    const { createWorkbench } = await import("./workbench.js");
    workbench = createWorkbench(panel, { run, start, close, label: language, state });
  }
  panel.hidden = false;
  document.body.classList.add("workbench-open");
  workbenchButton.setAttribute("aria-expanded", "true");
  fit();
  if (shared) await workbench.openShared(shared.persona, shared.at);
  else if (!workbench.text()) {
    await workbench.startFrom("example", { keepDraft: true });
    workbench.offerDraft();
  }
  state.workbench = workbench;
  return workbench;
}
function closeWorkbench() {
  $("workbench").hidden = true;
  document.body.classList.remove("workbench-open");
  workbenchButton.setAttribute("aria-expanded", "false");
  fit();
}
workbenchButton.addEventListener("click", () => {
  if ($("workbench").hidden) openWorkbench(); else closeWorkbench();
});
state.openWorkbench = openWorkbench;

// A persona shared by a link opens in the workbench; it runs only when the
// reader chooses to.
function sharedInLink() {
  const match = /^#persona=([A-Za-z0-9_-]+)(?:&at=(\d\d:\d\d:\d\d))?$/.exec(location.hash);
  return match ? { persona: match[1], at: match[2] ?? null } : null;
}
if (sharedInLink()) openWorkbench(sharedInLink());
window.addEventListener("hashchange", () => { if (sharedInLink()) openWorkbench(sharedInLink()); });

warm();
