#include "testlib/song_disk.h"

#include <sys/mount.h>
#include <sys/stat.h>

#include <filesystem>

namespace orv::test {

namespace {

dev_t deviceOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

}  // namespace

SongDisk::SongDisk(Kind kind, std::string content, std::string mountPoint)
    : kind_(kind), content_(std::move(content)), mountPoint_(std::move(mountPoint)) {}

bool SongDisk::mountOnce() {
  switch (kind_) {
    case Kind::bound:
      return ::mount(content_.c_str(), mountPoint_.c_str(), nullptr, MS_BIND, nullptr) == 0;
    case Kind::overlay: {
      std::error_code error;
      for (const char* folder : {"/lower", "/upper", "/work"}) {
        std::filesystem::create_directory(content_ + folder, error);
      }
      const std::string options = "lowerdir=" + content_ + "/lower,upperdir=" + content_ +
                                  "/upper,workdir=" + content_ + "/work";
      return ::mount("overlay", mountPoint_.c_str(), "overlay", 0, options.c_str()) == 0;
    }
    case Kind::ramfs:
      return ::mount("ramfs", mountPoint_.c_str(), "ramfs", 0, nullptr) == 0;
  }
  return false;
}

bool SongDisk::plugIn() {
  std::error_code error;
  std::filesystem::create_directories(mountPoint_, error);
  std::filesystem::create_directories(content_, error);
  if (kind_ == Kind::bound) return mountOnce();
  // The system hands out the lowest device number that is free, which may be
  // the one the last mount had (other tests mount and unmount at the same
  // time): a spare mount holds a number each time until another one comes.
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string spare = content_ + "/spare-" + std::to_string(spares_++);
    std::filesystem::create_directory(spare, error);
    if (::mount("tmpfs", spare.c_str(), "tmpfs", 0, "size=4k") != 0) return false;
    if (!mountOnce()) return false;
    const dev_t device = deviceOf(mountPoint_);
    if (device != lastDevice_) {
      lastDevice_ = device;
      return true;
    }
    if (!pullOut()) return false;
  }
  return false;
}

bool SongDisk::pullOut() {
  return ::umount2(mountPoint_.c_str(), 0) == 0;
}

}  // namespace orv::test
