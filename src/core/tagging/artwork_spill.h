#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "model/artwork.h"

// Backs the bytes of large pictures by read-only memory-mapped files in a
// per-process cache folder (Orvellion/ArtSpill/<pid> under the user's cache
// folder), so that the pictures of a long review list do not live in the
// process's own memory. Nothing here raises: every failure leaves the picture
// as it was.
namespace orv::ArtworkSpill {

// Pictures of at least this many bytes are spilled.
inline constexpr std::size_t minimumBytes = 65536;

// The same picture backed by its spill file, or the picture unchanged.
Artwork spill(const Artwork& artwork);
// Each picture as above, same length and order.
std::vector<Artwork> spill(const std::vector<Artwork>& artworks);

// Removes the folders of processes that no longer run (at launch).
void sweepStale();
// Removes this process's folder (when the application quits).
void removeOwnFolder();

// The folder Orvellion/ArtSpill under the cache folder, or none when no
// cache folder is known.
std::optional<std::string> rootFolder();

// Puts the spill folders under `cacheFolder` in place of the user's cache
// folder ($XDG_CACHE_HOME or ~/.cache); none goes back to the user's. The
// process's folder is made again on the next spill. Meant for tests.
void setCacheFolder(std::optional<std::string> cacheFolder);

}  // namespace orv::ArtworkSpill
