// The plain-text front end without a terminal: answers come from a string, what it says is
// read back as text, and the end of the installation is caught by a termination handler.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <memory>
#include <string>

#include "dos/dos_path.h"
#include "plain/choices.h"
#include "plain/console.h"
#include "plain/pages.h"
#include "plain/prompts.h"
#include "plain/selections.h"
#include "platform/code_page.h"
#include "platform/process.h"
#include "script/catalogue.h"
#include "tests/support/host_files.h"

namespace wf {
namespace {

// Thrown in place of ending the process, carrying the exit status up to Dialogue::status_of.
struct Ended {
    int status;
};

// The code that ends the installation expects no return, so the handler leaves by an exception,
// which unwinds out of the prompt functions.
[[noreturn]] void throw_status(int status) { throw Ended{status}; }

// The locale's character type for the scope of a test.
class CharacterLocale {
  public:
    // A null name only queries the locale. The result is copied into a string because the next
    // setlocale call may overwrite the C library's own buffer.
    explicit CharacterLocale(const char* name) : before_(std::setlocale(LC_CTYPE, nullptr)) {
        std::setlocale(LC_CTYPE, name);
    }
    ~CharacterLocale() { std::setlocale(LC_CTYPE, before_.c_str()); }

  private:
    std::string before_;
};

// A console on the answers (one per line, as typed), writing into a buffer.
class Dialogue {
  public:
    // Installs throw_status for the lifetime of the object, so an ending inside a test becomes an
    // exception. The width is fixed at 79 columns; only echo and page rows vary.
    explicit Dialogue(const std::string& answers, bool echoed = true, int page_rows = 24)
        : answers_(answers),
          input_(fmemopen(answers_.data(), answers_.size(), "r")),
          output_(open_memstream(&buffer_, &size_)),
          console_(input_, output_, echoed, 79, page_rows) {
        previous_ = set_termination_handler(throw_status);
    }
    // The output stream is closed before its buffer is freed, because closing a memory stream
    // still writes to it. The buffer itself belongs to the caller of open_memstream.
    ~Dialogue() {
        set_termination_handler(previous_);
        std::fclose(input_);
        std::fclose(output_);
        std::free(buffer_);
    }
    // The streams hold the addresses of answers_, buffer_ and size_, so a copy would share them
    // and close them twice.
    Dialogue(const Dialogue&) = delete;
    Dialogue& operator=(const Dialogue&) = delete;

    PlainConsole& console() { return console_; }
    std::string said() {
        // open_memstream brings buffer_ and size_ up to date only on a flush or close, so reading
        // them without this could miss text.
        std::fflush(output_);
        return std::string(buffer_, size_);
    }
    // The status the installation ended with while body ran; -1 when it did not end.
    template <typename Body>
    int status_of(Body body) {
        try {
            body();
        } catch (const Ended& ended) {
            return ended.status;
        }
        return -1;
    }

  private:
    // Declaration order matters here: input_ reads straight from this string's storage, so the
    // string has to be built before the stream.
    std::string answers_;
    std::FILE* input_;
    // buffer_ and size_ stand before output_ because their initialisers would otherwise run after
    // open_memstream and wipe the values it had stored.
    char* buffer_ = nullptr;
    size_t size_ = 0;
    std::FILE* output_;
    PlainConsole console_;
    TerminationHandler previous_ = nullptr;
};

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

size_t count_of(const std::string& text, const std::string& part) {
    size_t count = 0;
    // The search goes on one character after each hit, so overlapping matches count as well.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(PlainConsole, CodePage437LeavesAndEntersInTheLocalesEncoding) {
    {
        // The inner scope puts the earlier locale back before the "C" locale is set below.
        CharacterLocale utf8("C.UTF-8");
        // The literal is split before the "e" because a hex escape takes every hex digit that
        // follows, and "e" is one.
        EXPECT_EQ(cp437_to_locale("Gr\x81\xE1"
                                  "e \x07 \xB3"),
                  "Grüße • │");
        // The snowman has no code page 437 character and \xFF is not valid UTF-8; each comes out
        // as a single question mark.
        EXPECT_EQ(locale_to_cp437("Grüße ☃ \xFF"),
                  "Gr\x81\xE1"
                  "e ? ?");
    }
    CharacterLocale ascii("C");
    // The "C" locale has no form for the two accented letters, so each becomes a question mark,
    // while the line end passes unchanged.
    EXPECT_EQ(cp437_to_locale("Gr\x81\xE1"
                              "e\n"),
              "Gr??e\n");
    EXPECT_EQ(locale_to_cp437("C:\\APP"), "C:\\APP");
}

// "one two" is exactly 7 columns wide and still fits. Two blanks between words shrink to one even
// where no line is broken, and empty text still gives one empty line.
TEST(PlainConsole, WrapsAtBlanksAndKeepsLongWordsWhole) {
    const struct {
        const char* text;
        int width;
        std::vector<std::string> lines;
    } cases[] = {
        {"one two three", 7, {"one two", "three"}},
        {"one  two", 20, {"one two"}},
        {"a C:\\VERY\\LONG\\PATH b", 5, {"a", "C:\\VERY\\LONG\\PATH", "b"}},
        {"first\nsecond", 20, {"first", "second"}},
        {"", 20, {""}},
    };
    for (const auto& c : cases) EXPECT_EQ(wrap_text(c.text, c.width), c.lines) << c.text;
}

// Five lines serve seven questions: "quit" is ordinary text because only a lone q counts, and the
// last two questions meet the end of the input. The first answer also loses its carriage return.
TEST(PlainConsole, AnswersAreTrimmedAndQOrTheEndOfInputIsEscape) {
    Dialogue d("  C:\\APP  \r\nq\nQ\n\x1B\nquit\n");
    std::vector<PlainReply> replies;
    replies.reserve(7);
    for (int i = 0; i < 7; ++i) replies.push_back(d.console().ask("?"));
    EXPECT_EQ(replies[0].text, "C:\\APP");
    EXPECT_FALSE(replies[0].escape);
    EXPECT_TRUE(replies[1].escape && replies[2].escape && replies[3].escape);
    EXPECT_FALSE(replies[4].escape);
    EXPECT_TRUE(replies[5].escape && replies[6].escape);
    EXPECT_TRUE(d.console().input_ended());
}

// With echo off the console writes the "D" itself and ends the line, so "next" starts on a fresh
// one.
TEST(PlainConsole, AnswersFromAPipeAreWrittenAfterTheirQuestion) {
    Dialogue d("D\n", false);
    d.console().ask("Drive [C]:");
    d.console().say("next");
    EXPECT_EQ(d.said(), "Drive [C]: D\nnext\n");
}

// Each pair is a message number and a tag: 5 is Yes, 6 No, 3 Continue, 4 Abort. The first menu
// lists No first and is turned round in the prompt. An empty question must leave no blank before
// the bracket.
TEST(PlainChoices, PromptShowsTheQuickCharactersWithTheDefaultInCapitals) {
    EXPECT_EQ(plain_choice_prompt("Do you want to overwrite this file?", {{6, 1}, {5, 2}}, 1),
              "Do you want to overwrite this file? [y/N]");
    EXPECT_EQ(plain_choice_prompt("Are these entries okay?", {{5, 1}, {6, 2}}, 1),
              "Are these entries okay? [Y/n]");
    EXPECT_EQ(plain_choice_prompt("What do you want to do?", {{3, 1}, {4, 2}}, 1),
              "What do you want to do? (Continue, Abort) [C/a]");
    EXPECT_EQ(plain_choice_prompt("", {{101, 1}, {102, 2}}, 1), "(Create, Try Again) [C/t]");
}

// No is tag 1 and the default, so an empty answer gives 1. "NO" matches as a word; "yup" is
// neither a word nor a single letter and gives 0.
TEST(PlainChoices, AnswerIsTheDefaultAQuickCharacterOrTheWord) {
    const std::vector<PlainChoiceItem> overwrite = {{6, 1}, {5, 2}};
    const struct {
        const char* answer;
        int tag;
    } cases[] = {{"", 1},    {"y", 2},  {"Y", 2}, {"n", 1},
                 {"yes", 2}, {"NO", 1}, {"x", 0}, {"yup", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(plain_choice_of(c.answer, overwrite, 1), c.tag) << c.answer;
    EXPECT_EQ(plain_choice_of("try again", {{101, 1}, {102, 2}}, 1), 2);
}

TEST(PlainChoices, LanguageFileTranslatesTheQuestionsAndTheirLetters) {
    // A text's place in the list, counted from 0, is its message number: " Ja " is 5 and " Nein "
    // is 6. The first three only fill the places before them.
    const std::vector<std::string> lines = {
        "\"a\"", "\"b\"", "\"c\"", "\" Weiter \"", "\" Abbrechen \"", "\" Ja \"", "\" Nein \""};
    size_t next = 0;
    load_language_file([&](std::string& line) {
        // Returning false tells the loader that the lines are used up.
        if (next == lines.size()) return false;
        line = lines[next++] + "\n";
        return true;
    });
    Dialogue d("j\n");
    const int tag = plain_choose(d.console(), "Frage?", {{5, 1}, {6, 2}}, 2, PlainEscape::AskAgain);
    // The catalogue is shared by the whole process, so the built-in texts are put back before the
    // checks; later tests expect English. The dialogue's output is already written and does not
    // change.
    reset_message_catalogue();
    EXPECT_EQ(tag, 1);
    EXPECT_TRUE(has(d.said(), "Frage? [j/N]")) << d.said();
}

// "maybe" matches nothing and brings the explanation, "q" only repeats the question, and "y"
// answers it: three prompts in all. The input has not ended at the "q", so no confirmation
// appears.
TEST(PlainChoices, WrongAnswerIsExplainedAndEscapeAsksAgain) {
    Dialogue d("maybe\nq\ny\n");
    EXPECT_EQ(plain_ask_overwrite(d.console(), 2, "C:\\APP\\A.TXT"), 1);
    const std::string said = d.said();
    EXPECT_TRUE(has(said, "<< File already exists >>\nC:\\APP\\A.TXT\n")) << said;
    EXPECT_EQ(count_of(said, "Do you want to overwrite this file? [y/N]"), 3u) << said;
    EXPECT_TRUE(has(said, "one of the letters in brackets")) << said;
    EXPECT_FALSE(has(said, "You have pressed the Escape key")) << said;
}

// With no input the menu gets Escape and sees that the input has ended, so it asks for
// confirmation. That question gets Escape too, which ends the installation with 6.
TEST(PlainChoices, EndOfInputIsConfirmedEscapeAndEndsWithStatus6) {
    Dialogue d("");
    EXPECT_EQ(d.status_of([&] { plain_ask_overwrite(d.console(), 0, "A.TXT"); }), 6);
    const std::string said = d.said();
    EXPECT_TRUE(has(said, "You have pressed the Escape key")) << said;
    EXPECT_TRUE(has(said, "- otherwise\nPress a key to continue...")) << said;
}

// The first wait takes "q" and an empty line, which declines. The second takes one empty line and
// succeeds. The third takes "q" twice, a confirmed Escape, and ends with 6.
TEST(PlainChoices, DeclinedEscapeAtAKeyWaitGoesOn) {
    Dialogue d("q\n\n\nq\nq\n");
    EXPECT_FALSE(plain_wait_or_abort(d.console(), "Please insert Disk 2 and press Enter..."));
    EXPECT_TRUE(plain_wait_or_abort(d.console(), "Please insert Disk 2 and press Enter..."));
    EXPECT_EQ(d.status_of([&] { plain_prompt_insert_disk(d.console(), "Disk 3"); }), 6);
    EXPECT_TRUE(has(d.said(), "Please insert Disk 3 and press Enter...")) << d.said();
}

// The empty line takes the default, Continue, at the first menu; "a" picks Abort at the second.
TEST(PlainPrompts, RequirementAndSpaceOfferContinueOrAbort) {
    Dialogue d("\na\n");
    EXPECT_EQ(
        plain_requirement_failure(d.console(), "This application requires at least a 80386 CPU."),
        kPlainContinue);
    EXPECT_EQ(plain_insufficient_space(d.console(), 'C', 1000, 150000), kPlainAbort);
    const std::string said = d.said();
    EXPECT_TRUE(has(said, "80386 CPU.\nWhat do you want to do? (Continue, Abort) [C/a]")) << said;
    EXPECT_TRUE(has(said, "Space available on drive C: -> 1000\nSpace needed -> 150000\n")) << said;
}

TEST(PlainPrompts, FatalErrorLinesThenAWaitToTerminate) {
    Dialogue d("");
    // Nothing here catches Ended, so the test also fails if this call ends the installation
    // instead of returning.
    plain_show_fatal_error(d.console(), "Error opening install.001", "");
    EXPECT_TRUE(has(d.said(),
                    "The following unrecoverable error has occurred:\nError opening install.001\n"
                    "Please refer to your documentation"))
        << d.said();
    EXPECT_TRUE(has(d.said(), "Press a key to terminate...")) << d.said();
}

// The path typed in small letters comes back in capitals, "q" at the location question gives no
// value, and the final "t" picks Try Again, reported as false.
TEST(PlainPrompts, SystemFileLocation) {
    Dialogue d("n\n\nc:\\dos\nq\nt\n");
    EXPECT_FALSE(plain_ask_system_file_update(d.console(), 1));
    EXPECT_EQ(plain_ask_system_file_location(d.console(), 2), "C:\\DOS");
    EXPECT_EQ(plain_ask_system_file_location(d.console(), 2), std::nullopt);
    EXPECT_FALSE(plain_report_missing_system_file(d.console(), 1, true));
    const std::string said = d.said();
    EXPECT_TRUE(has(said, "<< Config.sys may need updating >>")) << said;
    EXPECT_TRUE(has(said, "aborts.)\nPath:")) << said;
    EXPECT_TRUE(has(said, "(Create, Try Again) [C/t]")) << said;
}

// The returned pointer refers to a record inside the list, so the list has to outlive the vector
// of options made from it.
const DestinationEntry* optional_entry(EntryList<DestinationEntry>& list, const char* caption,
                                       const char* description) {
    DestinationEntry& entry = list.records.emplace_back();
    entry.caption = caption;
    entry.description = description;
    entry.option_mode = OptionMode::Option;
    return &entry;
}

TEST(PlainSelections, CheckListTogglesByNumberAndAcceptsAnEmptyLine) {
    EntryList<DestinationEntry> list;
    // Braced initialisers are evaluated from left to right, so "Guided tours" is added first and
    // gets number 1.
    const std::vector<const DestinationEntry*> optional = {
        optional_entry(list, "Guided tours", "Twelve guided tours."),
        optional_entry(list, "Large fonts", "")};
    std::vector<bool> marks(2, false);
    // "1 2" checks both parts. "2, 7 x" unchecks the second and names 7 and x as unknown. An empty
    // line accepts, "n" returns to the list with its marks kept, and another empty line and "y"
    // finish: first part on, second off.
    Dialogue d("1 2\n2, 7 x\n\nn\n\ny\n");
    plain_select_options(d.console(), optional, marks);
    EXPECT_EQ(marks, (std::vector<bool>{true, false}));
    const std::string said = d.said();
    EXPECT_TRUE(has(said, "Optional Installation Selection\n")) << said;
    EXPECT_TRUE(has(said, " 1 (*) Guided tours\n       Twelve guided tours.\n 2 (*) Large fonts\n"))
        << said;
    EXPECT_TRUE(has(said, "There is no part 7 in the list.\nThere is no part x in the list.\n"))
        << said;
    EXPECT_EQ(count_of(said, "Are these entries okay? [Y/n]"), 2u) << said;
}

TEST(PlainSelections, DeclinedEscapeBringsBackTheMarksOfBeforeTheReading) {
    EntryList<DestinationEntry> list;
    const std::vector<const DestinationEntry*> optional = {optional_entry(list, "Tours", "")};
    std::vector<bool> marks(1, false);
    // "1" checks the part, "q" is Escape, and the first empty line declines it, which undoes the
    // mark. The next two accept the list and the default Yes, so the mark ends up false.
    Dialogue d("1\nq\n\n\n\n");
    plain_select_options(d.console(), optional, marks);
    EXPECT_EQ(marks, std::vector<bool>{false});
    EXPECT_TRUE(has(d.said(), "You have pressed the Escape key")) << d.said();
}

// Stands in for the real drive check: A holds the distribution, C and D are usable, and every
// other letter does not exist.
DriveCheck test_drives(char letter) {
    if (letter == 'A') return DriveCheck::DistributionDrive;
    return letter == 'C' || letter == 'D' ? DriveCheck::Accepted : DriveCheck::NoSuchDrive;
}

struct DestinationFixture {
    EntryList<DestinationEntry> list;
    std::vector<DestinationField> fields;

    // The path needs at least three characters, because the directory starts after the drive,
    // colon and backslash: "C:\STARS" splits into "C" and "STARS". The field points to the record
    // in list, so both live in the same fixture.
    void add(const char* caption, const char* path, bool modifiable) {
        DestinationEntry& entry = list.records.emplace_back();
        entry.caption = caption;
        entry.path = path;
        entry.modifiable = modifiable ? 1 : 0;
        fields.push_back({&entry, std::string(1, path[0]), std::string(path).substr(3)});
    }
};

TEST(PlainSelections, RefusedDestinationsAreExplainedAndAskedAgain) {
    DestinationFixture f;
    f.add("Star Chart", "C:\\STARS", true);
    f.add("Fonts", "C:\\FONTS", false);
    // X and A are refused and an empty line keeps C. my_app and longname9 are refused as
    // directories, then the full path sets drive and directory together. "d:" answers for Fonts,
    // whose directory is fixed, and the last empty line accepts.
    Dialogue d("X\nA\n\nmy_app\nlongname9\nd:\\games\\star\nd:\n\n");
    plain_edit_destinations(d.console(), f.fields, test_drives);
    EXPECT_EQ(f.fields[0].drive, "D");
    EXPECT_EQ(f.fields[0].directory, "GAMES\\STAR");
    EXPECT_EQ(f.fields[1].drive, "D");
    EXPECT_EQ(f.fields[1].directory, "FONTS");
    const std::string said = d.said();
    EXPECT_TRUE(has(said, "Destination Directory Entry\nStar Chart               C:\\STARS\n"))
        << said;
    EXPECT_TRUE(has(said, "does not exist on this computer")) << said;
    EXPECT_TRUE(has(said, "You cannot specify your distribution diskette")) << said;
    EXPECT_EQ(count_of(said, "The destination path you have entered is invalid."), 2u) << said;
    // Asked once at first and once after each of the two refused names; the old value stays in the
    // brackets meanwhile.
    EXPECT_EQ(count_of(said, "Directory [STARS]:"), 3u) << said;
    EXPECT_TRUE(has(said, "The directory portion of this entry cannot be changed\nDrive [C]:"))
        << said;
    EXPECT_FALSE(has(said, "Directory [FONTS]")) << said;
    EXPECT_TRUE(has(said, "Star Chart               D:\\GAMES\\STAR\n")) << said;
}

TEST(PlainSelections, FieldsLeftAsTheyWereAreValidatedToo) {
    DestinationFixture f;
    // Exactly three characters, so the drive is a blank and the directory is empty.
    f.add("No path", " :\\", true);
    f.add("Bad path", "C:\\MY_APP", true);
    // An empty line keeps the blank drive, which is refused, and "c" replaces it. The next keeps
    // the empty directory. For the second entry C is kept, MY_APP is kept and refused, and OK
    // replaces it. The last line accepts.
    Dialogue d("\nc\n\n\n\nOK\n\n");
    plain_edit_destinations(d.console(), f.fields, test_drives);
    EXPECT_EQ(f.fields[0].drive, "C");
    EXPECT_EQ(f.fields[1].directory, "OK");
    const std::string said = d.said();
    EXPECT_EQ(count_of(said, "does not exist on this computer"), 1u) << said;
    EXPECT_EQ(count_of(said, "The destination path you have entered is invalid."), 1u) << said;
}

TEST(PlainSelections, DeclinedEscapeInTheFieldsBringsBackTheirValues) {
    DestinationFixture f;
    f.add("App", "C:\\APP", true);
    // "D" changes the drive, "q" at the directory is Escape and the first empty line declines it.
    // The drive is C again, so its prompt appears twice. Three more empty lines keep both values
    // and accept.
    Dialogue d("D\nq\n\n\n\n\n");
    plain_edit_destinations(d.console(), f.fields, test_drives);
    EXPECT_EQ(f.fields[0].drive, "C");
    EXPECT_EQ(count_of(d.said(), "Drive [C]:"), 2u) << d.said();
}

TEST(PlainPages, PagesAsTheScreenMakesThemEachWaitingForALine) {
    EntryList<TextLine> lines;
    for (int i = 0; i < 16; ++i) lines.records.push_back({"line " + std::to_string(i), 0});
    lines.records.push_back({"", 1});
    lines.records.push_back({"", 1});
    // With no answers each wait gets Escape at once, yet all three pages must still be written.
    Dialogue d("");
    plain_show_welcome(d.console(), "Star Chart 2.1 Installation", lines);
    const std::string said = d.said();
    // Searching backwards from position 0 can match only there, so this checks how the output
    // begins.
    EXPECT_EQ(said.rfind("\nStar Chart 2.1 Installation\n\nline 0\n", 0), 0u) << said;
    EXPECT_EQ(count_of(said, "Press a key to continue..."), 3u) << said;
}

TEST(PlainPages, ViewFileComesPageByPageAndQSkipsTheRest) {
    HostTempDir drive;
    std::string text;
    for (int i = 1; i <= 9; ++i) text += "row " + std::to_string(i) + "\r\n";
    write_host_file(drive.path() / "README.TXT", text + "\ttab\r\n");
    // Drives count from A as 0, so 2 is C.
    ASSERT_EQ(map_drive(2, drive.path().string()), 0);
    {
        // Five page rows give four lines of text. The nine rows and the tab line make pages of 4,
        // 4 and 2, needing two answers for more and one at the end; the fourth empty line is
        // spare.
        Dialogue d("\n\n\n\n", true, 5);
        plain_view_file(d.console(), "C:\\README.TXT");
        const std::string said = d.said();
        EXPECT_TRUE(has(said, "C:\\README.TXT\n\nrow 1\nrow 2\nrow 3\nrow 4\n-- C:\\README.TXT: "))
            << said;
        // The tab at the start of a line is widened to eight blanks.
        EXPECT_TRUE(has(said, "        tab\n-- End of C:\\README.TXT: press Enter --")) << said;
    }
    // "q" at the first prompt leaves the pager directly, so neither row 5 nor the end line is
    // written.
    Dialogue d("q\n", true, 5);
    plain_view_file(d.console(), "C:\\README.TXT");
    EXPECT_FALSE(has(d.said(), "row 5")) << d.said();
    EXPECT_FALSE(has(d.said(), "End of")) << d.said();
    // The drive map outlives the test, so C is released before the temporary directory goes away.
    reset_drive_map_for_tests();
}

}  // namespace
}  // namespace wf
