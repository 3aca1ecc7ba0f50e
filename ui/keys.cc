#include "ui/keys.h"

#include <array>
#include <cstring>

namespace wf {

namespace {

// Characters of the US layout in scan-code order, unshifted and shifted, from scan code 2 on.
constexpr char kUnshifted[] = "1234567890-=\b\tqwertyuiop[]\r\0asdfghjkl;'`\0\\zxcvbnm,./";
constexpr char kShifted[] = "!@#$%^&*()_+\b\tQWERTYUIOP{}\r\0ASDFGHJKL:\"~\0|ZXCVBNM<>?";

constexpr int kFunctionKeys[] = {kKeyF1, kKeyF2, kKeyF3, kKeyF4, kKeyF5,
                                 kKeyF6, kKeyF7, kKeyF8, kKeyF9, kKeyF10};

// ESC [ n ~ as VT220 terminals number the keys; rxvt's 7 and 8 are Home and End, and 11 to 15
// its F1 to F5 (16 is no key).
int key_for_number(int number) {
    switch (number) {
        case 1:
        case 7:
            return kKeyHome;
        case 2:
            return kKeyInsert;
        case 3:
            return kKeyDelete;
        case 4:
        case 8:
            return kKeyEnd;
        case 5:
            return kKeyPgUp;
        case 6:
            return kKeyPgDn;
        default:
            break;
    }
    if (number >= 11 && number <= 15) return kFunctionKeys[number - 11];
    if (number >= 17 && number <= 21) return kFunctionKeys[number - 12];
    return 0;
}

// The final letter of ESC [ ... X and of ESC O X.
int key_for_letter(char letter) {
    switch (letter) {
        case 'A':
            return kKeyUp;
        case 'B':
            return kKeyDown;
        case 'C':
            return kKeyRight;
        case 'D':
            return kKeyLeft;
        case 'H':
            return kKeyHome;
        case 'F':
            return kKeyEnd;
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            return kFunctionKeys[letter - 'P'];
        default:
            return 0;
    }
}

// Up to three numbers separated by semicolons; an empty one reads as absent (-1).
struct Numbers {
    std::array<int, 3> values = {-1, -1, -1};
    bool valid = true;
};

Numbers parse_numbers(std::string_view text) {
    Numbers numbers;
    size_t index = 0;
    for (char c : text) {
        if (c == ';') {
            if (++index == numbers.values.size()) numbers.valid = false;
        } else if (c >= '0' && c <= '9') {
            int& value = numbers.values[index];
            value = (value < 0 ? 0 : value * 10) + (c - '0');
            if (value > 999) numbers.valid = false;
        } else {
            numbers.valid = false;  // private markers (< = > ?) and sub-parameters: no key here
        }
        if (!numbers.valid) break;
    }
    return numbers;
}

// A key with no modifier or Shift alone (xterm's modifier 2), as the PC keyboard gives the
// cursor keys the same code with Shift; Ctrl and Alt forms are no key of ours.
bool unmodified(int modifier) { return modifier < 0 || modifier == 1 || modifier == 2; }

EscapeDecoding key_or_unknown(int key) {
    return key != 0 ? EscapeDecoding{EscapeSequence::Key, key}
                    : EscapeDecoding{EscapeSequence::Unknown, 0};
}

EscapeDecoding decode_final(std::string_view parameters, char final) {
    Numbers numbers = parse_numbers(parameters);
    if (!numbers.valid) return {EscapeSequence::Unknown, 0};
    const int first = numbers.values[0];
    const int modifier = numbers.values[1];
    // xterm's modifyOtherKeys and the fixterms form of Ctrl-Enter.
    if ((final == '~' && first == 27 && modifier == 5 && numbers.values[2] == 13) ||
        (final == 'u' && first == 13 && modifier == 5))
        return {EscapeSequence::Key, kKeyCtrlEnter};
    if (!unmodified(modifier) || numbers.values[2] >= 0) return {EscapeSequence::Unknown, 0};
    if (final == '~' || final == '$')
        return key_or_unknown(key_for_number(first));  // $: rxvt Shift
    if (final == 'Z' && parameters.empty()) return {EscapeSequence::Key, kKeyShiftTab};
    if (first > 1) return {EscapeSequence::Unknown, 0};
    return key_or_unknown(key_for_letter(final));
}

bool is_final_byte(char c) { return (c >= 0x40 && c <= 0x7E) || c == '$'; }
bool is_parameter_byte(char c) { return c >= 0x30 && c <= 0x3F; }

// After ESC [ or ESC O: parameter bytes, then one final byte; decode takes them when whole.
template <typename Decode>
EscapeDecoding decode_parameters_and_final(std::string_view body, Decode decode) {
    size_t end = 0;
    while (end < body.size() && is_parameter_byte(body[end])) ++end;
    if (end == body.size()) return {EscapeSequence::Partial, 0};
    if (!is_final_byte(body[end])) return {EscapeSequence::Unknown, 0};
    return decode(body.substr(0, end), body[end]);
}

// ESC O takes a letter, with the modifier before it where a terminal sends one (ESC O 2 P).
EscapeDecoding decode_single_shift(std::string_view parameters, char final) {
    Numbers numbers = parse_numbers(parameters);
    if (!numbers.valid || numbers.values[1] >= 0 || !unmodified(numbers.values[0]))
        return {EscapeSequence::Unknown, 0};
    return key_or_unknown(key_for_letter(final));
}

}  // namespace

EscapeDecoding decode_escape_sequence(std::string_view after_escape) {
    if (after_escape.empty()) return {EscapeSequence::Partial, 0};
    if (after_escape.size() > kMaxEscapeSequence) return {EscapeSequence::Unknown, 0};
    const char introducer = after_escape[0];
    std::string_view body = after_escape.substr(1);
    if (introducer == '\x1B') return {EscapeSequence::NotSequence, 0};
    if (introducer == 'O') return decode_parameters_and_final(body, decode_single_shift);
    if (introducer != '[') return {EscapeSequence::Unknown, 0};  // Alt with a key
    if (!body.empty() && body[0] == '[') {
        // The Linux console's F1 to F5: ESC [ [ A to E.
        if (body.size() == 1) return {EscapeSequence::Partial, 0};
        char letter = body[1];
        return key_or_unknown(letter >= 'A' && letter <= 'E' ? kFunctionKeys[letter - 'A'] : 0);
    }
    return decode_parameters_and_final(body, decode_final);
}

uint8_t scan_code_for_char(uint8_t character) {
    switch (character) {
        case 0x1B:
            return 0x01;
        case ' ':
            return 0x39;
        case '\n':
            return 0x1C;  // Ctrl-Enter
        default:
            break;
    }
    if (character == 0) return 0;
    constexpr size_t count = sizeof kUnshifted - 1;
    static_assert(sizeof kShifted == sizeof kUnshifted);
    for (size_t i = 0; i < count; ++i)
        if (kUnshifted[i] == static_cast<char>(character) ||
            kShifted[i] == static_cast<char>(character))
            return static_cast<uint8_t>(i + 2);
    // Control characters come from Ctrl with a letter: Ctrl-A is 1 on the key of 'a'.
    if (character < 0x20) return scan_code_for_char(static_cast<uint8_t>('a' + character - 1));
    return 0;
}

}  // namespace wf
