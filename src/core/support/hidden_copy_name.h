#pragma once

#include <string>
#include <string_view>

// The names of the hidden copies in which a file is rewritten beside itself:
// "." + the file's name + ".orvellion-" + a UUID, then "." + the file's
// extension when it has one. Whoever makes such a copy names it so, and the
// clean-up after a crash finds it by the same rule.
namespace orv::HiddenCopyName {

// The copy name for `fileName` (the last path component) and `uuid`.
std::string make(std::string_view fileName, std::string_view uuid);

// The copy name for `fileName` with a fresh random UUID.
std::string fresh(std::string_view fileName);

// True when `candidate` is a copy name made for `fileName`, with or without
// the trailing extension.
bool isCopyOf(std::string_view candidate, std::string_view fileName);

// True when `name` is a copy name made for any file.
bool isCopy(std::string_view name);

}  // namespace orv::HiddenCopyName
