/*
 * Turns journal records into lines of text and reads such lines back into a RunJournal. Writing
 * joins a keyword and its escaped fields with single spaces; reading splits at those spaces, looks
 * the keyword up in a table and lets that entry fill in the journal. JournalParser takes one line
 * at a time and needs the magic line first, since that line decides whether the later ones are
 * read. parse_run_journal drives it over a whole text. With a visitor, changes are handed on line
 * by line instead of being collected.
 */
#include "journal/journal_format.h"

#include <charconv>
#include <functional>
#include <unordered_map>
#include <utility>

namespace wf {
namespace {

// Space separates fields, a newline ends the record, NUL marks unfilled reserve and '%' starts an
// escape, so none of them may stand raw in a field. Bytes from 0x80 up pass unchanged, which
// leaves UTF-8 paths readable.
bool needs_escape(unsigned char c) { return c <= 0x20 || c == '%' || c == 0x7F; }

// Appends the field's encoding to `out`, the runs of plain bytes at once: a record per file, and
// most fields are paths with nothing to escape.
void append_encoded(std::string& out, std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Unsigned, because a negative char would compare below 0x20 and index kHex out of range.
        // A space, 0x20, gives kHex[2] and kHex[0], so "a b" becomes "a%20b".
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!needs_escape(byte)) continue;
        out.append(text.substr(plain, i - plain));
        out += '%';
        out += kHex[byte >> 4];
        out += kHex[byte & 0x0F];
        plain = i + 1;
    }
    out.append(text.substr(plain));
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Keeps empty fields: "banner " gives "banner" and "", and an empty line gives one empty field, so
// the result has at least one item. The views point into `line` and last only as long as its
// bytes.
std::vector<std::string_view> split_fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (start <= line.size()) {
        std::size_t space = line.find(' ', start);
        if (space == std::string_view::npos) space = line.size();
        fields.push_back(line.substr(start, space - start));
        start = space + 1;
    }
    return fields;
}

// The whole field must be the number: an empty field, "12x" or a value too large for the type
// fails.
template <typename Number>
bool read_number(std::string_view field, Number& value, int base = 10) {
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value, base);
    return error == std::errc() && end == field.data() + field.size();
}

// text() does not check its index, so a reader tests items.size() first. It returns a decoded
// copy, which may outlive the line.
struct Fields {
    const std::vector<std::string_view>& items;
    std::string text(std::size_t index) const { return decode_journal_field(items[index]); }
};

bool read_change(ChangeKind kind, const Fields& f, RunJournal& journal) {
    // The counts include the keyword: a replacement has keyword, sequence, path, size, time and
    // mode, which makes 6.
    const std::size_t wanted = kind == ChangeKind::ReplacedFile    ? 6
                               : kind == ChangeKind::DirectoryTime ? 4
                                                                   : 3;
    JournalChange change;
    change.kind = kind;
    if (f.items.size() != wanted || !read_number(f.items[1], change.sequence)) return false;
    change.path = f.text(2);
    if (kind == ChangeKind::DirectoryTime && !read_number(f.items[3], change.mtime_ns))
        return false;
    // The mode is octal text, so "644" is read as 420.
    if (kind == ChangeKind::ReplacedFile &&
        (!read_number(f.items[3], change.size) || !read_number(f.items[4], change.mtime_ns) ||
         !read_number(f.items[5], change.mode, 8)))
        return false;
    // The highest number seen, not the latest one. This and the push come after all the checks, so
    // a malformed record adds no change.
    if (change.sequence > journal.last_sequence) journal.last_sequence = change.sequence;
    journal.changes.push_back(std::move(change));
    return true;
}

RunEnding ending_named(std::string_view name) {
    if (name == "finished") return RunEnding::Finished;
    if (name == "failed") return RunEnding::Failed;
    if (name == "cancelled") return RunEnding::Cancelled;
    if (name == "interrupted") return RunEnding::Interrupted;
    return RunEnding::None;
}

// Shared by "undone" and "kept": either one settles the change with that sequence number.
bool read_settled(const Fields& f, RunJournal& j) {
    long sequence = 0;
    if (f.items.size() != 2 || !read_number(f.items[1], sequence)) return false;
    j.settled.insert(sequence);
    return true;
}

using RecordReader = std::function<bool(const Fields&, RunJournal&)>;

// Built once, at the first call. The keys are views of string literals, so they stay valid for the
// whole run.
const std::unordered_map<std::string_view, RecordReader>& record_readers() {
    static const std::unordered_map<std::string_view, RecordReader> readers = {
        {"run",
         [](const Fields& f, RunJournal& j) {
             if (f.items.size() != 4) return false;
             j.id = f.text(1);
             return read_number(f.items[2], j.start_time) && read_number(f.items[3], j.pid);
         }},
        {"disk",
         [](const Fields& f, RunJournal& j) {
             if (f.items.size() != 2) return false;
             j.disks.push_back(f.text(1));
             return true;
         }},
        {"drive",
         [](const Fields& f, RunJournal& j) {
             // The drive is the single raw character of its field; a later record for the same
             // drive replaces the earlier path.
             if (f.items.size() != 3 || f.items[1].size() != 1) return false;
             j.drives[f.items[1][0]] = f.text(2);
             return true;
         }},
        {"module", [](const Fields&, RunJournal& j) { return (j.chained = true); }},
        {"banner",
         [](const Fields& f, RunJournal& j) {
             if (f.items.size() != 2) return false;
             j.banner = f.text(1);
             return true;
         }},
        {"dir-time", [](const Fields& f,
                        RunJournal& j) { return read_change(ChangeKind::DirectoryTime, f, j); }},
        {"mkdir", [](const Fields& f,
                     RunJournal& j) { return read_change(ChangeKind::MadeDirectory, f, j); }},
        {"create",
         [](const Fields& f, RunJournal& j) { return read_change(ChangeKind::CreatedFile, f, j); }},
        {"replace", [](const Fields& f,
                       RunJournal& j) { return read_change(ChangeKind::ReplacedFile, f, j); }},
        {"temporary",
         [](const Fields& f, RunJournal& j) { return read_change(ChangeKind::Temporary, f, j); }},
        {"restoring",
         [](const Fields& f, RunJournal& j) {
             long sequence = 0;
             if (f.items.size() != 2 || !read_number(f.items[1], sequence)) return false;
             j.restoring.insert(sequence);
             return true;
         }},
        {"program",
         [](const Fields& f, RunJournal& j) { return read_change(ChangeKind::RanProgram, f, j); }},
        {"written",
         [](const Fields& f, RunJournal& j) {
             FileFingerprint print;
             // The fifth field, the content value in hexadecimal, is optional; without it
             // print.content keeps its default. The last record for a path wins.
             if ((f.items.size() != 4 && f.items.size() != 5) ||
                 !read_number(f.items[2], print.size) || !read_number(f.items[3], print.mtime_ns))
                 return false;
             if (f.items.size() == 5 && !read_number(f.items[4], print.content, 16)) return false;
             j.written[f.text(1)] = print;
             return true;
         }},
        {"end",
         [](const Fields& f, RunJournal& j) {
             if (f.items.size() != 3) return false;
             j.ending = ending_named(f.items[1]);
             return read_number(f.items[2], j.code);
         }},
        {"undo",
         [](const Fields& f, RunJournal& j) {
             j.undo_started = true;
             // A bare "undo" or an unfamiliar word counts as a plain undo.
             j.undo_kind = f.items.size() > 1 && f.items[1] == "uninstall" ? UndoKind::Uninstall
                                                                           : UndoKind::Undo;
             return true;
         }},
        {"undo-end", [](const Fields&, RunJournal& j) { return (j.undo_finished = true); }},
        {"undone", read_settled},
        {"kept", read_settled},
        {"backups-removed",
         [](const Fields&, RunJournal& j) { return (j.backups_removed = true); }},
    };
    return readers;
}

}  // namespace

std::string encode_journal_field(std::string_view text) {
    std::string field;
    field.reserve(text.size());
    append_encoded(field, text);
    return field;
}

std::string decode_journal_field(std::string_view field) {
    std::string text;
    text.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A '%' without two hex digits after it stays as it is, so "50%" decodes to itself.
        // Skipping the digits keeps decoded text from being decoded again: "%2520" gives "%20".
        if (field[i] == '%' && i + 2 < field.size() && hex_value(field[i + 1]) >= 0 &&
            hex_value(field[i + 2]) >= 0) {
            text += static_cast<char>(hex_value(field[i + 1]) * 16 + hex_value(field[i + 2]));
            i += 2;
        } else {
            text += field[i];
        }
    }
    return text;
}

std::string journal_line(std::string_view keyword, const std::vector<std::string>& fields) {
    // Counts the newline and a space per field but no escapes, each of which adds two bytes, so
    // this is a lower bound and the string may still grow.
    std::size_t length = keyword.size() + 1;
    for (const std::string& field : fields) length += field.size() + 1;
    std::string line;
    line.reserve(length);
    line.append(keyword);
    for (const std::string& field : fields) {
        line += ' ';
        append_encoded(line, field);
    }
    line += '\n';
    return line;
}

// Clears the caller's journal, so nothing from an earlier parse remains in it.
JournalParser::JournalParser(RunJournal& journal, ChangeVisitor visitor)
    : journal_(journal), visitor_(std::move(visitor)) {
    journal_ = RunJournal{};
}

// Before the magic line, damage means the text is no journal; after it, the line is only counted
// and reading goes on.
void JournalParser::take_damaged_line() {
    if (state_ == State::First) state_ = State::NotJournal;
    if (state_ == State::Journal) ++journal_.damaged_records;
}

void JournalParser::take_line(std::string_view line) {
    if (state_ == State::NotJournal) return;
    // Reserved bytes a killed run did not fill, before the records that came after it.
    const std::size_t filler = line.rfind('\0');
    // Compared before filler is stripped, so the magic line must match exactly, with no NUL bytes
    // ahead of it.
    if (state_ == State::First) {
        state_ = line == kJournalMagic ? State::Journal : State::NotJournal;
        return;
    }
    // Cuts through the last NUL, which also drops a half-written record before the filler:
    // "mkd\0\0create 8 /b" leaves "create 8 /b".
    if (filler != std::string_view::npos) line.remove_prefix(filler + 1);
    const std::vector<std::string_view> items = split_fields(line);
    auto reader = record_readers().find(items.front());
    // Unknown keywords are passed over without counting as damage.
    if (reader == record_readers().end()) return;
    reader->second(Fields{items}, journal_);
    // Without a visitor everything accumulates in the journal. With one, `changes` holds at most
    // the change from this line, while last_sequence, the drives and the flags carry over.
    if (!visitor_) return;
    // The summary keeps nothing that grows with the records.
    for (const JournalChange& change : journal_.changes) visitor_(change);
    journal_.changes.clear();
    journal_.disks.clear();
    journal_.written.clear();
    journal_.settled.clear();
    journal_.restoring.clear();
}

// Only lines ended by a newline are read, so a last record cut off in mid-write is left out.
bool parse_run_journal(std::string_view text, RunJournal& journal) {
    JournalParser parser(journal);
    std::size_t start = 0;
    std::size_t end;
    while ((end = text.find('\n', start)) != std::string_view::npos) {
        const std::string_view line = text.substr(start, end - start);
        const std::size_t filler = line.rfind('\0');
        // Filler does not count towards the limit: 3 NULs and a 12-byte record make 15 bytes with
        // the last NUL at 2, and 15 - 2 - 1 = 12.
        const std::size_t length =
            filler == std::string_view::npos ? line.size() : line.size() - filler - 1;
        if (length > kMaxJournalLine)
            parser.take_damaged_line();
        else
            parser.take_line(line);
        start = end + 1;
    }
    return parser.is_journal();
}

}  // namespace wf
