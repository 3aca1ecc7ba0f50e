# Makes varied.zip and varied.tsv (output name, size, CRC-32 by zlib) with Python's zipfile.
import random, zipfile, zlib
random.seed(1991)
def text(n):
    words = ["install", "disk", "drive", "archive", "config.sys", "autoexec", "\r\n", "PATH=", "C:\\APP"]
    out = []
    size = 0
    while size < n:
        w = random.choice(words) + " "
        out.append(w); size += len(w)
    return "".join(out).encode()[:n]
def noise(n): return bytes(random.getrandbits(8) for _ in range(n))
def mixed(n):
    out = bytearray()
    while len(out) < n:
        k = random.randrange(4)
        if k == 0: out += text(random.randrange(100, 3000))
        elif k == 1: out += noise(random.randrange(10, 500))
        elif k == 2: out += bytes([random.getrandbits(8)]) * random.randrange(3, 2000)
        elif len(out) > 40000:
            start = len(out) - random.randrange(1000, 32768)
            out += out[start:start + random.randrange(3, 600)]
    return bytes(out[:n])
members = [
    ("README.TXT", text(5000), zipfile.ZIP_DEFLATED, 6),
    ("DATA/MIXED.BIN", mixed(150000), zipfile.ZIP_DEFLATED, 9),
    ("DATA/FAST.BIN", mixed(60000), zipfile.ZIP_DEFLATED, 1),
    ("DATA/NOISE.BIN", noise(40000), zipfile.ZIP_DEFLATED, 6),
    ("DATA/ZEROS.BIN", bytes(100000), zipfile.ZIP_DEFLATED, 6),
    ("DATA/PLAIN.TXT", text(3000), zipfile.ZIP_STORED, None),
    ("EMPTY.TXT", b"", zipfile.ZIP_DEFLATED, 6),
    ("ONE.BIN", b"\x00", zipfile.ZIP_DEFLATED, 6),
]
with zipfile.ZipFile("varied.zip", "w") as z:
    d = zipfile.ZipInfo("DOCS/", date_time=(1994, 5, 17, 10, 30, 0))
    d.create_system = 0; d.external_attr = 0x10
    z.writestr(d, b"")
    for name, data, method, level in members:
        info = zipfile.ZipInfo(name, date_time=(1994, 5, 17, 10, 30, 42))
        info.create_system = 0
        info.external_attr = 0x20
        info.compress_type = method
        if level is None: z.writestr(info, data)
        else: z.writestr(info, data, compresslevel=level)
with open("varied.tsv", "w") as f:
    for name, data, method, level in members:
        f.write("%s\t%d\t%08x\n" % (name.lower(), len(data), zlib.crc32(data)))
