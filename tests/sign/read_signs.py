#!/usr/bin/python3
"""Reopens a signed drawing with ezdxf and prints its audit and every raster image and
multi-line text of model space, one line each, '|'-separated, numbers rounded to 3 decimals:

    AUDIT|errors|fixes
    IMAGE|file|insert x|insert y|width vector x|y|height vector x|y
    MTEXT|text|insert x|insert y|char height|width|rotation in degrees
"""
import sys

import ezdxf


def n(value):
    value = round(value, 3)
    return "%g" % (0.0 if value == 0 else value)


def main():
    doc = ezdxf.readfile(sys.argv[1])
    auditor = doc.audit()
    print("AUDIT|%d|%d" % (len(auditor.errors), len(auditor.fixes)))
    for entity in doc.modelspace():
        if entity.dxftype() == "IMAGE":
            size = entity.dxf.image_size
            u = entity.dxf.u_pixel * size.x
            v = entity.dxf.v_pixel * size.y
            image_def = entity.image_def
            name = image_def.dxf.filename if image_def is not None else "?"
            print("|".join(["IMAGE", name, n(entity.dxf.insert.x), n(entity.dxf.insert.y),
                            n(u.x), n(u.y), n(v.x), n(v.y)]))
        elif entity.dxftype() == "MTEXT":
            print("|".join(["MTEXT", entity.text, n(entity.dxf.insert.x), n(entity.dxf.insert.y),
                            n(entity.dxf.char_height), n(entity.dxf.width),
                            n(entity.get_rotation())]))


if __name__ == "__main__":
    main()
