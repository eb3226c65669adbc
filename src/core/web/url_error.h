#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace orv {

// Failure codes of URL loading, numbered as the URL-loading error domain the
// system was designed against, so that traces and records read the same.
enum class UrlErrorCode : std::int32_t {
  unknown = -1,
  cancelled = -999,
  badURL = -1000,
  timedOut = -1001,
  unsupportedURL = -1002,
  cannotFindHost = -1003,
  cannotConnectToHost = -1004,
  networkConnectionLost = -1005,
  httpTooManyRedirects = -1007,
  notConnectedToInternet = -1009,
  badServerResponse = -1011,
  cannotDecodeContentData = -1016,
  internationalRoamingOff = -1018,
  dataNotAllowed = -1020,
  secureConnectionRequired = -1022,
  fileDoesNotExist = -1100,
  dataLengthExceedsMaximum = -1103,
  secureConnectionFailed = -1200,
  serverCertificateUntrusted = -1202,
};

// The code's number as traces print it ("-1001").
inline std::int32_t numericValue(UrlErrorCode code) {
  return static_cast<std::int32_t>(code);
}

// A short English description of a code.
std::string describe(UrlErrorCode code);

// A failed transfer.
class UrlError : public std::runtime_error {
 public:
  explicit UrlError(UrlErrorCode code, const std::string& detail = {});
  UrlErrorCode code() const { return code_; }
  // The description of the code, with the detail when there is one.
  std::string description() const { return what(); }

 private:
  UrlErrorCode code_;
};

}  // namespace orv
