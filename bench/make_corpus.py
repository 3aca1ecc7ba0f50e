#!/usr/bin/env python3
"""Writes the benchmark archives into a scratch directory, the same bytes on every run.

  mixed.zip    about 200 MB of text, source, binaries and noise in deflated members
  single.zip   one deflated member of about 200 MB
  small.zip    20,000 small deflated files in 100 directories
  many.zip     65,535 tiny deflated files in 256 directories (memory per member)
  huge.zip     one deflated member of 1 GiB (peak-memory check), and huge.bin, its content,
               the source of the copy benchmark
  legacy_*.zip each legacy fixture archive's members repeated, for whole-archive timings

Usage: make_corpus.py SCRATCH_DIR FIXTURE_DIR   (FIXTURE_DIR: tests/data/zip/legacy)
Archives already there are kept; delete the directory to make them again.
"""

import os
import random
import struct
import sys
import zipfile
import zlib

MB = 1 << 20
POOL = 4 * MB  # far beyond Deflate's 32 KB window: slices of a pool compress like fresh data

WORDS = (
    "the install disk program directory setup copy file archive drive memory config "
    "system path driver device printer mouse screen colour option update version readme "
    "manual please insert press any key continue cancel error warning select destination"
).split()


def text_pool(rng):
    lines, size = [], 0
    while size < POOL:
        line = " ".join(rng.choices(WORDS, k=rng.randint(3, 14)))
        if rng.random() < 0.1:
            line = line.upper()
        lines.append(line)
        size += len(line) + 2
    return "\r\n".join(lines).encode("ascii")[:POOL]


def source_pool(rng):
    names = ["".join(rng.choices("abcdefghijklmnopqrstuvwxyz_", k=rng.randint(3, 12)))
             for _ in range(400)]
    templates = [
        "    if ({a} < {b}) {{\n", "        {a} = {b} + {n};\n", "    }}\n",
        "static int {a}(const char* {b}, int {c})\n{{\n", "    return {a}({b}, {n});\n",
        "/* {a} {b} {c} */\n", "    for (int {a} = 0; {a} < {n}; ++{a}) {b}[{a}] = {c};\n",
        "#define {A} {n}\n", "    {a}->{b} = {c} ? {n} : {b};\n", "}}\n\n",
    ]
    out, size = [], 0
    while size < POOL:
        a, b, c = rng.choices(names, k=3)
        line = rng.choice(templates).format(a=a, b=b, c=c, A=a.upper(), n=rng.randint(0, 4096))
        out.append(line)
        size += len(line)
    return "".join(out).encode("ascii")[:POOL]


def binary_pool(rng):
    # Records of small integers, offsets that grow, opcodes from a short list, padding.
    opcodes = [rng.randbytes(rng.randint(1, 4)) for _ in range(64)]
    out = bytearray()
    offset = 0
    while len(out) < POOL:
        kind = rng.random()
        if kind < 0.4:
            for _ in range(rng.randint(4, 64)):
                out += rng.choice(opcodes)
        elif kind < 0.7:
            for _ in range(rng.randint(4, 32)):
                offset += rng.randint(1, 300)
                out += struct.pack("<IH", offset, rng.randint(0, 15))
        elif kind < 0.85:
            out += bytes(rng.randint(4, 200))
        else:
            out += rng.randbytes(rng.randint(8, 120))
    return bytes(out[:POOL])


def make_pools():
    rng = random.Random(1987)
    return {"txt": text_pool(rng), "c": source_pool(rng), "exe": binary_pool(rng),
            "dat": rng.randbytes(POOL)}


def piece(rng, pool, size):
    start = rng.randrange(0, POOL - size) if size < POOL else 0
    return pool[start:start + size]


def content(rng, pools, kind, size):
    out = bytearray()
    while len(out) < size:
        part = min(size - len(out), POOL // 2)
        out += piece(rng, pools[kind], part)
    return bytes(out)


def write_mixed(path, pools):
    rng = random.Random(1)
    kinds = ["txt"] * 7 + ["c"] * 5 + ["exe"] * 5 + ["dat"] * 3
    total, index = 0, 0
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as zf:
        while total < 200 * MB:
            kind = rng.choice(kinds)
            size = int(rng.choice([16, 64, 256, 1024, 4096]) * 1024 * rng.uniform(0.5, 2))
            zf.writestr(f"PART{index // 100:02d}/FILE{index:04d}.{kind.upper()}",
                        content(rng, pools, kind, size))
            total += size
            index += 1


def write_single(path, pools, size, level):
    rng = random.Random(2)
    kinds = ["txt", "c", "exe", "dat", "txt", "exe"]
    info = zipfile.ZipInfo("BIG.DAT", date_time=(1994, 6, 1, 12, 0, 0))
    info.compress_type = zipfile.ZIP_DEFLATED
    info._compresslevel = level
    with zipfile.ZipFile(path, "w") as zf, zf.open(info, "w") as out:
        written = 0
        while written < size:
            part = min(size - written, int(rng.uniform(0.2, 1.5) * MB))
            out.write(piece(rng, pools[rng.choice(kinds)], part))
            written += part


def write_small(path, pools):
    rng = random.Random(3)
    kinds = ["txt", "c", "exe", "txt", "c", "dat"]
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as zf:
        for index in range(20000):
            kind = rng.choice(kinds)
            zf.writestr(f"D{index // 200:03d}/F{index:05d}.{kind.upper()}",
                        content(rng, pools, kind, rng.randint(200, 12000)))


def write_many(path):
    """The most members an archive without ZIP64 holds, tiny ones, in 256 directories."""
    rng = random.Random(4)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as zf:
        for index in range(65535):
            zf.writestr(f"M{index // 256:03d}/N{index:05d}.TXT",
                        " ".join(rng.choices(WORDS, k=rng.randint(1, 12))))


def raw_members(path):
    """(name, version, flags, method, time, date, crc, data, size) of each member, raw."""
    blob = open(path, "rb").read()
    members = []
    with zipfile.ZipFile(path) as zf:
        for info in zf.infolist():
            at = info.header_offset
            fields = struct.unpack("<IHHHHHIIIHH", blob[at:at + 30])
            start = at + 30 + fields[9] + fields[10]
            members.append((info.filename, fields[1], fields[2], fields[3], fields[4], fields[5],
                            fields[6], blob[start:start + fields[7]], fields[8]))
    return members


def write_repeated(path, members, copies):
    """An archive of `copies` rounds of the members, each round in its own directory."""
    central = bytearray()
    count = 0
    with open(path, "wb") as out:
        for round_ in range(copies):
            for name, version, flags, method, time, date, crc, data, size in members:
                encoded = f"R{round_:04d}/{name}".encode("ascii")
                offset = out.tell()
                out.write(struct.pack("<IHHHHHIIIHH", 0x04034B50, version, flags, method, time,
                                      date, crc, len(data), size, len(encoded), 0))
                out.write(encoded)
                out.write(data)
                central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, version, version,
                                       flags, method, time, date, crc, len(data), size,
                                       len(encoded), 0, 0, 0, 0, 0x20, offset)
                central += encoded
                count += 1
        start = out.tell()
        out.write(central)
        out.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count, count, len(central),
                              start, 0))


LEGACY = ["shrink", "reduce1", "reduce2", "reduce3", "reduce4",
          "implode4", "implode4lit", "implode8", "implode8lit"]


def main():
    scratch, fixtures = sys.argv[1], sys.argv[2]
    os.makedirs(scratch, exist_ok=True)
    pools = None

    def wanted(name):
        return not os.path.exists(os.path.join(scratch, name))

    jobs = [("mixed.zip", lambda p: write_mixed(p, pools)),
            ("single.zip", lambda p: write_single(p, pools, 200 * MB, 6)),
            ("small.zip", lambda p: write_small(p, pools)),
            ("huge.zip", lambda p: write_single(p, pools, 1024 * MB, 1)),
            ("many.zip", write_many)]
    for name, job in jobs:
        if wanted(name):
            if pools is None:
                pools = make_pools()
            print(f"making {name}", flush=True)
            job(os.path.join(scratch, name) + ".part")
            os.rename(os.path.join(scratch, name) + ".part", os.path.join(scratch, name))
    if wanted("huge.bin"):
        # The copy benchmark's 1 GiB source: the huge member's content.
        with zipfile.ZipFile(os.path.join(scratch, "huge.zip")) as zf, \
                zf.open("BIG.DAT") as src, open(os.path.join(scratch, "huge.bin"), "wb") as dst:
            while block := src.read(4 * MB):
                dst.write(block)
    for method in LEGACY:
        name = f"legacy_{method}.zip"
        if wanted(name):
            # The text and binary fixture members and the repetitive one, about 75 MB out.
            members = raw_members(os.path.join(fixtures, f"{method}.zip"))[:2]
            members += [(f"REPEAT{i}.DAT",) + m[1:]
                        for i, m in enumerate(raw_members(os.path.join(fixtures,
                                                                       f"rep_{method}.zip")))]
            write_repeated(os.path.join(scratch, name), members, 200)

if __name__ == "__main__":
    main()
