/*
 * Reads files from disk, turns them into jobs and hands each batch to Music in one call.
 * pushArtFromDisk writes covers into a temporary folder and sends their paths; pushDetailsFromDisk
 * compares the tags of original and copy, then works out from Music's answer what each copy now
 * carries. A pair that cannot be read is passed over, so the rest still go through.
 */
#include "musicbridge/music_pushes.h"

#include <exception>
#include <optional>
#include <set>

#include "musicbridge/private_temp_folder.h"
#include "support/uuid.h"

namespace orv::MusicPushes {
namespace {

std::optional<TagSet> tagsOf(const TagEngine& engine, const std::string& path) {
  try {
    return engine.read(path);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The front cover among the usable pictures, or else the first of them.
const Artwork* coverToPush(const TagSet& tags) {
  const Artwork* first = nullptr;
  for (const Artwork& picture : tags.artworks) {
    if (!picture.isUsableCover()) continue;
    if (picture.pictureType == Artwork::PictureType::frontCover) return &picture;
    if (first == nullptr) first = &picture;
  }
  return first;
}

}  // namespace

std::int64_t pushArtFromDisk(const std::vector<MusicCopies::Copy>& pairs, const TagEngine& engine,
                             AppleMusicSync& music) {
  // Removed with everything in it when this function returns or unwinds.
  std::optional<PrivateTempFolder> folder = PrivateTempFolder::make(music.temporaryBase());
  if (!folder) return 0;
  std::vector<AppleMusicSync::ArtworkJob> jobs;
  for (const MusicCopies::Copy& pair : pairs) {
    const auto tags = tagsOf(engine, pair.path);
    if (!tags) continue;
    const Artwork* cover = coverToPush(*tags);
    if (cover == nullptr) continue;
    const auto image = folder->write("ov-art-" + Uuid::random() + ".img", cover->data.span());
    if (!image) continue;
    jobs.push_back({pair.persistentID, *image});
  }
  if (jobs.empty()) return 0;
  // The folder lives until this call has returned, so the image files still exist while the jobs
  // that name them are applied.
  return music.applyArtworks(jobs);
}

DetailsPushed pushDetailsFromDisk(const std::vector<MusicCopies::Copy>& pairs,
                                  const std::map<std::string, std::string>& copyPaths,
                                  const MusicCopies::CarriedMap& carried, const TagEngine& engine,
                                  AppleMusicSync& music) {
  struct Noted {
    std::string path;
    std::string persistentID;
    std::vector<std::string> held;
    std::set<std::string> carriedBefore;
    bool hadDetails = false;
  };
  std::vector<AppleMusicSync::DetailsJob> jobs;
  std::vector<Noted> noted;
  for (const MusicCopies::Copy& pair : pairs) {
    const auto copyPath = copyPaths.find(pair.persistentID);
    if (copyPath == copyPaths.end()) continue;
    const auto original = tagsOf(engine, pair.path);
    if (!original) continue;
    const auto copy = tagsOf(engine, copyPath->second);
    if (!copy) continue;
    std::set<std::string> carriedBefore = MusicCopies::carried(pair.path, carried);
    const auto details = MusicCopies::details(*original, *copy, carriedBefore);
    // The jobs of one pair stay next to each other, which lets the details script look the track
    // up once for all of them.
    for (const MusicCopies::Detail& detail : details) jobs.push_back({pair.persistentID, detail});
    // Copies without changes are noted too, so their carried fields are still reported.
    // carriedBefore can be moved because details has already used it.
    noted.push_back({pair.path, pair.persistentID, MusicCopies::heldFields(*original),
                     std::move(carriedBefore), !details.empty()});
  }
  const std::set<std::string> updated = music.applyDetails(jobs);
  DetailsPushed pushed;
  pushed.detailed = static_cast<std::int64_t>(updated.size());
  for (Noted& pair : noted) {
    // A copy that was sent nothing is absent from updated as well, so hadDetails keeps it from
    // counting as refused. A refused copy gets the union: with "artist" and "genre" carried before
    // and "artist" and "name" held now, it keeps all three. Storing just the held fields would
    // lose "genre", and a later sync could no longer clear it.
    if (pair.hadDetails && updated.count(pair.persistentID) == 0) {
      pair.carriedBefore.insert(pair.held.begin(), pair.held.end());
      pair.held.assign(pair.carriedBefore.begin(), pair.carriedBefore.end());
    }
    pushed.carried.push_back({std::move(pair.path), std::move(pair.held)});
  }
  return pushed;
}

}  // namespace orv::MusicPushes
