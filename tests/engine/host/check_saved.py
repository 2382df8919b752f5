#!/usr/bin/python3
"""Reads a drawing the host adapter saved and prints what the tests compare, one fact a line:

  audit <number of audit errors>
  mtext <x> <y> <width> <char height> <rotation in degrees> <attachment> <text>
  image <x> <y> <width> <height> <rotation in degrees> <pixels u>x<pixels v> <image file>
  imagedefs <number of IMAGEDEF objects> reactors <number of reactors they list>
  layout <name> <plotter configuration> <plot type> <window x1,y1,x2,y2>
  layer <name> <lineweight>
  header <$TILEMODE> <$LWDISPLAY>
Numbers are rounded to 6 decimals.
"""
import math
import sys

import ezdxf


def n(value):
    return f"{round(value, 6):g}"


def main():
    doc = ezdxf.readfile(sys.argv[1])
    auditor = doc.audit()
    print("audit", len(auditor.errors))
    for space in [doc.modelspace()] + [layout for layout in doc.layouts if layout.name != "Model"]:
        for mtext in space.query("MTEXT"):
            direction = mtext.dxf.get("text_direction")
            rotation = (math.degrees(math.atan2(direction[1], direction[0]))
                        if direction is not None else mtext.dxf.get("rotation", 0.0))
            print("mtext", n(mtext.dxf.insert[0]), n(mtext.dxf.insert[1]), n(mtext.dxf.get("width", 0.0)),
                  n(mtext.dxf.char_height), n(rotation), mtext.dxf.attachment_point, mtext.text)
        for image in space.query("IMAGE"):
            u, v = image.dxf.u_pixel, image.dxf.v_pixel
            px, py = image.dxf.image_size[0], image.dxf.image_size[1]
            print("image", n(image.dxf.insert[0]), n(image.dxf.insert[1]),
                  n(math.hypot(u[0], u[1]) * px), n(math.hypot(v[0], v[1]) * py),
                  n(math.degrees(math.atan2(u[1], u[0]))), f"{int(px)}x{int(py)}",
                  image.image_def.dxf.filename)
    imagedefs = doc.objects.query("IMAGEDEF")
    print("imagedefs", len(imagedefs), "reactors",
          sum(len([h for h in d.get_reactors() if doc.entitydb.get(h) is not None
                   and doc.entitydb.get(h).dxftype() == "IMAGEDEF_REACTOR"]) for d in imagedefs))
    for layout in doc.layouts:
        settings = layout.dxf_layout.dxf
        print("layout", layout.name, settings.get("plot_configuration_file", ""),
              settings.get("plot_type", 0),
              ",".join(n(settings.get(name, 0.0)) for name in
                       ("plot_window_x1", "plot_window_y1", "plot_window_x2", "plot_window_y2")))
    for layer in doc.layers:
        print("layer", layer.dxf.name, layer.dxf.get("lineweight", -3))
    print("header", doc.header.get("$TILEMODE", 1), doc.header.get("$LWDISPLAY", 0))


if __name__ == "__main__":
    main()
