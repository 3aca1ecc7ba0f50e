// The DOS attributes that a Linux file has no bit for (hidden, system, archive), kept in the
// extended attribute user.DOSATTRIB as DOSBox Staging, Samba, Wine and dosemu2 keep them, so
// that the user's DOSBox and a Samba share show an installed file as the archive made it.
//
// The value written is Samba's older form, which all of them read: "0x" and the attribute
// byte in lower-case hexadecimal, no terminating NUL ("0x22": hidden and archive). Reading also
// takes a terminating NUL and Samba's newer binary xattr_DOSATTRIB blob, which begins with the
// same text and its NUL. Read-only stays the absence of write permission.
#pragma once

#include <string>
#include <string_view>

namespace wf {

inline constexpr const char* kDosAttributeName = "user.DOSATTRIB";

// The value for the attributes: "0x" and the hidden, system and archive bits in hexadecimal.
std::string dos_attribute_value(unsigned attributes);
// The attribute byte a value holds; false for a value that is none of the forms above.
bool parse_dos_attribute_value(std::string_view value, unsigned& attributes);

// Writes the attributes' value on an open file. Returns 0 or an error number; the first
// refusal of the file system (no extended attributes there) is written to the log, once.
int write_dos_attributes(int fd, unsigned attributes);
// The same on the file a DOS path names (ATTRIBSAVE on a copied file), the change recorded
// first as a change of the file's status.
int keep_dos_attributes(const std::string& dos_path, unsigned attributes);
// The hidden and system bits a host file's value holds (0 without one).
unsigned read_dos_attributes(const std::string& host_path);

}  // namespace wf
