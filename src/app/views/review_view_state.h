#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "review/review_display.h"
#include "review/review_filter.h"
#include "review/review_row.h"

namespace orv {

class Announcer;
class ReviewActions;
class ReviewModel;

// What the review window remembers of its own while it shows the model: the
// active tab, the selected row and the row to scroll to, and whether files
// are dragged over it. It also answers what the window shows from the
// model's rows (the rows of the active tab, the four counts, the key
// legend) and decides the row actions that depend on a row's state (the
// primary action, drops on a cover). Keys reach it through `handleKey`.
//
// The selection names at most one song row by its display id and survives
// every model push, also when its row leaves the list: the highlight then
// shows on no row, and the keys still act on `selectedDisplay()`.
//
// Signals, in the order a tab change emits them: `activeTabChanged`, then
// (through the reseeding) `selectionChanged` and `scrollRequested`. Every
// change of the selection to a row calls the `onSelectRow` callback once.
class ReviewViewState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The review window makes its one view state.")
  Q_PROPERTY(int activeTab READ activeTabIndex NOTIFY activeTabChanged)
  Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
  Q_PROPERTY(qint64 selectedId READ selectedIdValue NOTIFY selectionChanged)
  Q_PROPERTY(int allCount READ allCount NOTIFY countsChanged)
  Q_PROPERTY(int reviewCount READ reviewCount NOTIFY countsChanged)
  Q_PROPERTY(int confidentCount READ confidentCount NOTIFY countsChanged)
  Q_PROPERTY(int failedCount READ failedCount NOTIFY countsChanged)
  Q_PROPERTY(int applyAllCount READ applyAllCount NOTIFY countsChanged)
  Q_PROPERTY(bool listEmpty READ listEmpty NOTIFY rowsChanged)
  Q_PROPERTY(QString legendText READ legendText NOTIFY rowsChanged)
  Q_PROPERTY(QString legendSpoken READ legendSpoken NOTIFY rowsChanged)
  Q_PROPERTY(bool dropTargeted READ dropTargeted WRITE setDropTargeted NOTIFY dropTargetedChanged)
  Q_PROPERTY(bool listFocused READ listFocused NOTIFY listFocusedChanged)

 public:
  // The counts of the tab strip, each over all of the model's rows.
  struct Counts {
    int all = 0;
    int review = 0;
    int confident = 0;
    int failed = 0;
    int applyAll = 0;
    friend bool operator==(const Counts&, const Counts&) = default;
  };

  static constexpr std::string_view legendKeys =
      "\u2191\u2193 move   \u00B7   \u23CE apply   \u00B7   [ ] change match   \u00B7   x skip"
      "   \u00B7   e edit tags   \u00B7   right-click for cover, File Manager";
  static constexpr std::string_view legendKeysSpoken =
      "Keys: up and down arrows move between songs, Return applies, left and right brackets "
      "change the match, x skips, e edits the tags, right-click to choose a cover or show the "
      "song in the file manager";
  static constexpr std::string_view legendCaughtUp = "All caught up - nothing left to review";

  // The tab starts on To review when a row of the model needs review (and
  // is neither failed nor possibly not music), else on All.
  ReviewViewState(ReviewModel& model, ReviewActions& actions, Announcer& announcer,
                  QObject* parent = nullptr);

  const ReviewModel& model() const { return model_; }
  ReviewActions& actions() { return actions_; }

  ReviewFilter activeTab() const { return activeTab_; }
  std::optional<std::int64_t> selectedID() const { return selectedID_; }
  std::optional<std::int64_t> scrollTarget() const { return scrollTarget_; }
  // The model's row with the selected id, looked up among all rows.
  const ReviewDisplay* selectedDisplay() const;
  const ReviewDisplay* display(std::int64_t id) const;
  const Counts& counts() const { return counts_; }

  // The lines of the active tab, pointing into the model's rows they keep
  // alive. A new list replaces them; they never change.
  struct Lines {
    std::shared_ptr<const ReviewDisplayList> displays;
    std::vector<ReviewRow::Line> lines;
    std::vector<bool> grouped;  // per line: a song under a header
  };
  // The lines of the active tab and the song ids among them, in list order.
  const std::vector<ReviewRow::Line>& rows() const { return rows_->lines; }
  std::shared_ptr<const Lines> sharedRows() const { return rows_; }
  const std::vector<std::int64_t>& selectableIDs() const { return selectableIDs_; }
  bool isGrouped(std::int64_t id) const;

  // Makes `tab` active and brings the selection into it; nothing when it
  // already is.
  void select(ReviewFilter tab);
  // Keeps a selection that is a song of the active tab; else selects (and
  // scrolls to) the tab's first song, or clears both when it has none.
  void reseedSelection();
  // A click on a song row: selects it without scrolling.
  void clickRow(std::int64_t id);
  // The selection and the scroll target, as the keys move them; the same
  // value again changes nothing.
  void setSelectedID(std::optional<std::int64_t> id);
  void setScrollTarget(std::optional<std::int64_t> id);

  // The key map: answers whether the press was taken. `key` is a Qt::Key,
  // `text` the typed characters with Shift applied.
  bool handleKey(int key, Qt::KeyboardModifiers modifiers, const QString& text);
  // Moves the selection by +1 or -1 within the active tab, without
  // wrapping; with no selection in the tab, selects the tab's first song.
  void moveSelection(int step);
  // Selects the tab's first or last song (clears the selection when it has
  // none) and scrolls to it.
  void jumpTo(bool last);
  // Asks for the next (+1) or previous (-1) match of the selected row,
  // wrapping around.
  void cyclePick(int step);
  // The row's main command: nothing for an applied row, Unskip for a
  // skipped one, Skip (Dismiss) for a failed or possibly-not-music one,
  // Apply when it can be applied.
  void primaryAction(const ReviewDisplay& display);

  // Links dropped on a song's cover: one picture of this computer on a row
  // whose tags can be edited becomes its cover; other files are added as
  // music; links that are not files are ignored. Answers whether the drop
  // was taken.
  bool dropOnCover(std::int64_t id, const QList<QUrl>& links);
  // Links dropped on the window: the files are added as music.
  bool dropOnWindow(const QList<QUrl>& links);
  // Links dragged over the window: the drop outline lights only when file
  // links are among them.
  void dragEntered(const QList<QUrl>& links);
  // The selected song's context menu, asked for from the keyboard (the Menu
  // key, Shift+F10); false with no selection.
  bool requestContextMenu();

  // QML's forms.
  Q_INVOKABLE bool handleKey(int key, int modifiers, const QString& text);
  Q_INVOKABLE void selectTab(int tab);
  Q_INVOKABLE void click(qint64 id);
  Q_INVOKABLE void primaryAction(qint64 id);
  Q_INVOKABLE bool dropOnCover(qint64 id, const QVariant& links);
  Q_INVOKABLE bool dropOnWindow(const QVariant& links);
  Q_INVOKABLE void dragEntered(const QVariant& links);
  // The list area came on screen: it holds the keyboard focus, and the
  // selected row, if any, is announced to the controller again.
  Q_INVOKABLE void listCameOnScreen();

  int activeTabIndex() const { return static_cast<int>(activeTab_.value()); }
  bool hasSelection() const { return selectedID_.has_value(); }
  qint64 selectedIdValue() const { return selectedID_.value_or(-1); }
  int allCount() const { return counts_.all; }
  int reviewCount() const { return counts_.review; }
  int confidentCount() const { return counts_.confident; }
  int failedCount() const { return counts_.failed; }
  int applyAllCount() const { return counts_.applyAll; }
  bool listEmpty() const { return rows_->lines.empty(); }
  QString legendText() const;
  QString legendSpoken() const;
  bool dropTargeted() const { return dropTargeted_; }
  void setDropTargeted(bool targeted);
  bool listFocused() const { return listFocused_; }

  // The counts of a list of rows.
  static Counts countsOf(const ReviewDisplayList& displays);
  // The tab a window opens on for these rows.
  static ReviewFilter initialTab(const ReviewDisplayList& displays);
  // The files among dropped links, in order: the paths of this computer's,
  // as the bytes of their names, and the text of the file: links that name
  // none (`FileLink::refusal`), which the list tells as not added.
  static std::vector<std::string> filePaths(const QList<QUrl>& links);

 signals:
  void activeTabChanged();
  // The selected id changed (from `previous`, which may be absent).
  void selectionChanged(std::optional<std::int64_t> previous);
  // Scroll the list so this song shows, by the least movement.
  void scrollRequested(std::int64_t id);
  void countsChanged();
  // The lines of the active tab were rebuilt (after a push or a tab change).
  void rowsChanged();
  void dropTargetedChanged();
  void listFocusedChanged();
  // Show this song's context menu at its row (the view knows where it is).
  void contextMenuRequested(qint64 id);

 private:
  void rebuildRows();
  void announceSelection();

  ReviewModel& model_;
  ReviewActions& actions_;
  Announcer& announcer_;
  ReviewFilter activeTab_;
  std::optional<std::int64_t> selectedID_;
  std::optional<std::int64_t> scrollTarget_;
  bool dropTargeted_ = false;
  bool listFocused_ = false;
  Counts counts_;
  std::shared_ptr<const Lines> rows_;
  std::vector<std::int64_t> selectableIDs_;
  std::vector<std::int64_t> groupedIDs_;                        // sorted
  std::unordered_map<std::int64_t, std::size_t> displayIndex_;  // first row of each id
};

}  // namespace orv
