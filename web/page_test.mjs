// The page in a real browser: headless Chromium, driven by playwright-core,
// with the page's clock fixed and its time zone UTC.  For each persona a
// user types a conversation with the keys a user presses: edits with
// Backspace over kanji, Left and End, Up for the line before, a pasted
// line, Japanese composed with an input method, the quit answered "n" and
// then "y".  The bytes the program in the page wrote must equal what the
// native program writes in the converted mode for the very same keys,
// typed through a pseudo-terminal under libfaketime (tests/pty_replay).
// Then: the terminal shows the replies, nothing was fetched from elsewhere,
// no error reached the console; the page says what to do before a persona
// is chosen, fits a 400-pixel window with text of 12 pixels or more in
// fewer columns, gives every double-byte character of CP932 two cells (★
// beside こ, the cursor two cells on for each one typed), and explains
// itself when opened from a file.  Screenshots are taken.
//
// Usage: node web/page_test.mjs SITE_DIR NATIVE_BUILD_DIR [SCREENSHOT.png]
import { spawnSync, execFileSync } from "node:child_process";
import { createRequire } from "node:module";
import { resolve } from "node:path";
import { serve } from "./serve.mjs";

const require = createRequire(import.meta.url);
const { chromium } = require("playwright-core");

const [site, build, screenshot = `${site}/../web-session.png`] = process.argv.slice(2);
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
function native(program, keys) {
  const run = spawnSync(`${build}/tests/pty_replay`, [`${build}/${program}`, "ja_JP.UTF-8", "2026-12-20 12:34:56"],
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
    const before = await shownText(page);
    check(before.includes("話し相手を選んで") && before.includes("Choose"), `${program}: before a choice the terminal says what to do`);
    const cdp = await context.newCDPSession(page);
    await page.click(`#start-${program}`);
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
    check(outside.length === 0, `${program}: nothing fetched from outside (${outside.join(", ")})`);
    check(errors.length === 0, `${program}: no error in the console (${errors.join("; ")})`);
    if (program === "chatbot") {
      await page.screenshot({ path: screenshot });
      console.log(`screenshot: ${screenshot}`);
      await page.setViewportSize({ width: 400, height: 720 });
      await page.waitForTimeout(200);
      const widths = await page.evaluate(() => [document.documentElement.scrollWidth,
                                                document.getElementById("screen").getBoundingClientRect().right]);
      check(widths[0] <= 400 && widths[1] <= 400, `at 400 pixels the terminal fits (page ${widths[0]}, terminal's right edge ${widths[1]})`);
      const [size, columns] = await page.evaluate(() => [window.chatterbots.terminal.options.fontSize,
                                                         window.chatterbots.terminal.cols]);
      check(size >= 12 && columns < 80, `at 400 pixels the text is ${size} px, in ${columns} columns`);
      await page.screenshot({ path: screenshot.replace(/\.png$/, "-narrow.png") });
    }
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
    await page.click("#start-chatbot");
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
    await page.screenshot({ path: screenshot.replace(/\.png$/, "-wide.png"), clip: { x: 0, y: 0, width: 900, height: 260 } });
    await context.close();
  }

  // Opened from a file, the page says why nothing runs.
  const page = await browser.newPage();
  await page.goto(`file://${resolve(site)}/index.html`);
  const text = await page.textContent("#screen");
  check(text.includes("make web-serve"), "opened from a file, the page says how to serve it");
  await page.close();
} finally {
  await browser.close();
  server.close();
}
console.log(failures === 0 ? "web page: all checks passed" : `web page: ${failures} checks failed`);
process.exit(failures === 0 ? 0 : 1);
