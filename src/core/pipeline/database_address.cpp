/*
 * Hands back the address itself when WebAddress refuses it, so that a caller can pass it straight
 * to songReason for the failure text.
 */
#include "pipeline/database_address.h"

#include "web/web_address.h"

namespace orv::DatabaseAddress {

std::optional<std::string> refused(const std::string& baseURL) {
  if (!WebAddress::refused(baseURL)) return std::nullopt;
  return baseURL;
}

std::string songReason(const std::string& address) {
  return "Not looked up - the music database address \u201C" + address +
         "\u201D needs https.  Nothing was changed.";
}

}  // namespace orv::DatabaseAddress
