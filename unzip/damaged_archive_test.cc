// Damaged archives end with a result, never a crash or a hang, and write only below the
// current directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>

#include "dos/dos_path.h"
#include "tests/support/test_drive.h"
#include "unzip/memory_streams.h"
#include "unzip/test_archive.h"
#include "unzip/zip_archive.h"

namespace wf {
namespace {

using testing::TestArchive;

// Builds one good archive, then damages a fresh copy of it in each of 150 trials and extracts that
// inside DEST. The members cover a directory entry, deflated data, a nested path and a data
// descriptor, so damage can land in different kinds of structure.
TEST(DamagedArchives, EndWithAResultInsideTheDestination) {
    ScopedTestDrive drive;
    std::filesystem::create_directory(drive.host("DEST"));
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i * 7) + "\r\n";
    const std::string good =
        TestArchive{.members = {{.name = "DIR/", .data = ""},
                                {.name = "DIR/TEXT.TXT", .data = text, .method = 8},
                                {.name = "PLAIN.BIN", .data = text.substr(0, 3000)},
                                {.name = "DIR/SUB/MORE.TXT",
                                 .data = text.substr(500),
                                 .method = 8,
                                 .descriptor = true}},
                    .comment = "comment"}
            .build();
    // Success belongs here too: a random byte can equal the one it replaces.
    const std::set<ZipResult> results = {ZipResult::ok,
                                         ZipResult::warning,
                                         ZipResult::archive_error,
                                         ZipResult::severe_error,
                                         ZipResult::multi_disk,
                                         ZipResult::output_error,
                                         ZipResult::unexpected_end};
    // The fixed seed gives the same damage on every run, so a trial number in a failure message
    // can be reproduced.
    std::mt19937 random(2024);
    for (int trial = 0; trial < 150; ++trial) {
        std::string damaged = good;
        switch (trial % 3) {
            case 0:  // bytes of the headers and the central directory changed
                for (int i = 0; i < 4; ++i) {
                    // Trial 0 picks its four places anywhere in the archive, trial 3 within the
                    // last 200 bytes, and so on in turn.
                    std::size_t at =
                        trial % 2 ? damaged.size() - 1 - random() % 200 : random() % damaged.size();
                    damaged[at] = static_cast<char>(random());
                }
                break;
            case 1:  // cut short
                // The new size is below the old one and may be zero, which makes an empty archive.
                damaged.resize(random() % damaged.size());
                break;
            default:  // a run of bytes overwritten
                // At most 16 bytes, fewer when the run reaches the archive's end.
                for (std::size_t at = random() % damaged.size(), n = 0;
                     at < damaged.size() && n < 16; ++at, ++n)
                    damaged[at] = static_cast<char>(random());
                break;
        }
        ASSERT_EQ(change_directory("C:\\DEST"), 0);
        drive.write("DEST/T.ZIP", damaged);
        RecordingOutput output;
        ZipResult result = extract_archive("T.ZIP", OverwritePolicy::Replace, output);
        EXPECT_TRUE(results.contains(result)) << trial << " " << static_cast<int>(result);
        // Leaves DEST before it is deleted below.
        ASSERT_EQ(change_directory("C:\\"), 0);
        // Extraction ran one level down, so anything beside DEST in the drive's root was written
        // outside the destination.
        for (const auto& entry : std::filesystem::directory_iterator(drive.host()))
            EXPECT_EQ(entry.path().filename(), "DEST") << trial;
        // An emptied directory keeps one trial's files from affecting the next.
        std::filesystem::remove_all(drive.host("DEST"));
        std::filesystem::create_directory(drive.host("DEST"));
    }
}

}  // namespace
}  // namespace wf
