/*
 * Checks the message table and the filling of formats through their public functions. The fixture
 * puts the built-in texts back before and after each of its tests, because the table is shared by
 * the whole process and a replaced message would otherwise show up in a later test. Language files
 * are lists of strings handed over line by line, so nothing is read from disk. The format cases
 * pass their own formats and need no fixture.
 */
#include "script/catalogue.h"

#include <gtest/gtest.h>

#include <vector>

#include "script/fatal_error_testing.h"

namespace wf {
namespace {

class Catalogue : public ::testing::Test {
  protected:
    void SetUp() override { reset_message_catalogue(); }
    void TearDown() override { reset_message_catalogue(); }

    // Returning false once the list is used up plays the end of the file. The reader refers to
    // locals of this function, so it works only during the call.
    static void load(std::vector<std::string> lines) {
        size_t next = 0;
        load_language_file([&](std::string& line) {
            if (next == lines.size()) return false;
            line = lines[next++];
            return true;
        });
    }
};

TEST_F(Catalogue, BuiltInTextsKeepTheirSpacing) {
    EXPECT_EQ(message_text(5), " Yes ");
    EXPECT_EQ(message_text(15), "Bypassing    %s");
    EXPECT_EQ(message_text(83),
              "You cannot specify your distribution diskette  as your destination drive. ");
    EXPECT_EQ(message_text(108),
              "This installation requires, but did not find, DPMI %d.%02d or higher");
    EXPECT_LE(message_text(70).size(), 60u);
    EXPECT_EQ(message_text(-1), "");
    EXPECT_EQ(message_text(kMessageCount), "");
}

TEST_F(Catalogue, BuiltInTextsFitTheirRooms) {
    for (int i = 0; i < kReplaceableMessages; ++i)
        EXPECT_LE(static_cast<int>(message_text(i).size()), message_room(i)) << i;
}

TEST_F(Catalogue, CommentsAndBlankLinesDoNotUseAnIndex) {
    // Three of the seven lines take an index. A semicolon marks a comment only in the first
    // column, so the indented one is text, and message 3 keeping its built-in text shows that
    // nothing more was counted.
    load({"; a comment\n", "\"Fehler beim Lesen\"\n", "\n", "   \n", ",ignored\n", "Einlegen\n",
          "  ;text\n"});
    EXPECT_EQ(message_text(0), "Fehler beim Lesen");
    EXPECT_EQ(message_text(1), "Einlegen");
    EXPECT_EQ(message_text(2), ";text");
    EXPECT_EQ(message_text(3), " Continue ");
}

TEST_F(Catalogue, ContinuationLinesJoinOneMessage) {
    // The pieces have 5, 3 and 5 characters, so the third has room for only two of its letters.
    // The comma inside the quotes is text; the one after them continues the message.
    load({"\"Zero\"\n", "\"One, \",\\\n", "two,\\\n", "three\n", "Four\n"});
    EXPECT_EQ(message_text(0), "Zero");
    EXPECT_EQ(message_text(1), "One, twoth");  // the room of 10 holds the whole message
    EXPECT_EQ(message_text(2), "Four");
}

TEST_F(Catalogue, RoomsCutReplacements) {
    // The two x lines only move the index on to message 2.
    load({"x\n", "x\n", "ABCDEFGHIJKLMNO\n", "\" Weiter \"\n"});
    EXPECT_EQ(message_text(2), "ABCDEFGHIJ");
    EXPECT_EQ(message_text(3), " Weiter ");
}

TEST_F(Catalogue, FullMessageStillEndsAtItsLastContinuation) {
    // Message 1 is full after the first line; the next two lines still belong to it and the
    // one after them replaces message 2.
    load({"x\n", "0123456789AB,\\\n", "more,\\\n", "end\n", "Zeile\n"});
    EXPECT_EQ(message_text(1), "0123456789");
    EXPECT_EQ(message_text(2), "Zeile");
}

TEST_F(Catalogue, StopsBeforeTheFixedMessages) {
    std::vector<std::string> lines(kReplaceableMessages + 3, "T\n");
    load(lines);
    EXPECT_EQ(message_text(103), "T");
    EXPECT_EQ(message_text(104).substr(0, 8), "You will");
}

TEST_F(Catalogue, LastLineWithoutLineEndAndGarbage) {
    // The blank outside quotes is dropped, so five bytes become four, while control and high codes
    // stay. The explicit lengths make the byte counts plain.
    load({std::string("\x01\xFE\x80 \xFF", 5), "last"});
    EXPECT_EQ(message_text(0), std::string("\x01\xFE\x80\xFF", 4));
    EXPECT_EQ(message_text(1), "last");
}

TEST_F(Catalogue, OnErrorReplacesTheAdvice) {
    // Position 8 is just past the comma after the keyword; position 7 in the last call is already
    // the end of the line.
    handle_onerror("ONERROR,\"Call us, we help.\"\n", 8);
    EXPECT_EQ(message_text(kMsgOnError), "Call us, we help.");

    std::string long_line = "ONERROR," + std::string(200, 'a') + "\n";
    handle_onerror(long_line, 8);
    EXPECT_EQ(message_text(kMsgOnError), std::string(149, 'a'));

    EXPECT_FALSE(handle_onerror("ONERROR", 7));
}

TEST(FormatMessage, FillsOnlyTheKnownConversions) {
    struct Case {
        std::string format;
        std::vector<MessageArg> args;
        std::string expected;
    };
    // Conversions left as written take no value: in the %999999999d case the width is over 20, so
    // %5s gets the 1 and "ab" stays unused.
    const Case cases[] = {
        {"Please insert %s and press Enter...",
         {"Disk 2"},
         "Please insert Disk 2 and press Enter..."},
        {"Space available on drive %c: -> %ld",
         {long{'C'}, 123456L},
         "Space available on drive C: -> 123456"},
        {"DPMI %d.%02d or higher", {0L, 9L}, "DPMI 0.09 or higher"},
        {"%d%%", {50L}, "50%"},
        {"%s %n %x %p %.*s", {"a", "b"}, "a %n %x %p %.*s"},
        {"%s and %s", {"one"}, "one and "},
        {"%d is %s", {"text", 7L}, "text is 7"},
        {"%999999999d|%5s|%-3d", {1L, "ab"}, "%999999999d|    1|%-3d"},
        {"trailing %", {}, "trailing %"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_message(c.format, c.args), c.expected) << c.format;
}

}  // namespace
}  // namespace wf
