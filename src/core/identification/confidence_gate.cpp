/*
 * Decides whether the pick can be proposed without asking, and builds its review row if so. Credit
 * aliases are collected first because both the gate checks and the failure report read them from
 * the run. A pick that passes a check must then also win a confident verdict. Every other outcome
 * ends in the reason note and an empty answer.
 */
#include "identification/confidence_gate.h"

#include "identification/copy_filters.h"
#include "identification/lookup_answer.h"
#include "matching/album_choice.h"
#include "matching/album_menu.h"
#include "matching/candidate_scoring.h"
#include "model/tag_diff.h"
#include "recognition/artist_comparisons.h"
#include "recognition/hint_rules.h"
#include "recognition/option_ordering.h"
#include "recognition/review_reason.h"
#include "recognition/shazam_gate.h"
#include "support/text.h"

namespace orv::ConfidenceGate {

namespace {

using Row = IdentificationService::ReviewRow;

// The credit texts the gate's song test may compare with the hint besides
// the pick's own credit: one per question answered yes, in question order.
std::vector<std::string> creditAliases(const IdentificationRun& run, const Candidate& pick) {
  // Needs a lead hint in the run; it is dereferenced without a test.
  const ShazamHint& lead = *run.leadHint;
  if (!lead.artist) return {};
  const std::string leadArtist = ShazamPrimaryRules::leadArtist(lead.artist).value_or(*lead.artist);
  std::vector<std::string> aliases;
  for (const std::string& question : ShazamPrimaryRules::aliasQuestions(pick, lead)) {
    // Cancellation asks nothing further, but the aliases gathered so far are still returned.
    if (run.cancelled()) continue;
    if (answerOr(false, [&] { return run.mb->artist(question, leadArtist); })) {
      aliases.push_back(creditAlias(pick.artistCredit, question, leadArtist));
    }
  }
  return aliases;
}

// One passing check is enough. The live flag is used only together with the file's tags, and the
// file's tags without that flag count only when the hints' sections disagree; agreeing hints must
// pass on the heard song alone.
bool anyCheckPasses(const IdentificationRun& run, const Candidate& pick) {
  const auto passes = [&](bool withFileTags, bool liveOnFileAlbum) {
    return ShazamPrimaryRules::passes(pick, run.usableHints, run.fileDuration(), run.creditAliases,
                                      withFileTags ? run.current.title : std::nullopt,
                                      withFileTags ? run.current.artist : std::nullopt,
                                      liveOnFileAlbum);
  };
  if (run.liveOnFileAlbum && passes(true, true)) return true;
  if (passes(false, false)) return true;
  return !ShazamPrimaryRules::sectionsAgree(run.usableHints) && passes(true, false);
}

Row row(const IdentificationRun& run, const CandidateSelection::Verdict& verdict) {
  const Candidate& winner = *verdict.candidate;
  CopyFilters::Options menu = {{winner, verdict.adjustedScore, std::nullopt}};
  // Removing every option of the winner's recording keeps it from appearing twice, since the menu
  // already starts with it under its adjusted score.
  const CopyFilters::Options others = CopyFilters::otherRecordings(run.options, winner);
  menu.insert(menu.end(), others.begin(), others.end());

  Row row;
  row.url = run.url;
  row.current = run.current;
  // The proposal comes before the difference and the menu because both are built from it.
  row.proposed = IdentificationService::automaticProposal(run.current, winner, false);
  row.diff = TagDiff::between(run.current, row.proposed);
  row.verdict = verdict;
  row.fingerprint = run.fingerprint;
  row.options = AlbumMenu::confidentOptions(
      menu, winner.recordingID, row.proposed.album,
      CandidateSelection::bestReleaseGroup(winner.releaseGroups, run.current.album),
      IdentificationService::albumToKeep(run.current, row.proposed.album));
  row.shazamHint = run.leadHint;
  return row;
}

// Does nothing unless a reason box is bound. The gate's first failure is reported if there is one;
// a pick that passed the gate but lost the verdict can fall through to "not-confident".
void noteWhyNotConfident(const IdentificationRun& run) {
  const auto box = ShazamPrimaryRules::boundReasonBox();
  if (!box) return;
  if (!run.pick) {
    box->reason = "no-pick";
    box->pick.clear();
    return;
  }
  box->reason = ShazamPrimaryRules::firstFailure(*run.pick, run.usableHints, run.fileDuration(),
                                                 run.creditAliases, run.current.title,
                                                 run.current.artist, run.liveOnFileAlbum)
                    .value_or("not-confident");
  box->pick = CopyFilters::description(*run.pick);
}

}  // namespace

std::string creditAlias(const std::optional<std::string>& pickCredit, const std::string& question,
                        const std::string& leadArtist) {
  // With the credit "A & B", the question "B" and the lead artist "C", the alias is "A & C". A
  // credit that lacks "B" gives just "C".
  if (pickCredit && pickCredit->find(question) != std::string::npos) {
    return text::replaceAll(*pickCredit, question, leadArtist);
  }
  return leadArtist;
}

std::optional<IdentificationService::ReviewRow> confidentRow(IdentificationRun& run) {
  // Without a pick nothing below refills the list, so clearing it here keeps aliases of an earlier
  // pick out of the run.
  run.creditAliases.clear();
  if (run.pick) {
    run.creditAliases = creditAliases(run, *run.pick);
    if (anyCheckPasses(run, *run.pick)) {
      // The gate tested the pick, but the verdict judges the row recording, which may be the
      // album-cut copy. It is the only candidate passed in, so the verdict can accept or refuse it
      // but not prefer another.
      const CandidateSelection::Verdict verdict = CandidateSelection::bestCandidate(
          {CopyFilters::rowRecording(run, *run.pick)}, run.fileDuration(), run.current.title,
          run.current.album);
      if (verdict.isConfident && verdict.candidate) return row(run, verdict);
    }
  }
  noteWhyNotConfident(run);
  return std::nullopt;
}

}  // namespace orv::ConfidenceGate
