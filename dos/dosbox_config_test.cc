// Finding the user's DOSBox: configuration files as DOSBox 0.74, DOSBox Staging and DOSBox-X
// write them (their own first lines and sections), in scratch HOMEs; which one gives drive C:,
// why none does, the order when several exist, and mounts as DOSBox reads them.
#include "dos/dosbox_config.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/host_files.h"

namespace wf {
namespace {

// The files as each DOSBox writes them at its first start, the [autoexec] lines appended.
std::string dosbox074_file(const std::string& autoexec) {
    return "# This is the configuration file for DOSBox 0.74-3. (Please use the latest version "
           "of DOSBox)\n# Lines starting with a # are commentlines and are ignored by DOSBox.\n"
           "[sdl]\nfullscreen=false\n\n[dosbox]\nlanguage=\nmachine=svga_s3\n\n[dos]\nxms=true\n"
           "\n[autoexec]\n# Lines in this section will be run at startup.\n"
           "# You can put your MOUNT lines here.\n" +
           autoexec;
}
std::string staging_file(const std::string& automount, const std::string& autoexec) {
    return "# This is the configuration file for dosbox-staging (0.81.0).\n[sdl]\n"
           "fullscreen = false\n\n[dosbox]\nlanguage = auto\nmachine = svga_s3\nautomount = " +
           automount +
           "\n\n[autoexec]\n# Each line in this section is executed at startup as a DOS "
           "command.\n" +
           autoexec;
}
// The line ends here are CR LF, unlike in the two texts above, so a reader that kept the CR would
// have it at the end of a mount directory.
std::string dosbox_x_file(const std::string& autoexec) {
    return "# This is the configuration file for DOSBox-X 2024.03.01. (Please use the latest "
           "version of DOSBox-X)\r\n[sdl]\r\nfullscreen = false\r\n[dosbox]\r\n"
           "machine = svga_s3\r\n[autoexec]\r\n# Lines in this section will be run at "
           "startup.\r\n" +
           autoexec;
}

constexpr const char* k074 = ".dosbox/dosbox-0.74-3.conf";
constexpr const char* kStaging = ".config/dosbox/dosbox-staging.conf";
constexpr const char* kStagingFlatpak =
    ".var/app/io.github.dosbox-staging/config/dosbox/dosbox-staging.conf";
constexpr const char* kDosBoxX = ".config/dosbox-x/dosbox-x-2024.03.01.conf";
constexpr const char* kDosBoxXFlatpak =
    ".var/app/com.dosbox_x.DOSBox-X/config/dosbox-x/dosbox-x-2024.03.01.conf";

// The search reads the process environment, so the fixture points HOME at a scratch directory for
// the length of each test and puts the values it found back afterwards.
class DosBoxDiscovery : public ::testing::Test {
  protected:
    DosBoxDiscovery() {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"})
            if (const char* value = getenv(name)) saved_.emplace_back(name, value);
        setenv("HOME", home_.str().c_str(), 1);
        // With a value inherited from the caller's session, the search for the Staging and
        // DOSBox-X files would leave the scratch HOME.
        unsetenv("XDG_CONFIG_HOME");
    }
    ~DosBoxDiscovery() override {
        // A test may have set this one. When saved_ has no entry for it, the loop below would
        // leave the test's value behind.
        unsetenv("XDG_CONFIG_HOME");
        for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    }
    std::string home() const { return home_.str(); }
    void write(const std::string& name, const std::string& text) {
        write_host_file(home_.path() / name, text);
    }
    // The files are looked up anew on each call, so a test can change them in between. HOME is
    // also the base for relative mounts.
    DriveCSource find() const { return find_drive_c(default_dosbox_files(), home()); }

  private:
    HostTempDir home_;
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(DosBoxDiscovery, EachVariantsFileGivesItsDriveC) {
    struct Case {
        const char* file;
        std::string text;
        DosBoxKind kind;
        std::string directory;  // below HOME
    };
    // The mount lines vary in what the reader must accept: a quoted directory with a blank, a
    // leading @, upper case, an option after the directory, a drive letter with a colon. Relative
    // directories start at HOME and come back normalized: ./retro/ gives /retro and retro/../games
    // gives /games.
    const std::vector<Case> cases = {
        {k074, dosbox074_file("mount c ~/dosgames\n"), DosBoxKind::DosBox074, "/dosgames"},
        {kStaging, staging_file("true", "mount C \"~/dos games\"\nc:\n"), DosBoxKind::Staging,
         "/dos games"},
        {kStagingFlatpak, staging_file("false", "@MOUNT c dos/c -freesize 500\n"),
         DosBoxKind::Staging, "/dos/c"},
        {kDosBoxX, dosbox_x_file("mount c: ./retro/\r\n"), DosBoxKind::DosBoxX, "/retro"},
        {kDosBoxXFlatpak, dosbox_x_file("mount -u c\r\nmount c retro/../games\r\n"),
         DosBoxKind::DosBoxX, "/games"},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.file);
        write(one.file, one.text);
        const DriveCSource source = find();
        EXPECT_EQ(source.path, home() + "/" + one.file);
        EXPECT_EQ(source.kind, one.kind);
        EXPECT_EQ(source.directory, home() + one.directory);
        EXPECT_TRUE(source.also.empty());
        // A file left in place would compete with the next case: the 0.74 file is tried first, so
        // it would go on giving C: and the later ones would land in also.
        std::filesystem::remove(home() + "/" + one.file);
    }
}

TEST_F(DosBoxDiscovery, NoDirectoryDriveCSaysWhy) {
    const std::string file = home() + "/" + k074;
    // A mount undone by mount -u, one in a comment line and one for D: count as no mount line for
    // C:. An image and a CD-ROM get their own reasons, as C: is mounted but not at a host
    // directory.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {dosbox074_file(""), file + " has no mount line for C:"},
        {dosbox074_file("imgmount c ~/hdd.img -size 512,63,16,142\n"),
         file + " mounts C: from a disk image (imgmount)"},
        {dosbox074_file("mount c /media/cdrom -t cdrom\n"), file + " mounts C: as a CD-ROM"},
        {dosbox074_file("mount c ~/old\nmount -u c\n"), file + " has no mount line for C:"},
        {dosbox074_file("mount d ~/d\n# mount c ~/c\n"), file + " has no mount line for C:"},
    };
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(text);
        write(k074, text);
        const DriveCSource source = find();
        EXPECT_TRUE(source.path.empty());
        EXPECT_EQ(source.reason, reason);
    }
    std::filesystem::remove(file);
    EXPECT_EQ(find().reason, "no DOSBox configuration found");
    // Automount is on but HOME has no drives/c, so the reason names the directory that was looked
    // for below the base.
    write(kStaging, staging_file("true", ""));
    EXPECT_EQ(find().reason, home() + "/" + kStaging +
                                 " has no mount line for C:, and its automount finds no " + home() +
                                 "/drives/c");
}

TEST_F(DosBoxDiscovery, StagingsAutomountGivesDrivesCWhenItIsThere) {
    std::filesystem::create_directories(home() + "/drives/c");
    write(kStaging,
          "# This is the configuration file for DOSBox Staging (0.82.0).\n[dosbox]\n"
          "machine = svga_s3\n[autoexec]\n");  // automount's default: on
    DriveCSource source = find();
    EXPECT_EQ(source.path, home() + "/" + kStaging);
    EXPECT_EQ(source.directory, home() + "/drives/c");
    EXPECT_TRUE(source.automount);
    // The drives/c directory still exists, but with automount off it must not be used, and the
    // reason does not mention it.
    write(kStaging, staging_file("false", ""));
    EXPECT_EQ(find().reason, home() + "/" + kStaging + " has no mount line for C:");
    write(kStaging, staging_file("true", "mount c ~/games\n"));  // a mount line comes first
    source = find();
    EXPECT_EQ(source.directory, home() + "/games");
    EXPECT_FALSE(source.automount);
    // DOSBox 0.74 has no automount.
    std::filesystem::remove(home() + "/" + kStaging);
    write(k074, dosbox074_file(""));
    EXPECT_EQ(find().reason, home() + "/" + k074 + " has no mount line for C:");
}

TEST_F(DosBoxDiscovery, TheFirstInTheDocumentedOrderIsUsedAndTheOthersNamed) {
    write(".dosbox/dosbox-0.74-2.conf", dosbox074_file("mount c ~/old074\n"));
    write(k074, dosbox074_file(""));  // the newer revision, as DOSBox writes it fresh
    write(kDosBoxX, dosbox_x_file("mount c ~/x\r\n"));
    write(kStagingFlatpak, staging_file("true", "mount c ~/flat\n"));
    // An image for C: does not decide, and the file is not listed in also either, as the last
    // check shows.
    write(kStaging, staging_file("true", "imgmount c ~/c.img\n"));
    const std::vector<DosBoxFile> files = default_dosbox_files();
    std::vector<std::string> order;
    order.reserve(files.size());
    for (const DosBoxFile& file : files) order.push_back(file.path.substr(home().size() + 1));
    // Revision 3 comes before 2 within DOSBox 0.74, and Staging's own file before its Flatpak's. A
    // file is listed because it exists, whatever it mounts.
    EXPECT_EQ(order, (std::vector<std::string>{k074, ".dosbox/dosbox-0.74-2.conf", kStaging,
                                               kStagingFlatpak, kDosBoxX}));
    // Traced in that order: 0.74-3 has no mount line, 0.74-2 mounts ~/old074 and decides,
    // Staging's own file has an image, and the directories of the Flatpak and DOSBox-X files are
    // left for also.
    const DriveCSource source = find();
    EXPECT_EQ(source.path, home() + "/.dosbox/dosbox-0.74-2.conf");
    EXPECT_EQ(source.directory, home() + "/old074");
    EXPECT_EQ(source.also,
              (std::vector<std::string>{home() + "/" + kStagingFlatpak, home() + "/" + kDosBoxX}));
}

TEST_F(DosBoxDiscovery, XdgConfigHomeMovesTheStagingAndDosBoxXFiles) {
    const std::string config = home() + "/elsewhere";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // A decoy in the place that counts while XDG_CONFIG_HOME is unset. If it were still read
    // first, the directory would be ~/ignored.
    write(kStaging, staging_file("true", "mount c ~/ignored\n"));
    write("elsewhere/dosbox/dosbox-staging.conf", staging_file("true", "mount c /srv/dos\n"));
    const DriveCSource source = find();
    EXPECT_EQ(source.path, config + "/dosbox/dosbox-staging.conf");
    EXPECT_EQ(source.directory, "/srv/dos");
}

TEST_F(DosBoxDiscovery, MountsOfOtherDrivesAndTheirKinds) {
    // The two mount lines at the top sit in [sdl] and [dosbox] and must be skipped. The appended
    // 0.74 text opens those sections a second time before its [autoexec].
    write("my.conf", "[sdl]\nmount x /not/this/section\n[dosbox]\nmount y /nor/this\n" +
                         dosbox074_file("mount a ~/floppy -t floppy\nmount d \"cd rom\" -t cdrom\n"
                                        "imgmount e e.img\nmount c ~/c\nmount c ~/second\n"
                                        "mount c ~/overlay -t overlay\n"));
    DosBoxConfiguration configuration;
    std::string error;
    ASSERT_EQ(read_dosbox_configuration(home() + "/my.conf", "/start", configuration, error), 0);
    // Six mount commands leave four entries, for A:, D:, E: and C: in the order they were first
    // mounted; the second directory and the overlay for C: add none.
    ASSERT_EQ(configuration.mounts.size(), 4U);
    EXPECT_EQ(configuration.mounts[0].directory, home() + "/floppy");
    EXPECT_EQ(configuration.mounts[1].kind, DosBoxMountKind::CdRom);
    EXPECT_EQ(configuration.mounts[2].kind, DosBoxMountKind::Image);
    EXPECT_EQ(dosbox_mount_of(configuration, 2)->directory, home() + "/c");  // the first holds
    EXPECT_EQ(read_dosbox_configuration(home() + "/missing.conf", "/", configuration, error), 1);
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_EQ(read_dosbox_configuration(home(), "/", configuration, error), 1);
    EXPECT_EQ(error, "not a regular file");
}

}  // namespace
}  // namespace wf

namespace wf {
namespace {

TEST(DosBoxIdentity, TheFirstLineNamesTheDosBoxAndWhetherItReadsUtf8Names) {
    HostTempDir dir;
    struct Case {
        std::string first_line;
        DosBoxKind kind;
        std::string version;
        bool utf8;
    };
    // Staging appears under both spellings, dosbox-staging and DOSBox Staging. The version leaves
    // out the bracket or full stop that follows it but keeps a suffix, as in 0.74-3 and
    // 0.84.0-alpha. Around the limit of 0.83.0, 0.82.2 gives false and 0.83.0 itself true.
    const std::vector<Case> cases = {
        {"# This is the configuration file for DOSBox 0.74-3. (Please use the latest version of "
         "DOSBox)",
         DosBoxKind::DosBox074, "0.74-3", false},
        {"# This is the configuration file for dosbox-staging (0.81.0).", DosBoxKind::Staging,
         "0.81.0", false},
        {"# This is the configuration file for DOSBox Staging (0.83.0).", DosBoxKind::Staging,
         "0.83.0", true},
        {"# This is the configuration file for DOSBox Staging (0.84.0-alpha).", DosBoxKind::Staging,
         "0.84.0-alpha", true},
        {"# This is the configuration file for DOSBox Staging (0.82.2).", DosBoxKind::Staging,
         "0.82.2", false},
        {"# This is the configuration file for DOSBox-X 2024.03.01. (Please use the latest "
         "version of DOSBox-X)\r",
         DosBoxKind::DosBoxX, "2024.03.01", true},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.first_line);
        write_host_file(dir.path() / "a.conf", one.first_line + "\n[sdl]\n");
        // Starts as a value that is wrong for every case but the last, so a call that succeeds
        // without setting kind fails the comparison below.
        DosBoxKind kind = DosBoxKind::DosBoxX;
        std::string version;
        ASSERT_TRUE(identify_dosbox_file(dir.str() + "/a.conf", kind, version));
        EXPECT_EQ(kind, one.kind);
        EXPECT_EQ(version, one.version);
        EXPECT_EQ(dosbox_reads_utf8_names(kind, version), one.utf8);
    }
    DosBoxKind kind = DosBoxKind::DosBox074;
    std::string version;
    // A file that begins with a section has no line naming its DOSBox, so the call must report
    // failure.
    write_host_file(dir.path() / "a.conf", "[sdl]\nfullscreen=false\n");
    EXPECT_FALSE(identify_dosbox_file(dir.str() + "/a.conf", kind, version));
    EXPECT_FALSE(dosbox_reads_utf8_names(DosBoxKind::Staging, ""));  // a version not known
}

}  // namespace
}  // namespace wf
