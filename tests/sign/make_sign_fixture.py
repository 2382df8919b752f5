#!/usr/bin/python3
"""Writes sign.dxf and the two pictures it is signed with (designer.png, reviewer.png) into the
folder given (default: this script's folder). Run with Debian's /usr/bin/python3, which has
python3-ezdxf.

Two frames, block references of a 200 x 100 rectangle on the frame layer, both named "SIGNED" by
their first hyperlink: one at (0, 0), one at (300, 0). sign_config.xml beside this script places
the sign boxes; sign_list.xml names what goes into them.
"""
import os
import struct
import sys
import zlib

import ezdxf

FRAME_LAYER = "ZERVIK_FRAME_LAYER"


def write_png(path, width, height):
    """A plain red RGB picture, written without an imaging library."""
    rows = b"".join(b"\x00" + b"\xc0\x20\x20" * width for _ in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(rows)))
        out.write(chunk(b"IEND", b""))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(folder, exist_ok=True)
    doc = ezdxf.new("R2013")
    doc.layers.add(FRAME_LAYER)
    msp = doc.modelspace()
    block = doc.blocks.new(name="FRAME")
    block.add_lwpolyline([(0, 0), (200, 0), (200, 100), (0, 100)], close=True)
    for x in (0, 300):
        frame = msp.add_blockref("FRAME", (x, 0), dxfattribs={"layer": FRAME_LAYER})
        frame.set_hyperlink("SIGNED")
    doc.saveas(os.path.join(folder, "sign.dxf"))
    # Pictures of their own aspect ratios: the signs stretch them to the boxes.
    write_png(os.path.join(folder, "designer.png"), 80, 20)
    write_png(os.path.join(folder, "reviewer.png"), 30, 30)


if __name__ == "__main__":
    main()
