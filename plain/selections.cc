/*
 * Runs two dialogues of the same shape: show the current values, read changes straight into the
 * caller's vector, then ask for confirmation. The reading helpers return false only for Escape,
 * which lets the outer loops handle it in one place by confirming it and putting back a copy taken
 * before the reading. Answering No to the final question keeps the changes, and they become the
 * starting values of the next round. Wrong input is refused inside the helpers, next to the prompt
 * it belongs to.
 */
#include "plain/selections.h"

#include "plain/choices.h"
#include "plain/plain_texts.h"
#include "plain/prompts.h"
#include "script/catalogue.h"
#include "script/text.h"

namespace wf {

namespace {

// The screen writes the paths at column 25 of the entries window.
constexpr size_t kCaptionColumns = 25;

bool confirm_entries(PlainConsole& console) {
    console.blank_line();
    return plain_choose(console, message_text(kMsgAreEntriesOkay), {{kMsgYes, 1}, {kMsgNo, 2}}, 1,
                        PlainEscape::AskAgain) == 1;
}

std::string upper_cased(const std::string& text) {
    std::string upper;
    for (char c : text) upper += upper_case_char(c);
    return upper;
}

// Blanks and commas both separate, and runs of them give no empty words: "3, 5 7" becomes "3", "5"
// and "7". The blank added to the text ends the last word, which would otherwise never be stored.
std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text + " ") {
        if (c != ' ' && c != ',') {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

// The position (from 0) a typed number names, or -1.
int part_number(const std::string& word, size_t count) {
    // Three digits at most keep the sum below 1000, so it cannot overflow however long the word
    // is.
    if (word.empty() || word.size() > 3) return -1;
    int number = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return -1;
        number = number * 10 + (c - '0');
    }
    // With 12 parts, "12" gives position 11, while "0" and "13" give -1. The test for 1 comes
    // before the cast, and leading zeros are harmless: "007" is position 6.
    return number >= 1 && static_cast<size_t>(number) <= count ? number - 1 : -1;
}

void say_check_list(PlainConsole& console, const std::vector<const DestinationEntry*>& optional,
                    const std::vector<bool>& marks) {
    // Numbers are padded to two places, so a line starts like " 3 (*) ". That is seven characters,
    // the same as the blanks before the description, which puts it right under the caption.
    for (size_t i = 0; i < optional.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        console.say_unwrapped(std::string(number.size() < 2 ? " " : "") + number + " (" +
                              (marks[i] ? "*" : " ") + ") " + optional[i]->caption);
        if (!optional[i]->description.empty())
            console.say_unwrapped("       " + optional[i]->description);
    }
}

// One reading of the check list; false after Escape.
bool read_check_list(PlainConsole& console, const std::vector<const DestinationEntry*>& optional,
                     std::vector<bool>& marks) {
    for (;;) {
        // Printed again after each reply, so the user sees the new marks before accepting them
        // with an empty line.
        say_check_list(console, optional, marks);
        const PlainReply reply = console.ask(plain_text(PlainText::OptionsPrompt));
        if (reply.escape) return false;
        if (reply.text.empty()) return true;
        // Words take effect one by one from the left. "2 99 4" in a list of five toggles 2 and 4
        // and reports 99; "3 3" toggles twice and leaves the mark as it was.
        for (const std::string& word : words_of(reply.text)) {
            const int position = part_number(word, optional.size());
            if (position < 0)
                console.say(format_message(plain_text(PlainText::NoSuchPart), {word}));
            else
                marks[static_cast<size_t>(position)] = !marks[static_cast<size_t>(position)];
        }
    }
}

// The two drive rejections; true when the drive is accepted.
bool drive_accepted(PlainConsole& console, char letter, DriveClassifier classify) {
    switch (classify(letter)) {
        case DriveCheck::NoSuchDrive:
            plain_show_no_such_drive(console);
            return false;
        case DriveCheck::DistributionDrive:
            plain_show_distribution_drive(console);
            return false;
        case DriveCheck::Accepted:
            break;
    }
    return true;
}

// The drive field until it holds an accepted letter ("D" or "D:"); false after Escape.
bool read_drive(PlainConsole& console, DestinationField& field, DriveClassifier classify) {
    for (;;) {
        const PlainReply reply =
            console.ask(format_message(plain_text(PlainText::DrivePrompt), {field.drive}));
        if (reply.escape) return false;
        // The screen validates a field it has shown even when it was left as it was.
        const std::string& text = reply.text.empty() ? field.drive : reply.text;
        // "d" and "d:" both give 'D'. Anything else, such as "DX", is handed to the classifier as
        // a blank, so it is the classifier that decides on malformed answers too.
        const bool one_letter = text.size() == 1 || (text.size() == 2 && text[1] == ':');
        const char letter = one_letter ? upper_case_char(text[0]) : ' ';
        if (drive_accepted(console, letter, classify)) {
            // The field changes only once the drive is accepted, so after a refusal the prompt
            // still offers the earlier letter.
            field.drive.assign(1, letter);
            return true;
        }
    }
}

// The directory field until the validator takes it; a drive prefix is checked as the drive
// field is and replaces the drive letter. False after Escape.
bool read_directory(PlainConsole& console, DestinationField& field, DriveClassifier classify) {
    for (;;) {
        const PlainReply reply =
            console.ask(format_message(plain_text(PlainText::DirectoryPrompt), {field.directory}));
        if (reply.escape) return false;
        // Left as it was, a directory longer than the field stays whole, but is validated too.
        const bool typed = !reply.text.empty();
        std::string text = typed ? upper_cased(reply.text) : field.directory;
        // The length limit applies to typed text alone. A longer directory that was already in the
        // field can be kept with Enter, provided check_destination_path returns 0 for it.
        if ((typed && text.size() > kDirectoryFieldLength) || check_destination_path(text) != 0) {
            console.say(plain_line_of(message_text(kMsgInvalidPath)));
            console.say(plain_line_of(message_text(kMsgReenterPath)));
            continue;
        }
        // The drive is checked before anything is stored; a refused prefix leaves both the drive
        // and the directory of the field untouched.
        if (text.size() >= 2 && text[1] == ':' && !drive_accepted(console, text[0], classify))
            continue;
        // The prefix has to go into field.drive and not stay in the directory, because
        // say_destination_list puts the drive and ":\" in front of the directory itself.
        take_drive_prefix(text, field.drive);
        field.directory = text;
        return true;
    }
}

void say_destination_list(PlainConsole& console, const std::vector<DestinationField>& fields) {
    for (const DestinationField& field : fields) {
        std::string caption = field.entry->caption;
        // A caption of 10 characters is padded to 25, one of 30 to 31: there is at least one blank
        // before the path, even when the columns no longer line up.
        caption.resize(std::max(caption.size() + 1, kCaptionColumns), ' ');
        console.say_unwrapped(caption + field.drive + ":\\" + field.directory);
    }
}

// One reading of every field; false after Escape.
bool read_destination_fields(PlainConsole& console, std::vector<DestinationField>& fields,
                             DriveClassifier classify) {
    for (DestinationField& field : fields) {
        const bool modifiable = field.entry->modifiable != 0;
        console.blank_line();
        console.say(field.entry->caption);
        if (!field.entry->description.empty()) console.say(field.entry->description);
        if (!modifiable) console.say(message_text(kMsgFixedDirectory));
        // The drive is asked even for an entry with a fixed directory. Where the directory can be
        // changed it is asked second, so a prefix typed there overrides the drive just given.
        if (!read_drive(console, field, classify)) return false;
        if (modifiable && !read_directory(console, field, classify)) return false;
    }
    return true;
}

}  // namespace

void plain_select_options(PlainConsole& console,
                          const std::vector<const DestinationEntry*>& optional,
                          std::vector<bool>& marks) {
    for (;;) {
        console.blank_line();
        console.say(message_text(kMsgSelectionTitle));
        console.say(plain_text(PlainText::OptionsHelp));
        // Taken anew in each round. After a No, a declined Escape goes back to the marks as they
        // stood at that No, not to those the caller passed in.
        const std::vector<bool> before = marks;
        if (!read_check_list(console, optional, marks)) {
            if (plain_confirm_escape(console)) plain_abort_installation();
            marks = before;
            continue;
        }
        if (confirm_entries(console)) return;
    }
}

void plain_edit_destinations(PlainConsole& console, std::vector<DestinationField>& fields,
                             DriveClassifier classify) {
    for (;;) {
        console.blank_line();
        console.say(message_text(kMsgDialogTitle));
        say_destination_list(console, fields);
        const std::vector<DestinationField> before = fields;
        if (!read_destination_fields(console, fields, classify)) {
            if (plain_confirm_escape(console)) plain_abort_installation();
            // Escape at a later field also undoes the earlier fields of this round, which
            // read_destination_fields has already changed.
            fields = before;
            continue;
        }
        console.blank_line();
        // Shown once more so that the confirmation refers to the values as stored, with
        // upper-cased directories and any drive taken from a prefix.
        say_destination_list(console, fields);
        if (confirm_entries(console)) return;
    }
}

}  // namespace wf
