#include "unzip/member_names.h"

#include "platform/code_page.h"
#include "unzip/crc32.h"
#include "unzip/extraction_state.h"

namespace wf {

namespace {

// The Unicode path field's name when it is there, well formed and of the same name.
std::optional<std::string> unicode_path_field(std::string_view header_name,
                                              std::span<const uint8_t> extra) {
    std::size_t at = 0;
    while (extra.size() - at >= 4) {
        const uint16_t tag = get_le16(extra.data() + at);
        const uint16_t size = get_le16(extra.data() + at + 2);
        at += 4;
        if (size > extra.size() - at) return std::nullopt;  // a field that runs past the end
        const uint8_t* data = extra.data() + at;
        at += size;
        if (tag != kUnicodePathTag || size < 5 || data[0] != 1) continue;
        const uint32_t crc = ~update_crc(
            0xFFFFFFFF, reinterpret_cast<const uint8_t*>(header_name.data()), header_name.size());
        if (get_le32(data + 1) != crc) return std::nullopt;  // renamed since: stale
        return std::string(reinterpret_cast<const char*>(data + 5), size - 5u);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> unicode_member_name(std::string_view header_name, uint16_t flags,
                                               std::span<const uint8_t> extra) {
    if (auto field = unicode_path_field(header_name, extra)) return field;
    if (flags & kUtf8NameFlag) return std::string(header_name);
    return std::nullopt;
}

DosNameForm dos_member_name(std::string_view header_name, uint16_t flags,
                            std::span<const uint8_t> extra, std::string& dos_name) {
    // An old name (no UTF-8 flag, no extra field to hold a Unicode one), twice a member: as is.
    if (extra.empty() && (flags & kUtf8NameFlag) == 0) {
        dos_name.assign(header_name);
        return DosNameForm::cp437;
    }
    const std::optional<std::string> unicode = unicode_member_name(header_name, flags, extra);
    if (!unicode) {
        dos_name.assign(header_name);
        return DosNameForm::cp437;
    }
    return utf8_to_cp437(*unicode, dos_name) ? DosNameForm::from_unicode : DosNameForm::no_spelling;
}

std::string member_name_utf8(std::string_view header_name, uint16_t flags,
                             std::span<const uint8_t> extra) {
    // A name that says it is UTF-8 and is not is shown by its bytes, as an old name is.
    if (auto unicode = unicode_member_name(header_name, flags, extra); unicode && is_utf8(*unicode))
        return *unicode;
    return cp437_text_to_utf8(header_name);
}

}  // namespace wf
