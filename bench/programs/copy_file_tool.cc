// copy_file on the command line, so that it is timed like cp: one process, one copy.
// Usage: wf_copy_file SOURCE_FILE TARGET_DIRECTORY   (the target gets the source's name)
#include <cstdio>
#include <filesystem>
#include <string>

#include "dos/dos_path.h"
#include "engine/file_transfer.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOURCE_FILE TARGET_DIRECTORY\n", argv[0]);
        return 64;
    }
    std::filesystem::path source = std::filesystem::absolute(argv[1]);
    std::string name = source.filename().string();
    if (wf::map_drive(0, source.parent_path().string()) != 0 ||
        wf::map_drive(2, std::filesystem::absolute(argv[2]).string()) != 0) {
        std::fprintf(stderr, "cannot map the directories\n");
        return 64;
    }
    int result = wf::copy_file("A:\\" + name, "C:\\" + name, 0);
    if (result != wf::kCopyDone) std::fprintf(stderr, "copy_file: %d\n", result);
    return result;
}
