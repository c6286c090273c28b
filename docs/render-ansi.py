#!/usr/bin/env python3
"""Renders a terminal capture (text with SGR colour sequences, as tmux's
capture-pane -e writes it) to a PNG in the PC-9801's eight colours.

Every character that CP932 writes in two bytes takes two cells, as on the
PC-9801 and in the programs' line input (the "ambiguous" ★ and ○ too): the
widths come from the programs' own table, cp932/decode.inc.

Usage: render-ansi.py CAPTURE PNG [COLUMNS ROWS]
Needs Pillow and a Japanese font (Debian: python3-pil, fonts-ipafont-gothic).
"""
import json
import os
import re
import sys

from PIL import Image, ImageDraw, ImageFont

FONTS = [
    "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
    "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
]
# The PC-9801's digital colours, by SGR number 30-37: the page's own
# (web/palette.json), so that the pictures show what the page shows.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web", "palette.json"), encoding="utf-8") as f:
    LOOK = json.load(f)["pc98"]
def rgb(colour):
    return tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5))
PALETTE = {30 + n: rgb(LOOK[name]) for n, name in enumerate(
    ["black", "red", "green", "yellow", "blue", "magenta", "cyan", "white"])}
DEFAULT = rgb(LOOK["foreground"])
BACKGROUND = rgb(LOOK["background"])
CELL_W, CELL_H, SIZE = 11, 22, 20


def font():
    for path in FONTS:
        try:
            return ImageFont.truetype(path, SIZE)
        except OSError:
            continue
    sys.exit("render-ansi: no Japanese font found (apt-get install fonts-ipafont-gothic)")


TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cp932", "decode.inc")
DOUBLE = {int(point, 16) for code, point in re.findall(r"\{0x([0-9A-F]+),0x([0-9A-F]+)\}", open(TABLE).read())
          if int(code, 16) > 0xFF}


def width(ch):
    return 2 if ord(ch) in DOUBLE else 1


def main():
    capture, png = sys.argv[1], sys.argv[2]
    columns = int(sys.argv[3]) if len(sys.argv) > 3 else 80
    rows = int(sys.argv[4]) if len(sys.argv) > 4 else 25
    text = open(capture, encoding="utf-8", errors="replace").read()
    image = Image.new("RGB", (columns * CELL_W + 16, rows * CELL_H + 16), BACKGROUND)
    draw = ImageDraw.Draw(image)
    face = font()
    # The colour holds across line ends, as in the terminal: only SGR changes it.
    colour = DEFAULT
    for y, line in enumerate(text.split("\n")[:rows]):
        x = 0
        for token in re.split(r"(\x1b\[[0-9;]*m)", line):
            if token.startswith("\x1b["):
                codes = [int(c) for c in token[2:-1].split(";") if c] or [0]
                for c in codes:
                    colour = PALETTE.get(c, DEFAULT if c in (0, 39) else colour)
                continue
            for ch in token:
                draw.text((8 + x * CELL_W, 8 + y * CELL_H), ch, font=face, fill=colour)
                x += width(ch)
    image.save(png)


if __name__ == "__main__":
    main()
