// The journal's lines: fields with any bytes survive the round trip, and a journal cut short by
// a kill, or holding records this version does not know, reads as far as it is whole.
#include "journal/journal_format.h"

#include <gtest/gtest.h>

namespace wf {
namespace {

TEST(JournalFormat, FieldsKeepEveryByte) {
    const std::string texts[] = {"",
                                 "plain",
                                 "two words",
                                 "100%",
                                 "line\nend\r",
                                 "tab\there",
                                 std::string("nul\0byte", 8),
                                 "\x7F\xFF\xC3\xA9",
                                 "%41"};
    for (const std::string& text : texts) {
        const std::string field = encode_journal_field(text);
        EXPECT_EQ(field.find_first_of(" \n\r\t"), std::string::npos) << field;
        EXPECT_EQ(decode_journal_field(field), text) << field;
    }
    EXPECT_EQ(journal_line("create", {"3", "/c/MY FILE"}), "create 3 /c/MY%20FILE\n");
}

TEST(JournalFormat, ReadsWhatIsWholeAndSkipsTheRest) {
    const std::string text = std::string(kJournalMagic) +
                             "\n"
                             "run 20261218-214005 1797630005 77\n"
                             "banner Star%20Chart\n"
                             "drive C /c\n"
                             "dir-time 1 /c 1797630000123456789\n"
                             "mkdir 2 /c/APP\n"
                             "a-record-of-a-later-version 9 x\n"
                             "replace 3 /c/OLD.TXT 11 760000000000000000 444\n"
                             "replace 4 /c/BAD.TXT eleven 0 644\n"
                             "written /c/OLD.TXT 12 1797630001000000000\n"
                             "undone 3\n"
                             "create 5 /c/APP/CUT";  // the kill came in the middle of a line
    RunJournal journal;
    ASSERT_TRUE(parse_run_journal(text, journal));
    EXPECT_EQ(journal.id, "20261218-214005");
    EXPECT_EQ(journal.start_time, 1797630005);
    EXPECT_EQ(journal.banner, "Star Chart");
    EXPECT_EQ(journal.drives.at('C'), "/c");
    ASSERT_EQ(journal.changes.size(), 3u);
    EXPECT_EQ(journal.changes[0].kind, ChangeKind::DirectoryTime);
    EXPECT_EQ(journal.changes[0].mtime_ns, 1797630000123456789);
    EXPECT_EQ(journal.changes[2].kind, ChangeKind::ReplacedFile);
    EXPECT_EQ(journal.changes[2].size, 11u);
    EXPECT_EQ(journal.changes[2].mode, 0444u);
    EXPECT_EQ(journal.last_sequence, 3);
    EXPECT_EQ(journal.written.at("/c/OLD.TXT"), (FileFingerprint{12, 1797630001000000000}));
    EXPECT_EQ(journal.settled, std::set<long>{3});
    EXPECT_EQ(journal.ending, RunEnding::None);
    EXPECT_FALSE(parse_run_journal("not a journal\n", journal));

    // A killed run leaves the unused end of its reserved space as NULs, with a cut record in
    // front of them; the undo's records come after.
    const std::string killed = std::string(kJournalMagic) + "\ncreate 1 /c/A\ncreate 2 /c/B" +
                               std::string(300, '\0') + "undo undo 1797630100\nundone 1\n";
    ASSERT_TRUE(parse_run_journal(killed, journal));
    EXPECT_EQ(journal.changes.size(), 1u);
    EXPECT_TRUE(journal.undo_started);
    EXPECT_EQ(journal.settled, std::set<long>{1});
}

}  // namespace
}  // namespace wf
