#pragma once

#include <functional>
#include <optional>
#include <string>

#include "safety/cloud_items.h"
#include "safety/preflight_decision.h"

// The checks made before a music file is touched. They look at the file's
// name, its kind on disk and its volume; the file is never opened.
namespace orv::WritePreflight {

// What the checks ask of the system; an empty member takes the default.
struct Environment {
  // Cloud items; default: NoCloudItems.
  const CloudItems* cloudItems = nullptr;
  // Whether the volume holding the file is read-only (absent when the question
  // fails); default: volumeIsReadOnly.
  std::function<std::optional<bool>(const std::string&)> volumeIsReadOnly;
  // Whether the file lives in a library that the Music application manages.
  // No such application exists on Linux, so the default answers false;
  // isAppleMusicManaged is the folder test where one does.
  std::function<bool(const std::string&)> isManagedLibrary;
};

// Refuse, warn or proceed. Never fails: a question that fails passes its test.
PreflightDecision check(const std::string& path);
PreflightDecision check(const std::string& path, const Environment& environment);

// True when the standardised path holds one of the Music application's media
// folder fragments (case-sensitive).
bool isAppleMusicManaged(const std::string& path);

// statvfs's read-only flag for the volume holding `path`; absent when the
// question fails (a missing file).
std::optional<bool> volumeIsReadOnly(const std::string& path);

}  // namespace orv::WritePreflight
