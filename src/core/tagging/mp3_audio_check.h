#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// Whether saving the tags of an MP3 file kept its audio. TagLib finds the
// tags at the end of the file by the sizes they state and rewrites the bytes
// they claim: an APE tag whose footer states more bytes than the tag holds
// makes the save cut the audio frames before it. The check trusts no size
// that a tag states after the audio: it finds the audio by walking the MPEG
// frame headers, each frame's length leading to the next header.
namespace orv::Mp3AudioCheck {

// The bytes of a file that hold its audio: from the first frame of a chain of
// frames after the leading ID3v2 tags to the end of the last whole frame
// before the tags at the end (ID3v1, APE, Lyrics3). Bytes that break the
// frames are part of it when a chain of frames follows them. Only the ID3v2
// tags that start the file are skipped by the size they state: frames in a
// tag elsewhere (after junk, after the audio) are audio, as players play them.
struct Audio {
  std::size_t begin = 0;
  std::size_t end = 0;
  friend bool operator==(const Audio&, const Audio&) = default;
};

// Where the audio of `file` lies; none when no chain of frames is found (a
// free-format stream, a file that is not MPEG audio).
std::optional<Audio> audio(std::span<const std::uint8_t> file);

// True when `written`, where its own audio begins, holds every byte of the
// audio of `original`, in order; also when no audio is found in `original`.
// False for any change of an `original` that ends with an APE tag claiming
// more than it holds (its header missing where its footer says there is one,
// or its items not within the size it states): a save rewrites all it claims.
bool kept(std::span<const std::uint8_t> original, std::span<const std::uint8_t> written);

}  // namespace orv::Mp3AudioCheck
