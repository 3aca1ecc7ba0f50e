// Fuzz target of the text viewer: a file of arbitrary bytes shown on the in-memory screen and
// walked through with a key sequence from the input.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "dos/dos_path.h"
#include "fuzz/targets/fuzz_targets.h"
#include "ui/keys.h"
#include "ui/window.h"
#include "viewer/text_viewer.h"

namespace wf::fuzz {

namespace {

namespace fs = std::filesystem;

// A temporary directory as drive C:, made once per process.
class ViewDrive {
  public:
    static const ViewDrive& mapped() {
        static ViewDrive drive;
        reset_drive_map();
        if (map_drive(2, drive.root_.string()) != 0 || select_drive(2) != 0) __builtin_trap();
        return drive;
    }
    ~ViewDrive() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    ViewDrive(const ViewDrive&) = delete;
    ViewDrive& operator=(const ViewDrive&) = delete;
    fs::path path(const char* name) const { return root_ / name; }

  private:
    ViewDrive() {
        std::string pattern = (fs::temp_directory_path() / "wf-fuzz-view-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) __builtin_trap();
        root_ = pattern;
    }
    fs::path root_;
};

constexpr int kMoves[] = {kKeyDown,  kKeyUp,   kKeyPgDn,  kKeyPgUp,  kKeyHome, kKeyEnd,
                          kKeyRight, kKeyLeft, kKeyEnter, kKeySpace, kKeyTab,  kKeyF1};

}  // namespace

// Bytes 0 to 7 choose eight keys, byte 8 the buffer (8 KB and up) and the rectangle; the rest
// is the file.
int viewer(const uint8_t* data, std::size_t size) {
    constexpr std::size_t kHeader = 9;
    if (size < kHeader) return 0;
    const ViewDrive& drive = ViewDrive::mapped();
    std::ofstream(drive.path("V.TXT"), std::ios::binary)
        .write(reinterpret_cast<const char*>(data + kHeader),
               static_cast<std::streamsize>(size - kHeader));
    std::vector<int> keys;
    for (std::size_t i = 0; i < 8; ++i) keys.push_back(kMoves[data[i] % std::size(kMoves)]);
    keys.push_back(kKeyEscape);
    init_text_windows_headless(25, 80);
    feed_keys(keys);
    const std::size_t buffer = 8192 + (data[8] & 0x7F) * 256u;
    const bool whole_screen = (data[8] & 0x80) != 0;
    const int result = whole_screen ? view_text_file("C:\\V.TXT", 0, 0, 79, 24, 15, 1, buffer)
                                    : view_text_file("C:\\V.TXT", 10, 5, 50, 15, 7, 0, buffer);
    if (result != kViewShown) __builtin_trap();
    return 0;
}

}  // namespace wf::fuzz
