// The engine's lines in their order while member files finish on the finisher's thread
// (FileFinisher): a member handed over before its file has its name has not printed its last
// line yet (whether the file could be created decides it), so every line after it waits, and
// goes out when the file is finished. Nothing waits while nothing is handed over; a question
// waits for every file first, so the user sees all that came before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "dos/file_replacement.h"
#include "unzip/zip_output.h"

namespace wf {

class OrderedOutput : public ZipOutput {
  public:
    explicit OrderedOutput(ZipOutput& target) : target_(target) {}
    // Finishes and reports whatever is still handed over.
    ~OrderedOutput() override;

    void print(const std::string& text) override;
    void print_error(const std::string& text) override;
    int ask_overwrite(OverwritePolicy policy, const std::string& path) override;
    std::string read_answer(std::size_t capacity) override;
    void data_progress(uint64_t done, uint64_t total) override;

    // Hands the member's file over to be stamped with the DOS date and time, given `attributes`
    // (unless negative) and committed; its closing lines and result follow when it has its name.
    // False when it cannot go this way (the caller finishes it then, as before).
    bool hand_over(FileReplacement& output, const std::string& name, uint16_t dos_date,
                   uint16_t dos_time, int attributes, std::vector<std::string> closing, int result);
    // Sends on what is held up to the first file not yet finished, or everything when `wait`.
    // Returns the highest result of the members settled so far.
    int settle(bool wait);
    bool holding() const { return !held_.empty(); }
    FileFinisher& finisher() { return finisher_; }

  private:
    // Sends on the oldest thing held (waiting for its file when `wait`); false when it waits.
    bool settle_front(bool wait);

    enum class Kind { text, error_text, progress, member };
    struct Held {
        explicit Held(Kind held_kind, std::string held_text = {})
            : kind(held_kind), text(std::move(held_text)) {}
        Kind kind = Kind::text;
        std::string text;  // the text, or the member's name
        uint64_t done = 0;
        uint64_t total = 0;
        std::vector<std::string> closing;
        int result = 0;
    };

    ZipOutput& target_;
    FileFinisher finisher_;
    std::deque<Held> held_;
    std::size_t members_held_ = 0;
    uint64_t next_tag_ = 0;
    int result_ = 0;
};

}  // namespace wf
