#!/usr/bin/env python3
"""Runs vexo-decode (best a sanitizer build) on mutated image files and counts
the outcomes per format.

Each sample (samples/*.png) is written as PNG, JPEG, GIF, BMP and PGM/PPM, then
mutated: bytes flipped, the file cut short, a chunk of random bytes inserted,
or a size field of its header set large. Each mutant is decoded under a 2 s
limit with its peak memory measured; a run that exits other than 0, 1 or 2,
prints a sanitizer report, takes longer or uses more memory is a failure, and
the mutant is kept in the output folder.

usage: mutate_images.py VEXO_DECODE [--count N] [--out DIR] [--seed S] [--jobs J]
"""
import argparse
import concurrent.futures
import io
import os
import pathlib
import random
import struct
import subprocess
import sys
import zlib

from PIL import Image

ROOT = pathlib.Path(__file__).resolve().parent.parent
FORMATS = ("png", "jpeg", "gif", "bmp", "pnm")


def encodings(path):
    """The sample in each format, grey and colour."""
    image = Image.open(path)
    out = {f: [] for f in FORMATS}
    for mode in ("L", "RGB"):
        im = image.convert(mode)
        for fmt, kwargs in (("png", {}), ("jpeg", {"quality": 85}), ("gif", {}), ("bmp", {}), ("ppm", {})):
            buffer = io.BytesIO()
            im.save(buffer, format=fmt.upper(), **kwargs)
            out["pnm" if fmt == "ppm" else fmt].append(buffer.getvalue())
    buffer = io.BytesIO()
    image.convert("RGB").save(buffer, format="JPEG", progressive=True)
    out["jpeg"].append(buffer.getvalue())
    buffer = io.BytesIO()
    image.convert("P", palette=Image.ADAPTIVE, colors=16).save(buffer, format="PNG")
    out["png"].append(buffer.getvalue())
    return out


# Offsets of size fields in each format's header, and their width and order.
SIZE_FIELDS = {
    "png": [(16, ">I"), (20, ">I"), (8, ">I")],
    "gif": [(6, "<H"), (8, "<H")],
    "bmp": [(18, "<i"), (22, "<i"), (10, "<I"), (14, "<I"), (28, "<H")],
}


def jpeg_size_fields(data):
    """The frame header's height and width, and every segment's length."""
    fields, at = [], 2
    while at + 4 <= len(data) and data[at] == 0xFF:
        marker = data[at + 1]
        fields.append((at + 2, ">H"))
        if 0xC0 <= marker <= 0xC3:
            fields += [(at + 5, ">H"), (at + 7, ">H")]
        if marker == 0xDA:
            break
        at += 2 + struct.unpack(">H", data[at + 2:at + 4])[0]
    return fields


def mutate(data, fmt, rng):
    data = bytearray(data)
    kind = rng.randrange(5)
    if kind == 0:  # byte flips
        for _ in range(rng.randint(1, 20)):
            data[rng.randrange(len(data))] ^= 1 << rng.randrange(8)
    elif kind == 1:  # bytes set anywhere in the first kilobyte (headers, tables)
        for _ in range(rng.randint(1, 8)):
            data[rng.randrange(min(len(data), 1024))] = rng.choice((0, 0xFF, 0x7F, 0x80, rng.randrange(256)))
    elif kind == 2:  # cut short
        del data[rng.randrange(1, len(data)):]
    elif kind == 3:  # a chunk of bytes inserted
        at = rng.randrange(len(data))
        data[at:at] = bytes(rng.randrange(256) for _ in range(rng.randint(1, 300)))
    else:  # a size field set large
        if fmt == "pnm":
            header = data[:20].split(maxsplit=3)
            header[rng.randrange(1, 3)] = str(rng.choice((65535, 70000, 99999999, 1 << 31))).encode()
            data = bytearray(b" ".join(header[:3]) + b"\n" + bytes(data[data.index(b"255") :]))
        else:
            fields = jpeg_size_fields(data) if fmt == "jpeg" else SIZE_FIELDS[fmt]
            at, layout = rng.choice(fields)
            size = struct.calcsize(layout)
            limit = (1 << (8 * size - (1 if layout[-1] == "i" else 0))) - 1
            value = rng.choice((limit, limit // 2, 65535, 65536, 0, 1, 16000))
            if at + size <= len(data):
                data[at:at + size] = struct.pack(layout, min(value, limit))
    return bytes(data)


def fix_png_crcs(data):
    """Recomputes the CRC of every whole chunk, so that libpng reads past
    them into the mutated data instead of stopping at the first CRC."""
    data, at = bytearray(data), 8
    while at + 12 <= len(data):
        length = struct.unpack(">I", data[at:at + 4])[0]
        if at + 12 + length > len(data):
            break
        data[at + 8 + length:at + 12 + length] = struct.pack(">I", zlib.crc32(data[at + 4:at + 8 + length]))
        at += 12 + length
    return bytes(data)


def run(binary, path):
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1",
               UBSAN_OPTIONS="print_stacktrace=1")
    try:
        proc = subprocess.run(["/usr/bin/time", "-f", "%M", "timeout", "2", binary, "--algorithm", "scanline", path],
                              capture_output=True, env=env, timeout=30)
    except subprocess.TimeoutExpired:
        return "timeout", 0, ""
    err = proc.stderr.decode(errors="replace")
    lines = err.strip().splitlines()
    peak_kb = int(lines[-1]) if lines and lines[-1].isdigit() else 0
    status = proc.returncode
    if status == 124:
        return "timeout", peak_kb, err
    if "runtime error" in err or "AddressSanitizer" in err or "LeakSanitizer" in err:
        return "sanitizer", peak_kb, err
    if status not in (0, 1, 2):
        return "status %d" % status, peak_kb, err
    if peak_kb > 200 * 1024:
        return "memory", peak_kb, err
    return "exit %d" % status, peak_kb, err


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("binary")
    parser.add_argument("--count", type=int, default=2000, help="mutants of each format")
    parser.add_argument("--out", default="mutants")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--formats", default=",".join(FORMATS), help="comma-separated, of " + ", ".join(FORMATS))
    args = parser.parse_args()

    rng = random.Random(args.seed)
    originals = {f: [] for f in FORMATS}
    for sample in sorted((ROOT / "samples").glob("*.png")):
        for fmt, files in encodings(sample).items():
            originals[fmt] += files
    out = pathlib.Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    failures = 0
    for fmt in args.formats.split(","):
        paths = []
        for i in range(args.count):
            path = out / ("%s-%04d" % (fmt, i))
            data = mutate(rng.choice(originals[fmt]), fmt, rng)
            if fmt == "png" and rng.random() < 0.8:
                data = fix_png_crcs(data)
            path.write_bytes(data)
            paths.append(path)
        counts, peak = {}, 0
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            for path, (outcome, peak_kb, err) in zip(paths, pool.map(lambda p: run(args.binary, str(p)), paths)):
                counts[outcome] = counts.get(outcome, 0) + 1
                peak = max(peak, peak_kb)
                if outcome.startswith("exit"):
                    path.unlink()
                else:
                    failures += 1
                    path.with_suffix(".log").write_text(err)
        summary = ", ".join("%s: %d" % kv for kv in sorted(counts.items()))
        print("%-5s %d mutants: %s; peak RSS %.0f MB" % (fmt, args.count, summary, peak / 1024), flush=True)
    print("failures: %d (kept in %s)" % (failures, out))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
