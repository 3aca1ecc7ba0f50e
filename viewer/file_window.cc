#include "viewer/file_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace wf {

namespace {

constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kTab = 9;

}  // namespace

bool FileWindow::start(File& file, int64_t size, std::size_t buffer_size) {
    file_ = &file;
    size_ = std::max<int64_t>(size, 0);
    capacity_ =
        buffer_size < static_cast<uint64_t>(size_) ? static_cast<int64_t>(buffer_size) : size_;
    buffer_.reset(new (std::nothrow) unsigned char[static_cast<std::size_t>(capacity_) + 1]);
    if (!buffer_) return false;
    stack_.clear();
    load(0);
    return true;
}

void FileWindow::load(int64_t offset) {
    start_ = offset;
    filled_ = 0;
    int64_t wanted = std::min(capacity_, size_ - offset);
    if (wanted <= 0) return;
    long count = -1;
    if (file_->seek(static_cast<long>(offset), SEEK_SET) == offset)
        count = file_->read(buffer_.get(), static_cast<std::size_t>(wanted));
    filled_ = std::max<long>(count, 0);
    // A file that shrank or cannot be read any further ends where the reading stopped, so that
    // no search waits for bytes that never come.
    if (filled_ < wanted) size_ = start_ + filled_;
}

void FileWindow::hold(int64_t low, int64_t high) {
    if (low >= start_ && high <= start_ + filled_) return;
    if (high > start_ + filled_) {
        // Forward: the buffer was full, so low lies beyond its start.
        stack_.push_back(start_);
        load(low);
        return;
    }
    while (!stack_.empty()) {
        int64_t earlier = stack_.back();
        stack_.pop_back();
        if (earlier > low) continue;
        if (earlier + capacity_ >= high) {
            load(earlier);
            return;
        }
        break;  // every deeper entry ends even earlier
    }
    load(std::max<int64_t>(0, high - capacity_));
}

int64_t FileWindow::find_forward(int64_t from) {
    int64_t position = from;
    while (position < size_) {
        if (!holds(position)) {
            // Start again at the line itself while it is near, so that it stays in the buffer.
            int64_t low = position - from < capacity_ / 2 ? from : position;
            hold(low, std::min(size_, low + capacity_));
            if (!holds(position)) return -1;
        }
        const unsigned char* data = buffer_.get();
        const void* found = std::memchr(data + (position - start_), kLineFeed,
                                        static_cast<std::size_t>(start_ + filled_ - position));
        if (found != nullptr) return start_ + (static_cast<const unsigned char*>(found) - data);
        position = start_ + filled_;
    }
    return -1;
}

int64_t FileWindow::find_backward(int64_t from) {
    int64_t position = std::min(from, size_ - 1);
    while (position >= 0) {
        if (!holds(position)) {
            hold(std::max<int64_t>(0, position + 1 - capacity_), position + 1);
            if (!holds(position)) return -1;
        }
        const unsigned char* data = buffer_.get();
        for (int64_t i = position - start_; i >= 0; --i)
            if (data[i] == kLineFeed) return start_ + i;
        position = start_ - 1;
    }
    return -1;
}

int64_t FileWindow::next_line(int64_t line) {
    int64_t end = find_forward(line);
    if (end < 0 || end + 1 >= size_) return -1;
    return end + 1;
}

int64_t FileWindow::previous_line(int64_t line) {
    if (line <= 0) return -1;
    // line - 1 holds the line feed that ends the line before.
    return find_backward(line - 2) + 1;
}

int64_t FileWindow::last_line() {
    if (size_ == 0) return 0;
    int64_t last = size_ - 1;
    hold(std::max<int64_t>(0, size_ - capacity_), size_);
    // A line feed at the very end closes the last line; it starts no new one.
    if (holds(last) && buffer_[static_cast<std::size_t>(last - start_)] == kLineFeed) --last;
    return find_backward(last) + 1;
}

void FileWindow::row_text(int64_t line, std::string& text) {
    text.clear();
    if (line < 0 || line >= size_) return;
    hold(line, std::min(size_, line + kRowTextLimit));
    for (int64_t offset = line; holds(offset) && static_cast<int>(text.size()) < kRowTextLimit;
         ++offset) {
        unsigned char c = buffer_[static_cast<std::size_t>(offset - start_)];
        if (c == kCarriageReturn || c == kLineFeed) break;
        if (c == kTab) {
            std::size_t next_stop = (text.size() / 8 + 1) * 8;
            text.resize(std::min<std::size_t>(next_stop, kRowTextLimit), ' ');
        } else {
            text.push_back(static_cast<char>(c));
        }
    }
}

}  // namespace wf
