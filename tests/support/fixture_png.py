"""Pictures for the test drawings, written without an imaging library: a PNG of one colour."""
import struct
import zlib


def solid_png(width, height, rgb):
    """The bytes of a `width` x `height` RGB picture of the colour `rgb` (three bytes)."""
    rows = b"".join(b"\x00" + rgb * width for _ in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
