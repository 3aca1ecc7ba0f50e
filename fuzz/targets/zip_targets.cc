// Fuzz targets of the ZIP engine as a whole: extract_archive on arbitrary bytes, and mapname on
// arbitrary member names, each in a fresh drive that must keep everything inside it.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include "dos/dos_path.h"
#include "fuzz/targets/fuzz_targets.h"
#include "fuzz/targets/sandbox.h"
#include "unzip/memory_streams.h"
#include "unzip/output_names.h"
#include "unzip/zip_archive.h"

namespace wf::fuzz {

namespace {

namespace fs = std::filesystem;

// A temporary directory with the drive C: in it and an empty neighbour directory "outside";
// the extraction directory C:\OUT holds a symbolic link LINK to that neighbour. Nothing the
// engine does may put anything into the neighbour or beside the drive. Made once per process;
// every run starts from it as made.
class Sandbox {
  public:
    static Sandbox& fresh() {
        static Sandbox sandbox;
        // Most runs leave the drive as it was made; only the others pay for making it anew.
        if (!sandbox.untouched()) {
            remove_tree(sandbox.root_ / "drive");
            sandbox.make_drive();
        }
        sandbox.map();
        return sandbox;
    }
    // The drive map may be gone already at exit: only the files are removed.
    ~Sandbox() { remove_tree(root_); }
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    void write(const std::string& relative, const uint8_t* data, std::size_t size) const {
        std::ofstream(root_ / "drive" / relative, std::ios::binary)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    // Traps when anything is beside the drive, in the neighbour or at the drive's root (but
    // OUT and the archive), or the link was replaced.
    void check_confinement() const {
        if (entries(root_) != 2 || !fs::is_empty(root_ / "outside") ||
            !fs::is_symlink(root_ / "drive" / "OUT" / "LINK"))
            __builtin_trap();
        for (const fs::directory_entry& e : fs::directory_iterator(root_ / "drive"))
            if (e.path().filename() != "OUT" && e.path().filename() != "T.ZIP") __builtin_trap();
    }

    // The archive as the drive holds it now.
    std::string archive() const {
        std::ifstream in(root_ / "drive" / "T.ZIP", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

  private:
    Sandbox() {
        root_ = make_sandbox_directory("wf-fuzz");
        fs::create_directories(root_ / "outside");
        make_drive();
    }

    static std::size_t entries(const fs::path& directory) {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(directory), fs::directory_iterator()));
    }

    // The drive holds OUT (with only LINK in it) and at most the archive T.ZIP.
    bool untouched() const {
        std::error_code error;
        const fs::path out = root_ / "drive" / "OUT";
        if (!fs::is_directory(out, error) || entries(out) != 1 ||
            !fs::is_symlink(out / "LINK", error))
            return false;
        const std::size_t at_root = entries(root_ / "drive");
        return at_root == 1 || (at_root == 2 && fs::is_regular_file(root_ / "drive" / "T.ZIP"));
    }

    void make_drive() const {
        fs::create_directories(root_ / "drive" / "OUT");
        fs::create_directory_symlink("../../outside", root_ / "drive" / "OUT" / "LINK");
    }

    // Maps the drive anew each run: other code in the process may have changed the drive map.
    void map() const {
        reset_drive_map();
        if (map_drive(2, (root_ / "drive").string()) != 0 || select_drive(2) != 0 ||
            change_directory("C:\\OUT") != 0)
            __builtin_trap();
    }

    fs::path root_;
};

}  // namespace

int extract_archive(const uint8_t* data, std::size_t size) {
    Sandbox& sandbox = Sandbox::fresh();
    sandbox.write("T.ZIP", data, size);
    RecordingOutput output;
    // Any result is fine; only what the extraction touched is checked.
    static_cast<void>(wf::extract_archive("C:\\T.ZIP", OverwritePolicy::Replace, output));
    sandbox.check_confinement();
    // A member that climbed to the drive's root could have replaced the archive.
    if (sandbox.archive() != std::string_view(reinterpret_cast<const char*>(data), size))
        __builtin_trap();
    return 0;
}

// The first byte chooses testing only (bit 0) and the lower-casing of the host (bit 1); the
// rest is the member's name.
int mapname(const uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    Sandbox& sandbox = Sandbox::fresh();
    RecordingOutput output;
    ExtractionState state;
    state.output = &output;
    state.test_only = (data[0] & 1) != 0;
    state.name.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    // Only a name that is written to must stay below the current directory; testing opens none.
    if (wf::mapname(state) == 0 && !state.test_only) {
        const fs::path path(state.name);
        if (path.is_absolute()) __builtin_trap();
        for (const fs::path& part : path)
            if (part == "..") __builtin_trap();
    }
    sandbox.check_confinement();
    return 0;
}

}  // namespace wf::fuzz
