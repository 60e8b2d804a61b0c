#!/usr/bin/env python3
"""Draws the program's bitmap resources into res/bitmaps/<id>.bmp.

Every picture is a 24-bit bottom-up BMP of the size its window expects. The
button strips hold four images side by side (normal, pressed, hover,
disabled look) on magenta (0xFF00FF), which the buttons treat as
transparent. Run it again after changing a picture and commit the output.
"""
import math
import os
import struct
import sys

MAGENTA = (255, 0, 255)


class Canvas:
    def __init__(self, width, height, colour=(0, 0, 0)):
        self.width = width
        self.height = height
        self.rows = [[colour] * width for _ in range(height)]  # top-down, RGB

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.rows[y][x] = clamp(colour)

    def get(self, x, y):
        return self.rows[y][x]

    def fill(self, x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                self.rows[y][x] = clamp(colour)

    def shade(self, x0, y0, x1, y1, function):
        """Fills the rectangle with function(x, y) -> colour."""
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                self.rows[y][x] = clamp(function(x, y))

    def disc(self, cx, cy, radius, colour):
        for y in range(int(cy - radius) - 1, int(cy + radius) + 2):
            for x in range(int(cx - radius) - 1, int(cx + radius) + 2):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= radius * radius:
                    self.put(x, y, colour)

    def line(self, x0, y0, x1, y1, colour, thickness=1.0):
        steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 4) + 1
        for i in range(steps + 1):
            t = i / steps
            x = x0 + (x1 - x0) * t
            y = y0 + (y1 - y0) * t
            if thickness <= 1.0:
                self.put(int(round(x)), int(round(y)), colour)
            else:
                self.disc(x, y, thickness / 2, colour)

    def frame(self, x0, y0, x1, y1, top_left, bottom_right):
        """A one-pixel bevel on the rectangle [x0, x1) x [y0, y1)."""
        for x in range(x0, x1):
            self.put(x, y0, top_left)
            self.put(x, y1 - 1, bottom_right)
        for y in range(y0, y1):
            self.put(x0, y, top_left)
            self.put(x1 - 1, y, bottom_right)

    def save(self, path):
        stride = (self.width * 3 + 3) // 4 * 4
        pixels = bytearray()
        for row in reversed(self.rows):  # bottom-up
            line = bytearray()
            for r, g, b in row:
                line += bytes((b, g, r))
            line += bytes(stride - len(line))
            pixels += line
        info = struct.pack('<IiiHHIIiiII', 40, self.width, self.height, 1, 24, 0,
                           len(pixels), 2835, 2835, 0, 0)
        header = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
        with open(path, 'wb') as f:
            f.write(header + info + pixels)


def clamp(colour):
    return tuple(max(0, min(255, int(c))) for c in colour)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def scale(colour, factor):
    return tuple(c * factor for c in colour)


# 147: the local video window's background, tiled downwards in 40-pixel bands
# and stretched to the window's width: a cool steel gradient with fine
# brushed lines, lighter at the top of each band.
def skin_147():
    c = Canvas(320, 40)
    top, bottom = (222, 230, 242), (172, 186, 210)

    def texture(x, y):
        base = mix(top, bottom, y / 39)
        grain = ((x * 7 + y * 13) % 11 - 5) * 0.6
        line = 6 if y % 4 == 0 else 0
        return tuple(v + grain + line for v in base)

    c.shade(0, 0, 320, 40, texture)
    return c


# 1031: the nine-part frame around a picture: 20-pixel corners, of which the
# outer 5 pixels show around the picture. Dark blue rim, light inner bevel.
def frame_1031():
    w, h = 186, 154
    c = Canvas(w, h, (24, 32, 48))
    rim = [(40, 52, 84), (92, 112, 160), (150, 172, 214), (104, 124, 170), (30, 40, 64)]
    for i, colour in enumerate(rim):
        light = mix(colour, (255, 255, 255), 0.25)
        dark = scale(colour, 0.7)
        c.frame(i, i, w - i, h - i, light, dark)
    for y in range(h):
        for x in range(w):
            d = min(x, y, w - 1 - x, h - 1 - y)
            if d < 5:
                continue
            # The centre is never painted (the picture covers it).
            c.put(x, y, (16, 20, 32))
    return c


def button_strip(image_width, image_height, draw_icon):
    """Four looks side by side: normal, pressed, hover, disabled."""
    c = Canvas(image_width * 4, image_height, MAGENTA)
    looks = [
        ((118, 138, 186), (255, 255, 255), 0),
        ((78, 96, 146), (230, 236, 255), 1),
        ((150, 172, 222), (255, 255, 255), 0),
        ((170, 170, 176), (210, 210, 214), 0),
    ]
    for i, (face, ink, offset) in enumerate(looks):
        x0 = i * image_width
        cx = x0 + image_width / 2
        cy = image_height / 2
        # a rounded plate; the corners stay magenta (transparent)
        for y in range(1, image_height - 1):
            for x in range(x0 + 1, x0 + image_width - 1):
                dx = min(x - x0 - 1, x0 + image_width - 2 - x)
                dy = min(y - 1, image_height - 2 - y)
                if dx + dy < 2:
                    continue
                c.put(x, y, mix(mix(face, (255, 255, 255), 0.35), face, (y - 1) / (image_height - 2)))
        draw_icon(c, cx + offset * 0.5, cy + offset * 0.5, ink)
    return c


def close_icon(c, cx, cy, ink):
    c.line(cx - 3.5, cy - 3.5, cx + 3, cy + 3, ink, 1.6)
    c.line(cx + 3, cy - 3.5, cx - 3.5, cy + 3, ink, 1.6)


def pin_icon(c, cx, cy, ink):
    # a push pin lying at 45 degrees: round head, collar and needle
    c.disc(cx + 2.5, cy - 2.5, 3.2, ink)
    c.line(cx + 0.5, cy - 0.5, cx - 2, cy + 2, ink, 2.2)
    c.line(cx - 2, cy + 2, cx - 6, cy + 6, ink, 1.0)


# 133: the picture shown while no peer picture has arrived: a dark blue
# field with a soft light spot and a camera drawn in its middle.
def placeholder_133():
    w, h = 176, 144
    c = Canvas(w, h)

    def field(x, y):
        d = math.hypot((x - w / 2) / w, (y - h / 2) / h)
        return mix((70, 96, 150), (14, 20, 40), min(1.0, d * 1.6))

    c.shade(0, 0, w, h, field)
    body = (200, 210, 230)
    cx, cy = w // 2, h // 2
    # camera body with rounded corners
    for y in range(cy - 18, cy + 19):
        for x in range(cx - 30, cx + 23):
            dx = min(x - (cx - 30), cx + 22 - x)
            dy = min(y - (cy - 18), cy + 18 - y)
            if dx < 4 and dy < 4 and (4 - dx) ** 2 + (4 - dy) ** 2 > 16:
                continue
            c.put(x, y, mix(body, scale(body, 0.75), (y - cy + 18) / 36))
    # lens
    c.disc(cx - 4, cy, 13, (40, 50, 80))
    c.disc(cx - 4, cy, 9, (90, 120, 180))
    c.disc(cx - 7, cy - 3, 3, (220, 230, 255))
    # viewfinder hood on the right
    for i in range(12):
        c.line(cx + 23, cy - 6 - i * 0.6, cx + 34, cy - 12 - i * 0.6 - 2, body)
        c.line(cx + 23, cy + 6 + i * 0.6, cx + 34, cy + 12 + i * 0.6 + 2, body)
    c.fill(cx + 33, cy - 20, cx + 36, cy + 21, body)
    # a small red recording light
    c.disc(cx - 24, cy - 12, 2.2, (230, 60, 60))
    return c


BITMAPS = {
    133: placeholder_133,
    147: skin_147,
    1031: frame_1031,
    1032: lambda: button_strip(22, 16, pin_icon),
    1010: lambda: button_strip(16, 15, close_icon),
    1033: lambda: button_strip(16, 15, close_icon),
}


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'res', 'bitmaps')
    out = sys.argv[1] if len(sys.argv) > 1 else root
    os.makedirs(out, exist_ok=True)
    for number, draw in sorted(BITMAPS.items()):
        draw().save(os.path.join(out, '%d.bmp' % number))


if __name__ == '__main__':
    main()
