#!/usr/bin/python3
"""Writes sign.dxf and the two pictures it is signed with (designer.png, reviewer.png) into the
folder given (default: this script's folder). Run with Debian's /usr/bin/python3, which has
python3-ezdxf.

Two frames, block references of a 200 x 100 rectangle on the frame layer, both named "SIGNED" by
their first hyperlink: one at (0, 0), one at (300, 0). sign_config.xml beside this script places
the sign boxes; sign_list.xml names what goes into them.
"""
import os
import sys

import ezdxf

# The shared fixture modules are imported from the source tree; leave no bytecode cache there.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from fixture_png import solid_png  # noqa: E402

FRAME_LAYER = "ZERVIK_FRAME_LAYER"


def write_png(path, width, height):
    """A plain red picture."""
    with open(path, "wb") as out:
        out.write(solid_png(width, height, b"\xc0\x20\x20"))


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
