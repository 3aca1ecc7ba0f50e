#include "ui/keys.h"

#include <cstring>

namespace wf {

namespace {

// Characters of the US layout in scan-code order, unshifted and shifted, from scan code 2 on.
constexpr char kUnshifted[] = "1234567890-=\b\tqwertyuiop[]\r\0asdfghjkl;'`\0\\zxcvbnm,./";
constexpr char kShifted[] = "!@#$%^&*()_+\b\tQWERTYUIOP{}\r\0ASDFGHJKL:\"~\0|ZXCVBNM<>?";

}  // namespace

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
