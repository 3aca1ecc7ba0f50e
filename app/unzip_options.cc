/*
 * Turns an argument vector into an UnzipOptions, or into a usage status and a message.
 * parse_unzip_options walks argv with getopt_long, hands each recognised option to take_option and
 * gathers the other words as operands, of which the first becomes the archive and the rest the
 * members. Words that say what to do with existing files are looked up in two small tables through
 * one shared function. The scan works through getopt's global variables, so two parses must not
 * run at the same time. The usage and help texts are constants, kept in step with the option
 * tables by hand.
 */
#include "app/unzip_options.h"

#include <getopt.h>
#include <strings.h>

#include <utility>

namespace wf {

namespace {

// The leading '+' makes getopt_long stop at the first word that is no option instead of reordering
// argv; the loop in parse_unzip_options depends on that. A colon after a letter means that it
// takes an argument.
const char kShortOptions[] = "+d:ltpqvx:onum:P:jhV";
// Values from 256 up cannot collide with an option letter, so a long option without a short form
// gets a case of its own in take_option.
enum LongOnly { kOverwrite = 256, kInclude };

// With a null flag pointer getopt_long returns the last field, so a long name runs the same case
// as its letter. The all-zero entry ends the table and must stay last.
const option kLongOptions[] = {{"directory", required_argument, nullptr, 'd'},
                               {"list", no_argument, nullptr, 'l'},
                               {"test", no_argument, nullptr, 't'},
                               {"stdout", no_argument, nullptr, 'p'},
                               {"to-stdout", no_argument, nullptr, 'p'},
                               {"quiet", no_argument, nullptr, 'q'},
                               {"verbose", no_argument, nullptr, 'v'},
                               {"exclude", required_argument, nullptr, 'x'},
                               {"overwrite", required_argument, nullptr, kOverwrite},
                               {"always", no_argument, nullptr, 'o'},
                               {"never", no_argument, nullptr, 'n'},
                               {"older", no_argument, nullptr, 'u'},
                               {"mode", required_argument, nullptr, 'm'},
                               {"password", required_argument, nullptr, 'P'},
                               {"junk-paths", no_argument, nullptr, 'j'},
                               {"help", no_argument, nullptr, 'h'},
                               {"version", no_argument, nullptr, 'V'},
                               {nullptr, 0, nullptr, 0}};

constexpr int kUsageStatus = 64;

// A word of a list, either case; false when it is none of them.
template <std::size_t N>
bool choose(const char* word, const std::pair<const char*, ExistingFiles> (&words)[N],
            ExistingFiles& chosen) {
    for (const auto& [name, value] : words) {
        if (strcasecmp(word, name) == 0) {
            chosen = value;
            return true;
        }
    }
    // `chosen` is left as it was, so a rejected word does not disturb an earlier choice.
    return false;
}

// The -m modes of earlier versions, the installer's transfer modes.
bool old_mode(const char* word, ExistingFiles& chosen) {
    // "upgrade" differs from --overwrite=older: AskIfNewer still asks about files that are not
    // older, where Older keeps them.
    static const std::pair<const char*, ExistingFiles> modes[] = {
        {"none", ExistingFiles::Always},
        {"upgrade", ExistingFiles::AskIfNewer},
        {"verify", ExistingFiles::Ask},
        {"protect", ExistingFiles::Never}};
    return choose(word, modes, chosen);
}

bool overwrite_choice(const char* word, ExistingFiles& chosen) {
    static const std::pair<const char*, ExistingFiles> choices[] = {
        {"ask", ExistingFiles::Ask},
        {"never", ExistingFiles::Never},
        {"always", ExistingFiles::Always},
        {"older", ExistingFiles::Older}};
    return choose(word, choices, chosen);
}

// One option; 0, or the usage status with `error` set.
int take_option(int option, UnzipOptions& options, std::string& error) {
    // Settings are overwritten in the order given: -l -t ends as Test, and of -o, -n, -u, -m and
    // --overwrite the last one decides options.existing. optarg is set only for options marked as
    // taking an argument, so a new case that reads it needs the colon or required_argument in the
    // tables.
    switch (option) {
        case 'd':
            options.directory = optarg;
            return 0;
        case 'l':
            options.action = UnzipAction::List;
            return 0;
        case 't':
            options.action = UnzipAction::Test;
            return 0;
        case 'p':
            options.action = UnzipAction::ToStandardOutput;
            return 0;
        case 'q':
            options.quiet = true;
            return 0;
        case 'v':
            // The action stays as it is: -v alone leaves Extract with verbose set, so the two have
            // to be looked at together.
            options.verbose = true;
            return 0;
        case 'x':
            options.excluded.emplace_back(optarg);
            return 0;
        case 'o':
            options.existing = ExistingFiles::Always;
            return 0;
        case 'n':
            options.existing = ExistingFiles::Never;
            return 0;
        case 'u':
            options.existing = ExistingFiles::Older;
            return 0;
        case kOverwrite:
            if (overwrite_choice(optarg, options.existing)) return 0;
            error =
                "--overwrite takes never, always, older or ask, not '" + std::string(optarg) + "'";
            return kUsageStatus;
        case 'm':
            if (old_mode(optarg, options.existing)) return 0;
            error = "unknown mode '" + std::string(optarg) + "'";
            return kUsageStatus;
        case 'P':
            options.password = optarg;
            // Kept apart from the text so that an empty password given with -P still counts as
            // given; TerminalOutput::password then returns it without asking.
            options.password_given = true;
            return 0;
        case 'j':
            options.junk_paths = true;
            return 0;
        case 'h':
            options.action = UnzipAction::Help;
            return 0;
        case 'V':
            options.action = UnzipAction::Version;
            return 0;
        // Each option in the two tables has a case above, so this is reached only by one added
        // there without a case here.
        default:
            break;
    }
    return kUsageStatus;
}

}  // namespace

int parse_unzip_options(int argc, char** argv, UnzipOptions& options, std::string& error) {
    // Keeps getopt_long from printing messages of its own; the caller gets the text in `error`
    // instead.
    opterr = 0;
    optind = 1;
    int option;
    // Options may follow the archive and the members too, as users of other extractors expect.
    std::vector<std::string> operands;
    // Each round reads options up to the next operand, takes that operand and goes on. For "a.zip
    // -d out b.txt" the first round takes a.zip, the second sets the directory to out and takes
    // b.txt, and the third finds optind at argc and ends.
    for (;;) {
        while ((option = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr)) != -1) {
            if (option == '?' || option == ':') {
                // An unknown letter is left in optopt, so -z is reported as '-z'. An unknown long
                // name leaves optopt at 0, and the word just passed, argv[optind - 1], is quoted
                // whole.
                error = optopt != 0 ? "unknown or incomplete option '-" +
                                          std::string(1, static_cast<char>(optopt)) + "'"
                                    : "unknown or incomplete option '" +
                                          std::string(argv[optind - 1]) + "'";
                return kUsageStatus;
            }
            if (const int status = take_option(option, options, error)) return status;
        }
        if (optind >= argc) break;
        // getopt_long steps over "--" before it returns -1, so the word behind optind tells that
        // option scanning is over. The rest are operands even when they begin with '-'.
        if (std::string(argv[optind - 1]) == "--") {
            for (int i = optind; i < argc; ++i) operands.emplace_back(argv[i]);
            break;
        }
        // Moving optind past the operand lets the next getopt_long call resume at the word after
        // it.
        operands.emplace_back(argv[optind++]);
    }
    // Comes before the operand check because these two need no archive. The last action counts
    // here as well: -h -l is a List and does need one.
    if (options.action == UnzipAction::Help || options.action == UnzipAction::Version) return 0;
    if (operands.empty()) {
        error = "no ARCHIVE given";
        return kUsageStatus;
    }
    options.archive = operands.front();
    options.members.assign(operands.begin() + 1, operands.end());
    return 0;
}

std::string unzip_usage_line() { return "Usage: wrenfold-unzip [OPTION...] ARCHIVE [MEMBER...]\n"; }

std::string unzip_help_text() {
    return "Extracts, tests or lists the members of a ZIP archive: every method from 1989 on\n"
           "(stored, shrunk, reduced, imploded, deflated, Deflate64, bzip2, LZMA, XZ and\n"
           "Zstandard), traditional encryption and ZIP64. MEMBERs are names or shell patterns\n"
           "(* ? [...]); without them every member is taken.\n"
           "\n"
           "  -l, --list            list the members (size, compressed size, method, date,\n"
           "                        CRC, name) with a total line; with -v more columns\n"
           "  -t, --test            decode and check the members, write nothing\n"
           "  -p, --stdout          write the members' data to standard output\n"
           "  -d, --directory=DIR   extract into DIR (made when missing; default: here)\n"
           "  -x, --exclude=PATTERN leave out the members PATTERN matches (repeatable)\n"
           "  -j, --junk-paths      write every member into DIR itself, by its last name\n"
           "      --overwrite=WHEN  existing files: ask (the default: on a terminal; without\n"
           "                        one they are kept, and the status is 1), never, always,\n"
           "                        older (replace those older than the member)\n"
           "  -o, --always          --overwrite=always\n"
           "  -n, --never           --overwrite=never\n"
           "  -u, --older           --overwrite=older\n"
           "  -m, --mode=MODE       the installer's modes: none (always), upgrade (replace\n"
           "                        older ones, ask for the others), verify (ask), protect\n"
           "                        (never)\n"
           "  -P, --password=WORD   the password of encrypted members (asked on a terminal\n"
           "                        when not given)\n"
           "  -q, --quiet           only problems are reported\n"
           "  -v, --verbose         more detail (with -l, or alone: a verbose listing)\n"
           "  -h, --help            show this text\n"
           "  -V, --version         show the version, the copyright and the licence\n"
           "\n"
           "Exit status: 0 ok, 1 warning (a member failed its check or was skipped, a file\n"
           "was kept), 2 archive error, 3 severe error, 4 no memory, 9 archive not found,\n"
           "11 multi-disk archive, 50 output error, 51 unexpected end, 64 usage error.\n";
}

}  // namespace wf
