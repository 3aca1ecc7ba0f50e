#!/usr/bin/env python3
"""Writes the archives of wrenfold-unzip's method table into OUT_DIR, at test time.

Each archive holds the same three members (text.txt, binary.bin, empty.txt), also written to
OUT_DIR/expected/ as the bytes every extraction must give back:
  py_stored.zip py_deflated.zip py_bzip2.zip py_lzma.zip  Python's zipfile
  zstd.zip xz.zip       raw streams of the zstd and xz tools, wrapped here (methods 93 and 95)
  zip64.zip             deflated members written here in the ZIP64 way: sizes and offsets only
                        in the extended information fields (the headers' are 0xFFFFFFFF), ZIP64
                        data descriptors, the ZIP64 end record and locator
  deflate64.zip         7-Zip, -mm=Deflate64 (method 9)
  deflate64_far.zip     7-Zip, Deflate64 of far.bin (also in OUT_DIR/far/): 40,000 bytes said
                        twice (distances past 32 KiB: codes 30 and 31) and 70,000 zeros (length
                        code 285 with its 16 extra bits)
  zipcrypto.zip         7-Zip, traditional encryption with the password "secret"
  aes.zip               7-Zip, AES-256 with the password "secret" (method 99)
With --many, also many.zip: Python's zipfile, 65,600 tiny members (ZIP64 end records).
The 7-Zip archives are left out when 7z is not installed.
"""
import hashlib
import os
import shutil
import struct
import subprocess
import sys
import zipfile
import zlib


def payloads():
    text = "".join(f"line {i}: the quick brown fox jumps over the lazy dog\n"
                   for i in range(900)).encode()
    binary = b"".join(hashlib.sha256(i.to_bytes(4, "little")).digest() for i in range(2200))
    # Mostly compressible binary: runs of random bytes and of repeated ones.
    binary = binary[:40000] + bytes(20000) + binary[40000:50001]
    return {"text.txt": text, "binary.bin": binary, "empty.txt": b""}


def write_raw_zip(path, members):
    """A ZIP of (name, method, compressed, data) members, as the zstd and xz members need."""
    out = bytearray()
    central = bytearray()
    for name, method, compressed, data in members:
        crc = zlib.crc32(data)
        name_bytes = name.encode()
        offset = len(out)
        version = 63
        fields = struct.pack("<HHHHHIIIHH", version, 0, method, 0, 0x5821, crc,
                             len(compressed), len(data), len(name_bytes), 0)
        out += b"PK\x03\x04" + fields + name_bytes + compressed
        central += (b"PK\x01\x02" + struct.pack("<BB", 63, 3) + fields +
                    struct.pack("<HHHII", 0, 0, 0, 0o100644 << 16, offset) + name_bytes)
    end = struct.pack("<HHHHIIH", 0, 0, len(members), len(members), len(central), len(out), 0)
    with open(path, "wb") as f:
        f.write(out + central + b"PK\x05\x06" + end)


def write_zip64(path, members):
    """A ZIP64 archive of deflated members, each with a ZIP64 data descriptor."""
    out = bytearray()
    central = bytearray()
    for name, data in members.items():
        packer = zlib.compressobj(9, zlib.DEFLATED, -15)
        compressed = packer.compress(data) + packer.flush()
        crc = zlib.crc32(data)
        name_bytes = name.encode()
        offset = len(out)
        local_extra = struct.pack("<HHQQ", 1, 16, 0, 0)
        out += b"PK\x03\x04" + struct.pack("<HHHHHIIIHH", 45, 8, 8, 0, 0x5821, 0, 0xFFFFFFFF,
                                            0xFFFFFFFF, len(name_bytes), len(local_extra))
        out += name_bytes + local_extra + compressed
        out += b"PK\x07\x08" + struct.pack("<IQQ", crc, len(compressed), len(data))
        extra = struct.pack("<HHQQQ", 1, 24, len(data), len(compressed), offset)
        central += (b"PK\x01\x02" + struct.pack("<BBHHHHHIIIHHHHHII", 45, 3, 45, 8, 8, 0,
                                                 0x5821, crc, 0xFFFFFFFF, 0xFFFFFFFF,
                                                 len(name_bytes), len(extra), 0, 0, 0,
                                                 0o100644 << 16, 0xFFFFFFFF) +
                    name_bytes + extra)
    central_offset = len(out)
    record_offset = central_offset + len(central)
    record = b"PK\x06\x06" + struct.pack("<QHHIIQQQQ", 44, 45, 45, 0, 0, len(members),
                                          len(members), len(central), central_offset)
    locator = b"PK\x06\x07" + struct.pack("<IQI", 0, record_offset, 1)
    end = b"PK\x05\x06" + struct.pack("<HHHHIIH", 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF,
                                       0xFFFFFFFF, 0)
    with open(path, "wb") as f:
        f.write(out + central + record + locator + end)


def compress_with(tool, data):
    return subprocess.run(tool, input=data, stdout=subprocess.PIPE, check=True).stdout


def seven_zip(out_dir, name, files_dir, *switches):
    path = os.path.join(out_dir, name)
    subprocess.run(["7z", "a", "-tzip", "-bso0", "-bsp0", *switches, path, "."],
                   cwd=files_dir, check=True, stdin=subprocess.DEVNULL)


def main():
    out_dir = sys.argv[1]
    many = "--many" in sys.argv[2:]
    expected = os.path.join(out_dir, "expected")
    os.makedirs(expected, exist_ok=True)
    members = payloads()
    for name, data in members.items():
        with open(os.path.join(expected, name), "wb") as f:
            f.write(data)
    for archive, method in (("py_stored.zip", zipfile.ZIP_STORED),
                            ("py_deflated.zip", zipfile.ZIP_DEFLATED),
                            ("py_bzip2.zip", zipfile.ZIP_BZIP2),
                            ("py_lzma.zip", zipfile.ZIP_LZMA)):
        with zipfile.ZipFile(os.path.join(out_dir, archive), "w", method) as z:
            for name, data in members.items():
                z.writestr(name, data)
    for archive, method, tool in (("zstd.zip", 93, ["zstd", "-q", "-c", "-19"]),
                                  ("xz.zip", 95, ["xz", "-c", "-6"])):
        write_raw_zip(os.path.join(out_dir, archive),
                      [(name, method, compress_with(tool, data), data)
                       for name, data in members.items()])
    write_zip64(os.path.join(out_dir, "zip64.zip"), members)
    if many:
        # Python's zipfile writes the ZIP64 end records past 65,535 members; 7-Zip would need
        # the 65,600 files on disk, which a loaded machine makes slowly.
        with zipfile.ZipFile(os.path.join(out_dir, "many.zip"), "w") as z:
            for i in range(65600):
                z.writestr(f"m{i:05d}.txt", b"%d\n" % i)
    if shutil.which("7z") is None:
        return
    far = os.path.join(out_dir, "far")
    os.makedirs(far, exist_ok=True)
    noise = b"".join(hashlib.sha256(b"far%d" % i).digest() for i in range(1250))
    with open(os.path.join(far, "far.bin"), "wb") as f:
        f.write(noise + noise + bytes(70000))
    seven_zip(out_dir, "deflate64_far.zip", far, "-mm=Deflate64", "-mx=9")
    for archive, switches in (("deflate64.zip", ["-mm=Deflate64"]),
                              ("zipcrypto.zip", ["-psecret", "-mem=ZipCrypto"]),
                              ("aes.zip", ["-psecret", "-mem=AES256"])):
        seven_zip(out_dir, archive, expected, *switches)


if __name__ == "__main__":
    main()
