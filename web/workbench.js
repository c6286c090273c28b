// The persona workbench: an editor holding a persona file, checked as it is
// typed by the program's own --check (the same messages, at the same line
// and column), talked to in the page's terminal with a start time to fix
// the draw and the trace beside it; opened from and saved to a file, and
// shared by a link that holds the whole file, deflated, in its fragment, so
// that no server keeps anything.  A shared persona is someone else's: it
// runs only when the reader chooses to run it.
//
// Bundled with CodeMirror by esbuild (`make web`) and loaded only when the
// workbench is opened.
import { EditorState, Compartment } from "@codemirror/state";
import { EditorView, keymap, lineNumbers, highlightActiveLine, drawSelection } from "@codemirror/view";
import { defaultKeymap, history, historyKeymap, indentWithTab, isolateHistory } from "@codemirror/commands";
import { StreamLanguage, syntaxHighlighting, defaultHighlightStyle } from "@codemirror/language";
import { linter, lintGutter, lintKeymap, forceLinting } from "@codemirror/lint";

const words = {
  ja: {
    from: "もとにする", adult: "りぷ", baby: "ぽにちゃん", example: "見本 (みけ)", open: "ファイルを開く",
    save: "保存する", share: "共有リンクを作る", editor: "人格ファイル", at: "開始時刻 (引きを固定)",
    talk: "この人格と話す", stop: "会話を終える", trace: "トレース", problems: "問題",
    sound: "問題はありません。", some: (n) => `問題が ${n} 件あります。`, warnings: (n) => `注意が ${n} 件あります。`,
    notSound: "問題を直すと話せます。",
    shared: "この人格はリンクで共有されたもので、ほかの誰かが書いたものです。中身を確かめてから、話すかどうか決めてください。",
    runShared: "確かめたので、話してみる", link: "共有リンク",
    tooLong: (n) => `リンクが ${n} 文字になり、長すぎて (8000 文字まで) 共有できません。ファイルを保存して渡してください。`,
    copied: "リンクを作りました。コピーして渡せます。", badLink: "このリンクの人格は読めませんでした。",
    shiftJis: "Shift_JIS のファイルを UTF-8 にして開きました。",
    leave: "エディターの中では Tab で字下げします。エディターから出るには、Esc を押してから Tab です。",
    replace: "エディターの中身を置き換えます。保存していない変更は、Ctrl-Z で戻せます。置き換えますか？",
    draft: "前に書いていた下書きがこのブラウザーに残っています。", restore: "下書きを戻す",
    record: "会話を記録する", recorded: "会話の記録:", replay: "記録を確かめる",
    asRecorded: "記録どおりです。どの返事も同じでした。", differs: "記録と違うところがあります:",
  },
  en: {
    from: "Start from", adult: "Ripu", baby: "Poni-chan", example: "The example (Mike)", open: "Open a file",
    save: "Save", share: "Make a share link", editor: "Persona file", at: "Start time (fixes the draw)",
    talk: "Talk to this persona", stop: "End the conversation", trace: "Trace", problems: "Problems",
    sound: "No problems.", some: (n) => `${n} problem${n === 1 ? "" : "s"}.`,
    warnings: (n) => `${n} warning${n === 1 ? "" : "s"}.`, notSound: "Mend the problems to talk to it.",
    shared: "This persona came in a link: someone else wrote it. Look it over, then choose whether to talk to it.",
    runShared: "I have looked: talk to it", link: "Share link",
    tooLong: (n) => `The link would be ${n} characters, too long to share (8,000 at most): save the file and pass that on instead.`,
    copied: "The link is made: copy it and pass it on.", badLink: "The persona in this link could not be read.",
    shiftJis: "The Shift_JIS file was opened as UTF-8.",
    leave: "In the editor Tab indents; to leave it, press Esc and then Tab.",
    replace: "This replaces the editor's text; edits not saved can be brought back with Ctrl-Z. Replace it?",
    draft: "The draft you were writing is kept in this browser.", restore: "Bring the draft back",
    record: "Record the conversation", recorded: "The conversation's transcript:", replay: "Hold a transcript again",
    asRecorded: "As recorded: every reply the same.", differs: "It differs from the transcript:",
  },
};

// --- The notation, for the colours of the editor ------------------------------

const statements = new Set(["greetings", "prompt", "special_name", "special_name_reply", "default_name_reply",
  "draw_scale", "rule", "exit_words", "exit_message", "quit_keys", "quit_question", "answer_prompt", "farewells",
  "idle_remarks", "example"]);
const colours = new Set(["black", "red", "green", "yellow", "blue", "magenta", "cyan"]);
const others = new Set(["fixed", "three", "three_wide", "four", "ending", "flood", "line", "name"]);
const notation = StreamLanguage.define({
  name: "persona",
  token(stream) {
    if (stream.eatSpace()) return null;
    if (stream.peek() === "#") { stream.skipToEnd(); return "comment"; }
    if (stream.eat('"')) {
      let escaped = false, c;
      while ((c = stream.next()) !== undefined) {
        if (c === '"' && !escaped) break;
        escaped = !escaped && c === "\\";
      }
      return "string";
    }
    if (stream.match(/^-?[0-9][0-9.eE+-]*/)) return "number";
    if (stream.match(/^[A-Za-z_][A-Za-z_0-9]*/)) {
      const w = stream.current();
      return statements.has(w) ? "keyword" : colours.has(w) ? "typeName" : others.has(w) ? "atom" : null;
    }
    stream.next();
    return null;
  },
  languageData: { commentTokens: { line: "#" } },
});

// --- Bytes, links and places ---------------------------------------------------

const utf8 = new TextEncoder();

function base64url(bytes) {
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}
function unbase64url(text) {
  const binary = atob(text.replace(/-/g, "+").replace(/_/g, "/"));
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}
async function through(stream, bytes) {
  const out = new Response(new Blob([bytes]).stream().pipeThrough(stream));
  return new Uint8Array(await out.arrayBuffer());
}
const deflate = (bytes) => through(new CompressionStream("deflate-raw"), bytes);
// Inflated as far as `limit` bytes, and no further: a link that would make
// more is refused before it fills the tab.
async function inflate(bytes, limit) {
  const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("deflate-raw")).getReader();
  const parts = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.length;
    if (size > limit) {
      reader.cancel();
      throw new Error("larger than a persona file may be");
    }
    parts.push(value);
  }
  const out = new Uint8Array(size);
  let at = 0;
  for (const p of parts) out.set(p, at), at += p.length;
  return out;
}

// The most a persona file may be, as the program reads one, and the
// longest link the page makes.
const largestFile = 1 << 20, longestLink = 8000;
// Where the editor's text is kept while it is written, in this browser.
const draftKey = "chatterbots-workbench-draft";

// A file's text for the editor: UTF-8 as it is (a byte-order mark and CR LF
// kept), else Shift_JIS, which the program reads too, made UTF-8.
function textOf(bytes) {
  try {
    return { text: new TextDecoder("utf-8", { fatal: true, ignoreBOM: true }).decode(bytes), converted: false };
  } catch {
    return { text: new TextDecoder("shift_jis").decode(bytes), converted: true };
  }
}

// The editor's place of LINE:COLUMN, the column counted in characters as
// the program counts them.
function place(doc, line, column) {
  if (line < 1 || line > doc.lines) return doc.length;
  const l = doc.line(line);
  let at = l.from;
  for (let c = 1; c < column && at < l.to; ++c) at += doc.sliceString(at, at + 2).codePointAt(0) > 0xffff ? 2 : 1;
  return at;
}

// The lines of --check for `name`: { line, column, severity, message }.
function problemsOf(lines, name) {
  const prefix = `${name}:`;
  const found = [];
  for (const line of lines) {
    if (!line.startsWith(prefix)) continue;
    // A warning is told as "warning: ", or, on the Japanese page, "注意: ".
    const m = /^(\d+):(\d+): (warning: |注意: )?(.*)$/.exec(line.slice(prefix.length));
    if (m) found.push({ line: +m[1], column: +m[2], severity: m[3] ? "warning" : "error", message: m[4] });
  }
  return found;
}

function element(tag, attributes = {}, ...children) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attributes)) {
    if (k === "on") for (const [event, f] of Object.entries(v)) e.addEventListener(event, f);
    else if (v !== null && v !== undefined) e.setAttribute(k, v);
  }
  e.append(...children);
  return e;
}

// --- The workbench --------------------------------------------------------------

export function createWorkbench(panel, page) {
  const w = words[page.label];
  let name = "new.persona";
  let sound = false;
  let lineEnd = "\n";
  let kept = "";      // the text as it was opened or last saved: what "edited" is told against
  let lastAt = null;  // the start time of the last conversation
  let lastProblems = [];

  const notice = element("div", { class: "notice", role: "alert", hidden: "" });
  const problemsLine = element("p", { class: "problems", role: "status" });
  const traceBox = element("pre", { class: "trace", tabindex: "0" });
  const linkBox = element("p", { class: "share", role: "status" });
  const atBox = element("input", { type: "time", step: "1", id: "workbench-at", value: "12:00:00" });
  // Reached through the button that bears its name: hidden from the
  // accessibility tree, so that one control has that name.
  const fileInput = element("input", { type: "file", accept: ".persona,.txt,text/plain", class: "visually-hidden",
                                       id: "workbench-file", tabindex: "-1", "aria-hidden": "true" });
  const talkButton = element("button", { type: "button", on: { click: () => talk() } }, w.talk);
  // Record and replay, as chatterbot --record and --test: the same format.
  const recordButton = element("button", { type: "button", "aria-pressed": "false", on: { click: () =>
    recordButton.setAttribute("aria-pressed", String(recordButton.getAttribute("aria-pressed") !== "true")) } }, w.record);
  const transcriptBox = element("p", { class: "share", role: "status" });
  const replayBox = element("pre", { class: "replay", role: "status" });
  const transcriptInput = element("input", { type: "file", accept: ".transcript,.txt,text/plain", class: "visually-hidden",
                                             tabindex: "-1", "aria-hidden": "true" });

  // The program's --check of the editor's text: its problems, also told.
  async function check() {
    const text = view.state.sliceDoc();
    const { err } = await page.run(["--check", name], { files: { [name]: utf8.encode(text) } });
    lastProblems = problemsOf(err, name);
    sound = !lastProblems.some((p) => p.severity === "error");
    const errors = lastProblems.filter((p) => p.severity === "error").length;
    const warnings = lastProblems.length - errors;
    problemsLine.textContent = errors ? `${w.some(errors)} ${w.notSound}` : warnings ? w.warnings(warnings) : w.sound;
    talkButton.disabled = !sound;
    return lastProblems;
  }

  const checker = linter(async (v) => {
    const text = v.state.sliceDoc();
    const problems = await check();
    if (v.state.sliceDoc() !== text) return [];
    return problems.map((p) => {
      const from = place(v.state.doc, p.line, p.column);
      return { from, to: Math.min(v.state.doc.lineAt(from).to, from + 1), severity: p.severity, message: p.message };
    });
  }, { delay: 300 });

  let view = null;
  const separator = new Compartment();
  const separatorOf = (text) => EditorState.lineSeparator.of((lineEnd = /\r\n/.test(text) ? "\r\n" : "\n"));
  // Every change of the text is kept as the draft, while it is not what was
  // opened or saved.
  let loading = false;
  const keeper = EditorView.updateListener.of((u) => {
    if (!u.docChanged || loading) return;
    const text = u.state.sliceDoc();
    try {
      if (text === kept) localStorage.removeItem(draftKey);
      else localStorage.setItem(draftKey, JSON.stringify({ text, name }));
    } catch { /* storage refused: nothing kept */ }
  });
  function makeState(text) {
    return EditorState.create({
      doc: text,
      extensions: [
        separator.of(separatorOf(text)), keeper,
        lineNumbers(), history(), drawSelection(), highlightActiveLine(),
        keymap.of([...defaultKeymap, ...historyKeymap, ...lintKeymap, indentWithTab]),  // Ctrl-Shift-M: the problems' panel
        notation, syntaxHighlighting(defaultHighlightStyle),
        checker, lintGutter(),
        EditorView.contentAttributes.of({ "aria-label": w.editor, "aria-describedby": "workbench-leave" }),
      ],
    });
  }
  const editorBox = element("div", { class: "editor" });
  view = new EditorView({ state: makeState(""), parent: editorBox });

  const edited = () => view.state.sliceDoc() !== kept;
  // The editor's text replaced, as one change that Ctrl-Z undoes; asked
  // first when it holds edits not saved.  False when the author says no.
  // The draft kept is left as it is when the text is only the one the
  // workbench opens with; else it goes, or becomes this text.
  function load(text, fileName, { asDraft = false, keepDraft = false } = {}) {
    if (edited() && !window.confirm(w.replace)) return false;
    name = fileName;
    kept = asDraft ? "" : text;
    loading = true;
    // The line ends first, so that the text is split by its own.
    view.dispatch({ effects: separator.reconfigure(separatorOf(text)) });
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text },
                    annotations: isolateHistory.of("full") });  // an undo step of its own
    loading = false;
    try {
      if (asDraft) localStorage.setItem(draftKey, JSON.stringify({ text, name }));
      else if (!keepDraft) localStorage.removeItem(draftKey);
    } catch { /* nothing kept */ }
    forceLinting(view);
    return true;
  }
  // A draft left by an earlier visit, offered back.
  function offerDraft() {
    let draft = null;
    try {
      draft = JSON.parse(localStorage.getItem(draftKey) || "null");
    } catch { /* none */ }
    if (!draft || typeof draft.text !== "string" || draft.text === view.state.sliceDoc()) return false;
    notice.hidden = false;
    notice.replaceChildren(w.draft, " ", element("button", { type: "button", on: { click: () => {
      if (load(draft.text, typeof draft.name === "string" ? draft.name : "new.persona", { asDraft: true }))
        notice.hidden = true;
    } } }, w.restore));
    return true;
  }
  const bytes = () => utf8.encode(view.state.sliceDoc());

  async function startFrom(persona, { keepDraft = false } = {}) {
    notice.hidden = true;
    // Not from a file: a new persona, whatever it starts from.
    if (persona === "example") {
      const response = await fetch(page.label === "ja" ? "examples/mike.ja.persona" : "examples/mike.persona");
      return load(await response.text(), "new.persona", { keepDraft });
    }
    const { out } = await page.run(["--dump", persona]);
    return load(out.join("\n") + "\n", "new.persona", { keepDraft });
  }

  async function open(file) {
    const { text, converted } = textOf(new Uint8Array(await file.arrayBuffer()));
    notice.hidden = !converted;
    notice.textContent = converted ? w.shiftJis : "";
    load(text, file.name.replace(/[^\w.-]/g, "_").replace(/^-/, "_") || "new.persona");
  }

  function save() {
    kept = view.state.sliceDoc();
    try { localStorage.removeItem(draftKey); } catch { /* nothing kept */ }
    const a = element("a", { href: URL.createObjectURL(new Blob([bytes()], { type: "text/plain" })), download: name });
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
  }

  // The link holds the start time too, the field's or the last
  // conversation's, so that it opens the same conversation.
  async function share() {
    const at = /^\d\d:\d\d(:\d\d)?$/.test(atBox.value) ? (atBox.value + ":00").slice(0, 8) : lastAt;
    const link = `${location.origin}${location.pathname}#persona=${base64url(await deflate(bytes()))}` +
                 (at ? `&at=${at}` : "");
    linkBox.replaceChildren();
    if (link.length > longestLink) {
      linkBox.append(w.tooLong(link.length), " ",
        element("button", { type: "button", on: { click: save } }, w.save));
      return null;
    }
    linkBox.append(w.copied, " ", element("a", { href: link }, w.link));
    return link;
  }

  async function openShared(encoded, at = null) {
    let text;
    page.state.linkTold = null;
    try {
      if (encoded.length > longestLink) throw new Error("longer than the page makes");
      text = textOf(await inflate(unbase64url(encoded), largestFile)).text;
    } catch {
      notice.hidden = false;
      notice.textContent = w.badLink;
      page.state.linkTold = performance.now();
      return;
    }
    if (!load(text, "shared.persona", { keepDraft: true })) return;
    if (at) atBox.value = at;
    notice.hidden = false;
    notice.replaceChildren(w.shared, " ",
      element("button", { type: "button", on: { click: () => talk() } }, w.runShared));
    notice.querySelector("button").focus();
  }

  async function talk() {
    await check();
    if (!sound) {
      problemsLine.textContent = w.notSound;
      return;
    }
    notice.hidden = true;
    traceBox.textContent = "";
    // Without a start time, the clock's now, kept for a link.
    const now = new Date();
    const two = (n) => String(n).padStart(2, "0");
    const at = /^\d\d:\d\d(:\d\d)?$/.test(atBox.value) ? (atBox.value + ":00").slice(0, 8)
             : `${two(now.getHours())}:${two(now.getMinutes())}:${two(now.getSeconds())}`;
    lastAt = at;
    const record = recordButton.getAttribute("aria-pressed") === "true" ? "talk.transcript" : null;
    transcriptBox.replaceChildren();
    const code = await page.start({ name, bytes: bytes() },
                                  { at, record, onTrace: (line) => { traceBox.textContent += line + "\n"; } });
    const recorded = record && page.state.written?.[record];
    if (recorded) {
      const href = URL.createObjectURL(new Blob([recorded], { type: "text/plain" }));
      transcriptBox.append(w.recorded, " ", element("a", { href, download: record }, record));
    }
    return code;
  }

  // A transcript held again with the editor's persona, as --test does.
  async function replay(file) {
    const transcript = file.name.replace(/[^\w.-]/g, "_").replace(/^-/, "_") || "talk.transcript";
    const { status, err } = await page.run(["--test", name, transcript], {
      files: { [name]: bytes(), [transcript]: new Uint8Array(await file.arrayBuffer()) } });
    replayBox.textContent = [status === 0 ? w.asRecorded : status === 1 ? w.differs : "", ...err].join("\n");
    return status;
  }

  fileInput.addEventListener("change", () => { if (fileInput.files[0]) open(fileInput.files[0]); });
  transcriptInput.addEventListener("change", () => { if (transcriptInput.files[0]) replay(transcriptInput.files[0]); });
  panel.replaceChildren(
    notice,
    element("div", { class: "bar", role: "group", "aria-label": w.from },
      element("span", {}, w.from),
      element("button", { type: "button", on: { click: () => startFrom("adult") } }, w.adult),
      element("button", { type: "button", on: { click: () => startFrom("baby") } }, w.baby),
      element("button", { type: "button", on: { click: () => startFrom("example") } }, w.example)),
    element("div", { class: "bar" },
      fileInput,
      element("button", { type: "button", on: { click: () => fileInput.click() } }, w.open),
      element("button", { type: "button", on: { click: save } }, w.save),
      element("button", { type: "button", on: { click: share } }, w.share)),
    linkBox,
    editorBox,
    element("p", { id: "workbench-leave", class: "hint" }, w.leave),
    problemsLine,
    element("div", { class: "bar" },
      element("label", { for: "workbench-at" }, w.at), atBox, talkButton, recordButton),
    transcriptBox,
    element("div", { class: "bar" },
      transcriptInput,
      element("button", { type: "button", on: { click: () => transcriptInput.click() } }, w.replay)),
    replayBox,
    element("h2", { class: "visually-hidden" }, w.trace),
    traceBox,
  );
  return {
    view, openShared, share, talk, startFrom, save, offerDraft, replay,
    text: () => view.state.sliceDoc(),
    bytes,
    problems: () => lastProblems,
    setText: (text) => view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } }),
    check,
  };
}
