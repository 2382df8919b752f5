#!/usr/bin/python3
"""Writes the bundled example: a drawing with two frames of two kinds, a signature picture, and
the pick configuration and sign list that go with them.

Run with Debian's /usr/bin/python3 (it needs python3-ezdxf):
    /usr/bin/python3 examples/make_example.py [OUTPUT_FOLDER]
It writes example.dxf (R2013, ASCII) and signature.png into OUTPUT_FOLDER (this script's folder
by default). PickConfig.xml and signs.xml are kept by hand beside it and describe the same
drawing: frame names, title-bar windows, sign boxes and the parts-list columns.
"""
import math
import os
import struct
import sys
import zlib

import ezdxf

FRAME_LAYER = "ZERVIK_FRAME_LAYER"


def write_png(path, width, height):
    """A grey-scale signature: a pen stroke on white, written with zlib only."""
    rows = []
    for y in range(height):
        row = bytearray([0])  # filter type 0 per row
        for x in range(width):
            t = x / width
            stroke = height / 2 + math.sin(t * 9.0) * height * 0.28 * (1.0 - t * 0.5)
            row.append(30 if abs(y - stroke) < 1.6 else 255)
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def frame_block(doc, name, width, height, border, bar_width, bar_height):
    """Outer edge, inner border and the title bar's grid, with its base point at (0, 0)."""
    block = doc.blocks.new(name=name)
    block.add_lwpolyline([(0, 0), (width, 0), (width, height), (0, height)], close=True)
    block.add_lwpolyline(
        [(border, border), (width - border, border), (width - border, height - border),
         (border, height - border)], close=True)
    right, bottom = width - border, border
    left, top = right - bar_width, bottom + bar_height
    block.add_lwpolyline([(left, bottom), (right, bottom), (right, top), (left, top)], close=True)
    return block


def text(msp, value, x, y, height=3.5):
    msp.add_text(value, dxfattribs={"height": height, "layer": "TITLE"}).set_placement((x, y))


def mtext(msp, value, x, y, width, height=3.5):
    msp.add_mtext(value, dxfattribs={"insert": (x, y), "char_height": height, "width": width,
                                     "attachment_point": 1, "layer": "TITLE"})


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    doc = ezdxf.new("R2013", setup=True)
    doc.header["$INSUNITS"] = 4  # millimetres
    doc.layers.add(FRAME_LAYER, color=7)
    doc.layers.add("TITLE", color=3)
    doc.layers.add("PARTS", color=5)
    msp = doc.modelspace()

    # Frame 1: an A3 assembly drawing with a parts list. Its reference corner is the inner
    # border's bottom-right corner, 10 in from the edge: (410, 10).
    frame_block(doc, "FRAME_A3", 420, 297, 10, 180, 56)
    a3 = msp.add_blockref("FRAME_A3", (0, 0), dxfattribs={"layer": FRAME_LAYER})
    a3.set_hyperlink("A3_ASSEMBLY")
    cx, cy = 410, 10
    text(msp, "KV-1001-A", cx - 55, cy + 6)
    mtext(msp, "{\\fArial|b0|i0;Bearing housing}", cx - 118, cy + 28, 50)
    text(msp, "S235JR", cx - 115, cy + 6)
    text(msp, "1:2", cx - 55, cy + 21)
    text(msp, "1/2", cx - 25, cy + 21)
    text(msp, "Designed", cx - 178, cy + 38, 2.5)
    # Parts list: rows of 7 above the title bar, the first row at the bottom.
    parts = [("1", "Housing", "1", "EN-GJL-250", ""),
             ("2", "Cover", "1", "S235JR", "painted"),
             ("3", "Hex screw M8x25", "6", "8.8", "ISO 4017")]
    columns = [178, 168, 98, 83, 38]
    for row, values in enumerate(parts):
        y = cy + 56 + row * 7 + 2
        for x, value in zip(columns, values):
            if value:
                msp.add_text(value, dxfattribs={"height": 3.0, "layer": "PARTS"}).set_placement(
                    (cx - x, y))

    # Frame 2: an A4 part drawing with a smaller title bar and no parts list, inserted to the
    # right of the first. Its reference corner is (500 + 297 - 5, 5).
    frame_block(doc, "FRAME_A4", 297, 210, 5, 120, 40)
    a4 = msp.add_blockref("FRAME_A4", (500, 0), dxfattribs={"layer": FRAME_LAYER})
    a4.set_hyperlink("A4_PART")
    cx, cy = 500 + 297 - 5, 5
    text(msp, "KV-1002-B", cx - 55, cy + 5)
    mtext(msp, "Cover plate", cx - 116, cy + 26, 50)

    # A line on the frame layer that is not a frame: the scan passes over it.
    msp.add_line((0, -20), (420, -20), dxfattribs={"layer": FRAME_LAYER})

    doc.saveas(os.path.join(folder, "example.dxf"))
    write_png(os.path.join(folder, "signature.png"), 120, 40)


if __name__ == "__main__":
    main()
