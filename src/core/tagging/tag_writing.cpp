#include "tagging/tag_writing.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <system_error>
#include <vector>

#include "support/file_io.h"
#include "support/hidden_copy_name.h"
#include "support/path_parts.h"
#include "tagging/id3/id3_date_frames.h"
#include "tagging/id3/id3_downgrade.h"
#include "tagging/id3/id3v1_tag.h"
#include "tagging/mp3_audio_check.h"
#include "tagging/mp4_audio_check.h"
#include "tagging/mp4_fragment_moves.h"
#include "tagging/tag_fields.h"
#include "tagging/tag_file.h"
#include "tagging/tag_pictures.h"
#include "tagging/tag_reading.h"
#include "tagging/tag_stores.h"
#include "tagging/written_tags.h"

namespace orv::TagWriting {
namespace {

// Room left free on the volume beyond what a write is known to need: the
// file system's own bookkeeping, and estimates that fall short.
constexpr std::uint64_t kRoomMargin = 64 * 1024;

constexpr const char* kFragmentsNotMoved =
    "The MPEG-4 audio file is stored in fragments that could not be moved along with its tags, "
    "so it is not written.";
constexpr const char* kAudioMoved =
    "Saving its tags would leave the MPEG-4 audio file's tables pointing away from its audio, "
    "so it is not written.";
constexpr const char* kAudioCut =
    "Saving its tags would cut the MP3 file's audio, so it is not written.";

struct WriteState {
  std::string path;
  std::optional<AudioFormat> format;
  TagSet tags;                      // normalised
  std::optional<std::string> date;  // the release-date text stored
  const RewriteObserver* observer = nullptr;
  std::unique_ptr<TagFile> file;
  std::vector<std::uint8_t> original;  // MP3: the file's bytes before the save
  ID3v1Tag::Before v1Before = ID3v1Tag::Before::unknown();
  std::set<ID3v1Tag::Field> v1Changed;
  std::optional<Mp4AudioCheck::Before> mp4Before;  // MPEG-4: the file before the save
};

bool isMP3(const WriteState& s) {
  return s.file->memory != nullptr;
}

// What the texts of a tag set take at most in a file's tags: each as UTF-16
// with room to spare.
std::uint64_t textBytes(const TagSet& t) {
  std::uint64_t n = 1024;
  for (const auto* text : {&t.title, &t.artist, &t.album, &t.albumArtist, &t.composer, &t.genre,
                           &t.releaseDate, &t.comment}) {
    if (*text) n += 4 * (*text)->size() + 32;
  }
  return n;
}

constexpr std::uint64_t kPictureOverhead = 256;

// A short write is not reported by TagLib: a write that would not fit on the
// volume is refused before anything is written.
void requireRoom(const WriteState& s, std::uint64_t needed) {
  const auto available = FileIO::availableBytes(s.path);
  if (available && *available < needed + kRoomMargin) throw tagFailure("write ", s.path, ENOSPC);
}

// Date frames can hold only a date whose year (and month and day) can be
// read; any other text stays in the frame TagLib stored it in.
bool dateFitsDateFrames(const WriteState& s) {
  return !s.date || ID3DateFrames::writtenParts(s.date).has_value();
}

OrvellionError notHeld(const WriteState& s) {
  return tagFailure("write ", s.path, "The file does not hold the tags that were written.");
}

// The file at `written` (the file itself, or the copy about to replace it)
// must read back as the tags asked for.
void verify(const WriteState& s, const std::string& written) {
  TagSet back;
  try {
    back = TagReading::read(written, s.format, "write ");
  } catch (const OrvellionError&) {
    throw notHeld(s);
  }
  if (!WrittenTags::hold(back, s.tags, s.date, s.format)) throw notHeld(s);
}

ID3v1Tag::Values id3v1Values(const TagLib::PropertyMap& layer) {
  ID3v1Tag::Values v;
  v.title = TagFields::text(layer, "TITLE");
  v.artist = TagFields::text(layer, "ARTIST");
  v.album = TagFields::text(layer, "ALBUM");
  v.releaseDate = TagFields::text(layer, "DATE");
  v.comment = TagFields::text(layer, "COMMENT");
  v.trackNumber = TagFields::numberAndTotal(TagFields::first(layer, "TRACKNUMBER")).first;
  v.genre = TagFields::text(layer, "GENRE");
  return v;
}

// 1. Opening: an MP3 is saved in memory, so that the file changes once, with
// the own repairs already made. Where the audio of an MPEG-4 file lies is
// taken before TagLib moves it.
void open(WriteState& s) {
  const bool mp3 = s.format == AudioFormat::mp3;
  s.file = openTagFile(s.path, s.format, mp3 ? TagFileMode::updateInMemory : TagFileMode::update,
                       "open ");
  if (s.file->mp4) {
    s.mp4Before = Mp4AudioCheck::take(s.file->fd);
    if (!s.mp4Before) throw tagFailure("open ", s.path, errno ? errno : EIO);
  }
  if (isMP3(s)) {
    const TagLib::ByteVector& data = *s.file->memory->data();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
    s.original.assign(bytes, bytes + data.size());
    s.v1Before = ID3v1Tag::Before::of(s.original);
  }
}

// 2. The fields and pictures. A file TagLib saves in place must have room
// for what its tags grow by.
void setTags(WriteState& s) {
  TagFile& f = *s.file;
  const TagLib::PropertyMap layer = f.file->properties();
  const ID3v1Tag::Values oldValues = id3v1Values(layer);
  std::uint64_t before = textBytes(TagFields::read(layer, f.flac != nullptr));
  for (const auto& p : TagPictures::stored(f)) before += p.data.size() + kPictureOverhead;

  TagStores::apply(f, s.tags, s.date);
  TagPictures::replace(f, s.tags.artworks);

  if (isMP3(s)) {
    ID3v1Tag::Values newValues;
    newValues.title = s.tags.title;
    newValues.artist = s.tags.artist;
    newValues.album = s.tags.album;
    newValues.releaseDate = s.date;
    newValues.comment = s.tags.comment;
    newValues.trackNumber = s.tags.trackNumber;
    newValues.genre = s.tags.genre;
    s.v1Changed = ID3v1Tag::changed(oldValues, newValues);
  } else {
    std::uint64_t asked = textBytes(s.tags);
    for (const Artwork& a : s.tags.artworks) asked += a.data.size() + kPictureOverhead;
    requireRoom(s, asked > before ? asked - before : 0);
  }
}

// 3. TagLib's save, of the kinds of tags the file has (and ID3v2).
void save(WriteState& s) {
  TagFile& f = *s.file;
  bool saved;
  if (f.mpeg) {
    // No ID3v1 block is added, and TagLib's copying between the tags is left out.
    int kinds = TagLib::MPEG::File::ID3v2;
    if (f.mpeg->hasID3v1Tag()) kinds |= TagLib::MPEG::File::ID3v1;
    if (f.mpeg->hasAPETag()) kinds |= TagLib::MPEG::File::APE;
    saved = f.mpeg->save(kinds, TagLib::File::StripNone, TagLib::ID3v2::v4,
                         TagLib::File::DoNotDuplicate);
  } else if (f.wav) {
    // No INFO chunk is added: a player that finds one reads nothing else.
    int kinds = TagLib::RIFF::WAV::File::ID3v2;
    if (f.wav->hasInfoTag()) kinds |= TagLib::RIFF::WAV::File::Info;
    saved = f.wav->save(static_cast<TagLib::RIFF::WAV::File::TagTypes>(kinds),
                        TagLib::File::StripNone, TagLib::ID3v2::v4);
  } else {
    saved = f.file->save();
  }
  if (!saved) {
    if (f.file->readOnly()) throw tagFailure("write ", s.path, EACCES);
    throw tagFailure("write ", s.path, "The tags could not be saved.");
  }
}

// 4a. MP3: the downgrade to ID3v2.3, the date frames and the ID3v1 restore on
// the saved bytes, the check that they hold the file's audio as it was, then
// one write of the result: in place on a hidden copy (which no one else
// sees), otherwise through a copy that replaces the file.
void finishMP3(WriteState& s) {
  const TagLib::ByteVector& data = *s.file->memory->data();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
  const std::vector<std::uint8_t> saved(bytes, bytes + data.size());
  s.file.reset();

  const auto downgraded = ID3Downgrade::toV23(saved);
  const std::span<const std::uint8_t> base = downgraded ? *downgraded : saved;
  const auto rewritten = dateFitsDateFrames(s)
                             ? ID3DateFrames::rewritten(base, AudioFormat::mp3, s.date)
                             : std::nullopt;
  const std::span<const std::uint8_t> latest = rewritten ? *rewritten : base;
  // TagLib is asked to save an ID3v1 block only into a file that has one: in
  // a file that had none, "TAG" 128 bytes before the end is another tag's or
  // the audio's, and stays.
  const auto kept =
      s.v1Before.block ? ID3v1Tag::kept(s.v1Before, latest, s.v1Changed) : std::nullopt;
  const std::span<const std::uint8_t> final = kept ? *kept : latest;
  if (std::equal(final.begin(), final.end(), s.original.begin(), s.original.end())) {
    verify(s, s.path);
    return;
  }
  // TagLib rewrites the bytes that the file's tags claim by their stated
  // sizes: a size that claims audio frames would lose them.
  if (!Mp3AudioCheck::kept(s.original, final)) throw tagFailure("write ", s.path, kAudioCut);

  const bool inPlace = HiddenCopyName::isCopy(fileNameOf(s.path),
                                              FileIO::nameLimit(PathParts::parentFolder(s.path)));
  const std::uint64_t growth =
      final.size() > s.original.size() ? final.size() - s.original.size() : 0;
  requireRoom(s, inPlace ? growth : final.size());
  auto observe = [&] {
    if (*s.observer) (*s.observer)(s.path);
  };
  try {
    if (inPlace) {
      FileIO::rewriteInPlace(s.path, final, observe);
      verify(s, s.path);
    } else {
      FileIO::replaceContents(s.path, final, [&](const std::string& temporary) {
        observe();
        verify(s, temporary);
      });
    }
  } catch (const std::system_error& e) {
    throw tagFailure("finalize ", s.path, e.code().value());
  }
}

// 4b. WAV and AIFF: the date frames rewritten within the tag's own bytes, so
// the file keeps its length and the audio is never copied.
void finishRIFF(WriteState& s) {
  if (!dateFitsDateFrames(s)) return;
  std::optional<ID3DateFrames::Patch> patch;
  {
    const auto raw = FileIO::mapDescriptor(s.file->fd);
    if (!raw) return;
    patch = ID3DateFrames::patch(raw->span(), *s.format, s.date);
  }
  if (!patch) return;
  const int fd = s.file->fd;
  if (::lseek(fd, static_cast<off_t>(patch->offset), SEEK_SET) < 0 ||
      !FileIO::writeAll(fd, patch->bytes.data(), patch->bytes.size())) {
    throw tagFailure("finalize ", s.path, errno);
  }
}

// 4c. MPEG-4: the positions in the fragments and the fragment index are
// moved along with the boxes TagLib moved, then the saved file must hold its
// audio where it did: a file that would not play as before is not written.
void finishMP4(WriteState& s) {
  const Mp4AudioCheck::Before& before = *s.mp4Before;
  std::optional<std::vector<Mp4FragmentMoves::Patch>> moves;
  {
    const auto saved = FileIO::mapDescriptor(s.file->fd);
    if (!saved) throw tagFailure("write ", s.path, errno ? errno : EIO);
    moves = Mp4FragmentMoves::of(before.map, saved->span());
  }
  if (!moves) throw tagFailure("write ", s.path, kFragmentsNotMoved);
  const int fd = s.file->fd;
  // The boxes of audio that end before the first change TagLib or a move
  // made are as they were, and are not read again.
  std::uint64_t unchangedFrom = s.file->changedFrom.value_or(UINT64_MAX);
  for (const Mp4FragmentMoves::Patch& move : *moves) {
    unchangedFrom = std::min(unchangedFrom, move.at);
    if (::lseek(fd, static_cast<off_t>(move.at), SEEK_SET) < 0 ||
        !FileIO::writeAll(fd, move.bytes.data(), move.bytes.size())) {
      throw tagFailure("write ", s.path, errno);
    }
  }
  const std::optional<bool> kept = Mp4AudioCheck::kept(before, fd, unchangedFrom);
  if (!kept) throw tagFailure("write ", s.path, errno ? errno : EIO);
  if (!*kept) throw tagFailure("write ", s.path, kAudioMoved);
}

// 5. A file saved in place goes to the device and is read back.
void settle(WriteState& s) {
  if (::fsync(s.file->fd) != 0) throw tagFailure("write ", s.path, errno);
  verify(s, s.path);
}

}  // namespace

void write(const TagSet& tags, const std::optional<std::string>& date, const std::string& to,
           const RewriteObserver& observer) {
  WriteState s;
  s.path = to;
  s.format = formatOf(to);
  s.tags = tags;
  s.date = date;
  s.observer = &observer;
  open(s);
  setTags(s);
  save(s);
  if (isMP3(s)) {
    finishMP3(s);
    return;
  }
  s.file->closeTagLib();  // TagLib's buffered writes reach the file
  if (s.mp4Before) finishMP4(s);
  if (s.format == AudioFormat::wav || s.format == AudioFormat::aiff) finishRIFF(s);
  settle(s);
}

}  // namespace orv::TagWriting
