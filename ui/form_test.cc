// Forms on an in-memory screen, driven by fed keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/window.h"

namespace wf {
namespace {

std::vector<int> typed(const std::string& text) {
    std::vector<int> keys;
    for (char c : text) keys.push_back(key_for_char(static_cast<uint8_t>(c)));
    return keys;
}

class FormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        init_text_windows_headless(25, 80);
        open_window(5, 4, 12, 74, kBorderSingle, 0x17, 0x17);
    }
    void feed(const std::vector<int>& keys) { feed_keys(keys); }
};

// Each case types into one fresh field and completes the form with Enter.
struct PictureCase {
    const char* name;
    const char* picture;
    unsigned flags;
    const char* initial;
    std::vector<int> keys;
    const char* stored;
};

TEST_F(FormTest, PicturesAndFlagsDecideWhatIsTypedAndStored) {
    const std::string dirname(40, 'F');
    const PictureCase cases[] = {
        {"a letter, upper case", "A", kFieldUpperCase, "C", typed("d"), "D"},
        {"a digit is no letter", "A", 0, "C", typed("5"), "C"},
        {"file-name characters", dirname.c_str(), kFieldTrimmed | kFieldUpperCase, "",
         typed("app\\data.$$$"), "APP\\DATA.$$$"},
        {"forbidden file-name characters are refused", "FFFFFFFF", kFieldTrimmed, "",
         typed("a b*?;,=+<>|/[]\"c"), "abc"},
        {"untrimmed keeps the width", "FFFF", 0, "ab", {}, "ab  "},
        {"a set admits its characters only",
         "<\x07 >",
         0,
         " ",
         {key_for_char('x'), 0x3907},
         "\x07"},
        {"overtype is the default", "FFFFF", kFieldTrimmed, "ABCDE", typed("xy"), "xyCDE"},
        {"insert shifts to the right and drops the last",
         "FFFFF",
         kFieldTrimmed,
         "ABCDE",
         {kKeyInsert, key_for_char('x')},
         "xABCD"},
        {"delete and backspace close the gap",
         "FFFFF",
         kFieldTrimmed,
         "ABCDE",
         {kKeyRight, kKeyDelete, kKeyRight, kKeyBackspace},
         "ADE"},
        {"home and end",
         "FFFFFF",
         kFieldTrimmed,
         "AB",
         {kKeyEnd, key_for_char('C'), kKeyHome, key_for_char('X')},
         "XBC"},
        {"typing stops at the last position", "FF", 0, "", typed("abc"), "ac"},
    };
    for (const PictureCase& c : cases) {
        std::string buffer = c.initial;
        begin_form(0x17, 0x70, 1);
        add_field(0, 0, buffer, c.picture, c.flags, 7, nullptr);
        std::vector<int> keys = c.keys;
        keys.push_back(kKeyEnter);
        feed(keys);
        EXPECT_EQ(read_form(0), 7) << c.name;
        EXPECT_EQ(buffer, c.stored) << c.name;
    }
}

TEST_F(FormTest, MovesBetweenFieldsSkippingProtectedOnes) {
    std::string a = "1", b = "2", c = "3";
    begin_form(0x17, 0x70, 3);
    add_field(0, 0, a, "F", 0, 1, nullptr);
    add_field(1, 0, b, "F", kFieldProtected, 2, nullptr);
    add_field(2, 0, c, "F", 0, 3, nullptr);
    // Tab to the third field, type, Shift-Tab back to the first, type, Down, Enter ends there.
    feed({kKeyTab, key_for_char('z'), kKeyShiftTab, key_for_char('y'), kKeyDown, kKeyEnter});
    EXPECT_EQ(read_form(0), 3);
    EXPECT_EQ(a, "y");
    EXPECT_EQ(b, "2");
    EXPECT_EQ(c, "z");
    // The protected field is shown in the field attribute.
    EXPECT_EQ(screen_cell(7, 5).character, '2');
    EXPECT_EQ(screen_cell(7, 5).attribute, 0x17);
}

TEST_F(FormTest, CtrlEnterCompletesFromAnyFieldAndEscapeRestores) {
    std::string a = "AB", b = "CD";
    begin_form(0x17, 0x70, 2);
    add_field(0, 0, a, "FF", 0, 11, nullptr);
    add_field(1, 0, b, "FF", 0, 12, nullptr);
    feed(typed("xx"));
    feed({kKeyEscape});
    EXPECT_EQ(read_form(0), -1);
    EXPECT_EQ(last_error(), kWindowErrorEscape);
    EXPECT_EQ(a, "AB");
    EXPECT_EQ(screen_cell(6, 5).character, 'A');  // shown as it was
    feed(typed("xx"));
    feed({kKeyCtrlEnter});
    EXPECT_EQ(read_form(0), 11);  // the same form read again
    EXPECT_EQ(a, "xx");
    EXPECT_EQ(b, "CD");
}

TEST_F(FormTest, LeftAndRightLeaveTheFieldUnlessKeptInside) {
    std::string a = "AB", b = "CD", c = "EF";
    begin_form(0x17, 0x70, 3);
    add_field(0, 0, a, "FF", 0, 1, nullptr);
    add_field(1, 0, b, "FF", kFieldKeepInside, 2, nullptr);
    add_field(2, 0, c, "FF", 0, 3, nullptr);
    // Right twice leaves the first field; in the second, Right and Left stay inside.
    feed({kKeyRight, kKeyRight, kKeyRight, kKeyRight, key_for_char('x'), kKeyLeft, kKeyLeft,
          kKeyLeft, key_for_char('y'), kKeyCtrlEnter});
    EXPECT_EQ(read_form(0), 2);
    EXPECT_EQ(b, "yx");
}

TEST_F(FormTest, ValidatorsKeepTheCursorAtTheFieldsStart) {
    std::string drive = "C", dir = "APP";
    std::vector<std::string> checked;
    auto reject_a = [&](const std::string& text) {
        checked.push_back(text);
        return text == "A" ? 1 : 0;
    };
    begin_form(0x17, 0x70, 2);
    add_field(0, 0, drive, "A", kFieldUpperCase | kFieldRequired, 1, reject_a);
    add_field(0, 3, dir, "FFFFFFFF", kFieldTrimmed, 2, nullptr);
    // "a" is refused when leaving: the cursor stays, "d" then replaces it; Enter moves on.
    feed({key_for_char('a'), kKeyEnter, key_for_char('d'), kKeyEnter, kKeyEnter});
    EXPECT_EQ(read_form(0), 2);
    EXPECT_EQ(drive, "D");
    // Refused on leaving, accepted on leaving, and checked once more as the form completes.
    EXPECT_EQ(checked, (std::vector<std::string>{"A", "D", "D"}));
}

TEST_F(FormTest, UntouchedFieldsAreNotValidatedUnlessMarked) {
    std::string a = "A", b = "B";
    int calls = 0;
    auto count = [&](const std::string&) { return ++calls, 0; };
    begin_form(0x17, 0x70, 2);
    add_field(0, 0, a, "A", 0, 1, count);
    add_field(1, 0, b, "A", 0, 2, count);
    set_field_hooks(mark_current_field, nullptr);
    feed({kKeyEnter, kKeyEnter});
    EXPECT_EQ(read_form(0), 2);
    EXPECT_EQ(calls, 1);  // only the marked second field
}

TEST_F(FormTest, RequiredBlankFieldTakesTheCursorBack) {
    std::string drive = "C", dir = "";
    begin_form(0x17, 0x70, 2);
    add_field(0, 0, drive, "A", kFieldRequired, 1, nullptr);
    add_field(0, 3, dir, "FFFF", 0, 2, nullptr);
    // Blank the drive, go on and finish: back to the drive, which must be typed.
    feed({kKeyDelete, kKeyEnter, kKeyEnter, key_for_char('E'), kKeyCtrlEnter});
    EXPECT_EQ(read_form(0), 1);
    EXPECT_EQ(drive, "E");
}

TEST_F(FormTest, HooksSeeTheCurrentTagAndTheKeyReaderTranslates) {
    std::string marks[2] = {" ", " "};
    std::vector<std::string> events;
    int last = 0;
    begin_form(0x17, 0x17, 2);
    for (int i = 0; i < 2; ++i) {
        add_field(i, 8, marks[i], "<\x07 >", 0, 2 * i + 1, nullptr);
        set_field_hooks([&] { events.push_back("enter " + std::to_string(current_field_tag())); },
                        [&] { events.push_back("leave " + std::to_string(current_field_tag())); });
    }
    // The spacebar checks a blank field and clears a checked one.
    set_form_key_hooks(
        [] {
            int key = get_key();
            if (key == kKeySpace && current_field_text() == " ") return 0x3907;
            return key;
        },
        &last);
    feed({kKeySpace, kKeyDown, kKeySpace, kKeySpace, kKeyEnter});
    EXPECT_EQ(read_form(0), 3);
    EXPECT_EQ(marks[0], "\x07");
    EXPECT_EQ(marks[1], " ");
    EXPECT_EQ(last, kKeyEnter);
    EXPECT_EQ(events, (std::vector<std::string>{"enter 1", "leave 1", "enter 3", "leave 3"}));
    EXPECT_EQ(current_field_tag(), 0);
}

TEST_F(FormTest, HookWindowsDoNotTakeTheFormsOutput) {
    std::string text = "";
    int popup = 0;
    begin_form(0x17, 0x70, 1);
    add_field(0, 0, text, "FFF", 0, 1, nullptr);
    set_field_hooks([&] { popup = open_window(20, 10, 22, 30, kBorderSingle, 0x17, 0x17); },
                    [&] {
                        activate_window(popup);
                        close_window();
                    });
    feed({key_for_char('q'), kKeyEnter});
    EXPECT_EQ(read_form(0), 1);
    EXPECT_EQ(text, "q  ");                         // not trimmed: as wide as the picture
    EXPECT_EQ(screen_cell(6, 5).character, 'q');    // in the form's window
    EXPECT_EQ(screen_cell(20, 10).character, ' ');  // the pop-up is gone
    EXPECT_EQ(active_window_info().top, 6);
}

TEST_F(FormTest, FieldsShowTheEditAttributeWhileEdited) {
    std::string a = "AB", b = "CD";
    begin_form(0x17, 0x70, 2);
    std::vector<int> seen;  // attributes of both fields at each validation
    add_field(0, 0, a, "FF", 0, 1, [&](const std::string&) {
        seen.push_back(screen_cell(6, 5).attribute);
        seen.push_back(screen_cell(7, 5).attribute);
        return 0;
    });
    add_field(1, 0, b, "FF", 0, 2, nullptr);
    mark_current_field();  // no form is read yet: nothing happens
    feed({key_for_char('x'), kKeyEnter, kKeyEnter});
    EXPECT_EQ(read_form(0), 2);
    // Leaving the first field it is still the edited one; at the end the second is.
    EXPECT_EQ(seen, (std::vector<int>{0x70, 0x17, 0x17, 0x70}));
    EXPECT_EQ(screen_cell(6, 5).attribute, 0x17);
    EXPECT_EQ(screen_cell(7, 5).attribute, 0x17);
}

TEST_F(FormTest, BadDefinitionsAreRefused) {
    std::string buffer;
    EXPECT_EQ(add_field(0, 0, buffer, "F", 0, 1, nullptr), -1);  // no form begun
    begin_form(0x17, 0x70, 1);
    EXPECT_EQ(add_field(0, 0, buffer, "F9", 0, 1, nullptr), -1);
    EXPECT_EQ(add_field(0, 0, buffer, "<ab", 0, 1, nullptr), -1);
    EXPECT_EQ(add_field(0, 0, buffer, "", 0, 1, nullptr), -1);
    EXPECT_EQ(last_error(), kWindowErrorBadArgument);
    EXPECT_EQ(add_field(0, 0, buffer, "F", 0, 1, nullptr), 0);
    EXPECT_EQ(add_field(1, 0, buffer, "F", 0, 2, nullptr), -1);  // beyond the count
}

}  // namespace
}  // namespace wf
