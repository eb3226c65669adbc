#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "review/review_display.h"
#include "review/review_display_list.h"

namespace orv {

class NoteClock;

// The one observable object between the review controller and the views of
// the review window. The controller owns it and writes it on the interface
// thread; the views only read it. It holds no logic: every value is computed
// by the controller and stored unchanged.
//
// Every assignment announces `changed()` (and `displaysChanged()` for the
// rows), even when the value equals the old one: callers that want quiet
// assignments compare first.
class ReviewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The review controller owns the review model.")
  Q_PROPERTY(double minContentHeight READ minContentHeight NOTIFY changed)
  Q_PROPERTY(bool journalAvailable READ journalAvailable NOTIFY changed)
  Q_PROPERTY(QString journalProblemText READ journalProblemText NOTIFY changed)
  Q_PROPERTY(bool canUndo READ canUndo NOTIFY changed)
  Q_PROPERTY(QString undoHelp READ undoHelpText NOTIFY changed)
  Q_PROPERTY(QString scanStatusText READ scanStatusText NOTIFY changed)
  Q_PROPERTY(bool hasProgress READ hasProgress NOTIFY changed)
  Q_PROPERTY(double progressValue READ progressValue NOTIFY changed)
  Q_PROPERTY(bool isIndeterminate READ isIndeterminate NOTIFY changed)

 public:
  static constexpr double initialMinContentHeight = 580;

  explicit ReviewModel(std::vector<ReviewDisplay> displays = {}, bool journalAvailable = true,
                       QObject* parent = nullptr);

  const ReviewDisplayList& displays() const { return *displays_; }
  // The same rows, shared: a push replaces them, they never change.
  std::shared_ptr<const ReviewDisplayList> sharedDisplays() const { return displays_; }
  double minContentHeight() const { return minContentHeight_; }
  bool journalAvailable() const { return journalAvailable_; }
  const std::optional<std::string>& journalProblem() const { return journalProblem_; }
  bool canUndo() const { return canUndo_; }
  const std::string& undoHelp() const { return undoHelp_; }
  const std::optional<std::string>& scanStatus() const { return scanStatus_; }
  // A fraction from 0 to 1 when the running work is measurable.
  const std::optional<double>& progress() const { return progress_; }
  bool isIndeterminate() const { return isIndeterminate_; }

  void setDisplays(std::vector<ReviewDisplay> displays);
  void setDisplays(ReviewDisplayList displays);
  void setMinContentHeight(double height);
  void setJournalAvailable(bool available);
  void setJournalProblem(std::optional<std::string> problem);
  void setCanUndo(bool canUndo);
  void setUndoHelp(std::string help);
  void setScanStatus(std::optional<std::string> status);
  void setProgress(std::optional<double> progress);
  void setIndeterminate(bool indeterminate);

  // Runs `push` (a whole push of the controller) now, or, while the window
  // paces its frames to its turning note, at the note's next step; a push of
  // the same key handed again meanwhile replaces the one waiting (see
  // NoteClock). The window hands the model its clock; the model forgets it
  // when the clock goes.
  void pace(const void* key, std::function<void()> push);
  void setPacer(NoteClock* clock);

  // The forms QML binds to: an absent text is an empty one.
  QString journalProblemText() const;
  QString undoHelpText() const;
  QString scanStatusText() const;
  bool hasProgress() const { return progress_.has_value(); }
  double progressValue() const { return progress_.value_or(0.0); }

 signals:
  void changed();
  void displaysChanged();

 private:
  std::shared_ptr<const ReviewDisplayList> displays_;
  double minContentHeight_ = initialMinContentHeight;
  bool journalAvailable_ = true;
  std::optional<std::string> journalProblem_;
  bool canUndo_ = false;
  std::string undoHelp_;
  std::optional<std::string> scanStatus_;
  std::optional<double> progress_;
  bool isIndeterminate_ = false;
  QPointer<NoteClock> pacer_;
};

}  // namespace orv
