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

#include "script/entries.h"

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

// Replaces "!label" by each destination's directory (in list order) and then "!HOME" by the
// installer's own directory, letters a to z compared without regard to case, and collapses
// double backslashes. Returns 1 when a marker of a destination the user did not choose was
// replaced, else 0; returns -1 and leaves the text as it was when the result would be longer
// than `limit` characters. Inserted values are never searched again, so a directory that
// contains its own marker is inserted once.
int substitute_path_markers(EntryList<DestinationEntry>& destinations, std::string& text,
                            const std::string& program_path, std::size_t limit = kCommandLineLimit);

// As above; `shell_safe` tells whether every directory the user could edit (not NOMOD) that
// went into the text is free of characters that the command interpreter (a POSIX shell) reads
// as syntax, so that a directory the user typed cannot change what a shell command does.
int substitute_path_markers(EntryList<DestinationEntry>& destinations, std::string& text,
                            const std::string& program_path, std::size_t limit, bool& shell_safe);

}  // namespace wf
