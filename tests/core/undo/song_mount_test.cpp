#include <gtest/gtest.h>

#include <filesystem>

#include "testlib/temp_dir.h"
#include "undo/missing_song.h"
#include "undo/mount_table.h"
#include "undo/song_mount.h"

// The mount table, the disk a song was written on, and how a disk mounted
// there now is told from it. Mounts the system cannot make in a test (ext4
// with a UUID, vfat, network shares, FUSE) are records here; real mounts are
// in the journal's tests.
namespace orv {
namespace {

using Likeness = SongMount::Likeness;

TEST(MountTable, ReadsTheKernelsLines) {
  const std::vector<MountEntry> table = MountTable::parse(
      "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
      "61 27 8:17 / /media/ann/NO\\040NAME rw shared:40 master:2 - vfat /dev/sdb1 rw\n"
      "62 27 254:0 /srv/Music\\134old /home/ann/Music rw - ext4 /dev/vda rw\n"
      "63 27 0:52 / /run/user/1000/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw\n"
      "64 27 0:53 / /broken rw\n"
      "\n");
  ASSERT_EQ(table.size(), 4u);
  EXPECT_EQ(table[0], (MountEntry{"27", "254:0", "/", "/", "ext4", "/dev/vda"}));
  // Optional fields before the "-"; a space written as octal.
  EXPECT_EQ(table[1], (MountEntry{"61", "8:17", "/", "/media/ann/NO NAME", "vfat", "/dev/sdb1"}));
  // A bound folder's root; a backslash written as octal.
  EXPECT_EQ(table[2].root, "/srv/Music\\old");
  EXPECT_EQ(table[2].mountPoint, "/home/ann/Music");
  EXPECT_EQ(table[3].fsType, "fuse.gvfsd-fuse");
}

TEST(MountTable, TheMountThatHoldsAFolder) {
  const std::vector<MountEntry> table = {
      {"1", "254:0", "/", "/", "ext4", "/dev/vda"},
      {"2", "8:17", "/", "/media/stick", "vfat", "/dev/sdb1"},
      // A second disk mounted over the first on the same point.
      {"3", "8:33", "/", "/media/stick", "ext4", "/dev/sdc1"},
      // A folder of the system's disk bound into the home folder.
      {"4", "254:0", "/srv/Music", "/home/ann/Music", "ext4", "/dev/vda"},
      // btrfs: the table names the file system's number, files carry their
      // subvolume's.
      {"5", "0:35", "/@data", "/data", "btrfs", "/dev/vdb"},
  };
  struct Case {
    const char* folder;
    const char* device;
    const char* mountId;
  };
  for (const Case& c :
       {Case{"/home/ann", "254:0", "1"}, Case{"/media/stickers", "254:0", "1"},
        Case{"/media/stick/Album", "8:33", "3"}, Case{"/media/stick/Album", "8:17", "2"},
        Case{"/home/ann/Music/Album", "254:0", "4"}, Case{"/data/Album", "0:40", "5"}}) {
    SCOPED_TRACE(std::string(c.folder) + " on " + c.device);
    const std::optional<MountEntry> holder = MountTable::holding(table, c.folder, c.device);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->mountId, c.mountId);
  }
  EXPECT_EQ(MountTable::at(table, "/media/stick", "8:17")->mountId, "2");
  EXPECT_EQ(MountTable::at(table, "/media/stick", "0:1")->mountId, "3");
  EXPECT_FALSE(MountTable::at(table, "/media", "254:0"));
  EXPECT_FALSE(MountTable::holding(table, "relative/folder", "254:0"));
}

// The disk written on against the one mounted on its mount point now.
TEST(SongMount, ADiskIsToldBeyondItsDeviceNumber) {
  // ext4 with udev: a UUID, and an id made of it.
  const SongMount ext4{"/media/stick",    "/", "ext4", "/dev/sdb1", "8:17", "0b6e-11",
                       "1a2b3c4d5e6f7a8b"};
  SongMount ext4Back = ext4;  // plugged in again
  ext4Back.device = "8:33";
  ext4Back.source = "/dev/sdc1";
  SongMount ext4BackNoUdev = ext4Back;
  ext4BackNoUdev.uuid.reset();
  SongMount ext4NoUdev = ext4;
  ext4NoUdev.uuid.reset();
  SongMount otherExt4 = ext4NoUdev;
  otherExt4.fsid = "99aa99aa99aa99aa";
  SongMount otherUuid = ext4;
  otherUuid.uuid = "77aa-02";
  SongMount bound = ext4;  // another folder of it bound there
  bound.root = "/Music";
  // vfat without udev: an id made of its device number 8:17.
  const SongMount vfat{"/media/stick",    "/", "vfat", "/dev/sdb1", "8:17", std::nullopt,
                       "0000081100000000"};
  SongMount vfatBack = vfat;
  vfatBack.device = "8:33";
  vfatBack.fsid = "0000082100000000";
  SongMount vfatUuid = vfat;
  vfatUuid.uuid = "A1B2-C3D4";
  SongMount vfatUuidBack = vfatBack;
  vfatUuidBack.uuid = "A1B2-C3D4";
  SongMount vfatWithExt4sUuid = vfat;
  vfatWithExt4sUuid.uuid = ext4.uuid;
  const SongMount nfs{"/mnt/nas", "/", "nfs4", "nas:/music", "0:60", std::nullopt, std::nullopt};
  SongMount nfsAgain = nfs;
  nfsAgain.device = "0:61";
  SongMount otherShare = nfs;
  otherShare.source = "nas:/photos";
  const SongMount gvfs{"/run/user/1000/gvfs", "/",         "fuse.gvfsd-fuse", "gvfsd-fuse", "0:52",
                       std::nullopt,          std::nullopt};
  SongMount gvfsAgain = gvfs;
  gvfsAgain.device = "0:77";
  const SongMount sshfs{"/mnt/a", "/", "fuse.sshfs", "ann@a:/", "0:54", std::nullopt, std::nullopt};
  SongMount otherHost = sshfs;
  otherHost.source = "ann@b:/";
  // exFAT or NTFS through FUSE: a disk, mounted from its block device; FUSE
  // gives no file-system id.
  const SongMount fuseblk{"/media/stick", "/",         "fuseblk",   "/dev/sdb1",
                          "8:17",         "64A1-7F3E", std::nullopt};
  SongMount fuseblkBack = fuseblk;  // plugged in again, as another device
  fuseblkBack.source = "/dev/sdc1";
  fuseblkBack.device = "8:33";
  SongMount otherFuseblk = fuseblk;
  otherFuseblk.uuid = "2C0E-91D5";
  SongMount fuseblkNoUdev = fuseblk;  // a loop device where nothing names UUIDs
  fuseblkNoUdev.source = "/dev/loop0";
  fuseblkNoUdev.device = "7:0";
  fuseblkNoUdev.uuid.reset();
  SongMount fuseblkNoUdevBack = fuseblkNoUdev;
  fuseblkNoUdevBack.source = "/dev/loop1";
  fuseblkNoUdevBack.device = "7:1";
  SongMount ntfs3g = fuseblkNoUdev;  // the driver named in the type
  ntfs3g.fsType = "fuseblk.ntfs-3g";
  SongMount ntfs3gBack = fuseblkNoUdevBack;
  ntfs3gBack.fsType = ntfs3g.fsType;
  struct Case {
    const char* name;
    const SongMount& written;
    const SongMount& now;
    Likeness likeness;
  };
  const Case cases[] = {
      {"the same", ext4, ext4, Likeness::same},
      {"back on another device", ext4, ext4Back, Likeness::same},
      {"back, its UUID not named now", ext4, ext4BackNoUdev, Likeness::same},
      {"another UUID", ext4, otherUuid, Likeness::other},
      {"another id, no UUIDs", ext4NoUdev, otherExt4, Likeness::other},
      {"another type", ext4, vfatWithExt4sUuid, Likeness::other},
      {"another folder bound there", ext4, bound, Likeness::other},
      // Another vfat stick on the same device has the same id.
      {"vfat on the same device", vfat, vfat, Likeness::unknown},
      {"vfat on another device", vfat, vfatBack, Likeness::unknown},
      {"vfat with its UUID", vfatUuid, vfatUuidBack, Likeness::same},
      {"the same share", nfs, nfsAgain, Likeness::same},
      {"another share", nfs, otherShare, Likeness::other},
      {"gvfs again", gvfs, gvfsAgain, Likeness::unknown},
      {"sshfs of another host", sshfs, otherHost, Likeness::other},
      {"fuseblk back on another device", fuseblk, fuseblkBack, Likeness::same},
      {"fuseblk of another UUID", fuseblk, otherFuseblk, Likeness::other},
      {"fuseblk without UUIDs, another device", fuseblkNoUdev, fuseblkNoUdevBack,
       Likeness::unknown},
      {"fuseblk with its driver's name, without UUIDs", ntfs3g, ntfs3gBack, Likeness::unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SongMount::compare(c.written, c.now), c.likeness);
  }
}

// The disk that holds a folder now, as a write records it: the folder's
// mount, read as the mount on that mount point is read later.
TEST(SongMount, AWriteRecordsTheMountOfItsFolder) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.file("Album"));
  const std::optional<SongMount> mount = SongMount::of(dir.file("Album/Song.flac"));
  ASSERT_TRUE(mount);
  const std::string folder = std::filesystem::canonical(dir.file("Album")).string();
  EXPECT_TRUE(MountTable::contains(mount->mountPoint, folder)) << mount->mountPoint;
  const std::optional<MountEntry> entry =
      MountTable::at(MountTable::read(), mount->mountPoint, MountTable::deviceOf(folder));
  ASSERT_TRUE(entry);
  EXPECT_EQ(SongMount::now(*entry), *mount);
  // A folder that is not there has no disk to tell.
  EXPECT_FALSE(SongMount::of(dir.file("Gone/Song.flac")));
}

// gvfs puts every share under one FUSE mount, which stays when a share goes:
// only the song's own folder being there tells the song moved.
TEST(MissingSongs, OnAFuseMountOnlyItsOwnFolderTells) {
  test::TempDir dir;
  const std::string gvfs = std::filesystem::canonical(dir.path()).string();
  std::filesystem::create_directories(gvfs + "/smb-share:server=nas,share=music/Album");
  const std::vector<MountEntry> table = {
      {"1", MountTable::deviceOf(gvfs), "/", gvfs, "fuse.gvfsd-fuse", "gvfsd-fuse"}};
  const SongMount writtenOn{gvfs, "/", "fuse.gvfsd-fuse", "gvfsd-fuse", "0:52", {}, {}};
  const std::string share = gvfs + "/smb-share:server=nas,share=music";
  EXPECT_EQ(MissingSongs::tell(share + "/Album/Song.flac", writtenOn, table), MissingSong::moved);
  EXPECT_EQ(MissingSongs::tell(share + "/Gone/Song.flac", writtenOn, table), MissingSong::unsure);
  EXPECT_EQ(
      MissingSongs::tell(gvfs + "/smb-share:server=nas,share=other/Song.flac", writtenOn, table),
      MissingSong::unsure);
  // Without the FUSE mount where it was: away.
  EXPECT_EQ(MissingSongs::tell(share + "/Album/Song.flac", writtenOn,
                               {{"2", "254:0", "/", "/", "ext4", "/dev/vda"}}),
            MissingSong::diskAway);
}

// A FUSE driver's disk (exFAT, NTFS) is told as a disk, not as a share: by
// its UUID, and without one (no /dev/disk/by-uuid) not at all, whatever
// device it is plugged in as; nor does one FUSE mount hold many of them.
TEST(MissingSongs, AFuseDriversDiskIsToldAsADisk) {
  test::TempDir dir;
  const std::string stick = std::filesystem::canonical(dir.path()).string();
  std::filesystem::create_directories(stick + "/Music/Album");
  const MountEntry plugged{"1", MountTable::deviceOf(stick), "/", stick, "fuseblk", "/dev/loop1"};
  const std::vector<MountEntry> table = {plugged};
  const SongMount noUuid{stick, "/", "fuseblk", "/dev/loop0", "7:0", std::nullopt, std::nullopt};
  EXPECT_EQ(MissingSongs::tell(stick + "/Music/Album/Song.flac", noUuid, table),
            MissingSong::unsure);
  EXPECT_EQ(MissingSongs::tell(stick + "/Music/Renamed/Song.flac", noUuid, table),
            MissingSong::unsure);

  // Told by what the system says of it now (its UUID, or its file system's
  // id), a disk's folder being gone tells its folder moved.
  const SongMount told = SongMount::now(plugged);
  if (SongMount::compare(told, told) != SongMount::Likeness::same) {
    GTEST_SKIP() << "nothing tells the file system that holds " << stick;
  }
  EXPECT_EQ(MissingSongs::tell(stick + "/Music/Album/Song.flac", told, table), MissingSong::moved);
  EXPECT_EQ(MissingSongs::tell(stick + "/Music/Renamed/Song.flac", told, table),
            MissingSong::folderGone);
}

}  // namespace
}  // namespace orv
