#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orv {

// The one way out of the review window: every user action of the root view
// and its rows ends in exactly one of these callbacks. The review controller
// sets them when it builds the window; an unset callback ignores its action.
// They are called on the interface thread only, and a row is always named by
// its display id, also when the row has since left the list.
//
// QML never calls a callback directly: it calls the forwarding methods
// below (or the view state, which decides the row's primary action, the
// selection and the drops, and then calls them).
//
// File links travel as local file paths (UTF-8); web links never reach a
// callback.
class ReviewActions : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The review window makes its one actions object.")

 public:
  using Action = std::function<void()>;
  using RowAction = std::function<void(std::int64_t id)>;

  // The header bar and the tab strip.
  Action onAddMusic;
  Action onScan;
  Action onUndo;
  Action onClear;
  Action onSyncToMusic;
  Action onApplyAllConfident;
  // The track rows, their keys and their menus.
  RowAction onApply;
  RowAction onSkip;
  RowAction onUnskip;
  std::function<void(std::int64_t id, std::int64_t index)> onPick;
  RowAction onAlbumOverride;
  RowAction onCompilationOverride;
  // A group header: its group key (absent for the group of songs outside
  // every album) and, in the To review tab, the songs it covers.
  std::function<void(std::optional<std::string> groupKey,
                     std::optional<std::vector<std::int64_t>> trackIDs)>
      onApplyGroup;
  std::function<void(std::string groupKey)> onConsolidate;
  // "Show in File Manager": reveal the row's file.
  RowAction onOpenInFinder;
  // A command of the Music application; its menu entry is shown only when
  // the window is told the Music application is reachable.
  RowAction onOpenInMusic;
  RowAction onEditTags;
  RowAction onChooseCover;
  std::function<void(std::int64_t id, std::string picturePath)> onCoverDropped;
  RowAction onForgetCover;
  RowAction onKeepCover;
  RowAction onUseAlbumCover;
  // Files dropped on the window (or on a cover that does not take them as
  // its picture), in their dropped order: paths, and the text of file: links
  // that name no file of this computer (`ReviewViewState::filePaths`).
  std::function<void(std::vector<std::string> paths)> onDropFiles;
  // The selection moved to this row, or the list came on screen with it.
  RowAction onSelectRow;

  explicit ReviewActions(QObject* parent = nullptr) : QObject(parent) {}

  // The forms QML calls. Ids are display ids.
  Q_INVOKABLE void addMusic();
  Q_INVOKABLE void scan();
  Q_INVOKABLE void undo();
  Q_INVOKABLE void clear();
  Q_INVOKABLE void syncToMusic();
  Q_INVOKABLE void applyAllConfident();
  Q_INVOKABLE void apply(qint64 id);
  Q_INVOKABLE void skip(qint64 id);
  Q_INVOKABLE void unskip(qint64 id);
  Q_INVOKABLE void pick(qint64 id, qint64 index);
  Q_INVOKABLE void albumOverride(qint64 id);
  Q_INVOKABLE void compilationOverride(qint64 id);
  // `groupKey`: a text, or null/undefined when absent; `trackIds`: a list of
  // ids, or null/undefined when absent.
  Q_INVOKABLE void applyGroup(const QVariant& groupKey, const QVariant& trackIds);
  // Does nothing for an absent (null, undefined) key.
  Q_INVOKABLE void consolidate(const QVariant& groupKey);
  Q_INVOKABLE void openInFinder(qint64 id);
  Q_INVOKABLE void openInMusic(qint64 id);
  Q_INVOKABLE void editTags(qint64 id);
  Q_INVOKABLE void chooseCover(qint64 id);
  Q_INVOKABLE void forgetCover(qint64 id);
  Q_INVOKABLE void keepCover(qint64 id);
  Q_INVOKABLE void useAlbumCover(qint64 id);

  // For the view state, which filters drops first.
  void coverDropped(std::int64_t id, const std::string& picturePath);
  void dropFiles(const std::vector<std::string>& paths);
  void selectRow(std::int64_t id);
};

}  // namespace orv
