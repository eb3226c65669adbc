#pragma once

#include <optional>
#include <string>

namespace orv::test {

// The C library's locale of a German desktop session (LC_ALL=de_DE.UTF-8),
// whose numbers have a decimal comma, for as long as the object lives: what
// Qt sets up for the whole process when such a user starts the application.
// The machine's own de_DE.UTF-8 when it has one; otherwise one compiled from
// the system's locale sources (localedef, package "locales") once a process
// into a private folder that LOCPATH names.
class GermanLocale {
 public:
  GermanLocale();
  ~GermanLocale();
  GermanLocale(const GermanLocale&) = delete;
  GermanLocale& operator=(const GermanLocale&) = delete;

  // Whether the locale is in force: false when it could be neither found nor
  // made.
  bool active() const { return active_; }

 private:
  std::string previous_;
  std::optional<std::string> previousLocPath_;
  bool active_ = false;
};

}  // namespace orv::test
