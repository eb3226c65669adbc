#pragma once

#include <optional>
#include <string>

namespace orv {

// Files kept by a cloud service may stand on disk without their content.
// Linux desktops have no such items; the interface keeps the check in place
// and lets tests play a cloud service.
class CloudItems {
 public:
  enum class DownloadStatus { notDownloaded, downloaded, current };

  struct State {
    bool isCloudItem = false;
    std::optional<DownloadStatus> downloadStatus;  // absent when not known
  };

  virtual ~CloudItems() = default;
  // The item's state, or absent when the question cannot be answered.
  virtual std::optional<State> state(const std::string& path) const = 0;
};

// The Linux answer: no file is a cloud item.
class NoCloudItems : public CloudItems {
 public:
  std::optional<State> state(const std::string& path) const override;
};

}  // namespace orv
