#include "app/unzip_terminal.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "platform/code_page.h"
#include "platform/system.h"

namespace wf {

namespace {

// The engine's labels at the start of a member's line, the most common first.
constexpr std::array<std::string_view, 7> kMemberLabels = {
    "  Inflating: ", " Extracting: ", "   Creating: ", "UnShrinking: ",
    "  Expanding: ", "  Exploding: ", "  Unpacking: "};
constexpr std::string_view kCreating = "   Creating: ";
constexpr std::string_view kBypassing = "  Bypassing: ";
constexpr std::string_view kTesting = "    Testing: ";
// Every label is as long, and ends so.
constexpr std::size_t kLabelLength = 13;
constexpr std::string_view kLabelEnd = ": ";
static_assert(std::all_of(kMemberLabels.begin(), kMemberLabels.end(), [](std::string_view label) {
    return label.size() == kLabelLength && label.ends_with(kLabelEnd);
}));

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool plain_byte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 0x20 && byte < 0x7F) || c == '\n';
}

// Eight bytes at a time (two lines a member): a word with no byte below 0x20 and none from 0x7F
// on is plain; one with such a byte (a line's end) is looked at byte by byte.
bool plain_text(std::string_view text) {
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kHighs = 0x8080808080808080u;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        const uint64_t below = (word - 0x20 * kOnes) & ~word & kHighs;
        const uint64_t from_delete = ((word + kOnes) | word) & kHighs;
        if ((below | from_delete) != 0 &&
            !std::all_of(text.begin() + static_cast<std::ptrdiff_t>(at),
                         text.begin() + static_cast<std::ptrdiff_t>(at + 8), plain_byte))
            return false;
    }
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(), plain_byte);
}

std::string read_answer_line(std::size_t capacity) {
    std::fflush(stdout);  // the question is seen before the answer is read
    std::fflush(stderr);
    std::string answer;
    if (!read_standard_input_line(answer, 256)) return "";
    if (!answer.empty() && answer.back() == '\n') answer.pop_back();
    return answer.substr(0, capacity);
}

}  // namespace

std::string printable(const std::string& text, bool utf8) {
    if (plain_text(text)) return text;
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\n') || byte == 0x7F)
            out += '?';
        else if (byte >= 0x80 && !utf8)
            out += cp437_to_utf8(std::string(1, c));
        else
            out += c;
    }
    return out;
}

TerminalOutput::TerminalOutput(const UnzipOptions& options, FILE* lines)
    : options_(options), lines_(lines), interactive_(standard_input_is_terminal()) {}

TerminalOutput::Shown TerminalOutput::shown(const std::string& text) {
    const bool testing = options_.action == UnzipAction::Test;
    // With -p the data is the output: the members' lines would only be noise on the terminal.
    const bool quiet = options_.quiet || options_.action == UnzipAction::ToStandardOutput;
    const std::string_view whole = text;
    if (whole.size() >= kLabelLength && whole.substr(kLabelLength - 2, 2) == kLabelEnd) {
        for (std::string_view label : kMemberLabels) {
            if (!starts_with(whole, label)) continue;
            const bool directory = label == kCreating;
            in_member_line_ = !directory;
            if (quiet) return {};
            if (testing && !directory) return {kTesting, whole.substr(kLabelLength)};
            return {{}, whole};
        }
    }
    if (in_member_line_) {
        in_member_line_ = false;
        if (text == "\n") return quiet ? Shown{} : testing ? Shown{{}, "OK\n"} : Shown{{}, whole};
        // A problem ends the line: the name begins the next one when -q left it out.
    }
    if (starts_with(whole, kBypassing) && quiet) return {};
    return {{}, whole};
}

void TerminalOutput::put(std::string_view label, std::string_view rest) {
    if (label.empty() && rest.empty()) return;
    printed_ = true;
    if (plain_text(rest)) {
        // The label and the text in one write (the labels are plain).
        line_.assign(label).append(rest);
        std::fwrite(line_.data(), 1, line_.size(), lines_);
        return;
    }
    line_ = std::string(label) + printable(std::string(rest));
    std::fputs(line_.c_str(), lines_);
}

void TerminalOutput::print(const std::string& text) {
    const Shown part = shown(text);
    put(part.label, part.rest);
}

void TerminalOutput::print_error(const std::string& text) {
    printed_ = true;
    std::fflush(lines_);  // in order with the lines before it
    std::fputs(printable(text).c_str(), stderr);
}

int TerminalOutput::ask_overwrite(OverwritePolicy policy, const std::string& path) {
    // --overwrite=older: the engine asks only about files as new as the member or newer.
    if (options_.existing == ExistingFiles::Older) return 0;
    if (replace_all_) return 1;
    if (keep_all_) return 0;
    if (!interactive_) {
        ++kept_unasked_;
        return 0;
    }
    (void)policy;
    for (;;) {
        put("replace " + path + "? [y]es, [n]o, [A]ll, [N]one: ");
        const std::string answer = read_answer_line(8);
        if (answer == "y" || answer == "Y" || answer == "yes") return 1;
        if (answer == "n" || answer == "no") return 0;
        if (answer == "A" || answer == "all") {
            replace_all_ = true;
            return 1;
        }
        if (answer == "N" || answer == "none") {
            keep_all_ = true;
            return 0;
        }
        if (answer.empty() && std::feof(stdin)) return 0;
    }
}

std::string TerminalOutput::read_answer(std::size_t capacity) {
    // Standard output cannot be given more room: a write error there stops.
    if (!interactive_ || options_.action == UnzipAction::ToStandardOutput) return "";
    return read_answer_line(capacity);
}

std::string TerminalOutput::password(const std::string& name) {
    if (options_.password_given || password_asked_)
        return options_.password_given ? options_.password : password_;
    password_asked_ = true;
    if (!interactive_) return "";
    std::fflush(lines_);
    std::fprintf(stderr, "%s: %s is encrypted; password: ", options_.archive.c_str(),
                 printable(name).c_str());
    std::fflush(stderr);
    read_secret_line(password_, 256);
    return password_;
}

std::size_t StandardOutputSink::write(const uint8_t* data, std::size_t count) {
    return std::fwrite(data, 1, count, stdout);
}

}  // namespace wf
