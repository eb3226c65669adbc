#include "pipeline/database_address.h"

#include "musicbrainz/musicbrainz_urls.h"
#include "web/web_address.h"

namespace orv::DatabaseAddress {

bool allowsPlainHttp(const std::string& baseURL) {
  return WebAddress::reach(baseURL) == WebAddress::Reach::loopbackHttp;
}

std::optional<std::string> refused(const std::string& baseURL) {
  if (WebAddress::reach(baseURL) != WebAddress::Reach::otherHttp) return std::nullopt;
  return baseURL;
}

std::string songReason(const std::string& address) {
  return "Not looked up - the music database address \u201C" + address +
         "\u201D needs https.  Nothing was changed.";
}

std::string refusalText(const std::string& address) {
  return "Orvellion reaches the music database at \u201C" + address +
         "\u201D only over https: plain http is used only for this computer's own address, "
         "such as http://127.0.0.1:5000.  Set an https address in the " +
         std::string(MusicBrainzRequest::Settings::baseURLSetting) +
         " setting, then start Orvellion again.";
}

}  // namespace orv::DatabaseAddress
