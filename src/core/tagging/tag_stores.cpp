#include "tagging/tag_stores.h"

#include <taglib/apetag.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v1tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4tag.h>
#include <taglib/tpropertymap.h>
#include <taglib/xiphcomment.h>

#include <string_view>
#include <utility>
#include <vector>

#include "support/numbers.h"
#include "tagging/tag_fields.h"

namespace orv::TagStores {
namespace {

using TagFields::taglibText;
using TagLib::PropertyMap;
using TagLib::StringList;

// One property to set (or, without a value, to remove).
struct Change {
  const char* key;
  std::optional<std::string> value;
};

std::optional<std::string> numberText(const std::optional<std::int64_t>& n) {
  return n ? std::optional(numbers::format(*n)) : std::nullopt;
}

// "3/12", "3" or "0/12"; none when both are absent.
std::optional<std::string> numberAndTotalText(const std::optional<std::int64_t>& n,
                                              const std::optional<std::int64_t>& total) {
  if (!n && !total) return std::nullopt;
  std::string t = numbers::format(n.value_or(0));
  if (total) t += "/" + numbers::format(*total);
  return t;
}

// What makes a store that reads as `stored` read as `tags` with `date`.
std::vector<Change> changes(const TagSet& stored, const TagSet& tags,
                            const std::optional<std::string>& date, bool vorbis) {
  const TagSet held = TagNormalization::normalized(stored);
  std::vector<Change> out;
  auto text = [&](const char* key, const std::optional<std::string>& now,
                  const std::optional<std::string>& asked) {
    if (!sameOptionalText(now, asked)) out.push_back({key, asked});
  };
  text("TITLE", held.title, tags.title);
  text("ARTIST", held.artist, tags.artist);
  text("ALBUM", held.album, tags.album);
  text("ALBUMARTIST", held.albumArtist, tags.albumArtist);
  text("COMPOSER", held.composer, tags.composer);
  text("GENRE", held.genre, tags.genre);
  text("DATE", held.releaseDate, TagNormalization::trimmedNonEmpty(date));
  // A number and its total: one "n/total" property, or in Vorbis comments
  // fields of their own (and the other name for the total goes).
  auto counted = [&](const char* key, const char* totalKey, const char* otherTotalKey,
                     std::optional<std::int64_t> heldNumber, std::optional<std::int64_t> heldTotal,
                     std::optional<std::int64_t> number, std::optional<std::int64_t> total) {
    if (heldNumber == number && heldTotal == total) return;
    if (!vorbis) {
      out.push_back({key, numberAndTotalText(number, total)});
      return;
    }
    out.push_back({key, numberText(number)});
    out.push_back({totalKey, numberText(total)});
    out.push_back({otherTotalKey, std::nullopt});
  };
  counted("TRACKNUMBER", "TRACKTOTAL", "TOTALTRACKS", held.trackNumber, held.trackTotal,
          tags.trackNumber, tags.trackTotal);
  counted("DISCNUMBER", "DISCTOTAL", "TOTALDISCS", held.discNumber, held.discTotal, tags.discNumber,
          tags.discTotal);
  if (held.compilation != tags.compilation) {
    out.push_back(
        {"COMPILATION", tags.compilation ? std::optional<std::string>("1") : std::nullopt});
  }
  text("COMMENT", held.comment, tags.comment);
  return out;
}

void applyToMap(PropertyMap& map, const std::vector<Change>& changes) {
  for (const Change& c : changes) {
    if (c.value) {
      map.replace(c.key, StringList(taglibText(*c.value)));
    } else {
      map.erase(c.key);
    }
  }
}

// A store whose own property interface keeps what it does not know: its map
// with the changed keys replaced.
template <typename Store>
void applyThroughProperties(Store& store, const TagSet& tags,
                            const std::optional<std::string>& date) {
  PropertyMap map = store.properties();
  applyToMap(map, changes(TagFields::read(map, false), tags, date, false));
  store.setProperties(map);
}

// The ID3v2 frames that hold a property of the tag set. A comment is a COMM
// frame without a description; a date may still sit in version 2.3 frames.
std::vector<const char*> id3FrameIDs(std::string_view key) {
  static const std::pair<std::string_view, std::vector<const char*>> kFrames[] = {
      {"TITLE", {"TIT2"}},
      {"ARTIST", {"TPE1"}},
      {"ALBUM", {"TALB"}},
      {"ALBUMARTIST", {"TPE2"}},
      {"COMPOSER", {"TCOM"}},
      {"GENRE", {"TCON"}},
      {"DATE", {"TDRC", "TYER", "TDAT", "TIME"}},
      {"TRACKNUMBER", {"TRCK"}},
      {"DISCNUMBER", {"TPOS"}},
      {"COMPILATION", {"TCMP"}},
      {"COMMENT", {"COMM"}},
  };
  for (const auto& [name, ids] : kFrames) {
    if (name == key) return ids;
  }
  return {};
}

// ID3v2: TagLib's setProperties rebuilds every frame whose value it cannot
// match one to one (comments in two languages become one), so only the frames
// of a changed property are replaced.
void applyToID3v2(TagLib::ID3v2::Tag& tag, const TagSet& tags,
                  const std::optional<std::string>& date) {
  const auto pending = changes(TagFields::read(tag.properties(), false), tags, date, false);
  for (const Change& c : pending) {
    std::vector<TagLib::ID3v2::Frame*> doomed;
    for (const char* id : id3FrameIDs(c.key)) {
      for (TagLib::ID3v2::Frame* frame : tag.frameList(id)) {
        const auto* comment = dynamic_cast<const TagLib::ID3v2::CommentsFrame*>(frame);
        if (!comment || comment->description().isEmpty()) doomed.push_back(frame);
      }
    }
    for (TagLib::ID3v2::Frame* frame : doomed) tag.removeFrame(frame);
    if (c.value) {
      tag.addFrame(
          TagLib::ID3v2::Frame::createTextualFrame(c.key, StringList(taglibText(*c.value))));
    }
  }
}

// Vorbis comments: DESCRIPTION is read as the comment when COMMENT is
// missing, so it is touched only when the comment changes and it was the
// comment, or would become it.
void applyToXiph(TagLib::Ogg::XiphComment& xiph, const TagSet& tags,
                 const std::optional<std::string>& date) {
  PropertyMap map = xiph.properties();
  const auto pending = changes(TagFields::read(map, true), tags, date, true);
  const bool hadComment =
      TagNormalization::trimmedNonEmpty(TagFields::text(map, "COMMENT")).has_value();
  applyToMap(map, pending);
  for (const Change& c : pending) {
    if (std::string_view(c.key) == "COMMENT" && (!hadComment || !c.value)) {
      map.erase("DESCRIPTION");
    }
  }
  xiph.setProperties(map);
}

// RIFF INFO holds a few fields under ids of its own; it is kept equal to the
// ID3 chunk in those.
void applyToInfo(TagLib::RIFF::Info::Tag& info, const TagSet& tags,
                 const std::optional<std::string>& date) {
  static constexpr std::pair<const char*, const char*> kIDs[] = {
      {"TITLE", "INAM"},   {"ARTIST", "IART"}, {"ALBUM", "IPRD"},       {"GENRE", "IGNR"},
      {"COMMENT", "ICMT"}, {"DATE", "ICRD"},   {"TRACKNUMBER", "IPRT"},
  };
  PropertyMap held;
  for (const auto& [key, id] : kIDs) {
    const TagLib::String value = info.fieldText(id);
    if (!value.isEmpty()) held.replace(key, StringList(value));
  }
  TagSet asked = tags;
  asked.trackTotal.reset();  // INFO holds the number alone
  for (const Change& c : changes(TagFields::read(held, false), asked, date, false)) {
    for (const auto& [key, id] : kIDs) {
      if (std::string_view(key) != c.key) continue;
      if (c.value) {
        info.setFieldText(id, taglibText(*c.value));
      } else {
        info.removeField(id);
      }
    }
  }
}

// ID3v1 holds short fields, a year and a track byte; the engine puts back
// afterwards the old bytes of every field the write did not change.
void applyToID3v1(TagLib::ID3v1::Tag& v1, const TagSet& tags,
                  const std::optional<std::string>& date) {
  auto text = [](const std::optional<std::string>& s) {
    return s ? taglibText(*s) : TagLib::String();
  };
  v1.setTitle(text(tags.title));
  v1.setArtist(text(tags.artist));
  v1.setAlbum(text(tags.album));
  v1.setComment(text(tags.comment));
  v1.setGenre(text(tags.genre));
  std::optional<std::int64_t> year = TagNormalization::year(date);
  if (!year && date && date->size() >= 4) year = numbers::parseInt(date->substr(0, 4), false);
  v1.setYear(year && *year > 0 && *year <= 9999 ? static_cast<unsigned int>(*year) : 0);
  const auto track = tags.trackNumber.value_or(0);
  v1.setTrack(track > 0 && track <= 255 ? static_cast<unsigned int>(track) : 0);
}

}  // namespace

void apply(const TagFile& file, const TagSet& tags, const std::optional<std::string>& date) {
  if (file.flac) {
    applyToXiph(*file.flac->xiphComment(true), tags, date);
    return;
  }
  if (file.mp4) {
    if (TagLib::MP4::Tag* tag = file.mp4->tag()) applyThroughProperties(*tag, tags, date);
    return;
  }
  if (file.mpeg || file.wav || file.aiff) {
    applyToID3v2(*file.id3v2Tag(true), tags, date);
    if (file.mpeg && file.mpeg->hasID3v1Tag()) applyToID3v1(*file.mpeg->ID3v1Tag(), tags, date);
    if (file.mpeg && file.mpeg->hasAPETag())
      applyThroughProperties(*file.mpeg->APETag(), tags, date);
    if (file.wav && file.wav->hasInfoTag()) applyToInfo(*file.wav->InfoTag(), tags, date);
    return;
  }
  applyThroughProperties(*file.file, tags, date);
}

}  // namespace orv::TagStores
