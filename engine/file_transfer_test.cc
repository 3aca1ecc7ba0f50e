#include "engine/file_transfer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "dos/dos_path.h"
#include "dos/drive_access.h"
#include "dos/files.h"
#include "journal/journal.h"
#include "journal/undo.h"
#include "script/fatal_error_testing.h"
#include "script/questions.h"
#include "script/run_state.h"
#include "tests/support/drive_snapshot.h"
#include "tests/support/host_files.h"
#include "tests/support/test_drive.h"
#include "ui/window.h"

namespace wf {
namespace {

// Packs a date and time into the two DOS words. 1994-06-15 12:30:20 gives the date (14 << 9) | (6
// << 5) | 15 = 7375 and the time (12 << 11) | (30 << 5) | 10 = 25546. The halved seconds drop the
// odd second, so 20 and 21 make the same stamp.
constexpr DosTimestamp stamp(int year, int month, int day, int hour, int minute, int second) {
    return DosTimestamp{static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day),
                        static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2))};
}

// The expected values are differences and not just signs, so they also show which field decided.
TEST(CompareFileTimes, FirstDifferenceFromTheMostSignificantField) {
    const DosTimestamp base = stamp(1994, 6, 15, 12, 30, 20);
    EXPECT_EQ(compare_file_times(base, base), 0);
    EXPECT_EQ(compare_file_times(stamp(1995, 1, 1, 0, 0, 0), base), 1);
    // The month decides with 3 - 6 = -3, although the day, hour, minute and second are all later
    // than in the base.
    EXPECT_EQ(compare_file_times(stamp(1994, 3, 31, 23, 59, 58), base), -3);
    EXPECT_EQ(compare_file_times(stamp(1994, 6, 15, 12, 30, 26), base), 3);  // two-second units
    EXPECT_EQ(compare_file_times(stamp(1994, 6, 15, 12, 30, 21), base), 0);
    // The hours give 12 - 14 = -2; the larger minute of the first stamp must not count once the
    // hours differ.
    EXPECT_EQ(compare_file_times(base, stamp(1994, 6, 15, 14, 0, 0)), -2);
}

// Records the questions asked and answers with a fixed reply.
int asked_kind = -1;
int reply = 0;
int fake_question(int kind, const std::string&) {
    asked_kind = kind;
    return reply;
}

// In the rows without a question the prepared reply is the opposite of the expected result, so a
// decision that wrongly took its answer from the question would fail on the result as well as on
// the recorded kind.
TEST(DecideOverwrite, ModesAndQuestions) {
    const DosTimestamp older = stamp(1990, 1, 1, 0, 0, 0);
    const DosTimestamp newer = stamp(1995, 1, 1, 0, 0, 0);
    struct Case {
        DosTimestamp source;
        DosTimestamp target;
        TransferMode mode;
        int reply;
        int expected;
        int kind_asked;  // -1: no question
    };
    const Case cases[] = {
        {newer, older, TransferMode::Protect, 1, 0, -1},
        {older, newer, TransferMode::Protect, 1, 0, -1},
        {newer, older, TransferMode::Upgrade, 0, 1, -1},  // an older target is replaced silently
        {older, older, TransferMode::Upgrade, 0, 1, -1},  // so is one of the same time
        {older, newer, TransferMode::Upgrade, 0, 0, 1},   // a newer target asks
        {older, newer, TransferMode::Upgrade, 1, 1, 1},
        {newer, older, TransferMode::Verify, 0, 0, 2},  // VERIFY always asks
        {older, older, TransferMode::Verify, 1, 1, 2},
    };
    for (const Case& c : cases) {
        // Cleared for each case, because a silent decision does not touch it and would otherwise
        // show the kind left by the case before.
        asked_kind = -1;
        reply = c.reply;
        EXPECT_EQ(decide_overwrite(c.source, c.target, c.mode, "C:\\APP\\X", fake_question),
                  c.expected);
        EXPECT_EQ(asked_kind, c.kind_asked);
    }
}

TEST(SplitFileName, EveryFourCharacterExtensionIsAPart) {
    struct Case {
        const char* name;
        int part;
        const char* source;
        const char* target;
    };
    const Case cases[] = {
        {"MANUAL.DO1C", 1, "MANUAL.DO1", "MANUAL.DOC"},
        {"MANUAL.DO2C", 2, "MANUAL.DO2", "MANUAL.DOC"},
        {"DATA\\BIG.EX9E", 9, "DATA\\BIG.EX9", "DATA\\BIG.EXE"},
        {"README.TXT", 0, "README.TXT", "README.TXT"},
        // Any third character: its code less that of '0'.
        {"DATA.EXAT", 17, "DATA.EXA", "DATA.EXT"},
        {"DATA.EXzT", 74, "DATA.EXz", "DATA.EXT"},
        {"INDEX.HTML", 29, "INDEX.HTM", "INDEX.HTL"},
        {"ZERO.AB0C", 0, "ZERO.AB0", "ZERO.ABC"},
        {"SIGN.EX-T", -3, "SIGN.EX-", "SIGN.EXT"},
        {"SIGN.EX!T", -15, "SIGN.EX!", "SIGN.EXT"},
        {"SIGN.EX_T", 47, "SIGN.EX_", "SIGN.EXT"},
        {"SIGN.EX~T", 78, "SIGN.EX~", "SIGN.EXT"},
        {"HIGH.EX\x81T", 81, "HIGH.EX\x81", "HIGH.EXT"},  // a byte, not a negative char
        {"V1.DIR\\FILE", 0, "V1.DIR\\FILE", "V1.DIR\\FILE"},
        {"NOEXT", 0, "NOEXT", "NOEXT"},
    };
    for (const Case& c : cases) {
        SplitName split = split_file_name(c.name);
        EXPECT_EQ(split.part, c.part) << c.name;
        EXPECT_EQ(split.source_name, c.source) << c.name;
        EXPECT_EQ(split.target_name, c.target) << c.name;
    }
}

namespace fs = std::filesystem;

// The mask removes the file type bits, so the result compares directly with an octal mode such as
// 0755.
mode_t mode_of(const fs::path& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

TEST(CopyFile, ReplacesOrAppendsAndKeepsTimeStampAndPermissions) {
    TestDrive drive;
    write_dated_file(drive.disk("TOOL.EXE"), std::string(300000, 'x') + "end", 760000000);
    chmod(drive.disk("TOOL.EXE").c_str(), 0755);
    write_dated_file(drive.host("TOOL.EXE"), "an older, longer file that is replaced whole");

    EXPECT_EQ(copy_file("A:\\TOOL.EXE", "C:\\TOOL.EXE", 0), kCopyDone);
    EXPECT_EQ(read_host_file(drive.host("TOOL.EXE")), read_host_file(drive.disk("TOOL.EXE")));
    EXPECT_EQ(mtime_of(drive.host("TOOL.EXE")), 760000000);
    EXPECT_EQ(mode_of(drive.host("TOOL.EXE")), 0644u);  // the read and write bits, no execute

    write_dated_file(drive.disk("PART2"), "tail", 770000000);
    EXPECT_EQ(copy_file("A:\\PART2", "c:\\tool.exe", 1), kCopyDone);
    EXPECT_EQ(read_host_file(drive.host("TOOL.EXE")), std::string(300000, 'x') + "endtail");
    EXPECT_EQ(mtime_of(drive.host("TOOL.EXE")), 770000000);

    // A read-only source gives a read-only copy, and a read-only target is replaced.
    chmod(drive.disk("PART2").c_str(), 0444);
    EXPECT_EQ(copy_file("A:\\PART2", "C:\\TOOL.EXE", 0), kCopyDone);
    EXPECT_EQ(read_host_file(drive.host("TOOL.EXE")), "tail");
    EXPECT_EQ(mode_of(drive.host("TOOL.EXE")), 0444u);
}

// A copy's journal record comes from what the copy did rather than from a look at the file; the
// module's end records the file again where the run changed it later (a stamp, the DOS file
// services, a program). Each way, the undo of the failed run knows the copy as its own (a file
// that differs from its last record would be kept) and removes it.
TEST(CopyFile, TheUndoKnowsACopyAsTheRunsOwnAfterTheRunsLaterChanges) {
    const std::function<void(const fs::path&)> later_changes[] = {
        [](const fs::path&) {},
        [](const fs::path&) {
            uint16_t date = 0;
            uint16_t time = 0;
            unix_to_dos_time(kDiskTime + 3600, date, time);
            EXPECT_EQ(set_file_time("C:\\APP\\COPY.TXT", date, time), 0);
        },
        [](const fs::path&) {
            File file;
            ASSERT_EQ(file.open("C:\\APP\\COPY.TXT", FileMode::Append, Translation::Binary), 0);
            EXPECT_EQ(file.write("more"), 4);
        },
        [](const fs::path& copy) {
            journal_note_program("C:\\APP\\PATCH.EXE");
            write_host_file(copy, "patched by a program");
        },
    };
    for (const auto& change : later_changes) {
        ScopedStateHome state;
        TestDrive drive;
        fs::create_directory(drive.host("APP"));
        write_dated_file(drive.disk("SRC.TXT"), "source bytes");
        std::string error;
        ASSERT_EQ(start_journal(error), 0) << error;
        std::string run;  // the journal forgets its name when it ends
        run = journal_run_id();
        ASSERT_EQ(copy_file("A:\\SRC.TXT", "C:\\APP\\COPY.TXT", 0), kCopyDone);
        change(drive.host("APP/COPY.TXT"));
        finish_journal(12);
        unlock_drives_for_tests();
        const UndoQuestions keep{[](const std::string&, bool) { return false; },
                                 [](const std::string&) { return false; }};
        const std::unique_ptr<std::FILE, decltype(&std::fclose)> out(std::tmpfile(), &std::fclose);
        EXPECT_EQ(undo_run(run, UndoKind::Undo, keep, out.get(), out.get()), 0);
        EXPECT_FALSE(fs::exists(drive.host("APP/COPY.TXT")));
    }
}

// From another file system (a tmpfs, where there is one), where the kernel refuses to copy: the
// bytes go through the buffer, for the first file and for the next, which does not ask again.
TEST(CopyFile, FromAnotherFileSystemThroughTheBuffer) {
    TestDrive drive;
    std::error_code no_tmpfs;
    if (!fs::is_directory("/dev/shm", no_tmpfs)) GTEST_SKIP() << "no /dev/shm";
    const fs::path other = fs::path("/dev/shm") / ("wf-test-" + std::to_string(getpid()));
    fs::create_directories(other);
    ASSERT_EQ(map_drive(3, other.string()), 0);
    std::string bytes(300000 + 17, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    write_dated_file(other / "ONE.DAT", bytes, 760000000);
    write_dated_file(other / "TWO.DAT", bytes.substr(5), 770000000);
    EXPECT_EQ(copy_file("D:\\ONE.DAT", "C:\\ONE.DAT", 0), kCopyDone);
    EXPECT_EQ(copy_file("D:\\TWO.DAT", "C:\\TWO.DAT", 0), kCopyDone);
    EXPECT_EQ(copy_file("D:\\ONE.DAT", "C:\\TWO.DAT", 1), kCopyDone);
    fs::remove_all(other);
    EXPECT_EQ(read_host_file(drive.host("ONE.DAT")), bytes);
    EXPECT_EQ(read_host_file(drive.host("TWO.DAT")), bytes.substr(5) + bytes);
    EXPECT_EQ(mtime_of(drive.host("ONE.DAT")), 760000000);
}

// Covers the results for a source that cannot be opened, a target that cannot be opened and a file
// copied onto itself. The last is tried through another letter case, another drive and a "." in
// the path, so comparing the two names as text would not be enough to detect it.
TEST(CopyFile, FailureResults) {
    TestDrive drive;
    write_dated_file(drive.disk("SRC.TXT"), "source");
    fs::create_directories(drive.host("ADIR"));
    // Drives are numbered from A: as 0, which makes 3 the drive D:.
    map_drive(3, drive.disk("").string());  // D: is a second name for the disk directory
    struct Case {
        const char* source;
        const char* target;
        int result;
    };
    const Case cases[] = {
        {"A:\\MISSING.TXT", "C:\\X.TXT", kCopySourceFailed},
        {"A:\\SRC.TXT", "C:\\NODIR\\X.TXT", kCopyTargetFailed},
        {"A:\\SRC.TXT", "C:\\ADIR", kCopyTargetFailed},
        {"A:\\SRC.TXT", "C:\\..\\..\\ESCAPED.TXT", kCopyTargetFailed},
        {"A:\\SRC.TXT", "a:\\src.txt", kCopyOntoItself},
        {"A:\\SRC.TXT", "D:\\SRC.TXT", kCopyOntoItself},
        {"A:\\SRC.TXT", "A:\\.\\SRC.TXT", kCopyOntoItself},
    };
    for (const Case& c : cases) EXPECT_EQ(copy_file(c.source, c.target, 0), c.result) << c.target;
    // Replacing a file empties it first, so a copy onto itself has to be recognised before the
    // target is opened for writing, or the source would be lost.
    EXPECT_EQ(read_host_file(drive.disk("SRC.TXT")), "source");
    // The refused path climbs above the root of C:, so the directories above the test drive are
    // searched for a stray file.
    EXPECT_FALSE(fs::exists(drive.root().parent_path().parent_path() / "ESCAPED.TXT"));
    EXPECT_FALSE(fs::exists(drive.root().parent_path() / "ESCAPED.TXT"));
}

TEST(CopyFile, ShortWriteOnAFullDiskIsResultFour) {
    TestDrive drive;
    write_dated_file(drive.disk("BIG.DAT"), std::string(200000, 'b'));
    // The size limit applies to a whole process, and an ordinary process cannot raise a lowered
    // hard limit again. A child takes the limit, so the remaining tests can still write large
    // files.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The file size limit makes write stop short with EFBIG, as a full disk would.
        signal(SIGXFSZ, SIG_IGN);
        // The limit of 65536 bytes lies well below the 200000 of the source, so the target opens
        // normally and the copy fails only part of the way through.
        struct rlimit limit {
            65536, 65536
        };
        setrlimit(RLIMIT_FSIZE, &limit);
        // Leaves without running destructors or exit handlers, which belong to the parent's copy
        // of the test. The copy results are small enough to travel as an exit status.
        _exit(copy_file("A:\\BIG.DAT", "C:\\BIG.DAT", 0));
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The exit status has a meaning only after a normal exit, so a child killed by a signal ends
    // the test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kCopyWriteShort);
}

// Answers every overwrite question with `reply` and counts the questions.
int questions_asked = 0;
class CountingQuestions final : public SilentQuestions {
  public:
    int ask_overwrite(int kind, const std::string&) override {
        ++questions_asked;
        asked_kind = kind;
        return reply;
    }
};

class TransferFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        init_text_windows_headless(25, 80);
        questions_asked = 0;
        run_.program_arguments = {"A:\\INSTALL.EXE"};
    }

    DestinationEntry& add_entry(const std::string& path, OptionMode mode = OptionMode::Install) {
        DestinationEntry entry;
        entry.label = "APP";
        entry.caption = "App";
        entry.path = path;
        entry.option_mode = mode;
        return entry_list_append(entry, destinations_);
    }
    static void add_file(DestinationEntry& entry, const std::string& name, TransferMode mode) {
        entry_list_append(FileItem{name, 0, mode}, entry.files);
    }
    int transfer() {
        return fatal_code_of([&] { transfer_files(destinations_, run_, "Disk 1"); });
    }

    TestDrive drive_;
    EntryList<DestinationEntry> destinations_;
    CountingQuestions front_end_;
    RunState run_{front_end_};
};

// Every source is newer than its existing target, so UPGRADE has no reason to ask and the one
// question comes from VERIFY.
TEST_F(TransferFiles, ModesDecideOverExistingTargets) {
    for (const char* name : {"PLAIN.TXT", "KEEP.TXT", "NEW.TXT", "ASK.TXT", "UP.TXT"})
        write_dated_file(drive_.disk(name), std::string("new ") + name, 800000000);
    // NEW.TXT is left out on purpose, so that PROTECT meets a target that does not exist.
    for (const char* name : {"PLAIN.TXT", "KEEP.TXT", "ASK.TXT", "UP.TXT"})
        write_dated_file(drive_.host(std::string("APP/") + name), "old", 700000000);
    DestinationEntry& app = add_entry("C:\\APP\\");
    add_file(app, "PLAIN.TXT", TransferMode::None);
    add_file(app, "KEEP.TXT", TransferMode::Protect);
    add_file(app, "NEW.TXT", TransferMode::Protect);  // PROTECT still copies a missing target
    add_file(app, "ASK.TXT", TransferMode::Verify);
    add_file(app, "UP.TXT", TransferMode::Upgrade);  // an older target: replaced silently
    // An entry that is still only an option is not installed, so neither its file nor its
    // directory may appear.
    add_entry("C:\\OPT\\", OptionMode::Option)
        .files.records.push_back(FileItem{"NEW.TXT", 0, TransferMode::None});
    reply = 0;

    EXPECT_EQ(transfer(), 0);
    EXPECT_EQ(read_host_file(drive_.host("APP/PLAIN.TXT")), "new PLAIN.TXT");
    EXPECT_EQ(read_host_file(drive_.host("APP/KEEP.TXT")), "old");
    EXPECT_EQ(read_host_file(drive_.host("APP/NEW.TXT")), "new NEW.TXT");
    EXPECT_EQ(read_host_file(drive_.host("APP/ASK.TXT")), "old");
    EXPECT_EQ(read_host_file(drive_.host("APP/UP.TXT")), "new UP.TXT");
    EXPECT_EQ(questions_asked, 1);
    EXPECT_FALSE(fs::exists(drive_.host("OPT")));

    // Every item is handled once: a second disk's call leaves them alone.
    write_dated_file(drive_.host("APP/PLAIN.TXT"), "changed");
    EXPECT_EQ(transfer(), 0);
    EXPECT_EQ(read_host_file(drive_.host("APP/PLAIN.TXT")), "changed");
    EXPECT_EQ(questions_asked, 1);
}

TEST_F(TransferFiles, JoinsSplitFilesAndBypassesLaterPartsOfADeclinedFirst) {
    write_dated_file(drive_.disk("MANUAL.DO1"), "first half, ", 760000000);
    write_dated_file(drive_.disk("MANUAL.DO2"), "second half", 770000000);
    write_dated_file(drive_.disk("GUIDE.TX1"), "new guide 1");
    write_dated_file(drive_.disk("GUIDE.TX2"), "new guide 2");
    write_dated_file(drive_.host("APP/DOCS/GUIDE.TXT"), "old guide");
    DestinationEntry& app = add_entry("C:\\APP\\");
    add_file(app, "MANUAL.DO1C", TransferMode::Upgrade);
    add_file(app, "MANUAL.DO2C", TransferMode::Upgrade);
    add_file(app, "DOCS\\GUIDE.TX1T", TransferMode::Verify);
    add_file(app, "DOCS\\GUIDE.TX2T", TransferMode::Verify);
    reply = 0;

    EXPECT_EQ(transfer(), 0);
    EXPECT_EQ(read_host_file(drive_.host("APP/MANUAL.DOC")), "first half, second half");
    EXPECT_EQ(mtime_of(drive_.host("APP/MANUAL.DOC")), 770000000);
    EXPECT_EQ(read_host_file(drive_.host("APP/DOCS/GUIDE.TXT")), "old guide");
    EXPECT_EQ(questions_asked, 1);  // only for the first part
    EXPECT_EQ(app.files.records.front().name, "MANUAL.DOC");

    // Letters number parts too (A is 17, B 18): without a mode the first one found creates the
    // target and the next is appended.
    write_dated_file(drive_.disk("DATA.EXA"), "part A, ");
    write_dated_file(drive_.disk("DATA.EXB"), "part B");
    add_file(app, "DATA.EXAT", TransferMode::None);
    add_file(app, "DATA.EXBT", TransferMode::None);
    EXPECT_EQ(transfer(), 0);
    EXPECT_EQ(read_host_file(drive_.host("APP/DATA.EXT")), "part A, part B");
}

TEST_F(TransferFiles, FatalCodes) {
    write_dated_file(drive_.disk("PART.DA2"), "2");
    write_dated_file(drive_.disk("SELF.TXT"), "self");
    write_dated_file(drive_.disk("A.TXT"), "a");
    const std::string long_path = "C:\\" + std::string(40, 'P') + "\\";  // 44 characters
    const std::string long_name = std::string(32, 'N') + ".TXT";         // 36 characters
    write_dated_file(drive_.disk(long_name), "long");
    // Both long names exist on the disk, so the code 5 for the longer one comes from the length of
    // its target path and not from a missing source.
    write_dated_file(drive_.disk(long_name.substr(1)), "long");
    fs::create_directories(drive_.host(std::string(40, 'P')));
    struct Case {
        std::string path;
        std::string name;
        TransferMode mode;
        int code;
    };
    const Case cases[] = {
        {"C:\\APP\\", "PART.DA2T", TransferMode::Upgrade, 30},  // no first part in this call
        {"C:\\APP\\", "MISSING.TXT", TransferMode::None, 5},
        {"A:\\", "SELF.TXT", TransferMode::None, 6},
        {"C:\\APP\\", "..\\..\\..\\A.TXT", TransferMode::None, 5},  // outside the drive
        {long_path, long_name.substr(1), TransferMode::None, 0},    // a target of 79 characters
        {long_path, long_name, TransferMode::None, 5},              // and one of 80
    };
    for (const Case& c : cases) {
        // The list starts empty for each case, because an item whose transfer ended in a fatal
        // error could otherwise be tried again in the next one.
        destinations_.records.clear();
        add_file(add_entry(c.path), c.name, c.mode);
        EXPECT_EQ(transfer(), c.code) << c.name;
    }
    EXPECT_FALSE(fs::exists(drive_.root().parent_path().parent_path() / "A.TXT"));
    EXPECT_EQ(read_host_file(drive_.disk("SELF.TXT")), "self");
}

// Each path is looked up once, without regard to case: a source and a target spelled otherwise
// on the host are found, the target replaced under its own spelling, and a directory put in the
// place of one the earlier lines went into is the one the next line goes into.
TEST_F(TransferFiles, NamesInAnyCaseAndADirectoryReplacedBetweenLines) {
    write_dated_file(drive_.disk("lower.txt"), "new lower", 800000000);
    write_dated_file(drive_.disk("MIXED.TXT"), "new mixed", 800000000);
    write_dated_file(drive_.host("App/Mixed.Txt"), "old", 700000000);
    DestinationEntry& app = add_entry("C:\\APP\\");
    add_file(app, "LOWER.TXT", TransferMode::Upgrade);
    add_file(app, "MIXED.TXT", TransferMode::Upgrade);
    EXPECT_EQ(transfer(), 0);
    EXPECT_EQ(host_names_in(drive_.host("App")),
              (std::vector<std::string>{"LOWER.TXT", "Mixed.Txt"}));
    EXPECT_EQ(read_host_file(drive_.host("App/Mixed.Txt")), "new mixed");

    fs::rename(drive_.host("App"), drive_.host("Old"));
    fs::create_directories(drive_.host("app"));
    add_file(app, "MIXED.TXT", TransferMode::None);
    EXPECT_EQ(transfer(), 0);
    EXPECT_EQ(host_names_in(drive_.host("app")), std::vector<std::string>{"MIXED.TXT"});
    EXPECT_EQ(read_host_file(drive_.host("Old/Mixed.Txt")), "new mixed");
}

TEST_F(TransferFiles, ReadOnlySourceGivesAWritableTargetUnlessAttributesAreKept) {
    write_dated_file(drive_.disk("RO.TXT"), "ro");
    chmod(drive_.disk("RO.TXT").c_str(), 0444);
    fs::create_directories(drive_.host("APP"));
    fs::create_directories(drive_.host("KEEP"));
    add_file(add_entry("C:\\APP\\"), "RO.TXT", TransferMode::None);
    EXPECT_EQ(transfer(), 0);
    EXPECT_TRUE(mode_of(drive_.host("APP/RO.TXT")) & S_IWUSR);

    run_.keep_attributes = true;
    add_file(add_entry("C:\\KEEP\\"), "RO.TXT", TransferMode::None);
    EXPECT_EQ(transfer(), 0);
    EXPECT_FALSE(mode_of(drive_.host("KEEP/RO.TXT")) & S_IWUSR);
}

}  // namespace
}  // namespace wf
