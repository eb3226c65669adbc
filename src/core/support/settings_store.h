#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace orv {

// The user's settings as the core reads and writes them: text values under
// the key names the application has always used. The application backs it
// with its settings file; tests use InMemorySettingsStore. Implementations are
// safe to use from any thread.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;

  // The text stored under `key`, absent when there is none.
  virtual std::optional<std::string> string(const std::string& key) const = 0;
  virtual void setString(const std::string& key, const std::string& value) = 0;
  virtual void remove(const std::string& key) = 0;
};

// Settings that live as long as the object.
class InMemorySettingsStore final : public SettingsStore {
 public:
  std::optional<std::string> string(const std::string& key) const override;
  void setString(const std::string& key, const std::string& value) override;
  void remove(const std::string& key) override;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> values_;
};

}  // namespace orv
