/*
 * Completes a picked row's proposal from the web services. A cover search runs beside a chain of
 * steps for album date, track place, kept-album fix and store genre; each step passes on to the
 * next whether or not it found something. Before writing, a step asks the host for the row again
 * and leaves it alone if the pick is outdated. Each run notes its network failures in one box: a
 * music database failure repeats the whole run after a wait, up to a limit, while a missing cover
 * is asked for again by itself. Callbacks keep the task alive; host and executor are held weakly.
 */
#include "controller/pick_refresh.h"

#include "artwork/cover_look.h"
#include "matching/album_date.h"
#include "matching/album_track_numbers.h"
#include "matching/candidate_to_tag_set.h"
#include "pipeline/connection_wait.h"

namespace orv {

void PickRefresh::start(Inputs inputs, std::weak_ptr<PickRefreshHost> host,
                        std::weak_ptr<PickRefreshExecutor> executor) {
  // Nothing stores the task: after this function returns it lives through the self copies in its
  // callbacks. The look-ups start outside the constructor because shared_from_this needs an
  // existing owner.
  auto task =
      std::make_shared<PickRefresh>(std::move(inputs), std::move(host), std::move(executor));
  task->runLookups();
}

PickRefresh::PickRefresh(Inputs inputs, std::weak_ptr<PickRefreshHost> host,
                         std::weak_ptr<PickRefreshExecutor> executor)
    : in_(std::move(inputs)), host_(std::move(host)), executor_(std::move(executor)) {}

// The host is kept beside the row so that it stays alive while the row is used. The result holds
// for the present callback only; after a look-up or a wait it must be asked for again.
PickRefresh::Current PickRefresh::current() const {
  Current now;
  now.host = host_.lock();
  if (now.host) now.item = now.host->pickedItem(in_.itemID, in_.generation);
  return now;
}

// Runs lookup through the executor and then with its answer afterwards. With the executor gone,
// then is not called and the refresh simply stops.
template <class T>
void PickRefresh::offThread(std::function<T()> lookup, std::function<void(T)> then) {
  auto executor = executor_.lock();
  if (!executor) return;
  auto self = shared_from_this();
  // The box is captured by value, so a late look-up records its failure in the run it belongs to,
  // even after box_ has been replaced.
  executor->run([self, box = box_, lookup = std::move(lookup),
                 then = std::move(then)]() -> std::function<void()> {
    std::optional<T> answer;
    {
      NetworkReach::Binding binding(box);
      // An exception becomes an empty answer, so the chain still moves on and reaches its end.
      try {
        answer = lookup();
      } catch (...) {
        // A failed look-up finds nothing; the record tells whether it was cut off.
      }
    }
    return [self, then, answer = std::move(answer)]() mutable {
      then(answer ? std::move(*answer) : T{});
    };
  });
}

// --- One run of the look-ups.

void PickRefresh::runLookups() {
  // Also the entry for a repeated run, so all results of the last one are cleared. This must
  // precede startCover, which may call back at once; stepsDone_ is then still false and keeps the
  // run open.
  box_ = std::make_shared<NetworkReach::Box>();
  stepsDone_ = false;
  coverDone_ = false;
  cover_.reset();
  auto self = shared_from_this();
  startCover([self] {
    self->coverDone_ = true;
    self->lookupsMaybeDone();
  });
  dateStep();
}

void PickRefresh::startCover(std::function<void()> then) {
  // Calls back within the same call, with cover_ left empty.
  if (!in_.coverAsked) return then();
  auto self = shared_from_this();
  offThread<std::optional<Artwork>>(
      [in = in_]() -> std::optional<Artwork> {
        ArtworkFetcher* fetcher = in.pipeline.parts().artworkFetcher.get();
        if (!fetcher) return std::nullopt;
        MusicBrainzAlbumBrowsing* releases = in.pipeline.parts().albumBrowser.get();
        const auto found = fetcher->artwork(in.coverCandidate, in.albumHint, in.proposedAlbumHint,
                                            in.albumOwner, in.allowSmallCover, releases);
        // The vetted picture counts, not the found one; if vetting rejects it, the row has no
        // cover from this search.
        auto vetted = fetcher->vetted(found, in.coverCandidate, in.current.artworks,
                                      in.current.album, in.rowAlbum, in.albumOwner, releases);
        if (vetted) CoverLook::warm({*vetted});
        return vetted;
      },
      [self, then = std::move(then)](std::optional<Artwork> cover) {
        self->cover_ = std::move(cover);
        then();
      });
}

void PickRefresh::dateStep() {
  auto browser = in_.pipeline.parts().albumBrowser;
  // Skipping a step goes to the next one instead of returning, because the run ends only when
  // genreStep sets stepsDone_.
  if (!in_.dateGroup || !browser || !current()) return trackStep();
  auto self = shared_from_this();
  offThread<std::optional<std::string>>(
      [browser, group = *in_.dateGroup] { return browser->firstReleaseDate(group); },
      [self](std::optional<std::string> date) {
        if (date) {
          if (Current now = self->current()) {
            ReviewItem& item = *now.item;
            const Candidate filled =
                AlbumDate::filling(self->in_.lookupCandidate, *self->in_.dateGroup, *date);
            // Compared with the row as it is now, since the proposal may have changed during the
            // look-up. Release date and year are set together so that they agree.
            if (auto moved =
                    CandidateToTagSet::movedAlbumDate(filled, item.current, item.proposed.album)) {
              TagSet proposed = item.proposed;
              proposed.releaseDate = moved;
              proposed.year = TagNormalization::year(moved);
              item.proposed = TagNormalization::normalized(proposed);
              now.host->settleProposal(item);
              now.host->scheduleModelPush();
            }
          }
        }
        self->trackStep();
      });
}

void PickRefresh::trackStep() {
  if (!in_.trackGroup || !current()) return keptStep();
  auto self = shared_from_this();
  offThread<std::optional<AlbumTrackPlace>>(
      [in = in_] {
        return in.pipeline.albumTrackPlace(*in.trackGroup, in.lookupCandidate, in.fileDuration);
      },
      [self](std::optional<AlbumTrackPlace> place) {
        if (place) {
          if (Current now = self->current()) {
            // If the row no longer needs any group, the comparison with the group asked for fails
            // too and the answer is dropped.
            ReviewItem& item = *now.item;
            // The proposal may have moved to another album meanwhile.
            if (AlbumTrackNumbers::groupToLookUp(self->in_.lookupCandidate, item.current,
                                                 item.proposed) == self->in_.trackGroup) {
              TagSet proposed = item.proposed;
              proposed.trackNumber = place->track;
              proposed.trackTotal = place->trackTotal;
              proposed.discNumber = place->disc;
              proposed.discTotal = place->discTotal;
              item.proposed = TagNormalization::normalized(proposed);
              now.host->settleProposal(item);
              now.host->scheduleModelPush();
            }
          }
        }
        self->keptStep();
      });
}

void PickRefresh::keptStep() {
  // Runs after the date and track steps because it passes on the proposal they may have filled in.
  // The worker gets a copy and does not read the row.
  Current now = current();
  if (!in_.keptAlbumCheck || !now) return genreStep();
  auto self = shared_from_this();
  offThread<std::optional<AlbumTrackNumbers::KeptAlbumFix>>(
      [in = in_, proposed = now.item->proposed] {
        return in.pipeline.keptAlbumFix(in.lookupCandidate, in.current, proposed, in.fileDuration);
      },
      [self](std::optional<AlbumTrackNumbers::KeptAlbumFix> fix) {
        if (fix) {
          if (Current now = self->current()) {
            ReviewItem& item = *now.item;
            // Asked again with the present proposal: the fix is dropped if there is no kept album
            // left to check.
            if (AlbumTrackNumbers::keptGroupToCheck(self->in_.lookupCandidate, item.current,
                                                    item.proposed)) {
              item.proposed = AlbumTrackNumbers::fillingKept(item.proposed, fix->place, fix->date);
              now.host->settleProposal(item);
              now.host->scheduleModelPush();
            }
          }
        }
        self->genreStep();
      });
}

void PickRefresh::genreStep() {
  auto fetcher = in_.pipeline.parts().artworkFetcher;
  if (!in_.genreWanted || !in_.genreAlbum || !in_.genreAlbumKey || !fetcher || !current()) {
    // End of the chain: both this way out and the answer below must set the flag, or the run would
    // never be closed.
    stepsDone_ = true;
    return lookupsMaybeDone();
  }
  auto self = shared_from_this();
  offThread<std::optional<std::string>>(
      [fetcher, in = in_] { return fetcher->storeGenre(in.lookupCandidate, in.genreAlbum); },
      [self](std::optional<std::string> genre) {
        if (genre) {
          if (Current now = self->current()) {
            // The genre is filed under its album and not written into the proposal; settleProposal
            // brings it in, and a later pick of the same album finds it there.
            now.item->storeGenres[*self->in_.genreAlbumKey] = *genre;
            now.host->settleProposal(*now.item);
            now.host->scheduleModelPush();
          }
        }
        self->stepsDone_ = true;
        self->lookupsMaybeDone();
      });
}

// Called from both the cover search and the chain; whichever ends last goes on. Both calls come
// from the callbacks' thread, so plain flags suffice.
void PickRefresh::lookupsMaybeDone() {
  if (stepsDone_ && coverDone_) afterLookups();
}

// --- After a run: cut-offs, waits and the cover.

void PickRefresh::afterLookups() {
  Current now = current();
  if (!now) return;
  ReviewItem& item = *now.item;
  // Only the music database's answers complete the proposal; a cover or
  // store host that did not answer costs the cover alone, which is settled
  // below without holding the pick.
  if (box_->firstDatabaseFailure()) {
    // Counts only failures met while the network path was up. The first and second wait and repeat
    // the run, the third goes on with what was found; with the path down the count stands still
    // and the wait is not used up.
    if (now.host->pathSatisfied()) ++item.pickCutOffs;
    if (item.pickCutOffs <= 2) {
      if (!item.pickWaitsForConnection) {
        item.pickWaitsForConnection = true;
        now.host->scheduleModelPush();
      }
      logCutOff(waitsLine + in_.fileName);
      auto self = shared_from_this();
      // The pick may have changed during the wait, so the row is asked for again. The repeated run
      // uses the same inputs, and answers already written stay in the proposal.
      now.host->waitForConnection([self] {
        Current resumed = self->current();
        if (!resumed) return;
        resumed.item->pickWaitsForConnection = false;
        resumed.host->scheduleModelPush();
        self->runLookups();
      });
      return;
    }
  }
  coverSettle();
}

void PickRefresh::coverSettle() {
  Current now = current();
  if (!now) return;
  ReviewItem& item = *now.item;
  item.pickWaitsForConnection = false;
  // A search that could ask no one was not cut off, whatever the tags met.
  if (!in_.coverAsked) return finish(false, false);
  const bool cutOff = box_->firstFailure().has_value();
  const bool noAnswer = box_->coverNoAnswer();
  // A cover that was found settles the matter even if some host failed. The count is shared with
  // afterLookups: one database failure and one cover failure make 2, and the next failure ends the
  // search.
  if (!cover_ && (cutOff || noAnswer)) {
    if (now.host->pathSatisfied()) ++item.pickCutOffs;
    if (item.pickCutOffs <= 2) {
      // The proposal is complete: the row can be applied without a cover at
      // once, while the cover alone is asked again.
      finish(cutOff, noAnswer);
      logCutOff(coverAgainLine + in_.fileName);
      auto self = shared_from_this();
      now.host->waitForConnection([self] {
        const Current again = self->current();
        // By now the row may have been applied or have got a cover another way, such as from its
        // album; then nothing is asked.
        if (again && again.item->status == ReviewItem::Status::ready && !again.item->artwork) {
          self->coverOnlyAgain();
        }
      });
      return;
    }
  }
  finish(cutOff, noAnswer);
}

// Uses a new box so that failures from the tag look-ups do not count against the cover. It returns
// to coverSettle and so stays under the same limit.
void PickRefresh::coverOnlyAgain() {
  box_ = std::make_shared<NetworkReach::Box>();
  cover_.reset();
  auto self = shared_from_this();
  startCover([self] {
    // The row may have been applied while its cover was asked again.
    const Current now = self->current();
    if (now && now.item->status == ReviewItem::Status::ready) self->coverSettle();
  });
}

// Can run more than once for a pick: first without a cover, so that the row becomes usable, then
// again after the cover was asked for anew.
void PickRefresh::finish(bool cutOff, bool noAnswer) {
  Current now = current();
  if (!now) return;
  ReviewItem& item = *now.item;
  // Read before the artwork changes, as the comparison below needs the state from before.
  const bool wasFullyTagged = now.host->isAlreadyFullyTagged(item);
  item.artwork = cover_;
  item.artworkFetchInFlight = false;
  item.artworkSearchEnded = true;
  // With a cover, a host that gave no answer is ignored and only a cut-off counts; without one,
  // either marks the search as cut off.
  item.artworkSearchCutOff = cover_ ? cutOff : (cutOff || noAnswer);
  // The alignment may give the row its album's cover: the row's answer is
  // compared after it.
  const bool coversMoved = now.host->alignAlbumCovers();
  const bool fullyTaggedChanged = now.host->isAlreadyFullyTagged(item) != wasFullyTagged;
  if (coversMoved || fullyTaggedChanged) now.host->renewDoneLineIfShown();
  now.host->scheduleModelPush();
}

void PickRefresh::logCutOff(const std::string& line) const {
  // With a pipeline clock the logged time comes from it.
  if (Clock* clock = in_.pipeline.parts().clock) {
    ConnectionWait::logCutOff(line, clock->now());
  } else {
    ConnectionWait::logCutOff(line);
  }
}

}  // namespace orv
