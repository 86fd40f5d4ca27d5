#!/usr/bin/python3
"""Writes the seed corpus of fuzz_image: samples/ean13.png made small and
saved in every format and variant the tools read (PNG grey, RGB, RGBA,
palette and one-bit; JPEG baseline, progressive and grey; GIF; BMP 24-bit,
8-bit and RLE; PGM, PPM), each file a few kilobytes.

    /usr/bin/python3 tests/fuzz/make_image_seeds.py tests/fuzz/corpus/image
"""
import io
import os
import struct
import sys

from PIL import Image

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def rle8(image):
    """An 8-bit BMP with RLE8 rows (runs of equal pixels), bottom row first."""
    w, h = image.size
    px = image.load()
    data = bytearray()
    for y in reversed(range(h)):
        x = 0
        while x < w:
            run = 1
            while x + run < w and run < 255 and px[x + run, y] == px[x, y]:
                run += 1
            data += bytes([run, px[x, y]])
            x += run
        data += b"\x00\x00"
    data += b"\x00\x01"
    palette = image.getpalette()[: 256 * 3]
    palette += [0] * (256 * 3 - len(palette))
    table = b"".join(bytes([palette[3 * i + 2], palette[3 * i + 1], palette[3 * i], 0]) for i in range(256))
    offset = 14 + 40 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 1, len(data), 2835, 2835, 256, 0)
    return header + info + table + bytes(data)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    rgb = Image.open(os.path.join(ROOT, "samples", "ean13.png")).convert("RGB")
    rgb = rgb.resize((96, 40))
    grey = rgb.convert("L")
    files = {}

    def save(name, image, fmt, **options):
        buffer = io.BytesIO()
        image.save(buffer, fmt, **options)
        files[name] = buffer.getvalue()

    save("grey.png", grey, "PNG")
    save("rgb.png", rgb, "PNG")
    save("rgba.png", rgb.convert("RGBA"), "PNG")
    save("palette.png", rgb.convert("P"), "PNG")
    save("one-bit.png", grey.convert("1"), "PNG")
    save("baseline.jpg", rgb, "JPEG", quality=60)
    save("progressive.jpg", rgb, "JPEG", quality=60, progressive=True)
    save("grey.jpg", grey, "JPEG", quality=60)
    save("image.gif", rgb.convert("P"), "GIF")
    save("rgb.bmp", rgb.resize((48, 20)), "BMP")
    save("palette.bmp", grey.convert("P"), "BMP")
    files["rle8.bmp"] = rle8(grey.convert("P"))
    save("grey.pgm", grey, "PPM")
    save("rgb.ppm", rgb.resize((48, 20)), "PPM")
    for name, data in sorted(files.items()):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
        print(f"{name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
