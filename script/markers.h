// Destination markers of the script language: "!LABEL" in RUN, PRERUN, VIEW and SET lines and
// the label alone in PATH lines. One rule serves them all: markers are plain text, found without
// regard to case (a to z) also inside longer words, and replaced destination by destination in
// list order. Text that a replacement put in is never searched again, so a directory that holds
// a marker (its own or another destination's) goes in as it stands and the replacement ends.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace wf {

// A text under substitution, with a flag for each character that a replacement put in.
struct MarkedText {
    std::string text;
    std::vector<bool> inserted;
};

MarkedText marked_text(std::string_view text);

// The value for one occurrence of a marker, given the character that follows it ('\0' at the
// end of the text).
using MarkerValue = std::function<std::string(char following)>;

// Replaces every occurrence of the marker that lies wholly in text not put in by a replacement,
// scanning forward past each value; returns the number replaced. An empty marker replaces nothing.
int replace_marker(MarkedText& text, std::string_view marker, const MarkerValue& value);

}  // namespace wf
