"""Rewrites the bundled example with each frame seen from below: its block reference gets the
extrusion (0, 0, -1) and an insertion point in that object coordinate system, and refers to a
copy of its block whose entities lie in the same mirrored plane, so that every frame draws
exactly where it did. Texts and everything else stay as they are. Prints "same" when each
frame's box in the world, as Debian's ezdxf measures it, is the one it had.

    /usr/bin/python3 frames_from_below.py IN.dxf OUT.dxf
"""
import sys

import ezdxf
from ezdxf import bbox

BELOW = (0, 0, -1)
FRAME_LAYER = "ZERVIK_FRAME_LAYER"


def mirrored_block(doc, name):
    """A copy of block `name` seen from below. An entity with the extrusion (0, 0, -1) and the
    coordinates it had lies mirrored in x within the block; the reference's own mirror turns it
    back."""
    source = doc.blocks.get(name)
    base = source.block.dxf.base_point
    copy = doc.blocks.new(name + "_BELOW", base_point=(-base.x, base.y, -base.z))
    for entity in source:
        if entity.dxftype() not in ("LWPOLYLINE", "CIRCLE", "ARC", "TEXT"):
            raise SystemExit("frames_from_below.py: no mirrored form for " + entity.dxftype())
        if tuple(entity.dxf.get("extrusion", (0, 0, 1))) != (0, 0, 1):
            raise SystemExit("frames_from_below.py: the frame block is not in world coordinates")
        mirrored = entity.copy()
        mirrored.dxf.extrusion = BELOW
        copy.add_entity(mirrored)
    return copy.name


def main(source, out):
    doc = ezdxf.readfile(source)
    frames = doc.modelspace().query(f'INSERT[layer=="{FRAME_LAYER}"]')
    if not frames:
        raise SystemExit("frames_from_below.py: no frame in " + source)
    before = [bbox.extents([frame]) for frame in frames]
    for frame in frames:
        x, y, z = frame.dxf.insert
        if frame.dxf.get("rotation", 0) != 0:
            raise SystemExit("frames_from_below.py: a turned frame")
        frame.dxf.name = mirrored_block(doc, frame.dxf.name)
        frame.dxf.extrusion = BELOW
        # The world point (x, y, z) in the object coordinate system of (0, 0, -1), whose x axis
        # is (-1, 0, 0) by the arbitrary-axis rule.
        frame.dxf.insert = (-x, y, -z)
    doc.saveas(out)
    reread = ezdxf.readfile(out)
    after = [bbox.extents([frame]) for frame in
             reread.modelspace().query(f'INSERT[layer=="{FRAME_LAYER}"]')]
    same = len(after) == len(before) and all(
        a.extmin.isclose(b.extmin, abs_tol=1e-9) and a.extmax.isclose(b.extmax, abs_tol=1e-9)
        for a, b in zip(after, before))
    print("same" if same else "moved: %s -> %s" % (before, after))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
