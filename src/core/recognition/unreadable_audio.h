#pragma once

#include <optional>
#include <string>

// The message that turns away a song whose sound cannot be measured.
namespace orv::UnreadableAudio {

// A length as spoken in the message: "less than a second", "1 second",
// "12 seconds", "1 minute", "4 minutes".
std::string spoken(double seconds);

// The message for the sound that played (`playableSeconds`, absent when none
// could be decoded) and the length the file claims (`fileSeconds`); it says
// whether the file is unreadable, too short or damaged.
std::string message(std::optional<double> playableSeconds, std::optional<double> fileSeconds);

}  // namespace orv::UnreadableAudio
