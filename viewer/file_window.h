// The text viewer's window onto a file: one buffer of the file's bytes, moved forward and back
// as lines are looked for, so that a file of any size is never read whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dos/files.h"

namespace wf {

inline constexpr std::size_t kMinimumViewBuffer = 8192;
// A row shows at most this many characters of its line, tabs expanded.
inline constexpr int kRowTextLimit = 254;

// Lines are separated by line feeds; a line starts at offset 0 or after a line feed, and always
// before the end of the file (an empty file has one empty line). Offsets are file offsets.
//
// The buffer holds the bytes [start, start + filled) of the file. Moving forward it starts
// again at the line being read and pushes its old start on a stack; moving back it pops the
// stack for an earlier buffer that holds what is wanted, or else ends where the wanted bytes
// end. The stack holds increasing offsets, all below the buffer's start.
class FileWindow {
  public:
    // Takes the open file of `size` bytes and a buffer of `buffer_size` bytes (the file size
    // when that is smaller). False when the buffer cannot be allocated.
    bool start(File& file, int64_t size, std::size_t buffer_size);

    // The line after the one that starts at `line`, or -1 when that is the last line.
    int64_t next_line(int64_t line);
    // The line before, or -1 when `line` is the first.
    int64_t previous_line(int64_t line);
    // The last line of the file, found from the end without reading what comes before it.
    int64_t last_line();
    // What a row shows of the line: its bytes up to a carriage return, a line feed or the end
    // of the file, each tab widened with blanks to the next multiple of 8, at most
    // kRowTextLimit characters.
    void row_text(int64_t line, std::string& text);

    // For tests and benchmarks: where the buffer stands and how deep the stack is.
    int64_t buffer_start() const { return start_; }
    std::size_t stack_depth() const { return stack_.size(); }

  private:
    bool holds(int64_t offset) const { return offset >= start_ && offset < start_ + filled_; }
    // Makes the buffer hold [low, high), with 0 <= low < high <= size and high - low at most
    // the buffer's capacity.
    void hold(int64_t low, int64_t high);
    void load(int64_t offset);
    // The first offset at or after `from` that holds a line feed, or -1.
    int64_t find_forward(int64_t from);
    // The last offset at or before `from` that holds a line feed, or -1.
    int64_t find_backward(int64_t from);

    File* file_ = nullptr;
    int64_t size_ = 0;
    int64_t capacity_ = 0;
    std::unique_ptr<unsigned char[]> buffer_;
    int64_t start_ = 0;
    int64_t filled_ = 0;
    std::vector<int64_t> stack_;
};

}  // namespace wf
