// Adding songs: the Add Music panel, drops, files handed over at start, the
// library scan, and Clear.

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "controller/match_review_controller.h"
#include "library/library_scanner.h"
#include "model/tag_set.h"
#include "support/numbers.h"
#include "support/path_parts.h"
#include "support/text.h"
#include "views/file_link.h"

namespace orv {

namespace {

bool isFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isRegularFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

bool canList(const std::string& folder) {
  std::error_code error;
  std::filesystem::directory_iterator listing(folder, error);
  return !error;
}

// A name as the message shows it: a name that is not UTF-8 shows its other
// characters, and a NUL byte shows as the replacement character, as a byte
// that is not UTF-8 does; a path without a name ("/") shows whole.
std::string shownName(const std::string& path) {
  std::string name = PathParts::fileName(path);
  if (name.empty()) name = path;
  std::u32string characters = text::toUtf32(name);
  std::replace(characters.begin(), characters.end(), U'\0', U'\uFFFD');
  return text::fromUtf32(characters);
}

// The words joined with commas and "and".
std::string joinedWithAnd(const std::vector<std::string>& words) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += i + 1 == words.size() ? " and " : ", ";
    out += words[i];
  }
  return out;
}

// "“a.mp3”" or, for several, the names joined with commas and "and".
std::string quotedNames(const std::vector<std::string>& paths) {
  std::vector<std::string> names;
  for (const auto& path : paths) names.push_back("\u201C" + shownName(path) + "\u201D");
  return joinedWithAnd(names);
}

// What was given but not added, by reason.
struct LeftOut {
  std::vector<std::string> notRegular;
  std::vector<std::string> missing;
  // Files of other computers named by links, and those computers' names
  // (each once).
  std::vector<std::string> elsewhere;
  std::vector<std::string> hosts;
  // Paths holding a NUL byte.
  std::vector<std::string> withNul;
  std::vector<std::string> unreadableFolders;
};

// Why the files and folders that were given could not be added, one
// sentence for each reason; empty when nothing was left out.
std::string leftOutMessage(const LeftOut& left) {
  std::vector<std::string> sentences;
  if (left.notRegular.size() == 1) {
    sentences.push_back(quotedNames(left.notRegular) +
                        " is not a regular file, so it was not added.");
  } else if (!left.notRegular.empty()) {
    sentences.push_back(quotedNames(left.notRegular) +
                        " are not regular files, so they were not added.");
  }
  if (left.missing.size() == 1) {
    sentences.push_back(quotedNames(left.missing) + " could not be found, so it was not added.");
  } else if (!left.missing.empty()) {
    sentences.push_back(quotedNames(left.missing) + " could not be found, so they were not added.");
  }
  const std::string computers =
      (left.hosts.size() == 1 ? "another computer (" : "other computers (") +
      joinedWithAnd(left.hosts) + ")";
  if (left.elsewhere.size() == 1) {
    sentences.push_back(quotedNames(left.elsewhere) + " is on " + computers +
                        ", so it was not added.");
  } else if (!left.elsewhere.empty()) {
    sentences.push_back(quotedNames(left.elsewhere) + " are on " + computers +
                        ", so they were not added.");
  }
  if (left.withNul.size() == 1) {
    sentences.push_back("The path of " + quotedNames(left.withNul) +
                        " holds a NUL byte, which no file's path can hold, so it was not added.");
  } else if (!left.withNul.empty()) {
    sentences.push_back("The paths of " + quotedNames(left.withNul) +
                        " hold a NUL byte, which no file's path can hold, so they were not added.");
  }
  if (left.unreadableFolders.size() == 1) {
    sentences.push_back("The folder " + quotedNames(left.unreadableFolders) +
                        " could not be read, so nothing in it was added.");
  } else if (!left.unreadableFolders.empty()) {
    sentences.push_back("The folders " + quotedNames(left.unreadableFolders) +
                        " could not be read, so nothing in them was added.");
  }
  std::string message;
  for (const auto& sentence : sentences) message += (message.empty() ? "" : "  ") + sentence;
  return message;
}

// The paths among the files given that may be read; the rest is left out:
// links that name a file of another computer, and paths holding a NUL byte,
// which the file system would read only up to it, and so another file. A
// link of this computer gives its path.
std::vector<std::string> readablePaths(const std::vector<std::string>& files, LeftOut& left) {
  std::vector<std::string> readable;
  std::set<std::string> refused;
  for (const auto& file : files) {
    if (!FileLink::isLinkText(file)) {
      if (file.find('\0') == std::string::npos) {
        readable.push_back(file);
      } else if (refused.insert(file).second) {
        left.withNul.push_back(file);
      }
      continue;
    }
    const QUrl link = QUrl::fromEncoded(QByteArray::fromStdString(file));
    if (auto path = FileLink::localPath(link)) {
      readable.push_back(std::move(*path));
      continue;
    }
    const auto why = FileLink::refusal(link);
    if (!why || !refused.insert(file).second) continue;
    if (*why == FileLink::Refusal::nulByte) {
      left.withNul.push_back(FileLink::namedPath(link));
      continue;
    }
    left.elsewhere.push_back(FileLink::namedPath(link));
    const std::string host = link.host().toStdString();
    if (std::find(left.hosts.begin(), left.hosts.end(), host) == left.hosts.end())
      left.hosts.push_back(host);
  }
  return readable;
}

// Appends the supported files of a folder tree: entries in byte order of
// their names, a folder's content right after it; hidden names and the
// content of hidden folders skipped; linked folders not entered (a link
// could lead back up the tree).
void collectAudioFiles(const std::filesystem::path& folder, std::vector<std::string>& out) {
  std::error_code error;
  std::vector<std::filesystem::directory_entry> entries;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    entries.push_back(*it);
  }
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.front() == '.') continue;
    std::error_code kindError;
    if (entry.is_symlink(kindError)) {
      if (MatchReviewController::isSupportedAudioPath(name)) out.push_back(entry.path().string());
      continue;
    }
    if (entry.is_directory(kindError)) {
      collectAudioFiles(entry.path(), out);
    } else if (MatchReviewController::isSupportedAudioPath(name)) {
      out.push_back(entry.path().string());
    }
  }
}

std::string plural(std::int64_t count, const std::string& word) {
  return count == 1 ? word : word + "s";
}

}  // namespace

bool MatchReviewController::isSupportedAudioPath(const std::string& path) {
  std::string extension = PathParts::pathExtension(PathParts::fileName(path));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return AudioFormats::supportedExtensions().count(extension) > 0;
}

std::vector<std::string> MatchReviewController::expandAudioFiles(
    const std::vector<std::string>& paths) {
  std::vector<std::string> result;
  for (const auto& path : paths) {
    if (isFolder(path)) {
      collectAudioFiles(path, result);
    } else {
      result.push_back(path);
    }
  }
  return result;
}

void MatchReviewController::enqueue(const std::vector<std::string>& paths) {
  if (closed_) return;
  std::set<std::string> seen;
  std::vector<std::string> kept;
  LeftOut left;
  const std::vector<std::string> readable = readablePaths(paths, left);
  for (const auto& given : readable) {
    if (isFolder(given) && !canList(given)) left.unreadableFolders.push_back(standardised(given));
  }
  for (const auto& expanded : expandAudioFiles(readable)) {
    std::string path = standardised(expanded);
    if (byPath_.count(path) > 0 || !seen.insert(path).second) continue;
    // What is gone (or was named by a path that lost its bytes on the way)
    // is told, whatever its kind; of the rest, only music files that exist
    // as plain files: a pipe, a socket or a folder named like a song is
    // never read, and the user hears why.
    if (!exists(path)) {
      left.missing.push_back(std::move(path));
      continue;
    }
    if (!isSupportedAudioPath(path)) continue;
    if (!isRegularFile(path)) {
      left.notRegular.push_back(std::move(path));
      continue;
    }
    kept.push_back(std::move(path));
  }
  const std::string notAdded = leftOutMessage(left);
  if (!notAdded.empty()) presentError(notAdded, "Orvellion");
  if (kept.empty()) return;
  state_.doneLead.reset();
  for (const auto& path : kept) appendItem(path);
  refresh();
  startProcessing();
}

void MatchReviewController::openFiles() {
  if (closed_ || !ports_.openPanel) return;
  if (ports_.alerts && ports_.alerts->sheetShown()) return;
  OpenPanelRequest request;
  request.message = "Choose audio files or a folder to identify and tag.";
  request.chooseFiles = true;
  request.chooseFolders = true;
  request.multiple = true;
  const auto& supported = AudioFormats::supportedExtensions();
  request.extensions.assign(supported.begin(), supported.end());
  QPointer<MatchReviewController> self(this);
  ports_.openPanel->choose(request, [self](std::vector<std::string> paths) {
    if (!self || paths.empty()) return;
    self->enqueue(paths);
  });
}

void MatchReviewController::scanFolder() {
  if (closed_ || !ports_.openPanel) return;
  if (scanTask_ || state_.isPreparingScan) return;
  if (ports_.alerts && ports_.alerts->sheetShown()) return;
  state_.isPreparingScan = true;
  OpenPanelRequest request;
  request.message = "Choose a folder to scan for files that are missing tags or cover art.";
  request.prompt = "Scan";
  request.chooseFiles = false;
  request.chooseFolders = true;
  request.multiple = false;
  QPointer<MatchReviewController> self(this);
  ports_.openPanel->choose(request, [self](std::vector<std::string> paths) {
    if (!self) return;
    self->state_.isPreparingScan = false;
    if (!paths.empty() && !self->closed_) self->runScan(paths.front());
  });
}

void MatchReviewController::runScan(const std::string& folder) {
  if (closed_ || scanTask_) return;
  const std::string folderName = PathParts::fileName(standardised(folder));
  state_.progressBar.hidden = false;
  state_.progressBar.indeterminate = true;
  state_.progressLabel = "Scanning " + folderName + "\u2026";
  syncProgressToModel();

  LibraryScanner scanner(tagEngine_);
  QPointer<MatchReviewController> self(this);
  // The task's own handle, filled right after it starts, so that its result
  // can tell whether it is still the running scan.
  auto own = std::make_shared<std::weak_ptr<WorkerTask>>();
  scanTask_ = WorkerTask::start([scanner, folder, folderName, self, own](std::stop_token stop) {
    auto result = scanner.scan(
        folder,
        [self, own, folderName](std::int64_t scanned) {
          postToInterface([self, own, folderName, scanned] {
            auto task = own->lock();
            if (!self || !task || self->scanTask_ != task || task->isCancelled()) return;
            self->state_.progressLabel = "Scanning " + folderName + "\u2026 " +
                                         numbers::formatForDisplay(scanned) + " " +
                                         plural(scanned, "file");
            self->syncProgressToModel();
          });
        },
        stop);
    postToInterface([self, own, folderName, result = std::move(result)] {
      auto task = own->lock();
      if (!self || !task) return;
      if (task->isCancelled()) {
        if (self->scanTask_ == task) self->scanTask_.reset();
        return;
      }
      self->finishScan(folderName, result, task.get());
    });
  });
  *own = scanTask_;
}

void MatchReviewController::finishScan(const std::string& folderName,
                                       const LibraryScanner::Result& result,
                                       const WorkerTask* task) {
  if (scanTask_.get() == task) retire(std::exchange(scanTask_, nullptr));
  state_.progressBar.indeterminate = false;
  state_.progressBar.hidden = true;

  std::vector<std::string> fresh;
  for (const auto& path : result.worklist) {
    if (!itemFor(path)) fresh.push_back(path);
  }
  if (!fresh.empty()) {
    const std::size_t batchSize = std::min(fresh.size(), scanBatchLimit);
    std::vector<std::string> batch(fresh.begin(),
                                   fresh.begin() + static_cast<std::ptrdiff_t>(batchSize));
    enqueue(batch);
    if (batchSize < fresh.size() && ports_.alerts) {
      AlertRequest alert;
      alert.style = AlertRequest::Style::informational;
      alert.title = "Found " + std::to_string(fresh.size()) + " files needing attention";
      alert.informative = "Added " + std::to_string(batchSize) +
                          " to the review list and started identifying them.  " +
                          "Run the scan again after handling these to continue with the "
                          "remaining " +
                          std::to_string(fresh.size() - batchSize) + ".";
      alert.buttons = {"OK"};
      ports_.alerts->present(alert, nullptr);
    }
    syncProgressToModel();
    return;
  }
  const std::int64_t scanned = result.summary.scanned;
  std::string line = "Scanned " + numbers::formatForDisplay(scanned) + " " +
                     plural(scanned, "file") + " in " + folderName;
  if (!result.worklist.empty()) {
    line += " - the " +
            numbers::formatForDisplay(static_cast<std::int64_t>(result.worklist.size())) +
            " needing attention are already in your list.";
  } else {
    line += " - nothing needs tuning.";
  }
  state_.progressLabel = line;
  syncProgressToModel();
}

void MatchReviewController::clearList() {
  if (closed_) return;
  retire(std::exchange(processingTask_, nullptr));
  state_.processingRunID += 1;
  connectionRetryTask_.reset();
  state_.connectionWait.reset();
  state_.shownWaitingLine.reset();
  retire(std::exchange(waitingTagsTask_, nullptr));
  if (state_.artFillTask) state_.artFillTask->cancel();
  if (state_.albumRecoveryTask) state_.albumRecoveryTask->cancel();
  clearPassFlag(PassFlag::coverPassActive);
  clearPassFlag(PassFlag::albumPassActive);
  retire(std::exchange(scanTask_, nullptr));
  items_.clear();
  byID_.clear();
  byPath_.clear();
  displayCache_.clear();
  albumCovers_.clear();
  // The look-up clients forget their answers on a worker: the command does
  // not wait for it.
  retire(WorkerTask::start([pipeline = *pipeline_](std::stop_token) { pipeline.forgetAnswers(); }));
  clearPassFlag(PassFlag::coverPassWaits);
  clearPassFlag(PassFlag::albumPassWaits);
  state_.coverPassStops = 0;
  state_.coverServicesGivenUp = false;
  state_.albumNamesCutOff.clear();
  cutOffRetryTask_.reset();
  auto waiters = std::move(pickWaiters_);
  pickWaiters_.clear();
  for (auto& waiter : waiters) waiter();
  refresh();
  state_.progressBar.hidden = true;
  state_.progressLabel.clear();
  syncProgressToModel();
}

}  // namespace orv
