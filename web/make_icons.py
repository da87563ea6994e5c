#!/usr/bin/env python3
# web/make_icons.py DIR: draws the page's icon: an orange ball with its seams on the night-blue
# background, antialiased by supersampling.
import math, struct, sys, zlib
def icon(n):
    ss = 3
    rows = []
    for y in range(n):
        row = bytearray([0])
        for x in range(n):
            acc = [0, 0, 0]
            for sy in range(ss):
                for sx in range(ss):
                    u = ((x + (sx + .5) / ss) / n) * 2 - 1
                    v = ((y + (sy + .5) / ss) / n) * 2 - 1
                    c = (0x1d, 0x2b, 0x53)
                    r = math.hypot(u, v)
                    R = 0.62
                    if r < R:
                        shade = 1.0 - 0.35 * max(0.0, (u + v) / (2 * R) + 0.3)
                        c = tuple(int(ch * shade) for ch in (0xff, 0x8a, 0x1f))
                        line = 0.035
                        seam = (abs(u) < line or abs(v) < line or
                                abs(math.hypot(u - 0.95, v) - 0.62) < line or
                                abs(math.hypot(u + 0.95, v) - 0.62) < line)
                        if seam or abs(r - R) < line * 0.8:
                            c = (0x2a, 0x14, 0x08)
                    for i in range(3): acc[i] += c[i]
            row += bytes(a // (ss * ss) for a in acc)
        rows.append(bytes(row))
    raw = b''.join(rows)
    def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', n, n, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))
for n in (192, 512):
    open(f'{sys.argv[1]}/icon-{n}.png', 'wb').write(icon(n))
