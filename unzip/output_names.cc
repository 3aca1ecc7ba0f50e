#include "unzip/output_names.h"

#include <array>
#include <cerrno>
#include <new>
#include <optional>
#include <utility>

#include "dos/files.h"
#include "platform/system.h"

namespace wf {

namespace {

constexpr char kQuote = 0x16;  // control-V: the next character is taken as it is

// Bytes that may stand in a name: no control characters, DEL or 0xFF.
constexpr bool is_storable(unsigned char c) {
    return (c >= 0x20 && c <= 0x7E) || (c >= 0x80 && c <= 0xFE);
}

// Storable bytes that no rule below acts on, as a table: names are mapped a character at a time.
constexpr std::array<bool, 256> kPlain = [] {
    std::array<bool, 256> plain{};
    for (unsigned c = 0; c < 256; ++c) plain[c] = is_storable(static_cast<unsigned char>(c));
    for (const unsigned char acting : {':', '.', '/', '\\', '<', '[', ';'}) plain[acting] = false;
    return plain;
}();
bool is_plain(unsigned char c) { return kPlain[c]; }

struct NameMapper {
    NameMapper(ExtractionState& extraction, const std::string& member_name)
        : state(extraction), name(member_name) {}

    ExtractionState& state;
    const std::string& name;  // as read from the archive
    std::string path;         // the finished directories, each followed by "/"
    std::string component;
    // Index in component of its latest dot, which stands there as "_" until the component ends.
    std::optional<std::size_t> last_dot;
    bool made_directory = false;

    // Only the last dot of a component survives: "a.b.c" is held as "a_b_c" and becomes "a_b.c",
    // while ".." becomes "_.". The reset keeps the index from being applied to the next component.
    void restore_last_dot() {
        if (last_dot) component[*last_dot] = '.';
        last_dot.reset();
    }

    int unable() {
        state.output->print(format_text("mapame:  unable to process [%s]\n", name.c_str()));
        return 3;
    }

    // Appends the component as a directory and makes it when it is missing; 0 or 3.
    int end_directory() {
        restore_last_dot();
        path += component;
        component.clear();
        if (const int result = settle_directory(path)) return result;
        path += '/';
        return 0;
    }

    // Makes the directory (a path of finished components) when it is missing; 0 or 3.
    int settle_directory(const std::string& directory) {
        if (directory.empty()) {
            // A leading "/" would name the root; that directory cannot be made here.
            state.output->print_error(
                format_text("%s: %s\n", directory.c_str(), error_text(ENOENT).c_str()));
            return unable();
        }
        if (!state.test_only && !state.known_directories.contains(directory)) {
            settle_handed_over(state);
            FileStatus status;
            bool link = is_symbolic_link(directory);
            if (link || (file_status(directory, status) == 0 && !status.is_directory)) {
                state.output->print(
                    format_text("mapname:  %s exists but is not a directory\n", directory.c_str()));
                return unable();
            }
            if (!status.exists) {
                ResolvedDirectory made;
                if (int error = make_directory(directory, made)) {
                    state.output->print_error(
                        format_text("%s: %s\n", directory.c_str(), error_text(error).c_str()));
                    return unable();
                }
                made_directory = true;
                state.made_directories.emplace(directory, std::move(made));
                note_path_made(state, directory);
            }
            state.known_directories.insert(directory);
        }
        return 0;
    }

    int conversion_failed() {
        state.output->print(format_text("mapname:  conversion of [%s] failed\n", name.c_str()));
        return 3;
    }

    // The common name, mapped as run() maps it without taking it apart: plain characters and
    // dots, in components that '/' ends, none of them empty. Each dot but a component's last
    // becomes '_'. -1 for any other name.
    int run_plain() {
        const std::size_t size = name.size();
        if (size == 0 || name.back() == '/') return -1;
        const char* const text = name.data();
        std::size_t start = 0;
        bool dots = false;        // a dot in the component
        bool second_dot = false;  // a component with two or more, which change the name
        for (std::size_t at = 0; at < size; ++at) {
            const char c = text[at];
            if (c == '/') {
                if (at == start) return -1;
                start = at + 1;
                dots = false;
            } else if (c == '.') {
                second_dot |= dots;
                dots = true;
            } else if (!is_plain(static_cast<unsigned char>(c))) {
                return -1;
            }
        }
        if (!second_dot && state.test_only) return 0;  // the name is its own mapping
        path = name;
        std::size_t last_dot_at = std::string::npos;
        for (std::size_t at = 0; at < size; ++at) {
            const char c = path[at];
            if (c == '.') {
                if (last_dot_at != std::string::npos) path[last_dot_at] = '_';
                last_dot_at = at;
            } else if (c == '/') {
                last_dot_at = std::string::npos;
                if (state.test_only) continue;
                if (const int result = settle_directory(path.substr(0, at))) return result;
            }
        }
        state.name = std::move(path);  // the last use of `name`, which is state.name
        return 0;
    }

    int run() {
        // A Unicode name that DOS cannot spell has no DOS name to map.
        if (state.name_has_no_spelling) return conversion_failed();
        if (const int plain = run_plain(); plain >= 0) return plain;
        bool quoted = false;
        char span_end = 0;
        for (std::size_t at = 0; at < name.size(); ++at) {
            const char c = name[at];
            auto byte = static_cast<unsigned char>(c);
            if (!quoted && span_end == 0 && is_plain(byte)) {
                // A run of characters taken as they are, in one append.
                std::size_t end = at + 1;
                while (end < name.size() && is_plain(static_cast<unsigned char>(name[end]))) ++end;
                component.append(name, at, end - at);
                at = end - 1;
                continue;
            }
            if (quoted) {
                quoted = false;
                if (c != '/' && c != '\\' && c != ':' && c != '.') {
                    // Quoting keeps a character that would act, never a control character.
                    if (is_storable(byte)) component += c;
                    continue;
                }
            } else if (span_end != 0) {
                if (c == span_end) span_end = 0;
                continue;
            } else if (c == kQuote) {
                quoted = true;
                continue;
            }
            if (c == ';') break;
            switch (c) {
                case ':':
                    component += '_';
                    break;
                case '.':
                    last_dot = component.size();
                    component += '_';
                    break;
                case '/':
                case '\\':
                    if (int result = end_directory()) return result;
                    break;
                case '<':
                    span_end = '>';
                    break;
                case '[':
                    span_end = ']';
                    break;
                default:
                    if (is_storable(byte)) component += c;
                    break;
            }
        }
        restore_last_dot();
        if (!name.empty() && name.back() == '/') {
            if (made_directory) state.output->print(format_text("   Creating: %s\n", name.c_str()));
            return 2;
        }
        if (component.empty()) return conversion_failed();
        path += component;
        state.name = std::move(path);  // the last use of `name`, which is state.name
        return 0;
    }
};

constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

}  // namespace

int mapname(ExtractionState& state) {
    try {
        return NameMapper(state, state.name).run();
    } catch (const std::bad_alloc&) {
        state.output->print(format_text("mapname:  out of memory [%s]\n", state.name.c_str()));
        return 3;
    }
}

// Returns -1 when the file's status can't be read, 1 when it is as new as the member or newer, and
// 0 when it is older.
int compare_with_existing(const std::string& path, uint16_t dos_date, uint16_t dos_time) {
    FileStatus status;
    if (file_status(path, status) != 0) return -1;
    int64_t existing = status.modified;
    if (existing % 2 != 0) ++existing;  // DOS keeps even seconds
    return existing >= packed_time_to_seconds(dos_date, dos_time) ? 1 : 0;
}

int64_t packed_time_to_seconds(uint16_t dos_date, uint16_t dos_time) {
    int64_t year = 1980 + (dos_date >> 9);
    int month = (dos_date >> 5) & 0x0F;
    int day = dos_date & 0x1F;
    if (month < 1) month = 1;
    if (month > 12) month = 12;
    int64_t days =
        365 * (year - 1970) + (year - 1) / 4 - 492 + kDaysBeforeMonth[month - 1] + (day - 1);
    if (month > 2 && year % 4 == 0 && year != 2100) ++days;
    if (year > 2100) --days;  // 2100 is no leap year, also for the dates after it
    const int64_t hours = dos_time >> 11;
    const int64_t minutes = (dos_time >> 5) & 0x3F;
    const int64_t two_seconds = dos_time & 0x1F;
    int64_t local = days * 86400 + hours * 3600 + minutes * 60 + two_seconds * 2;
    // Standard time's offset first, then an hour less where the instant is in summer time.
    LocalTimeRules rules = local_time_rules(local - local_time_rules(local).utc_offset);
    int64_t standard_offset = rules.utc_offset - (rules.daylight_saving ? 3600 : 0);
    int64_t seconds = local - standard_offset;
    if (local_time_rules(seconds).daylight_saving) seconds -= 3600;
    return seconds;
}

}  // namespace wf
