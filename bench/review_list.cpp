// The review list at 10,000 rows (2,000 album headers and 8,000 songs),
// drawn offscreen with the software renderer in a 1100 by 660 window: the
// first frame, a push with one row changed, a push with every row changed,
// and one page of scrolling. Each figure includes one rendered frame.
#include <benchmark/benchmark.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QApplication>
#include <QQuickItem>
#include <QQuickWidget>
#include <cstdlib>

#include "views/announcer.h"
#include "views/review_host.h"
#include "views/review_model.h"

// Measures how long the review list takes to absorb a change and draw it. Each benchmark gets a
// model with a host over it, makes one change inside the timed loop and calls grabContent to force
// a frame. Benchmarks that build their Window before the loop leave its setup out of the figure.
// The two push benchmarks edit their own list and hand a fresh copy to setDisplays. No widget may
// exist before main has set the Qt variables and created the QApplication.
Q_IMPORT_QML_PLUGIN(ReviewPlugin)

namespace orv {
namespace {

struct Silent : Announcer {
  void announce(const std::string&) override {}
};

// Ids run on across albums from 1, so index i holds id i + 1. With four songs an album, index 5000
// is id 5001, the first song of "Album 1250" (5000 / 4).
std::vector<ReviewDisplay> rows(int albums, int perAlbum) {
  std::vector<ReviewDisplay> out;
  std::int64_t id = 1;
  for (int a = 0; a < albums; ++a) {
    const std::string album = "Album " + std::to_string(a);
    for (int s = 0; s < perAlbum; ++s, ++id) {
      ReviewDisplay d{.id = id,
                      .title = "Song " + std::to_string(id),
                      .artist = "Artist " + std::to_string(a),
                      .album = album,
                      .state = ReviewMatchState::confident};
      d.year = "2019";
      d.groupKey = album;
      d.groupTitle = album;
      // The Track change has to stay first: PushEveryRowChanged rewrites changes[0].
      d.changes = {ReviewFieldChange(id, "Track", "- none -", std::to_string(s + 1), false, false),
                   ReviewFieldChange(id, "Album", "Old Name", album, false, false)};
      d.candidates = {{0, album + " · 2019"}, {1, album + " (Deluxe) · 2020"}};
      d.canApply = true;
      d.eligibleForGlobalApplyAll = true;
      out.push_back(std::move(d));
    }
  }
  return out;
}

struct Window {
  Window() : model(rows(2000, 4)), host(model, ReviewHostPorts{&silent, nullptr}) {
    host.resize(1100, 660);
    host.show();
    QCoreApplication::processEvents();
    // Draws once so that later frames start from a shown, filled window. FirstFrame builds its
    // Window inside the timed loop, so there this work counts.
    host.grabContent();
  }
  // Searches all descendants of the root and returns the first named "list", or null. The callers
  // use the result directly, so the QML has to keep that objectName.
  QQuickItem* list() {
    for (QQuickItem* item : host.rootItem()->findChildren<QQuickItem*>()) {
      if (item->objectName() == QLatin1String("list")) return item;
    }
    return nullptr;
  }
  // Members are built in this order and destroyed in reverse. The host is built from the model and
  // holds the address of silent, so it must come last.
  Silent silent;
  ReviewModel model;
  ReviewHost host;
};

void FirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    Window window;
    benchmark::DoNotOptimize(window.host.grabContent());
  }
}
BENCHMARK(FirstFrame)->Unit(benchmark::kMillisecond)->Iterations(4);

// The frame in which the first rows appear in a window that listed none: the
// rows' views are made then.
void FirstRowsFrame(benchmark::State& state) {
  const std::vector<ReviewDisplay> all = rows(2000, 4);
  for (auto _ : state) {
    state.PauseTiming();
    Silent silent;
    ReviewModel model;
    ReviewHost host(model, ReviewHostPorts{&silent, nullptr});
    host.resize(1100, 660);
    host.show();
    QCoreApplication::processEvents();
    // The empty window is drawn while the clock is stopped, which leaves setDisplays with 8,000
    // songs and the following frame to be timed.
    host.grabContent();
    state.ResumeTiming();
    model.setDisplays(all);
    benchmark::DoNotOptimize(host.grabContent());
  }
}
BENCHMARK(FirstRowsFrame)->Unit(benchmark::kMillisecond)->Iterations(8);

void PushOneRowChanged(benchmark::State& state) {
  Window window;
  std::vector<ReviewDisplay> next = window.model.displays().copies();
  int n = 0;
  for (auto _ : state) {
    // The controller builds the new list; the view's part starts at the push.
    state.PauseTiming();
    QCoreApplication::processEvents();
    // The counter gives a new title in each pass ("Changed 1", "Changed 2"); a fixed title would
    // push an unchanged list from the second pass on.
    next[5000].title = "Changed " + std::to_string(++n);
    // The copy is made off the clock, and next stays intact for the following pass when pushed is
    // moved away.
    std::vector<ReviewDisplay> pushed = next;
    state.ResumeTiming();
    window.model.setDisplays(std::move(pushed));
    benchmark::DoNotOptimize(window.host.grabContent());
  }
}
BENCHMARK(PushOneRowChanged)->Unit(benchmark::kMillisecond)->Iterations(20);

void PushEveryRowChanged(benchmark::State& state) {
  Window window;
  std::vector<ReviewDisplay> next = window.model.displays().copies();
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QCoreApplication::processEvents();
    ++n;
    for (ReviewDisplay& d : next) d.changes[0].newValue = std::to_string(n);
    std::vector<ReviewDisplay> pushed = next;
    state.ResumeTiming();
    window.model.setDisplays(std::move(pushed));
    benchmark::DoNotOptimize(window.host.grabContent());
  }
}
BENCHMARK(PushEveryRowChanged)->Unit(benchmark::kMillisecond)->Iterations(4);

void ScrollOnePage(benchmark::State& state) {
  Window window;
  QQuickItem* list = window.list();
  double y = 0;
  for (auto _ : state) {
    // The offset grows by one visible height a pass and never wraps: 40 passes end 40 heights
    // down, so more iterations need enough rows below.
    y += list->height();
    list->setProperty("contentY", y);
    benchmark::DoNotOptimize(window.host.grabContent());
  }
}
BENCHMARK(ScrollOnePage)->Unit(benchmark::kMillisecond)->Iterations(40);

// A frame with nothing changed, for comparison: the drawing alone.
void FrameUnchanged(benchmark::State& state) {
  Window window;
  QQuickItem* list = window.list();
  for (auto _ : state) {
    list->update();
    benchmark::DoNotOptimize(window.host.grabContent());
  }
}
BENCHMARK(FrameUnchanged)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
}  // namespace orv

int main(int argc, char** argv) {
  // The final 0 keeps a value already set in the environment, so another platform or renderer can
  // be chosen from outside. Both calls must precede the QApplication, which loads the platform
  // plugin.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QT_QUICK_BACKEND", "software", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
