// Test support: FAT disk images made by independent tools (mkfs.fat of dosfstools, mcopy of
// mtools), and the few byte patches that damage them on purpose.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/support/command_run.h"
#include "tests/support/host_files.h"

namespace wf {

inline std::string shell_word(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Formats `image` as a disk of `kilobytes` (a floppy format where the size is one) with the
// volume label (none when empty) and `mkfs_options`, then copies the contents of `tree` (when
// given) into its root, keeping the time stamps. Fails the test when a tool fails.
inline void make_fat_image(const std::filesystem::path& image, int kilobytes,
                           const std::string& label, const std::filesystem::path& tree = {},
                           const std::string& mkfs_options = "") {
    std::filesystem::remove(image);
    std::string format = "mkfs.fat -C " + mkfs_options + " " +
                         (label.empty() ? "" : "-n " + shell_word(label) + " ") +
                         shell_word(image.string()) + " " + std::to_string(kilobytes) +
                         " >/dev/null 2>&1";
    ASSERT_EQ(run_host_command(format).status, 0) << format;
    if (tree.empty() || std::filesystem::is_empty(tree)) return;
    std::string copy = "MTOOLS_SKIP_CHECK=1 mcopy -s -m -Q -i " + shell_word(image.string()) + " " +
                       shell_word(tree.string()) + "/* :: 2>&1";
    CommandRun run = run_host_command(copy);
    ASSERT_EQ(run.status, 0) << copy << "\n" << run.out;
}

// Reads and patches little-endian fields of an image file in place.
inline void patch_image(const std::filesystem::path& image, uint64_t offset, uint64_t value,
                        int bytes) {
    std::string data = read_host_file(image);
    ASSERT_LE(offset + bytes, data.size());
    for (int i = 0; i < bytes; ++i) data[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    write_host_file(image, data);
}

inline uint64_t image_field(const std::filesystem::path& image, uint64_t offset, int bytes) {
    std::string data = read_host_file(image);
    uint64_t value = 0;
    for (int i = 0; i < bytes && offset + i < data.size(); ++i)
        value |= uint64_t{static_cast<unsigned char>(data[offset + i])} << (8 * i);
    return value;
}

// Sets the 12-bit allocation table entry of `cluster` in the table at `fat_offset`.
inline void set_fat12_entry(const std::filesystem::path& image, uint64_t fat_offset,
                            uint32_t cluster, uint32_t value) {
    const uint64_t at = fat_offset + cluster + cluster / 2;
    uint64_t pair = image_field(image, at, 2);
    pair = (cluster & 1) != 0 ? (pair & 0x000F) | (uint64_t{value} << 4) : (pair & 0xF000) | value;
    patch_image(image, at, pair, 2);
}

// The offset of the directory entry with the 11-character name ("A       TXT") in the
// directory area from `start`; 0 (and a test failure) when there is none.
inline uint64_t directory_entry_offset(const std::filesystem::path& image, uint64_t start,
                                       const std::string& name) {
    const std::string data = read_host_file(image);
    for (uint64_t at = start; at + 32 <= data.size(); at += 32)
        if (data.compare(at, 11, name) == 0) return at;
    ADD_FAILURE() << "no entry " << name;
    return 0;
}

}  // namespace wf
