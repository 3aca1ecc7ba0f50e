// The text viewer: VIEW files shown one after another in a large window, and the general
// routine that shows a text file in a rectangle of the screen until Escape.
#pragma once

#include <cstddef>
#include <string>

#include "script/entries.h"

namespace wf {

struct RunState;

// Results of view_text_file.
inline constexpr int kViewShown = 0;         // left with Escape (or nothing shown, no memory)
inline constexpr int kViewBadArguments = 1;  // rectangle off the screen, buffer below 8192
inline constexpr int kViewCannotOpen = 2;    // the file cannot be opened or its size read
inline constexpr int kViewNoBufferMemory = 3;

// Shows every view file not yet shown nor left out, in list order, each once over the whole
// installation. A file named through the marker of a destination the user did not choose is
// never shown.
// Each goes to the front end's show_view_file.
void show_view_files(EntryList<ViewItem>& views, EntryList<DestinationEntry>& destinations,
                     const RunState& run);

// The view window on the screen: the file in a framed window until Escape.
void show_view_window(const std::string& file);

// Shows the file (a DOS path) in the screen rectangle from (left, top) to (right, bottom),
// inclusive, in the colours given, reading it through a buffer of buffer_size bytes, until the
// user presses Escape; what lay under the rectangle comes back afterwards.
int view_text_file(const std::string& name, int left, int top, int right, int bottom,
                   int foreground, int background, std::size_t buffer_size);

}  // namespace wf
