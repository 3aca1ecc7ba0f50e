#include "unzip/ordered_output.h"

#include <utility>

#include "unzip/member_lines.h"
#include "unzip/zip_result.h"

namespace wf {
namespace {

// Files handed over at most at a time: their descriptors stay open until they are finished.
constexpr std::size_t kMostHeld = 32;
// Output of one member past which its lines and progress go out at once.
constexpr uint64_t kLongMember = 1 << 20;

}  // namespace

OrderedOutput::~OrderedOutput() { settle(true); }

void OrderedOutput::print(const std::string& text) {
    if (held_.empty()) return target_.print(text);
    held_.push_back(Held{Kind::text, text});
}

void OrderedOutput::print_error(const std::string& text) {
    if (held_.empty()) return target_.print_error(text);
    held_.push_back(Held{Kind::error_text, text});
}

int OrderedOutput::ask_overwrite(OverwritePolicy policy, const std::string& path) {
    settle(true);
    return target_.ask_overwrite(policy, path);
}

std::string OrderedOutput::read_answer(std::size_t capacity) {
    settle(true);
    return target_.read_answer(capacity);
}

void OrderedOutput::data_progress(uint64_t done, uint64_t total) {
    // A long member's progress shows as it goes: the (few, whole) files before it are waited for.
    if (!held_.empty() && done >= kLongMember) settle(true);
    if (held_.empty()) return target_.data_progress(done, total);
    if (held_.back().kind == Kind::progress) {
        held_.back().done = done;  // only the latest figures count
        held_.back().total = total;
        return;
    }
    Held held{Kind::progress};
    held.done = done;
    held.total = total;
    held_.push_back(std::move(held));
}

bool OrderedOutput::hand_over(FileReplacement& output, const std::string& name, uint16_t dos_date,
                              uint16_t dos_time, int attributes, std::vector<std::string> closing,
                              int result) {
    while (members_held_ >= kMostHeld) settle_front(true);
    if (!finisher_.hand_over(output, dos_date, dos_time, attributes, next_tag_)) return false;
    ++next_tag_;
    ++members_held_;
    Held held{Kind::member, name};
    held.closing = std::move(closing);
    held.result = result;
    held_.push_back(std::move(held));
    settle(false);
    return true;
}

int OrderedOutput::settle(bool wait) {
    while (!held_.empty() && settle_front(wait)) {
    }
    return result_;
}

bool OrderedOutput::settle_front(bool wait) {
    Held& front = held_.front();
    switch (front.kind) {
        case Kind::text:
            target_.print(front.text);
            break;
        case Kind::error_text:
            target_.print_error(front.text);
            break;
        case Kind::progress:
            target_.data_progress(front.done, front.total);
            break;
        case Kind::member: {
            FileFinisher::Finished finished;
            if (!finisher_.take_finished(finished, wait)) return false;
            --members_held_;
            if (finished.error != 0) {
                // As a commit that fails on this thread: the member's own lines end here.
                target_.print(cannot_create_line(front.text));
                raise_result(result_, static_cast<int>(ZipResult::output_error));
                break;
            }
            if (!finished.attributes_set) target_.print(kAttributesWarning);
            for (const std::string& line : front.closing) target_.print(line);
            raise_result(result_, front.result);
            break;
        }
    }
    held_.pop_front();
    return true;
}

}  // namespace wf
