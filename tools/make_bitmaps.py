#!/usr/bin/env python3
"""Draws the program's pictures: bitmaps into res/bitmaps/<id>.bmp and
icons into res/icons/<name>.png.

Every bitmap is a 24-bit bottom-up BMP of the size its window expects. The
button strips hold their images side by side (normal, pressed, hover,
disabled look) on magenta (0xFF00FF), which the buttons treat as
transparent. Icons are 32 x 32 pictures whose magenta pixels become
transparent; the program icon "000" is also drawn at the sizes of the
desktop's icon theme. Korean text is rendered with ImageMagick in the
installed Korean font (NanumGothic). Run it again after changing a picture
and commit the output.
"""
import math
import os
import struct
import subprocess
import sys
import zlib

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

    def blit(self, other, x0, y0):
        """Copies other onto this canvas at (x0, y0); magenta stays transparent."""
        for y in range(other.height):
            for x in range(other.width):
                colour = other.rows[y][x]
                if colour != MAGENTA:
                    self.put(x0 + x, y0 + y, colour)

    def text(self, x0, y0, text, colour, size=12, bold=False, shadow=None):
        """Draws text with its top-left corner at (x0, y0), blending by coverage."""
        mask = render_text(text, size, bold)
        if shadow:
            self._ink(mask, x0 + 1, y0 + 1, shadow)
        self._ink(mask, x0, y0, colour)

    def _ink(self, mask, x0, y0, colour):
        width, height, coverage = mask
        for y in range(height):
            for x in range(width):
                a = coverage[y * width + x] / 255
                if a > 0 and 0 <= x0 + x < self.width and 0 <= y0 + y < self.height:
                    self.rows[y0 + y][x0 + x] = clamp(mix(self.rows[y0 + y][x0 + x], colour, a))

    def save_png(self, path):
        """Writes an RGBA PNG; magenta pixels are fully transparent."""
        raw = bytearray()
        for row in self.rows:
            raw.append(0)
            for colour in row:
                raw += bytes(colour) + (b'\x00' if colour == MAGENTA else b'\xff')

        def chunk(kind, data):
            body = kind + data
            return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack('>IIBBBBB', self.width, self.height, 8, 6, 0, 0, 0)
        with open(path, 'wb') as f:
            f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(bytes(raw), 9)) +
                    chunk(b'IEND', b''))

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


FONT_DIR = '/usr/share/fonts/truetype/nanum'


def render_text(text, size, bold):
    """(width, height, coverage bytes) of text in NanumGothic at size pixels."""
    font = os.path.join(FONT_DIR, 'NanumGothicBold.ttf' if bold else 'NanumGothic.ttf')
    pgm = subprocess.run(['convert', '-background', 'black', '-fill', 'white', '-font', font, '-density', '72',
                          '-pointsize', str(size), 'label:' + text, '-depth', '8', 'pgm:-'],
                         check=True, capture_output=True).stdout
    fields = pgm.split(maxsplit=4)
    width, height = int(fields[1]), int(fields[2])
    return width, height, fields[4][-width * height:]


def clamp(colour):
    return tuple(max(0, min(255, int(c))) for c in colour)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def scale(colour, factor):
    return tuple(c * factor for c in colour)


# 147: the skin of the main window, the bars and the local video window,
# tiled downwards in 40-pixel bands and stretched to the width: a light
# silver-blue whose shade swings gently and returns to the same colour at
# both edges of a band, so the bands join without a seam, with a faint
# vertical grain, so the stretching never shows.
def skin_147():
    c = Canvas(320, 40)
    light, dark = (240, 244, 251), (218, 225, 239)

    def texture(x, y):
        base = mix(light, dark, (1 - math.cos(2 * math.pi * (y + 0.5) / 40)) / 2)
        grain = ((x * 5 + (x // 7) * 3) % 5 - 2) * 0.5
        return tuple(v + grain for v in base)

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


# The light skin shared by the main window, the bars and the dialogs.
INK = (40, 56, 100)           # glyphs on the buttons
OUTLINE = (108, 122, 160)     # button and panel outlines
BLUE = (150, 170, 230)        # the title tab's colour
LCD_FACE = (190, 208, 190)    # the status display's face, 0xBED0BE
LCD_EDGE = (58, 72, 60)
RED = (214, 40, 36)
GREEN = (64, 196, 72)


def polygon(c, points, colour):
    """Fills the polygon (even-odd rule, pixel centres)."""
    ys = [p[1] for p in points]
    for y in range(int(min(ys)), int(math.ceil(max(ys))) + 1):
        yc = y + 0.5
        xs = []
        for i in range(len(points)):
            (x0, y0), (x1, y1) = points[i], points[(i + 1) % len(points)]
            if (y0 <= yc < y1) or (y1 <= yc < y0):
                xs.append(x0 + (yc - y0) * (x1 - x0) / (y1 - y0))
        xs.sort()
        for a, b in zip(xs[::2], xs[1::2]):
            for x in range(int(math.floor(a + 0.5)), int(math.floor(b + 0.5))):
                c.put(x, y, colour)


def ring(c, cx, cy, outer, inner, colour, gap=None):
    """A ring; gap (from, to) in degrees, 0 at the top, clockwise, is left open."""
    for y in range(int(cy - outer) - 1, int(cy + outer) + 2):
        for x in range(int(cx - outer) - 1, int(cx + outer) + 2):
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            d = math.hypot(dx, dy)
            if inner <= d <= outer:
                angle = math.degrees(math.atan2(dx, -dy)) % 360
                if gap and (angle >= gap[0] or angle <= gap[1]):
                    continue
                c.put(x, y, colour)


LOOKS = [  # face top, face bottom, ink, glyph offset
    ((250, 252, 255), (200, 210, 234), INK, 0),          # normal
    ((186, 198, 228), (222, 230, 246), INK, 1),          # pressed or latched
    ((255, 255, 255), (218, 228, 250), (24, 40, 140), 0),  # hover
    ((236, 236, 238), (214, 214, 218), (160, 160, 166), 0),  # disabled look
]


def plate_strip(image_width, image_height, draw_glyph, count=4):
    """count looks side by side, each a plate with a crisp one-pixel bevel;
    its four corner pixels stay magenta (transparent)."""
    c = Canvas(image_width * count, image_height, MAGENTA)
    for i in range(count):
        top, bottom, ink, offset = LOOKS[i]
        x0, x1 = i * image_width, (i + 1) * image_width
        c.shade(x0, 0, x1, image_height, lambda x, y: mix(top, bottom, y / (image_height - 1)))
        c.frame(x0, 0, x1, image_height, OUTLINE, OUTLINE)
        if offset:
            c.frame(x0 + 1, 1, x1 - 1, image_height - 1, scale(OUTLINE, 1.3), (236, 240, 250))
        else:
            c.frame(x0 + 1, 1, x1 - 1, image_height - 1, (255, 255, 255), scale(bottom, 0.88))
        for x, y in ((x0, 0), (x1 - 1, 0), (x0, image_height - 1), (x1 - 1, image_height - 1)):
            c.put(x, y, MAGENTA)
        draw_glyph(c, x0 + image_width / 2 + offset, image_height / 2 + offset, ink, i)
    return c


def hang_up_glyph(c, cx, cy, ink, look):
    """A handset lying down, in red unless greyed."""
    red = ink if look == 3 else RED
    polygon(c, [(cx - 11, cy + 1), (cx - 8, cy - 4), (cx + 8, cy - 4), (cx + 11, cy + 1), (cx + 11, cy + 4),
                (cx + 5, cy + 4), (cx + 4, cy + 1), (cx - 4, cy + 1), (cx - 5, cy + 4), (cx - 11, cy + 4)], red)
    c.fill(int(cx - 2), int(cy - 9), int(cx + 2), int(cy - 6), ink)
    polygon(c, [(cx - 5, cy - 6), (cx + 5, cy - 6), (cx, cy - 1)], ink)
    c.fill(int(cx - 12), int(cy + 7), int(cx + 12), int(cy + 8), ink)


def gear_glyph(c, cx, cy, ink, look):
    for k in range(8):
        a = math.radians(k * 45 + 22.5)
        dx, dy = math.sin(a), -math.cos(a)
        px, py = -dy, dx
        polygon(c, [(cx + dx * 7 + px * 2.2, cy + dy * 7 + py * 2.2), (cx + dx * 11 + px * 1.6, cy + dy * 11 + py * 1.6),
                    (cx + dx * 11 - px * 1.6, cy + dy * 11 - py * 1.6), (cx + dx * 7 - px * 2.2, cy + dy * 7 - py * 2.2)],
                ink)
    ring(c, cx, cy, 8.5, 3.5, ink)


def my_video_glyph(c, cx, cy, ink, look):
    """A monitor with a person on it."""
    c.frame(int(cx - 10), int(cy - 9), int(cx + 10), int(cy + 6), ink, ink)
    c.frame(int(cx - 9), int(cy - 8), int(cx + 9), int(cy + 5), ink, ink)
    c.disc(cx, cy - 3, 2.6, ink)
    polygon(c, [(cx - 5, cy + 4), (cx - 4, cy + 1), (cx + 4, cy + 1), (cx + 5, cy + 4)], ink)
    c.fill(int(cx - 2), int(cy + 6), int(cx + 2), int(cy + 9), ink)
    c.fill(int(cx - 6), int(cy + 9), int(cx + 6), int(cy + 10), ink)


def speaker_glyph(c, cx, cy, ink, look):
    """A loudspeaker with sound waves; the latched look (image 1) is muted."""
    c.fill(int(cx - 8), int(cy - 3), int(cx - 4), int(cy + 3), ink)
    polygon(c, [(cx - 4, cy - 3), (cx + 1, cy - 8), (cx + 1, cy + 8), (cx - 4, cy + 3)], ink)
    if look == 1:
        c.line(cx + 3, cy - 3, cx + 8, cy + 2, RED, 1.8)
        c.line(cx + 8, cy - 3, cx + 3, cy + 2, RED, 1.8)
    else:
        ring(c, cx - 1, cy, 5.5, 4.4, ink, gap=(160, 20))
        ring(c, cx - 1, cy, 8.6, 7.5, ink, gap=(150, 30))


def power_glyph(c, cx, cy, ink, look):
    ring(c, cx - 0.5, cy, 5.2, 3.8, ink, gap=(325, 35))
    c.fill(int(cx - 1), int(cy - 6), int(cx + 1), int(cy + 1), ink)


# 1030: the volume wedge's background: a light panel with the wedge's track,
# whose top edge rises one pixel every two columns from y = 22 at x = 2.
def wedge_1030():
    c = Canvas(46, 25, (232, 236, 246))
    c.frame(0, 0, 46, 25, (255, 255, 255), (176, 186, 210))
    for x in range(2, 46):
        top = 22 - (x - 2) // 2
        for y in range(top, 25):
            c.put(x, y, mix((214, 222, 240), (178, 190, 220), (y - top) / max(1, 24 - top)))
        c.put(x, top, OUTLINE)
    for y in range(1, 25):
        c.put(45, y, OUTLINE)
    return c


# 149: the status display: a rounded liquid-crystal strip, dark outline,
# face 0xBED0BE; its 8-pixel ends are drawn as they are and the middle is
# stretched, so the corners live in the ends.
def lcd_149():
    w, h = 245, 25
    outside = (214, 222, 238)
    c = Canvas(w, h, outside)
    r = 6
    for y in range(h):
        for x in range(w):
            cx = min(max(x + 0.5, r), w - r)
            cy = min(max(y + 0.5, r), h - r)
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if d <= r - 1.2:
                shade = 0.93 if y < 3 else 1.0
                c.put(x, y, scale(LCD_FACE, shade))
            elif d <= r:
                c.put(x, y, LCD_EDGE)
    return c


def banner_gradient(x, y):
    return mix((176, 194, 240), (110, 134, 204), y / 26) if y < 26 else (80, 96, 150)


# 1018, 250, 134: the settings dialog's banner: left piece with the title,
# a plain middle that is stretched, and a right piece that fades out.
def banner_1018():
    c = Canvas(93, 27)
    c.shade(0, 0, 93, 27, banner_gradient)
    gear = Canvas(20, 20, MAGENTA)
    gear_glyph(gear, 10, 10, (255, 255, 255), 0)
    c.blit(gear, 4, 3)
    c.text(27, 6, '환경설정', (255, 255, 255), size=13, bold=True, shadow=(70, 86, 150))
    return c


def banner_250():
    c = Canvas(50, 27)
    c.shade(0, 0, 50, 27, banner_gradient)
    return c


def banner_134():
    c = Canvas(82, 27)
    c.shade(0, 0, 82, 27, banner_gradient)
    for k, x in enumerate((62, 69, 76)):
        c.disc(x, 13, 1.6 + k * 0.5, mix(banner_gradient(x, 13), (255, 255, 255), 0.35 + k * 0.15))
    c.text(4, 7, '화상통신', (232, 238, 255), size=12, shadow=(96, 116, 184))
    return c


# Icons. The status icons show their picture in the top-left corner only.
def computers_icon(first_lit, second_lit):
    c = Canvas(32, 32, MAGENTA)
    for x0, lit in ((0, first_lit), (8, second_lit)):
        c.frame(x0, 0, x0 + 7, 7, (40, 40, 48), (40, 40, 48))
        c.fill(x0 + 1, 1, x0 + 6, 6, GREEN if lit else (150, 154, 160))
        c.put(x0 + 2, 2, (220, 255, 220) if lit else (200, 204, 210))
        c.fill(x0 + 3, 7, x0 + 4, 9, (40, 40, 48))
        c.fill(x0 + 1, 9, x0 + 6, 10, (40, 40, 48))
    for x in range(3, 12, 2):
        c.put(x, 11, (40, 40, 48))
    return c


def arrows(c, upper, lower):
    """The send arrow above (pointing up) and the receive arrow below."""
    up = RED if upper else (0, 0, 0)
    down = RED if lower else (0, 0, 0)
    polygon(c, [(7, 0), (11, 4), (3, 4)], up)
    c.fill(6, 4, 8, 5, up)
    c.fill(6, 13, 8, 14, down)
    polygon(c, [(3, 14), (11, 14), (7, 18)], down)


def camera_icon(upper, lower):
    c = Canvas(32, 32, MAGENTA)
    arrows(c, upper, lower)
    c.frame(0, 6, 9, 12, (30, 30, 40), (30, 30, 40))
    c.fill(1, 7, 8, 11, (120, 126, 150))
    c.put(2, 8, (220, 224, 240))
    polygon(c, [(9, 8), (13, 6), (13, 12), (9, 10)], (30, 30, 40))
    return c


def speaker_icon(upper, lower):
    c = Canvas(32, 32, MAGENTA)
    arrows(c, upper, lower)
    c.fill(0, 7, 4, 11, (30, 30, 40))
    polygon(c, [(4, 7), (8, 5), (8, 13), (4, 11)], (30, 30, 40))
    c.put(10, 7, (30, 30, 40))
    c.put(10, 10, (30, 30, 40))
    c.fill(11, 8, 12, 10, (30, 30, 40))
    return c


def fast_icon():
    """Send fast: two chevrons with speed lines."""
    c = Canvas(32, 32, MAGENTA)
    for x0 in (6, 13):
        polygon(c, [(x0, 8), (x0 + 5, 8), (x0 + 11, 16), (x0 + 5, 24), (x0, 24), (x0 + 6, 16)], (60, 100, 210))
    for y, length in ((11, 4), (16, 5), (21, 4)):
        c.fill(5 - length, y, 5, y + 1, (120, 150, 220))
    return c


def sharp_icon():
    """Send sharp: a cut gem."""
    c = Canvas(32, 32, MAGENTA)
    polygon(c, [(2, 12), (6, 7), (14, 7), (18, 12), (10, 26)], (60, 100, 210))
    polygon(c, [(6, 7), (14, 7), (12, 12), (8, 12)], (170, 196, 246))
    polygon(c, [(2, 12), (18, 12), (10, 26)], (90, 130, 226))
    polygon(c, [(8, 12), (12, 12), (10, 26)], (150, 180, 240))
    return c


def program_icon(size):
    """The program's icon: a blue tile with a white video camera."""
    c = Canvas(size, size, MAGENTA)
    s = size / 32
    r = 6 * s
    for y in range(size):
        for x in range(size):
            cx = min(max(x + 0.5, r + s), size - r - s)
            cy = min(max(y + 0.5, r + s), size - r - s)
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if d <= r:
                c.put(x, y, mix(BLUE, (86, 110, 190), y / size))
            elif d <= r + s:
                c.put(x, y, (56, 72, 132))
    white = (255, 255, 255)
    polygon(c, [(6 * s, 11 * s), (20 * s, 11 * s), (20 * s, 22 * s), (6 * s, 22 * s)], white)
    polygon(c, [(20 * s, 15 * s), (26 * s, 11 * s), (26 * s, 22 * s), (20 * s, 18 * s)], white)
    c.disc(10 * s, 14.5 * s, 1.6 * s, RED)
    return c


def program_icon_svg():
    """The program's icon as SVG, drawn as program_icon draws it (32 units)."""
    hex_colour = lambda colour: '#%02x%02x%02x' % colour
    return '\n'.join([
        '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 32 32">',
        '  <defs><linearGradient id="tile" x1="0" y1="0" x2="0" y2="1">',
        '    <stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/>' % (
            hex_colour(BLUE), hex_colour((86, 110, 190))),
        '  </linearGradient></defs>',
        '  <rect x="0" y="0" width="32" height="32" rx="7" fill="%s"/>' % hex_colour((56, 72, 132)),
        '  <rect x="1" y="1" width="30" height="30" rx="6" fill="url(#tile)"/>',
        '  <polygon points="6,11 20,11 20,22 6,22" fill="#ffffff"/>',
        '  <polygon points="20,15 26,11 26,22 20,18" fill="#ffffff"/>',
        '  <circle cx="10" cy="14.5" r="1.6" fill="%s"/>' % hex_colour(RED),
        '</svg>',
        ''])


ICONS = {
    '135': fast_icon,
    '136': sharp_icon,
    '143': lambda: camera_icon(False, False),
    '144': lambda: camera_icon(True, True),
    '145': lambda: camera_icon(False, True),
    '146': lambda: camera_icon(True, False),
    '147': lambda: speaker_icon(True, False),
    '148': lambda: speaker_icon(True, True),
    '149': lambda: speaker_icon(False, True),
    '150': lambda: speaker_icon(False, False),
    '151': lambda: computers_icon(False, False),
    '152': lambda: computers_icon(True, False),
    '153': lambda: computers_icon(False, True),
    '154': lambda: computers_icon(True, True),
    '000': lambda: program_icon(32),
}
# The program icon at the sizes of the desktop's icon theme (hicolor).
THEME_SIZES = (16, 32, 48, 64, 128, 256)


BITMAPS = {
    133: placeholder_133,
    134: banner_134,
    149: lcd_149,
    250: banner_250,
    1001: lambda: plate_strip(32, 32, my_video_glyph),
    1004: lambda: plate_strip(32, 32, hang_up_glyph),
    1005: lambda: plate_strip(22, 27, speaker_glyph, count=3),
    1009: lambda: plate_strip(32, 32, gear_glyph),
    1018: banner_1018,
    1030: wedge_1030,
    147: skin_147,
    1031: frame_1031,
    1032: lambda: button_strip(22, 16, pin_icon),
    1010: lambda: plate_strip(16, 15, power_glyph),
    1033: lambda: button_strip(16, 15, close_icon),
}


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'res', 'bitmaps')
    out = sys.argv[1] if len(sys.argv) > 1 else root
    os.makedirs(out, exist_ok=True)
    for number, draw in sorted(BITMAPS.items()):
        draw().save(os.path.join(out, '%d.bmp' % number))
    icons = os.path.join(out, '..', 'icons')
    os.makedirs(icons, exist_ok=True)
    for name, draw in sorted(ICONS.items()):
        draw().save_png(os.path.join(icons, name + '.png'))
    for size in THEME_SIZES:
        program_icon(size).save_png(os.path.join(icons, 'kovany-phone-%d.png' % size))
    with open(os.path.join(icons, 'kovany-phone.svg'), 'w') as svg:
        svg.write(program_icon_svg())


if __name__ == '__main__':
    main()
