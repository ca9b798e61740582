#!/usr/bin/env python3
"""Draws the item-class bitmaps of the project browser: <KEY>.png (16x16) and <KEY>_L.png
(32x32) for each resource key. The top-left pixel is the transparent colour (magenta)."""
import struct
import zlib

KEY = (255, 0, 255)

def png(path, pixels):
    h, w = len(pixels), len(pixels[0])
    raw = b''.join(b'\0' + bytes(c for p in row for c in p) for row in pixels)
    def chunk(tag, data):
        return struct.pack('>I', len(data)) + tag + data + struct.pack('>I', zlib.crc32(tag + data) & 0xffffffff)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0))
                + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))

def canvas(n):
    return [[KEY] * n for _ in range(n)]

def rect(p, x0, y0, x1, y1, fill=None, edge=None):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            border = x in (x0, x1) or y in (y0, y1)
            colour = edge if border and edge else fill
            if colour:
                p[y][x] = colour

def window(n, title, body):
    p = canvas(n)
    s = n // 16
    rect(p, 1 * s, 2 * s, n - 1 - s, n - 2 * s, body, (40, 40, 40))
    rect(p, 1 * s, 2 * s, n - 1 - s, 5 * s - 1, title, (40, 40, 40))
    return p

def page(n, ink):
    p = canvas(n)
    s = n // 16
    rect(p, 3 * s, 1 * s, n - 3 * s, n - 1 * s, (255, 255, 255), (60, 60, 60))
    for k in range(4):
        y = (4 + 3 * k) * s
        rect(p, 5 * s, y, n - 5 * s, y + s - 1, ink)
    return p

def drum(n, colour):
    p = canvas(n)
    s = n // 16
    rect(p, 3 * s, 3 * s, n - 3 * s, n - 3 * s, colour, (40, 40, 40))
    for k in (6, 9):
        rect(p, 3 * s, k * s, n - 3 * s, k * s + s // 2 if s > 1 else k * s, (40, 40, 40))
    return p

def marked(base, mark):
    def draw(n):
        p = base(n)
        s = n // 16
        rect(p, n - 7 * s, n - 7 * s, n - 2 * s, n - 2 * s, mark, (40, 40, 40))
        return p
    return draw

form = lambda n: window(n, (0, 70, 160), (230, 230, 230))
images = {
    'PROJECT': marked(form, (250, 200, 0)),
    'LIBRARY': lambda n: drum(n, (120, 80, 160)),
    'FORM': form,
    'FORMINVOICE': marked(form, (60, 170, 60)),
    'FORMINVOICELIST': marked(form, (30, 120, 200)),
    'FORMTREEGUIDE': marked(form, (200, 120, 40)),
    'FORMTREEGUIDESim': marked(form, (160, 100, 60)),
    'FORMGUIDEEXT': marked(form, (200, 60, 60)),
    'FORMGUIDE': marked(form, (220, 140, 140)),
    'FORMEVENT': marked(form, (130, 60, 180)),
    'DM': lambda n: drum(n, (90, 160, 210)),
    'UNIT': lambda n: page(n, (0, 90, 170)),
}
for key, draw in images.items():
    png(key + '.png', draw(16))
    png(key + '_L.png', draw(32))
