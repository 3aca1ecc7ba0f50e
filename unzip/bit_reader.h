// The decoders' bit input: the bits of the member's compressed bytes, least significant first.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "unzip/extraction_state.h"

namespace wf {

// What a refill does once the member's compressed bytes are used up.
enum class BitsEnd {
    // Nothing more comes: take() fails when fewer bits are left than it asks for (unshrink,
    // unreduce: the data runs out exactly where its bits do).
    stop,
    // The byte last delivered is added again, as often as asked, and `phantom` counts its bits:
    // overrun() tells when the decoder has used any of them (inflate, explode: a damaged stream
    // always comes to an end).
    pad,
};

// The bit state of one member's decoding. A decoding loop keeps the reader in a local, so that
// its fields stay in registers (the loop's output stores could otherwise alias the state's);
// save() hands the input position back to the state before anything else reads the input.
//
//   bits    The next bits of the member, the next one at bit 0. `count` of them are valid. The
//           bits above them are zeros or the member's following bits, already there because a
//           wide load brought in a byte it did not count: a refill may OR in the same bits
//           again, so a decoder may look up a code in `bits` before the refill that precedes
//           its use.
//   count   0 to 63 valid bits.
//   next_   The member's first byte not yet in `bits`.
//
// Refills add whole bytes above the valid bits: one 8-byte load while 8 of the member's bytes
// are left in the buffer, else one byte at a time through next_compressed_byte, which also reads
// the archive's next block and meets the member's end with the end policy. Either way the same
// bytes arrive in the same order; a refill to `want` bits adds only the bytes it needs, so a
// decoder asking for n bits reads as far as one that took bytes one by one.
template <BitsEnd End>
class BitReader {
  public:
    explicit BitReader(ExtractionState& state) : state_(&state) { load(); }

    // Hands the input position back to the state; the valid bits stay with the reader, the
    // bits above them are cleared, as the bytes they came from may be read from the state next.
    void save() {
        bits &= (uint64_t{1} << count) - 1;
        const auto taken = static_cast<std::size_t>(next_ - start_);
        if (taken == 0) return;
        state_->input_position += taken;
        state_->input_unread -= taken;
        state_->remaining_compressed -= static_cast<int64_t>(taken);
        state_->last_byte = next_[-1];
        start_ = next_;
    }

    // Takes the input position from the state again, after something else read the input.
    void load() {
        start_ = next_ = state_->input.data() + state_->input_position;
        const std::size_t member = state_->remaining_compressed > 0
                                       ? static_cast<std::size_t>(state_->remaining_compressed)
                                       : 0;
        end_ = next_ + std::min(state_->input_unread, member);
        // An address, not a pointer: with fewer than 8 bytes left it lies before the buffer.
        last_wide_ = reinterpret_cast<uintptr_t>(end_) - 8;
        // The member's last bytes are in the buffer, with 8 bytes of the buffer before their end.
        tail_in_buffer_ = member <= state_->input_unread &&
                          last_wide_ >= reinterpret_cast<uintptr_t>(state_->input.data());
        // Past the member's end, up to the buffer's: the bytes there are the archive's next ones.
        last_past_end_ = tail_in_buffer_ && phantom_ == 0
                             ? reinterpret_cast<uintptr_t>(next_ + state_->input_unread) - 8
                             : last_wide_;
    }

    // Whether the branch-free refill may run: 8 of the member's bytes are in the buffer.
    bool can_refill_wide() const { return reinterpret_cast<uintptr_t>(next_) <= last_wide_; }

    // Whether an 8-byte load may run past the member's end into the buffer's next bytes (only
    // while the member's end is in the buffer and no padding was added): a decoder that refills so
    // checks with settle_at_member_end() whether it used any bits beyond the member.
    bool can_refill_past_end() const {
        return reinterpret_cast<uintptr_t>(next_) <= last_past_end_;
    }

    // After refills past the member's end: false when bits beyond it were used (the decoder's
    // results are not the member's); else the bits loaded from beyond it are dropped again, and
    // the reader is as if it had stopped at the end.
    bool settle_at_member_end() {
        if (next_ <= end_) return true;
        const auto past = static_cast<unsigned>(next_ - end_) * 8;
        if (past > count) return false;
        count -= past;
        next_ = end_;
        bits &= (uint64_t{1} << count) - 1;
        return true;
    }

    // At least 56 valid bits in one load, without a branch; can_refill_wide() holds. The bits
    // above `count` are the member's next ones.
    void refill_wide() {
        bits |= get_le64(next_) << count;
        next_ += (63 - count) >> 3;
        count |= 56;
    }

    // refill_wide() for a decoder that subtracts whole table entries from `count`: only its low
    // 8 bits are the count (below 64), the bits above are left as they are and mean nothing.
    void refill_wide_low_count() {
        bits |= get_le64(next_) << (count & 63);
        next_ += (~count >> 3) & 7;
        count |= 56;
    }

    // Whole bytes until `want` bits (at most 56) are valid; with BitsEnd::stop fewer once the
    // member has no more.
    void refill(unsigned want) {
        if (count >= want) return;
        if (can_refill_wide()) {
            const unsigned bytes = (want + 7 - count) >> 3;
            bits |= (get_le64(next_) & ((uint64_t{1} << (bytes * 8)) - 1)) << count;
            count += bytes * 8;
            next_ += bytes;
            return;
        }
        if constexpr (End == BitsEnd::pad) {
            if (tail_in_buffer_) {
                refill_tail((want + 7 - count) >> 3);
                return;
            }
        }
        refill_bytewise(want);
    }

    // The low n bits (at most 32) of the valid ones.
    uint32_t peek(unsigned n) const {
        return static_cast<uint32_t>(bits & ((uint64_t{1} << n) - 1));
    }
    void drop(unsigned n) {
        bits >>= n;
        count -= n;
    }
    // n bits; the caller has refilled.
    uint32_t take(unsigned n) {
        const uint32_t value = peek(n);
        drop(n);
        return value;
    }

    // BitsEnd::stop: n bits (at most 25) into `value`, refilling first; false, taking nothing,
    // when the member has fewer left.
    bool take(unsigned n, uint32_t& value) {
        static_assert(End == BitsEnd::stop);
        if (count < n) {
            refill(56);
            if (count < n) return false;
        }
        value = take(n);
        return true;
    }

    // BitsEnd::pad: the decoder has used bits beyond the member's end.
    bool overrun() const {
        static_assert(End == BitsEnd::pad);
        return count < phantom_;
    }

    // BitsEnd::pad: the member's data ends here, whatever is left of it (inflate at the stated
    // size): the bits held count as beyond the end, so the decoder's next check finds an overrun.
    void cut_off() {
        static_assert(End == BitsEnd::pad);
        save();
        state_->remaining_compressed = 0;
        phantom_ = count + 8;
        load();
    }

    uint64_t bits = 0;
    unsigned count = 0;

  private:
    // BitsEnd::pad, fewer than 8 of the member's bytes left and its end in the buffer: what is
    // left of them and then the padding, `bytes` in all (at most 7), in one go. The same bits
    // as refill_bytewise gives: the padding repeats the byte last delivered.
    void refill_tail(unsigned bytes) {
        const auto left = static_cast<unsigned>(end_ - next_);
        const unsigned real = std::min(left, bytes);
        uint64_t value = 0;
        uint8_t pad = state_->last_byte;
        if (left > 0) {
            // The word that ends with the member's last byte, its first bytes dropped.
            value = get_le64(end_ - 8) >> (64 - 8 * left);
            value &= (uint64_t{1} << (8 * real)) - 1;
            pad = end_[-1];
        } else if (next_ != start_) {
            pad = next_[-1];
        }
        const unsigned pads = bytes - real;
        value |= (pad * 0x0101010101010101u & ((uint64_t{1} << (8 * pads)) - 1)) << (8 * real);
        bits |= value << count;
        count += 8 * bytes;
        next_ += real;
        phantom_ += 8 * pads;
        if (pads > 0) last_past_end_ = last_wide_;  // the padding is above the valid bits now
    }

    // Out of line: near the end of the member or of the input buffer only.
    [[gnu::noinline]] void refill_bytewise(unsigned want) {
        save();
        while (count < want) {
            uint8_t byte;
            if (phantom_ > 0 || !next_compressed_byte(*state_, byte)) {
                if constexpr (End == BitsEnd::stop) break;
                byte = state_->last_byte;
                phantom_ += 8;
            }
            bits |= uint64_t{byte} << count;
            count += 8;
        }
        load();
    }

    ExtractionState* state_;
    const uint8_t* start_ = nullptr;  // the state's input position when last loaded or saved
    const uint8_t* next_ = nullptr;
    const uint8_t* end_ = nullptr;  // the end of the member's bytes in the buffer
    // The last address from which an 8-byte load stays within the member and the buffer.
    uintptr_t last_wide_ = 0;
    // The same for a load that may run past the member's end (can_refill_past_end).
    uintptr_t last_past_end_ = 0;
    bool tail_in_buffer_ = false;
    unsigned phantom_ = 0;  // bits at the top of the valid ones that the member does not have
};

}  // namespace wf
