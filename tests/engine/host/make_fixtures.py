#!/usr/bin/python3
"""Writes the drawings the host adapter tests open, into the folder given as the argument.

basics.dxf (R2013), in drawing order:
  model space  TEXT "alpha" (layer Visible), MTEXT "{\\fArial;beta}" (Visible),
               LINE (100,100)-(110,110) (Visible), LINE on Frozen, LINE on Off (spelt OFF), both
               inside (100,100)-(110,110), INSERT of OUTER at (200,200) on ZERVIK_FRAME_LAYER
               with the hyperlink FRAME_1 (OUTER holds a LINE (0,0)-(2,2) and an INSERT of
               INNER, a circle of radius 1 at (5,5)), LINE (300,300)-(310,310) on layer
               zervik_frame_layer
  paper space  LINE (100,100)-(110,110) on ZERVIK_FRAME_LAYER (layout Layout1, active)
  Layout2      LINE (0,0)-(1,1) on ZERVIK_FRAME_LAYER
r12.dxf (R12): one LINE.
picture.png: a 4 x 2 pixel picture; broken.png: bytes that are no picture.
"""
import os
import sys

import ezdxf

# The shared fixture modules are imported from the source tree; leave no bytecode cache there.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from fixture_png import solid_png  # noqa: E402


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)

    doc = ezdxf.new("R2013")
    doc.layers.add("Visible")
    doc.layers.add("Frozen").freeze()
    doc.layers.add("Off").off()
    doc.layers.add("ZERVIK_FRAME_LAYER")
    inner = doc.blocks.new("INNER")
    inner.add_circle((5, 5), 1)
    outer = doc.blocks.new("OUTER")
    outer.add_line((0, 0), (2, 2))
    outer.add_blockref("INNER", (0, 0))

    msp = doc.modelspace()
    msp.add_text("alpha", dxfattribs={"layer": "Visible", "height": 2}).set_placement((10, 10))
    msp.add_mtext("{\\fArial;beta}", dxfattribs={"layer": "Visible", "insert": (30, 20),
                                                  "char_height": 2})
    msp.add_line((100, 100), (110, 110), dxfattribs={"layer": "Visible"})
    msp.add_line((101, 101), (109, 109), dxfattribs={"layer": "Frozen"})
    msp.add_line((102, 102), (108, 108), dxfattribs={"layer": "OFF"})  # names ignore case
    frame = msp.add_blockref("OUTER", (200, 200), dxfattribs={"layer": "ZERVIK_FRAME_LAYER"})
    frame.set_hyperlink("FRAME_1")
    msp.add_line((300, 300), (310, 310), dxfattribs={"layer": "zervik_frame_layer"})

    doc.layout("Layout1").add_line((100, 100), (110, 110),
                                   dxfattribs={"layer": "ZERVIK_FRAME_LAYER"})
    doc.layouts.new("Layout2").add_line((0, 0), (1, 1), dxfattribs={"layer": "ZERVIK_FRAME_LAYER"})
    doc.saveas(os.path.join(out, "basics.dxf"))

    r12 = ezdxf.new("R12")
    r12.modelspace().add_line((0, 0), (1, 1))
    r12.saveas(os.path.join(out, "r12.dxf"))

    with open(os.path.join(out, "picture.png"), "wb") as f:
        f.write(solid_png(4, 2, b"\x80\x20\x20"))
    with open(os.path.join(out, "broken.png"), "wb") as f:
        f.write(b"this is not a picture")


if __name__ == "__main__":
    main()
