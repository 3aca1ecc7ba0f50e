#include "unzip/inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "unzip/memory_streams.h"

namespace wf {
namespace {

using Bytes = std::vector<uint8_t>;

// Negative window bits make zlib write a bare Deflate stream with a 32 KB window, without the zlib
// header and checksum that inflate_member does not parse. The buffer is sized by deflateBound, so
// one deflate call with Z_FINISH must reach the stream's end; total_out then trims the unused
// room.
Bytes raw_deflate(const Bytes& data, int level, int strategy) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 9, strategy), Z_OK);
    Bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

struct Decoded {
    int result;
    Bytes output;
    uint32_t crc;
    std::string errors;
};

// Output has to be flushed before the sink's bytes and the CRC are read, since inflate_member
// itself does not flush.
Decoded run_inflate(const Bytes& compressed) {
    RecordingOutput output;
    MemberFixture fixture(compressed, output);
    int result = inflate_member(fixture.state);
    flush_output(fixture.state);
    return {result, fixture.sink.bytes, fixture.crc(), output.errors};
}

// Mixes stretches that lead the compressor to different symbols until the size is reached, then
// cuts off the surplus of the last stretch. The seed fixes the random sequence, so a failing input
// can be produced again.
Bytes varied_data(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes data;
    const std::string words[] = {"installer ", "disk ", "C:\\APP\\ ", "archive ", "\r\n"};
    while (data.size() < size) {
        switch (random() % 4) {
            case 0:  // text
                for (int i = 0; i < 20; ++i) {
                    const std::string& w = words[random() % 5];
                    data.insert(data.end(), w.begin(), w.end());
                }
                break;
            case 1:  // noise
                for (int i = 0; i < 300; ++i) data.push_back(static_cast<uint8_t>(random()));
                break;
            case 2:  // one byte repeated far beyond the longest match
                data.insert(data.end(), 1000 + random() % 3000, static_cast<uint8_t>(random()));
                break;
            default:  // a copy of something far back in the window
                if (data.size() > 33000) {
                    // The source starts 32768 to 32669 bytes back, at or just inside the longest
                    // distance Deflate can express. Since `from` stays fixed while the data grows,
                    // all 500 bytes are copied at that same distance.
                    std::size_t from = data.size() - 32768 + random() % 100;
                    for (int i = 0; i < 500; ++i) data.push_back(data[from + i]);
                }
                break;
        }
    }
    data.resize(size);
    return data;
}

// Repeated patterns of every period from 1 to 40, each run of another length: matches of every
// short distance with lengths below, at and beyond the 8-byte words of the match copy.
Bytes short_period_runs() {
    std::mt19937 random(5);
    Bytes data;
    for (std::size_t round = 0; round < 6; ++round) {
        for (std::size_t period = 1; period <= 40; ++period) {
            std::size_t start = data.size();
            for (std::size_t i = 0; i < period; ++i) data.push_back(static_cast<uint8_t>(random()));
            std::size_t run = 3 + (period * 37 + round * 53) % 290;
            for (std::size_t i = 0; i < run; ++i) data.push_back(data[start + i]);
            data.push_back(static_cast<uint8_t>(random()));
        }
    }
    return data;
}

// Matches in the output ring's first half whose source starts 40 bytes before the end of the
// second half and runs on into the first: a member starts in the second half, so its output from
// 32768 on fills the first. Random bytes around them, so that these are the matches zlib takes;
// the first ones lie where the fast loop starts in that half.
Bytes sources_across_the_ring_end() {
    std::mt19937 random(7);
    Bytes data;
    for (std::size_t in_half : {300u, 310u, 330u, 400u, 1200u, 20000u}) {
        while (data.size() < 32768 + in_half) data.push_back(static_cast<uint8_t>(random()));
        const std::size_t distance = in_half + 40;
        for (int i = 0; i < 200; ++i) data.push_back(data[data.size() - distance]);
    }
    for (int i = 0; i < 1000; ++i) data.push_back(static_cast<uint8_t>(random()));
    return data;
}

TEST(InflateMember, AgreesWithZlibOnEveryBlockKind) {
    struct Case {
        const char* what;
        int level;
        int strategy;
    } cases[] = {
        {"dynamic blocks", 6, Z_DEFAULT_STRATEGY},
        {"best compression", 9, Z_DEFAULT_STRATEGY},
        {"stored blocks over 32 KB", 0, Z_DEFAULT_STRATEGY},
        {"fixed blocks", 6, Z_FIXED},
        {"literals only", 6, Z_HUFFMAN_ONLY},
        {"distance 1 runs", 6, Z_RLE},
    };
    const Bytes inputs[] = {varied_data(200000, 1),
                            varied_data(70001, 2),
                            short_period_runs(),
                            sources_across_the_ring_end(),
                            Bytes(100000, 0x41),
                            Bytes{},
                            Bytes{0x7F}};
    for (const Case& c : cases) {
        for (const Bytes& data : inputs) {
            Decoded decoded = run_inflate(raw_deflate(data, c.level, c.strategy));
            EXPECT_EQ(decoded.result, 0) << c.what << " " << data.size();
            EXPECT_TRUE(decoded.output == data) << c.what << " " << data.size();
            EXPECT_EQ(decoded.crc, crc32(0, data.data(), static_cast<uInt>(data.size()))) << c.what;
        }
    }
}

// Writes a Deflate stream bit by bit: fields least significant bit first, Huffman codes
// most significant bit first.
struct BitWriter {
    Bytes bytes;
    // Counts bits, including those skipped by align. A byte is appended when the count is a
    // multiple of 8, so `bytes` always covers exactly the bits counted so far.
    unsigned used = 0;
    void bits(uint32_t value, unsigned count) {
        for (unsigned i = 0; i < count; ++i) {
            if (used % 8 == 0) bytes.push_back(0);
            bytes.back() |= static_cast<uint8_t>(((value >> i) & 1u) << (used % 8));
            ++used;
        }
    }
    void code(uint32_t value, unsigned length) {
        for (unsigned i = length; i-- > 0;) bits((value >> i) & 1u, 1);
    }
    // Only the count moves: the skipped bits are already zero in the last byte, and the next write
    // appends a new one. After a 3-bit block header the count goes from 3 to 8.
    void align() { used = (used + 7) / 8 * 8; }
};

// Also takes length symbols and the end of block, despite the name; a caller must write a length's
// extra bits itself. 'a' (97) becomes 0x30 + 97 = 0x91 in 8 bits, 256 becomes seven zero bits, and
// 285 becomes 0xC5 in 8 bits.
void fixed_literal(BitWriter& w, unsigned symbol) {
    if (symbol < 144)
        w.code(0x30 + symbol, 8);
    else if (symbol < 256)
        w.code(0x190 + symbol - 144, 9);
    else if (symbol < 280)
        w.code(symbol - 256, 7);
    else
        w.code(0xC0 + symbol - 280, 8);
}

// A dynamic block header whose code-length code gives symbols 0 to 15 four bits each.
void dynamic_header(BitWriter& w, const Bytes& literal_lengths, const Bytes& distance_lengths) {
    w.bits(static_cast<uint32_t>(literal_lengths.size() - 257), 5);
    w.bits(static_cast<uint32_t>(distance_lengths.size() - 1), 5);
    w.bits(15, 4);
    // The first three places in the transmitted order are the repeat symbols 16 to 18, left
    // unused. The other sixteen get 4 bits each, which fills the code space exactly, so each
    // canonical code equals its symbol and a length can be written below as its own value.
    for (unsigned i = 0; i < 19; ++i) w.bits(i < 3 ? 0 : 4, 3);
    for (uint8_t length : literal_lengths) w.code(length, 4);
    for (uint8_t length : distance_lengths) w.code(length, 4);
}

TEST(InflateMember, HandBuiltStreams) {
    Bytes a_run(259, 'a');
    BitWriter match;  // 'a', then length 258 at distance 1
    match.bits(1, 1), match.bits(1, 2);
    fixed_literal(match, 'a');
    fixed_literal(match, 285);
    match.code(0, 5);
    fixed_literal(match, 256);

    BitWriter empty_stored;
    empty_stored.bits(1, 1), empty_stored.bits(0, 2), empty_stored.align();
    empty_stored.bits(0, 16), empty_stored.bits(0xFFFF, 16);

    BitWriter bad_complement;
    bad_complement.bits(1, 1), bad_complement.bits(0, 2), bad_complement.align();
    bad_complement.bits(5, 16), bad_complement.bits(0xFFFF, 16);

    BitWriter type3;
    type3.bits(1, 1), type3.bits(3, 2);

    BitWriter distance30;  // fixed distance codes 30 and 31 do not exist
    distance30.bits(1, 1), distance30.bits(1, 2);
    fixed_literal(distance30, 'x');
    fixed_literal(distance30, 257);
    distance30.code(30, 5);

    Bytes literals(258, 0);  // 'a' 1 bit, end of block and length 3 two bits each
    literals['a'] = 1, literals[256] = 2, literals[257] = 2;
    BitWriter one_distance;  // a distance code of a single 1-bit code is accepted
    one_distance.bits(1, 1), one_distance.bits(2, 2);
    dynamic_header(one_distance, literals, Bytes{1});
    // The canonical codes are 0 for 'a', binary 10 for end of block and 11 for length 3. The
    // stream thus reads 'a', length 3, distance 1, end of block, and gives four 'a's.
    one_distance.code(0, 1), one_distance.code(3, 2), one_distance.code(0, 1);
    one_distance.code(2, 2);

    Bytes sparse(257, 0);
    // Two 2-bit codes use half of the code space. The literal table is built before the distance
    // table, so decoding stops with the literal tree's message alone.
    sparse['a'] = 2, sparse[256] = 2;
    BitWriter incomplete;
    incomplete.bits(1, 1), incomplete.bits(2, 2);
    dynamic_header(incomplete, sparse, Bytes{1});

    BitWriter too_many;  // 287 literal/length codes
    too_many.bits(1, 1), too_many.bits(2, 2), too_many.bits(30, 5), too_many.bits(0, 5);

    // `output` is what reached the sink. A failed member's unfinished half is not passed on, so
    // the case with distance code 30 expects nothing although its 'x' was already decoded into the
    // ring.
    struct Case {
        const char* what;
        Bytes stream;
        int result;
        Bytes output;
        std::string errors;
    } cases[] = {
        {"distance 1, length 258", match.bytes, 0, a_run, ""},
        {"empty stored block", empty_stored.bytes, 0, {}, ""},
        {"stored length without its complement", bad_complement.bytes, 1, {}, ""},
        {"block type 3", type3.bytes, 2, {}, ""},
        {"fixed distance code 30", distance30.bytes, 1, {}, ""},
        {"single distance code", one_distance.bytes, 0, Bytes(4, 'a'), ""},
        {"incomplete literal tree", incomplete.bytes, 1, {}, " incomplete literal tree\n"},
        {"too many literal/length codes", too_many.bytes, 1, {}, ""},
        {"no data at all", {}, 1, {}, ""},
    };
    for (const Case& c : cases) {
        Decoded decoded = run_inflate(c.stream);
        EXPECT_EQ(decoded.result, c.result) << c.what;
        EXPECT_TRUE(decoded.output == c.output) << c.what;
        EXPECT_EQ(decoded.errors, c.errors) << c.what;
    }
}

// Distances reaching before a member's first byte copy the window that the previous member left,
// as a 32 KB window of its own would hold it, whatever that member's length.
TEST(InflateMember, DistancesBeforeTheFirstByteReadThePreviousWindow) {
    BitWriter reaching;  // 'x', then 10 bytes from 20000 back, then 3 from 32768 back
    reaching.bits(1, 1), reaching.bits(1, 2);
    fixed_literal(reaching, 'x');
    fixed_literal(reaching, 264);
    // Distance code 28 starts at 16385, so its 13 extra bits hold 3615. Code 29 below starts at
    // 24577 and needs 8191, all 13 bits set, to reach the full window.
    reaching.code(28, 5), reaching.bits(20000 - 16385, 13);
    fixed_literal(reaching, 257);
    reaching.code(29, 5), reaching.bits(32768 - 24577, 13);
    fixed_literal(reaching, 256);

    // Each size takes another branch of settle_window: 1000 bytes never fill a half, 40000 end in
    // the ring's first half after going round, and 70001 end in its second half.
    for (std::size_t first_size : {std::size_t{1000}, std::size_t{40000}, std::size_t{70001}}) {
        Bytes first = varied_data(first_size, 9);
        Bytes first_stream = raw_deflate(first, 6, Z_DEFAULT_STRATEGY);
        Bytes archive = first_stream;
        archive.insert(archive.end(), reaching.bytes.begin(), reaching.bytes.end());
        RecordingOutput output;
        MemberFixture fixture(archive, output);
        ExtractionState& state = fixture.state;
        // Both streams lie in one archive, so the first member must be held to its own compressed
        // bytes.
        state.remaining_compressed = static_cast<int32_t>(first_stream.size());
        ASSERT_EQ(inflate_member(state), 0);
        flush_output(state);

        // The window model: each place holds the last byte written at its offset.
        Bytes window(kWindowSize, 0);
        for (std::size_t i = 0; i < first.size(); ++i) window[i % kWindowSize] = first[i];
        Bytes expected;
        // Models one match; p is the offset of the next output byte. At p = 1 and distance 20000
        // the byte comes from window place 12769: untouched, so zero, after 1000 bytes,
        // first[12769] after 40000, and first[45537] after 70001.
        auto copy = [&](std::size_t length, std::size_t distance) {
            for (std::size_t i = 0; i < length; ++i) {
                std::size_t p = expected.size();
                expected.push_back(p >= distance ? expected[p - distance]
                                                 : window[(p + kWindowSize - distance)]);
            }
        };
        expected.push_back('x');
        copy(10, 20000);
        copy(3, 32768);

        fixture.sink.bytes.clear();
        state.input_file_position = static_cast<uint32_t>(first_stream.size());
        // With no input held, the second decode has to read again from the file position just set,
        // rather than go on with bytes buffered for the first member. The ring is left alone, as
        // it carries the window under test.
        state.input_held = state.input_unread = state.input_position = 0;
        state.remaining_compressed = static_cast<int32_t>(reaching.bytes.size());
        start_member_output(state);
        EXPECT_EQ(inflate_member(state), 0) << first_size;
        flush_output(state);
        EXPECT_TRUE(fixture.sink.bytes == expected) << first_size;
    }
}

TEST(InflateMember, DamagedStreamsAlwaysEnd) {
    Bytes data = varied_data(100000, 3);
    Bytes good = raw_deflate(data, 6, Z_DEFAULT_STRATEGY);
    std::mt19937 random(11);
    for (int trial = 0; trial < 200; ++trial) {
        Bytes damaged = good;
        if (trial % 2) {
            // The remainder is below the full size, so at least the last byte is lost and with it
            // part of the final code; such a stream must fail.
            damaged.resize(random() % good.size());
        } else {
            for (int flips = 0; flips < 3; ++flips)
                damaged[random() % damaged.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
        }
        Decoded decoded = run_inflate(damaged);  // terminates without sanitizer reports
        if (trial % 2) {
            EXPECT_NE(decoded.result, 0) << "truncated to " << damaged.size();
        }
        // Flipped bits may still form a valid stream with other contents, so for those trials
        // neither the result nor the bytes are fixed, just a bound on the amount of output.
        EXPECT_LE(decoded.output.size(), data.size() + 4 * kWindowSize);
    }
    // A fixed block cut off inside its literals, whose last byte repeated would decode as
    // literals forever, ends with an error.
    BitWriter endless;
    // Three header bits and eight 8-bit codes make 67 bits, so the ninth byte holds the last three
    // and no complete end-of-block code follows.
    endless.bits(1, 1), endless.bits(1, 2);
    for (int i = 0; i < 8; ++i) fixed_literal(endless, 0x30);
    EXPECT_EQ(run_inflate(endless.bytes).result, 1);
}

// A member ends at its compressed size, whatever the archive holds behind it: cut at every
// length, small streams of each block kind decode alike with the rest of the stream behind the
// cut and with other bytes there.
TEST(InflateMember, NothingBehindTheMembersEndIsUsed) {
    auto decode_cut = [](Bytes archive, std::size_t cut) {
        RecordingOutput output;
        MemberFixture fixture(std::move(archive), output);
        fixture.state.compressed_size = cut;
        fixture.state.remaining_compressed = static_cast<int64_t>(cut);
        const int result = inflate_member(fixture.state);
        flush_output(fixture.state);
        return Decoded{result, fixture.sink.bytes, fixture.crc(), output.errors};
    };
    for (const int strategy : {Z_FIXED, Z_DEFAULT_STRATEGY}) {
        for (const std::size_t size : {std::size_t{1}, std::size_t{40}, std::size_t{300}}) {
            Bytes data;
            const std::string line = "install the disk archive to C:\\APP\r\n";
            while (data.size() < size) data.insert(data.end(), line.begin(), line.end());
            data.resize(size);
            const Bytes stream = raw_deflate(data, 6, strategy);
            for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
                Bytes other(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut));
                other.resize(stream.size() + 64, 0xA5);
                Bytes rest = stream;
                rest.resize(stream.size() + 64, 0x00);
                const Decoded a = decode_cut(rest, cut);
                const Decoded b = decode_cut(other, cut);
                EXPECT_EQ(a.result, b.result) << size << " cut at " << cut;
                EXPECT_TRUE(a.output == b.output) << size << " cut at " << cut;
                EXPECT_EQ(a.errors, b.errors) << size << " cut at " << cut;
                if (cut == stream.size()) {
                    EXPECT_TRUE(a.output == data) << size;
                }
            }
        }
    }
}

}  // namespace
}  // namespace wf
