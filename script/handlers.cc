/*
 * Reads the fields of one script line and stores them where the installation will find them. Most
 * handlers get their own copy of the position, which next_token moves from field to field, so
 * fields must be read in the order they stand on the line. Destinations come first: handle_user
 * adds an entry, and the handlers that name a label look it up and fail if it is not there yet. A
 * missing required field or an unknown label ends in fatal_error, which does not return, so the
 * code after a check can rely on what was checked.
 */
#include "script/handlers.h"

#include <algorithm>
#include <limits>

#include "script/fatal_error.h"
#include "script/text.h"
#include "script/tokenizer.h"

namespace wf {

namespace {

// Token capacities: each field holds one character less.
constexpr int kUserLabelCapacity = 25;
constexpr int kCaptionCapacity = 24;
constexpr int kUserPathCapacity = 43;
constexpr int kLabelCapacity = 40;
constexpr int kNameCapacity = 40;
constexpr int kModeCapacity = 43;
constexpr int kDescriptionCapacity = 80;
constexpr int kCommandCapacity = 256;
constexpr int kDirectoryCapacity = 80;
constexpr int kViewCapacity = 80;
constexpr int kTextLineCapacity = 77;
constexpr int kBannerCapacity = 80;
constexpr int kPathLabelCapacity = 80;
constexpr int kConfigFilesCapacity = 6;

// A field that must be present; an empty one is fatal only where the caller says so.
std::string required_field(std::string_view line, uint16_t& position, int capacity,
                           bool may_be_empty = true) {
    std::string field;
    // A nonzero result means that the line had no further field. A field that is present but empty
    // passes here.
    if (next_token(field, capacity, line, position) != 0) fatal_error(FatalCode::TokenMissing);
    if (!may_be_empty && field.empty()) fatal_error(FatalCode::TokenMissing);
    return field;
}

// An optional field: empty when the line has ended.
std::string optional_field(std::string_view line, uint16_t& position, int capacity) {
    std::string field;
    if (next_token(field, capacity, line, position) != 0) field.clear();
    return field;
}

DestinationEntry& find_destination(const std::string& label,
                                   EntryList<DestinationEntry>& destinations) {
    DestinationEntry* entry = entry_list_find(label, destinations, label_matches);
    if (!entry) fatal_error(FatalCode::LabelNotFound, label);
    return *entry;
}

// The destination named by the line's label field (missing is fatal 3, unknown fatal 11).
DestinationEntry& labelled_destination(std::string_view line, uint16_t& position,
                                       EntryList<DestinationEntry>& destinations,
                                       bool label_may_be_empty = true) {
    return find_destination(required_field(line, position, kLabelCapacity, label_may_be_empty),
                            destinations);
}

// Takes off one backslash at most, which makes a name such as "\DATA" relative to its destination.
std::string without_leading_backslash(std::string name) {
    if (!name.empty() && name.front() == '\\') name.erase(0, 1);
    return name;
}

// A missing or unknown word is no error: it means None. Case does not matter.
TransferMode parse_transfer_mode(std::string_view word) {
    if (equals_nocase(word, "UPGRADE")) return TransferMode::Upgrade;
    if (equals_nocase(word, "VERIFY")) return TransferMode::Verify;
    if (equals_nocase(word, "PROTECT")) return TransferMode::Protect;
    return TransferMode::None;
}

// The path as the entry keeps it: " :\" when none was given, drive C for a path that starts
// at the root, upper case, a closing backslash. It is not cut: "C:" and the backslash may make
// it 45 characters, and a cut path would name another directory.
std::string destination_path(const std::string& field) {
    if (field.empty()) return " :\\";
    std::string path = field.front() == '\\' ? "C:" + field : field;
    for (char& c : path) c = upper_case_char(c);
    // The path is not empty here, so back() is valid. For example, "\app" becomes "C:\app", then
    // "C:\APP", and "C:\APP\" with the backslash; "D:\APP\" stays as it is.
    if (path.back() != '\\') path.push_back('\\');
    return path;
}

// Shared by FILE and UNZIP lines, whose items both have a name and a mode. The name must be read
// first, since both reads move the same position.
template <typename Item>
Item named_item(std::string_view line, uint16_t& position) {
    Item item;
    item.name = without_leading_backslash(required_field(line, position, kNameCapacity));
    item.mode = parse_transfer_mode(optional_field(line, position, kModeCapacity));
    return item;
}

}  // namespace

// Skips blanks and tabs, takes one sign, then reads digits up to the first other character: "
// -12KB" gives -12, and a text without digits gives 0. Values out of range are held at the nearest
// int32_t limit.
int32_t parse_decimal(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    // One more than the largest int32_t, so that the smallest, -2147483648, can still be reached
    // by negating. Holding the value here at each digit also keeps the int64_t from overflowing,
    // however long the number is.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(value * 10 + (text[i] - '0'), kLimit);
    if (negative) value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

void handle_user(std::string_view line, uint16_t position, OptionMode mode,
                 EntryList<DestinationEntry>& destinations) {
    // Built apart and appended last, so a line that fails on the way leaves the destinations as
    // they were, also when a handler throws.
    DestinationEntry entry;
    entry.option_mode = mode;
    entry.label = required_field(line, position, kUserLabelCapacity, false);
    entry.caption = required_field(line, position, kCaptionCapacity, false);
    entry.path = destination_path(optional_field(line, position, kUserPathCapacity));
    // NOMOD counts only as the fourth field; any other word, or none, leaves the path modifiable.
    entry.modifiable =
        equals_nocase(optional_field(line, position, kUserPathCapacity), "NOMOD") ? 0 : 1;
    entry_list_append(std::move(entry), destinations);
}

void handle_describe(std::string_view line, uint16_t position,
                     EntryList<DestinationEntry>& destinations) {
    DestinationEntry& entry = labelled_destination(line, position, destinations);
    // The field must be there but may be empty. A second description for the same label replaces
    // the first.
    entry.description = required_field(line, position, kDescriptionCapacity);
}

void handle_subdir(std::string_view line, uint16_t position,
                   EntryList<DestinationEntry>& destinations) {
    DestinationEntry& entry = labelled_destination(line, position, destinations, false);
    std::string name = without_leading_backslash(required_field(line, position, kNameCapacity));
    // With the leading backslash already gone, "\DATA\" becomes "DATA". A lone "\" is empty by
    // now, hence the test before back(), and is then refused as a missing token.
    if (!name.empty() && name.back() == '\\') name.pop_back();
    if (name.empty()) fatal_error(FatalCode::TokenMissing);
    entry_list_append(SubdirItem{std::move(name)}, entry.subdirectories);
}

void handle_file(std::string_view line, uint16_t position,
                 EntryList<DestinationEntry>& destinations) {
    DestinationEntry& entry = labelled_destination(line, position, destinations);
    entry_list_append(named_item<FileItem>(line, position), entry.files);
}

void handle_unzip(std::string_view line, uint16_t position,
                  EntryList<DestinationEntry>& destinations) {
    DestinationEntry& entry = labelled_destination(line, position, destinations);
    entry_list_append(named_item<ArchiveItem>(line, position), entry.archives);
}

void handle_space(std::string_view line, uint16_t position,
                  EntryList<DestinationEntry>& destinations) {
    DestinationEntry& entry = labelled_destination(line, position, destinations);
    const int32_t bytes = parse_decimal(required_field(line, position, kNameCapacity));
    // parse_decimal gives 0 for text without digits too, so a word in place of the number also
    // ends here.
    if (bytes == 0) fatal_error(FatalCode::BadSpaceNumber);
    entry.space_needed = bytes;
}

void handle_program(std::string_view line, uint16_t position, EntryList<ProgramItem>& programs) {
    ProgramItem item;
    item.command_line = required_field(line, position, kCommandCapacity);
    item.working_directory = optional_field(line, position, kDirectoryCapacity);
    entry_list_append(std::move(item), programs);
}

void handle_view(std::string_view line, uint16_t position, EntryList<ViewItem>& views) {
    entry_list_append(ViewItem{required_field(line, position, kViewCapacity)}, views);
}

void handle_text_line(std::string_view line, uint16_t position, EntryList<TextLine>& lines) {
    entry_list_append(TextLine{required_field(line, position, kTextLineCapacity)}, lines);
}

// Goes into the same list as the text lines, so the break keeps its place among them. It has no
// text and a 1 in its second member.
void handle_page_break(EntryList<TextLine>& lines) { entry_list_append(TextLine{"", 1}, lines); }

void handle_banner(std::string_view line, uint16_t position, std::string& banner) {
    // One banner is kept: a later line replaces the earlier one.
    banner = required_field(line, position, kBannerCapacity);
}

std::string read_disk_label(std::string_view line, uint16_t position, int number) {
    std::string label;
    // The number is used only when the line has ended: for disk 3 the label is then "Disk 3". A
    // label that is present but empty is kept.
    if (next_token(label, kLabelCapacity, line, position) != 0)
        label = "Disk " + std::to_string(number);
    return label;
}

void handle_path(std::string_view line, uint16_t position,
                 EntryList<DestinationEntry>& destinations, EntryList<std::string>& path_labels) {
    std::string label = required_field(line, position, kPathLabelCapacity);
    // Called for its check alone: an unknown label is fatal here, before it enters the list. The
    // list keeps the label, not the entry.
    find_destination(label, destinations);
    entry_list_append(std::move(label), path_labels);
}

void handle_set(std::string_view line, EntryList<std::string>& set_lines) {
    // The line is kept whole, without splitting it into fields. It is cut at the first NUL, if
    // there is one; with none, find gives npos and substr keeps everything.
    line = line.substr(0, line.find('\0'));
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    entry_list_append(std::string(line), set_lines);
}

int16_t read_config_files(std::string_view line, uint16_t position) {
    const int32_t number = parse_decimal(required_field(line, position, kConfigFilesCapacity));
    // Keeps the low 16 bits and reads them as a signed number: 20 stays 20, 40000 becomes -25536
    // and 65536 becomes 0.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(number) & 0xFFFF));
}

}  // namespace wf
