/*
 * Applies the answers of the two dialogs to the destination entries and checks what is typed into
 * their fields. The option selection belongs first, since only entries in mode Install are offered
 * for editing and only attachments in mode AttachInstall take a host's path. Edited drive letters
 * travel apart from the paths, in a string with one character per list position, so the code that
 * fills it and the code that applies it must walk the whole list in the same order.
 */
#include "script/choices.h"

#include <vector>

#include "dos/dos_path.h"
#include "platform/machine_probes.h"
#include "platform/system.h"
#include "script/fatal_error.h"
#include "script/questions.h"
#include "script/text.h"

namespace wf {

namespace {

// Diskette drives are the first drives; the equipment word counts them.
int diskette_drive_count() {
    // Bit 0 says that there are diskette drives, and bits 6 and 7 hold their number less one: 0x41
    // gives 1 + 1 = 2, while 0x40 gives 0.
    const uint16_t equipment = equipment_word();
    return (equipment & 1) ? ((equipment >> 6) & 3) + 1 : 0;
}

bool is_ascii_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_ascii_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_white(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

void refuse_too_many_entries(const EntryList<DestinationEntry>& entries) {
    // Fourteen entries still pass; the fifteenth is refused.
    if (entries.records.size() <= static_cast<size_t>(kMaxDialogEntries)) return;
    fatal_error(FatalCode::TooManyEntries);
}

void select_options(EntryList<DestinationEntry>& entries, Questions& questions) {
    refuse_too_many_entries(entries);
    // Pointers are enough here, because the list never moves its records. An entry already in mode
    // AttachInstall is offered too, but no answer changes it.
    std::vector<DestinationEntry*> optional;
    for (DestinationEntry& entry : entries)
        if (entry.option_mode != OptionMode::Install) optional.push_back(&entry);
    const std::vector<bool> chosen =
        questions.choose_options(entries, {optional.begin(), optional.end()});
    // Answers are matched by position; when there are fewer answers than entries, the rest keep
    // their mode.
    for (size_t i = 0; i < optional.size() && i < chosen.size(); ++i) {
        if (!chosen[i]) continue;
        DestinationEntry& entry = *optional[i];
        if (entry.option_mode == OptionMode::Option) entry.option_mode = OptionMode::Install;
        if (entry.option_mode == OptionMode::Attach) entry.option_mode = OptionMode::AttachInstall;
    }
}

void edit_destinations(EntryList<DestinationEntry>& entries, Questions& questions) {
    refuse_too_many_entries(entries);
    std::vector<DestinationField> fields;
    std::vector<DestinationEntry*> shown;
    std::string drives;  // the drive letter per list position, blank for an entry not shown
    for (DestinationEntry& entry : entries) {
        char drive = ' ';
        if (entry.option_mode == OptionMode::Install) {
            // Makes sure of a three-character prefix, as substr(3) throws on a shorter path: an
            // empty path becomes " :\" and "C" becomes "C:\".
            if (entry.path.size() < 3)
                entry.path = std::string(1, entry.path.empty() ? ' ' : entry.path[0]) + ":\\";
            drive = upper_case_char(entry.path[0]);
            fields.push_back({&entry, std::string(1, drive), entry.path.substr(3)});
            shown.push_back(&entry);
        }
        drives += drive;
    }
    // The front end edits the fields in place. It must keep their number and order, because
    // fields[k] is paired with shown[k] below.
    questions.edit_destinations(entries, fields);
    size_t position = 0;
    size_t k = 0;
    for (DestinationEntry& entry : entries) {
        if (k < shown.size() && shown[k] == &entry) {
            // The old drive letter stays for now: "C:\APP" edited to drive D and GAMES is
            // "C:\GAMES" here and becomes "D:\GAMES\" in apply_destination_edits.
            entry.path = entry.path.substr(0, 3) + fields[k].directory;
            drives[position] = fields[k].drive.empty() ? ' ' : fields[k].drive[0];
            ++k;
        }
        ++position;
    }
    // Even without a shown entry, chosen attachments still take their host's path.
    apply_destination_edits(entries, drives);
}

int check_destination_path(const std::string& text) {
    std::string path = text;
    trim_trailing_blanks(path);
    size_t i = 0;
    if (path.size() >= 2 && path[1] == ':') {
        if (!is_ascii_letter(path[0]) || path.size() < 3 || path[2] != '\\') return 1;
        i = 3;
    }
    const size_t start = i;
    int name_length = 0;
    while (i < path.size()) {
        const auto c = static_cast<unsigned char>(path[i]);
        if (c == '\\') {
            // A backslash may close a name, even at the end of the text, but may not open the path
            // or follow another one.
            if (i == start || path[i - 1] == '\\') return 1;
            name_length = 0;
            ++i;
        } else if (c == '.') {
            int extension_length = 0;
            // Stops on the backslash without passing it, so the outer loop still checks it. In
            // "APP.TEXT" the second T is the fourth character and fails.
            for (++i; i < path.size() && path[i] != '\\'; ++i) {
                if (path[i] == '.' || is_white(path[i]) || ++extension_length > 3) return 1;
            }
            name_length = 0;
        } else if (is_ascii_letter(c) || is_ascii_digit(c) || c >= 128) {
            if (++name_length > 8) return 1;
            ++i;
        } else {
            return 1;  // white space, and every character DOS names do not take, like _ - $
        }
    }
    return 0;
}

DriveCheck classify_destination_drive(char letter, const std::string& program_path) {
    // As an unsigned value, a code of 128 or more lies above 'Z' and is refused instead of giving
    // a negative drive number.
    const auto upper = static_cast<unsigned char>(upper_case_char(letter));
    if (upper < 'A' || upper > 'Z') return DriveCheck::NoSuchDrive;
    const int drive = upper - 'A';
    if (!drive_exists(drive)) return DriveCheck::NoSuchDrive;
    const bool started_here =
        !program_path.empty() && upper_case_char(program_path[0]) == static_cast<char>(upper);
    // Both conditions are needed: a hard disk the installer was started from remains a valid
    // destination.
    if (started_here && drive < diskette_drive_count()) return DriveCheck::DistributionDrive;
    return DriveCheck::Accepted;
}

DriveCheck classify_destination_drive(char letter) {
    return classify_destination_drive(letter, installer_program_path());
}

DriveCheck classify_directory_prefix(const std::string& text) {
    // The colon alone decides, so "C:APP" is judged by drive C; the missing backslash is for
    // check_destination_path to refuse.
    if (text.size() >= 2 && text[1] == ':') return classify_destination_drive(text[0]);
    return DriveCheck::Accepted;
}

void take_drive_prefix(std::string& directory, std::string& drive) {
    // The third character is taken for the backslash unseen, so the text should have passed
    // check_destination_path before. "d:\GAMES" gives drive D and directory GAMES.
    if (directory.size() < 3 || directory[1] != ':') return;
    drive.assign(1, upper_case_char(directory[0]));
    directory.erase(0, 3);
}

void apply_destination_edits(EntryList<DestinationEntry>& entries, const std::string& drives) {
    size_t position = 0;
    for (DestinationEntry& entry : entries) {
        if (entry.option_mode == OptionMode::Install) {
            // Blanks must go before the backslash is added, or they would end up inside the path.
            // The added backslash also guarantees that path[0] exists.
            trim_trailing_blanks(entry.path);
            if (entry.path.empty() || entry.path.back() != '\\') entry.path += '\\';
            if (position < drives.size()) entry.path[0] = drives[position];
        }
        ++position;
    }
    // A second pass, so that an attached entry declared before its host still gets the host's
    // final path rather than the one the user just replaced.
    for (DestinationEntry& entry : entries) {
        if (entry.option_mode != OptionMode::AttachInstall) continue;
        // Until now the path holds the host's label with a closing backslash: "MAIN\" becomes
        // "MAIN" and finds the entry labelled main. Afterwards it is a real path, so this step is
        // meant to run once per entry.
        if (!entry.path.empty() && entry.path.back() == '\\') entry.path.pop_back();
        if (const DestinationEntry* host = entry_list_find(entry.path, entries, label_matches))
            entry.path = host->path;
    }
}

}  // namespace wf
