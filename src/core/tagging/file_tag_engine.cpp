#include "tagging/file_tag_engine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <taglib/aifffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mp4item.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tfilestream.h>
#include <taglib/tpropertymap.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <span>
#include <system_error>
#include <vector>

#include "support/file_io.h"
#include "support/numbers.h"
#include "support/orvellion_error.h"
#include "support/text.h"
#include "tagging/artwork_spill.h"
#include "tagging/id3/id3_compilation_frame.h"
#include "tagging/id3/id3_date_frames.h"
#include "tagging/id3/id3_downgrade.h"
#include "tagging/id3/id3_picture_frames.h"
#include "tagging/id3/id3v1_tag.h"

namespace orv {
namespace {

using TagLib::PropertyMap;
using TagLib::String;
using TagLib::StringList;

// ---------------------------------------------------------------- files

std::string fileName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<AudioFormat> formatOf(const std::string& path) {
  const std::string name = fileName(path);
  const auto dot = name.find_last_of('.');
  if (dot == std::string::npos) return std::nullopt;
  return AudioFormats::fromFileExtension(std::string_view(name).substr(dot + 1));
}

bool isID3Format(const std::optional<AudioFormat>& f) {
  return f == AudioFormat::mp3 || f == AudioFormat::wav || f == AudioFormat::aiff;
}

std::string errnoText(int error) {
  return std::generic_category().message(error);
}

OrvellionError failure(const char* verb, const std::string& path, const std::string& description) {
  return OrvellionError::tagEngineFailure(std::string(verb) + fileName(path) + ": " + description);
}

// Writes `bytes` over the file at `offset`, in place, and flushes it.
void patchInPlace(const std::string& path, std::uint64_t offset,
                  const std::vector<std::uint8_t>& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category());
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      throw std::system_error(error, std::generic_category());
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    throw std::system_error(error, std::generic_category());
  }
  ::close(fd);  // a failure to close is ignored
}

// ---------------------------------------------------------------- TagLib

// One file opened through TagLib, with its concrete kind where we know it.
struct Opened {
  std::unique_ptr<TagLib::FileStream> stream;
  std::unique_ptr<TagLib::File> owned;
  std::unique_ptr<TagLib::FileRef> ref;  // files of no known format
  TagLib::File* file = nullptr;
  TagLib::MPEG::File* mpeg = nullptr;
  TagLib::MP4::File* mp4 = nullptr;
  TagLib::FLAC::File* flac = nullptr;
  TagLib::RIFF::WAV::File* wav = nullptr;
  TagLib::RIFF::AIFF::File* aiff = nullptr;
};

const char* formatName(const std::optional<AudioFormat>& format) {
  if (!format) return "audio";
  switch (*format) {
    case AudioFormat::mp3:
      return "MP3";
    case AudioFormat::m4a:
      return "MPEG-4 audio";
    case AudioFormat::flac:
      return "FLAC";
    case AudioFormat::wav:
      return "WAVE";
    case AudioFormat::aiff:
      return "AIFF";
  }
  return "audio";
}

// Opens the file for reading (`readOnly`) or for updating. Throws
// tagEngineFailure with `verb` when the file cannot be opened or TagLib finds
// no file of its kind in it.
Opened openFile(const std::string& path, const std::optional<AudioFormat>& format, bool readOnly,
                const char* verb) {
  Opened o;
  o.stream = std::make_unique<TagLib::FileStream>(path.c_str(), readOnly);
  if (!o.stream->isOpen()) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const int error = fd < 0 ? errno : EACCES;
    if (fd >= 0) ::close(fd);
    throw failure(verb, path, errnoText(error));
  }
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    throw failure(verb, path, errnoText(EISDIR));
  }
  auto* factory = TagLib::ID3v2::FrameFactory::instance();
  const auto fast = TagLib::AudioProperties::Fast;
  if (!format) {
    o.ref = std::make_unique<TagLib::FileRef>(o.stream.get(), true, fast);
    o.file = o.ref->isNull() ? nullptr : o.ref->file();
    if (!o.file || !o.file->isValid()) {
      throw failure(verb, path, "The file is not in an audio format that can be read.");
    }
    o.mpeg = dynamic_cast<TagLib::MPEG::File*>(o.file);
    o.mp4 = dynamic_cast<TagLib::MP4::File*>(o.file);
    o.flac = dynamic_cast<TagLib::FLAC::File*>(o.file);
    o.wav = dynamic_cast<TagLib::RIFF::WAV::File*>(o.file);
    o.aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(o.file);
    return o;
  }
  switch (*format) {
    case AudioFormat::mp3: {
      auto f = std::make_unique<TagLib::MPEG::File>(o.stream.get(), factory, true, fast);
      o.mpeg = f.get();
      o.owned = std::move(f);
      break;
    }
    case AudioFormat::m4a: {
      auto f = std::make_unique<TagLib::MP4::File>(o.stream.get(), true, fast);
      o.mp4 = f.get();
      o.owned = std::move(f);
      break;
    }
    case AudioFormat::flac: {
      auto f = std::make_unique<TagLib::FLAC::File>(o.stream.get(), factory, true, fast);
      o.flac = f.get();
      o.owned = std::move(f);
      break;
    }
    case AudioFormat::wav: {
      auto f = std::make_unique<TagLib::RIFF::WAV::File>(o.stream.get(), true, fast);
      o.wav = f.get();
      o.owned = std::move(f);
      break;
    }
    case AudioFormat::aiff: {
      auto f = std::make_unique<TagLib::RIFF::AIFF::File>(o.stream.get(), true, fast);
      o.aiff = f.get();
      o.owned = std::move(f);
      break;
    }
  }
  o.file = o.owned.get();
  // A file without any audio (an MP3 in which no frame is found) is no music
  // file, whatever its tags hold.
  if (!o.file || !o.file->isValid() || !o.file->audioProperties() ||
      (o.mpeg && o.file->audioProperties()->sampleRate() <= 0)) {
    throw failure(verb, path,
                  std::string("The file is not a valid ") + formatName(format) + " file.");
  }
  return o;
}

// The ID3v2 tag TagLib keeps for the file, when its format has one.
TagLib::ID3v2::Tag* id3v2Tag(const Opened& o, bool create) {
  if (o.mpeg) return (create || o.mpeg->hasID3v2Tag()) ? o.mpeg->ID3v2Tag(create) : nullptr;
  if (o.wav) return (create || o.wav->hasID3v2Tag()) ? o.wav->ID3v2Tag() : nullptr;
  if (o.aiff) return (create || o.aiff->hasID3v2Tag()) ? o.aiff->tag() : nullptr;
  if (o.flac) return o.flac->hasID3v2Tag() ? o.flac->ID3v2Tag() : nullptr;
  return nullptr;
}

std::string utf8(const String& s) {
  return s.to8Bit(true);
}
String taglibText(const std::string& s) {
  return String(s, String::UTF8);
}

std::optional<std::string> propertyText(const PropertyMap& map, const char* key) {
  auto it = map.find(key);
  if (it == map.end() || it->second.isEmpty()) return std::nullopt;
  std::vector<std::string> values;
  for (const String& v : it->second) values.push_back(utf8(v));
  return text::join(values, "; ");
}

// The first value only, for fields that hold one number or flag.
std::optional<std::string> firstProperty(const PropertyMap& map, const char* key) {
  auto it = map.find(key);
  if (it == map.end() || it->second.isEmpty()) return std::nullopt;
  return utf8(it->second.front());
}

std::string asciiTrim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

// "3/12", "3" or "/12": a number and a total, each when readable.
std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>> numberAndTotal(
    const std::optional<std::string>& text) {
  if (!text) return {};
  const auto slash = text->find('/');
  const std::string number = asciiTrim(std::string_view(*text).substr(0, slash));
  std::optional<std::int64_t> total;
  if (slash != std::string::npos) total = numbers::parseInt(asciiTrim(text->substr(slash + 1)));
  return {numbers::parseInt(number), total};
}

std::optional<bool> compilationFlag(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string t = asciiTrim(*text);
  if (auto n = numbers::parseInt(t)) return *n != 0;
  const std::string lower = text::lowercased(t);
  if (lower == "true" || lower == "yes") return true;
  if (lower == "false" || lower == "no") return false;
  return std::nullopt;
}

struct LayerPicture {
  Bytes data;
  int type = 0;
};

std::vector<LayerPicture> layerPictures(const Opened& o) {
  std::vector<LayerPicture> out;
  auto bytesOf = [](const TagLib::ByteVector& v) {
    return Bytes(v.data(), static_cast<std::size_t>(v.size()));
  };
  if (o.mp4) {
    TagLib::MP4::Tag* tag = o.mp4->tag();
    if (tag && tag->contains("covr")) {
      // The covr atom holds cover pictures without a picture type.
      for (const auto& art : tag->item("covr").toCoverArtList()) {
        out.push_back({bytesOf(art.data()), rawValue(Artwork::PictureType::frontCover)});
      }
    }
    return out;
  }
  if (o.flac) {
    for (TagLib::FLAC::Picture* p : o.flac->pictureList()) {
      out.push_back({bytesOf(p->data()), static_cast<int>(p->type())});
    }
    return out;
  }
  if (TagLib::ID3v2::Tag* tag = id3v2Tag(o, false)) {
    const auto& frames = tag->frameListMap();
    auto it = frames.find("APIC");
    if (it != frames.end()) {
      for (TagLib::ID3v2::Frame* frame : it->second) {
        if (auto* apic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame)) {
          out.push_back({bytesOf(apic->picture()), static_cast<int>(apic->type())});
        }
      }
    }
  }
  return out;
}

void sortByPictureType(std::vector<Artwork>& pictures) {
  std::stable_sort(pictures.begin(), pictures.end(), [](const Artwork& a, const Artwork& b) {
    return rawValue(a.pictureType) < rawValue(b.pictureType);
  });
}

// The properties our fields live in: the ID3v2 tag's own for MP3, WAV and
// AIFF (so that no other frame is touched), the file's for M4A and FLAC.
PropertyMap writableProperties(const Opened& o) {
  if (TagLib::ID3v2::Tag* tag = id3v2Tag(o, false)) {
    if (!o.flac) return tag->properties();
  }
  if (o.mpeg || o.wav || o.aiff) return PropertyMap();
  if (o.flac) return o.flac->xiphComment(true)->properties();
  return o.file->properties();
}

const char* mimeText(Artwork::MIME mime) {
  switch (mime) {
    case Artwork::MIME::jpeg:
      return "image/jpeg";
    case Artwork::MIME::png:
      return "image/png";
    case Artwork::MIME::gif:
      return "image/gif";
    case Artwork::MIME::unknown:
      return "application/octet-stream";
  }
  return "application/octet-stream";
}

TagLib::ByteVector byteVector(const Bytes& b) {
  return TagLib::ByteVector(reinterpret_cast<const char*>(b.data()),
                            static_cast<unsigned int>(b.size()));
}

void attachPictures(const Opened& o, const std::vector<Artwork>& artworks) {
  if (o.mp4) {
    TagLib::MP4::Tag* tag = o.mp4->tag();
    if (!tag) return;
    if (artworks.empty()) {
      tag->removeItem("covr");
      return;
    }
    TagLib::MP4::CoverArtList list;
    for (const Artwork& a : artworks) {
      auto format = TagLib::MP4::CoverArt::Unknown;
      if (a.mime == Artwork::MIME::jpeg) format = TagLib::MP4::CoverArt::JPEG;
      if (a.mime == Artwork::MIME::png) format = TagLib::MP4::CoverArt::PNG;
      if (a.mime == Artwork::MIME::gif) format = TagLib::MP4::CoverArt::GIF;
      list.append(TagLib::MP4::CoverArt(format, byteVector(a.data)));
    }
    tag->setItem("covr", TagLib::MP4::Item(list));
    return;
  }
  if (o.flac) {
    o.flac->removePictures();
    for (const Artwork& a : artworks) {
      auto* p = new TagLib::FLAC::Picture();
      p->setType(static_cast<TagLib::FLAC::Picture::Type>(rawValue(a.pictureType)));
      p->setMimeType(mimeText(a.mime));
      p->setData(byteVector(a.data));
      if (a.pixelWidth && a.pixelHeight && *a.pixelWidth <= INT_MAX && *a.pixelHeight <= INT_MAX) {
        p->setWidth(static_cast<int>(*a.pixelWidth));
        p->setHeight(static_cast<int>(*a.pixelHeight));
      }
      o.flac->addPicture(p);
    }
    return;
  }
  TagLib::ID3v2::Tag* tag = id3v2Tag(o, !artworks.empty());
  if (!tag) return;
  tag->removeFrames("APIC");
  for (const Artwork& a : artworks) {
    auto* frame = new TagLib::ID3v2::AttachedPictureFrame();
    frame->setMimeType(mimeText(a.mime));
    frame->setType(static_cast<TagLib::ID3v2::AttachedPictureFrame::Type>(rawValue(a.pictureType)));
    frame->setPicture(byteVector(a.data));
    tag->addFrame(frame);
  }
}

void setText(PropertyMap& map, const char* key, const std::optional<std::string>& value) {
  if (value) {
    map.replace(key, StringList(taglibText(*value)));
  } else {
    map.erase(key);
  }
}

void setNumberAndTotal(PropertyMap& map, const char* key, const std::optional<std::int64_t>& n,
                       const std::optional<std::int64_t>& total) {
  if (!n && !total) {
    map.erase(key);
    return;
  }
  std::string t = numbers::format(n.value_or(0));
  if (total) {
    t += '/';
    t += numbers::format(*total);
  }
  map.replace(key, StringList(taglibText(t)));
}

ID3v1Tag::Values id3v1Values(const PropertyMap& layer) {
  ID3v1Tag::Values v;
  v.title = propertyText(layer, "TITLE");
  v.artist = propertyText(layer, "ARTIST");
  v.album = propertyText(layer, "ALBUM");
  v.releaseDate = propertyText(layer, "DATE");
  v.comment = propertyText(layer, "COMMENT");
  v.trackNumber = numberAndTotal(firstProperty(layer, "TRACKNUMBER")).first;
  v.genre = propertyText(layer, "GENRE");
  return v;
}

std::span<const std::uint8_t> spanOf(const Bytes& b) {
  return b.span();
}

}  // namespace

std::optional<std::string> FileTagEngine::releaseDateToWrite(const TagSet& n) {
  if (n.releaseDate) return n.releaseDate;
  if (n.year && *n.year >= 1 && *n.year <= 9999) {
    std::string y = numbers::format(*n.year);
    return std::string(4 - std::min<std::size_t>(4, y.size()), '0') + y;
  }
  return std::nullopt;
}

TagSet FileTagEngine::read(const std::string& from) const {
  const auto format = formatOf(from);
  TagSet t;
  std::vector<LayerPicture> pictures;
  {
    Opened o = openFile(from, format, true, "read ");
    const PropertyMap map = o.file->properties();
    t.title = TagNormalization::trimmedNonEmpty(propertyText(map, "TITLE"));
    t.artist = TagNormalization::trimmedNonEmpty(propertyText(map, "ARTIST"));
    t.album = TagNormalization::trimmedNonEmpty(propertyText(map, "ALBUM"));
    t.albumArtist = TagNormalization::trimmedNonEmpty(propertyText(map, "ALBUMARTIST"));
    t.composer = TagNormalization::trimmedNonEmpty(propertyText(map, "COMPOSER"));
    t.genre = TagNormalization::trimmedNonEmpty(propertyText(map, "GENRE"));
    t.releaseDate = TagNormalization::trimmedNonEmpty(propertyText(map, "DATE"));
    t.comment = TagNormalization::trimmedNonEmpty(propertyText(map, "COMMENT"));
    t.year = TagNormalization::year(propertyText(map, "DATE"));
    std::tie(t.trackNumber, t.trackTotal) = numberAndTotal(firstProperty(map, "TRACKNUMBER"));
    std::tie(t.discNumber, t.discTotal) = numberAndTotal(firstProperty(map, "DISCNUMBER"));
    if (o.flac) {
      // Vorbis comments keep the totals in fields of their own.
      for (const char* key : {"TRACKTOTAL", "TOTALTRACKS"}) {
        if (!t.trackTotal) t.trackTotal = numberAndTotal(firstProperty(map, key)).first;
      }
      for (const char* key : {"DISCTOTAL", "TOTALDISCS"}) {
        if (!t.discTotal) t.discTotal = numberAndTotal(firstProperty(map, key)).first;
      }
      // DESCRIPTION is the Vorbis field for what other formats call a comment.
      if (!t.comment)
        t.comment = TagNormalization::trimmedNonEmpty(propertyText(map, "DESCRIPTION"));
    }
    t.compilation = compilationFlag(firstProperty(map, "COMPILATION"));
    pictures = layerPictures(o);
  }

  // An explicit 0 in the raw compilation frame reads as false; TagLib may
  // report such a frame as set.
  if (t.compilation == true && isID3Format(format)) {
    if (auto raw = FileIO::mapFile(from)) {
      if (auto tag = ID3CompilationFrame::tagBytes(spanOf(*raw), *format)) {
        if (ID3CompilationFrame::value(*tag) == false) t.compilation = false;
      }
    }
  }

  std::stable_sort(pictures.begin(), pictures.end(),
                   [](const LayerPicture& a, const LayerPicture& b) { return a.type < b.type; });
  for (const LayerPicture& p : pictures) {
    t.artworks.emplace_back(p.data,
                            pictureTypeFromRaw(p.type).value_or(Artwork::PictureType::other));
  }

  // Pictures that TagLib returned without an image are rebuilt from the raw
  // picture frames.
  const bool broken = std::any_of(t.artworks.begin(), t.artworks.end(),
                                  [](const Artwork& a) { return !a.hasImage; });
  if (broken && isID3Format(format)) {
    if (auto raw = FileIO::mapFile(from)) {
      if (auto tag = ID3CompilationFrame::tagBytes(spanOf(*raw), *format)) {
        if (auto frames = ID3PictureFrames::pictures(*tag)) {
          t.artworks = ID3PictureFrames::recovered(t.artworks, *frames);
          sortByPictureType(t.artworks);
        }
      }
    }
  }

  t.artworks = ArtworkSpill::spill(t.artworks);
  return t;
}

void FileTagEngine::write(const TagSet& tags, const std::string& to) const {
  const TagSet n = TagNormalization::normalized(tags);
  const auto format = formatOf(to);
  const std::optional<std::string> date = releaseDateToWrite(n);
  const bool isMP3 = format == AudioFormat::mp3;

  ID3v1Tag::Before before = ID3v1Tag::Before::unknown();
  std::set<ID3v1Tag::Field> changed;
  {
    Opened o = openFile(to, format, false, "open ");

    ID3v1Tag::Values oldValues;
    if (isMP3) oldValues = id3v1Values(o.file->properties());

    PropertyMap map = writableProperties(o);
    setText(map, "TITLE", n.title);
    setText(map, "ARTIST", n.artist);
    setText(map, "ALBUM", n.album);
    setText(map, "ALBUMARTIST", n.albumArtist);
    setText(map, "COMPOSER", n.composer);
    setText(map, "GENRE", n.genre);
    // The release date goes in as the text it is; our own date-frame rewrite
    // puts it into the frames each ID3 version expects after the save.
    setText(map, "DATE", date);
    if (o.flac) {
      setText(map, "TRACKNUMBER",
              n.trackNumber ? std::optional(numbers::format(*n.trackNumber)) : std::nullopt);
      setText(map, "TRACKTOTAL",
              n.trackTotal ? std::optional(numbers::format(*n.trackTotal)) : std::nullopt);
      setText(map, "DISCNUMBER",
              n.discNumber ? std::optional(numbers::format(*n.discNumber)) : std::nullopt);
      setText(map, "DISCTOTAL",
              n.discTotal ? std::optional(numbers::format(*n.discTotal)) : std::nullopt);
      map.erase("TOTALTRACKS");
      map.erase("TOTALDISCS");
      map.erase("DESCRIPTION");  // read as the comment when COMMENT is missing
    } else {
      setNumberAndTotal(map, "TRACKNUMBER", n.trackNumber, n.trackTotal);
      setNumberAndTotal(map, "DISCNUMBER", n.discNumber, n.discTotal);
    }
    setText(map, "COMPILATION",
            n.compilation == true ? std::optional<std::string>("1") : std::nullopt);
    setText(map, "COMMENT", n.comment);

    if (o.mpeg) {
      o.mpeg->ID3v2Tag(true)->setProperties(map);
      if (o.mpeg->hasID3v1Tag()) o.mpeg->ID3v1Tag()->setProperties(map);
    } else if (o.wav) {
      o.wav->setProperties(map);  // the ID3v2 tag and the INFO chunk alike
    } else if (o.aiff) {
      o.aiff->tag()->setProperties(map);
    } else if (o.flac) {
      o.flac->xiphComment(true)->setProperties(map);
    } else {
      o.file->setProperties(map);
    }
    attachPictures(o, n.artworks);

    if (isMP3) {
      if (auto raw = FileIO::mapFile(to)) before = ID3v1Tag::Before::of(spanOf(*raw));
      ID3v1Tag::Values newValues;
      newValues.title = n.title;
      newValues.artist = n.artist;
      newValues.album = n.album;
      newValues.releaseDate = date;
      newValues.comment = n.comment;
      newValues.trackNumber = n.trackNumber;
      newValues.genre = n.genre;
      changed = ID3v1Tag::changed(oldValues, newValues);
    }

    bool saved;
    if (o.mpeg) {
      // Only the tags the file has: no ID3v1 block is added, and TagLib's
      // copying between the tags is left out.
      int kinds = TagLib::MPEG::File::ID3v2;
      if (o.mpeg->hasID3v1Tag()) kinds |= TagLib::MPEG::File::ID3v1;
      if (o.mpeg->hasAPETag()) kinds |= TagLib::MPEG::File::APE;
      saved = o.mpeg->save(kinds, TagLib::File::StripNone, TagLib::ID3v2::v4,
                           TagLib::File::DoNotDuplicate);
    } else {
      saved = o.file->save();
    }
    if (!saved) {
      throw failure("write ", to,
                    o.file->readOnly() ? errnoText(EACCES) : "The tags could not be saved.");
    }
  }

  if (isMP3) {
    const auto savedBytes = FileIO::readFile(to);
    if (!savedBytes) return;
    const std::span<const std::uint8_t> saved(*savedBytes);
    const auto downgraded = ID3Downgrade::toV23(saved);
    const auto rewritten = ID3DateFrames::rewritten(
        downgraded ? std::span<const std::uint8_t>(*downgraded) : saved, AudioFormat::mp3, date);
    std::span<const std::uint8_t> latest = saved;
    if (rewritten) {
      latest = *rewritten;
    } else if (downgraded) {
      latest = *downgraded;
    }
    const auto kept = ID3v1Tag::kept(before, latest, changed);
    const std::vector<std::uint8_t>* finalBytes = kept         ? &*kept
                                                  : rewritten  ? &*rewritten
                                                  : downgraded ? &*downgraded
                                                               : nullptr;
    if (!finalBytes) return;
    try {
      FileIO::replaceContents(to, *finalBytes);
    } catch (const std::system_error& e) {
      throw failure("finalize ", to, errnoText(e.code().value()));
    }
    return;
  }

  if (format == AudioFormat::wav || format == AudioFormat::aiff) {
    std::optional<ID3DateFrames::Patch> patch;
    {
      const auto raw = FileIO::mapFile(to);
      if (!raw) return;
      patch = ID3DateFrames::patch(spanOf(*raw), *format, date);
    }
    if (!patch) return;
    try {
      patchInPlace(to, patch->offset, patch->bytes);
    } catch (const std::system_error& e) {
      throw failure("finalize ", to, errnoText(e.code().value()));
    }
  }
}

}  // namespace orv
