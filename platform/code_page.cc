/*
 * Converts text between code page 437 bytes, UTF-8 and the locale's encoding, and folds case so
 * that names can be matched. One table serves both directions: indexing it by a byte gives the
 * glyph, searching it for a character gives the byte. A single strict UTF-8 decoder stands behind
 * the host name, archive name and validity functions, so they agree on what counts as a character.
 * The one thing kept between calls is the chosen spelling of host names, which affects only the
 * conversion from DOS name to host name.
 */
#include "platform/code_page.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cwchar>

namespace wf {

namespace {

// Indexed by the byte. Bytes 0x00 and 0x20 both show as U+0020, so a search from the start finds
// 0x00 for a blank; unicode_to_cp437 must settle ASCII before it searches.
constexpr std::array<char16_t, 256> kUnicode = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Capitals of the code page 437 characters 0x80 to 0xA5; the rest of the upper half has none.
constexpr unsigned char kNationalCapitals[] = {
    0x80, 0x9A, 0x90, 'A',  0x8E, 'A',  0x8F, 0x80,  // 80-87: Ç ü é â ä à å ç
    'E',  'E',  'E',  'I',  'I',  'I',  0x8E, 0x8F,  // 88-8F: ê ë è ï î ì Ä Å
    0x90, 0x92, 0x92, 'O',  0x99, 'O',  'U',  'U',   // 90-97: É æ Æ ô ö ò û ù
    'Y',  0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F,  // 98-9F: ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    'A',  'I',  'O',  'U',  0xA5, 0xA5,              // A0-A5: á í ó ú ñ Ñ
};

// Decodes the UTF-8 character at `at`, in its shortest form and within Unicode; its length,
// or 0 when the bytes there are not one.
size_t decode_utf8(std::string_view text, size_t at, char32_t& character) {
    // The lead byte fixes the length. 0x80 to 0xBF only continue a character, 0xC0 and 0xC1 could
    // only start overlong forms, and anything from 0xF5 would lie beyond U+10FFFF. The caller must
    // pass `at` inside the text.
    const auto lead = static_cast<uint8_t>(text[at]);
    const size_t length = lead < 0x80   ? 1
                          : lead < 0xC2 ? 0
                          : lead < 0xE0 ? 2
                          : lead < 0xF0 ? 3
                          : lead < 0xF5 ? 4
                                        : 0;
    // Checked before the loop so that it never reads past the end of a character cut off.
    if (length == 0 || at + length > text.size()) return 0;
    constexpr uint8_t kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    // For 0xC3 0xBC the lead leaves 3, and the loop makes 3 << 6 | 0x3C = 0xFC, "ü".
    character = lead & kLeadBits[length];
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<uint8_t>(text[at + i]);
        if ((next & 0xC0) != 0x80) return 0;
        character = character << 6 | (next & 0x3F);
    }
    constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    // 0xE0 0x81 0x81 decodes to 0x41, below the 0x800 that three bytes must reach, and is refused.
    // `character` has been written by then, so callers must test the length before they use it.
    if (character < kShortest[length] || character > 0x10FFFF) return 0;
    if (character >= 0xD800 && character <= 0xDFFF) return 0;  // surrogates are no characters
    return length;
}

// Names are mostly plain ASCII, the same in every encoding here: copied whole.
bool is_ascii(std::string_view text) {
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return static_cast<uint8_t>(c) >= 0x80; });
}

}  // namespace

// Expects a character of at most 0x10FFFF. U+2190 takes the three-byte branch and becomes 0xE2
// 0x86 0x90.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

char32_t cp437_to_unicode(uint8_t character) { return kUnicode[character]; }

int unicode_to_cp437(char32_t character) {
    // 0x7F is left out because the table holds U+2302 there. The characters below 0x20 and U+007F
    // itself therefore give -1, and callers that want to keep them must handle them first.
    if (character >= 0x20 && character < 0x7F) return static_cast<int>(character);
    for (size_t i = 0; i < kUnicode.size(); ++i)
        if (kUnicode[i] == character) return static_cast<int>(i);
    return -1;
}

// Control codes turn into glyphs here too: a line feed becomes U+25D9. Text whose line ends must
// survive goes through cp437_text_to_utf8 instead.
std::string cp437_to_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) append_utf8(out, cp437_to_unicode(static_cast<uint8_t>(c)));
    return out;
}

char cp437_upper_case(char character) {
    // A plain char may be signed; without the cast the upper half would be negative and miss the
    // table. 0x81 picks entry 1, which is 0x9A.
    const auto code = static_cast<unsigned char>(character);
    if (code >= 0x80 && code < 0x80 + sizeof kNationalCapitals)
        return static_cast<char>(kNationalCapitals[code - 0x80]);
    return character >= 'a' && character <= 'z' ? static_cast<char>(character - 'a' + 'A')
                                                : character;
}

std::string cp437_text_to_utf8(std::string_view text) {
    if (is_ascii(text)) return std::string(text);
    std::string host;
    host.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte < 0x80)
            host += c;
        else
            append_utf8(host, cp437_to_unicode(byte));
    }
    return host;
}

std::string show_control_characters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<uint8_t>(text[i]);
        // A carriage return counts only with a line feed right after it, hence the bounds check
        // before looking ahead.
        const bool line_end =
            byte == '\n' || (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
        if ((byte >= 0x20 && byte != 0x7F) || byte == '\t' || line_end)
            out += text[i];
        else
            append_utf8(out, cp437_to_unicode(byte));
    }
    return out;
}

namespace {
// Shared by the whole process; a change affects only names converted afterwards.
HostNames current_host_names = HostNames::Utf8;
}  // namespace

void set_host_names(HostNames names) { current_host_names = names; }

HostNames host_names() { return current_host_names; }

std::string dos_name_to_host(std::string_view dos_name) {
    if (current_host_names == HostNames::Cp437) return std::string(dos_name);
    return cp437_text_to_utf8(dos_name);
}

std::string host_name_to_dos(std::string_view host_name) {
    if (is_ascii(host_name)) return std::string(host_name);
    std::string dos;
    dos.reserve(host_name.size());
    size_t at = 0;
    while (at < host_name.size()) {
        const auto lead = static_cast<uint8_t>(host_name[at]);
        if (lead < 0x80) {
            dos += static_cast<char>(lead);
            ++at;
            continue;
        }
        char32_t character = 0;
        const size_t length = decode_utf8(host_name, at, character);
        // Only the image of a byte of the upper half counts.
        const int byte = length == 0 ? -1 : unicode_to_cp437(character);
        // Covers both -1 and the glyphs of bytes below 0x80. Were U+2302 taken as 0x7F,
        // dos_name_to_host would give back the bare byte and not the same name. One such character
        // returns the whole name untouched, never a half-converted mixture.
        if (byte < 0x80) return std::string(host_name);
        dos += static_cast<char>(byte);
        at += length;
    }
    return dos;
}

// A host name must pass through host_name_to_dos first, since the folding works on single code
// page 437 bytes.
std::string name_match_key(std::string_view dos_name) {
    std::string key(dos_name);
    for (char& c : key) c = cp437_upper_case(c);
    return key;
}

std::string cp437_to_locale(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::mbstate_t state{};
    char bytes[MB_LEN_MAX];
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Line ends and tabs keep their meaning; every other byte is the glyph it shows.
        const char32_t glyph = byte == '\n' || byte == '\t' ? byte : cp437_to_unicode(byte);
        // The glyph's Unicode value is used directly as the wchar_t value; locale_to_cp437 relies
        // on the same correspondence.
        const size_t length = std::wcrtomb(bytes, static_cast<wchar_t>(glyph), &state);
        if (length == static_cast<size_t>(-1)) {
            out += '?';
            // After a failed conversion the state is unspecified, so the next character starts
            // from a fresh one.
            state = std::mbstate_t{};
        } else {
            out.append(bytes, length);
        }
    }
    return out;
}

std::string locale_to_cp437(std::string_view text) {
    std::string out;
    std::mbstate_t state{};
    size_t at = 0;
    while (at < text.size()) {
        wchar_t character = 0;
        const size_t length = std::mbrtowc(&character, text.data() + at, text.size() - at, &state);
        if (length == static_cast<size_t>(-1) || length == static_cast<size_t>(-2)) {
            // A byte that starts no character of the locale, or a character cut off.
            out += '?';
            state = std::mbstate_t{};
            // Only one byte is skipped, so decoding can pick up again at the next one.
            ++at;
            continue;
        }
        // mbrtowc returns 0 for a null character; without the minimum of 1 the loop would never
        // move past it.
        at += std::max<size_t>(length, 1);
        // Values below 0x80 bypass the search, which would turn tabs and line ends into '?'.
        const int byte = character < 0x80 ? static_cast<int>(character)
                                          : unicode_to_cp437(static_cast<char32_t>(character));
        out += byte < 0 ? '?' : static_cast<char>(byte);
    }
    return out;
}

bool utf8_to_cp437(std::string_view utf8, std::string& cp437) {
    // Cleared before the input is read, so `utf8` must not be a view of the same string.
    cp437.clear();
    cp437.reserve(utf8.size());
    bool whole = true;
    size_t at = 0;
    while (at < utf8.size()) {
        char32_t character = 0;
        const size_t length = decode_utf8(utf8, at, character);
        const int byte = length == 0        ? -1
                         : character < 0x80 ? static_cast<int>(character)
                                            : unicode_to_cp437(character);
        // The glyphs of control codes and DEL are no letters of a name.
        if (byte < 0 || (character >= 0x80 && byte < 0x80)) {
            cp437 += '?';
            whole = false;
        } else {
            cp437 += static_cast<char>(byte);
        }
        at += std::max<size_t>(length, 1);
    }
    return whole;
}

// Empty text counts as UTF-8.
bool is_utf8(std::string_view text) {
    size_t at = 0;
    while (at < text.size()) {
        char32_t character = 0;
        const size_t length = decode_utf8(text, at, character);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

}  // namespace wf
