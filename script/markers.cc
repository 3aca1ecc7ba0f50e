/*
 * Substitutes values for markers in a text while a parallel vector of flags, one for each
 * character, records what replacements put in.
 */
#include "script/markers.h"

#include <algorithm>

#include "script/text.h"

namespace wf {

namespace {

bool is_original(const MarkedText& text, std::size_t from, std::size_t count) {
    auto begin = text.inserted.begin() + static_cast<std::ptrdiff_t>(from);
    return std::none_of(begin, begin + static_cast<std::ptrdiff_t>(count),
                        [](bool b) { return b; });
}

}  // namespace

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
        // A rejected match moves the search on by one character only, so a match that overlaps it
        // is still found.
        if (!is_original(text, found, marker.size())) {
            at = found + 1;
            continue;
        }
        std::size_t end = found + marker.size();
        const std::string replacement = value(end < text.text.size() ? text.text[end] : '\0');
        text.text.replace(found, marker.size(), replacement);
        auto flags = text.inserted.begin() + static_cast<std::ptrdiff_t>(found);
        // The erase returns a valid position for the insert. Replacing "!A" by "C:\X" takes out
        // two flags and puts in four, so both lengths stay equal.
        flags = text.inserted.erase(flags, flags + static_cast<std::ptrdiff_t>(marker.size()));
        text.inserted.insert(flags, replacement.size(), true);
        at = found + replacement.size();
        ++count;
    }
}

}  // namespace wf
