#!/usr/bin/python3
"""Writes pick.dxf, the drawing of the end-to-end pick tests, into the folder given (default: this
script's folder). Run with Debian's /usr/bin/python3, which has python3-ezdxf.

Two frames, each a block reference on the frame layer named by its first hyperlink:
- "F1" at (0, 0), 300 x 200, reference corner (300, 0). Its title bar holds a repeated single-line
  text, a multi-line text with a font group followed by a single-line text, and its parts list
  two blocks: at offset (0, 40) two complete rows and a third row whose mandatory cell is empty,
  at offset (150, 40) one row.
- "F2" at (400, 0), the same size, whose parts-list template has no mandatory column: its block
  never ends and the frame fails at the cell limit.
pick_config.xml beside this script describes both.

And frames.dxf, for reading the windows of many frames ahead: 17 "F1" frames 400 apart, each
with the texts of F1 above numbered by its frame, a text on a frozen layer in the title bar of
the third, a block reference named "X9" (no configured frame) after the fourth, and an "F2" frame
last, which ends the scan.
"""
import os
import sys

import ezdxf

FRAME_LAYER = "ZERVIK_FRAME_LAYER"


def text(msp, value, x, y):
    msp.add_text(value, dxfattribs={"height": 3.0}).set_placement((x, y))


def frame_texts(msp, x, number):
    """F1's title bar and parts list for a frame whose corner lies at (x + 300, 0)."""
    text(msp, f"D-{number}", x + 245, 4)
    msp.add_mtext(f"{{\\fArial|b0|i0;Shaft {number}}}", dxfattribs={
        "insert": (x + 185, 27), "char_height": 3.0, "width": 40, "attachment_point": 1})
    text(msp, "steel", x + 185, 15)
    for row in range(number % 3 + 1):
        text(msp, str(row + 1), x + 162, 42 + 7 * row)
        text(msp, f"Part {number}.{row + 1}", x + 175, 42 + 7 * row)
    text(msp, "9", x + 12, 42)
    text(msp, "Washer", x + 25, 42)


def frames_drawing(folder):
    doc = ezdxf.new("R2013")
    doc.layers.add(FRAME_LAYER)
    doc.layers.add("FROZEN").freeze()
    msp = doc.modelspace()
    block = doc.blocks.new(name="FRAME")
    block.add_lwpolyline([(0, 0), (300, 0), (300, 200), (0, 200)], close=True)
    for number in range(17):
        x = 400 * number
        msp.add_blockref("FRAME", (x, 0), dxfattribs={"layer": FRAME_LAYER}).set_hyperlink("F1")
        frame_texts(msp, x, number)
        if number == 2:
            msp.add_text("hidden", dxfattribs={"height": 3.0, "layer": "FROZEN"}).set_placement(
                (x + 250, 4))
        if number == 3:
            msp.add_blockref("FRAME", (x, 500), dxfattribs={"layer": FRAME_LAYER}).set_hyperlink(
                "X9")
    msp.add_blockref("FRAME", (400 * 17, 0), dxfattribs={"layer": FRAME_LAYER}).set_hyperlink(
        "F2")
    doc.saveas(os.path.join(folder, "frames.dxf"))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(folder, exist_ok=True)
    frames_drawing(folder)
    doc = ezdxf.new("R2013")
    doc.layers.add(FRAME_LAYER)
    msp = doc.modelspace()
    block = doc.blocks.new(name="FRAME")
    block.add_lwpolyline([(0, 0), (300, 0), (300, 200), (0, 200)], close=True)

    f1 = msp.add_blockref("FRAME", (0, 0), dxfattribs={"layer": FRAME_LAYER})
    f1.set_hyperlink("F1")
    # "No": window x 240..298, y 2..10; the same string twice gives it once.
    text(msp, "D-7", 245, 4)
    text(msp, "D-7", 270, 4)
    # "Name": window x 180..238, y 12..30; the multi-line text comes first in drawing order.
    msp.add_mtext("{\\fArial|b0|i0;Shaft}", dxfattribs={
        "insert": (185, 27), "char_height": 3.0, "width": 40, "attachment_point": 1})
    text(msp, "steel", 185, 15)
    # Parts list, block 1 at (300 - 0, 0 + 40): "Pos" x 160..170, "Part" x 172..240, rows of 7.
    text(msp, "1", 162, 42)
    text(msp, "Bolt", 175, 42)
    text(msp, "2", 162, 49)
    text(msp, "stray", 175, 56)  # row 3 has no "Pos": the block ends before it
    # Block 2 at (300 - 150, 40): "Pos" x 10..20, "Part" x 22..90.
    text(msp, "9", 12, 42)
    text(msp, "Washer", 25, 42)

    f2 = msp.add_blockref("FRAME", (400, 0), dxfattribs={"layer": FRAME_LAYER})
    f2.set_hyperlink("F2")

    doc.saveas(os.path.join(folder, "pick.dxf"))


if __name__ == "__main__":
    main()
