// Placeholder bodies so that callers link; the real screens follow.
#include "ui/screens.h"

namespace wf {

void choose_colors(bool, bool) {}
void parse_colors(const std::string&, uint16_t) {}
void draw_installer_screen(const std::vector<std::string>&, bool) {}
void show_welcome(const std::string&, EntryList<TextLine>&) {}
void show_text_pages(EntryList<TextLine>&, int) {}

}  // namespace wf
