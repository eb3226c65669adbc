/*
 * Builds the lines of the review list. Both lines overloads filter the records by tab and pass
 * pointers to laidOut, which gathers groups and puts headers above them; rows takes the same path
 * and then copies the songs into rows that own them. selectableIDs and groupedIDs read such rows
 * back, and groupedIDs relies on each header being followed directly by its trackCount songs.
 */
#include "review/review_row.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_map>

#include "albums/album_headings.h"
#include "support/numbers.h"

namespace orv {
namespace {

// The header id of a group without a key: NUL cannot occur in a group key.
const std::string kOtherGroupID("h:\0__other__", 12);

struct Group {
  std::string key;
  std::vector<const ReviewDisplay*> members;
};

// The counts cover the members the tab kept, not the whole album: a group of five songs with two
// to review gets a trackCount of 2 in that tab.
ReviewHeader headerOf(const Group& group, const std::string& title, ReviewFilter tab) {
  ReviewHeader header;
  header.groupKey = group.key;
  header.title = title;
  header.trackCount = static_cast<std::int64_t>(group.members.size());
  header.applyAllCount = std::count_if(group.members.begin(), group.members.end(),
                                       [](const ReviewDisplay* d) { return d->canApply; });
  if (tab == ReviewFilter::toReview) {
    std::vector<std::int64_t> ids;
    for (const ReviewDisplay* member : group.members) ids.push_back(member->id);
    header.trackIDs = std::move(ids);
    // Forced to false whatever the members say, which is what makes canConsolidate fail for these
    // headers.
    header.consolidateWouldChange = false;
  } else {
    header.consolidateWouldChange =
        std::any_of(group.members.begin(), group.members.end(),
                    [](const ReviewDisplay* d) { return d->consolidateWouldChange; });
  }
  return header;
}

}  // namespace

std::string ReviewHeader::id() const {
  return groupKey ? "h:" + *groupKey : kOtherGroupID;
}

bool ReviewHeader::canConsolidate() const {
  return groupKey && trackCount >= 2 && consolidateWouldChange;
}

ReviewRow ReviewRow::header(ReviewHeader header) {
  return ReviewRow(std::move(header));
}

ReviewRow ReviewRow::track(ReviewDisplay display) {
  return ReviewRow(std::move(display));
}

std::string ReviewRow::id() const {
  if (const auto* h = asHeader()) return h->id();
  // The prefix keeps songs and groups apart: song 7 is "t:7", while a group whose key is "7" is
  // "h:7".
  return "t:" + numbers::format(asTrack()->id);
}

std::string ReviewRow::Line::id() const {
  if (header) return header->id();
  return "t:" + numbers::format(track->id);
}

std::vector<ReviewRow> ReviewRow::rows(const std::vector<ReviewDisplay>& displays,
                                       ReviewFilter tab) {
  std::vector<ReviewRow> out;
  std::vector<Line> laid = ReviewRow::lines(displays, tab);
  out.reserve(laid.size());
  for (Line& line : laid) {
    // The header belongs to the line and can be moved out, but the song belongs to the caller's
    // list and has to be copied.
    out.push_back(line.header ? header(std::move(*line.header)) : track(*line.track));
  }
  return out;
}

std::vector<ReviewRow::Line> ReviewRow::lines(const std::vector<ReviewDisplay>& displays,
                                              ReviewFilter tab) {
  std::vector<const ReviewDisplay*> kept;
  // Must bind by reference, because the address kept below has to be that of the element and not
  // of a loop copy.
  for (const auto& display : displays) {
    if (tab.includes(display)) kept.push_back(&display);
  }
  return laidOut(kept, tab);
}

std::vector<ReviewRow::Line> ReviewRow::lines(const ReviewDisplayList& displays, ReviewFilter tab) {
  std::vector<const ReviewDisplay*> kept;
  kept.reserve(displays.size());
  for (const auto& display : displays) {
    if (tab.includes(display)) kept.push_back(&display);
  }
  return laidOut(kept, tab);
}

std::vector<ReviewRow::Line> ReviewRow::laidOut(const std::vector<const ReviewDisplay*>& kept,
                                                ReviewFilter tab) {
  std::vector<Line> lines;
  lines.reserve(kept.size());
  const auto track = [](const ReviewDisplay* d) { return Line{std::nullopt, d}; };
  // These tabs return before any grouping, so their lines hold no header and groupedIDs finds
  // nothing in them.
  if (tab == ReviewFilter::confident || tab == ReviewFilter::failed) {
    for (const ReviewDisplay* display : kept) lines.push_back(track(display));
    return lines;
  }

  std::vector<Group> groups;
  // The keys view the strings inside the displays, not Group::key. Those copies can move when the
  // groups vector grows, which would leave the views dangling.
  std::unordered_map<std::string_view, std::size_t> groupIndex;
  groupIndex.reserve(kept.size());
  std::vector<const ReviewDisplay*> ungrouped;
  for (const ReviewDisplay* display : kept) {
    if (!display->groupKey) {
      ungrouped.push_back(display);
      continue;
    }
    // The current size is the index a new group is about to take; for a known key the stored index
    // is left as it is. Keys A, B, A give group A with two members, then group B with one.
    auto [at, isNew] = groupIndex.try_emplace(*display->groupKey, groups.size());
    if (isNew) groups.push_back({*display->groupKey, {}});
    groups[at->second].members.push_back(display);
  }

  // Headings of the groups that get a header, told apart where they read alike.
  std::vector<AlbumHeading::Heading> headings;
  for (const Group& group : groups) {
    // A group of one gets no header, so its title is kept out of the comparison between headings.
    if (group.members.size() < 2) continue;
    const ReviewDisplay& first = *group.members.front();
    headings.push_back({group.key, first.groupTitle, first.groupArtist});
  }
  const std::vector<std::string> titles = AlbumHeading::displayTitles(headings);
  std::map<std::string, std::string> titleOfKey;
  // Stops at the shorter list. A key left without a title falls back to its first member's
  // groupTitle below.
  for (std::size_t i = 0; i < headings.size() && i < titles.size(); ++i) {
    titleOfKey.emplace(headings[i].key, titles[i]);
  }

  for (const Group& group : groups) {
    if (group.members.size() > 1) {
      auto title = titleOfKey.find(group.key);
      lines.push_back(Line{
          headerOf(group,
                   title != titleOfKey.end() ? title->second : group.members.front()->groupTitle,
                   tab),
          nullptr});
    }
    // Also runs for a group of one, whose song keeps the group's place in the order without a
    // header above it.
    for (const ReviewDisplay* member : group.members) lines.push_back(track(member));
  }
  for (const ReviewDisplay* display : ungrouped) lines.push_back(track(display));
  return lines;
}

std::vector<std::int64_t> ReviewRow::selectableIDs(const std::vector<ReviewRow>& lines) {
  std::vector<std::int64_t> ids;
  for (const auto& line : lines) {
    if (const auto* display = line.asTrack()) ids.push_back(display->id);
  }
  return ids;
}

std::set<std::int64_t> ReviewRow::groupedIDs(const std::vector<ReviewRow>& lines) {
  std::set<std::int64_t> ids;
  // Songs still owed to the last header. After a header with trackCount 2, the next two songs are
  // inserted and a third is passed over, which is how single and ungrouped songs stay out.
  std::int64_t left = 0;
  for (const auto& line : lines) {
    if (const auto* header = line.asHeader()) {
      left = header->trackCount;
    } else if (left > 0) {
      ids.insert(line.asTrack()->id);
      --left;
    }
  }
  return ids;
}

}  // namespace orv
