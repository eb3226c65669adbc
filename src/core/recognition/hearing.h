#pragma once

#include <vector>

#include "recognition/shazam_hint.h"

namespace orv {

// How listening to one song went: whether the recognition service was asked
// and answered. The review list tells the user about songs it could not hear
// and looks them up again once a key may hear them.
enum class Hearing {
  none,         // not listened to: no recogniser, a cancelled look-up, or a
                // song whose sound could not be fingerprinted
  answered,     // the service answered; what it heard may be nothing
  withoutKey,   // no key is set, so nothing was sent
  keyRefused,   // the service refused the key, now or earlier
  unanswered,   // the look-up failed after its retries, or was given up
  hostRefused,  // the service's host is plain http to another computer:
                // nothing was sent (the user is told once)
};

// The song was identified without hearing, and a key (a new one, or the
// same once the service answers again) may hear it.
inline bool deaf(Hearing hearing) {
  return hearing == Hearing::withoutKey || hearing == Hearing::keyRefused ||
         hearing == Hearing::unanswered;
}

// What the recogniser heard in one song, and how the listening went.
struct Listening {
  std::vector<ShazamHint> hints;
  Hearing hearing = Hearing::answered;
};

}  // namespace orv
