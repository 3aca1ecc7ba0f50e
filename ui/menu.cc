// Bar menus: items at given cells of the active window, a bar that moves over them.
#include <algorithm>
#include <vector>

#include "ui/window.h"
#include "ui/window_state.h"

namespace wf {

using namespace window_internal;

namespace {

// A tag of 0 makes an item unselectable, which leaves 0 free for run_menu to return on Escape. A
// quick of 0 means the item has no quick letter.
struct MenuItem {
    int row = 0;
    int col = 0;
    std::string text;
    char quick = 0;
    int tag = 0;
};

// Filled in a fixed order: begin_menu, add_menu_item, end_menu, run_menu. While ended is false
// items may be added but the menu cannot run; once it is true the reverse holds. selected is an
// index into items, not a tag, and is meaningful only after end_menu.
struct Menu {
    int capacity = 0;
    bool ended = false;
    std::vector<MenuItem> items;
    int selected = 0;
    int window = 0;  // where end_menu drew it
    int kind = kMenuHorizontal;
    uint8_t text_attribute = 0x07;
    uint8_t quick_attribute = 0x07;
    uint8_t unselectable_attribute = 0x07;
    uint8_t bar_attribute = 0x70;
};

// All the functions here share this one menu, so a new begin_menu discards the items of the one
// before it.
Menu& menu() {
    static Menu instance;
    return instance;
}

bool selectable(const MenuItem& item) { return item.tag != 0; }

void draw_item(const Menu& m, size_t index) {
    const MenuItem& item = m.items[index];
    bool on_bar = static_cast<int>(index) == m.selected;
    uint8_t attribute = on_bar             ? m.bar_attribute
                        : selectable(item) ? m.text_attribute
                                           : m.unselectable_attribute;
    // The item under the bar is drawn in one attribute, without its quick letter picked out.
    if (on_bar) {
        print_selection(item.row, item.col, attribute, item.text);
        return;
    }
    print_at(item.row, item.col, attribute, item.text);
    if (!selectable(item) || item.quick == 0) return;
    // The first match in either case is highlighted: 'y' in " Yes " is found at offset 1. A quick
    // letter that is not in the text still works in run_menu but is not highlighted.
    size_t quick = find_text_nocase(item.text, std::string(1, item.quick));
    if (quick != std::string::npos)
        print_at(item.row, item.col + static_cast<int>(quick), m.quick_attribute,
                 item.text.substr(quick, 1));
}

// The cursor goes to the selected item's first letter, where a screen reader reads it.
void draw_menu(const Menu& m) {
    // Redrawing every item also takes the bar off the one selected before.
    for (size_t i = 0; i < m.items.size(); ++i) draw_item(m, i);
    const MenuItem& item = m.items[static_cast<size_t>(m.selected)];
    // With " Yes " at column 26 the cursor goes to column 27; an all-blank text leaves it on the
    // item's own column.
    size_t first = item.text.find_first_not_of(' ');
    move_cursor(item.row, item.col + static_cast<int>(first == std::string::npos ? 0 : first));
}

// The next selectable item in the direction, wrapping around.
int step(const Menu& m, int from, int direction) {
    int count = static_cast<int>(m.items.size());
    for (int i = 1; i <= count; ++i) {
        // The remainder of a negative number is negative in C++, hence the added count: with 3
        // items, from 0 backwards gives -1 % 3 = -1, then 2. The last round, i == count, arrives
        // back at from itself.
        int candidate = ((from + direction * i) % count + count) % count;
        if (selectable(m.items[static_cast<size_t>(candidate)])) return candidate;
    }
    return from;
}

}  // namespace

int begin_menu(int count) {
    if (count <= 0) return fail(kWindowErrorBadArgument);
    // Starting afresh also resets ended, so run_menu refuses until the next end_menu. A bad count
    // returns earlier and leaves the old menu as it was.
    menu() = Menu{};
    menu().capacity = count;
    return 0;
}

int add_menu_item(int row, int col, const std::string& text, char quick_character, int tag) {
    Menu& m = menu();
    // The capacity is only an upper limit; end_menu accepts fewer items.
    if (m.ended || static_cast<int>(m.items.size()) >= m.capacity)
        return fail(kWindowErrorBadArgument);
    m.items.push_back({row, col, text, quick_character, tag});
    return 0;
}

int end_menu(int initial_tag, int kind, uint8_t text_attribute, uint8_t quick_attribute,
             uint8_t unselectable_attribute, uint8_t bar_attribute) {
    Menu& m = menu();
    // Tested before ended is set, so a refused menu can still take items. It also guarantees
    // draw_menu a valid selected index.
    bool any_selectable = std::any_of(m.items.begin(), m.items.end(), selectable);
    if (!any_selectable || active_window() == nullptr) return fail(kWindowErrorBadArgument);
    m.ended = true;
    m.window = active_window()->handle;
    m.kind = kind;
    m.text_attribute = text_attribute;
    m.quick_attribute = quick_attribute;
    m.unselectable_attribute = unselectable_attribute;
    m.bar_attribute = bar_attribute;
    // Starting from -1 makes index 0 the first candidate, so this finds the first selectable item.
    // It stays selected if initial_tag matches none; with duplicate tags the last match wins.
    m.selected = step(m, -1, 1);
    for (size_t i = 0; i < m.items.size(); ++i)
        if (m.items[i].tag == initial_tag && selectable(m.items[i]))
            m.selected = static_cast<int>(i);
    draw_menu(m);
    return 0;
}

int run_menu() {
    Menu& m = menu();
    if (!m.ended) return fail(kWindowErrorBadArgument);
    if (activate_window(m.window) != 0) return -1;
    int previous_key = m.kind == kMenuHorizontal ? kKeyLeft : kKeyUp;
    int next_key = m.kind == kMenuHorizontal ? kKeyRight : kKeyDown;
    draw_menu(m);
    for (;;) {
        int key = get_key();
        if (key < 0) return -1;
        if (key == kKeyEscape) {
            // The 0 returned here is no selectable item's tag, and the error code records that
            // Escape was the cause.
            kit().error = kWindowErrorEscape;
            return 0;
        }
        if (key == kKeyEnter) return m.items[static_cast<size_t>(m.selected)].tag;
        int moved = key == previous_key ? step(m, m.selected, -1)
                    : key == next_key   ? step(m, m.selected, 1)
                                        : m.selected;
        if (moved != m.selected) {
            m.selected = moved;
            draw_menu(m);
            continue;
        }
        char typed = static_cast<char>(key_char(key));
        // Keys without a character are skipped, and so are extended keys, which report 0xE0 with a
        // scan code; a 0xE0 without one counts as typed.
        if (typed == 0 || (key_char(key) == 0xE0 && key_scan(key) != 0)) continue;
        for (size_t i = 0; i < m.items.size(); ++i) {
            const MenuItem& item = m.items[i];
            // A quick letter chooses at once, without Enter; the first item with that letter wins.
            if (selectable(item) && item.quick != 0 &&
                upper_case_ascii(item.quick) == upper_case_ascii(typed)) {
                m.selected = static_cast<int>(i);
                draw_menu(m);
                return item.tag;
            }
        }
    }
}

}  // namespace wf
