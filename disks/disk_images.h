// The distribution disks as the command line names them: a directory, a floppy image (FAT12 or
// FAT16, read by fat_image.h), or a directory that holds the images of a set (DISK1.IMG,
// DISK2.IMG, ...) and no script module of its own.
//
// An image is checked whole and its files copied, with their time stamps and read-only bit,
// into a private directory of this run when the run starts; that copy then stands for the disk
// exactly as a directory does (scripts, sources, archives, the next-disk search), and the image
// itself is never written. The copies go at the end of the run, also after a signal.
#pragma once

#include <string>
#include <vector>

namespace wf {

// Turns the given disk names, in order, into absolute host directories: a directory stays
// itself, an image becomes its copy, a directory of images becomes each image's copy in name
// order (DISK2 before DISK10). Returns 0, or 1 with `error` as "wrenfold: NAME: TEXT".
int open_disk_sources(const std::vector<std::string>& given, std::vector<std::string>& directories,
                      std::string& error);

// What the user named for a host path on a disk: the image for its copy ("/x/DISK1.IMG"), a
// path inside a copy below its image ("/x/DISK1.IMG/INSTALL.001"); any other path unchanged.
std::string disk_source_name(const std::string& host_path);

// Removes every copy made by open_disk_sources (done at exit and by the cleanups; a chained
// run makes its own).
void remove_disk_copies();

// Whether a file name has the extension of a floppy image (.img, .ima, .vfd, .dsk).
bool has_image_extension(const std::string& name);

}  // namespace wf
