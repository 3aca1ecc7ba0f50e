// Member names of modern archives. The ZIP format's names were the archiver's code page (code
// page 437 on the PC); current archivers write UTF-8 and say so with bit 11 of the
// general-purpose flags, or keep a code-page name in the header and add a Unicode path extra
// field (tag 0x7075: a version byte 1, the CRC-32 of the header's name field, the UTF-8
// name), which counts only while its CRC matches the name beside it: a tool that renamed the
// member without knowing the field left a stale one. These functions read a header's name
// field, flags and extra field into the name's UTF-8 text and its DOS (code page 437) form;
// they touch no extraction state, so every front end of the ZIP engine can use them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace wf {

constexpr uint16_t kUtf8NameFlag = 0x0800;    // general-purpose flag bit 11
constexpr uint16_t kUnicodePathTag = 0x7075;  // Info-ZIP's Unicode path extra field

// The member's name as UTF-8, when the archive gives it so: the Unicode path field's name
// when the field is there and its CRC matches `header_name` (the whole name field as stored),
// else `header_name` itself when `flags` has bit 11; nullopt when the name is code page 437
// bytes. The text is not checked to be UTF-8 (is_utf8 in platform/code_page.h does).
std::optional<std::string> unicode_member_name(std::string_view header_name, uint16_t flags,
                                               std::span<const uint8_t> extra);

enum class DosNameForm : uint8_t {
    cp437,         // the header's bytes, as archives without a Unicode name hold them
    from_unicode,  // the code page 437 spelling of the Unicode name
    no_spelling,   // a Unicode name that code page 437 cannot spell (or not UTF-8)
};

// The member's DOS name: the header's bytes, or the spelling of its Unicode name. With
// `no_spelling`, `dos_name` holds the name with '?' for each character it lacks, for messages.
DosNameForm dos_member_name(std::string_view header_name, uint16_t flags,
                            std::span<const uint8_t> extra, std::string& dos_name);

// The member's name for the host's eyes (UTF-8): its Unicode name, or its code page 437 bytes
// as UTF-8 (also when the Unicode name is not UTF-8 after all).
std::string member_name_utf8(std::string_view header_name, uint16_t flags,
                             std::span<const uint8_t> extra);

}  // namespace wf
