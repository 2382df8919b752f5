"""Writes a drawing of entities in object coordinate systems and prints where Debian's ezdxf
places each in the world, as `handle minx miny maxx maxy` of its box, and for texts
`handle insert x y label` of the point it is anchored at, in world coordinates.

Usage: object_coordinates.py DRAWING
"""
import sys

import ezdxf
from ezdxf import bbox

DOWN = (0, 0, -1)  # seen from above, the plane is mirrored in x
TILTED = (0, 0.6, 0.8)


def main(path):
    doc = ezdxf.new("R2000")
    block = doc.blocks.new("Mark")
    block.add_line((0, 0), (4, 1))
    block.add_circle((4, 1), 0.5)
    msp = doc.modelspace()
    entities = [
        msp.add_circle((5, 5), 2, dxfattribs={"extrusion": DOWN}),
        msp.add_arc((5, 5), 2, 0, 90, dxfattribs={"extrusion": DOWN}),
        msp.add_circle((3, -2, 7), 1.5, dxfattribs={"extrusion": TILTED}),
        msp.add_lwpolyline([(1, 1, 0, 0, 0.5), (6, 1), (6, 4)],
                           format="xyseb", dxfattribs={"extrusion": DOWN, "elevation": 3}),
        msp.add_solid([(10, 0), (14, 0), (10, 3), (14, 2)], dxfattribs={"extrusion": DOWN}),
        msp.add_blockref("Mark", (20, 10), dxfattribs={"extrusion": DOWN, "rotation": 90}),
        msp.add_blockref("Mark", (2, 4, 5), dxfattribs={"extrusion": TILTED}),
    ]
    hatch = msp.add_hatch(dxfattribs={"extrusion": DOWN})
    hatch.paths.add_polyline_path([(30, 0), (34, 0), (34, 2)], is_closed=True)
    entities.append(hatch)
    texts = [
        msp.add_text("Bearing housing", dxfattribs={
            "insert": (-40, 10), "height": 2.5, "extrusion": DOWN, "style": "Sans"}),
        msp.add_text("Nut", dxfattribs={
            "insert": (-40, 20), "align_point": (-30, 20), "halign": 2, "height": 2.5,
            "extrusion": DOWN, "style": "Sans"}),
    ]
    doc.styles.new("Sans", dxfattribs={"font": "arial.ttf"})
    # One MTEXT with its direction (a world vector), one without, which turns from the object
    # coordinate system's x axis.
    mtexts = [
        msp.add_mtext("Nut", dxfattribs={
            "insert": (50, 10), "char_height": 2.5, "extrusion": DOWN, "style": "Sans",
            "text_direction": (0, 1, 0)}),
        msp.add_mtext("Nut", dxfattribs={
            "insert": (50, -10), "char_height": 2.5, "extrusion": DOWN, "style": "Sans"}),
    ]
    doc.saveas(path)
    for e in entities:
        box = bbox.extents([e], flatten=0.0001)
        print(e.dxf.handle, box.extmin.x, box.extmin.y, box.extmax.x, box.extmax.y)
    # Texts: the point each is anchored at (insertion or alignment point), and a label.
    for e, label in zip(texts, ["housing", "right"]):
        anchor = e.dxf.align_point if e.dxf.halign else e.dxf.insert
        point = e.ocs().to_wcs(anchor)
        print(e.dxf.handle, "insert", point.x, point.y, label)
    for e, label in zip(mtexts, ["up", "turned"]):
        print(e.dxf.handle, "insert", e.dxf.insert.x, e.dxf.insert.y, label)

if __name__ == "__main__":
    main(sys.argv[1])
