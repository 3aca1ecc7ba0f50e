// Data-entry forms: fields at cells of the active window, each with a picture that admits
// characters position by position, edited in place and stored when the form is completed.
#include <algorithm>
#include <string_view>
#include <vector>

#include "ui/window.h"
#include "ui/window_state.h"

namespace wf {

using namespace window_internal;

namespace {

enum class Slot : uint8_t {
    Letter,    // A
    FileName,  // F
    Set,       // <...>
};

struct PicturePosition {
    Slot kind = Slot::Letter;
    std::string set;
};

// Turns a picture into one entry per cell: "AF<xy>" gives three positions, the last admitting x or
// y. On failure, positions may hold a partial result, which add_field drops with its local field.
bool parse_picture(const std::string& picture, std::vector<PicturePosition>& positions) {
    for (size_t i = 0; i < picture.size(); ++i) {
        char c = picture[i];
        if (c == 'A' || c == 'a') {
            positions.push_back({Slot::Letter, {}});
        } else if (c == 'F' || c == 'f') {
            positions.push_back({Slot::FileName, {}});
        } else if (c == '<') {
            size_t close = picture.find('>', i + 2);  // the first character may itself be '>'
            if (close == std::string::npos) return false;
            positions.push_back({Slot::Set, picture.substr(i + 1, close - i - 1)});
            i = close;
        } else {
            return false;
        }
    }
    // An empty picture is refused, so a field is at least one cell wide; type looks up the picture
    // at the cursor and relies on that.
    return !positions.empty();
}

// Takes an unsigned byte so that values from 0x80 up pass the comparison with the blank. Blanks,
// control characters and 0x7F are refused, while '.', ':' and '\' pass.
bool is_file_name_char(uint8_t c) {
    constexpr std::string_view kExcluded = "*?;,=+<>|/[]\"";
    return c > ' ' && c != 0x7F && kExcluded.find(static_cast<char>(c)) == std::string::npos;
}

bool admits(const PicturePosition& position, uint8_t c) {
    switch (position.kind) {
        case Slot::Letter:
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        case Slot::FileName:
            return is_file_name_char(c);
        case Slot::Set:
            return position.set.find(static_cast<char>(c)) != std::string::npos;
    }
    return false;
}

struct Field {
    int row = 0;
    int col = 0;
    // Points at the caller's string, which must outlive the readings of the form; only finish
    // writes to it.
    std::string* buffer = nullptr;
    std::vector<PicturePosition> picture;
    unsigned flags = 0;
    int tag = 0;
    FieldValidator validator;
    FieldHook on_enter;
    FieldHook on_leave;
    std::string text;  // as edited, always as wide as the picture
    bool changed = false;

    int width() const { return static_cast<int>(picture.size()); }
    bool is(unsigned flag) const { return (flags & flag) != 0; }
    // Gives the value as the validator and the buffer receive it, leaving text at full width: "d
    // " in an upper-case, trimmed field becomes "D".
    std::string stored() const {
        std::string result = text;
        if (is(kFieldUpperCase))
            for (char& c : result) c = upper_case_char(c);
        if (is(kFieldTrimmed)) trim_trailing_blanks(result);
        return result;
    }
    bool blank() const { return text.find_first_not_of(' ') == std::string::npos; }
};

struct Form {
    bool begun = false;
    uint8_t field_attribute = 0x07;
    uint8_t edit_attribute = 0x70;
    int capacity = 0;
    std::vector<Field> fields;
    FormKeyReader reader;
    int* last_key = nullptr;
    // While it is read:
    int window = 0;
    int current = 0;
    int position = 0;
    bool insert_mode = false;
};

Form& pending_form() {
    static Form instance;
    return instance;
}

// Forms being read, innermost last (a hook may read a form of its own).
std::vector<Form*>& running_forms() {
    static std::vector<Form*> instance;
    return instance;
}

// Runs one reading. Construction puts the form on top of running_forms and destruction takes it
// off, so however run returns, an outer form is again the one that current_field_tag sees.
class FormReading {
  public:
    explicit FormReading(Form& form) : form_(form), cursor_was_hidden_(kit().cursor_hidden) {
        running_forms().push_back(&form_);
        show_cursor();
    }
    ~FormReading() {
        running_forms().pop_back();
        if (cursor_was_hidden_) hide_cursor();
    }
    FormReading(const FormReading&) = delete;
    FormReading& operator=(const FormReading&) = delete;

    int run(int start);

  private:
    Field& current() { return form_.fields[static_cast<size_t>(form_.current)]; }
    int count() const { return static_cast<int>(form_.fields.size()); }
    bool editable(int index) const {
        return !form_.fields[static_cast<size_t>(index)].is(kFieldProtected);
    }
    // The next editable field in the direction, wrapping; the same one when there is no other.
    int neighbour(int from, int direction) const;

    // Hooks and validators may open or activate other windows, so the form's own window is made
    // active again after such a call, before the form draws.
    void back_to_window() { activate_window(form_.window); }
    void draw(const Field& field, uint8_t attribute) {
        // The field being edited is the selection where the form gives it a highlight.
        if (attribute == form_.edit_attribute && attribute != form_.field_attribute)
            print_selection(field.row, field.col, attribute, field.text);
        else
            print_at(field.row, field.col, attribute, field.text);
    }
    void place_cursor() { move_cursor(current().row, current().col + form_.position); }
    void enter(int index);
    void leave();
    // Validates the current field when it changed; false keeps the cursor at its start.
    bool accept_current();
    bool move_to(int index);
    void type(uint8_t character);
    // True when every field passes; otherwise the cursor is on the first that does not.
    bool check_all();
    int finish();
    int abandon();

    Form& form_;
    bool cursor_was_hidden_;
};

// Counting up to count lets the search end on from itself. Adding count keeps the remainder from
// going negative: one step back from 0 among 3 fields gives -1 % 3 = -1, then 2.
int FormReading::neighbour(int from, int direction) const {
    for (int i = 1; i <= count(); ++i) {
        int candidate = ((from + direction * i) % count() + count()) % count();
        if (editable(candidate)) return candidate;
    }
    return from;
}

// current is set before the hook runs, so that current_field_tag and mark_current_field, called
// from the hook, reach the new field.
void FormReading::enter(int index) {
    form_.current = index;
    form_.position = 0;
    if (current().on_enter) {
        current().on_enter();
        back_to_window();
    }
    draw(current(), form_.edit_attribute);
    place_cursor();
}

void FormReading::leave() {
    draw(current(), form_.field_attribute);
    if (current().on_leave) {
        current().on_leave();
        back_to_window();
    }
}

// A verdict of 0 accepts. changed stays set after that, so check_all validates the field once more
// when the form completes.
bool FormReading::accept_current() {
    Field& field = current();
    if (!field.changed || !field.validator) return true;
    int verdict = field.validator(field.stored());
    back_to_window();
    if (verdict == 0) return true;
    form_.position = 0;
    draw(field, form_.edit_attribute);
    place_cursor();
    return false;
}

bool FormReading::move_to(int index) {
    if (!accept_current()) return false;
    // With a single editable field both neighbours are that field; the move then counts as done
    // without running its hooks.
    if (index == form_.current) return true;
    leave();
    enter(index);
    return true;
}

void FormReading::type(uint8_t character) {
    Field& field = current();
    if (field.is(kFieldUpperCase))
        character = static_cast<uint8_t>(upper_case_char(static_cast<char>(character)));
    if (!admits(field.picture[static_cast<size_t>(form_.position)], character)) {
        terminal_beep();
        return;
    }
    auto at = static_cast<size_t>(form_.position);
    if (form_.insert_mode) {
        field.text.insert(at, 1, static_cast<char>(character));
        field.text.resize(static_cast<size_t>(field.width()));
    } else {
        field.text[at] = static_cast<char>(character);
    }
    field.changed = true;
    if (form_.position + 1 < field.width()) ++form_.position;
    draw(field, form_.edit_attribute);
    place_cursor();
}

// The first pass runs the validators of changed fields, the second looks for blank required
// fields, changed or not. Validators run here while the cursor's field is still current, so
// current_field_tag need not name the field being checked.
bool FormReading::check_all() {
    // Uses leave and enter rather than move_to, which would validate the current field first and
    // could refuse to go. Its false becomes the result of check_all.
    auto go_to = [&](int index) {
        if (index != form_.current) {
            leave();
            enter(index);
        } else {
            form_.position = 0;
            place_cursor();
        }
        return false;
    };
    for (int i = 0; i < count(); ++i) {
        Field& field = form_.fields[static_cast<size_t>(i)];
        if (!editable(i) || !field.changed || !field.validator) continue;
        int verdict = field.validator(field.stored());
        back_to_window();
        if (verdict != 0) return go_to(i);
    }
    for (int i = 0; i < count(); ++i) {
        Field& field = form_.fields[static_cast<size_t>(i)];
        if (editable(i) && field.is(kFieldRequired) && field.blank()) {
            terminal_beep();
            return go_to(i);
        }
    }
    return true;
}

// Stores the protected and untouched fields too, so an untrimmed "ab" in a four-cell field comes
// back as "ab  ". The on_leave hook runs before the buffers are written.
int FormReading::finish() {
    int tag = current().tag;
    leave();
    for (Field& field : form_.fields) {
        *field.buffer = field.stored();
        draw(field, form_.field_attribute);
    }
    return tag;
}

// Leaves the buffers alone and shows the fields from them again. Nothing is validated, but the
// on_leave hook still runs.
int FormReading::abandon() {
    leave();
    for (Field& field : form_.fields) {
        field.text = *field.buffer;
        field.text.resize(static_cast<size_t>(field.width()), ' ');
        draw(field, form_.field_attribute);
    }
    return fail(kWindowErrorEscape);
}

int FormReading::run(int start) {
    // A start out of range falls back to field 0, and a protected one moves on to the next
    // editable field. When all are protected, neighbour hands back its argument and the reading is
    // refused.
    if (start < 0 || start >= count()) start = 0;
    int first = editable(start) ? start : neighbour(start, 1);
    if (!editable(first)) return fail(kWindowErrorBadArgument);
    for (Field& field : form_.fields) {
        field.text = field.buffer->substr(0, static_cast<size_t>(field.width()));
        field.text.resize(static_cast<size_t>(field.width()), ' ');
        // Cleared for all fields before the first enter, so a mark set by that field's on_enter
        // hook survives.
        field.changed = false;
        draw(field, form_.field_attribute);
    }
    enter(first);
    for (;;) {
        int key = form_.reader ? form_.reader() : get_key();
        // Recorded before the key is acted on, so hooks and validators can look at it; afterwards
        // it holds the key that ended the reading.
        if (form_.last_key != nullptr) *form_.last_key = key;
        if (key < 0) return -1;
        Field& field = current();
        int next = neighbour(form_.current, 1);
        int previous = neighbour(form_.current, -1);
        switch (key) {
            case kKeyEscape:
                return abandon();
            case kKeyCtrlEnter:
                if (check_all()) return finish();
                continue;
            case kKeyEnter:
                // neighbour wraps, so a next that is not greater means the last editable field.
                // With fields 0 to 2 and 1 protected, Enter on 0 goes to 2, and Enter on 2
                // completes the form.
                if (next <= form_.current) {
                    if (check_all()) return finish();
                } else {
                    move_to(next);
                }
                continue;
            case kKeyTab:
            case kKeyDown:
                move_to(next);
                continue;
            case kKeyShiftTab:
            case kKeyUp:
                move_to(previous);
                continue;
            case kKeyLeft:
                if (form_.position > 0) {
                    --form_.position;
                } else if (!field.is(kFieldKeepInside)) {
                    // enter puts the cursor on the first cell; arriving from the right it belongs
                    // on the last.
                    if (move_to(previous)) form_.position = current().width() - 1;
                }
                place_cursor();
                continue;
            case kKeyRight:
                if (form_.position + 1 < field.width()) {
                    ++form_.position;
                } else if (!field.is(kFieldKeepInside)) {
                    move_to(next);
                }
                place_cursor();
                continue;
            case kKeyHome:
                form_.position = 0;
                place_cursor();
                continue;
            case kKeyEnd: {
                std::string used = field.text;
                trim_trailing_blanks(used);
                // "AB" in a six-cell field puts the cursor at 2, just past the text; a full
                // five-cell field gives 4, its last cell.
                form_.position = std::min(static_cast<int>(used.size()), field.width() - 1);
                place_cursor();
                continue;
            }
            case kKeyInsert:
                form_.insert_mode = !form_.insert_mode;
                continue;
            case kKeyBackspace:
            case kKeyDelete:
                if (key == kKeyBackspace) {
                    if (form_.position == 0) continue;
                    --form_.position;
                }
                field.text.erase(static_cast<size_t>(form_.position), 1);
                // The added blank restores the width: deleting the second character of "ABCDE"
                // leaves "ACDE ".
                field.text.push_back(' ');
                field.changed = true;
                draw(field, form_.edit_attribute);
                place_cursor();
                continue;
            default:
                break;
        }
        uint8_t character = key_char(key);
        // Only keys without a case above get here. 0xE0 with a scan code marks a cursor-block key
        // and is not typed; without one it is an ordinary character. A character of 0 types
        // nothing.
        bool cursor_block = character == 0xE0 && key_scan(key) != 0;
        if (character != 0 && !cursor_block) type(character);
    }
}

}  // namespace

// Drops the fields, hooks and key reader of the previous form. A count below 1 is refused and
// leaves that form as it was.
int begin_form(uint8_t field_attribute, uint8_t edit_attribute, int count) {
    if (count <= 0) return fail(kWindowErrorBadArgument);
    Form& form = pending_form();
    form = Form{};
    form.begun = true;
    form.field_attribute = field_attribute;
    form.edit_attribute = edit_attribute;
    form.capacity = count;
    return 0;
}

int add_field(int row, int col, std::string& buffer, const std::string& picture, unsigned flags,
              int tag, FieldValidator validator) {
    Form& form = pending_form();
    if (!form.begun || static_cast<int>(form.fields.size()) >= form.capacity)
        return fail(kWindowErrorBadArgument);
    Field field;
    if (!parse_picture(picture, field.picture)) return fail(kWindowErrorBadArgument);
    field.row = row;
    field.col = col;
    field.buffer = &buffer;
    field.flags = flags;
    field.tag = tag;
    field.validator = std::move(validator);
    form.fields.push_back(std::move(field));
    return 0;
}

// Applies to the field added last, so it must follow that field's add_field; both hooks are
// replaced together.
int set_field_hooks(FieldHook on_enter, FieldHook on_leave) {
    Form& form = pending_form();
    if (form.fields.empty()) return fail(kWindowErrorBadArgument);
    form.fields.back().on_enter = std::move(on_enter);
    form.fields.back().on_leave = std::move(on_leave);
    return 0;
}

int set_form_key_hooks(FormKeyReader reader, int* last_key) {
    Form& form = pending_form();
    if (!form.begun) return fail(kWindowErrorBadArgument);
    form.reader = std::move(reader);
    form.last_key = last_key;
    return 0;
}

int read_form(int start) {
    Window* window = active_window();
    if (window == nullptr) return fail(kWindowErrorNoWindow);
    // A copy: the same form may be read again, from the buffers as they are then.
    Form form = pending_form();
    if (form.fields.empty()) return fail(kWindowErrorBadArgument);
    // The window active at the call stays the form's for the whole reading, whatever hooks
    // activate meanwhile.
    form.window = window->handle;
    FormReading reading(form);
    return reading.run(start);
}

// Answers for the innermost form being read. It gives 0 when there is none, so a field tagged 0
// cannot be told from that.
int current_field_tag() {
    if (running_forms().empty()) return 0;
    const Form& form = *running_forms().back();
    return form.fields[static_cast<size_t>(form.current)].tag;
}

std::string current_field_text() {
    if (running_forms().empty()) return {};
    const Form& form = *running_forms().back();
    return form.fields[static_cast<size_t>(form.current)].text;
}

// Makes the validator run for a field that was not edited, for example when called from its
// on_enter hook.
void mark_current_field() {
    if (running_forms().empty()) return;
    Form& form = *running_forms().back();
    form.fields[static_cast<size_t>(form.current)].changed = true;
}

}  // namespace wf
