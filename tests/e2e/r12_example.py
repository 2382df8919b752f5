"""Rewrites the bundled example as an R12 drawing: the same layers, frames (block references
with their hyperlinks), texts and lines, with each LWPOLYLINE as a 2D POLYLINE and each MTEXT
as a TEXT of its plain text at its top-left corner.

    /usr/bin/python3 r12_example.py IN.dxf OUT.dxf
"""
import sys

import ezdxf


def copy(entity, target):
    kind = entity.dxftype()
    attribs = {"layer": entity.dxf.layer}
    if kind == "LWPOLYLINE":
        target.add_polyline2d([(x, y) for x, y, *_ in entity.get_points()],
                              close=entity.closed, dxfattribs=attribs)
    elif kind == "LINE":
        target.add_line(entity.dxf.start, entity.dxf.end, dxfattribs=attribs)
    elif kind == "TEXT":
        attribs["height"] = entity.dxf.height
        target.add_text(entity.dxf.text, dxfattribs=attribs).set_placement(entity.dxf.insert)
    elif kind == "MTEXT":
        # Top-left attachment: the first line's capitals hang below the insertion point.
        height = entity.dxf.char_height
        x, y, _ = entity.dxf.insert
        attribs["height"] = height
        target.add_text(entity.plain_text(), dxfattribs=attribs).set_placement((x, y - height))
    elif kind == "INSERT":
        reference = target.add_blockref(entity.dxf.name, entity.dxf.insert, dxfattribs=attribs)
        link = entity.get_hyperlink()[0]
        if link:
            reference.set_hyperlink(link)
    else:
        raise SystemExit("r12_example.py: no R12 form for " + kind)


def main(source, out):
    doc = ezdxf.readfile(source)
    r12 = ezdxf.new("R12")
    for layer in doc.layers:
        if layer.dxf.name not in r12.layers:
            r12.layers.add(layer.dxf.name, color=layer.dxf.color)
    referenced = {e.dxf.name for e in doc.modelspace() if e.dxftype() == "INSERT"}
    for block in doc.blocks:
        if block.name not in referenced:
            continue
        copied = r12.blocks.new(block.name, base_point=block.block.dxf.base_point)
        for entity in block:
            copy(entity, copied)
    for entity in doc.modelspace():
        copy(entity, r12.modelspace())
    r12.saveas(out)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
