// The page in a real browser: headless Chromium, driven by playwright-core,
// with the page's clock fixed and its time zone UTC.
//
// For each built-in persona a user types a conversation with the keys a
// user presses: edits with Backspace over kanji, Left and End, Up for the
// line before, a pasted line, Japanese composed with an input method, the
// quit answered "n" and then "y".  The bytes the program in the page wrote
// must equal what the native program writes in the converted mode for the
// very same keys, typed through a pseudo-terminal under libfaketime
// (tests/pty_replay).  Then: the terminal shows the replies, nothing was
// fetched from elsewhere, no error reached the console.
//
// Then the rest of what the page promises: the 16-dot gothic served with
// it, in 8 by 16 cells, 80 by 25 on 640 by 400 pixels; every double-byte
// character of CP932 two cells (★ beside こ); a 400-pixel window in fewer
// columns of 16 pixels; the line box under mobile emulation, whose lines
// give the bytes that typing them gives; the reading for screen readers
// (the greeting and each answer once in the live region); axe-core in both
// looks, in the reading and in the workbench; the workbench: a broken
// persona shows --check's message at its line and column, the mended one
// talks as the native chatterbot does, a share link gives back the very
// bytes and asks before it runs them, and a link too long says so.  The
// bytes fetched before the first prompt (gzip size of each file) are held
// to 300 KB; they and the time to the first prompt are reported.
// Screenshots are taken of each look, the reading, the workbench and the
// phone.
//
// Usage: node web/page_test.mjs SITE_DIR NATIVE_BUILD_DIR [SCREENSHOT.png]
import { spawnSync, execFileSync } from "node:child_process";
import { createRequire } from "node:module";
import { resolve, join } from "node:path";
import { readFileSync, writeFileSync, mkdtempSync } from "node:fs";
import { gzipSync, deflateRawSync } from "node:zlib";
import { tmpdir } from "node:os";
import { serve } from "./serve.mjs";

const require = createRequire(import.meta.url);
const { chromium } = require("playwright-core");

const [site, relativeBuild, screenshot = `${site}/../web-session.png`] = process.argv.slice(2);
const build = resolve(relativeBuild);
const start = "2026-12-20T12:34:56Z";  // minute 34, second 56

// A line is what the user does before Enter: text typed, keys pressed, text
// pasted, or text composed with an input method.
const type = (text) => ({ type: text });
const press = (...keys) => ({ press: keys });
const paste = (text) => ({ paste: text });
const compose = (reading, text) => ({ compose: [reading, text] });
const conversations = {
  chatbot: [
    [type("たろう")],
    [type("すきだあ"), press("Backspace"), type("よ")],
    [type("漢字"), press("Backspace", "Backspace"), type("くそ")],
    [type("なで"), press("ArrowLeft"), type("ん"), press("End"), type("？")],
    [press("ArrowUp")],
    [press("ArrowLeft", "ArrowRight", "ArrowDown", "F5"), type("何で？")],
    [paste("私は学生です")],
    [compose("そうかな", "そうかな")],
    [compose("かんじ", "漢字"), type("だよ")],
    [type("りぷちゃん")],
    [type("q")], [type("n")],
    [type("Q")], [type("y")],
  ],
  babybot: [
    [type("たろう")],
    [type("はい")],
    [type("すきだあ"), press("Backspace"), type("よ")],
    [press("ArrowUp")],
    [compose("ぽにちゃん", "ぽにちゃん")],
    [type("いやだ")],
    [type("q")], [type("y")],
  ],
};

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    try { return execFileSync("sh", ["-c", `command -v ${name}`]).toString().trim(); } catch {}
  }
  throw new Error("no chromium on PATH (set CHROMIUM)");
}

// The native program, given the same keys through a pseudo-terminal.
function native(program, keys, time = "2026-12-20 12:34:56", prompt = "]]", args = []) {
  const run = spawnSync(`${build}/tests/pty_replay`, [`${build}/${program}`, "ja_JP.UTF-8", time, prompt, ...args],
                        { input: keys });
  if (run.stderr.length) console.log(run.stderr.toString());
  return { output: run.stdout, status: run.status };
}

const transcriptLength = (page) => page.evaluate(() => window.chatterbots.transcript.length);
const shownText = (page) => page.evaluate(() => {
  const b = window.chatterbots.terminal.buffer.active;
  const rows = [];
  for (let i = 0; i < b.length; ++i) rows.push(b.getLine(i).translateToString(true));
  return rows.join("\n").trimEnd();
});

// Waits until the program's output has grown by a prompt: "]]" after `from`.
async function promptAfter(page, from) {
  await page.waitForFunction((from) => {
    const t = window.chatterbots.transcript;
    for (let i = from; i + 1 < t.length; ++i) if (t[i] === 0x5d && t[i + 1] === 0x5d) return true;
    return !window.chatterbots.running && window.chatterbots.status !== null;
  }, from, { timeout: 15000, polling: 50 }).catch(async (e) => {
    throw new Error(`no prompt came after byte ${from}; the terminal shows:\n${await shownText(page)}\n${e.message}`);
  });
}

async function act(page, cdp, action) {
  if (action.type) await page.keyboard.type(action.type);
  if (action.press) for (const key of action.press) await page.keyboard.press(key);
  if (action.paste) await page.keyboard.insertText(action.paste);
  if (action.compose) {
    // As an input method does: the reading shown while it is composed, then the text committed.
    // The terminal hands the text on once the composition has ended: the
    // next key waits for it.
    const [reading, text] = action.compose;
    const sent = await page.evaluate(() => window.chatterbots.keys.length);
    await cdp.send("Input.imeSetComposition", { text: reading, selectionStart: reading.length, selectionEnd: reading.length });
    await cdp.send("Input.imeSetComposition", { text, selectionStart: text.length, selectionEnd: text.length });
    await cdp.send("Input.insertText", { text });
    await page.waitForFunction((sent) => window.chatterbots.keys.length > sent, sent, { timeout: 5000, polling: 20 });
  }
}

let failures = 0;
const check = (ok, what) => { console.log(`${ok ? "ok  " : "FAIL"} ${what}`); if (!ok) ++failures; };

const axePath = require.resolve("axe-core/axe.min.js");
const shot = (name) => screenshot.replace(/\.png$/, `-${name}.png`);

// axe-core's serious and critical violations on the page as it is now.
async function violations(page) {
  await page.addScriptTag({ path: axePath });
  return page.evaluate(async () => (await window.axe.run()).violations
    .filter((v) => v.impact === "serious" || v.impact === "critical")
    .map((v) => `${v.id} (${v.nodes.map((n) => n.target.join(" ")).join(", ")})`));
}

// The clock is fixed for the built-in personas' draws; the workbench's own
// start time fixes its draws, and its editor's timers need a clock that runs.
async function newPage(browser, { fixedClock = true, ...options } = {}) {
  const context = await browser.newContext({ timezoneId: "UTC", viewport: { width: 1000, height: 800 }, ...options });
  const page = await context.newPage();
  const outside = [], errors = [];
  page.on("request", (r) => { if (!r.url().startsWith(url)) outside.push(r.url()); });
  page.on("pageerror", (e) => errors.push(e.message));
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  if (fixedClock) await page.clock.setFixedTime(new Date(start));
  page.outside = outside;
  page.errors = errors;
  return page;
}

async function finish(page, what) {
  check(page.outside.length === 0, `${what}: nothing fetched from outside (${page.outside.join(", ")})`);
  check(page.errors.length === 0, `${what}: no error in the console (${page.errors.join("; ")})`);
  await page.context().close();
}

const cell = (page) => page.evaluate(() => {
  const t = window.chatterbots.terminal, box = t.element.querySelector(".xterm-screen");
  return { width: box.offsetWidth / t.cols, height: box.offsetHeight / t.rows, size: t.options.fontSize, cols: t.cols };
});

// The two looks, the font, the cells and the sizes of the window.
async function looks(browser) {
  const page = await newPage(browser);
  const fonts = [];
  page.on("request", (r) => { if (/\/fonts\/.*\.woff2$/.test(r.url())) fonts.push(r.url()); });
  await page.goto(url);
  await page.click("[data-persona=adult]");
  await promptAfter(page, 0);
  await page.evaluate(() => document.fonts.ready);
  const face = await page.evaluate(() => [getComputedStyle(document.querySelector(".xterm-rows")).fontFamily,
                                          document.fonts.check('16px "PC-9801 Gothic"', "★こんにちは。私は人工無脳")]);
  check(face[0].startsWith('"PC-9801 Gothic"') && face[1] && fonts.length > 0 && fonts.every((f) => f.startsWith(url)),
        `the terminal is in the 16-dot gothic, served with the page (${fonts.length} of its files fetched)`);
  let c = await cell(page);
  check(c.width === 8 && c.height === 16 && c.cols === 80 && c.size === 16,
        `the PC-9801 look: 80 columns of 8 by 16 cells at 16 px (${JSON.stringify(c)})`);
  await page.screenshot({ path: shot("pc98") });
  check((await violations(page)).length === 0, `axe-core: no serious or critical violation in the PC-9801 look (${await violations(page)})`);
  await page.setViewportSize({ width: 1500, height: 1000 });
  await page.waitForFunction(() => window.chatterbots.terminal.options.fontSize === 32, null, { timeout: 5000 }).catch(() => {});
  c = await cell(page);
  check(c.width === 16 && c.height === 32 && c.cols === 80, `a window with room for it doubles every dot (${JSON.stringify(c)})`);
  await page.setViewportSize({ width: 400, height: 720 });
  await page.waitForFunction(() => window.chatterbots.terminal.cols < 80, null, { timeout: 5000 }).catch(() => {});
  c = await cell(page);
  const widths = await page.evaluate(() => [document.documentElement.scrollWidth,
                                            document.getElementById("screen").getBoundingClientRect().right]);
  check(c.size === 16 && c.cols < 80 && widths[0] <= 400 && widths[1] <= 400,
        `at 400 pixels: ${c.cols} columns at ${c.size} px, and the page fits (page ${widths[0]}, terminal's right edge ${widths[1]})`);
  await page.screenshot({ path: shot("narrow") });
  await page.setViewportSize({ width: 1000, height: 800 });
  await page.click("#look");
  await page.reload();
  await page.click("[data-persona=adult]");
  await promptAfter(page, 0);
  const plain = await page.evaluate(() => [document.body.className, window.chatterbots.terminal.options.fontFamily]);
  check(plain[0].includes("plain") && !plain[1].includes("PC-9801"), `the plain look is remembered across a reload (${plain[0]})`);
  check((await violations(page)).length === 0, `axe-core: no serious or critical violation in the plain look (${await violations(page)})`);
  await page.screenshot({ path: shot("plain") });
  await page.setViewportSize({ width: 400, height: 720 });
  await page.waitForFunction(() => window.chatterbots.terminal.cols < 80, null, { timeout: 5000 }).catch(() => {});
  c = await cell(page);
  check(c.size >= 12 && c.cols < 80, `the plain look at 400 pixels: ${c.cols} columns at ${c.size} px`);
  await finish(page, "the looks");

  // The labels follow the browser's language.
  for (const [locale, title, look] of [["ja-JP", "人工無脳 りぷ と ぽにちゃん", "PC-9801 の画面"],
                                       ["en-GB", "Ripu and Poni-chan, two Japanese chatterbots", "PC-9801 screen"]]) {
    const other = await newPage(browser, { locale });
    await other.goto(url);
    const shown = await other.evaluate(() => [document.documentElement.lang, document.querySelector("h1").textContent,
                                              document.getElementById("look").textContent]);
    check(shown[0] === locale.slice(0, 2) && shown[1] === title && shown[2] === look,
          `in ${locale} the labels are ${locale.slice(0, 2)} (${shown.join(", ")})`);
    await finish(other, `the labels in ${locale}`);
  }
}

// Lines typed in the line box, under a phone's emulation, and handed over
// with Enter.
async function typeInBox(page, lines) {
  for (const line of lines) {
    const from = await transcriptLength(page);
    await page.fill("#line", line);
    await page.press("#line", "Enter");
    await promptAfter(page, from);
  }
}

async function phone(browser) {
  const page = await newPage(browser, { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true,
                                        deviceScaleFactor: 2 });
  await page.goto(url);
  check(await page.isVisible("#line"), "on a touch device the line box is under the screen");
  await page.tap("[data-persona=adult]");
  await promptAfter(page, 0);
  const lines = ["たろう", "すきだよ", "漢字だよ", "私は学生です", "q", "y"];
  await typeInBox(page, lines);
  await page.waitForFunction(() => window.chatterbots.status !== null, null, { timeout: 15000, polling: 50 });
  const keys = Buffer.from(await page.evaluate(() => window.chatterbots.keys));
  const inPage = Buffer.from(await page.evaluate(() => window.chatterbots.transcript));
  check(keys.equals(Buffer.from(lines.map((l) => l + "\r").join(""))), "the line box hands each line over as typed keys and Enter");
  const want = native("chatbot", keys);
  check(inPage.equals(want.output), `the line box gives the conversation typing gives (${inPage.length} bytes, native ${want.output.length})`);
  await page.screenshot({ path: shot("phone") });
  await finish(page, "the phone");
}

// The reading: the conversation as text in a live region.
async function reading(browser) {
  const page = await newPage(browser);
  await page.goto(url);
  await page.click("#reader");
  await page.click("[data-persona=adult]");
  await promptAfter(page, 0);
  await page.waitForFunction(() => window.chatterbots.spoken.length > 0, null, { timeout: 5000 }).catch(() => {});
  const role = await page.evaluate(() => [document.getElementById("log").getAttribute("role"),
                                          document.getElementById("screen").inert]);
  let spoken = await page.evaluate(() => window.chatterbots.spoken);
  check(role[0] === "log" && role[1] === true && spoken.length === 1 &&
        spoken[0].startsWith("★こんにちは。私は人工無脳「りぷ」ちゃん。\nよろしくね。ところで君の名は？"),
        `the reading: the greeting is in the live region, once (${JSON.stringify(spoken)})`);
  await typeInBox(page, ["たろう", "すきだよ"]);
  spoken = await page.evaluate(() => window.chatterbots.spoken);
  const log = await page.textContent("#log");
  check(spoken.length === 3 && !spoken[1].startsWith("たろう") && spoken[1].includes("たろう") && log.includes("たろう"),
        `the reading: each answer once, without the echo of the line (${JSON.stringify(spoken.slice(1))})`);
  check(spoken.every((s) => !s.includes("]]")), `the reading: no prompt marks (${JSON.stringify(spoken)})`);
  check((await violations(page)).length === 0, `axe-core: no serious or critical violation in the reading (${await violations(page)})`);
  await page.screenshot({ path: shot("reader") });
  await finish(page, "the reading");

  // The keyboard alone: Tab to a persona, Enter, a line, and Tab on out of
  // the terminal; with reduced motion, no blinking.
  const keys = await newPage(browser, { reducedMotion: "reduce" });
  await keys.goto(url);
  await keys.keyboard.press("Tab");
  const first = await keys.evaluate(() => document.activeElement.dataset.persona);
  await keys.keyboard.press("Enter");
  await promptAfter(keys, 0);
  await keys.keyboard.type("たろう");
  await keys.keyboard.press("Enter");
  await keys.waitForFunction(() => window.chatterbots.transcript.length > 200, null, { timeout: 5000 }).catch(() => {});
  const inTerminal = await keys.evaluate(() => document.activeElement.classList.contains("xterm-helper-textarea"));
  await keys.keyboard.press("Tab");
  const after = await keys.evaluate(() => [document.activeElement.tagName, document.activeElement.className,
                                           window.chatterbots.terminal.options.cursorBlink]);
  check(first === "adult" && inTerminal && after[0] !== "TEXTAREA" && after[2] === false,
        `from the keyboard alone: Tab, Enter and a line, then Tab leaves the terminal (${after.slice(0, 2)}); no blinking with reduced motion`);
  await finish(keys, "the keyboard");
}

// The example's conversation typed into the terminal of `page`: four lines,
// each once the prompt "] " has come.
async function talkWithMike(page) {
  const promptAt = async (from) => page.waitForFunction((from) => {
    const t = window.chatterbots.transcript;
    for (let i = from; i + 1 < t.length; ++i) if (t[i] === 0x5d && t[i + 1] === 0x20) return true;
    return !window.chatterbots.running;
  }, from, { timeout: 10000, polling: 50 });
  await page.evaluate(() => window.chatterbots.terminal.focus());
  await promptAt(0);
  for (const line of ["たろう", "ごはん", "すき", "ばかねこ"]) {
    const from = await transcriptLength(page);
    await page.keyboard.type(line);
    await page.keyboard.press("Enter");
    await promptAt(from);
  }
}

// The workbench: the checker, the conversation, the link.
async function workbench(browser) {
  const page = await newPage(browser, { viewport: { width: 1400, height: 900 }, fixedClock: false });
  await page.goto(url);
  await page.click("#open-workbench");
  await page.waitForFunction(() => window.chatterbots.workbench?.text().startsWith("# みけ"), null, { timeout: 10000 });
  const example = readFileSync(`${site}/examples/mike.persona`, "utf8");
  check(await page.evaluate(() => window.chatterbots.workbench.text()) === example, "the workbench starts from the example");
  const folder = mkdtempSync(join(tmpdir(), "workbench-"));
  const file = join(folder, "mike.persona");

  // A fault: the page's checker says what the program's does, where it does.
  const broken = example.replace("draw_scale 29.9", "draw_scale 29,9").replace('    red "まだ。"', '    purple "まだ。"');
  writeFileSync(file, broken);
  // In the page's language, as the program tells them in a locale of it.
  const told = (language) => spawnSync(`${build}/chatterbot`, ["--check", "mike.persona"],
    { cwd: folder, env: { ...process.env, LC_ALL: "ja_JP.UTF-8", LANGUAGE: language } }).stderr.toString()
    .trim().split("\n").map((l) => l.replace(/^mike\.persona:/, ""));
  const shown = (p) => p.evaluate(() => window.chatterbots.workbench.problems()
    .map((p) => `${p.line}:${p.column}: ${p.severity === "warning" ? (document.documentElement.lang === "ja" ? "注意: " : "warning: ") : ""}${p.message}`));
  await page.evaluate((t) => window.chatterbots.workbench.setText(t), broken);
  await page.waitForSelector(".cm-lintRange-error", { state: "attached", timeout: 10000 });
  const language = await page.evaluate(() => document.documentElement.lang);
  const problems = await shown(page);
  check(told(language).length >= 2 && JSON.stringify(problems) === JSON.stringify(told(language)),
        `a broken persona shows --check's messages at their lines and columns (${JSON.stringify(problems)}; native ${JSON.stringify(told(language))})`);
  // The Japanese page tells them in Japanese.
  const japanese = await newPage(browser, { locale: "ja-JP", viewport: { width: 1400, height: 900 }, fixedClock: false });
  await japanese.goto(url);
  await japanese.click("#open-workbench");
  await japanese.waitForFunction(() => window.chatterbots.workbench?.text().startsWith("# みけ"), null, { timeout: 10000 });
  await japanese.evaluate((t) => window.chatterbots.workbench.setText(t), broken);
  await japanese.waitForSelector(".cm-lintRange-error", { state: "attached", timeout: 10000 });
  const inJapanese = await shown(japanese);
  check(JSON.stringify(inJapanese) === JSON.stringify(told("ja")) && /[ぁ-ん]/.test(inJapanese[0]),
        `the Japanese page tells the problems in Japanese (${JSON.stringify(inJapanese)}; native ${JSON.stringify(told("ja"))})`);
  await japanese.close();
  const marked = await page.evaluate(() => [...document.querySelectorAll(".cm-lintRange-error")].map((e) => e.textContent));
  check(marked.includes(",") || marked.some((m) => m.startsWith("p")), `the editor marks the places (${JSON.stringify(marked)})`);
  await page.focus("#workbench .cm-content");
  await page.keyboard.press("Escape");
  await page.keyboard.press("Tab");
  const left = await page.evaluate(() => !document.activeElement.closest(".cm-editor"));
  check(left, "from the keyboard, Esc and Tab leave the editor");
  await page.screenshot({ path: shot("workbench") });
  check((await violations(page)).length === 0, `axe-core: no serious or critical violation in the workbench (${await violations(page)})`);

  // Mended, it talks, as the native chatterbot does at the same start time.
  await page.evaluate((t) => window.chatterbots.workbench.setText(t), example);
  await page.fill("#workbench-at", "07:08:09");
  await page.click("#workbench button[aria-pressed]");  // recorded, too
  const talking = page.evaluate(() => window.chatterbots.workbench.talk());
  await page.waitForFunction(() => window.chatterbots.running, null, { timeout: 10000 });
  await page.evaluate(() => window.chatterbots.terminal.focus());
  await talkWithMike(page);
  await talking;
  writeFileSync(file, example);
  const keys = Buffer.from(await page.evaluate(() => window.chatterbots.keys));
  const inPage = Buffer.from(await page.evaluate(() => window.chatterbots.transcript));
  const want = native("chatterbot", keys, "2026-12-20 12:34:56", "] ", ["--at", "07:08:09", file]);
  check(inPage.equals(want.output), `the mended persona talks as chatterbot --at 07:08:09 does (${inPage.length} bytes, native ${want.output.length})`);
  const trace = await page.textContent("#workbench .trace");
  check(/^new\.persona:29: turn \d+, draw \d+: rule 2, keyword "ごはん", reply \d of 3$/m.test(trace), `the trace is shown beside it (${trace.split("\n")[1]})`);

  // Recorded in the page: a transcript to download that the native --test
  // holds, and that the page holds again, or tells where it differs.
  const offered = await page.isVisible('#workbench a[download="talk.transcript"]');
  const recorded = Buffer.from(await page.evaluate(() => [...(window.chatterbots.written["talk.transcript"] ?? [])]));
  const transcriptFile = join(folder, "talk.transcript");
  writeFileSync(transcriptFile, recorded);
  const held = spawnSync(`${build}/chatterbot`, ["--test", file, transcriptFile]);
  check(offered && recorded.toString().includes("\nstart 07:08:09\n") && held.status === 0,
        `the page's transcript is one chatterbot --test holds (${recorded.length} bytes, status ${held.status}: ${held.stderr.toString().slice(0, 80)})`);
  const replayInput = "#workbench input[accept^='.transcript']";
  await page.setInputFiles(replayInput, { name: "talk.transcript", mimeType: "text/plain", buffer: recorded });
  await page.waitForFunction(() => document.querySelector("#workbench .replay").textContent.length > 0, null, { timeout: 10000 });
  const same = await page.textContent("#workbench .replay");
  await page.evaluate((t) => window.chatterbots.workbench.setText(t), example.replace(/"([^"]*)" \(name\)/, '"かえた %s" (name)'));
  await page.evaluate(() => { document.querySelector("#workbench .replay").textContent = ""; });
  await page.setInputFiles(replayInput, { name: "talk.transcript", mimeType: "text/plain", buffer: recorded });
  await page.waitForFunction(() => document.querySelector("#workbench .replay").textContent.length > 0, null, { timeout: 10000 });
  const differs = await page.textContent("#workbench .replay");
  check(same.startsWith("As recorded") && differs.includes("talk.transcript:") && differs.includes("the persona says otherwise"),
        `replayed in the page: held as recorded, and a changed reply told (${differs.split("\n").slice(0, 2).join(" / ")})`);

  // A link holds the very bytes, and asks before it runs them.
  const shared = example.replace("# みけ,", "# みけ ★ 全角　と\ttab,").replace(/\n/g, "\r\n");
  await page.evaluate((t) => window.chatterbots.workbench.setText(t), shared);
  const sharedBytes = Buffer.from(await page.evaluate(() => window.chatterbots.workbench.bytes()));
  const link = await page.evaluate(() => window.chatterbots.workbench.share());
  check(sharedBytes.equals(Buffer.from(shared)) && link?.startsWith(`${url}#persona=`) && link.length <= 8000,
        `a share link of ${link?.length} characters is made`);
  const other = await newPage(browser, { viewport: { width: 1400, height: 900 }, fixedClock: false });
  await other.goto(link);
  await other.waitForSelector("#workbench .notice:not([hidden]) button", { timeout: 10000 });
  await other.waitForTimeout(500);
  const opened = Buffer.from(await other.evaluate(() => window.chatterbots.workbench.bytes()));
  const before = await other.evaluate(() => [window.chatterbots.running, window.chatterbots.transcript.length]);
  check(opened.equals(sharedBytes), `the link opens the same file, byte for byte (${opened.length} bytes)`);
  check(!before[0] && before[1] === 0 && (await other.textContent("#workbench .notice")).includes("someone else"),
        "a shared persona says it is someone else's and does not run by itself");
  check(await other.inputValue("#workbench-at") === "07:08:09", "the link holds the author's start time");
  await other.click("#workbench .notice button");
  await other.waitForFunction(() => window.chatterbots.transcript.length > 0, null, { timeout: 10000 });
  check((await other.evaluate(() => window.chatterbots.running)), "it runs when the reader chooses to");
  // The reader's conversation is the author's: the same draws from the same start.
  await talkWithMike(other);
  const sharedFile = join(folder, "shared.persona");
  writeFileSync(sharedFile, shared);
  const readerKeys = Buffer.from(await other.evaluate(() => window.chatterbots.keys));
  const reader = Buffer.from(await other.evaluate(() => window.chatterbots.transcript));
  const author = native("chatterbot", readerKeys, "2026-12-20 12:34:56", "] ", ["--at", "07:08:09", sharedFile]);
  check(reader.equals(author.output), `the link opens the author's conversation, four turns of it (${reader.length} bytes)`);
  await finish(other, "the shared link");

  // Links that would inflate past a persona file, or are longer than the page makes: refused at once.
  for (const [what, encoded] of [
    ["inflating past 1 MiB", deflateRawSync(Buffer.alloc(4 << 20, 0x20)).toString("base64url")],
    ["of a megabyte", "A".repeat(1 << 20)],
  ]) {
    const bomb = await newPage(browser, { fixedClock: false });
    await bomb.goto(`${url}#persona=${encoded}`);
    await bomb.waitForFunction(() => document.querySelector("#workbench .notice:not([hidden])")?.textContent.length > 0,
                               null, { timeout: 10000 });
    // From the page's script on: how long the browser itself takes over a
    // long address before any script runs is told beside it.
    const [told, began] = await bomb.evaluate(() => [window.chatterbots.linkTold, window.chatterbots.began]);
    console.log(`the link ${what}: the page's script began ${Math.round(began)} ms after the navigation`);
    const ms = Math.round(told - began);
    const said = await bomb.textContent("#workbench .notice");
    // Refused before anything is inflated or loaded; the time is reported,
    // not held to a figure a loaded machine would outrun.
    check(said.includes("could not be read") && !(await bomb.evaluate(() => window.chatterbots.workbench.text())),
          `a link ${what} is refused, in ${ms} ms (${encoded.length} characters)`);
    await finish(bomb, `the link ${what}`);
  }

  // A link too long says so and offers the file.
  let big = example;
  for (let i = 0; big.length < 40000; ++i) big += `# ${(i * 2654435761 % 4294967296).toString(36)}${Math.sin(i).toString(36)}\n`;
  await page.evaluate((t) => window.chatterbots.workbench.setText(t), big);
  const none = await page.evaluate(() => window.chatterbots.workbench.share());
  const said = await page.textContent("#workbench .share");
  check(none === null && said.includes("8,000") && (await page.isVisible("#workbench .share button")),
        `a link over 8,000 characters says so and offers the file (${said.slice(0, 60)}...)`);
  await finish(page, "the workbench");
}

// The workbench keeps the author's work: a draft survives a reload, and
// text replaced by another persona to start from is asked for first and
// comes back with Ctrl-Z.
async function keepingWork(browser) {
  const page = await newPage(browser, { viewport: { width: 1400, height: 900 } });
  await page.goto(url);
  await page.click("#open-workbench");
  await page.waitForFunction(() => window.chatterbots.workbench?.text().startsWith("# みけ"), null, { timeout: 10000 });
  const draft = (await page.evaluate(() => window.chatterbots.workbench.text())) + "# 書きかけの一行\n";
  await page.evaluate((t) => window.chatterbots.workbench.setText(t), draft);
  await page.reload();
  await page.click("#open-workbench");
  await page.waitForSelector("#workbench .notice:not([hidden]) button", { timeout: 10000 });
  await page.click("#workbench .notice button");
  check(await page.evaluate(() => window.chatterbots.workbench.text()) === draft, "after a reload, the draft is offered back");
  // Another persona to start from: asked first; no keeps the text, yes replaces it, and Ctrl-Z brings it back.
  const asked = [];
  page.once("dialog", (d) => { asked.push(d.message()); d.dismiss(); });
  await page.locator("#workbench .bar[role=group] button").first().click();
  await page.waitForTimeout(300);
  check(asked.length === 1 && await page.evaluate(() => window.chatterbots.workbench.text()) === draft,
        `replacing edits not saved is asked first, and a no keeps them (${asked[0]?.slice(0, 30)})`);
  page.once("dialog", (d) => d.accept());
  await page.locator("#workbench .bar[role=group] button").first().click();
  await page.waitForFunction(() => window.chatterbots.workbench.text().includes("りぷ") &&
                                   !window.chatterbots.workbench.text().includes("書きかけ"), null, { timeout: 10000 });
  await page.focus("#workbench .cm-content");
  await page.keyboard.press("Control+z");
  check(await page.evaluate(() => window.chatterbots.workbench.text()) === draft, "Ctrl-Z brings the replaced text back");
  await finish(page, "keeping work");
}

// The bytes before the first prompt, as gzip compresses each file, and
// the time to the prompt.
async function weight(browser) {
  const page = await newPage(browser);
  const fetched = [];
  page.on("requestfinished", (r) => fetched.push(new URL(r.url()).pathname));
  await page.goto(url);
  await page.waitForLoadState("networkidle");
  await page.click("[data-persona=adult]");
  await promptAfter(page, 0);
  const ms = await page.evaluate(() => window.chatterbots.firstPromptMs);
  const sizes = fetched.map((path) => {
    const file = join(site, path === "/" ? "index.html" : decodeURIComponent(path));
    return [path, gzipSync(readFileSync(file), { level: 9 }).length];
  });
  const total = sizes.reduce((sum, [, n]) => sum + n, 0);
  console.log(`before the first prompt, ${sizes.length} files: ${sizes.map(([p, n]) => `${p} ${n}`).join(", ")}`);
  console.log(`first prompt ${ms.toFixed(1)} ms after the choice`);
  check(total <= 300000, `${total} bytes (gzip) fetched before the first prompt, the font's included: at most 300 KB`);
  check(sizes.filter(([p]) => p.endsWith(".wasm")).length === 1 && !sizes.some(([p]) => p.includes("workbench")),
        "one WebAssembly program, and no editor, before the first prompt");
  await finish(page, "the weight");
}

const server = await serve(site);
const url = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch({
  executablePath: chromiumPath(),
  args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync"],
});
try {
  for (const [program, lines] of Object.entries(conversations)) {
    const context = await browser.newContext({ timezoneId: "UTC", viewport: { width: 900, height: 720 } });
    const page = await context.newPage();
    const outside = [], errors = [];
    page.on("request", (r) => { if (!r.url().startsWith(url)) outside.push(r.url()); });
    page.on("pageerror", (e) => errors.push(e.message));
    page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
    await page.clock.setFixedTime(new Date(start));
    await page.goto(url);
    const before = await page.textContent("#status");
    check(before.includes("Choose someone"), `${program}: before a choice the page says what to do`);
    const cdp = await context.newCDPSession(page);
    await page.click(`[data-persona=${program === "chatbot" ? "adult" : "baby"}]`);
    await promptAfter(page, 0);
    for (const line of lines) {
      for (const action of line) await act(page, cdp, action);
      const from = await transcriptLength(page);
      await page.keyboard.press("Enter");
      await promptAfter(page, from);
    }
    await page.waitForFunction(() => window.chatterbots.status !== null, null, { timeout: 15000, polling: 50 });
    const inPage = Buffer.from(await page.evaluate(() => window.chatterbots.transcript));
    const keys = Buffer.from(await page.evaluate(() => window.chatterbots.keys));
    const status = await page.evaluate(() => window.chatterbots.status);
    const want = native(program, keys);
    check(inPage.equals(want.output),
          `${program}: the page's ${inPage.length} bytes equal the native converted output for the same ${keys.length} keys (${want.output.length} bytes)`);
    if (!inPage.equals(want.output)) {
      console.log(`page:   ${JSON.stringify(inPage.toString())}`);
      console.log(`native: ${JSON.stringify(want.output.toString())}`);
    }
    check(status === want.status && status === 1, `${program}: exit status ${status}, native ${want.status}`);
    const shown = await shownText(page);
    const expectShown = program === "chatbot"
      ? ["]] すきだよ\n", "]] くそ\n下品な言葉遣いは止め賜え。", "]] なんで？\n", "]] 何で？\n", "]] 私は学生です\n",
         "]] そうかな\n", "]] 漢字だよ\n", "もうお話やめる？ ( Y or N )", "ポルカ座の愉快な仲間たち"]
      : ["]] すきだよ\n", "]] ぽにちゃん\n", "もうお話やめる？ ( Y or N )", "またな。"];
    for (const text of expectShown) check(shown.includes(text), `${program}: the terminal shows ${JSON.stringify(text)}`);
    check(!shown.includes("[D") && !shown.includes("[A"), `${program}: no arrow key entered a line`);
    if (program === "chatbot") await page.screenshot({ path: screenshot });
    check(outside.length === 0, `${program}: nothing fetched from outside (${outside.join(", ")})`);
    check(errors.length === 0, `${program}: no error in the console (${errors.join("; ")})`);
    await context.close();
  }

  // Every double-byte character of CP932 takes two cells, the "ambiguous"
  // ones too: ★ of the greeting beside こ, and a ★ typed moves the cursor
  // two cells on.  At 400 pixels, fewer columns at a readable size, and the
  // program's line input draws a long line for them.
  {
    const context = await browser.newContext({ timezoneId: "UTC", viewport: { width: 900, height: 720 } });
    const page = await context.newPage();
    await page.clock.setFixedTime(new Date(start));
    await page.goto(url);
    await page.click("[data-persona=adult]");
    await promptAfter(page, 0);
    const [star, next] = await page.evaluate(() => {
      const line = window.chatterbots.terminal.buffer.active.getLine(0);
      return [line.getCell(0), line.getCell(2)].map((c) => [c.getChars(), c.getWidth()]);
    });
    check(star[0] === "★" && star[1] === 2 && next[0] === "こ", `the greeting's ★ takes two cells and こ the next (${star}, ${next})`);
    const cursor = () => page.evaluate(() => window.chatterbots.terminal.buffer.active.cursorX);
    const before = await cursor();
    const typedBefore = await page.evaluate(() => window.chatterbots.transcript.length);
    await page.keyboard.insertText("★");
    await page.waitForFunction((n) => window.chatterbots.transcript.length > n, typedBefore, { timeout: 5000, polling: 20 });
    for (const wide of ["○", "※", "α", "Д", "①"]) await page.keyboard.insertText(wide);
    await page.waitForFunction((n) => window.chatterbots.terminal.buffer.active.cursorX >= n, before + 12,
                               { timeout: 5000, polling: 20 }).catch(() => {});
    const after = await cursor();
    check(after === before + 12, `★ ○ ※ α Д ① typed after the prompt move the cursor two cells each (${before} to ${after})`);
    // And on the screen: the cursor drawn at its cell, each glyph measured in the gothic, whatever came first.
    await page.waitForTimeout(300);
    const [drawnAt, wantedAt] = await page.evaluate(() => {
      const t = window.chatterbots.terminal, rows = t.element.querySelector(".xterm-rows");
      const cursorSpan = rows.querySelector(".xterm-cursor");
      const width = t.element.querySelector(".xterm-screen").offsetWidth / t.cols;
      return [cursorSpan ? cursorSpan.getBoundingClientRect().left - rows.getBoundingClientRect().left : -1,
              t.buffer.active.cursorX * width];
    });
    check(Math.abs(drawnAt - wantedAt) < 1, `the cursor is drawn right after the wide glyphs (at ${drawnAt.toFixed(1)} px, its cell at ${wantedAt.toFixed(1)})`);
    await page.screenshot({ path: screenshot.replace(/\.png$/, "-wide.png"), clip: { x: 0, y: 0, width: 900, height: 260 } });
    await context.close();
  }

  await looks(browser);
  await phone(browser);
  await reading(browser);
  await workbench(browser);
  await keepingWork(browser);
  await weight(browser);

  // Opened from a file, the page says why nothing runs.
  const page = await browser.newPage();
  await page.goto(`file://${resolve(site)}/index.html`);
  const text = await page.textContent("#status");
  check(text.includes("make web-serve"), "opened from a file, the page says how to serve it");
  await page.close();
} finally {
  await browser.close();
  server.close();
}
console.log(failures === 0 ? "web page: all checks passed" : `web page: ${failures} checks failed`);
process.exit(failures === 0 ? 0 : 1);
