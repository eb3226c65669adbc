/*
 * Lays a chosen candidate's values over a copy of the file's tags, so a field that no step writes
 * keeps the file's value. The order of the steps carries meaning: the album is settled before the
 * disc text is dealt with, and the date step reads the album that results. Normalisation runs
 * last, over everything written before it.
 */
#include "albums/candidate_tag_merge.h"

#include "albums/album_artist_normalization.h"
#include "matching/candidate_to_tag_set.h"
#include "musicbrainz/musicbrainz_style.h"
#include "support/text.h"
#include "textkeys/album_disc_text.h"
#include "textkeys/featured_artist.h"

namespace orv::CandidateToTagSet {

bool isPlaceholderAlbum(const std::string& trimmedAlbum) {
  const std::string lowered = text::lowercased(trimmedAlbum);
  return lowered == "unknown" || lowered == "unknown album";
}

namespace {

// The text to write over `currentText`: for a candidate of the offline
// catalogue, the file's own spelling when it has the same words.
std::string spelled(const Candidate& candidate, const std::string& newText,
                    const std::optional<std::string>& currentText) {
  // Only IDs with this prefix go on to the word comparison; for other candidates the file's
  // spelling has no say.
  if (!candidate.recordingID.starts_with(kLookupIDPrefix)) return newText;
  const std::optional<std::string> own = text::trimmedNonEmpty(currentText);
  if (own && MusicBrainzStyle::words(*own) == MusicBrainzStyle::words(newText)) return *own;
  return newText;
}

}  // namespace

TagSet merge(const Candidate& candidate, const TagSet& current,
             const CompilationDetection::Decision& decision, bool overwriteAlbum) {
  TagSet proposed = current;

  std::optional<std::string> titleText = candidate.title;
  if (candidate.isVideo == true) titleText = videoSongTitle(titleText);
  titleText = songTitle(titleText);
  const FeaturedArtist::TitleAndArtist credited =
      FeaturedArtist::appleStyle(titleText, candidate.artistCredit);
  // An absent credited text leaves the file's own value in place instead of erasing it.
  if (credited.title) proposed.title = spelled(candidate, *credited.title, current.title);
  if (credited.artist) proposed.artist = spelled(candidate, *credited.artist, current.artist);

  if (const auto album = text::trimmedNonEmpty(candidate.releaseGroupTitle)) {
    const std::optional<std::string> currentAlbum = text::trimmedNonEmpty(current.album);
    // With `overwriteAlbum` false, a file album "Unknown Album" gives way to the candidate's,
    // while "Live" stays.
    if (!currentAlbum || overwriteAlbum || isPlaceholderAlbum(*currentAlbum)) {
      proposed.album = spelled(candidate, *album, current.album);
    }
  }

  proposed = AlbumDiscText::movingDiscText(current, proposed);

  if (const auto date = movedAlbumDate(candidate, current, proposed.album)) {
    proposed.releaseDate = date;
    proposed.year = TagNormalization::year(date);
  }

  if (decision.isCompilation) proposed.compilation = true;

  // The decision's album artist wins; the respelling starts from the file's own value and is tried
  // only when the decision names none.
  if (const auto albumArtist = text::trimmedNonEmpty(decision.albumArtist)) {
    proposed.albumArtist = albumArtist;
  } else if (const auto respelled = AlbumArtistNormalization::respelledAlbumArtist(
                 current.albumArtist, candidate.artistCredit, candidate.artists)) {
    proposed.albumArtist = respelled;
  }

  return TagNormalization::normalized(proposed);
}

}  // namespace orv::CandidateToTagSet
