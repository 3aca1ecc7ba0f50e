// Progress of a long archive member: the disk holds BIG.ZIP, a deflated member BIG.DAT of
// 384 MiB of zeros made here as a stream (never held whole), slowed down by the test while it
// goes, then SMALL.TXT, which drive C: has already: the question about it (mode VERIFY) holds the
// transfer window on the screen after the long member. The window shows the figure in its
// bottom border while the member goes, up to 100 %; under --unattended a terminal on standard
// error gets it as a line of its own, a pipe and the log get nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/command_run.h"
#include "tests/support/host_files.h"
#include "tests/term/term_harness.h"
#include "unzip/test_archive.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kMemberSize = 384u << 20;

std::string deflated_zeros(uint32_t size, uint32_t& crc) {
    const std::string zeros(1 << 20, '\0');
    std::string out;
    std::string chunk(1 << 16, '\0');
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    crc = 0;
    for (uint32_t left = size; left > 0 || z.avail_in > 0;) {
        if (z.avail_in == 0) {
            const uInt piece = std::min<uInt>(left, static_cast<uInt>(zeros.size()));
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
            z.avail_in = piece;
            crc = static_cast<uint32_t>(crc32(crc, z.next_in, piece));
            left -= piece;
        }
        z.next_out = reinterpret_cast<Bytef*>(chunk.data());
        z.avail_out = static_cast<uInt>(chunk.size());
        deflate(&z, Z_NO_FLUSH);
        out.append(chunk.data(), chunk.size() - z.avail_out);
    }
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef*>(chunk.data());
        z.avail_out = static_cast<uInt>(chunk.size());
        status = deflate(&z, Z_FINISH);
        out.append(chunk.data(), chunk.size() - z.avail_out);
    }
    deflateEnd(&z);
    return out;
}

class LongMember : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        uint32_t crc = 0;
        testing::TestMember member{.name = "BIG.DAT", .method = 8};
        member.compressed = deflated_zeros(kMemberSize, crc);
        member.crc = crc;
        member.stated_size = kMemberSize;
        testing::TestMember small{.name = "SMALL.TXT", .data = "small\r\n"};
        archive() = testing::TestArchive{.members = {member, small}}.build();
    }
    static std::string& archive() {
        static std::string bytes;
        return bytes;
    }
    void SetUp() override {
        write_host_file(disk.path() / "BIG.ZIP", archive());
        write_host_file(disk.path() / "INSTALL.001",
                        "USER,APP,Application,C:\\APP\r\nFILE,APP,BIG.ZIP\r\n"
                        "UNZip,APP,BIG,VERIFY\r\nEND\r\n");
        write_host_file(drive_c.path() / "APP" / "SMALL.TXT", "before\r\n");
    }
    // The figures in the unattended run's output, in order: " NN%", each after the backspaces
    // that take the one before away.
    static std::vector<int> figures(const std::string& output) {
        static const std::regex figure(" ([ 0-9]{2}[0-9])%");
        std::vector<int> found;
        for (auto it = std::sregex_iterator(output.begin(), output.end(), figure);
             it != std::sregex_iterator(); ++it)
            found.push_back(std::stoi((*it)[1]));
        return found;
    }
    // Lets the installer run a few milliseconds in every fifty, so that the member takes seconds
    // of wall time however fast the machine decodes and writes: the figure's delay and rate are
    // wall-clock times.
    static void throttle(term::Terminal& t) {
        t.send_signal(SIGCONT);
        t.settle(2, 5);
        t.send_signal(SIGSTOP);
        std::this_thread::sleep_for(std::chrono::milliseconds(45));
        t.settle(1, 1);
    }
    static void expect_rising(const std::vector<int>& found, const std::string& shown) {
        ASSERT_GE(found.size(), 2u) << shown;
        for (size_t i = 1; i < found.size(); ++i) EXPECT_LT(found[i - 1], found[i]);
    }

    HostTempDir disk;
    HostTempDir drive_c;
};

// The figure stands in the log window's bottom border (row 21, columns 4 to 74): "  42% "
// ending two columns before the corner.
constexpr int kBorderRow = 21;
constexpr int kFigureCol = 67;

TEST_F(LongMember, TheTransferWindowShowsHowFarItIs) {
    term::Terminal t;
    ASSERT_TRUE(t.start({"--drive", "C=" + drive_c.str(), disk.str()}));
    ASSERT_TRUE(t.wait_for_text("Destination Directory Entry")) << t.screen_text();
    t.send_key("CtrlEnter");
    ASSERT_TRUE(t.wait_for_text("Are these entries okay?")) << t.screen_text();
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_for_text("Inflating: big.dat")) << t.screen_text();
    // Each figure as the screen shows it, until the question about SMALL.TXT.
    std::vector<int> shown;
    for (int round = 0; round < 6000 && t.row_of("already exists") < 0 && t.running(); ++round) {
        throttle(t);
        const std::string figure = t.row_cp437(kBorderRow).substr(kFigureCol, 6);
        if (figure.size() == 6 && figure[0] == ' ' && figure.substr(4) == "% ") {
            const int percent = std::stoi(figure.substr(1, 3));
            if (shown.empty() || shown.back() != percent) shown.push_back(percent);
        }
    }
    t.send_signal(SIGCONT);
    ASSERT_TRUE(t.wait_for_text("already exists")) << t.screen_text();
    EXPECT_EQ(t.row_cp437(kBorderRow).substr(kFigureCol, 6), " 100% ") << t.screen_text();
    EXPECT_EQ(t.attribute(kBorderRow, kFigureCol + 1), 0x70);
    expect_rising(shown, t.screen_text());
    EXPECT_EQ(shown.back(), 100);
    t.send_key("Enter");  // No: SMALL.TXT stays
    EXPECT_EQ(t.wait_exit(30000), 0) << t.screen_text();
    EXPECT_EQ(fs::file_size(drive_c.path() / "APP" / "big.dat"), kMemberSize);
}

TEST_F(LongMember, UnattendedShowsALineOnATerminalOnly) {
    const fs::path log = drive_c.path() / ".." / (drive_c.path().filename().string() + ".log");
    term::Terminal t;
    ASSERT_TRUE(t.start(
        {"--unattended", "--log", log.string(), "--drive", "C=" + drive_c.str(), disk.str()}));
    ASSERT_TRUE(t.wait_for_text("Inflating: big.dat")) << t.output();
    for (int round = 0;
         round < 6000 && t.running() && t.output().find("Bypassing") == std::string::npos; ++round)
        throttle(t);
    t.send_signal(SIGCONT);
    EXPECT_EQ(t.wait_exit(60000), 0) << t.output();
    expect_rising(figures(t.output()), t.output());
    // The figure is taken away when the member is whole, before the next line of the run.
    const size_t erased = t.output().find("\b\b\b\b\b     \b\b\b\b\b");
    ASSERT_NE(erased, std::string::npos) << t.output();
    EXPECT_NE(t.output().find("Bypassing: small.txt", erased), std::string::npos) << t.output();
    EXPECT_EQ(t.output().find('%', erased), std::string::npos);
    const std::string logged = read_host_file(log);
    EXPECT_EQ(logged.find('%'), std::string::npos) << logged;
    fs::remove(log);

    HostTempDir again;
    const CommandRun piped =
        run_host_command(std::string(WF_BINARY) + " --unattended --drive C=" + again.str() + " " +
                         disk.str() + " 2>&1 </dev/null");
    EXPECT_EQ(piped.status, 0) << piped.out;
    EXPECT_EQ(piped.out.find('%'), std::string::npos) << piped.out;
}

}  // namespace
}  // namespace wf
