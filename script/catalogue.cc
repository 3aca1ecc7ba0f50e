/*
 * Holds the numbered texts the installer shows and fills in their values. A constant table gives
 * the built-in wording and the room for a replacement; one catalogue, shared by the whole process,
 * holds the current texts, which start as copies of the table. A language file replaces them in
 * order of number, and handle_onerror replaces a single one. Callers fetch a text with
 * message_text and pass it with its arguments to format_message, so replacements must be loaded
 * before the texts are fetched for display.
 */
#include "script/catalogue.h"

#include <array>

#include "script/tokenizer.h"

namespace wf {

namespace {

// An entry's position in the table is its message number, so adding or moving one in the middle
// would shift the numbers of those after it, and with them the lines of a language file.
struct BuiltInMessage {
    int room;  // most characters the language file may store; 0 when it cannot replace it
    const char* text;
};

// clang-format off
constexpr std::array<BuiltInMessage, kMessageCount> kBuiltIn = {{
    /* 0 */ {50, "Error parsing installation script"},
    /* 1 */ {10, "Insert"},
    /* 2 */ {10, "line"},
    /* 3 */ {20, " Continue "},
    /* 4 */ {20, " Abort "},
    /* 5 */ {10, " Yes "},
    /* 6 */ {10, " No "},
    /* 7 */ {10, "Path:"},
    /* 8 */ {20, "DOS returned: "},
    /* 9 */ {20, "Error copying"},
    /* 10 */ {20, "Error writing"},
    /* 11 */ {40, " Zip file not found"},
    /* 12 */ {30, " Zip file corrupted"},
    /* 13 */ {30, " Zip file encrypted"},
    /* 14 */ {30, "Invalid command"},
    /* 15 */ {30, "Bypassing    %s"},
    /* 16 */ {30, "Transferring %s to %s"},
    /* 17 */ {30, "Appending    %s to %s"},
    /* 18 */ {40, "Memory allocation error"},
    /* 19 */ {40, " Zip write error - Disk Full?"},
    /* 20 */ {30, "Invalid disk space number"},
    /* 21 */ {50, " Zip output file creation error"},
    /* 22 */ {40, "Invalid  Zip file header"},
    /* 23 */ {50, "Error chaining to new program"},
    /* 24 */ {30, "Unexpected end of file"},
    /* 25 */ {30, "Command found was: %s"},
    /* 26 */ {40, "Are these entries okay?"},
    /* 27 */ {30, "<< Insufficient Disk Space? >>"},
    /* 28 */ {30, "What do you want to do?"},
    /* 29 */ {40, "Destination Directory Entry"},
    /* 30 */ {30, "<< File already exists >>"},
    /* 31 */ {30, "<< Newer File Exists >>"},
    /* 32 */ {30, "<< Config.sys not found >>"},
    /* 33 */ {30, "Press a key to retry..."},
    /* 34 */ {30, "Installing files from %s "},
    /* 35 */ {50, "Updating Config.sys..."},
    /* 36 */ {40, "Building directory structure(s)"},
    /* 37 */ {40, "Please insert %s and press Enter..."},
    /* 38 */ {40, "Now attempting to continue."},
    /* 39 */ {40, "Error opening install.001"},
    /* 40 */ {40, "Token was expected but not found"},
    /* 41 */ {40, "Error creating directory"},
    /* 42 */ {60, "System Error - change directory failed"},
    /* 43 */ {40, "Disk write error - disk full?"},
    /* 44 */ {40, "First split to split pair not found"},
    /* 45 */ {40, "Target disk is probably full"},
    /* 46 */ {50, "Space available on drive %c: -> %ld"},
    /* 47 */ {50, "Space needed -> %ld"},
    /* 48 */ {70, "<< Config.sys may need updating >>"},
    /* 49 */ {50, "Optional Installation Selection"},
    /* 50 */ {40, "Do you want to overwrite this file?"},
    /* 51 */ {40, "Do you want to install another module?"},
    /* 52 */ {50, "the next module's Install Disk"},
    /* 53 */ {50, "Incorrect disk or file not found."},
    /* 54 */ {50, "The following unrecoverable error has occurred:"},
    /* 55 */ {50, "Dos version 3.0 or higher required"},
    /* 56 */ {50, "Cannot copy file onto itself"},
    /* 57 */ {50, ""},
    /* 58 */ {60, ""},
    /* 59 */ {50, "System Error - current directory not available"},
    /* 60 */ {60, "Directories must be 65 characters or less"},
    /* 61 */ {70, "This application requires at least a 80%d CPU."},
    /* 62 */ {50, "The destination path you have entered is invalid."},
    /* 63 */ {80, "This application needs MS-Dos %d.%d or higher."},
    /* 64 */ {60, "This application requires a math coprocessor."},
    /* 65 */ {60, "This application requires %dk available RAM."},
    /* 66 */ {70, "Config.sys not updated - FILES already OK."},
    /* 67 */ {60, "Press a key to continue, or Escape to quit..."},
    /* 68 */ {60, "Press a key to continue..."},
    /* 69 */ {60, "Press a key to terminate..."},
    /* 70 */ {60, "Unexpected end of file - END or DISK line expected"},
    /* 71 */ {70, "The directory portion of this entry cannot be changed"},
    /* 72 */ {70, "An attempt to execute an external program has failed."},
    /* 73 */ {70, "The error message returned by DOS for this failure was:"},
    /* 74 */ {80, "Please re-enter your destination path in the form of a valid DOS path."},
    /* 75 */ {90, "Please enter the directory that your Config.sys file is located in "
        "(Escape aborts.)"},
    /* 76 */ {110, "Either the entry was typed incorrectly or the file does not exist in the "
        "specified directory."},
    /* 77 */ {97, "Make sure that you have inserted the correct disk and press Enter to "
        "continue..."},
    /* 78 */ {140, "Please press your spacebar to check any of these optional installation "
        "segments that you wish to include."},
    /* 79 */ {157, "Please refer to your documentation for manual installation instructions "
        "if the problem cannot be corrected."},
    /* 80 */ {174, "You have pressed the Escape key, indicating that you want to terminate "
        "the installation and return to DOS.  If you indeed want to abort, press "
        "Escape again - otherwise"},
    /* 81 */ {253, "Either Config.sys was not found, or has FILES= set to a lower value than "
        "needed by this application.  Do you want this installation to attempt to "
        "change Config.sys to correct this problem? "},
    /* 82 */ {233, "There is less disk space available than required by this application.  If "
        "this is a first-time installation (not overwriting a current "
        "installation), you should abort and retry after freeing up some disk "
        "space."},
    /* 83 */ {222, "You cannot specify your distribution diskette  as your destination drive. "},
    /* 84 */ {252, "The destination drive you have entered does not exist on this computer.  "
        "Please re-enter your destination disk drive with a valid drive letter. "
        "For example, if your destination is C:\\PROGRAM, you would enter 'C' here."},
    /* 85 */ {30, "Directory too long"},
    /* 86 */ {30, "Unsupported Zip version"},
    /* 87 */ {40, "Unknown Compression Method"},
    /* 88 */ {50, "Unknown File Type (not binary or text)"},
    /* 89 */ {39, "Not an Zip file"},
    /* 90 */ {20, "Searching %s"},
    /* 91 */ {40, "Label not found"},
    /* 92 */ {70, "<< Autoexec.bat may need updating >>"},
    /* 93 */ {230, "Either Autoexec.bat was not found or does not have the PATH entry needed "
        "for this installation. Do you want this installation to attempt to change "
        "Autoexec.bat to correct this problem?"},
    /* 94 */ {87, "Please enter the directory that your Autoexec.bat file is located in "
        "(Escape aborts.)"},
    /* 95 */ {40, "<< Autoexec.bat not found >>"},
    /* 96 */ {40, "Updating Autoexec.bat..."},
    /* 97 */ {70, "Autoexec.bat not updated - PATH already OK."},
    /* 98 */ {30, "Error decompressing"},
    /* 99 */ {10, "Reason:"},
    /* 100 */ {50, "Config.sys not updated - Write Error"},
    /* 101 */ {10, " Create "},
    /* 102 */ {20, " Try Again "},
    /* 103 */ {20, "<< Reminder >>"},
    /* 104 */ {0, "You will need to reboot your computer to implement the changes made to "
        "your system files."},
    /* 105 */ {0, "This installation requires, but did not find, %dk available EMS"},
    /* 106 */ {0, "This installation requires, but did not find, %dk available XMS"},
    /* 107 */ {0, "This installation requires, but did not find, VCPI memory mgt."},
    /* 108 */ {0, "This installation requires, but did not find, DPMI %d.%02d or higher"},
    /* 109 */ {0, "There are some environmental variables that need to be set for this "
        "application to run properly.  Is it okay to add these settings to "
        "Autoexec.bat?"},
}};
// clang-format on

// The current texts; a replacement lives in its message's own entry.
struct MessageCatalogue {
    std::array<std::string, kMessageCount> texts;

    // The texts are filled on construction, so a message can be asked for before any language file
    // is loaded.
    MessageCatalogue() { reset(); }
    void reset() {
        for (int i = 0; i < kMessageCount; ++i) texts[i] = kBuiltIn[i].text;
    }
};

// Built at the first call, which makes it usable whatever the order in which other static objects
// are set up.
MessageCatalogue& catalogue() {
    static MessageCatalogue instance;
    return instance;
}

// The limits handed to next_token: for the text of handle_onerror, then for the second field and
// the first field of a language file's line.
constexpr int kOnErrorCapacity = 150;
constexpr int kSecondFieldCapacity = 256;
constexpr int kLineCapacity = 256;

}  // namespace

const std::string& message_text(int index) {
    // The function returns a reference, so an unknown number needs an empty string that lives on
    // after the call. For a known number the reference leads into the catalogue itself: a later
    // replacement or reset shows through it, and a caller that needs the old text must copy it.
    static const std::string none;
    if (index < 0 || index >= kMessageCount) return none;
    return catalogue().texts[index];
}

int message_room(int index) {
    // Numbers from kReplaceableMessages up have no room, whatever their entry says.
    // load_language_file relies on this check when it asks for the room of the number just past
    // its last message.
    if (index < 0 || index >= kReplaceableMessages) return 0;
    return kBuiltIn[index].room;
}

// Lines carry no message number: the first usable line belongs to message 0, and the index moves
// on when a line does not ask to be continued. A second field starting with a backslash keeps the
// next usable line on the same message. If the file ends early, the messages not reached keep
// their current texts, and one cut off in mid-continuation keeps the parts it has.
void load_language_file(const LineReader& read_line) {
    auto& texts = catalogue().texts;
    int index = 0;
    // The room is shared by all the parts of one message. Message 1 has 10: a first part of 8
    // characters leaves 2, so a second part of 5 is cut to 2.
    size_t room_left = static_cast<size_t>(message_room(0));
    bool continuing = false;
    std::string line;
    // The index is tested first, so no further line is taken from the reader once the last
    // replaceable message is done.
    while (index < kReplaceableMessages && read_line(line)) {
        // A comment leaves the index and the continuation as they are, so it may stand between a
        // line and its continuation.
        if (!line.empty() && line[0] == ';') continue;
        uint16_t position = 0;
        // A line with no usable first field is skipped without counting, so a blank line neither
        // clears a message nor shifts the ones after it.
        std::string field;
        // Read whole and cut afterwards: a continuation line that finds its message full still
        // counts, so its own second field can end the message.
        if (next_token(field, kLineCapacity, line, position) != 0 || field.empty()) continue;
        // The smaller of the two sizes only ever shortens the field, and it keeps the subtraction
        // below from wrapping under zero.
        field.resize(std::min(field.size(), room_left));
        // The first part replaces the old text and later parts are joined on directly; a space
        // wanted between them must be within the fields.
        if (continuing)
            texts[index] += field;
        else
            texts[index] = field;
        room_left -= field.size();

        std::string second;
        continuing = next_token(second, kSecondFieldCapacity, line, position) == 0 &&
                     !second.empty() && second[0] == '\\';
        // After the last replaceable message the new index equals kReplaceableMessages: its room
        // is 0 and the loop ends.
        if (!continuing) {
            ++index;
            room_left = static_cast<size_t>(message_room(index));
        }
    }
}

// The position is a copy, so the caller's own does not move. A failed read returns false and
// leaves the earlier text in place.
bool handle_onerror(std::string_view line, uint16_t position) {
    std::string text;
    if (next_token(text, kOnErrorCapacity, line, position) != 0) return false;
    // The message's room is not applied here; the capacity passed to next_token is the only limit
    // this function sets.
    catalogue().texts[kMsgOnError] = text;
    return true;
}

// Fills in %s, %d and %c, with an optional width, itself and not through printf, because a
// replaced text may hold conversions that do not match the arguments. Arguments are used strictly
// in order. "Space available on drive %c: -> %ld" with 67 and 1024 gives "Space available on drive
// C: -> 1024".
std::string format_message(const std::string& format, const std::vector<MessageArg>& args) {
    constexpr size_t kMaxWidth = 20;
    std::string out;
    size_t next_arg = 0;
    size_t i = 0;
    while (i < format.size()) {
        if (format[i] != '%') {
            out.push_back(format[i++]);
            continue;
        }
        // "%%" gives one percent sign and uses no argument.
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out.push_back('%');
            i += 2;
            continue;
        }
        // The scan runs ahead in j while i stays on the percent sign, so a conversion that turns
        // out unknown can still be copied as plain text.
        size_t j = i + 1;
        // In "%02d" the first 0 asks for zeros as padding and the 2 is the width: 9 becomes "09".
        const bool zero_pad = j < format.size() && format[j] == '0';
        if (zero_pad) ++j;
        // Digits are taken only while the width is at most 20, so it cannot pass 209 (20 and then
        // a 9) however many digits the text holds; the check below rejects anything over 20.
        size_t width = 0;
        while (j < format.size() && format[j] >= '0' && format[j] <= '9' && width <= kMaxWidth)
            width = width * 10 + static_cast<size_t>(format[j++] - '0');
        // Numbers arrive as long in any case, so "%ld" and "%d" give the same result.
        if (j < format.size() && format[j] == 'l') ++j;
        const char conversion = j < format.size() ? format[j] : '\0';
        // Only the percent sign is written here; the characters after it follow as ordinary text
        // and no argument is used up. "%5.2f" therefore appears as it stands, and so does a
        // percent sign at the end of the text.
        if (width > kMaxWidth || (conversion != 's' && conversion != 'd' && conversion != 'c')) {
            out.push_back(format[i++]);
            continue;
        }
        // Stays empty when the arguments have run out; the conversion then leaves nothing but its
        // padding.
        std::string value;
        if (next_arg < args.size()) {
            const MessageArg& arg = args[next_arg];
            // The argument's own type decides, not the letter: a number under %s is written in
            // decimal, and a string under %d or %c goes in whole. Only %c with a number differs,
            // giving the character with that code.
            if (const long* number = std::get_if<long>(&arg))
                value = conversion == 'c' ? std::string(1, static_cast<char>(*number))
                                          : std::to_string(*number);
            else
                value = std::get<std::string>(arg);
        }
        ++next_arg;
        // The width is a minimum: a longer value is not cut.
        if (value.size() < width) {
            // Zeros go after a minus sign, so -5 under "%03d" gives "-05" and not "0-5". Padding
            // with spaces goes before the sign.
            const bool negative = zero_pad && !value.empty() && value[0] == '-';
            value.insert(negative ? 1 : 0, width - value.size(), zero_pad ? '0' : ' ');
        }
        out += value;
        i = j + 1;
    }
    return out;
}

// Undoes the language file and handle_onerror alike, since every entry is copied from the table
// again.
void reset_message_catalogue() { catalogue().reset(); }

}  // namespace wf
