#include "views/review_view_state.h"

#include <algorithm>
#include <filesystem>

#include "artwork/chosen_cover.h"
#include "support/text.h"
#include "views/announcer.h"
#include "views/file_link.h"
#include "views/review_actions.h"
#include "views/review_model.h"

namespace orv {
namespace {

bool countsForReview(const ReviewDisplay& d) {
  return d.needsReview && !d.isSetAside();
}

std::vector<QUrl> urlsOf(const QVariant& links) {
  std::vector<QUrl> urls;
  for (const QVariant& link : links.toList()) {
    urls.push_back(link.canConvert<QUrl>() ? link.toUrl() : QUrl(link.toString()));
  }
  return urls;
}

bool isPicture(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  if (extension.empty()) return false;
  extension = text::lowercased(extension.substr(1));
  return ChosenCover::pictureExtensions().contains(extension);
}

}  // namespace

ReviewViewState::ReviewViewState(ReviewModel& model, ReviewActions& actions, Announcer& announcer,
                                 QObject* parent)
    : QObject(parent),
      model_(model),
      actions_(actions),
      announcer_(announcer),
      activeTab_(initialTab(model.displays())) {
  rebuildRows();
  connect(&model_, &ReviewModel::displaysChanged, this, [this] { rebuildRows(); });
}

ReviewViewState::Counts ReviewViewState::countsOf(const ReviewDisplayList& displays) {
  Counts counts;
  counts.all = static_cast<int>(displays.size());
  for (const ReviewDisplay& d : displays) {
    if (countsForReview(d)) ++counts.review;
    if (ReviewFilter(ReviewFilter::confident).includes(d)) ++counts.confident;
    if (d.isSetAside()) ++counts.failed;
    if (d.eligibleForGlobalApplyAll) ++counts.applyAll;
  }
  return counts;
}

ReviewFilter ReviewViewState::initialTab(const ReviewDisplayList& displays) {
  const bool anyToReview = std::any_of(displays.begin(), displays.end(), countsForReview);
  return anyToReview ? ReviewFilter::toReview : ReviewFilter::all;
}

void ReviewViewState::rebuildRows() {
  const ReviewDisplayList& displays = model_.displays();
  displayIndex_.clear();
  displayIndex_.reserve(displays.size());
  for (std::size_t i = 0; i < displays.size(); ++i) displayIndex_.try_emplace(displays[i].id, i);

  auto lines = std::make_shared<Lines>();
  lines->displays = model_.sharedDisplays();
  lines->lines = ReviewRow::lines(*lines->displays, activeTab_);
  selectableIDs_.clear();
  groupedIDs_.clear();
  std::int64_t underHeader = 0;  // songs left under the last header
  lines->grouped.assign(lines->lines.size(), false);
  for (std::size_t i = 0; i < lines->lines.size(); ++i) {
    const ReviewRow::Line& line = lines->lines[i];
    if (line.header) {
      underHeader = line.header->trackCount;
      continue;
    }
    selectableIDs_.push_back(line.track->id);
    if (underHeader > 0) {
      groupedIDs_.push_back(line.track->id);
      lines->grouped[i] = true;
      --underHeader;
    }
  }
  std::sort(groupedIDs_.begin(), groupedIDs_.end());
  rows_ = std::move(lines);

  const Counts counts = countsOf(displays);
  const bool countsDiffer = counts != counts_;
  counts_ = counts;
  emit rowsChanged();
  if (countsDiffer) emit countsChanged();
}

const ReviewDisplay* ReviewViewState::display(std::int64_t id) const {
  const auto found = displayIndex_.find(id);
  return found == displayIndex_.end() ? nullptr : &model_.displays()[found->second];
}

const ReviewDisplay* ReviewViewState::selectedDisplay() const {
  return selectedID_ ? display(*selectedID_) : nullptr;
}

bool ReviewViewState::isGrouped(std::int64_t id) const {
  return std::binary_search(groupedIDs_.begin(), groupedIDs_.end(), id);
}

void ReviewViewState::select(ReviewFilter tab) {
  if (tab == activeTab_) return;
  activeTab_ = tab;
  rebuildRows();
  emit activeTabChanged();
  reseedSelection();
}

void ReviewViewState::reseedSelection() {
  const bool listed = selectedID_ && std::find(selectableIDs_.begin(), selectableIDs_.end(),
                                               *selectedID_) != selectableIDs_.end();
  if (listed) return;
  const std::optional<std::int64_t> first =
      selectableIDs_.empty() ? std::nullopt : std::optional(selectableIDs_.front());
  setSelectedID(first);
  setScrollTarget(first);
}

void ReviewViewState::clickRow(std::int64_t id) {
  setSelectedID(id);
}

void ReviewViewState::setSelectedID(std::optional<std::int64_t> id) {
  if (id == selectedID_) return;
  const std::optional<std::int64_t> previous = selectedID_;
  selectedID_ = id;
  emit selectionChanged(previous);
  if (id) actions_.selectRow(*id);
}

void ReviewViewState::setScrollTarget(std::optional<std::int64_t> id) {
  if (id == scrollTarget_) return;
  scrollTarget_ = id;
  if (id) emit scrollRequested(*id);
}

void ReviewViewState::primaryAction(const ReviewDisplay& d) {
  if (d.isApplied) return;
  if (d.isSkipped) {
    actions_.unskip(d.id);
  } else if (d.isSetAside()) {
    actions_.skip(d.id);
  } else if (d.canApply) {
    actions_.apply(d.id);
  }
}

std::vector<std::string> ReviewViewState::filePaths(const QList<QUrl>& links) {
  std::vector<std::string> paths;
  for (const QUrl& link : links) {
    if (auto path = FileLink::localPath(link)) {
      paths.push_back(std::move(*path));
    } else if (FileLink::refusal(link)) {
      paths.push_back(link.toEncoded().toStdString());
    }
  }
  return paths;
}

bool ReviewViewState::dropOnCover(std::int64_t id, const QList<QUrl>& links) {
  const std::vector<std::string> paths = filePaths(links);
  const ReviewDisplay* d = display(id);
  if (d && d->canEditTags() && paths.size() == 1 && !FileLink::isLinkText(paths.front()) &&
      isPicture(paths.front())) {
    actions_.coverDropped(d->id, paths.front());
    return true;
  }
  if (paths.empty()) return false;
  actions_.dropFiles(paths);
  return true;
}

bool ReviewViewState::dropOnWindow(const QList<QUrl>& links) {
  setDropTargeted(false);
  const std::vector<std::string> paths = filePaths(links);
  if (paths.empty()) return false;
  actions_.dropFiles(paths);
  return true;
}

void ReviewViewState::dragEntered(const QList<QUrl>& links) {
  setDropTargeted(!filePaths(links).empty());
}

bool ReviewViewState::requestContextMenu() {
  const ReviewDisplay* d = selectedDisplay();
  if (!d) return false;
  setScrollTarget(d->id);
  emit contextMenuRequested(d->id);
  return true;
}

void ReviewViewState::setDropTargeted(bool targeted) {
  if (targeted == dropTargeted_) return;
  dropTargeted_ = targeted;
  emit dropTargetedChanged();
}

void ReviewViewState::listCameOnScreen() {
  if (!listFocused_) {
    listFocused_ = true;
    emit listFocusedChanged();
  }
  if (selectedID_) actions_.selectRow(*selectedID_);
}

QString ReviewViewState::legendText() const {
  if (rows_->lines.empty() && activeTab_ == ReviewFilter::toReview) {
    return QString::fromUtf8(legendCaughtUp.data(), static_cast<qsizetype>(legendCaughtUp.size()));
  }
  return QString::fromUtf8(legendKeys.data(), static_cast<qsizetype>(legendKeys.size()));
}

QString ReviewViewState::legendSpoken() const {
  if (rows_->lines.empty() && activeTab_ == ReviewFilter::toReview) {
    return QString::fromUtf8(legendCaughtUp.data(), static_cast<qsizetype>(legendCaughtUp.size()));
  }
  return QString::fromUtf8(legendKeysSpoken.data(),
                           static_cast<qsizetype>(legendKeysSpoken.size()));
}

void ReviewViewState::selectTab(int tab) {
  if (tab < 0 || tab >= static_cast<int>(ReviewFilter::allCases().size())) return;
  select(ReviewFilter::allCases()[static_cast<std::size_t>(tab)]);
}

void ReviewViewState::click(qint64 id) {
  clickRow(id);
}

void ReviewViewState::primaryAction(qint64 id) {
  if (const ReviewDisplay* d = display(id)) primaryAction(*d);
}

bool ReviewViewState::dropOnCover(qint64 id, const QVariant& links) {
  const std::vector<QUrl> urls = urlsOf(links);
  return dropOnCover(static_cast<std::int64_t>(id), QList<QUrl>(urls.begin(), urls.end()));
}

bool ReviewViewState::dropOnWindow(const QVariant& links) {
  const std::vector<QUrl> urls = urlsOf(links);
  return dropOnWindow(QList<QUrl>(urls.begin(), urls.end()));
}

void ReviewViewState::dragEntered(const QVariant& links) {
  const std::vector<QUrl> urls = urlsOf(links);
  dragEntered(QList<QUrl>(urls.begin(), urls.end()));
}

}  // namespace orv
