#include "shell/platform_choice.h"

#include <cstdlib>

namespace orv::PlatformChoice {

std::optional<std::string> preferred(const Environment& environment,
                                     const std::vector<std::string>& arguments) {
  const auto set = [&environment](const std::string& name) {
    const auto value = environment(name);
    return value && !value->empty();
  };
  if (set("QT_QPA_PLATFORM")) return std::nullopt;
  for (std::size_t i = 1; i < arguments.size(); ++i)
    if (arguments[i] == "-platform" || arguments[i] == "--platform") return std::nullopt;
  const bool wayland = set("WAYLAND_DISPLAY") || environment("XDG_SESSION_TYPE") == "wayland";
  if (!wayland || !set("DISPLAY")) return std::nullopt;
  return "xcb;wayland";
}

std::optional<std::string> processVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

QtArguments::QtArguments(int argc, char** argv, const Environment& environment) {
  const auto choice = preferred(environment, std::vector<std::string>(argv, argv + argc));
  pointers_.assign(argv, argv + argc);
  if (choice) {
    added_ = {"-platform", *choice};
    // After the program's name, where Qt looks for its options.
    pointers_.insert(pointers_.begin() + (argc > 0 ? 1 : 0), {added_[0].data(), added_[1].data()});
  }
  count_ = static_cast<int>(pointers_.size());
  pointers_.push_back(nullptr);
}

}  // namespace orv::PlatformChoice
