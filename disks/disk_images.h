// The distribution disks as the command line names them: a directory, a floppy or hard-disk
// image (FAT12 or FAT16, read by fat_image.h; a hard-disk image through its partition table),
// or a directory that holds the images of a set (DISK1.IMG, DISK2.IMG, ...) and no script
// module of its own.
//
// Each image is proved sound when the run starts (its whole tree walked, nothing copied) and is
// then read in place: the drive map (disk_in_place.h) asks here for the entries of the disk in
// drive A: and opens each of its files as an unnamed file of its own that goes with its last
// descriptor. Only for a program's run is the disk in the drive made a directory, its files
// copied with their time stamps and read-only bit into a private directory of this run, taken
// away when the program ends: one disk's copy exists at a time, never larger than that disk.
// The image itself is never written. A copy left goes at the end of the run, also after a
// signal.
#pragma once

#include <string>
#include <vector>

#include "dos/disk_in_place.h"

namespace wf {

// Turns the given disk names into the run's disks, in order: a directory stays itself, an image
// is a disk, a directory of images is each image in name order (DISK2 before DISK10). The disk
// that holds `first_module` (INSTALL.001) is made disk 1 when the first is none that holds it;
// a directory of images with two such disks is refused with both names. A chained run names
// its first disk instead (`chained`, as disk_source_name names it: "/x/SET.ZIP/DISK2.IMG"),
// which then goes first whatever the others hold. Each disk is given by a host directory: an
// image's is made only by prepare_disk_image. Returns 0, or 1 with `error` as "wrenfold: NAME:
// TEXT".
int open_disk_sources(const std::vector<std::string>& given, const std::string& first_module,
                      const std::string& chained, std::vector<std::string>& directories,
                      std::string& error);

// For the drive map (disk_in_place.h, DeferredDisks): 1 when the image behind `directory` holds
// the file `dos_path` (below its root), 0 when not, -1 when `directory` is a host directory.
int disk_image_holds(const std::string& directory, const std::string& dos_path);
// The entries of the directory `dos_path` of the image behind `directory`; 0 or an error number.
int list_disk_image_directory(const std::string& directory, const std::string& dos_path,
                              std::vector<DiskEntryStatus>& entries);
// The file `dos_path` of the image as an unnamed file open for reading at its start; -1 with
// errno set (the reason of a damaged image in the log).
int open_disk_image_file(const std::string& directory, const std::string& dos_path);
// Makes the copy of the image behind `directory` (removing the copy of any other image); 0 or
// an error number, the reason in the log (EIO).
int prepare_disk_image(const std::string& directory);
// Takes away the copy prepare_disk_image made.
void release_disk_image(const std::string& directory);
// The same with the reason as "wrenfold: IMAGE: TEXT"; returns 0 or 1.
int make_disk_copy(const std::string& directory, std::string& error);
// Appends the disks added since the start to the folders of disks given: images, CD-ROM images,
// ZIP archives of disks and the folders there (each a disk's directory). True when there are
// new ones.
bool find_added_disk_images(std::vector<std::string>& directories);

// What the user named for a host path on a disk: the image for its directory ("/x/DISK1.IMG"),
// a path inside the copy below its image ("/x/DISK1.IMG/INSTALL.001"); any other path
// unchanged.
std::string disk_source_name(const std::string& host_path);
// The volume label of the image behind a disk's directory; "" for a directory or no label.
std::string disk_source_label(const std::string& directory);

// Removes every copy made by prepare_disk_image (done at exit and by the cleanups; a chained
// run makes its own).
void remove_disk_copies();

}  // namespace wf
