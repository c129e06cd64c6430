"""The demo's pictures, drawn at start-up as PNG bytes (no image library needed).

Each overlay picture is a solid colour with a darker frame and a pattern of stripes, so that a
person sees which overlay is which and a test finds each one by its colour in a rendered frame.
"""
import struct
import zlib

# The colour that fills most of each picture (red, green, blue). The end-to-end test looks for
# these in the frames; the video itself is a white ball on black, so none of them occur there.
COLOURS = {
    "image-a": (224, 32, 144),   # the image overlay as first added: magenta
    "image-b": (240, 128, 16),   # the image overlay after the broadcaster changes it: orange
    "banner": (16, 160, 176),    # the banner: teal
    "watermark": (64, 96, 224),  # the overlay present from the start: blue
    "cover": (40, 40, 56),       # the channel's banner, shown as the loading cover
    "home": (200, 40, 40),       # the poll's left entry picture
    "away": (40, 80, 200),       # the poll's right entry picture
    "sponsor": (250, 250, 250),  # the poll's sponsor strips
}

SIZES = {
    "banner": (640, 80),
    "cover": (640, 360),
    "sponsor": (320, 40),
}
DEFAULT_SIZE = (160, 120)


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def _png(width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # no filter
        for x in range(width):
            rows.extend(pixel(x, y))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header) + _chunk(b"IDAT", zlib.compress(bytes(rows), 6))
            + _chunk(b"IEND", b""))


def _picture(colour, width, height):
    frame = max(2, min(width, height) // 20)
    dark = tuple(c // 2 for c in colour)
    light = tuple(min(255, c + (255 - c) // 3) for c in colour)
    solid = bytes(colour)
    edge = bytes(dark)
    stripe = bytes(light)

    def pixel(x, y):
        if x < frame or y < frame or x >= width - frame or y >= height - frame:
            return edge
        # A few thin diagonal stripes; most of the picture stays the plain colour.
        return stripe if (x + y) % 40 < 3 else solid

    return _png(width, height, pixel)


def pictures():
    """Every picture by name ("<name>.png" is its path below /images/)."""
    return {name: _picture(colour, *SIZES.get(name, DEFAULT_SIZE)) for name, colour in COLOURS.items()}
