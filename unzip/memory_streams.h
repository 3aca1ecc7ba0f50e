// Archive input and member output in memory, for driving the decoders without files.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "unzip/extraction_state.h"

namespace wf {

class MemoryArchive : public ArchiveStream {
  public:
    explicit MemoryArchive(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    std::size_t size() const { return bytes_.size(); }
    bool seek(uint64_t position) override {
        position_ = static_cast<std::size_t>(std::min<uint64_t>(position, bytes_.size()));
        return true;
    }
    std::size_t read(uint8_t* destination, std::size_t count) override {
        std::size_t n = std::min(count, bytes_.size() - position_);
        if (n > 0) std::memcpy(destination, bytes_.data() + position_, n);
        position_ += n;
        return n;
    }

  private:
    std::vector<uint8_t> bytes_;
    std::size_t position_ = 0;
};

// Collects the output; with a limit it accepts only that many bytes in all, like a full disk.
class MemorySink : public OutputSink {
  public:
    explicit MemorySink(std::size_t limit = SIZE_MAX) : limit_(limit) {}
    std::size_t write(const uint8_t* data, std::size_t count) override {
        std::size_t n = std::min(count, limit_ - bytes.size());
        bytes.insert(bytes.end(), data, data + n);
        return n;
    }
    std::vector<uint8_t> bytes;

  private:
    std::size_t limit_;
};

// Keeps what the engine prints and answers its questions from lists (then "no").
class RecordingOutput : public ZipOutput {
  public:
    void print(const std::string& text) override { printed += text; }
    void print_error(const std::string& text) override { errors += text; }
    int ask_overwrite(OverwritePolicy mode, const std::string& path) override {
        questions.push_back(std::to_string(static_cast<int>(mode)) + " " + path);
        if (overwrite_answers.empty()) return 0;
        int answer = overwrite_answers.front();
        overwrite_answers.erase(overwrite_answers.begin());
        return answer;
    }
    std::string read_answer(std::size_t capacity) override {
        if (write_error_answers.empty()) return "";
        std::string answer = write_error_answers.front().substr(0, capacity);
        write_error_answers.erase(write_error_answers.begin());
        return answer;
    }
    std::string printed;
    std::string errors;
    std::vector<std::string> questions;
    std::vector<int> overwrite_answers;
    std::vector<std::string> write_error_answers;
};

// A state that decodes `compressed` as one member's data, as extract_member would start it.
struct MemberFixture {
    MemoryArchive archive;
    MemorySink sink;
    ExtractionState state;

    MemberFixture(std::vector<uint8_t> compressed, ZipOutput& output,
                  std::size_t sink_limit = SIZE_MAX)
        : archive(std::move(compressed)), sink(sink_limit) {
        allocate_buffers(state);
        state.output = &output;
        state.archive = &archive;
        state.output_file = &sink;
        state.compressed_size = static_cast<uint32_t>(archive.size());
        state.remaining_compressed = static_cast<int32_t>(archive.size());
        start_member_output(state);
    }
    uint32_t crc() const { return ~state.running_crc; }
};

}  // namespace wf
