#pragma once

#include <sys/types.h>

#include <string>

namespace orv::test {

// Inside runWithPrivateMount: a disk of songs mounted on `mountPoint` and
// taken away again, as a stick is plugged in and pulled out.
//  - bound: the folder `content` bound there, with the device number of the
//    file system that holds `content`;
//  - overlay: an overlay whose files lie in `content`, with the same
//    file-system id at each mount (taken from its UUID, as ext4's is);
//  - ramfs: a file system of its own at each mount, with no UUID and a
//    file-system id made of its device number (as vfat's is); its files go
//    when it is pulled out.
// Overlays and ramfs get another device number than the last at each mount,
// as a stick plugged in again does.
class SongDisk {
 public:
  enum class Kind { bound, overlay, ramfs };

  SongDisk(Kind kind, std::string content, std::string mountPoint);

  // Mounts it, making the mount point when it is missing; false when the
  // system refuses.
  bool plugIn();
  bool pullOut();
  const std::string& mountPoint() const { return mountPoint_; }

 private:
  bool mountOnce();

  Kind kind_;
  std::string content_;
  std::string mountPoint_;
  int spares_ = 0;
  dev_t lastDevice_ = 0;
};

}  // namespace orv::test
