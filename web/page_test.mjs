// The page in a real browser: headless Chromium, driven by playwright-core,
// with the page's clock fixed and its time zone UTC.  For each persona it
// types a name and a conversation (rules, idle remarks, the flood, a quit
// answered "n", then "y"), and compares the bytes the program in the page
// wrote with what the native program writes in the raw mode for the same
// time and input under libfaketime; then it checks that the terminal shows
// the replies as Japanese text, and takes a screenshot.
//
// Usage: node web/page_test.mjs SITE_DIR NATIVE_BUILD_DIR [SCREENSHOT.png]
import { spawnSync, execFileSync } from "node:child_process";
import { existsSync, readdirSync } from "node:fs";
import { createRequire } from "node:module";
import { serve } from "./serve.mjs";

const require = createRequire(import.meta.url);
const { chromium } = require("playwright-core");
const Encoding = require("encoding-japanese");

const [site, build, screenshot = `${site}/../web-session.png`] = process.argv.slice(2);
const start = "2026-12-20T12:34:56Z";  // minute 34, second 56

const conversations = {
  chatbot: ["たろう", "くそ", "ほげ", "つまんないよ", "私は学生です", "そうかな", "すきだよ", "何で？", "りぷちゃん",
            "ばかやろう", "q", "n", "違うよ", "いいえ", "Q", "y"],
  babybot: ["たろう", "はい", "すきだよ", "ほげ", "ぽにちゃん", "？", "いやだ", "q", "n", "あれ", "死", "金",
            "まいった", "q", "y"],
};

function cp932(text) {
  return Buffer.from(Encoding.convert(Encoding.stringToCode(text), { to: "SJIS", from: "UNICODE" }));
}

function faketimeLibrary() {
  for (const dir of ["/usr/lib/x86_64-linux-gnu/faketime", "/usr/lib/aarch64-linux-gnu/faketime", "/usr/lib/faketime"])
    if (existsSync(`${dir}/libfaketime.so.1`)) return `${dir}/libfaketime.so.1`;
  for (const arch of readdirSync("/usr/lib")) {
    const path = `/usr/lib/${arch}/faketime/libfaketime.so.1`;
    if (existsSync(path)) return path;
  }
  throw new Error("libfaketime is not installed");
}

function native(program, lines) {
  const input = Buffer.concat(lines.map((l) => cp932(l + "\n")));
  const run = spawnSync(`${build}/${program}`, [], {
    input,
    env: { PATH: "/usr/bin:/bin", TZ: "UTC", LC_ALL: "ja_JP.SJIS", FAKETIME: "2026-12-20 12:34:56",
           LD_PRELOAD: faketimeLibrary() },
  });
  return { output: run.stdout, status: run.status };
}

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    try { return execFileSync("sh", ["-c", `command -v ${name}`]).toString().trim(); } catch {}
  }
  throw new Error("no chromium on PATH (set CHROMIUM)");
}

const transcriptLength = (page) => page.evaluate(() => window.chatterbots.transcript.length);
const transcript = async (page) => Buffer.from(await page.evaluate(() => window.chatterbots.transcript));

// Waits until the program's output has grown by a prompt: "]]" after `from`.
async function promptAfter(page, from) {
  await page.waitForFunction((from) => {
    const t = window.chatterbots.transcript;
    for (let i = from; i + 1 < t.length; ++i) if (t[i] === 0x5d && t[i + 1] === 0x5d) return true;
    return !window.chatterbots.running && window.chatterbots.status !== null;
  }, from, { timeout: 15000, polling: 50 }).catch(async (e) => {
    const shown = await page.evaluate(() => {
      const b = window.chatterbots.terminal.buffer.active;
      const rows = [];
      for (let i = 0; i < b.length; ++i) rows.push(b.getLine(i).translateToString(true));
      return rows.join("\n").trimEnd();
    });
    throw new Error(`no prompt came after byte ${from}; the terminal shows:\n${shown}\n${e.message}`);
  });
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
    const outside = [];
    page.on("request", (r) => { if (!r.url().startsWith(url)) outside.push(r.url()); });
    await page.clock.setFixedTime(new Date(start));
    await page.goto(url);
    await page.click(`#start-${program}`);
    await promptAfter(page, 0);
    for (const line of lines) {
      const from = await transcriptLength(page);
      await page.keyboard.type(line);
      await page.keyboard.press("Enter");
      await promptAfter(page, from);
    }
    await page.waitForFunction(() => window.chatterbots.status !== null, null, { timeout: 15000, polling: 50 });
    const inPage = await transcript(page);
    const status = await page.evaluate(() => window.chatterbots.status);
    const want = native(program, lines);
    check(inPage.equals(want.output), `${program}: the page's ${inPage.length} bytes equal the native raw output (${want.output.length} bytes)`);
    check(status === want.status && status === 1, `${program}: exit status ${status}, native ${want.status}`);
    const shown = await page.evaluate(() => {
      const buffer = window.chatterbots.terminal.buffer.active;
      const rows = [];
      for (let i = 0; i < buffer.length; ++i) rows.push(buffer.getLine(i).translateToString(true));
      return rows.join("\n");
    });
    const expectShown = program === "chatbot"
      ? ["びっくりした？", "下品な言葉遣いは止め賜え。", "もうお話やめる？ ( Y or N )", "ポルカ座の愉快な仲間たち"]
      : ["ばうぶぶ。", "は～い！", "もうお話やめる？ ( Y or N )", "またな。"];
    for (const text of expectShown) check(shown.includes(text), `${program}: the terminal shows "${text}"`);
    check(outside.length === 0, `${program}: nothing fetched from outside (${outside.join(", ")})`);
    if (program === "chatbot") {
      await page.screenshot({ path: screenshot });
      console.log(`screenshot: ${screenshot}`);
    }
    await context.close();
  }
} finally {
  await browser.close();
  server.close();
}
console.log(failures === 0 ? "web page: all checks passed" : `web page: ${failures} checks failed`);
process.exit(failures === 0 ? 0 : 1);
