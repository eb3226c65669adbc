#pragma once

#include "web/url_error.h"

namespace orv::ConnectionWait {

// The kind of connection problem a song waits out.
enum class Kind {
  offline,      // the machine has no usable internet connection
  unreachable,  // the machine is connected, but the service did not answer
};

// The kind a transfer failure stands for: not connected, data not allowed and
// roaming off mean offline; every other code means unreachable.
inline Kind kind(UrlErrorCode code) {
  switch (code) {
    case UrlErrorCode::notConnectedToInternet:
    case UrlErrorCode::dataNotAllowed:
    case UrlErrorCode::internationalRoamingOff:
      return Kind::offline;
    default:
      return Kind::unreachable;
  }
}

}  // namespace orv::ConnectionWait
