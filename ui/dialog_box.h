// Building blocks the installer's boxes share: a centred box with its shadow, wrapped and
// centred text, and the one-row bar menus of catalogue texts.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace wf {

// Opens a box of rows x columns (borders included), centred on both axes, with its shadow.
int open_box(int rows, int columns, uint8_t attribute);

// Gives the active window its shadow in the scheme's shadow colour.
void add_box_shadow();

// Makes the window active and closes it; a window that did not open (handle -1) is left
// alone, so that no other window is closed in its place.
void close_window_handle(int handle);

// Message text wrapped from the start of an interior row of the active window.
void print_wrapped_from(int row, const std::string& text);

// Centred on the row; a text wider than the interior is cut at the edge instead of left out.
void print_centered_or_cut(int row, uint8_t attribute, const std::string& text);

// The separator of a box: over the whole interior, joining both side borders.
void draw_box_separator(int row, uint8_t attribute);

struct MenuChoice {
    int message;  // catalogue index of the item's text
    int col;
    int tag;
};

// A one-row bar menu of catalogue texts on row of the active window, each chosen at once by
// the letter after its leading blank. Returns the tag chosen, 0 for Escape.
int run_choice_menu(int row, std::initializer_list<MenuChoice> choices, int initial_tag,
                    uint8_t attribute);

}  // namespace wf
