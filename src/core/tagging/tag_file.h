#pragma once

#include <taglib/aifffile.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/tiostream.h>
#include <taglib/wavfile.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/tag_set.h"
#include "support/orvellion_error.h"

namespace orv {

// How a music file is opened through TagLib.
enum class TagFileMode {
  read,
  // TagLib saves into the file itself.
  update,
  // TagLib saves into a copy of the file's bytes held in memory; the file is
  // not changed until the caller writes those bytes.
  updateInMemory,
};

// One music file opened through TagLib, with its concrete kind where we know
// it. The file is opened without waiting and refused unless it is a regular
// file, so that a FIFO or a device with a music name never stalls a caller;
// TagLib works on that same open file. A WAV or AIFF file is refused unless
// its chunks make one (a format chunk, a chunk list TagLib can walk), and
// opened for updating only when every chunk lies inside the file.
struct TagFile {
  TagFile() = default;
  ~TagFile();
  TagFile(const TagFile&) = delete;
  TagFile& operator=(const TagFile&) = delete;

  std::string path;
  std::optional<AudioFormat> format;
  // The descriptor opened; a read hands it to TagLib, so it is -1 once read.
  int fd = -1;
  // The bytes TagLib works on in updateInMemory mode: the file's bytes as
  // opened, then as saved.
  TagLib::ByteVectorStream* memory = nullptr;
  // In update mode, where TagLib first changed the file: the lowest position
  // it wrote at, inserted or removed bytes at, or cut the file to; none while
  // it has changed nothing. The bytes before it are as the file was opened.
  std::optional<std::uint64_t> changedFrom;

  std::unique_ptr<TagLib::IOStream> stream;
  std::unique_ptr<TagLib::File> owned;
  std::unique_ptr<TagLib::FileRef> ref;  // files of no known format
  TagLib::File* file = nullptr;
  TagLib::MPEG::File* mpeg = nullptr;
  TagLib::MP4::File* mp4 = nullptr;
  TagLib::FLAC::File* flac = nullptr;
  TagLib::RIFF::WAV::File* wav = nullptr;
  TagLib::RIFF::AIFF::File* aiff = nullptr;

  // Ends TagLib's work on the file: its buffered writes reach the file, and
  // only the descriptor stays open.
  void closeTagLib();

  // The ID3v2 tag TagLib keeps for the file, when its format has one; with
  // `create` the tag of an MP3, WAV or AIFF file is made when missing.
  TagLib::ID3v2::Tag* id3v2Tag(bool create) const;
};

// Opens the file at `path` as a file of `format` (none: TagLib tells the
// format from the name). Throws tagEngineFailure with `verb` ("read ",
// "open ") when the file cannot be opened, is not a regular file or holds no
// audio of its kind, and when a WAV or AIFF file to update has chunks that do
// not fit it, or an MPEG-4 file to update boxes TagLib would damage. An
// MPEG-4 file to update whose "moov" box runs to the end of the file gets
// that box's size written. ID3v2 frames TagLib cannot read as stored
// (encrypted, or marked as one of a group) are left out of what is read and
// saved.
std::unique_ptr<TagFile> openTagFile(const std::string& path, std::optional<AudioFormat> format,
                                     TagFileMode mode, const char* verb);

// The last component of a path.
std::string fileNameOf(const std::string& path);
// The format named by the path's extension.
std::optional<AudioFormat> formatOf(const std::string& path);
// MP3, WAV and AIFF files carry ID3v2 tags.
bool isID3Format(const std::optional<AudioFormat>& format);
// tagEngineFailure: `verb` (with its trailing blank), the file's name, ": ",
// and `description`, or the system's text for the error number `error`.
OrvellionError tagFailure(const char* verb, const std::string& path,
                          const std::string& description);
OrvellionError tagFailure(const char* verb, const std::string& path, int error);

}  // namespace orv
