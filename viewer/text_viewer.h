// The text viewer: the view window of a VIEW file, and the general routine that shows a text
// file in a rectangle of the screen until Escape.
#pragma once

#include <cstddef>
#include <string>

namespace wf {

// Results of view_text_file.
inline constexpr int kViewShown = 0;         // left with Escape (or nothing shown, no memory)
inline constexpr int kViewBadArguments = 1;  // rectangle off the screen, buffer below 8192
inline constexpr int kViewCannotOpen = 2;    // the file cannot be opened or its size read
inline constexpr int kViewNoBufferMemory = 3;

// The view window on the screen: the file in a framed window until Escape.
void show_view_window(const std::string& file);

// Shows the file (a DOS path) in the screen rectangle from (left, top) to (right, bottom),
// inclusive, in the colours given, reading it through a buffer of buffer_size bytes, until the
// user presses Escape; what lay under the rectangle comes back afterwards.
int view_text_file(const std::string& name, int left, int top, int right, int bottom,
                   int foreground, int background, std::size_t buffer_size);

}  // namespace wf
