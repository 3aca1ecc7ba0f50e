/*
 * Works out which distribution disks a file holds, and gives each one a single flat list of files
 * and directories whatever its format. disks_of_file sorts a path into FAT image, ISO image or ZIP
 * archive and yields one DiskLocation per disk; open_disk then reads that location's tree into an
 * OpenDisk. The OpenDisk carries the shared state: its items hold an index into the tree or member
 * list of its format, which read_disk_item follows to fetch the bytes. A disk must therefore be
 * opened before it is proved or read, and an item is only good with the disk it came from.
 */
#include "disks/disk_tree.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "dos/files.h"
#include "platform/host_directory.h"

namespace wf {
namespace {

// Counts implied directories as well as files; the 65537th item makes add_folder_items fail.
constexpr std::size_t kMaxItems = 65536;
// Counts path components, the file name included: 32 pass, the 33rd is refused.
constexpr int kMaxDepth = 32;

void add_fat_items(OpenDisk& disk) {
    for (std::size_t i = 0; i < disk.fat_tree.size(); ++i) {
        const FatTreeEntry& item = disk.fat_tree[i];
        disk.items.push_back({item.path, item.entry.is_directory(),
                              (item.entry.attributes & kAttrReadOnly) != 0, item.entry.dos_date,
                              item.entry.dos_time, i, item.entry.size});
    }
    disk.label = disk.fat.label;
}

// Every ISO entry is marked read-only, while the FAT and ZIP trees take that bit from the entry's
// attributes.
void add_iso_items(OpenDisk& disk) {
    for (std::size_t i = 0; i < disk.iso_tree.size(); ++i) {
        const IsoEntry& entry = disk.iso_tree[i];
        disk.items.push_back(
            {entry.path, entry.directory, true, entry.dos_date, entry.dos_time, i, entry.size});
    }
    disk.label = disk.cd.label;
}

// An image's bytes as its own format reads them.
bool open_image_bytes(std::unique_ptr<ImageBytes> bytes, const uint8_t* data, std::size_t size,
                      OpenDisk& disk, std::string& error) {
    // Only ISO is recognised by its content. Anything else is tried as FAT, so bytes that are
    // neither fail with the FAT reader's error. The format set here replaces the ZipImage that
    // open_disk stored.
    if (looks_like_iso_image(*bytes)) {
        disk.format = DiskFormat::Iso;
        if (!open_iso_image(data, size, disk.cd, error) ||
            !read_iso_tree(disk.cd, disk.iso_tree, error))
            return false;
        add_iso_items(disk);
        return true;
    }
    disk.format = DiskFormat::Fat;
    if (!open_fat_image(data, size, disk.fat, error) ||
        !read_fat_tree(disk.fat, disk.fat_tree, error))
        return false;
    add_fat_items(disk);
    return true;
}

bool open_archive(const std::string& file, OpenDisk& disk, std::string& error) {
    disk.archive = open_image_file(file, error);
    return disk.archive != nullptr && list_zip_members(*disk.archive, disk.members, error);
}

// Decodes the whole member into memory and opens the result as an image. The name must match the
// archive's spelling exactly, case included.
bool open_zip_image(const DiskLocation& location, OpenDisk& disk, std::string& error) {
    if (!open_archive(location.file, disk, error)) return false;
    const auto member = std::find_if(disk.members.begin(), disk.members.end(),
                                     [&](const ZipMember& m) { return m.name == location.member; });
    std::vector<uint8_t> data;
    if (member == disk.members.end()) {
        error = location.member + " is no longer in the archive";
        return false;
    }
    if (!read_zip_member(*disk.archive, *member, kMaxZipMemberBytes, data, error)) return false;
    // From here the disk is a plain FAT or ISO one and its items index that tree, so the archive
    // and its member list are dropped. A disk opened from a ZipFolder keeps both, as its files are
    // still to be decoded.
    disk.archive.reset();
    disk.members.clear();
    return open_image_bytes(image_bytes_of(data.data(), data.size()), data.data(), data.size(),
                            disk, error);
}

// Twelve characters is the length of a full 8.3 name such as INSTALL1.001; only the total is
// checked, not the split at the dot. An empty component, as in "A//B", is refused too.
bool is_dos_component(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.size() > 12) return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and be
        // refused as control characters.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || std::string_view("\\:*?\"<>|").find(c) != std::string_view::npos;
    });
}

// The members below the folder as the disk's tree, with the directories their paths imply.
bool add_folder_items(const std::string& folder, OpenDisk& disk, std::string& error) {
    // Paths in lower case, since DOS names ignore case: "Readme.txt" and "README.TXT" in one
    // directory count as the same file and are refused.
    std::set<std::string> known;
    for (std::size_t i = 0; i < disk.members.size(); ++i) {
        const ZipMember& member = disk.members[i];
        // For a disk at the archive's root the folder is empty and every member matches.
        if (member.name.compare(0, folder.size(), folder) != 0) continue;
        std::string relative = member.name.substr(folder.size());
        if (member.is_directory() && !relative.empty()) relative.pop_back();  // the folder's own
        if (relative.empty()) continue;
        std::string path;
        int depth = 0;
        // Each turn takes one component and extends the path. With folder "DISK1/", the member
        // "DISK1/SUB/A.TXT" gives the directory "SUB" and then the file "SUB\A.TXT".
        for (std::size_t at = 0;;) {
            const std::size_t end = std::min(relative.find('/', at), relative.size());
            const std::string_view component = std::string_view(relative).substr(at, end - at);
            if (!is_dos_component(component) || ++depth > kMaxDepth) {
                error = "a member name that is no DOS path: " + member.name;
                return false;
            }
            path += (path.empty() ? "" : "\\") + std::string(component);
            const bool last = end == relative.size();
            if (!last || member.is_directory()) {
                // Many members imply the same directory; the first one adds it and lends it its
                // date and time, the later ones pass over it.
                if (known.insert(ascii_lower(path)).second)
                    disk.items.push_back(
                        {path, true, false, member.dos_date, member.dos_time, i, 0});
            } else if (!known.insert(ascii_lower(path)).second) {
                error = "two members named " + member.name;
                return false;
            } else {
                disk.items.push_back({path, false, (member.external_attributes & 1) != 0,
                                      member.dos_date, member.dos_time, i, member.size});
            }
            // Checked inside the component loop because one member can add several directories.
            if (disk.items.size() > kMaxItems) {
                error = "the archive holds more than 65536 files and directories";
                return false;
            }
            if (last) break;
            at = end + 1;
        }
    }
    return true;
}

bool is_image_name(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    return has_image_extension(base) ||
           (base.size() > 4 && ascii_lower(base.substr(base.size() - 4)) == ".iso");
}

// Picks the first reading that fits: images anywhere in the archive, each a disk; else the first
// module at the root, the whole archive being one disk; else the first module one folder down,
// each top folder being a disk.
bool zip_disks(const std::string& path, const std::string& first_module,
               std::vector<DiskLocation>& disks, std::string& error) {
    OpenDisk archive;
    if (!open_archive(path, archive, error)) return false;
    std::vector<std::string> images, folders;
    bool root_holds = false;
    for (const ZipMember& member : archive.members) {
        if (member.is_directory()) continue;
        if (is_image_name(member.name)) images.push_back(member.name);
        // The first module at the root, or in a top folder ("DISK1/INSTALL.001").
        const std::size_t slash = member.name.find('/');
        // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is taken.
        const std::string base = member.name.substr(member.name.rfind('/') + 1);
        if (ascii_lower(base) != ascii_lower(first_module)) continue;
        if (slash == std::string::npos) root_holds = true;
        // Exactly one slash: "DISK1/INSTALL.001" counts, "SET/DISK1/INSTALL.001" does not.
        if (slash != std::string::npos && member.name.find('/', slash + 1) == std::string::npos)
            folders.push_back(member.name.substr(0, slash + 1));
    }
    std::sort(images.begin(), images.end(), natural_less);
    for (const std::string& image : images) disks.push_back({DiskFormat::ZipImage, path, image});
    if (!disks.empty()) return true;
    if (root_holds) {
        disks.push_back({DiskFormat::ZipFolder, path, ""});
        return true;
    }
    if (folders.empty()) {
        error = "a ZIP archive without disk images";
        return false;
    }
    // Every top folder is a disk, not only those with the first module: later disks hold later
    // modules.
    std::set<std::string> tops;
    for (const ZipMember& member : archive.members) {
        const std::size_t slash = member.name.find('/');
        if (slash != std::string::npos && slash > 0) tops.insert(member.name.substr(0, slash + 1));
    }
    // The set orders by bytes, which puts "DISK10/" before "DISK2/"; the natural sort puts the
    // disks in their numbered order.
    std::vector<std::string> ordered(tops.begin(), tops.end());
    std::sort(ordered.begin(), ordered.end(), natural_less);
    for (const std::string& folder : ordered)
        disks.push_back({DiskFormat::ZipFolder, path, folder});
    return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The run of digits at `at` without its leading zeros; `at` moves past the run.
std::string_view number_at(const std::string& text, std::size_t& at) {
    // The zero-stripping loop leaves the last digit, so "000" becomes "0" and never an empty run.
    std::size_t end = at;
    while (end < text.size() && is_digit(text[end])) ++end;
    while (at + 1 < end && text[at] == '0') ++at;
    const std::string_view run(text.data() + at, end - at);
    at = end;
    return run;
}

}  // namespace

// Orders names without regard to case and with digit runs compared as numbers. The digits are
// never converted, so a run of any length cannot overflow.
bool natural_less(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (is_digit(a[i]) && is_digit(b[j])) {
            const std::string_view number_a = number_at(a, i), number_b = number_at(b, j);
            // With leading zeros gone the longer run is the larger number: "9" comes before "10".
            // Runs of equal length compare digit by digit.
            if (number_a.size() != number_b.size()) return number_a.size() < number_b.size();
            if (number_a != number_b) return number_a < number_b;
            continue;
        }
        const char ca = ascii_lower(a[i++]), cb = ascii_lower(b[j++]);
        if (ca != cb) return ca < cb;
    }
    // At least one name is used up here, and the one with nothing left comes first. If both are,
    // as with "DISK02" and "DISK2", the plain byte order decides, so only identical names are
    // equivalent and the sort order stays fixed.
    return a.size() - i < b.size() - j || (a.size() - i == b.size() - j && a < b);
}

bool open_disk(const DiskLocation& location, OpenDisk& disk, std::string& error) {
    // Clears what an earlier disk left, since the add functions only append. After a failure the
    // disk may be partly filled.
    disk = OpenDisk{};
    disk.format = location.format;
    switch (location.format) {
        case DiskFormat::Fat:
            if (!open_fat_image(location.file, disk.fat, error) ||
                !read_fat_tree(disk.fat, disk.fat_tree, error))
                return false;
            add_fat_items(disk);
            return true;
        case DiskFormat::Iso:
            if (!open_iso_image(location.file, disk.cd, error) ||
                !read_iso_tree(disk.cd, disk.iso_tree, error))
                return false;
            add_iso_items(disk);
            return true;
        case DiskFormat::ZipImage:
            return open_zip_image(location, disk, error);
        case DiskFormat::ZipFolder:
            return open_archive(location.file, disk, error) &&
                   add_folder_items(location.member, disk, error);
    }
    return false;
}

// Hands the file to the sink piece by piece; a sink that returns false ends the read.
bool read_disk_item(const OpenDisk& disk, const DiskItem& item, const FatSink& sink,
                    std::string& error) {
    switch (disk.format) {
        case DiskFormat::Fat: {
            const FatTreeEntry& entry = disk.fat_tree[item.index];
            return read_fat_file(disk.fat, entry.entry, entry.path, sink, error);
        }
        case DiskFormat::Iso:
            return read_iso_file(disk.cd, disk.iso_tree[item.index], sink, error);
        case DiskFormat::ZipImage:
        case DiskFormat::ZipFolder:
            // Only a ZipFolder disk gets past the switch in practice, as open_zip_image has turned
            // the other kind into FAT or ISO.
            break;
    }
    std::vector<uint8_t> data;
    if (!read_zip_member(*disk.archive, disk.members[item.index], kMaxZipMemberBytes, data, error))
        return false;
    // The member is decoded whole before the sink sees a byte. 70000 bytes arrive as 32768, 32768
    // and 4464; an empty file succeeds without a call to the sink.
    constexpr std::size_t kPiece = 32768;
    for (std::size_t at = 0; at < data.size(); at += kPiece)
        if (!sink(data.data() + at, std::min(kPiece, data.size() - at))) return false;
    return true;
}

bool has_image_extension(const std::string& name) {
    // At least one character must stand before the dot, so ".img" alone is no image name.
    if (name.size() < 5 || name[name.size() - 4] != '.') return false;
    const std::string extension = ascii_lower(name.substr(name.size() - 3));
    return extension == "img" || extension == "ima" || extension == "vfd" || extension == "dsk";
}

bool prove_disk(const OpenDisk& disk, std::string& error) {
    // For the image formats open_disk has already walked the whole tree, so nothing more is read
    // here.
    if (disk.format != DiskFormat::ZipFolder) return true;
    // The engine checks each member's CRC only as it decodes it: every file is decoded once.
    for (const DiskItem& item : disk.items) {
        if (item.directory) continue;
        std::vector<uint8_t> data;
        if (!read_zip_member(*disk.archive, disk.members[item.index], kMaxZipMemberBytes, data,
                             error))
            return false;
    }
    return true;
}

bool disks_of_file(const std::string& path, const std::string& first_module,
                   std::vector<DiskLocation>& disks, std::string& error) {
    // zip_disks takes a list that is not empty as a sign that it found images, so older entries
    // must go first.
    disks.clear();
    std::unique_ptr<ImageBytes> bytes = open_image_file(path, error);
    if (bytes == nullptr) return false;
    // Comes before the size test, so a ZIP archive below 512 bytes is still accepted.
    if (looks_like_zip_archive(*bytes)) return zip_disks(path, first_module, disks, error);
    if (bytes->size() < 512) {
        error = "not a disk image: " + std::to_string(bytes->size()) + " bytes";
        return false;
    }
    // Fat here means only "not ISO"; whether the file really is a FAT image shows when open_disk
    // reads it.
    disks.push_back({looks_like_iso_image(*bytes) ? DiskFormat::Iso : DiskFormat::Fat, path, ""});
    return true;
}

// Gives "/x/SET.ZIP/DISK1" for the folder "DISK1/" in "/x/SET.ZIP", and the bare file name for an
// image or a disk at the archive's root.
std::string disk_location_name(const DiskLocation& location) {
    if (location.member.empty()) return location.file;
    std::string member = location.member;
    if (member.back() == '/') member.pop_back();
    return location.file + "/" + member;
}

}  // namespace wf
