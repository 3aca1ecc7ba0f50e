// Code page 437 names on a UTF-8 host, both ways, and what they are matched by.
#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace wf {
namespace {

// The bytes a DOS file name may hold: above the blank, none of the separators and wildcards.
bool allowed_in_dos_name(int byte) {
    constexpr std::string_view kRefused = "\"*+,./:;<=>?[\\]|";
    return byte > 0x20 && byte != 0x7F && kRefused.find(static_cast<char>(byte)) == kRefused.npos;
}

// Every allowed byte of the upper half, as the UTF-8 of its glyph (0x80 to 0xFF in order).
constexpr const char* kUpperHalf[128] = {
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00A0",
};

TEST(HostNames, EveryByteOfADosNameBothWays) {
    for (int byte = 0; byte < 256; ++byte) {
        if (!allowed_in_dos_name(byte)) continue;
        const std::string dos = "A" + std::string(1, static_cast<char>(byte)) + "Z";
        const std::string glyph =
            byte < 0x80 ? std::string(1, static_cast<char>(byte)) : kUpperHalf[byte - 0x80];
        const std::string host = dos_name_to_host(dos);
        EXPECT_EQ(host, "A" + glyph + "Z") << std::hex << byte;
        EXPECT_EQ(host_name_to_dos(host), dos) << std::hex << byte;
    }
}

TEST(HostNames, NamesThatStandForNoDosNameKeepTheirBytes) {
    for (const char* host : {
             "M\x9aLL",           // not UTF-8: a name made from raw code page 437 bytes
             "\xC3",              // a character cut off
             "\xC1\x81",          // an overlong form of 'A'
             "\xE0\x81\x81",      // an overlong three-byte form
             "日本",              // characters code page 437 lacks
             "\xE2\x98\xBA",      // the smiley: code page 437 has it, but below 0x80
             "\xE2\x8C\x82",      // the house (0x7F)
             "\xF0\x9F\x98\x80",  // beyond U+FFFF
         })
        EXPECT_EQ(host_name_to_dos(host), host) << host;
}

TEST(HostNames, MatchedWithoutRegardToCaseAsDosUpperCases) {
    // ASCII letters and the national letters fold as upper_case_char folds them: an umlaut
    // keeps its dots, an accented vowel becomes its plain capital.
    EXPECT_EQ(name_match_key(host_name_to_dos("müll.txt")), name_match_key("M\x9aLL.TXT"));
    EXPECT_EQ(name_match_key(host_name_to_dos("café")), name_match_key("CAF\x90"));
    EXPECT_EQ(name_match_key(host_name_to_dos("à")), name_match_key("A"));
    EXPECT_NE(name_match_key(host_name_to_dos("ä")), name_match_key("A"));
    EXPECT_EQ(name_match_key("M\x9aLL"), name_match_key("m\x81ll"));  // bytes of either case
}

TEST(Utf8Names, SpelledInCodePage437WhereItCan) {
    struct Case {
        const char* utf8;
        const char* cp437;
        bool whole;
        bool is_utf8;
    };
    const Case cases[] = {
        {"Grüße/für.txt",
         "Gr\x81\xE1"
         "e/f\x81r.txt",
         true, true},
        {"plain.txt", "plain.txt", true, true},
        {"€uro.txt", "?uro.txt", false, true},       // the euro sign came after code page 437
        {"日本", "??", false, true},                 // one '?' a character, not a byte
        {"\xE2\x98\xBA.txt", "?.txt", false, true},  // the smiley's glyph is a control code
        {"\xF0\x9F\x98\x80x", "?x", false, true},    // beyond U+FFFF
        {"M\x9aLL", "M?LL", false, false},           // not UTF-8
        {"\xC1\x81", "??", false, false},            // an overlong form of 'A'
        {"\xED\xA0\x80", "???", false, false},       // a surrogate
    };
    for (const Case& c : cases) {
        std::string cp437;
        EXPECT_EQ(utf8_to_cp437(c.utf8, cp437), c.whole) << c.utf8;
        EXPECT_EQ(cp437, c.cp437) << c.utf8;
        EXPECT_EQ(is_utf8(c.utf8), c.is_utf8) << c.utf8;
    }
}

}  // namespace
// Escape sequences from a disk's text never reach a terminal: every control character but a tab
// and a line end shows as its code page 437 glyph.
TEST(ControlCharacters, ShownAsTheirGlyphs) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"plain text\tand a tab\n", "plain text\tand a tab\n"},
        {"DOS line\r\n", "DOS line\r\n"},
        {"\x1b[2Jgone", "\u2190[2Jgone"},
        {"bell\x07 back\x08 cr\r alone", "bell\u2022 back\u25d8 cr\u266a alone"},
        {"nul\x01 del\x7f", "nul\u263a del\u2302"},
        {"already UTF-8: \u00fc", "already UTF-8: \u00fc"},
    };
    for (const auto& c : cases) EXPECT_EQ(show_control_characters(c.text), c.shown) << c.text;
}

}  // namespace wf
