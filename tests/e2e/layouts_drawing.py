"""Writes a drawing with paper layouts into the file given as the only argument:

- model space: a circle of radius 20 at (100, 100), the text "MODEL TEXT" at (90, 105), the text
  "HIDDEN TEXT" on layer HIDDEN at (90, 90) and the text "FAR AWAY" at (1000, 1000);
- Layout1 (active, A4 landscape): a border 0,0 - 297,210, the text "PAPER NOTE" at (20, 20) and
  a viewport of 100 x 80 centered at (150, 110) showing model space around (100, 100) at 1:1
  (view height 80), with layer HIDDEN frozen in it;
- Layout2: the text "SECOND LAYOUT" at (10, 10) and a border 0,0 - 200,100.
"""
import sys

import ezdxf


def main(path):
    doc = ezdxf.new("R2000")
    doc.layers.add("HIDDEN")
    msp = doc.modelspace()
    msp.add_circle((100, 100), 20)
    msp.add_text("MODEL TEXT", dxfattribs={"height": 3}).set_placement((90, 105))
    msp.add_text("HIDDEN TEXT", dxfattribs={"height": 3, "layer": "HIDDEN"}).set_placement((90, 90))
    msp.add_text("FAR AWAY", dxfattribs={"height": 3}).set_placement((1000, 1000))

    first = doc.layouts.get("Layout1")
    first.page_setup(size=(297, 210), margins=(0, 0, 0, 0), units="mm")
    first.add_lwpolyline([(0, 0), (297, 0), (297, 210), (0, 210)], close=True)
    first.add_text("PAPER NOTE", dxfattribs={"height": 5}).set_placement((20, 20))
    viewport = first.add_viewport(center=(150, 110), size=(100, 80), view_center_point=(100, 100),
                                  view_height=80)
    viewport.frozen_layers = ["HIDDEN"]

    second = doc.layouts.new("Layout2")
    second.add_lwpolyline([(0, 0), (200, 0), (200, 100), (0, 100)], close=True)
    second.add_text("SECOND LAYOUT", dxfattribs={"height": 5}).set_placement((10, 10))

    doc.layouts.set_active_layout("Layout1")
    doc.header["$TILEMODE"] = 0  # paper space active
    doc.saveas(path)


if __name__ == "__main__":
    main(sys.argv[1])
