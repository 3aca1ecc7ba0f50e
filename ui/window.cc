// Placeholder bodies so that callers link; the real services follow.
#include "ui/window.h"

namespace wf {

int last_error() { return 0; }
int init_text_windows() { return 0; }
int init_text_windows_headless(int, int) { return 0; }
void feed_keys(const std::vector<int>&) {}
void shutdown_text_windows() {}
void suspend_text_windows() {}
void resume_text_windows() {}
int screen_rows() { return 25; }
int screen_columns() { return 80; }
bool terminal_is_monochrome() { return false; }
int open_window(int, int, int, int, int, uint8_t, uint8_t) { return 0; }
int open_window_centered(int, int, int, int, int, int, uint8_t, uint8_t) { return 0; }
int close_window() { return 0; }
int activate_window(int) { return 0; }
int set_window_shadow(bool, uint8_t) { return 0; }
int set_border_style(int) { return 0; }
int set_border_title(const std::string&, int, int, uint8_t) { return 0; }
WindowInfo active_window_info() { return {}; }
int print_at(int, int, uint8_t, const std::string&) { return 0; }
int print_centered(int, uint8_t, const std::string&) { return 0; }
int move_cursor(int, int) { return 0; }
int print_centered_line(const std::string&) { return 0; }
int print_wrapped(const std::string&) { return 0; }
int print_formatted(const char*, ...) { return 0; }
int draw_separator(int, int, int, int, uint8_t) { return 0; }
int clear_screen(uint8_t) { return 0; }
int print_on_screen(int, int, uint8_t, const std::string&) { return 0; }
int save_screen() { return 0; }
int restore_screen() { return 0; }
ScreenCell screen_cell(int, int) { return {}; }
int begin_menu(int) { return 0; }
int add_menu_item(int, int, const std::string&, char, int) { return 0; }
int end_menu(int, int, uint8_t, uint8_t, uint8_t, uint8_t) { return 0; }
int run_menu() { return 0; }
int begin_form(uint8_t, uint8_t, int) { return 0; }
int add_field(int, int, std::string&, const std::string&, unsigned, int, FieldValidator) { return 0; }
int set_field_hooks(FieldHook, FieldHook) { return 0; }
int set_form_key_hooks(FormKeyReader, int*) { return 0; }
int read_form(int) { return 0; }
int current_field_tag() { return 0; }
std::string current_field_text() { return {}; }
void mark_current_field() {}
int get_key() { return kKeyEscape; }
int hide_cursor() { return 0; }
int show_cursor() { return 0; }

}  // namespace wf
