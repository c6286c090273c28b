// Writes the page's table of double-width characters from the CP932 table
// the programs carry (cp932/decode.inc): every character CP932 writes in
// two bytes takes two cells, as on the PC-9801 and in the line input, the
// "ambiguous" ones (★ ○ ※ α Д ①) among them.  The table is made when the
// page is built, never written by hand: the programs' table is its one
// source.
//
// Usage: node web/make-widths.mjs cp932/decode.inc OUT.js
import { readFileSync, writeFileSync } from "node:fs";

const [table, out] = process.argv.slice(2);
// ASCII, and the replacement, which stands for one byte that is no character.
const wide = [], narrow = [...Array(0x5f).keys()].map((i) => 0x20 + i).concat(0xfffd);
for (const [, code, point] of readFileSync(table, "utf8").matchAll(/\{0x([0-9A-F]+),0x([0-9A-F]+)\}/g))
  (parseInt(code, 16) > 0xff ? wide : narrow).push(parseInt(point, 16));
wide.sort((a, b) => a - b);
narrow.sort((a, b) => a - b);
// A range goes on over code points CP932 lacks, which the programs never
// write: it ends only where a one-cell character lies.
const ranges = [];
let n = 0;
for (const p of wide) {
  while (n < narrow.length && narrow[n] < p) ++n;
  const last = ranges[ranges.length - 1];
  const narrowBetween = last && n > 0 && narrow[n - 1] > last[1];
  if (last && !narrowBetween) last[1] = p;
  else ranges.push([p, p]);
}
const points = wide;
writeFileSync(out, `// Made by web/make-widths.mjs from cp932/decode.inc: the code points CP932
// writes in two bytes lie in these [first, last] ranges, in order, and no
// character it writes in one byte does.
export const doubleWidth = ${JSON.stringify(ranges)};
`);
console.log(`${out}: ${points.length} double-width characters in ${ranges.length} ranges`);
