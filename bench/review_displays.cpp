// The review controller's rows at 10,000 songs (2,500 albums of four, each
// looked up, with changes, two matches and a found cover per album): a full
// build with every album given its cover, and the pushes of the row cache,
// the first one and one after a single song changed. Each figure includes
// handing the rows to the review model.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <memory>

#include "controller/album_consolidation.h"
#include "controller/review_display_cache.h"
#include "controller/review_displays.h"
#include "controller/review_item.h"
#include "controller/review_row_labels.h"
#include "views/review_model.h"

namespace orv {
namespace {

Artwork cover(int hue) {
  QImage image(64, 64, QImage::Format_RGB32);
  image.fill(QColor::fromHsv(hue % 360, 200, 200));
  QPainter painter(&image);
  painter.fillRect(QRectF(0, 0, 20 + hue % 30, 64), Qt::black);
  painter.end();
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return Artwork(Bytes(out.constData(), static_cast<std::size_t>(out.size())),
                 Artwork::PictureType::frontCover);
}

struct Library {
  Library(int albums, int perAlbum) {
    std::int64_t id = 1;
    for (int a = 0; a < albums; ++a) {
      const std::string album = "Album " + std::to_string(a);
      const std::string artist = "Artist " + std::to_string(a % 300);
      const Artwork art = cover(a);
      for (int s = 0; s < perAlbum; ++s, ++id) {
        auto item = std::make_unique<ReviewItem>("/music/" + std::to_string(id) + ".mp3",
                                                 static_cast<int>(id));
        item->status = ReviewItem::Status::ready;
        item->current.title = "song " + std::to_string(id);
        item->current.artist = artist;
        item->proposed = item->current;
        item->proposed.title = "Song " + std::to_string(id);
        item->proposed.album = album;
        item->proposed.trackNumber = s + 1;
        item->proposed.trackTotal = perAlbum;
        item->diff = TagDiff::between(item->current, item->proposed);
        Candidate c;
        c.recordingID = "rec-" + std::to_string(id);
        c.title = item->proposed.title;
        c.artistCredit = artist;
        c.artists = {artist};
        c.releaseGroupTitle = album;
        c.matchSource = Candidate::MatchSource::fingerprint;
        c.sources = 3;
        Candidate other = c;
        other.recordingID += "-live";
        other.releaseGroupTitle = album + " (Live)";
        item->options = {{c, 0.95, std::nullopt}, {other, 0.7, std::nullopt}};
        item->verdict = {c, true, 0.95, 0.3};
        item->artwork = art;
        item->artworkFetchStarted = true;
        item->artworkSearchEnded = true;
        item->groupKey = album + "\x1F" + artist;
        item->groupTitle = album;
        items.push_back(std::move(item));
      }
    }
    for (const auto& item : items) pointers.push_back(item.get());
    facts.journalOpen = true;
    // As the window asks it: whether consolidating a group would change it.
    facts.consolidationWouldChange = [](const std::string& key,
                                        const std::vector<ReviewItem*>& rows) {
      return AlbumConsolidation::wouldChange(rows, key, ReviewRowLabels::landsOnOwnArtistsAlbum);
    };
  }
  std::vector<std::unique_ptr<ReviewItem>> items;
  std::vector<ReviewItem*> pointers;
  ReviewListFacts facts;
  AlbumCoverCopies copies;
  ReviewModel model;
};

// Every row built from scratch, every album aligned.
void FullBuildAndPush(benchmark::State& state) {
  Library library(2500, 4);
  for (auto _ : state) {
    library.model.setDisplays(
        ReviewDisplays::makeReviewDisplays(library.pointers, library.facts, library.copies));
  }
}
BENCHMARK(FullBuildAndPush)->Unit(benchmark::kMillisecond)->Iterations(10);

// The row cache's first push: the same work as a full build, plus keeping it.
void CacheFirstPush(benchmark::State& state) {
  Library library(2500, 4);
  for (auto _ : state) {
    ReviewDisplayCache cache;
    library.model.setDisplays(cache.build(library.pointers, library.facts, library.copies));
  }
}
BENCHMARK(CacheFirstPush)->Unit(benchmark::kMillisecond)->Iterations(10);

// One song changed since the last push.
void CachePushOneChanged(benchmark::State& state) {
  Library library(2500, 4);
  ReviewDisplayCache cache;
  library.model.setDisplays(cache.build(library.pointers, library.facts, library.copies));
  int n = 0;
  for (auto _ : state) {
    ReviewItem& item = *library.items[5000];
    item.proposed.title = "Changed " + std::to_string(++n);
    item.diff = TagDiff::between(item.current, item.proposed);
    cache.markChanged(item.id);
    library.model.setDisplays(cache.build(library.pointers, library.facts, library.copies));
  }
}
BENCHMARK(CachePushOneChanged)->Unit(benchmark::kMillisecond)->Iterations(50);

// Nothing changed: the floor of a push through the cache.
void CachePushUnchanged(benchmark::State& state) {
  Library library(2500, 4);
  ReviewDisplayCache cache;
  library.model.setDisplays(cache.build(library.pointers, library.facts, library.copies));
  for (auto _ : state) {
    library.model.setDisplays(cache.build(library.pointers, library.facts, library.copies));
  }
}
BENCHMARK(CachePushUnchanged)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
}  // namespace orv

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
