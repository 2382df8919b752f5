#!/usr/bin/python3
"""Renders a window of a drawing's model space to PNG with Debian's ezdxf drawing add-on and
matplotlib, as a reference picture that owes nothing to the plot engine.

The add-on does not draw raster images, so IMAGE entities are drawn here from their insertion
point and pixel vectors, with the picture file looked up beside the drawing. Optional boxes are
outlined in red on top, so that a look at the picture shows whether something lies inside them.

Usage: /usr/bin/python3 drawing_picture.py DRAWING X1,Y1,X2,Y2 OUTPUT.png
"""
import logging
import os
import sys

import matplotlib

matplotlib.use("agg")
# The sibling module is imported from the source tree; leave no bytecode cache there.
sys.dont_write_bytecode = True

import matplotlib.image  # noqa: E402
import matplotlib.patches  # noqa: E402
import matplotlib.pyplot as plt  # noqa: E402
import matplotlib.transforms  # noqa: E402
import ezdxf  # noqa: E402
from ezdxf.addons.drawing import Frontend, RenderContext  # noqa: E402
from ezdxf.addons.drawing.matplotlib import MatplotlibBackend  # noqa: E402
from ezdxf.addons.drawing.properties import LayoutProperties  # noqa: E402
from dxf_image import image_corners  # noqa: E402

PIXELS_PER_MM = 4
# Missing fonts fall back to the default one; the warnings about it say nothing here.
logging.getLogger("matplotlib.font_manager").setLevel(logging.ERROR)


def draw_image(ax, image, folder):
    """Draws the picture so that its bottom-left pixel corner sits at the insertion point."""
    name = image.image_def.dxf.filename
    path = name if os.path.isabs(name) else os.path.join(folder, name)
    insert = image.dxf.insert
    u = image.dxf.u_pixel
    v = image.dxf.v_pixel
    width, height = image.dxf.image_size[0], image.dxf.image_size[1]
    if os.path.exists(path):
        pixels = matplotlib.image.imread(path)
        # imshow with origin "lower" puts pixel (0, 0) at the bottom-left of the unit extent;
        # the affine map then takes pixel units onto the drawing.
        placement = matplotlib.transforms.Affine2D(
            [[u.x, v.x, insert.x], [u.y, v.y, insert.y], [0, 0, 1]])
        ax.imshow(pixels[::-1], origin="lower", extent=(0, width, 0, height), cmap="gray",
                  interpolation="nearest", transform=placement + ax.transData, zorder=1)
    outline = matplotlib.patches.Polygon(image_corners(image), closed=True, fill=False,
                                         edgecolor="#808080", linewidth=0.5, zorder=2)
    ax.add_patch(outline)


def render(drawing, window, output, boxes=()):
    """Renders `window` (x1, y1, x2, y2) of `drawing` to `output`; `boxes` are (x1, y1, x2, y2)
    rectangles outlined in red."""
    doc = ezdxf.readfile(drawing)
    msp = doc.modelspace()
    x1, y1, x2, y2 = window
    width_mm, height_mm = abs(x2 - x1), abs(y2 - y1)
    dpi = 100
    fig = plt.figure(figsize=(width_mm * PIXELS_PER_MM / dpi, height_mm * PIXELS_PER_MM / dpi),
                     dpi=dpi)
    ax = fig.add_axes((0, 0, 1, 1))
    properties = LayoutProperties.from_layout(msp)
    properties.set_colors("#FFFFFF")
    Frontend(RenderContext(doc), MatplotlibBackend(ax)).draw_layout(
        msp, finalize=False, layout_properties=properties)
    folder = os.path.dirname(os.path.abspath(drawing))
    for image in msp.query("IMAGE"):
        draw_image(ax, image, folder)
    for bx1, by1, bx2, by2 in boxes:
        ax.add_patch(matplotlib.patches.Rectangle(
            (min(bx1, bx2), min(by1, by2)), abs(bx2 - bx1), abs(by2 - by1), fill=False,
            edgecolor="#ff0000", linewidth=0.8, linestyle="--", zorder=3))
    ax.set_xlim(min(x1, x2), max(x1, x2))
    ax.set_ylim(min(y1, y2), max(y1, y2))
    ax.set_aspect("equal")
    ax.axis("off")
    fig.savefig(output, dpi=dpi, facecolor="#FFFFFF")
    plt.close(fig)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    window = [float(value) for value in sys.argv[2].split(",")]
    if len(window) != 4:
        sys.exit("the window is X1,Y1,X2,Y2")
    render(sys.argv[1], window, sys.argv[3])


if __name__ == "__main__":
    main()
