#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "albums/compilation_detection.h"
#include "model/tag_set.h"

// The tags that consolidating an album group proposes for one of its rows,
// and the texts that tell the user about it. Pure functions.
namespace orv::ConsolidationProposal {

// The row's proposal as far as it fits the group: the proposal itself when it
// names the group's album (the names fold alike) and does not land on
// another album of that name; otherwise the proposal with release date,
// year, track and disc numbers and totals taken from `automaticProposal`,
// else from `current`, so that another album's numbers never reach the group.
TagSet albumConsistent(const TagSet& proposed, const std::string& groupTitle,
                       const std::optional<TagSet>& automaticProposal, const TagSet& current,
                       bool landsOnAnotherAlbum);

// How the consolidated proposal is wanted: the change check leaves a disc
// total of 1 out, so that a group whose only gap is a missing total of one
// disc offers nothing to do; the command sets any total.
enum class DiscTotalUse { skipSingleDisc, always };

// The album-consistent proposal with the group's album name, the decision's
// album artist (when it has a non-blank one), the compilation flag when the
// decision says compilation (never cleared), and the group disc total;
// normalised.
TagSet consolidated(const TagSet& albumConsistent, const std::string& groupTitle,
                    const CompilationDetection::Decision& decision,
                    std::optional<std::int64_t> groupDiscTotal, DiscTotalUse use);

// The confirmation sheet's message and informative text for `files` rows of
// the album `title`.
std::string sheetMessage(std::size_t files, const std::string& title);
std::string sheetDetails(std::size_t files, const CompilationDetection::Decision& decision,
                         bool setsDiscTotal);

// The status line once the rows are staged.
std::string stagedLine(std::size_t files, const std::string& title);

// The title the sheet and the status line name when no row gives one.
inline constexpr const char* kNoTitle = "this album";

}  // namespace orv::ConsolidationProposal
