// wrenfold-unzip over archives that other archivers make while the test runs (Python's
// zipfile, 7-Zip, the zstd and xz tools: tests/support/make_method_archives.py) and over the
// legacy fixtures (shrunk, reduced, imploded): every member comes back byte for byte, each
// listed with its method; AES members are named and skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/host_files.h"
#include "tests/support/unzip_run.h"

namespace wf {
namespace {

namespace fs = std::filesystem;
using testing::run_unzip;
using testing::ToolRun;

// The archives, made once for the build tree: each test runs in a process of its own, and
// making them (65,600 members with `many`) would take each process its time again. A
// process makes them in a directory of its own and renames it into place; the name holds the
// script's hash, so that a changed script makes them anew.
fs::path method_archives(bool many) {
    const fs::path script =
        fs::path(WF_TEST_DATA).parent_path() / "support/make_method_archives.py";
    const std::size_t hash = std::hash<std::string>{}(read_host_file(script));
    fs::path made =
        fs::path(WF_BUILD_DIR) / ("unzip-archives-" + std::to_string(hash) + (many ? "-many" : ""));
    if (fs::exists(made / "made")) return made;
    std::string pattern = made.string() + ".XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return {};
    const std::string command = "python3 '" + script.string() + "' '" + pattern + "'" +
                                (many ? " --many" : "") + " </dev/null";
    if (std::system(command.c_str()) != 0) return {};
    write_host_file(fs::path(pattern) / "made", "");
    std::error_code error;
    fs::rename(pattern, made, error);
    if (error) fs::remove_all(pattern, error);  // another process was first
    return fs::exists(made / "made") ? made : fs::path();
}

class UnzipMethods : public ::testing::Test {
  protected:
    void SetUp() override {
        archives_ = method_archives(false);
        ASSERT_FALSE(archives_.empty()) << "the archives could not be made";
    }

    fs::path archive(const std::string& name) const { return archives_ / name; }
    bool have(const std::string& name) const { return fs::exists(archive(name)); }

    HostTempDir dir_;
    fs::path archives_;
};

TEST_F(UnzipMethods, EveryMemberComesBackWholeAndListedByItsMethod) {
    const struct {
        const char* archive;
        const char* method;  // of the members with data (7-Zip stores an empty one)
        const char* options;
    } cases[] = {
        {"py_stored.zip", "stored", ""},    {"py_deflated.zip", "deflated", ""},
        {"py_bzip2.zip", "bzip2", ""},      {"py_lzma.zip", "lzma", ""},
        {"zstd.zip", "zstd", ""},           {"xz.zip", "xz", ""},
        {"deflate64.zip", "deflate64", ""}, {"zipcrypto.zip", "deflated", "-P secret"},
        {"zip64.zip", "deflated", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        if (!have(c.archive)) {
            ADD_FAILURE() << c.archive << " was not made (7z missing?)";
            continue;
        }
        const std::string path = "'" + archive(c.archive).string() + "'";
        const ToolRun listed = run_unzip(dir_.path(), "-l " + path);
        EXPECT_EQ(listed.status, 0) << listed.out;
        for (const char* member : {"text.txt", "binary.bin"})
            EXPECT_NE(listed.out.find(std::string(c.method) + " "), std::string::npos)
                << member << "\n"
                << listed.out;
        EXPECT_NE(listed.out.find("3 members"), std::string::npos) << listed.out;
        const ToolRun tested = run_unzip(dir_.path(), std::string("-t ") + c.options + " " + path);
        EXPECT_EQ(tested.status, 0) << tested.out;
        const ToolRun extracted =
            run_unzip(dir_.path(), std::string("-q -d out ") + c.options + " " + path);
        EXPECT_EQ(extracted.status, 0) << extracted.out;
        EXPECT_EQ(extracted.out, "");
        for (const char* member : {"text.txt", "binary.bin", "empty.txt"})
            EXPECT_EQ(read_host_file(dir_.path() / "out" / member),
                      read_host_file(archive("expected") / member))
                << member;
        fs::remove_all(dir_.path() / "out");
    }
}

// Deflate64's own codes: distances past 32 KiB and the long lengths of code 285.
TEST_F(UnzipMethods, Deflate64ReachesBack64KiB) {
    ASSERT_TRUE(have("deflate64_far.zip")) << "7z missing?";
    const ToolRun piped =
        run_unzip(dir_.path(), "-p '" + archive("deflate64_far.zip").string() + "'", ">out.txt");
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out, read_host_file(archive("far/far.bin")));
}

TEST_F(UnzipMethods, TheLegacyMethodsComeBackWhole) {
    const fs::path legacy = fs::path(WF_TEST_DATA) / "zip/legacy";
    const struct {
        const char* archive;
        const char* method;
    } cases[] = {{"shrink.zip", "shrunk"},
                 {"reduce1.zip", "reduced1"},
                 {"reduce4.zip", "reduced4"},
                 {"implode4.zip", "imploded"},
                 {"implode8lit.zip", "imploded"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        const std::string path = "'" + (legacy / c.archive).string() + "'";
        const ToolRun listed = run_unzip(dir_.path(), "-l " + path);
        EXPECT_NE(listed.out.find(std::string(c.method) + " "), std::string::npos) << listed.out;
        EXPECT_EQ(run_unzip(dir_.path(), "-q -d out " + path).status, 0);
        // Names from MS-DOS come out in lower case.
        for (const char* member : {"TEXT.TXT", "BINARY.BIN", "EMPTY.DAT", "ONE.BIN"}) {
            std::string lower = member;
            for (char& ch : lower) ch = static_cast<char>(std::tolower(ch));
            EXPECT_EQ(read_host_file(dir_.path() / "out" / lower),
                      read_host_file(legacy / "inputs" / member))
                << member;
        }
        fs::remove_all(dir_.path() / "out");
    }
}

TEST_F(UnzipMethods, AesMembersAreNamedAndAWrongPasswordIsSaid) {
    ASSERT_TRUE(have("aes.zip") && have("zipcrypto.zip")) << "7z missing?";
    const ToolRun aes =
        run_unzip(dir_.path(), "-d out -P secret '" + archive("aes.zip").string() + "'");
    EXPECT_EQ(aes.status, 1);
    EXPECT_NE(aes.out.find(" Skipping: text.txt                (AES encryption not supported)\n"),
              std::string::npos)
        << aes.out;
    EXPECT_FALSE(fs::exists(dir_.path() / "out/text.txt"));
    const std::string crypto = "'" + archive("zipcrypto.zip").string() + "'";
    const ToolRun wrong = run_unzip(dir_.path(), "-d out -P wrong " + crypto + " text.txt");
    EXPECT_EQ(wrong.status, 1);
    EXPECT_EQ(wrong.out, " Skipping: text.txt                (incorrect password)\n");
    EXPECT_FALSE(fs::exists(dir_.path() / "out/text.txt"));
    // Without a terminal there is no one to ask.
    const ToolRun none = run_unzip(dir_.path(), "-t " + crypto + " text.txt");
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.out.find("(encrypted, and no password given)"), std::string::npos) << none.out;
}

TEST_F(UnzipMethods, Zip64EndRecordsCarryMoreThan65535Members) {
    archives_ = method_archives(true);
    ASSERT_TRUE(have("many.zip"));
    const std::string path = "'" + archive("many.zip").string() + "'";
    const ToolRun listed = run_unzip(dir_.path(), "-l " + path);
    EXPECT_EQ(listed.status, 0);
    EXPECT_NE(listed.out.find(" 65600 members\n"), std::string::npos);
    EXPECT_NE(listed.out.find(" m65599.txt\n"), std::string::npos);
    const ToolRun tested = run_unzip(dir_.path(), "-t -q " + path);
    EXPECT_EQ(tested.status, 0) << tested.out.substr(0, 500);
    EXPECT_EQ(tested.out, "");
    const ToolRun last = run_unzip(dir_.path(), "-p " + path + " m65599.txt", ">out.txt");
    EXPECT_EQ(last.status, 0);
    EXPECT_EQ(last.out, "65599\n");
}

}  // namespace
}  // namespace wf
