#include "script/text.h"

#include <gtest/gtest.h>

namespace wf {
namespace {

TEST(TextHelpers, FindIgnoresCaseOfAsciiLettersOnly) {
    EXPECT_EQ(find_text_nocase("SET PATH=C:\\DOS", "path"), 4u);
    EXPECT_EQ(find_text_nocase("files=20", "FILES="), 0u);
    EXPECT_EQ(find_text_nocase("abc", ""), 0u);
    EXPECT_EQ(find_text_nocase("abc", "abcd"), std::string::npos);
    // 0x84 (a umlaut) and 0x8E (A umlaut) are different characters to these routines.
    EXPECT_EQ(find_text_nocase("\x84", "\x8E"), std::string::npos);
}

TEST(TextHelpers, ReplaceChangesTheFirstMatchOnly) {
    std::string text = "path=a;PATH=b";
    EXPECT_EQ(replace_text_nocase(text, "PATH", "Path"), 0u);
    EXPECT_EQ(text, "Path=a;PATH=b");
    EXPECT_EQ(replace_text_nocase(text, "xyz", "q"), std::string::npos);
    EXPECT_EQ(text, "Path=a;PATH=b");
}

TEST(TextHelpers, InsertClampsThePosition) {
    std::string text = "C:\\DOS";
    insert_text(text, 3, "NEW;");
    EXPECT_EQ(text, "C:\\NEW;DOS");
    insert_text(text, 99, ";END");
    EXPECT_EQ(text, "C:\\NEW;DOS;END");
}

TEST(TextHelpers, TrimRemovesEveryCodeBelow33) {
    std::string text = "FILES=20 \t\r\n\x07";
    trim_trailing_blanks(text);
    EXPECT_EQ(text, "FILES=20");
    std::string blanks = "   ";
    trim_trailing_blanks(blanks);
    EXPECT_EQ(blanks, "");
    EXPECT_EQ(upper_case_char('q'), 'Q');
    EXPECT_EQ(upper_case_char('\x84'), '\x8E');  // ä to Ä
    EXPECT_EQ(upper_case_char('\x82'), '\x90');  // é to É
    EXPECT_EQ(upper_case_char('\x85'), 'A');     // à to A
    EXPECT_EQ(upper_case_char('\xE1'), '\xE1');  // ß has no capital
    EXPECT_EQ(upper_case_ascii('\x84'), '\x84');
    // Comparisons ignore case for a to z only: an accented letter never equals a plain one.
    EXPECT_EQ(find_text_nocase("FILè", "FILE"), std::string::npos);
    EXPECT_EQ(upper_case_char('1'), '1');
}

}  // namespace
}  // namespace wf
