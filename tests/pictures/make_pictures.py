#!/usr/bin/env python3
"""Writes the crafted pictures of this folder: headers that claim what no
encoder writes (huge canvases, frames outside the screen, hundreds of empty
frames), and variants of the encoded ones (fill bytes, truncations). The
encoded ones (jpeg-*.jpg, webp-*.webp, gif-animated.gif) were written once by
libvips and are kept as they are. verdicts.json holds, written by hand, what
each picture must be judged.

  tests/pictures/make_pictures.py
"""
import pathlib
import struct
import zlib

HERE = pathlib.Path(__file__).resolve().parent


def write(name, data):
    (HERE / name).write_bytes(data)


# GIF ------------------------------------------------------------------------

def gif(screen_w, screen_h, frames, version=b"GIF89a", truncate_after=None):
    """frames: (x, y, w, h); each a two-colour local table and one LZW code run."""
    out = bytearray(version + struct.pack("<HH", screen_w, screen_h) + bytes([0, 0, 0]))
    for n, (x, y, w, h) in enumerate(frames):
        out += b"\x21\xf9\x04\x04\x0a\x00\x00\x00"  # graphic control: 100 ms
        out += b"\x2c" + struct.pack("<HHHH", x, y, w, h) + bytes([0x80]) + b"\x00\x00\x00\xff\xff\xff"
        if truncate_after is not None and n == truncate_after:
            out += bytes([2, 2, 0x44])  # cut inside the frame's data
            return bytes(out)
        out += bytes([2, 2, 0x44, 0x01, 0])
    return bytes(out + b"\x3b")


write("gif-frame-larger-than-screen.gif", gif(1, 1, [(0, 0, 3000, 3000)]))
write("gif-frame-smaller-than-screen.gif", gif(4096, 4096, [(0, 0, 5, 5)]))
write("gif-frame-outside-screen.gif", gif(10, 10, [(60000, 60000, 5, 5)]))
write("gif-tall-canvas.gif", gif(1, 1, [(0, 0, 511, 65361)]))
write("gif-bomb-200-frames.gif", gif(6000, 6000, [(0, 0, 6000, 6000)] * 200))
write("gif-header-65535.gif", gif(65535, 65535, [(0, 0, 1, 1)]))
write("gif-no-frames.gif", gif(10, 10, []))
write("gif-at-bound.gif", gif(2000, 2000, [(0, 0, 2000, 2000)] * 10))
write("gif-past-bound.gif", gif(2000, 2000, [(0, 0, 2000, 2000)] * 11))
write("gif-truncated.gif", gif(8, 8, [(0, 0, 8, 8)] * 3, truncate_after=1))

# JPEG -----------------------------------------------------------------------

baseline = (HERE / "jpeg-baseline.jpg").read_bytes()


def segments(jpeg):
    """The marker segments between SOI and SOS as (start, end) offsets."""
    at, found = 2, []
    while jpeg[at] == 0xFF and jpeg[at + 1] != 0xDA:
        length = struct.unpack(">H", jpeg[at + 2:at + 4])[0]
        found.append((at, at + 2 + length))
        at += 2 + length
    return found, at


parts, scan = segments(baseline)
filled = bytearray(baseline[:2])
for start, end in parts:
    filled += b"\xff" * 5 + baseline[start:end]
filled += b"\xff\xff" + baseline[scan:]
write("jpeg-fill-bytes.jpg", bytes(filled))
write("jpeg-truncated.jpg", baseline[: len(baseline) * 3 // 5])
sof = next(s for s, _ in parts if baseline[s + 1] in (0xC0, 0xC1, 0xC2))
write("jpeg-cut-before-frame.jpg", baseline[:sof + 3])
huge = bytearray(baseline)
huge[sof + 5:sof + 9] = struct.pack(">HH", 60000, 60000)
write("jpeg-huge-frame.jpg", bytes(huge))

# PNG ------------------------------------------------------------------------


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


PNG = b"\x89PNG\r\n\x1a\n"


def ihdr(w, h):
    return chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))


def idat(w, h):
    return chunk(b"IDAT", zlib.compress((b"\x00" + b"\x30\x60\x90" * w) * h))


write("png-still.png", PNG + ihdr(7, 5) + idat(7, 5) + chunk(b"IEND", b""))
write("png-at-bound.png", PNG + ihdr(8000, 5000) + chunk(b"IDAT", zlib.compress(b"\x00" * 64)) + chunk(b"IEND", b""))
write("png-past-bound.png", PNG + ihdr(8000, 5001) + chunk(b"IDAT", zlib.compress(b"\x00" * 64)) + chunk(b"IEND", b""))
write("png-huge-ihdr.png", PNG + ihdr(100000, 100000) + chunk(b"IDAT", zlib.compress(b"\x00" * 64)) + chunk(b"IEND", b""))


def fctl(seq, w, h):
    return chunk(b"fcTL", struct.pack(">IIIIIHHBB", seq, w, h, 0, 0, 1, 10, 0, 0))


apng = PNG + ihdr(4000, 4000) + chunk(b"acTL", struct.pack(">II", 12, 0))
for n in range(12):
    apng += fctl(n, 4000, 4000)
    apng += chunk(b"IDAT" if n == 0 else b"fdAT", (b"" if n == 0 else struct.pack(">I", 100 + n)) + zlib.compress(b"\x00"))
write("png-animated-bomb.png", apng + chunk(b"IEND", b""))

# WebP -----------------------------------------------------------------------


def riff(chunks):
    body = b"WEBP" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def webp_chunk(kind, data):
    return kind + struct.pack("<I", len(data)) + data + (b"\x00" if len(data) % 2 else b"")


def u24(v):
    return struct.pack("<I", v)[:3]


def vp8x(w, h, animated):
    return webp_chunk(b"VP8X", bytes([0x02 if animated else 0, 0, 0, 0]) + u24(w - 1) + u24(h - 1))


def anmf(x, y, w, h):
    # The frame's own bitstream is a token: the judge reads only the frame header.
    return webp_chunk(b"ANMF", u24(x // 2) + u24(y // 2) + u24(w - 1) + u24(h - 1) + u24(100) + b"\x00" +
                      webp_chunk(b"VP8L", b"\x2f" + b"\x00" * 8))


anim = webp_chunk(b"ANIM", b"\x00\x00\x00\x00\x00\x00")
write("webp-animated-bomb.webp", riff([vp8x(6000, 6000, True), anim] + [anmf(0, 0, 6000, 6000)] * 100))
write("webp-frame-past-canvas.webp", riff([vp8x(100, 100, True), anim, anmf(2000, 0, 100, 100)]))

# BMP and others ---------------------------------------------------------------

rows = (b"\x10\x20\x30" * 4) * 3
write("bmp-24.bmp", b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54) +
      struct.pack("<IiiHHIIiiII", 40, 4, 3, 1, 24, 0, len(rows), 2835, 2835, 0, 0) + rows)
write("not-a-picture.txt", b"Merhaba, bu bir metin.\n")
write("drawing.svg", b"<svg xmlns='http://www.w3.org/2000/svg' width='9' height='9'/>\n")
