"""Rewrites the bundled example with its frames in paper space: every model space entity moves to
the layout Layout1, which becomes the active space, and a viewport inside the A3 frame's drawing
area shows a model space that holds only the text "MODEL PART" (height 5 at (1000, 1000)), at
1:1, centered on the text's start.

    /usr/bin/python3 paper_example.py IN.dxf OUT.dxf
"""
import sys

import ezdxf


def main(source, out):
    doc = ezdxf.readfile(source)
    msp = doc.modelspace()
    paper = doc.layouts.get("Layout1")
    for entity in list(msp):
        msp.move_to_layout(entity, paper)
    msp.add_text("MODEL PART", dxfattribs={"height": 5}).set_placement((1000, 1000))
    paper.add_viewport(center=(150, 180), size=(200, 120), view_center_point=(1000, 1000),
                       view_height=120)
    doc.header["$TILEMODE"] = 0
    doc.saveas(out)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
