#pragma once

// A review window made offscreen over a model the test writes, with fakes
// for the announcer and the link opener and a record of every callback.

#include <QDir>
#include <QQuickItem>
#include <QQuickWidget>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "views/announcer.h"
#include "views/link_opener.h"
#include "views/review_actions.h"
#include "views/review_host.h"
#include "views/review_model.h"
#include "views/review_view_state.h"

namespace orv::test {

struct RecordingAnnouncer : Announcer {
  std::vector<std::string> said;
  void announce(const std::string& text) override { said.push_back(text); }
};

struct RecordingLinks : LinkOpener {
  std::vector<std::string> opened;
  // Whether the desktop opens them.
  bool opens = true;
  bool open(const std::string& link) override {
    opened.push_back(link);
    return opens;
  }
};

// Every callback as one line: "apply 7", "pick 7 2", "dropFiles /a /b"...
inline void record(ReviewActions& a, std::vector<std::string>& calls) {
  auto row = [&calls](const char* name) {
    return [&calls, name](std::int64_t id) {
      calls.push_back(std::string(name) + " " + std::to_string(id));
    };
  };
  auto plain = [&calls](const char* name) { return [&calls, name] { calls.push_back(name); }; };
  a.onAddMusic = plain("addMusic");
  a.onScan = plain("scan");
  a.onUndo = plain("undo");
  a.onClear = plain("clear");
  a.onSyncToMusic = plain("syncToMusic");
  a.onApplyAllConfident = plain("applyAllConfident");
  a.onApply = row("apply");
  a.onSkip = row("skip");
  a.onUnskip = row("unskip");
  a.onPick = [&calls](std::int64_t id, std::int64_t index) {
    calls.push_back("pick " + std::to_string(id) + " " + std::to_string(index));
  };
  a.onAlbumOverride = row("albumOverride");
  a.onCompilationOverride = row("compilationOverride");
  a.onApplyGroup = [&calls](std::optional<std::string> key,
                            std::optional<std::vector<std::int64_t>> ids) {
    std::string line = "applyGroup " + key.value_or("(none)");
    if (ids) {
      for (std::int64_t id : *ids) line += " " + std::to_string(id);
    }
    calls.push_back(line);
  };
  a.onConsolidate = [&calls](std::string key) { calls.push_back("consolidate " + key); };
  a.onOpenInFinder = row("openInFinder");
  a.onOpenInMusic = row("openInMusic");
  a.onEditTags = row("editTags");
  a.onChooseCover = row("chooseCover");
  a.onCoverDropped = [&calls](std::int64_t id, std::string path) {
    calls.push_back("coverDropped " + std::to_string(id) + " " + path);
  };
  a.onForgetCover = row("forgetCover");
  a.onKeepCover = row("keepCover");
  a.onUseAlbumCover = row("useAlbumCover");
  a.onDropFiles = [&calls](std::vector<std::string> paths) {
    std::string line = "dropFiles";
    for (const std::string& p : paths) line += " " + p;
    calls.push_back(line);
  };
  a.onSelectRow = row("selectRow");
}

class ReviewWindow {
 public:
  explicit ReviewWindow(std::vector<ReviewDisplay> displays = {}, int width = 1100,
                        int height = 660)
      : model(std::move(displays)), host(model, ReviewHostPorts{&announcer, &links}) {
    record(host.actions(), calls);
    host.resize(width, height);
    host.show();
    (void)QTest::qWaitForWindowExposed(&host);
    settle();
  }

  // Lets the scene lay out and the thumbnails load.
  void settle() {
    for (int i = 0; i < 5; ++i) {
      QCoreApplication::processEvents();
      QTest::qWait(10);
    }
  }

  // The first item of that name in the scene (repeated and list items
  // included), or null.
  QQuickItem* find(const char* name) const {
    const QList<QQuickItem*> found = all(name);
    return found.isEmpty() ? nullptr : found.front();
  }
  // Every item of that name, walking the items as drawn.
  QList<QQuickItem*> all(const char* name) const {
    QList<QQuickItem*> out;
    collect(host.rootItem(), QString::fromLatin1(name), out);
    return out;
  }
  static void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& out) {
    if (!item) return;
    if (item->objectName() == name) out.push_back(item);
    for (QQuickItem* child : item->childItems()) collect(child, name, out);
  }

  // Saves the window as tests write it: under the build's test output.
  QImage shot(const QString& name) {
    settle();
    QImage image = host.grabContent();
    QDir().mkpath(QStringLiteral("review_shots"));
    image.save(QStringLiteral("review_shots/") + name + QStringLiteral(".png"));
    return image;
  }

  void click(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton) {
    const QPointF center = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(host.quick(), button, Qt::NoModifier, center.toPoint());
    settle();
  }

  RecordingAnnouncer announcer;
  RecordingLinks links;
  ReviewModel model;
  ReviewHost host;
  std::vector<std::string> calls;
};

}  // namespace orv::test
