#include "views/review_list_model.h"

#include <QTimer>
#include <algorithm>
#include <unordered_set>

#include "views/review_model.h"
#include "views/review_row_roles.h"
#include "views/review_view_state.h"
#include "views/thumbnail_store.h"

namespace orv {
namespace {

constexpr int kTrackRoles[] = {
    ReviewListModel::TitleRole,  ReviewListModel::TitleDimRole, ReviewListModel::SubtitleRole,
    ReviewListModel::ChangeRole, ReviewListModel::PillRole,     ReviewListModel::PickerRole,
    ReviewListModel::ActionRole, ReviewListModel::ControlsRole, ReviewListModel::OverridesRole,
    ReviewListModel::ThumbRole,  ReviewListModel::EditableRole,
};

// The pictures' names of every row, kept registered while rows hold them.
std::unordered_set<std::string> pictureNames(const ReviewDisplayList& displays) {
  std::unordered_set<std::string> names;
  for (const ReviewDisplay& d : displays) {
    if (d.artworkPNG) names.insert(ThumbnailStore::nameFor(*d.artworkPNG, d.artworkKey));
    if (d.currentArtworkPNG) {
      names.insert(ThumbnailStore::nameFor(*d.currentArtworkPNG, d.currentArtworkKey));
    }
  }
  return names;
}

// The roles whose values differ, found by computing them: only for rows
// that changed, so the cost follows the changes.
QVariant pureTrackRole(const ReviewDisplay& d, int role) {
  switch (role) {
    case ReviewListModel::TitleRole:
      return RowRoles::title(d);
    case ReviewListModel::TitleDimRole:
      return RowRoles::titleDim(d);
    case ReviewListModel::SubtitleRole:
      return QVariant::fromValue(RowRoles::subtitle(d));
    case ReviewListModel::ChangeRole:
      return QVariant::fromValue(RowRoles::change(d));
    case ReviewListModel::PillRole:
      return QVariant::fromValue(RowRoles::pill(d));
    case ReviewListModel::PickerRole:
      return QVariant::fromValue(RowRoles::picker(d));
    case ReviewListModel::ActionRole:
      return QVariant::fromValue(RowRoles::action(d));
    case ReviewListModel::ControlsRole:
      return QVariant::fromValue(RowRoles::controls(d));
    case ReviewListModel::OverridesRole:
      return QVariant::fromValue(RowRoles::overrides(d));
    case ReviewListModel::EditableRole:
      return RowRoles::editable(d);
    default:
      return {};
  }
}

bool picturesDiffer(const ReviewDisplay& a, const ReviewDisplay& b) {
  return a.artworkPNG != b.artworkPNG || a.currentArtworkPNG != b.currentArtworkPNG ||
         a.artworkKey != b.artworkKey || a.currentArtworkKey != b.currentArtworkKey ||
         a.replacesCover != b.replacesCover || a.isChosenCover != b.isChosenCover;
}

}  // namespace

ReviewListModel::ReviewListModel(ReviewModel& model, ReviewViewState& state,
                                 ThumbnailStore& thumbnails, QObject* parent)
    : QAbstractListModel(parent),
      model_(model),
      state_(state),
      thumbnails_(thumbnails),
      journalAvailable_(model.journalAvailable()) {
  current_ = state_.sharedRows();
  for (const ReviewRow::Line& row : current_->lines) {
    shown_.push_back(&row);
    keys_.push_back(row.id());
  }
  grouped_ = current_->grouped;
  rebuildIndex();
  thumbnails_.retainOnly(pictureNames(model_.displays()));
  connect(&state_, &ReviewViewState::rowsChanged, this, [this] { adopt(); });
  connect(&state_, &ReviewViewState::selectionChanged, this,
          [this](std::optional<std::int64_t> previous) { selectionMoved(previous); });
  connect(&state_, &ReviewViewState::scrollRequested, this, [this](std::int64_t id) {
    if (const int row = rowOfDisplay(id); row >= 0) emit scrollToRow(row);
  });
  connect(&model_, &ReviewModel::changed, this, [this] { journalMaybeChanged(); });
}

ReviewListModel::~ReviewListModel() = default;

int ReviewListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

QHash<int, QByteArray> ReviewListModel::roleNames() const {
  return {
      {IsHeaderRole, "isHeader"}, {RowKeyRole, "rowKey"},     {DisplayIdRole, "displayId"},
      {HeaderRole, "header"},     {SelectedRole, "selected"}, {InAlbumRole, "inAlbum"},
      {TitleRole, "title"},       {TitleDimRole, "titleDim"}, {SubtitleRole, "subtitle"},
      {ChangeRole, "change"},     {PillRole, "pill"},         {PickerRole, "picker"},
      {ActionRole, "action"},     {ControlsRole, "controls"}, {OverridesRole, "overrides"},
      {ThumbRole, "thumb"},       {EditableRole, "editable"},
  };
}

Qt::ItemFlags ReviewListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Headers can never be selected.
  if (rowAt(index.row()).header) return Qt::ItemIsEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant ReviewListModel::trackRole(const ReviewDisplay& d, int role) const {
  if (role == ThumbRole) return QVariant::fromValue(RowRoles::thumb(d, thumbnails_));
  return pureTrackRole(d, role);
}

QVariant ReviewListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
  const auto row = static_cast<std::size_t>(index.row());
  const ReviewRow::Line& line = *shown_[row];
  const ReviewHeader* header = line.header ? &*line.header : nullptr;
  const ReviewDisplay* track = line.track;
  switch (role) {
    case IsHeaderRole:
      return header != nullptr;
    case RowKeyRole:
      return QString::fromStdString(keys_[row]);
    case DisplayIdRole:
      return QVariant::fromValue<qint64>(track ? track->id : -1);
    case HeaderRole:
      return header ? QVariant::fromValue(RowRoles::header(*header, model_.journalAvailable()))
                    : QVariant();
    case SelectedRole:
      return track && state_.selectedID() == track->id;
    case InAlbumRole:
      return bool(grouped_[row]);
    case Qt::DisplayRole:
      if (track) return RowRoles::title(*track);
      return header ? QVariant(RowRoles::header(*header, true).title) : QVariant();
    default:
      return track ? trackRole(*track, role) : QVariant();
  }
}

int ReviewListModel::rowOfDisplay(qint64 id) const {
  const auto found = rowOfDisplay_.find(id);
  return found == rowOfDisplay_.end() ? -1 : found->second;
}

void ReviewListModel::rebuildIndex() {
  rowOfDisplay_.clear();
  rowOfDisplay_.reserve(shown_.size());
  for (std::size_t i = 0; i < shown_.size(); ++i) {
    if (const ReviewDisplay* d = shown_[i]->track) {
      rowOfDisplay_.try_emplace(d->id, static_cast<int>(i));
    }
  }
}

QList<int> ReviewListModel::changedTrackRoles(const ReviewDisplay& before,
                                              const ReviewDisplay& after) {
  QList<int> roles;
  if (before == after) return roles;
  for (int role : kTrackRoles) {
    if (role == ThumbRole) {
      if (picturesDiffer(before, after)) roles.push_back(role);
    } else if (pureTrackRole(before, role) != pureTrackRole(after, role)) {
      roles.push_back(role);
    }
  }
  return roles;
}

void ReviewListModel::adopt() {
  std::shared_ptr<const ReviewViewState::Lines> next = state_.sharedRows();
  if (next == current_) return;
  // The rows before stay alive until the diff is told.
  const std::shared_ptr<const ReviewViewState::Lines> previous = current_;
  const std::vector<ReviewRow::Line>& lines = next->lines;
  std::vector<std::string> nextKeys;
  nextKeys.reserve(lines.size());
  for (const ReviewRow::Line& line : lines) nextKeys.push_back(line.id());
  std::vector<bool> nextGrouped = next->grouped;

  std::unordered_map<std::string_view, std::size_t> nextIndex;
  nextIndex.reserve(lines.size());
  for (std::size_t i = 0; i < nextKeys.size(); ++i) nextIndex.try_emplace(nextKeys[i], i);

  // The rows that stay must keep their order; otherwise start over.
  std::vector<std::ptrdiff_t> staysAt(keys_.size(), -1);
  std::ptrdiff_t lastStay = -1;
  bool ordered = true;
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    const auto found = nextIndex.find(keys_[i]);
    if (found == nextIndex.end()) continue;
    staysAt[i] = static_cast<std::ptrdiff_t>(found->second);
    if (staysAt[i] <= lastStay) ordered = false;
    lastStay = staysAt[i];
  }

  const auto takeNext = [&] {
    shown_.clear();
    for (const ReviewRow::Line& line : lines) shown_.push_back(&line);
    keys_ = std::move(nextKeys);
    grouped_ = std::move(nextGrouped);
    current_ = std::move(next);
    rebuildIndex();
  };

  if (!ordered) {
    beginResetModel();
    takeNext();
    endResetModel();
  } else {
    const std::vector<const ReviewRow::Line*> before = shown_;
    const std::vector<bool> groupedBefore = grouped_;
    // 1. Remove the runs that are gone, last run first.
    std::size_t end = keys_.size();
    while (end > 0) {
      if (staysAt[end - 1] >= 0) {
        --end;
        continue;
      }
      std::size_t begin = end - 1;
      while (begin > 0 && staysAt[begin - 1] < 0) --begin;
      beginRemoveRows({}, static_cast<int>(begin), static_cast<int>(end - 1));
      shown_.erase(shown_.begin() + static_cast<std::ptrdiff_t>(begin),
                   shown_.begin() + static_cast<std::ptrdiff_t>(end));
      keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(begin),
                  keys_.begin() + static_cast<std::ptrdiff_t>(end));
      grouped_.erase(grouped_.begin() + static_cast<std::ptrdiff_t>(begin),
                     grouped_.begin() + static_cast<std::ptrdiff_t>(end));
      endRemoveRows();
      end = begin;
    }
    // The survivors in order, with their places before.
    std::vector<std::size_t> survivorsBefore;
    for (std::size_t i = 0; i < staysAt.size(); ++i) {
      if (staysAt[i] >= 0) survivorsBefore.push_back(i);
    }
    // 2. Insert the new runs, first run first; survivors now point at the
    // new rows.
    std::vector<bool> isNew(lines.size(), true);
    for (std::size_t i : survivorsBefore) isNew[static_cast<std::size_t>(staysAt[i])] = false;
    std::size_t at = 0;
    while (at < lines.size()) {
      if (!isNew[at]) {
        shown_[at] = &lines[at];
        ++at;
        continue;
      }
      std::size_t stop = at;
      while (stop < lines.size() && isNew[stop]) ++stop;
      beginInsertRows({}, static_cast<int>(at), static_cast<int>(stop - 1));
      for (std::size_t i = at; i < stop; ++i) {
        shown_.insert(shown_.begin() + static_cast<std::ptrdiff_t>(i), &lines[i]);
        keys_.insert(keys_.begin() + static_cast<std::ptrdiff_t>(i), nextKeys[i]);
        grouped_.insert(grouped_.begin() + static_cast<std::ptrdiff_t>(i), nextGrouped[i]);
      }
      endInsertRows();
      at = stop;
    }
    keys_ = nextKeys;
    grouped_ = nextGrouped;
    current_ = std::move(next);
    rebuildIndex();
    // 3. Tell what changed in the rows that stayed.
    for (std::size_t i : survivorsBefore) {
      const auto now = static_cast<std::size_t>(staysAt[i]);
      const ReviewRow::Line& was = *before[i];
      const ReviewRow::Line& is = lines[now];
      QList<int> roles;
      if (is.header) {
        if (!(*was.header == *is.header)) roles.push_back(HeaderRole);
      } else if (was.track != is.track) {
        roles = changedTrackRoles(*was.track, *is.track);
      }
      if (groupedBefore[i] != grouped_[now]) roles.push_back(InAlbumRole);
      if (!roles.isEmpty()) {
        const QModelIndex index = this->index(static_cast<int>(now));
        emit dataChanged(index, index, roles);
      }
    }
  }
  thumbnails_.retainOnly(pictureNames(model_.displays()));
  // The rows before are freed after the frame that shows the new ones.
  QTimer::singleShot(0, this, [keep = previous] {});
}

void ReviewListModel::selectionMoved(std::optional<std::int64_t> previous) {
  for (std::optional<std::int64_t> id : {previous, state_.selectedID()}) {
    if (!id) continue;
    if (const int row = rowOfDisplay(*id); row >= 0) {
      emit dataChanged(index(row), index(row), {SelectedRole});
    }
  }
}

void ReviewListModel::journalMaybeChanged() {
  if (model_.journalAvailable() == journalAvailable_) return;
  journalAvailable_ = model_.journalAvailable();
  for (std::size_t i = 0; i < shown_.size(); ++i) {
    if (shown_[i]->header) {
      const QModelIndex at = index(static_cast<int>(i));
      emit dataChanged(at, at, {HeaderRole});
    }
  }
}

}  // namespace orv
