#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "review/review_row.h"
#include "views/review_view_state.h"

namespace orv {

class ReviewModel;
class ThumbnailStore;

// The lines of the active tab as a flat Qt list: album headers and songs,
// keyed by the row identity of `ReviewRow` ("h:<group key>", "t:<id>").
//
// A new list (a model push or a tab change) becomes a diff: the rows that
// are gone are removed (one removal per run), new runs are inserted, and a
// row that stays gets one `dataChanged` with only the roles whose values
// changed. Only when the rows that stay have changed their order is the
// model reset. So the list keeps its scroll position, its focus and the
// delegates of the rows it still shows.
class ReviewListModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The review window makes its one list model.")

 public:
  enum Role {
    IsHeaderRole = Qt::UserRole + 1,
    RowKeyRole,     // the row identity text
    DisplayIdRole,  // a song's display id; -1 for a header
    HeaderRole,     // a header's texts and pills (map)
    SelectedRole,   // the song is the selected one
    InAlbumRole,    // the song stands under a header
    TitleRole,      // the song's title (text)
    TitleDimRole,   // the title is drawn in the secondary colour
    SubtitleRole,   // map: the second line
    ChangeRole,     // map: the change line, write error or note
    PillRole,       // map: the state pill
    PickerRole,     // map: the match picker
    ActionRole,     // map: the primary action control
    ControlsRole,   // map: pencil and Skip
    OverridesRole,  // map: the override line
    ThumbRole,      // map: the cover thumbnail
    EditableRole,   // the song's tags can be edited
  };
  Q_ENUM(Role)

  ReviewListModel(ReviewModel& model, ReviewViewState& state, ThumbnailStore& thumbnails,
                  QObject* parent = nullptr);
  ~ReviewListModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // The list row of a song, -1 when it is not listed.
  Q_INVOKABLE int rowOfDisplay(qint64 id) const;
  const ReviewRow::Line& rowAt(int row) const { return *shown_[static_cast<std::size_t>(row)]; }

  // The roles whose values differ between two versions of one song, in the
  // same place of the list.
  static QList<int> changedTrackRoles(const ReviewDisplay& before, const ReviewDisplay& after);

 signals:
  // Scroll the list so this row shows, by the least movement.
  void scrollToRow(int row);

 private:
  void adopt();
  void rebuildIndex();
  void selectionMoved(std::optional<std::int64_t> previous);
  void journalMaybeChanged();
  QVariant trackRole(const ReviewDisplay& display, int role) const;

  ReviewModel& model_;
  ReviewViewState& state_;
  ThumbnailStore& thumbnails_;
  // The rows shown, pointing into `current_` (and, during a diff, into the
  // list before it).
  std::shared_ptr<const ReviewViewState::Lines> current_;
  std::vector<const ReviewRow::Line*> shown_;
  std::vector<std::string> keys_;  // per shown row
  std::vector<bool> grouped_;      // per shown row
  std::unordered_map<std::int64_t, int> rowOfDisplay_;
  bool journalAvailable_ = true;
};

}  // namespace orv
