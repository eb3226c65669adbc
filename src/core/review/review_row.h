#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "review/review_display.h"
#include "review/review_display_list.h"
#include "review/review_filter.h"

namespace orv {

// The header line of an album group in the review list.
struct ReviewHeader {
  std::optional<std::string> groupKey{};
  std::string title{};
  std::int64_t trackCount = 0;     // song lines under the header
  std::int64_t applyAllCount = 0;  // of those, how many can be applied now
  bool consolidateWouldChange = false;
  // The songs under the header, in list order; only in the To review tab,
  // where they travel with the group's apply action.
  std::optional<std::vector<std::int64_t>> trackIDs{};

  friend bool operator==(const ReviewHeader&, const ReviewHeader&) = default;

  // "h:" and the group key; "h:" and NUL "__other__" without a key.
  std::string id() const;
  // Making the group consistent is offered. Never for To review headers.
  bool canConsolidate() const;
};

// One line of the review list: an album group's header or a song.
class ReviewRow {
 public:
  static ReviewRow header(ReviewHeader header);
  static ReviewRow track(ReviewDisplay display);

  // Null when the line is the other case.
  const ReviewHeader* asHeader() const { return std::get_if<ReviewHeader>(&payload_); }
  const ReviewDisplay* asTrack() const { return std::get_if<ReviewDisplay>(&payload_); }

  // The header's id, or "t:" and the song's id in decimal digits.
  std::string id() const;

  // The lines of one tab. All and To review gather the songs of an album
  // group under a header when the tab shows more than one of them; groups
  // keep the order of their first song and ungrouped songs come last.
  // Confident and Failed list their songs flat.
  static std::vector<ReviewRow> rows(const std::vector<ReviewDisplay>& displays, ReviewFilter tab);
  // The same lines without copying the songs: a header, or a song of
  // `displays` by address (valid while `displays` is). `rows` is this with
  // the songs copied.
  struct Line {
    std::optional<ReviewHeader> header;
    const ReviewDisplay* track = nullptr;
    // The line's identity, as `id()` gives it.
    std::string id() const;
  };
  static std::vector<Line> lines(const std::vector<ReviewDisplay>& displays, ReviewFilter tab);
  static std::vector<Line> lines(const ReviewDisplayList& displays, ReviewFilter tab);
  // The song ids in line order: what the selection moves through.
  static std::vector<std::int64_t> selectableIDs(const std::vector<ReviewRow>& lines);
  // The song ids that sit under a header.
  static std::set<std::int64_t> groupedIDs(const std::vector<ReviewRow>& lines);

  friend bool operator==(const ReviewRow&, const ReviewRow&) = default;

 private:
  explicit ReviewRow(std::variant<ReviewHeader, ReviewDisplay> payload)
      : payload_(std::move(payload)) {}

  // The lines of the songs a tab keeps, in list order.
  static std::vector<Line> laidOut(const std::vector<const ReviewDisplay*>& kept, ReviewFilter tab);

  std::variant<ReviewHeader, ReviewDisplay> payload_;
};

}  // namespace orv
