// wrenfold-unzip: the installer's ZIP engine on the command line.
#include <getopt.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/version.h"
#include "dos/dos_path.h"
#include "dos/files.h"
#include "platform/code_page.h"
#include "platform/system.h"
#include "unzip/zip_archive.h"

namespace {

constexpr int kUsageError = 64;   // apart from every ZipResult
constexpr int kArchiveDrive = 0;  // A: holds the archive's directory
constexpr int kOutputDrive = 2;   // C: is the directory extracted into

const char kUsage[] =
    "Usage: wrenfold-unzip [-d DIR] [-m none|upgrade|verify|protect] [-t] ARCHIVE\n";

const char kHelp[] =
    "Extracts every member of a ZIP archive (stored, shrunk, reduced, imploded or deflated)\n"
    "with the Wrenfold installer's own engine. The exit status is the engine's result:\n"
    "0 ok, 1 warning, 2 archive error, 3 severe error, 4 no memory, 9 archive not found,\n"
    "11 multi-disk archive, 50 output error, 51 unexpected end; 64 for a usage error.\n"
    "\n"
    "  -d, --directory DIR  extract into DIR (made when missing; default: the current one)\n"
    "  -m, --mode MODE      existing files: none (replace), upgrade (replace older ones, ask\n"
    "                       for the others), verify (ask for each), protect (keep all)\n"
    "  -t, --test           decode and check every member, write nothing\n"
    "      --help           show this text\n"
    "      --version        show the version, the copyright and the licence\n"
    "\n"
    "Questions are asked on the terminal; without one the answer is no. In the engine's\n"
    "messages the archive's directory is drive A: and DIR is drive C:.\n";

// Control characters from member names never reach the terminal as they are.
// Member names are code page 437 bytes: shown as their UTF-8 glyphs, so that none of them
// reaches the terminal as a control code (0x9B is CSI to an 8-bit terminal).
bool plain_text(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte >= 0x20 && byte < 0x7F) || c == '\n';
    });
}

std::string printable(const std::string& text) {
    if (plain_text(text)) return text;
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\n') || byte == 0x7F)
            out += '?';
        else if (byte >= 0x80)
            out += wf::cp437_to_utf8(std::string(1, c));
        else
            out += c;
    }
    return out;
}

class TerminalZipOutput : public wf::ZipOutput {
  public:
    TerminalZipOutput() : interactive_(wf::standard_input_is_terminal()) {}

    void print(const std::string& text) override {
        printed_ = true;
        // A member's line, once a member: plain text goes out without a copy.
        std::fputs(plain_text(text) ? text.c_str() : printable(text).c_str(), stdout);
    }
    void print_error(const std::string& text) override {
        printed_ = true;
        std::fflush(stdout);  // in order with the lines before it
        std::fputs(printable(text).c_str(), stderr);
    }
    bool printed() const { return printed_; }
    int ask_overwrite(wf::OverwritePolicy, const std::string& path) override {
        if (!interactive_) return 0;
        print("replace " + path + "? (y/n) ");
        std::string answer = read_line(8);
        return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y') ? 1 : 0;
    }
    std::string read_answer(std::size_t capacity) override {
        if (!interactive_) return "";
        return read_line(capacity);
    }

  private:
    static std::string read_line(std::size_t capacity) {
        std::fflush(stdout);  // the question is seen before the answer is read
        char line[256];
        if (std::fgets(line, sizeof line, stdin) == nullptr) return "";
        std::string answer = line;
        if (!answer.empty() && answer.back() == '\n') answer.pop_back();
        return answer.substr(0, capacity);
    }
    bool interactive_;
    bool printed_ = false;
};

bool parse_mode(const char* text, wf::OverwritePolicy& mode) {
    const std::pair<const char*, wf::OverwritePolicy> modes[] = {
        {"none", wf::OverwritePolicy::Replace},
        {"upgrade", wf::OverwritePolicy::AskIfNewer},
        {"verify", wf::OverwritePolicy::Ask},
        {"protect", wf::OverwritePolicy::Keep}};
    for (const auto& [name, value] : modes) {
        if (strcasecmp(text, name) == 0) {
            mode = value;
            return true;
        }
    }
    return false;
}

int usage_error(const std::string& message) {
    std::fprintf(stderr, "wrenfold-unzip: %s\n%s", message.c_str(), kUsage);
    return kUsageError;
}

void complain(const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "wrenfold-unzip: %s\n", printable(message).c_str());
}

// The name the engine will open on drive A: the name given, or with ".zip" added when that is
// missing or a directory (as the engine tries it); empty when neither is a file.
std::string archive_to_open(const std::string& name) {
    for (const std::string& candidate : {name, name + ".zip"}) {
        wf::FileStatus status;
        if (wf::file_status("A:\\" + candidate, status) == 0 && status.exists &&
            !status.is_directory)
            return candidate;
    }
    return {};
}

// Before the engine runs: a missing or unreadable archive is reported by its host path (the
// engine would name it by its DOS path, with ".zip" added). 0, or the exit status.
int refuse_unusable_archive(const std::string& archive, const std::string& name,
                            std::string& found) {
    found = archive_to_open(name);
    if (found.empty()) {
        complain(
            "cannot find " + archive +
            (archive.size() > 4 && strcasecmp(archive.c_str() + archive.size() - 4, ".zip") == 0
                 ? ""
                 : " or " + archive + ".zip"));
        return static_cast<int>(wf::ZipResult::archive_not_found);
    }
    wf::File file;
    if (int error = file.open("A:\\" + found, wf::FileMode::Read, wf::Translation::Binary)) {
        complain("cannot read " + archive + (found == name ? "" : ".zip") + ": " +
                 wf::error_text(error));
        return static_cast<int>(wf::ZipResult::archive_not_found);
    }
    return 0;
}

// After the engine: what a result other than ok or warning means, for the archive's host path.
void report_result(wf::ZipResult result, const std::string& archive, bool engine_spoke,
                   const std::string& directory) {
    switch (result) {
        case wf::ZipResult::ok:
        case wf::ZipResult::warning:
            return;
        case wf::ZipResult::archive_error:
            complain(engine_spoke ? archive + ": errors in the archive (see above)"
                                  : archive + ": not a ZIP archive, or a truncated one");
            return;
        case wf::ZipResult::severe_error:
            complain(archive + ": damaged: its directory or a member is not where it should be");
            return;
        case wf::ZipResult::no_memory:
            complain(archive + ": not enough memory");
            return;
        case wf::ZipResult::archive_not_found:
            complain("cannot open " + archive);
            return;
        case wf::ZipResult::multi_disk:
            complain(archive + ": one part of a multi-disk archive, which cannot be extracted");
            return;
        case wf::ZipResult::output_error:
            complain(archive + ": cannot write what it holds into " + directory);
            return;
        case wf::ZipResult::unexpected_end:
            complain(archive + ": truncated: the archive ends early");
            return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string directory = ".";
    wf::OverwritePolicy mode = wf::OverwritePolicy::Replace;
    bool test_only = false;
    enum { kHelpOption = 256, kVersionOption };
    const option options[] = {{"directory", required_argument, nullptr, 'd'},
                              {"mode", required_argument, nullptr, 'm'},
                              {"test", no_argument, nullptr, 't'},
                              {"help", no_argument, nullptr, kHelpOption},
                              {"version", no_argument, nullptr, kVersionOption},
                              {nullptr, 0, nullptr, 0}};
    opterr = 0;
    int option;
    while ((option = getopt_long(argc, argv, "d:m:t", options, nullptr)) != -1) {
        switch (option) {
            case 'd':
                directory = optarg;
                break;
            case 'm':
                if (!parse_mode(optarg, mode))
                    return usage_error("unknown mode '" + std::string(optarg) + "'");
                break;
            case 't':
                test_only = true;
                break;
            case kHelpOption:
                std::fputs(kUsage, stdout);
                std::fputs(kHelp, stdout);
                return 0;
            case kVersionOption:
                std::fputs(wf::version_text("wrenfold-unzip").c_str(), stdout);
                return 0;
            default:
                return usage_error(optopt
                                       ? "unknown or incomplete option '-" +
                                             std::string(1, static_cast<char>(optopt)) + "'"
                                       : "unknown option '" + std::string(argv[optind - 1]) + "'");
        }
    }
    if (optind != argc - 1) return usage_error("one ARCHIVE is needed");

    // The archive's directory becomes drive A: and the output directory drive C:, so that the
    // engine reaches both through the platform layer with its confinement.
    std::string archive = argv[optind];
    while (archive.size() > 1 && archive.back() == '/') archive.pop_back();
    std::size_t slash = archive.rfind('/');
    std::string archive_directory = slash == std::string::npos ? "."
                                    : slash == 0               ? "/"
                                                               : archive.substr(0, slash);
    std::string archive_name = slash == std::string::npos ? archive : archive.substr(slash + 1);
    if (archive_name.empty() || archive_name.find('\\') != std::string::npos)
        return usage_error("cannot use the archive name '" + archive + "'");
    if (wf::map_drive(kArchiveDrive, archive_directory) != 0) {
        std::fprintf(stderr, "wrenfold-unzip: cannot read the directory '%s'\n",
                     archive_directory.c_str());
        return static_cast<int>(wf::ZipResult::archive_not_found);
    }
    if (!test_only) {
        wf::map_drive_created_on_use(kOutputDrive, directory);
    } else if (wf::map_drive(kOutputDrive, directory) != 0) {
        wf::map_drive(kOutputDrive, ".");
    }
    if (wf::select_drive(kOutputDrive) != 0 || wf::change_directory("C:\\") != 0) {
        std::fprintf(stderr, "wrenfold-unzip: cannot use the directory '%s'\n", directory.c_str());
        return static_cast<int>(wf::ZipResult::output_error);
    }
    std::string found;
    if (int status = refuse_unusable_archive(archive, archive_name, found)) return status;
    TerminalZipOutput output;
    const wf::ZipResult result =
        wf::extract_archive("A:\\" + found, mode, output, {.test_only = test_only});
    report_result(result, found == archive_name ? archive : archive + ".zip", output.printed(),
                  directory);
    return static_cast<int>(result);
}
