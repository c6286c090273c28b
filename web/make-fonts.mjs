// Writes the page's own face of the 16-dot gothic: OUT.js, the table of
// which of the font's files draws each character the terminal can show,
// and the font's files and licence in FOLDER/fonts/.  Usage:
//   node web/make-fonts.mjs FONTSOURCE-PACKAGE cp932/decode.inc OUT.js FOLDER
//
// The package's files are kept as they are, one a range of characters, so
// that a page fetches only the files of the characters it shows.  The
// terminal shows only what CP932 holds (and U+FFFD), so each file's range
// is cut to those characters, and a range may run on over any character
// CP932 lacks: the table is then runs of code points, file by file, which
// the page makes faces of (web/page.js).
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const [packageFolder, decodeTable, out, folder] = process.argv.slice(2);
const css = readFileSync(join(packageFolder, "400.css"), "utf8");
const faces = [...css.matchAll(/url\(\.\/files\/([^)]+\.woff2)\)[^;]*;\s*unicode-range: ([^;]+);/g)].map((m) => ({
  file: m[1],
  ranges: m[2].split(",").map((r) => r.trim().slice(2).split("-").map((h) => parseInt(h, 16))),
}));
if (faces.length === 0) throw new Error(`no faces in ${packageFolder}/400.css`);

const shown = new Set([0xfffd]);
for (let c = 0x20; c < 0x7f; ++c) shown.add(c);
for (const m of readFileSync(decodeTable, "utf8").matchAll(/\{0x[0-9A-F]+,0x([0-9A-F]+)\}/g)) shown.add(parseInt(m[1], 16));
const fileOf = (cp) => faces.findIndex((f) => f.ranges.some(([a, b = a]) => cp >= a && cp <= b));

// Runs of shown code points in order that one file draws: each as its
// distance from the end of the one before, its length less one, its file.
const runs = [];
for (const cp of [...shown].sort((a, b) => a - b)) {
  const file = fileOf(cp);
  if (file < 0) continue;
  const last = runs[runs.length - 1];
  if (last && last.file === file) last.end = cp;
  else runs.push({ file, first: cp, end: cp });
}
const used = [...new Set(runs.map((r) => r.file))];
const index = new Map(used.map((file, i) => [file, i]));
let end = 0;
const gaps = [], lengths = [];
for (const r of runs) {
  gaps.push(r.first - end);
  lengths.push(r.end - r.first);
  end = r.end;
}
mkdirSync(join(folder, "fonts"), { recursive: true });
for (const f of used) copyFileSync(join(packageFolder, "files", faces[f].file), join(folder, "fonts", faces[f].file));
copyFileSync(join(packageFolder, "LICENSE"), join(folder, "fonts", "OFL.txt"));
writeFileSync(out, `// Made by web/make-fonts.mjs: DotGothic16 (SIL Open Font License 1.1, fonts/OFL.txt).
// Run k covers the code points from its start, gaps[k] on from the end of
// run k - 1, for lengths[k] more; files[runFiles.charCodeAt(k) - 48] draws it.
export const files = ${JSON.stringify(used.map((f) => faces[f].file))};
export const runFiles = ${JSON.stringify(String.fromCharCode(...runs.map((r) => 48 + index.get(r.file))))};
export const gaps = [${gaps.join(",")}];
export const lengths = [${lengths.join(",")}];
`);
console.log(`${out}: ${shown.size} characters in ${runs.length} runs of ${used.length} files`);
