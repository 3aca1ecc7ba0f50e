/*
 * Replaces destination markers in script text by directories. The text travels with one flag per
 * character telling whether a replacement put it in, and replace_marker accepts a match only where
 * no flag is set, so values are not expanded again. substitute_path_markers applies this for each
 * destination in list order, then for !HOME, and finally tidies backslashes and checks the length.
 */
#include "script/markers.h"

#include <algorithm>
#include <cstring>

#include "script/interpreter.h"
#include "script/text.h"

namespace wf {

namespace {

// Compares with the output, not the input, so a run of any length shrinks to one backslash.
void collapse_double_backslashes(std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (!(c == '\\' && !out.empty() && out.back() == '\\')) out.push_back(c);
    text = std::move(out);
}

// The destination's directory without its trailing backslash; a drive root keeps it.
std::string marker_value(const std::string& path) {
    std::string value = path;
    if (!value.empty() && value.back() == '\\') value.pop_back();
    if (value.size() == 2 && value[1] == ':') value.push_back('\\');
    return value;
}

// Characters a POSIX shell reads as plain text in any position of a word.
bool is_shell_plain(unsigned char c) {
    if (c >= 0x80) return true;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    // A value always begins with its drive letter, so a tilde in it is never expanded.
    return std::strchr("\\:._-+@%,/~", c) != nullptr && c != '\0';
}

bool is_shell_plain(const std::string& value) {
    for (char c : value)
        if (!is_shell_plain(static_cast<unsigned char>(c))) return false;
    return true;
}

bool is_original(const MarkedText& text, std::size_t from, std::size_t count) {
    auto begin = text.inserted.begin() + static_cast<std::ptrdiff_t>(from);
    return std::none_of(begin, begin + static_cast<std::ptrdiff_t>(count),
                        [](bool b) { return b; });
}

}  // namespace

// Text and flags start with equal length, and each replacement must keep them so.
MarkedText marked_text(std::string_view text) {
    return MarkedText{std::string(text), std::vector<bool>(text.size(), false)};
}

int replace_marker(MarkedText& text, std::string_view marker, const MarkerValue& value) {
    if (marker.empty()) return 0;
    int count = 0;
    std::size_t at = 0;
    for (;;) {
        std::size_t found = find_text_nocase(std::string_view(text.text).substr(at), marker);
        if (found == std::string::npos) return count;
        found += at;
        if (!is_original(text, found, marker.size())) {
            // Moves on by one character only, as a match in original text may begin inside the
            // rejected one.
            at = found + 1;
            continue;
        }
        std::size_t end = found + marker.size();
        const std::string replacement = value(end < text.text.size() ? text.text[end] : '\0');
        text.text.replace(found, marker.size(), replacement);
        auto flags = text.inserted.begin() + static_cast<std::ptrdiff_t>(found);
        // Both calls invalidate iterators, so the insertion uses the position that erase returns.
        flags = text.inserted.erase(flags, flags + static_cast<std::ptrdiff_t>(marker.size()));
        text.inserted.insert(flags, replacement.size(), true);
        at = found + replacement.size();
        ++count;
    }
}

int substitute_path_markers(EntryList<DestinationEntry>& destinations, std::string& text,
                            const std::string& program_path, std::size_t limit, bool& shell_safe) {
    MarkedText marked = marked_text(text);
    int unchosen = 0;
    shell_safe = true;
    for (DestinationEntry& entry : destinations) {
        // An empty label would make the marker a bare exclamation mark and consume the one in
        // !HOME.
        if (entry.label.empty()) continue;
        const std::string value = marker_value(entry.path);
        // NOLINTNEXTLINE(performance-no-automatic-move): a capture, never moved from
        int count = replace_marker(marked, "!" + entry.label, [&](char) { return value; });
        if (count > 0 && !is_installed(entry)) unchosen = 1;
        // A NOMOD directory is the publisher's own text, as the command is.
        if (count > 0 && entry.modifiable && !is_shell_plain(value)) shell_safe = false;
    }
    const std::string home = program_directory(program_path);
    // NOLINTNEXTLINE(performance-no-automatic-move): a capture, never moved from
    replace_marker(marked, "!HOME", [&](char) { return home; });
    std::string result = std::move(marked.text);
    collapse_double_backslashes(result);
    // Checked ahead of the limit, so with result 1 the text is stored even when it is longer.
    if (unchosen) {
        text = std::move(result);
        return 1;
    }
    if (result.size() > limit) return -1;
    text = std::move(result);
    return 0;
}

int substitute_path_markers(EntryList<DestinationEntry>& destinations, std::string& text,
                            const std::string& program_path, std::size_t limit) {
    bool shell_safe = true;
    return substitute_path_markers(destinations, text, program_path, limit, shell_safe);
}

}  // namespace wf
