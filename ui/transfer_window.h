// The transfer's two windows on the screen: the title with the disk's name, and the log window
// below it, which stays active for the log's lines and the archive engine's output.
#pragma once

#include <string>

namespace wf {

void open_transfer_windows(const std::string& title);
void close_transfer_windows();
// Text for the log window as it comes (a line may come in pieces).
void print_transfer_text(const std::string& text);

}  // namespace wf
