/*
 * Runs the checks in a fixed order and returns at the first one that decides. The refusals come
 * before the only warning, so a warning also means that no refusal applied.
 */
#include "safety/write_preflight.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <array>
#include <string_view>

#include "model/tag_set.h"
#include "safety/file_identity_reader.h"
#include "support/path_parts.h"
#include "support/text.h"

namespace orv::WritePreflight {

namespace {

// The slashes at both ends make whole folder names match: "/Music/Music/Media/a.mp3" is found,
// "/Music/Music/Media2/a.mp3" is not.
constexpr std::array<std::string_view, 3> kManagedFragments = {
    "/Music/Music/Media/",
    "/Music/Music/Media.localized/",
    "/Music/iTunes/iTunes Media/",
};

bool isSymlink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

PreflightDecision check(const std::string& path) {
  return check(path, Environment{});
}

PreflightDecision check(const std::string& path, const Environment& environment) {
  std::string extension = PathParts::pathExtension(PathParts::fileName(path));
  // Only the lookup uses lower case; the refusal reports the extension as the path spells it.
  if (!AudioFormats::supportedExtensions().contains(text::lowercased(extension))) {
    return PreflightDecision::refuse(OrvellionError::unsupportedFormat(extension));
  }
  // Comes before the questions below because they would see different things through a link:
  // linkCount examines the link itself, statvfs the volume of its target.
  if (isSymlink(path)) {
    return PreflightDecision::refuse(OrvellionError::symlinkRefused(path));
  }
  if (std::int64_t links = FileIdentityReader::linkCount(path); links >= 2) {
    return PreflightDecision::refuse(OrvellionError::hardlinkRefused(path, links));
  }
  static const NoCloudItems kNoCloudItems;
  const CloudItems& cloud = environment.cloudItems ? *environment.cloudItems : kNoCloudItems;
  // A path without a cloud state passes, and so does a cloud item whose download is current.
  if (auto state = cloud.state(path); state && state->isCloudItem) {
    if (state->downloadStatus != CloudItems::DownloadStatus::current) {
      return PreflightDecision::refuse(OrvellionError::iCloudNotMaterialized(path));
    }
  }
  auto readOnly =
      environment.volumeIsReadOnly ? environment.volumeIsReadOnly(path) : volumeIsReadOnly(path);
  // An absent answer counts as writable, so a failed question does not block the write.
  if (readOnly.value_or(false)) {
    return PreflightDecision::refuse(OrvellionError::readOnlyVolume(path));
  }
  // The member is tested first because calling an empty std::function throws.
  if (environment.isManagedLibrary && environment.isManagedLibrary(path)) {
    return PreflightDecision::warn(OrvellionError::appleMusicManaged(path));
  }
  return PreflightDecision::proceed();
}

bool isAppleMusicManaged(const std::string& path) {
  std::string standard = PathParts::standardized(path);
  for (std::string_view fragment : kManagedFragments) {
    if (standard.find(fragment) != std::string::npos) return true;
  }
  return false;
}

std::optional<bool> volumeIsReadOnly(const std::string& path) {
  struct statvfs vfs {};
  if (::statvfs(path.c_str(), &vfs) != 0) return std::nullopt;
  return (vfs.f_flag & ST_RDONLY) != 0;
}

}  // namespace orv::WritePreflight
