// The colours of both looks of the page (web/palette.json, which the
// README's pictures are drawn with too) can be read against their
// background: every one but black, which a persona may write on black by
// its author's choice, reaches WCAG's 4.5:1.
// Usage: node palette_test.mjs SOURCE_DIR
import { readFileSync } from "node:fs";

const palette = JSON.parse(readFileSync(`${process.argv[2]}/web/palette.json`, "utf8"));
const linear = (c) => ((c /= 255) <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
const luminance = (hex) => {
  const n = parseInt(hex.slice(1), 16);
  return 0.2126 * linear(n >> 16) + 0.7152 * linear((n >> 8) & 255) + 0.0722 * linear(n & 255);
};
const contrast = (a, b) => {
  const [x, y] = [luminance(a), luminance(b)];
  return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05);
};
let failed = false;
for (const [look, colours] of Object.entries(palette)) {
  for (const [name, colour] of Object.entries(colours)) {
    if (name === "background" || name === "black") continue;
    const ratio = contrast(colour, colours.background);
    if (ratio < 4.5) {
      console.log(`${look} ${name} ${colour} on ${colours.background}: ${ratio.toFixed(2)}:1, below 4.5:1`);
      failed = true;
    }
  }
}
if (!failed) console.log("every colour of both looks but black reaches 4.5:1 against its background");
process.exit(failed ? 1 : 0);
