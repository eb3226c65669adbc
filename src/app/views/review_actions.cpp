#include "views/review_actions.h"

#include <utility>

namespace orv {
namespace {

template <typename F, typename... Args>
void call(const F& callback, Args&&... args) {
  if (callback) callback(std::forward<Args>(args)...);
}

bool isAbsent(const QVariant& value) {
  return !value.isValid() || value.isNull();
}

}  // namespace

void ReviewActions::addMusic() {
  call(onAddMusic);
}
void ReviewActions::scan() {
  call(onScan);
}
void ReviewActions::undo() {
  call(onUndo);
}
void ReviewActions::clear() {
  call(onClear);
}
void ReviewActions::syncToMusic() {
  call(onSyncToMusic);
}
void ReviewActions::applyAllConfident() {
  call(onApplyAllConfident);
}
void ReviewActions::apply(qint64 id) {
  call(onApply, id);
}
void ReviewActions::skip(qint64 id) {
  call(onSkip, id);
}
void ReviewActions::unskip(qint64 id) {
  call(onUnskip, id);
}
void ReviewActions::pick(qint64 id, qint64 index) {
  call(onPick, id, index);
}
void ReviewActions::albumOverride(qint64 id) {
  call(onAlbumOverride, id);
}
void ReviewActions::compilationOverride(qint64 id) {
  call(onCompilationOverride, id);
}

void ReviewActions::applyGroup(const QVariant& groupKey, const QVariant& trackIds) {
  std::optional<std::string> key;
  if (!isAbsent(groupKey)) key = groupKey.toString().toStdString();
  std::optional<std::vector<std::int64_t>> ids;
  if (!isAbsent(trackIds)) {
    ids.emplace();
    for (const QVariant& id : trackIds.toList()) ids->push_back(id.toLongLong());
  }
  call(onApplyGroup, std::move(key), std::move(ids));
}

void ReviewActions::consolidate(const QVariant& groupKey) {
  if (isAbsent(groupKey)) return;
  call(onConsolidate, groupKey.toString().toStdString());
}

void ReviewActions::openInFinder(qint64 id) {
  call(onOpenInFinder, id);
}
void ReviewActions::openInMusic(qint64 id) {
  call(onOpenInMusic, id);
}
void ReviewActions::editTags(qint64 id) {
  call(onEditTags, id);
}
void ReviewActions::chooseCover(qint64 id) {
  call(onChooseCover, id);
}
void ReviewActions::forgetCover(qint64 id) {
  call(onForgetCover, id);
}
void ReviewActions::keepCover(qint64 id) {
  call(onKeepCover, id);
}
void ReviewActions::useAlbumCover(qint64 id) {
  call(onUseAlbumCover, id);
}

void ReviewActions::coverDropped(std::int64_t id, const std::string& picturePath) {
  call(onCoverDropped, id, picturePath);
}
void ReviewActions::dropFiles(const std::vector<std::string>& paths) {
  call(onDropFiles, paths);
}
void ReviewActions::selectRow(std::int64_t id) {
  call(onSelectRow, id);
}

}  // namespace orv
