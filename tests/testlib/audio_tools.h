#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Real audio files made with ffmpeg at test time, and independent readers of
// their tags (python3-mutagen, ffprobe) and of their audio stream.
namespace orv::test {

// One second of a sine tone in the format named by the extension of `path`
// ("mp3", "m4a", "flac", "wav", "aiff", "ogg"), without tags. False when
// ffmpeg fails.
bool makeAudioFile(const std::string& path);

// `seconds` of a 440 Hz tone like makeAudioFile's (mono, 22,050 Hz, 32 kbit/s
// for the lossy formats), with `encoderArgs` given to ffmpeg after those
// defaults, so they override them: {"-b:a", "128k"}, {"-q:a", "4"},
// {"-write_xing", "0"}, {"-ar", "44100"}. False when ffmpeg fails.
bool makeTone(const std::string& path, double seconds,
              const std::vector<std::string>& encoderArgs = {});

// An MP3 of `seconds` of makeTone's tone made quickly, without encoding it:
// ten encoded seconds (`segment`, an MP3 path made when missing and kept for
// the next song) repeated by ffmpeg's stream copy. For songs of real length.
bool makeLongTone(const std::string& path, double seconds, const std::string& segment);

// `seconds` of a tune (stereo, 44,100 Hz): notes of a quarter second whose
// pitches follow a pattern chosen by `tune` (different tunes sound
// different), over a quiet chord, so that an acoustic fingerprint has
// something to hear. The format follows the extension of `path` (lossy ones
// at 128 kbit/s). False when ffmpeg fails.
bool makeTune(const std::string& path, double seconds, int tune);

// A mono 16-bit WAV of `seconds` at `sampleRate` whose sample value at time t
// is t / 256 (full scale 1): every sample tells where in the file it lies.
bool makeRamp(const std::string& path, double seconds, int sampleRate);

// The playing time ffprobe reads (the container's duration); absent on failure.
std::optional<double> ffprobeSeconds(const std::string& path);
// The playing time of the sound ffprobe decodes (its frames' samples, after
// the encoder delay and padding are trimmed); absent on failure.
std::optional<double> ffprobeDecodedSeconds(const std::string& path);

// With mutagen: gives the file an ID3v2.3 tag (a title) of at least `bytes`
// bytes, padding included, before its audio.
bool addLargeID3v2(const std::string& path, int bytes);
// With mutagen: appends an APEv2 tag (with its header) holding a title and
// `valueBytes` bytes of comment; with `thenID3v1`, an ID3v1 tag after it.
bool addAPETag(const std::string& path, int valueBytes, bool thenID3v1);

// The MD5 of the file's audio stream as ffmpeg copies it out (tags are not
// part of it); empty on failure.
std::string audioStreamMd5(const std::string& path);
// The MD5 of the samples ffmpeg decodes from the file's audio; empty when
// ffmpeg meets any error on the way (a frame it cannot find or decode).
std::string decodedMd5(const std::string& path);

// The tags python3-mutagen reads, as key and values: "title", "artist",
// "album", "albumartist", "composer", "genre", "date", "track" ("3/12" or
// "3"), "disc", "compilation" ("1"/"0"), "comment", "picture" (one value per
// picture: "<type> <sha256>", in stored order) and, for ID3 tags,
// "id3version" ("2.3", "2.4"). With `rawID3`, ID3 frames are listed as
// stored, without mutagen's update to version 2.4: "frame:TYER", ...
std::map<std::string, std::vector<std::string>> mutagenTags(const std::string& path,
                                                            bool rawID3 = false);

// The format tags ffprobe reads, keys lower-cased.
std::map<std::string, std::string> ffprobeTags(const std::string& path);

// Writes raw ID3 text frames into an MP3/WAV/AIFF file with mutagen
// ({"TRCK", "0"}, {"TCMP", "1"}, ...), keeping the other frames. False on failure.
bool setID3Frames(const std::string& path,
                  const std::vector<std::pair<std::string, std::string>>& frames);

// Gives the file, with python3-mutagen, fields the tag set does not know and
// a title "Old": for ID3 tags a TXXX, a USLT, a PRIV, comments in two
// languages and two pictures with descriptions; for Vorbis comments a MOOD
// field, COMMENT and DESCRIPTION and a picture with a description; for MP4 a
// freeform atom, lyrics and a cover. The pictures come from the two image
// files given. False on failure.
bool addForeignFields(const std::string& path, const std::string& jpegFile,
                      const std::string& pngFile);

// Every field python3-mutagen reads from the file, one "key<TAB>value" line
// each, sorted (ID3 frames keyed as mutagen keys them, "COMM:desc:lang";
// binary data and pictures as the start of their SHA-256). Empty on failure.
std::vector<std::string> allFields(const std::string& path);

// Pictures made with python3-pil: a JPEG or PNG of the given size filled with
// noise (so it does not compress well). Empty on failure.
std::vector<std::uint8_t> makeNoisePicture(const std::string& format, int width, int height,
                                           const std::string& workFolder);

}  // namespace orv::test
