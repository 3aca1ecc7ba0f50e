# Makes the names_*.zip archives with Python's zipfile: one member name, Grüße/für.txt, in the
# three ways archives carry it, and names the engine must refuse or read as stored.
#   names_flag.zip     bit 11 set, the name in UTF-8 (what zipfile writes by itself)
#   names_extra.zip    the header's name "Gr__e/f_r.txt", its UTF-8 in a Unicode path extra
#                      field (0x7075) whose CRC matches; a second member, "stale.txt", whose
#                      field's CRC is that of another name, so the field does not count
#   names_cp437.zip    the name in code page 437 bytes, no flag
#   names_refused.zip  bit 11: "€uro.txt" (code page 437 has no euro sign), then "ok.txt"
import struct, zipfile, zlib

class Cp437Info(zipfile.ZipInfo):
    # zipfile writes a name that is not ASCII as UTF-8 with bit 11; this one keeps code page 437.
    def _encodeFilenameFlags(self):
        return self.filename.encode("cp437"), self.flag_bits

def unicode_path(header_name, utf8_name, crc_of=None):
    crc = zlib.crc32((crc_of or header_name).encode())
    data = struct.pack("<BI", 1, crc) + utf8_name.encode()
    return struct.pack("<HH", 0x7075, len(data)) + data

def info(name, cls=zipfile.ZipInfo, extra=b""):
    member = cls(name, date_time=(1994, 5, 17, 10, 30, 42))
    member.create_system = 3  # Unix: names keep their case
    member.extra = extra
    return member

def write(archive, members):
    with zipfile.ZipFile(archive, "w") as z:
        for member, data in members:
            z.writestr(member, data)

TEXT = b"fuer dich\r\n"
write("names_flag.zip", [(info("Grüße/für.txt"), TEXT)])
write("names_extra.zip", [
    (info("Gr__e/f_r.txt", extra=unicode_path("Gr__e/f_r.txt", "Grüße/für.txt")), TEXT),
    (info("stale.txt", extra=unicode_path("stale.txt", "other.txt", crc_of="old.txt")), b"s\r\n"),
])
write("names_cp437.zip", [(info("Grüße/für.txt", Cp437Info), TEXT)])
write("names_refused.zip", [(info("€uro.txt"), b"e\r\n"), (info("ok.txt"), b"ok\r\n")])
