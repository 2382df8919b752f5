#!/usr/bin/python3
"""Checks, in a signed drawing read by Debian's ezdxf, where each sign landed against its box.

The boxes come from the first title bar's "Signs" of a pick configuration, measured from a
frame's reference corner; the entries from a sign list. A picture entry is matched with the IMAGE
turned by its box's angle, a text entry with the MTEXT that holds its text. One line per box:

  <key> picture <angle> inside|outside covers|partial <corner x,y> ...
  <key> text <angle> inside|outside rotation <degrees> insert <x,y>
  <key> missing

"inside" means every corner of the picture, or the text's insertion point, lies in the box,
edges included (within 1e-6); "covers" that the picture's corners are the box's corners.

Usage: /usr/bin/python3 sign_boxes.py DRAWING PICKCONFIG SIGNS CORNER_X,CORNER_Y
"""
import math
import sys
import xml.etree.ElementTree as ElementTree

import ezdxf

# The sibling module is imported from the source tree; leave no bytecode cache there.
sys.dont_write_bytecode = True

from dxf_image import image_corners  # noqa: E402

TOLERANCE = 1e-6


class Box:
    def __init__(self, element, corner_x, corner_y):
        self.key = element.get("Key")
        self.picture = element.get("Type", "").upper() == "PICTURE"
        self.angle = int(round(float(element.get("Angle"))))
        self.x1 = corner_x - float(element.get("Left"))
        self.x2 = corner_x - float(element.get("Right"))
        self.y1 = corner_y + float(element.get("Top"))
        self.y2 = corner_y + float(element.get("Bottom"))

    def rectangle(self):
        return (self.x1, self.y1, self.x2, self.y2)

    def contains(self, x, y):
        return (min(self.x1, self.x2) - TOLERANCE <= x <= max(self.x1, self.x2) + TOLERANCE and
                min(self.y1, self.y2) - TOLERANCE <= y <= max(self.y1, self.y2) + TOLERANCE)

    def corners(self):
        return [(self.x1, self.y1), (self.x2, self.y1), (self.x2, self.y2), (self.x1, self.y2)]


def read_boxes(config, corner_x, corner_y):
    """The sign boxes of the configuration's first title bar, in document order."""
    title_bar = ElementTree.parse(config).getroot().find("TitleBars/TitleBar")
    return [Box(sign, corner_x, corner_y) for sign in title_bar.find("Signs").findall("Sign")]


def read_values(signs):
    """Key -> Value of the sign list."""
    return {sign.get("Key"): sign.get("Value") for sign in ElementTree.parse(signs).getroot()}


def turn_of(dx, dy):
    """The direction's angle in whole degrees, 0 to 359."""
    return int(round(math.degrees(math.atan2(dy, dx)))) % 360


def same_point(a, b):
    return abs(a[0] - b[0]) <= TOLERANCE and abs(a[1] - b[1]) <= TOLERANCE


def plain_text(mtext):
    return mtext.plain_text().strip()


def check(drawing, config, signs, corner_x, corner_y):
    """The report lines for every box of the configuration."""
    msp = ezdxf.readfile(drawing).modelspace()
    images = list(msp.query("IMAGE"))
    texts = list(msp.query("MTEXT"))
    values = read_values(signs)
    lines = []
    for box in read_boxes(config, corner_x, corner_y):
        if box.picture:
            found = [image for image in images
                     if turn_of(image.dxf.u_pixel.x, image.dxf.u_pixel.y) == box.angle % 360]
            if len(found) != 1:
                lines.append(f"{box.key} missing")
                continue
            corners = image_corners(found[0])
            inside = all(box.contains(x, y) for x, y in corners)
            covers = all(any(same_point(corner, mine) for corner in corners)
                         for mine in box.corners())
            lines.append(" ".join(
                [box.key, "picture", str(box.angle), "inside" if inside else "outside",
                 "covers" if covers else "partial"] +
                [f"{x:g},{y:g}" for x, y in corners]))
        else:
            found = [text for text in texts if plain_text(text) == values.get(box.key)]
            if len(found) != 1:
                lines.append(f"{box.key} missing")
                continue
            mtext = found[0]
            direction = mtext.dxf.get("text_direction")
            rotation = (turn_of(direction.x, direction.y) if direction is not None
                        else int(round(mtext.dxf.get("rotation", 0.0))) % 360)
            x, y = mtext.dxf.insert.x, mtext.dxf.insert.y
            lines.append(" ".join(
                [box.key, "text", str(box.angle), "inside" if box.contains(x, y) else "outside",
                 "rotation", str(rotation), "insert", f"{x:g},{y:g}"]))
    return lines


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    corner_x, corner_y = (float(value) for value in sys.argv[4].split(","))
    for line in check(sys.argv[1], sys.argv[2], sys.argv[3], corner_x, corner_y):
        print(line)


if __name__ == "__main__":
    main()
