"""What the end-to-end checks read of an IMAGE entity in a drawing opened by Debian's ezdxf."""


def image_corners(image):
    """The four corners of an IMAGE: insertion point, then along u, then u + v, then along v."""
    insert = image.dxf.insert
    u = image.dxf.u_pixel * image.dxf.image_size[0]
    v = image.dxf.v_pixel * image.dxf.image_size[1]
    return [(insert.x, insert.y), (insert.x + u.x, insert.y + u.y),
            (insert.x + u.x + v.x, insert.y + u.y + v.y), (insert.x + v.x, insert.y + v.y)]
