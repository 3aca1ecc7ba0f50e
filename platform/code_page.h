// Code page 437, the PC's character set, and how its text meets the host: Unicode glyphs for
// the screen, UTF-8 host file names, the locale's encoding for typed text and command lines.
//
// DOS names are code page 437 bytes. On the host they are UTF-8: each byte of 0x80 and above
// becomes its code page 437 character (0x81 is "ü"), as DOS emulators show host names inside
// DOS; bytes below 0x80 stay as they are. An existing host name matches a DOS name when its
// code page 437 form does, without regard to the case that cp437_upper_case folds; a host
// name that has no such form (not UTF-8, or a character code page 437 lacks) matches by its
// bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace wf {

// The glyph of a byte: the control codes below 32 and 127 are the PC's glyphs (0x07 is the
// bullet, 0x18 to 0x1B the arrows), as the text screen shows them.
char32_t cp437_to_unicode(uint8_t character);

// The code page 437 byte that shows the character, or -1 when it has none.
int unicode_to_cp437(char32_t character);

// Appends the UTF-8 form of a Unicode character.
void append_utf8(std::string& out, char32_t character);

// The text as UTF-8, one glyph per byte.
std::string cp437_to_utf8(std::string_view text);

// Capital of a code page 437 character, as the DOS upper-case table gives it: 'a'..'z' and the
// national letters above 127 (an umlaut keeps its dots, an accented vowel becomes its plain
// capital); every other character unchanged.
char cp437_upper_case(char character);

// Text for the host (names, log lines, standard output): each byte of 0x80 and above as the
// UTF-8 of its code page 437 character, the bytes below it as they are.
std::string cp437_text_to_utf8(std::string_view text);

// Text for a terminal, standard output or error, a log or the checker's lines, with the control
// characters a disk's text may hold shown visibly: each one other than a tab and a line end (a
// line feed, or a carriage return before one) becomes its code page 437 glyph in UTF-8, so that
// no escape sequence from a disk reaches a terminal. Every other byte stays as it is.
std::string show_control_characters(std::string_view text);
// How new host names are spelt: each byte of 0x80 and above as the UTF-8 of its character (what
// DOSBox-X and recent DOSBox Staging convert back), or as the byte itself (what DOSBox 0.74
// opens). Existing names are found in either spelling.
enum class HostNames { Utf8, Cp437 };
void set_host_names(HostNames names);
HostNames host_names();
// The host spelling of a DOS name (a file name or one directory component).
std::string dos_name_to_host(std::string_view dos_name);
// The DOS name a host name stands for: the inverse of dos_name_to_host where the host name is
// its image, else the host name's bytes as they are.
std::string host_name_to_dos(std::string_view host_name);
// What host names and DOS names are matched by: the DOS form, upper-cased.
std::string name_match_key(std::string_view dos_name);

// Code page 437 text in the locale's encoding (LC_CTYPE); a character the locale cannot show
// becomes '?'.
std::string cp437_to_locale(std::string_view text);
// Text in the locale's encoding as code page 437; what code page 437 lacks becomes '?'.
std::string locale_to_cp437(std::string_view text);

// UTF-8 text (a modern archive's member name) as code page 437. Characters below 0x80 stay;
// one above has a spelling when a byte of the upper half shows it. False when the text is not
// UTF-8 or holds a character without a spelling; each such character (or stray byte) is then
// '?' in `cp437`.
bool utf8_to_cp437(std::string_view utf8, std::string& cp437);
// Whether the text is UTF-8: shortest forms, within Unicode, no surrogates.
bool is_utf8(std::string_view text);

}  // namespace wf
