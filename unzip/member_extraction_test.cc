/*
 * Checks extraction from the outside: archives built in memory are written to a scratch drive as
 * T.ZIP, run through extract_archive, and judged by the result code, the exact text printed and
 * the files left behind. RecordingOutput collects text and questions and supplies prepared
 * answers; variants of it change the drive in mid-run or put the questions among the printed
 * lines. A full disk is played by a child process with a file size limit. The last two tests go
 * below the archive level and drive flush_window and flush_output on a MemberFixture, where block
 * limits and CRC can be counted exactly.
 */
#include "unzip/member_extraction.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include "dos/files.h"
#include "tests/support/host_files.h"
#include "tests/support/test_drive.h"
#include "unzip/memory_streams.h"
#include "unzip/output_names.h"
#include "unzip/test_archive.h"
#include "unzip/zip_archive.h"

namespace wf {
namespace {

using testing::TestArchive;
using testing::TestMember;

// Gives each test its own drive and recorder, so nothing written or printed by one test is seen by
// the next.
class MemberTest : public ::testing::Test {
  protected:
    // Text and questions are cleared first, so a test may run several archives and compare each
    // run by itself. Files on the drive stay, which lets a test prepare what the archive will
    // meet.
    ZipResult run(const TestArchive& archive, OverwritePolicy mode = OverwritePolicy::Replace,
                  ExtractionFlags flags = {}) {
        output.printed.clear();
        output.questions.clear();
        drive.write("T.ZIP", archive.build());
        return extract_archive("T.ZIP", mode, output, flags);
    }

    ScopedTestDrive drive;
    RecordingOutput output;
};

// One member for each reason to reject, and a good one at the end to show that the walk goes on
// after them. Version 21 is the first above the limit of 20.
TEST_F(MemberTest, AcceptsOnlyWhatItCanExtract) {
    TestArchive archive{.members = {
                            {.name = "NEW.TXT", .data = "v", .version_needed = 21},
                            {.name = "HOST2.TXT", .data = "h", .version_host = 2},
                            {.name = "BZIP.TXT", .data = "b", .method = 12, .compressed = "x"},
                            {.name = "SECRET.TXT", .data = "s", .flags = 1},
                            {.name = "OK.TXT", .data = "ok"},
                        }};
    // Skipped members raise the result to a warning though the last one is extracted. HOST2.TXT
    // has no line in the text below, as that rejection is silent.
    EXPECT_EQ(run(archive), ZipResult::warning);
    EXPECT_EQ(output.printed,
              " Skipping: new.txt                 (Unsupported version)\n"
              " Skipping: bzip.txt                (Unsupported method)\n"
              " Skipping: secret.txt              (Encryption not supported)\n"
              " Extracting: ok.txt                 \n");
    EXPECT_EQ(drive.read("ok.txt"), "ok");
    EXPECT_FALSE(std::filesystem::exists(drive.host("host2.txt")));
}

TEST_F(MemberTest, MemberOutcomes) {
    std::string big(70000, 'q');
    // Every seventh byte is replaced by the low byte of its index, so the data is not one long run
    // and a misplaced window would show. At 70000 bytes it is longer than two deflate windows of
    // 32768.
    for (std::size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>(i);
    // The printed text is what the member itself brings; the loop puts the first member's line
    // before it. A bad CRC still leaves the bytes under the member's name, and an unknown method
    // leaves an empty file.
    struct Case {
        const char* what;
        TestMember member;
        ZipResult result;
        std::string printed;
        std::string written;
    } cases[] = {
        {"stored",
         {.name = "README.TXT", .data = "text"},
         ZipResult::ok,
         " Extracting: readme.txt             \n",
         "text"},
        {"deflated over several windows",
         {.name = "BIG.BIN", .data = big, .method = 8},
         ZipResult::ok,
         "  Inflating: big.bin                \n",
         big},
        {"made on Unix keeps its case",
         {.name = "Unix.TXT", .data = "u", .host = 3},
         ZipResult::ok,
         " Extracting: Unix.TXT               \n",
         "u"},
        {"damaged stored data",
         {.name = "BAD.TXT", .data = "damaged", .crc = 0x12345678},
         ZipResult::warning,
         " Extracting: bad.txt                bad.txt               :  Bad CRC dcc8afeb  "
         "(should be 12345678)\n",
         "damaged"},
        {"damaged deflated data",
         {.name = "BAD.BIN", .data = "abc", .method = 8, .compressed = "\xff\xff\xff"},
         ZipResult::warning,
         "  Inflating: bad.bin                bad.bin               :  Bad CRC 00000000  "
         "(should be 352441c2)\n",
         ""},
        {"method 7 in the local header",
         {.name = "SEVEN.TXT", .data = "7", .local_method = 7},
         ZipResult::warning,
         "seven.txt:  Unknown compression method\n",
         ""},
        {"sizes and CRC in a data descriptor",
         {.name = "DESC.BIN", .data = big, .method = 8, .descriptor = true},
         ZipResult::ok,
         "  Inflating: desc.bin               \n",
         big},
        {"name of 90 characters",
         {.name = std::string(90, 'N'), .data = "long", .comment = "c"},
         ZipResult::warning,
         "warning:  filename too long--truncating.\n[ " + std::string(79, 'n') + " ]\n" +
             " Extracting: " + std::string(79, 'n') + " \n",
         "long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new drive for each case, since FIRST is extracted in all of them and must not meet its
        // own earlier copy.
        ScopedTestDrive fresh;
        RecordingOutput out;
        // The name expected on disk: cut to 79 characters and, for members with host 0, in lower
        // case. "Unix.TXT" has host 3 and keeps its letters.
        std::string name = c.member.name.size() > 79 ? std::string(79, 'n') : c.member.name;
        if (c.member.host == 0)
            for (char& ch : name)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // Each member behind another, so that the walk must find it by its offset.
        TestArchive archive{
            .members = {{.name = "FIRST", .data = "1", .comment = "note"}, c.member}, .prefix = ""};
        fresh.write("T.ZIP", archive.build());
        EXPECT_EQ(extract_archive("T.ZIP", OverwritePolicy::Replace, out), c.result);
        // The central directory's name comes first, while the block of members is read.
        std::string walk =
            c.member.name.size() > 79 ? c.printed.substr(0, c.printed.find(" Extracting: ")) : "";
        // For the 90-character name the warning is expected twice, once ahead of the first
        // member's line and once ahead of its own, because the name is read from both headers. For
        // the other cases the walk text is empty.
        EXPECT_EQ(out.printed, walk + " Extracting: first                  \n" + c.printed);
        EXPECT_EQ(fresh.read(name), c.written);
        // Reading a missing file gives an empty string too, so the cases that expect no bytes need
        // this check to prove that the file was made.
        EXPECT_TRUE(std::filesystem::exists(fresh.host(name)));
    }
}

// The two headers disagree about the name, and the local one wins. An empty local name is an error
// and does not fall back to the central one.
TEST_F(MemberTest, TheLocalHeaderNamesTheOutput) {
    TestArchive archive{.members = {{.name = "CENTRAL.TXT", .data = "c", .local_name = "LOCAL.TXT"},
                                    {.name = "NONAME.TXT", .data = "n", .local_name = ""}}};
    // The second member's failure sets the result, yet the first member's file stays.
    EXPECT_EQ(run(archive), ZipResult::archive_error);
    EXPECT_EQ(output.printed,
              " Extracting: local.txt              \n"
              "mapname:  conversion of [] failed\n");
    EXPECT_EQ(drive.read("local.txt"), "c");  // not written again under the name before it
    EXPECT_FALSE(std::filesystem::exists(drive.host("noname.txt")));
}

// Each row sets up an existing f.txt of a given age and runs one member over it, to pin down which
// policy asks, which replaces silently and which bypasses.
TEST_F(MemberTest, OverwritePolicyByOverwritePolicy) {
    TestMember member{.name = "F.TXT", .data = "new"};
    int64_t member_time = packed_time_to_seconds(member.date, member.time);
    enum Age { older, same, odd_second_before, newer };
    auto prepare = [&](Age age) {
        drive.write("f.txt", "old");
        // DOS time stamps count in steps of two seconds, so a file one second before the member
        // must not pass for older: AskIfNewer asks about it, while it replaces the file from an
        // hour before without a word.
        int64_t t = member_time + (age == older               ? -3600
                                   : age == odd_second_before ? -1
                                   : age == newer             ? 3600
                                                              : 0);
        std::filesystem::last_write_time(drive.host("f.txt"),
                                         std::filesystem::file_time_type::clock::from_sys(
                                             std::chrono::sys_seconds(std::chrono::seconds(t))));
    };
    // The answers are the replies waiting for a question, 1 to replace and 0 to keep. They are
    // empty in the rows where no question may come.
    struct Case {
        OverwritePolicy mode;
        Age age;
        std::vector<int> answers;
        bool asked;
        bool replaced;
    } cases[] = {
        {OverwritePolicy::Replace, older, {}, false, true},
        {OverwritePolicy::Replace, newer, {}, false, true},
        {OverwritePolicy::AskIfNewer, older, {}, false, true},
        {OverwritePolicy::AskIfNewer, same, {0}, true, false},
        {OverwritePolicy::AskIfNewer, odd_second_before, {1}, true, true},
        {OverwritePolicy::AskIfNewer, newer, {0}, true, false},
        {OverwritePolicy::Ask, older, {1}, true, true},
        {OverwritePolicy::Ask, newer, {0}, true, false},
        {OverwritePolicy::Keep, older, {}, false, false},
        {OverwritePolicy::Keep, newer, {}, false, false},
    };
    for (const Case& c : cases) {
        // Packs the policy and the age into one number for the failure message: policy 2 with age
        // 3 shows as 23.
        SCOPED_TRACE(static_cast<int>(c.mode) * 10 + c.age);
        prepare(c.age);
        output.overwrite_answers = c.answers;
        // Keeping the old file is no warning, so the result is ok in the bypassed rows as well.
        EXPECT_EQ(run(TestArchive{.members = {member}}, c.mode), ZipResult::ok);
        EXPECT_EQ(drive.read("f.txt"), c.replaced ? "new" : "old");
        EXPECT_EQ(output.questions.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            // The recorder notes a question as the policy's number, a space and the path, so this
            // also checks that the policy in force was passed to the prompt.
            EXPECT_EQ(output.questions[0], std::to_string(static_cast<int>(c.mode)) + " f.txt");
        }
        if (!c.replaced) {
            // The bypass line is the whole text: the method's label must not appear for a member
            // that is not written.
            EXPECT_EQ(output.printed, "  Bypassing: f.txt                  \n");
        }
    }
    // A missing file is always written, even under PROTECT.
    std::filesystem::remove(drive.host("f.txt"));
    EXPECT_EQ(run(TestArchive{.members = {member}}, OverwritePolicy::Keep), ZipResult::ok);
    EXPECT_EQ(drive.read("f.txt"), "new");
}

// In a directory the extraction made, a path is known to be free until the extraction makes or
// writes it: a later member of the same name, in another case, or over a directory made from an
// entry, still finds what is there.
TEST_F(MemberTest, PathsMadeInANewDirectoryAreSeenByLaterMembers) {
    TestArchive archive{.members = {
                            {.name = "NEW/A.TXT", .data = "first", .host = 3},
                            {.name = "NEW/a.txt", .data = "second", .host = 3},
                            {.name = "NEW/SUB/", .data = "", .host = 3},
                            {.name = "NEW/SUB", .data = "file", .host = 3},
                            {.name = "NEW/B.TXT", .data = "b", .host = 3},
                        }};
    // Keep turns a path found taken into a bypass line. If the second NEW/a.txt or the file
    // NEW/SUB were still thought free, the text would show it being extracted.
    EXPECT_EQ(run(archive, OverwritePolicy::Keep), ZipResult::ok);
    EXPECT_EQ(output.printed,
              " Extracting: NEW/A.TXT              \n"
              "  Bypassing: NEW/a.txt              \n"
              "   Creating: NEW/SUB/\n"
              "  Bypassing: NEW/SUB                \n"
              " Extracting: NEW/B.TXT              \n");
    // The first bytes are still there, so the member whose name differs in case alone did not
    // replace the file.
    EXPECT_EQ(drive.read("NEW/A.TXT"), "first");
    EXPECT_TRUE(std::filesystem::is_directory(drive.host("NEW/SUB")));
    EXPECT_EQ(drive.read("NEW/B.TXT"), "b");
}

// Output that changes the destination behind the extraction's back when a line is printed.
class PlantingOutput : public RecordingOutput {
  public:
    void print(const std::string& text) override {
        RecordingOutput::print(text);
        // The text is recorded before the change is made, and the change happens inside the print
        // call, so it falls between a member's label and its data. A later text with the same
        // trigger runs it again, so it must bear repeating.
        if (text.find(trigger) != std::string::npos) plant();
    }
    std::string trigger;
    std::function<void()> plant;
};

// New files finish on another thread (or in line, where it would not pay), yet every line
// comes in the members' order, the same both ways: one whose file cannot take its name (its
// directory removed meanwhile) ends with "cannot create" before the next member's line, a bad
// CRC's lines stay with their member, and a question waits for every file before it (more than
// the finisher holds at a time).
class FinishingThread : public MemberTest, public ::testing::WithParamInterface<int> {
  protected:
    // A parameter of 1 makes files finish on the other thread, 0 in line. The choice is made
    // before the test body starts its extraction.
    void SetUp() override { use_finishing_thread_for_tests(GetParam()); }
    // The setting lies outside the fixture, so it has to be given back or tests run afterwards
    // would inherit it.
    void TearDown() override { use_finishing_thread_for_tests(-1); }
};

INSTANTIATE_TEST_SUITE_P(BothWays, FinishingThread, ::testing::Values(1, 0));

// One archive holds all the kinds of ending: two files that cannot be created, 40 good ones with a
// bad CRC among them, one that needs a question and a last one after it. The expected text is
// built along with the members, so its order is the archive's.
TEST_P(FinishingThread, LinesAndQuestionsKeepTheMembersOrder) {
    class AskingOutput : public PlantingOutput {
      public:
        int ask_overwrite(OverwritePolicy, const std::string& path) override {
            // The question is written into the printed text, where its place among the members'
            // lines can be compared. The answer is to replace.
            printed += "[" + path + "?]";
            return 1;
        }
    } asking;
    asking.trigger = "NEW/B.TXT";
    // Empty, as B.TXT has no name yet: the directory goes, the file cannot take its name.
    asking.plant = [&] { std::filesystem::remove(drive.host("NEW")); };
    drive.write("OLD.TXT", "old");
    auto line = [](const std::string& name) {
        return format_text(" Extracting: %-22s ", name.c_str());
    };
    std::vector<TestMember> members = {{.name = "NEW/B.TXT", .data = "b", .host = 3},
                                       {.name = "NEW/C.TXT", .data = "c", .host = 3}};
    // B has its label, as its file was open before the directory went. C has none: extract_member
    // reports a file it cannot start before the method prints anything.
    std::string expected =
        line("NEW/B.TXT") + "\nNEW/B.TXT:  cannot create\n" + "\nNEW/C.TXT:  cannot create\n";
    for (int i = 0; i < 40; ++i) {
        std::string name = format_text("MANY/F%02d.TXT", i);
        members.push_back({.name = name, .data = name, .host = 3});
        expected += line(name) + "\n";
        if (i == 20) {
            // Without data the CRC comes out as 00000000, which cannot match the one given. It
            // stands after F20, so its two closing lines must come between those of F20 and F21.
            members.push_back({.name = "MANY/BAD.TXT", .host = 3, .crc = 0x12345678});
            expected += line("MANY/BAD.TXT") + format_text("%-22s: ", "MANY/BAD.TXT") +
                        " Bad CRC 00000000  (should be 12345678)\n";
        }
    }
    // OLD.TXT is already on the drive, so under Ask it brings the one question, which must come
    // after the lines of the 41 files before it.
    members.push_back({.name = "OLD.TXT", .data = "new", .host = 3});
    members.push_back({.name = "LAST.TXT", .data = "last", .host = 3});
    expected += "[OLD.TXT?]" + line("OLD.TXT") + "\n" + line("LAST.TXT") + "\n";
    drive.write("T.ZIP", TestArchive{.members = members}.build());
    // The failed files decide the result, though the members after them are extracted.
    EXPECT_EQ(extract_archive("T.ZIP", OverwritePolicy::Ask, asking), ZipResult::output_error);
    EXPECT_EQ(asking.printed, expected);
    EXPECT_FALSE(std::filesystem::exists(drive.host("NEW")));
    EXPECT_EQ(drive.read("MANY/F39.TXT"), "MANY/F39.TXT");
    EXPECT_EQ(drive.read("MANY/BAD.TXT"), "");
    EXPECT_EQ(drive.read("OLD.TXT"), "new");
    // The 40 numbered files and BAD.TXT, with no temporary file left among them.
    EXPECT_EQ(host_names_in(drive.host("MANY")).size(), 41u);
}

// What appears in a directory the extraction made, after it made it, is met as what was there
// before: a link at a member's name is replaced, not followed; a directory swapped for a link
// out of the destination sends nothing through the link (the files go on into the directory
// made, which the extraction holds open).
TEST_F(MemberTest, WhatAppearsInAMadeDirectoryIsCheckedAfterAll) {
    // A directory beside the drive, where a followed link would lead. The process number keeps
    // test runs at the same time apart.
    std::string outside = drive.host("../outside-" + std::to_string(getpid()));
    std::filesystem::create_directory(outside);
    // The two strings at the end tell where B's bytes must be found; an empty one means no bytes
    // at that path. In the second case they have to be under MOVED, the directory's new name.
    struct Case {
        const char* what;
        std::function<void()> plant;
        ZipResult result;
        std::string printed;
        std::string written;  // at NEW/B.TXT
        std::string moved;    // at MOVED/B.TXT
    } cases[] = {
        {"a link at the next name",
         [&] { std::filesystem::create_symlink(drive.host("victim"), drive.host("NEW/B.TXT")); },
         ZipResult::ok, " Extracting: NEW/B.TXT              \n", "b", ""},
        // The directory made is held open from one member to the next: its files follow it,
        // never the link.
        {"the directory now a link out of the destination",
         [&] {
             std::filesystem::rename(drive.host("NEW"), drive.host("MOVED"));
             std::filesystem::create_directory_symlink(outside, drive.host("NEW"));
         },
         ZipResult::ok, " Extracting: NEW/B.TXT              \n", "", "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // NEW must be missing at the start, so that the extraction makes it and takes the paths in
        // it for free. One left from the case before would send B through the ordinary lookup.
        std::filesystem::remove_all(drive.host("NEW"));
        std::filesystem::remove_all(drive.host("MOVED"));
        drive.write("victim", "precious");
        PlantingOutput planting;
        // A's label sets off the change, when NEW already exists and B has not been reached.
        planting.trigger = "NEW/A.TXT";
        planting.plant = c.plant;
        drive.write("T.ZIP", TestArchive{.members = {{.name = "NEW/A.TXT", .data = "a", .host = 3},
                                                     {.name = "NEW/B.TXT", .data = "b", .host = 3}}}
                                 .build());
        EXPECT_EQ(extract_archive("T.ZIP", OverwritePolicy::Replace, planting), c.result);
        EXPECT_EQ(planting.printed, " Extracting: NEW/A.TXT              \n" + c.printed);
        EXPECT_EQ(drive.read("NEW/B.TXT"), c.written);
        EXPECT_EQ(drive.read("MOVED/B.TXT"), c.moved);
        // The link must be gone and its target unchanged, which together show that it was replaced
        // and not written through.
        EXPECT_FALSE(std::filesystem::is_symlink(drive.host("NEW/B.TXT")));
        EXPECT_EQ(drive.read("victim"), "precious");
        // Nothing may have arrived here, under the member's name or a temporary one.
        EXPECT_TRUE(std::filesystem::is_empty(outside));
    }
    std::filesystem::remove_all(outside);
}

// Two runs of one archive: the first replaces a read-only file and ignores the stored attributes,
// the second is asked to keep them.
TEST_F(MemberTest, ReadOnlyFilesAreReplacedAndAttributesKeptOnRequest) {
    drive.write("ro.txt", "old");
    // Replacing needs no write permission on the old file, as the new bytes go to a temporary file
    // that then takes the name.
    std::filesystem::permissions(drive.host("ro.txt"), std::filesystem::perms::owner_read);
    TestArchive archive{
        .members = {{.name = "RO.TXT", .data = "new"},
                    {.name = "KEEP.TXT", .data = "k", .external_attributes = 0x21}}};
    EXPECT_EQ(run(archive), ZipResult::ok);
    EXPECT_EQ(drive.read("ro.txt"), "new");
    unsigned attributes = 0;
    ASSERT_EQ(get_file_attributes("KEEP.TXT", attributes), 0);
    EXPECT_EQ(attributes & kAttrReadOnly, 0u);  // without ATTRIBSAVE
    uint16_t date = 0, time = 0;
    ASSERT_EQ(get_file_time("KEEP.TXT", date, time), 0);
    // The stamp must be the member's own, not the time of the extraction.
    EXPECT_EQ(date, archive.members[1].date);
    EXPECT_EQ(time, archive.members[1].time);

    // Removed so that the second run makes the file anew and its attributes can come from that run
    // alone. The 0x21 in the archive includes the read-only bit, 0x01.
    std::filesystem::remove(drive.host("keep.txt"));
    EXPECT_EQ(run(archive, OverwritePolicy::Replace, {.keep_attributes = true}), ZipResult::ok);
    ASSERT_EQ(get_file_attributes("KEEP.TXT", attributes), 0);
    EXPECT_NE(attributes & kAttrReadOnly, 0u);
}

// Names that climb up, start at a root, name a drive, pass through a link or hold control
// characters. They are extracted inside DEST, which leaves room around it on the drive to see
// whether anything lands there.
TEST_F(MemberTest, HostileNamesStayInTheDestination) {
    std::string outside = drive.host("../outside-" + std::to_string(getpid()));
    std::filesystem::create_directory(outside);
    drive.write("../outside-" + std::to_string(getpid()) + "/victim", "precious");
    std::filesystem::create_directory(drive.host("dest"));
    std::filesystem::create_directory_symlink(outside, drive.host("dest/linkdir"));
    std::filesystem::create_symlink(outside + "/victim", drive.host("dest/linkfile"));
    // With DEST as the current directory, "../x" would come out as x at the top of the drive if it
    // were taken literally; the check for x near the end relies on this.
    ASSERT_EQ(change_directory("C:\\DEST"), 0);
    TestArchive archive{.members = {{.name = "../x", .data = "1"},
                                    {.name = "/abs", .data = "2"},
                                    {.name = "C:\\X", .data = "3"},
                                    {.name = "linkdir/victim", .data = "4"},
                                    {.name = "linkfile", .data = "5"},
                                    {.name = std::string("t\x01\x1b\x07x.txt"), .data = "6"}}};
    drive.write("dest/T.ZIP", archive.build());
    // A refused name raises the result without ending the walk: the last member is still written.
    EXPECT_EQ(extract_archive("T.ZIP", OverwritePolicy::Replace, output), ZipResult::archive_error);
    // The leading ".." becomes "_.", and "C:\X" becomes "c_/x", so both turn into ordinary
    // directories below DEST. In the third name the three control characters are dropped, leaving
    // "tx.txt".
    EXPECT_EQ(drive.read("dest/_./x"), "1");
    EXPECT_EQ(drive.read("dest/c_/x"), "3");
    EXPECT_EQ(drive.read("dest/tx.txt"), "6");
    // The link to a file was replaced by the member, the file it pointed to is untouched.
    EXPECT_FALSE(std::filesystem::is_symlink(drive.host("dest/linkfile")));
    EXPECT_EQ(drive.read("dest/linkfile"), "5");
    // Two members aim at this file, one through the linked directory and one through the link to
    // the file itself; neither may change it.
    EXPECT_EQ(drive.read("../outside-" + std::to_string(getpid()) + "/victim"), "precious");
    EXPECT_FALSE(std::filesystem::exists(drive.host("abs")));
    EXPECT_FALSE(std::filesystem::exists(drive.host("x")));
    std::filesystem::remove_all(outside);
}

// Runs the archive in a child whose files may not grow beyond `limit` bytes (a full disk).
struct ChildRun {
    // The child's exit status, or -1 if it did not exit by itself.
    int result;
    std::string printed;
};
// The limit applies to a whole process and, set as the hard limit too, cannot in general be raised
// again, so it is put on a child and the test process keeps its own. The answer is the reply to
// the write error question.
ChildRun run_with_file_limit(const ScopedTestDrive& drive, const std::string& archive,
                             std::size_t limit, const std::string& answer) {
    // Written before the fork, while no limit applies, as the archive itself may be larger than
    // the limit.
    drive.write("T.ZIP", archive);
    int pipe_ends[2];
    EXPECT_EQ(pipe(pipe_ends), 0);
    pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        // By default this signal ends the process when a file passes the limit. Ignored, it lets
        // the write fail with an error, as on a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit rl{limit, limit};
        setrlimit(RLIMIT_FSIZE, &rl);
        RecordingOutput out;
        out.write_error_answers = {answer};
        int result = static_cast<int>(extract_archive("T.ZIP", OverwritePolicy::Replace, out));
        // The recorder's text exists in the child's memory alone, so it is sent through the pipe,
        // which the file size limit does not affect.
        ssize_t ignored = write(pipe_ends[1], out.printed.data(), out.printed.size());
        (void)ignored;
        // Leaves at once, without the exit handlers and buffered output the child has copied from
        // the test process.
        _exit(result);
    }
    // The parent's copy of the writing end must be closed, or the read loop would wait forever for
    // the end of the data.
    close(pipe_ends[1]);
    std::string printed;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipe_ends[0], buffer, sizeof buffer)) > 0) printed.append(buffer, n);
    close(pipe_ends[0]);
    int status = 0;
    // Waiting comes after reading: a child with more text than the pipe holds could not finish
    // while nobody reads.
    waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, printed};
}

// The first member needs 100000 bytes where 40000 are allowed, the second one byte. The same
// archive is run twice, with the answer to go on and with an empty one that stops.
TEST_F(MemberTest, WriteErrorsAskWhetherToGoOn) {
    std::string big(100000, 'w');
    for (std::size_t i = 0; i < big.size(); i += 3) big[i] = static_cast<char>(i * 7);
    std::string archive = TestArchive{.members = {{.name = "BIG.BIN", .data = big, .method = 8},
                                                  {.name = "SMALL.TXT", .data = "s"}}}
                              .build();
    // It begins with a line end because the label before it is still open.
    const std::string question = "\nbig.bin:  write error (disk full?).  Continue? (y/n/^C) ";

    ChildRun go_on = run_with_file_limit(drive, archive, 40000, "y");
    // Going on makes the failure a warning. The rest of the big member is not written, and its CRC
    // line follows from what was left out.
    EXPECT_EQ(go_on.result, 1);
    EXPECT_NE(go_on.printed.find("  Inflating: big.bin                " + question),
              std::string::npos);
    EXPECT_NE(go_on.printed.find(":  Bad CRC "), std::string::npos);
    EXPECT_NE(go_on.printed.find(" Extracting: small.txt              \n"), std::string::npos);
    // The write error belongs to the big member alone; the next one starts afresh and is written.
    EXPECT_EQ(drive.read("small.txt"), "s");
    // The member cut short leaves nothing under its name; its bytes went with the temporary file.
    EXPECT_FALSE(std::filesystem::exists(drive.host("big.bin")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(drive.host()),
                            std::filesystem::directory_iterator()),
              2);  // T.ZIP and small.txt

    // Removed so that its absence after the second run shows that the walk stopped before it.
    std::filesystem::remove(drive.host("small.txt"));
    ChildRun stop = run_with_file_limit(drive, archive, 40000, "");
    EXPECT_EQ(stop.result, 50);
    // The exact text: after the question come neither a CRC line nor the next member's label.
    EXPECT_EQ(stop.printed, "  Inflating: big.bin                " + question);
    EXPECT_FALSE(std::filesystem::exists(drive.host("small.txt")));
}

// The sink takes 5000 bytes and blocks hold 2048, so two blocks fit (4096) and the third has room
// for 904 bytes before the error.
TEST(FlushOutput, AfterAWriteErrorTheRestIsCountedNotWritten) {
    RecordingOutput output;
    output.write_error_answers = {"yes"};
    MemberFixture fixture(std::vector<uint8_t>{}, output, 5000);
    ExtractionState& state = fixture.state;
    std::memset(state.work->window, 'a', kWindowSize);
    flush_window(state, 3000);   // one block written, 952 bytes buffered
    flush_window(state, 10000);  // the third block comes up short
    EXPECT_EQ(state.disk_full, DiskFullState::go_on);
    EXPECT_EQ(fixture.sink.bytes.size(), 5000u);
    // The final flush reports the earlier error again, though the answer was to go on.
    EXPECT_EQ(flush_output(state), 50);
    // 3000 + 10000 bytes came in, and the block that failed is left out of the count, which gives
    // 10952.
    EXPECT_EQ(state.bytes_passed_on, 13000u - 2048u);
    // The CRC covers what went out in whole blocks and the block that failed.
    std::vector<uint8_t> sent(3 * kOutputBlockSize, 'a');
    EXPECT_EQ(fixture.crc(), ~update_crc(0xFFFFFFFF, sent.data(), sent.size()));
}

// The member's last bytes go out in one write with its last whole blocks, yet they stay the
// last block as the final flush sees it: its CRC, its count and its write error, also when more
// data comes than the header said.
TEST(FlushOutput, TheMembersLastBytesGoOutWithItsLastBlocks) {
    struct Case {
        const char* what;
        std::vector<std::size_t> pieces;  // each flushed from the window's start
        std::size_t sink_limit;
        // The sink's bytes before the final flush show what went out early. With 5000 and 1000 the
        // last block holds 904 + 1000 = 1904 bytes and waits; with 5000 and 2000 it fills up, and
        // the sink stands at 3 * 2048 = 6144.
        std::size_t written_before_final_flush;
        int final_flush;
        uint32_t passed_on;
    } cases[] = {
        {"the whole member", {5000}, SIZE_MAX, 5000, 0, 5000},
        {"more data than the header said", {5000, 1000}, SIZE_MAX, 5000, 0, 6000},
        {"more than fills the last block", {5000, 2000}, SIZE_MAX, 6144, 0, 7000},
        {"a full disk inside the last bytes", {5000}, 4500, 4500, 50, 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingOutput output;
        output.write_error_answers = {"y"};
        MemberFixture fixture(std::vector<uint8_t>{}, output, c.sink_limit);
        ExtractionState& state = fixture.state;
        // The size in the header is what tells the flush that the member's end is reached, so that
        // 904 bytes go out along with the two whole blocks.
        state.local.uncompressed_size = 5000;
        // The bytes depend on their position beyond a simple repeat, so a piece written twice or
        // from the wrong place would not compare equal.
        for (std::size_t i = 0; i < kWindowSize; ++i)
            state.work->window[i] = static_cast<uint8_t>(i * 7 + i / 251);
        std::vector<uint8_t> data;
        for (std::size_t piece : c.pieces) {
            flush_window(state, piece);
            // The expected stream is built from the same starts, as each flush takes its piece
            // from the beginning of the window.
            data.insert(data.end(), state.work->window, state.work->window + piece);
        }
        EXPECT_EQ(fixture.sink.bytes.size(), c.written_before_final_flush);
        // Even on a full disk nothing has been asked yet: an error in the last bytes is kept back
        // until the final flush.
        EXPECT_EQ(output.printed, "");
        EXPECT_EQ(flush_output(state), c.final_flush);
        EXPECT_EQ(state.bytes_passed_on, c.passed_on);
        // The block that came up short was CRC-checked too.
        EXPECT_EQ(fixture.crc(), ~update_crc(0xFFFFFFFF, data.data(), data.size()));
        // With a limit of 4500 the sink must hold exactly the first 4500 bytes, while the CRC
        // above covers all 5000.
        data.resize(std::min(data.size(), c.sink_limit));
        EXPECT_EQ(fixture.sink.bytes, data);
        EXPECT_EQ(output.printed.empty(), c.final_flush == 0);
    }
}

}  // namespace
}  // namespace wf
