#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "recognition/shazam_recognizer.h"
#include "support/orvellion_error.h"

namespace orv::test {

// A recogniser for the tests of its callers: answers every request with the
// scripted hints (or throws the scripted error) and logs each call as
// "hints(path)" or "recognize(path)". `recognize` answers the first hint.
class ScriptedRecognizer final : public ShazamRecognizing {
 public:
  ScriptedRecognizer() = default;
  explicit ScriptedRecognizer(std::vector<ShazamHint> heard) : heard(std::move(heard)) {}

  std::vector<ShazamHint> heard;
  // What is heard in particular songs, by path; other songs get `heard`.
  std::map<std::string, std::vector<ShazamHint>> heardIn;
  std::optional<OrvellionError> failure;  // thrown in place of an answer
  // Called with each call's text after it is logged.
  std::function<void(const std::string& call)> onCall;

  std::optional<ShazamHint> recognize(const std::string& path) const override {
    answer("recognize(" + path + ")");
    const auto& hints = heardFor(path);
    if (hints.empty()) return std::nullopt;
    return hints.front();
  }
  std::vector<ShazamHint> hints(const std::string& path) const override {
    answer("hints(" + path + ")");
    return heardFor(path);
  }

  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  const std::vector<ShazamHint>& heardFor(const std::string& path) const {
    auto found = heardIn.find(path);
    return found != heardIn.end() ? found->second : heard;
  }

  void answer(const std::string& call) const {
    {
      std::lock_guard lock(mutex_);
      calls_.push_back(call);
    }
    if (onCall) onCall(call);
    if (failure) throw *failure;
  }

  mutable std::mutex mutex_;
  mutable std::vector<std::string> calls_;
};

}  // namespace orv::test
