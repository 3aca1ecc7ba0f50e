#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets from the repository's test data.

Usage: fuzz/make_corpus.py   (from anywhere; rewrites fuzz/corpus/)
"""
import glob
import hashlib
import os
import shutil
import struct
import subprocess
import tempfile
import zipfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(ROOT, "fuzz", "corpus")
LIMIT = 16384  # seeds stay small: the fuzzer mutates them many times a second


def put(target, data, limit=LIMIT):
    if len(data) > limit:
        return
    directory = os.path.join(CORPUS, target)
    os.makedirs(directory, exist_ok=True)
    name = hashlib.sha1(data).hexdigest()[:16]
    with open(os.path.join(directory, name), "wb") as f:
        f.write(data)


def member_seed(flags, method_index, size, data):
    size = min(size, 0xFFFFFF)
    return struct.pack("<HB", flags, method_index) + size.to_bytes(3, "little") + data


def raw_members(path):
    with open(path, "rb") as f:
        archive = f.read()
    for info in zipfile.ZipFile(path).infolist():
        offset = info.header_offset
        name_length, extra_length = struct.unpack_from("<HH", archive, offset + 26)
        start = offset + 30 + name_length + extra_length
        yield info, archive[start:start + info.compress_size]


def main():
    scripts = glob.glob(os.path.join(ROOT, "tests/data/**/INSTALL.0*"), recursive=True)
    scripts += glob.glob(os.path.join(ROOT, "tests/data/**/SETUP.0*"), recursive=True)
    scripts += glob.glob(os.path.join(ROOT, "examples/disk*/INSTALL.0*"))
    for path in scripts:
        data = open(path, "rb").read()
        put("interpreter", data)
        for line in data.splitlines(keepends=True):
            put("tokenizer", bytes([39]) + line)
            put("tokenizer", bytes([255]) + line)
    # Both example disks as one run: modules are separated by 0x1A.
    disks = [open(p, "rb").read() for p in sorted(glob.glob(os.path.join(ROOT, "examples/disk*/INSTALL.0*")))]
    put("interpreter", b"\x1a".join(disks))
    for path in scripts:
        put("installer", open(path, "rb").read())
        put("script_check", open(path, "rb").read())
    put("script_check", b"\x1a".join(disks))
    # Every kind of step on the sandbox's own files: README.TXT, APP.ZIP, Config.sys, Autoexec.bat.
    put("installer", b"\r\n".join([
        b'BANNER,"Fuzz"', b'HELLO,"Hello"', b'USER,APP,"App",C:\\APP', b'SUBDIR,APP,DATA',
        b'OPTION,USER,OPT,"Option",C:\\OPT', b'DESCRIBE,OPT,"An option"', b'SPACE,APP,1000',
        b'FILE,APP,README.TXT', b'FILE,APP,APP.ZIP', b'UNZIP,APP,APP', b'FILE,OPT,README.TXT,PROTECT',
        b'FILE,APP,DATA\\README.TXT,UPGRADE', b'VIEW,!APP\\README.TXT', b'CONFIGFILES,30',
        b'PATH,APP', b'SET TEMP=!APP\\TMP', b'GOODBYE,"Bye"', b'END', b'']))
    for path in glob.glob(os.path.join(ROOT, "**/external.lng"), recursive=True):
        put("language_file", open(path, "rb").read()[:LIMIT])

    zips = glob.glob(os.path.join(ROOT, "tests/data/**/*.zip"), recursive=True)
    zips += glob.glob(os.path.join(ROOT, "examples/**/*.ZIP"), recursive=True)
    methods = {8: ("inflate", 8), 6: ("explode", 6), 1: ("unshrink", 1)}
    for path in zips:
        for info, data in raw_members(path):
            method = info.compress_type
            if method in methods:
                target, first = methods[method]
            elif 2 <= method <= 5:
                target, first = "expand", 2
            else:
                continue
            put(target, member_seed(info.flag_bits, method - first, info.file_size, data))
    for path in zips:
        put("extract_archive", open(path, "rb").read())
        for info in zipfile.ZipFile(path).infolist():
            put("mapname", b"\x00" + info.orig_filename.encode("cp437", "replace"))
    put("extract_archive", overlapping_archive())
    for name in (b"../x", b"/abs/x", b"C:\\X\\Y.TXT", b"a.b.c/d..e", b"[VMS]NAME.TXT;1",
                 b"ctl\x01\x1b\x7f.txt", b"q\x16/d\x16.e", b"LINK/escape.txt", b"dir/",
                 b"x" * 300):
        for flags in (0, 1, 2):
            put("mapname", bytes([flags]) + name)
    texts = glob.glob(os.path.join(ROOT, "examples/disk*/*.TXT")) + glob.glob(os.path.join(ROOT, "examples/disk*/MANUAL.DO*"))
    for index, path in enumerate(texts):
        put("viewer", bytes([0, 2, 5, 6, 3, 4, 7, 1, 0x80 if index % 2 else 0]) + open(path, "rb").read())
    put("viewer", bytes([2, 2, 2, 5, 3, 3, 1, 0, 0]) + b"\tTab\x1aafter end\r\n" + b"x" * 300 + b"\n" * 100)
    for text in (b"", b"a", b"hello hello hello hello\n" * 40, bytes(range(256)) * 8):
        for level in (0, 1, 9):
            compressor = zlib.compressobj(level, zlib.DEFLATED, -15)
            put("inflate", member_seed(0, 0, len(text), compressor.compress(text) + compressor.flush()))
    fat_image_seeds()


def overlapping_archive():
    """Three entries on one local header, a fourth whose header lies inside that member's data."""
    data = b"PK\x03\x04" + bytes(26) + b"hidden " * 40
    name = b"A.TXT"
    crc = zlib.crc32(data)
    local = struct.pack("<4sHHHHHIIIHH", b"PK\x03\x04", 20, 0, 0, 0, 0x21, crc, len(data),
                        len(data), len(name), 0) + name + data
    central = b""
    for offset in (0, 0, 0, 30 + len(name)):
        central += struct.pack("<4sBBBBHHHHIIIHHHHHII", b"PK\x01\x02", 20, 0, 20, 0, 0, 0, 0,
                               0x21, crc, len(data), len(data), len(name), 0, 0, 0, 0, 0x20,
                               offset) + name
    return local + central + struct.pack("<4sHHHHIIH", b"PK\x05\x06", 0, 0, 4, 4, len(central),
                                         len(local), 0)


def fat_image_seeds():
    """Small FAT images made by mkfs.fat and mcopy (dosfstools, mtools), when they are there."""
    if not (shutil.which("mkfs.fat") and shutil.which("mcopy")):
        return
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
    with tempfile.TemporaryDirectory() as work:
        tree = os.path.join(work, "tree")
        os.makedirs(os.path.join(tree, "SUB", "DEEP"))
        for name, size in (("A.TXT", 10), ("ONE.BIN", 512), ("EMPTY.DAT", 0),
                           ("SUB/TWO.BIN", 1500), ("SUB/DEEP/C.TXT", 3)):
            with open(os.path.join(tree, name), "wb") as f:
                f.write(bytes((i * 7) & 0xFF for i in range(size)))
        # FAT12 with a label and FAT16, each cut short after its first clusters.
        for options, kilobytes, cut in ((["-n", "SEED", "-f", "1", "-r", "16", "-s", "1"], 160, LIMIT),
                                        (["-F", "16", "-s", "1", "-f", "1", "-r", "16"], 4096, LIMIT)):
            image = os.path.join(work, "seed.img")
            if os.path.exists(image):
                os.remove(image)
            subprocess.run(["mkfs.fat", "-C", *options, image, str(kilobytes)], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            subprocess.run(["mcopy", "-s", "-Q", "-i", image] +
                           [os.path.join(tree, n) for n in sorted(os.listdir(tree))] + ["::"],
                           check=True, env=env)
            data = open(image, "rb").read()
            put("fat_image", data[:cut] if cut else data)
            put("disk_source", data[:cut] if cut else data)
    iso_image_seeds()


def iso_image_seeds():
    """A small CD-ROM image made by xorriso, when it is there: its descriptors start at 32 KB."""
    if not shutil.which("xorriso"):
        return
    with tempfile.TemporaryDirectory() as work:
        tree = os.path.join(work, "tree")
        os.makedirs(os.path.join(tree, "SUB"))
        for name, size in (("INSTALL.001", 10), ("README", 3), ("SUB/TWO.BIN", 1500)):
            with open(os.path.join(tree, name), "wb") as f:
                f.write(bytes((i * 7) & 0xFF for i in range(size)))
        image = os.path.join(work, "seed.iso")
        subprocess.run(["xorriso", "-as", "mkisofs", "-quiet", "-no-pad", "-V", "SEED", "-o",
                        image, tree], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        data = open(image, "rb").read()
        for target in ("iso_image", "disk_source"):
            put(target, data, limit=len(data))
    # A ZIP archive of two disk folders, deflated.
    with tempfile.TemporaryDirectory() as work:
        archive = os.path.join(work, "set.zip")
        with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("DISK1/INSTALL.001", b'USER,APP,"App",C:\\APP\r\nDISK\r\n')
            z.writestr("DISK1/SUB/ONE.TXT", b"one\r\n" * 20)
            z.writestr("DISK2/INSTALL.002", b"END\r\n")
        put("disk_source", open(archive, "rb").read())


if __name__ == "__main__":
    main()
