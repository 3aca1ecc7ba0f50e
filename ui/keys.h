// PC keyboard codes as get_key returns them: scan code * 256 + character.
// The separate cursor block gives the character 0xE0, as the enhanced keyboard does.
#pragma once

#include <cstdint>
#include <string_view>

namespace wf {

inline constexpr int kKeyEscape = 0x011B;
inline constexpr int kKeyEnter = 0x1C0D;
inline constexpr int kKeyCtrlEnter = 0x1C0A;
inline constexpr int kKeySpace = 0x3920;
inline constexpr int kKeyTab = 0x0F09;
inline constexpr int kKeyShiftTab = 0x0F00;
inline constexpr int kKeyBackspace = 0x0E08;

inline constexpr int kKeyUp = 0x48E0;
inline constexpr int kKeyDown = 0x50E0;
inline constexpr int kKeyLeft = 0x4BE0;
inline constexpr int kKeyRight = 0x4DE0;
inline constexpr int kKeyPgUp = 0x49E0;
inline constexpr int kKeyPgDn = 0x51E0;
inline constexpr int kKeyHome = 0x47E0;
inline constexpr int kKeyEnd = 0x4FE0;
inline constexpr int kKeyInsert = 0x52E0;
inline constexpr int kKeyDelete = 0x53E0;

inline constexpr int kKeyF1 = 0x3B00;
inline constexpr int kKeyF2 = 0x3C00;
inline constexpr int kKeyF3 = 0x3D00;
inline constexpr int kKeyF4 = 0x3E00;
inline constexpr int kKeyF5 = 0x3F00;
inline constexpr int kKeyF6 = 0x4000;
inline constexpr int kKeyF7 = 0x4100;
inline constexpr int kKeyF8 = 0x4200;
inline constexpr int kKeyF9 = 0x4300;
inline constexpr int kKeyF10 = 0x4400;

// Digits on the main block: '1' is 0x0231 ... '9' 0x0A39, '0' 0x0B30.
inline constexpr int kKey0 = 0x0B30;
inline constexpr int kKey1 = 0x0231;
inline constexpr int kKey2 = 0x0332;
inline constexpr int kKey3 = 0x0433;
inline constexpr int kKey4 = 0x0534;
inline constexpr int kKey5 = 0x0635;
inline constexpr int kKey6 = 0x0736;
inline constexpr int kKey7 = 0x0837;
inline constexpr int kKey8 = 0x0938;
inline constexpr int kKey9 = 0x0A39;

// Not a PC key: get_key absorbs a change of the terminal's size (it redraws and waits on), so
// it never returns this code; callers may still test for it harmlessly.
inline constexpr int kKeyResize = 0xFF00;

inline constexpr uint8_t key_char(int key) { return static_cast<uint8_t>(key & 0xFF); }
inline constexpr uint8_t key_scan(int key) { return static_cast<uint8_t>((key >> 8) & 0xFF); }

// The US-layout scan code of a typed character (letters in either case, digits, punctuation,
// control characters), 0 for characters that have no key of their own (code 128 and above).
uint8_t scan_code_for_char(uint8_t character);

// The full key code of a typed character: scan_code_for_char(c) * 256 + c.
inline int key_for_char(uint8_t character) {
    return scan_code_for_char(character) << 8 | character;
}

// Key sequences that begin with Escape, as terminals send them whatever their terminfo entry
// says: CSI (ESC [) and SS3 (ESC O) forms of the cursor, editing and function keys in the
// xterm, VT220, rxvt, Linux console and tmux/screen dialects, with a Shift modifier or none.
// The decoder is fed the characters after the Escape, one more each time.
enum class EscapeSequence : uint8_t {
    Partial,      // may still become a key: read on
    Key,          // a whole sequence of a known key
    Unknown,      // a whole sequence, or the start of one that cannot go on: dropped whole
    NotSequence,  // the Escape was a key of its own, and the character after it another
};
struct EscapeDecoding {
    EscapeSequence kind = EscapeSequence::Partial;
    int key = 0;  // for Key
};
EscapeDecoding decode_escape_sequence(std::string_view after_escape);

// The longest sequence the decoder reads before it counts it as unknown.
inline constexpr size_t kMaxEscapeSequence = 16;

}  // namespace wf
