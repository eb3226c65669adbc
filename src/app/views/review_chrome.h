#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariant>

#include "views/note_clock.h"

namespace orv {

class ReviewModel;
class ReviewViewState;

// What the header bar, the two strips and the tab strip show, decided from
// the model and the view state: QML only draws these values.
class ReviewChrome : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The review window makes its one chrome object.")
  Q_PROPERTY(bool undoEnabled READ undoEnabled NOTIFY changed)
  Q_PROPERTY(QString undoTooltip READ undoTooltip NOTIFY changed)
  Q_PROPERTY(bool warningShown READ warningShown NOTIFY changed)
  Q_PROPERTY(QString warningText READ warningText NOTIFY changed)
  Q_PROPERTY(bool progressShown READ progressShown NOTIFY changed)
  Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
  Q_PROPERTY(bool barShown READ barShown NOTIFY changed)
  Q_PROPERTY(double barValue READ barValue NOTIFY changed)
  Q_PROPERTY(bool spinnerShown READ spinnerShown NOTIFY changed)
  Q_PROPERTY(int noteStep READ noteStep NOTIFY noteStepped)
  Q_PROPERTY(int noteSteps READ noteSteps CONSTANT)
  Q_PROPERTY(bool applyAllEnabled READ applyAllEnabled NOTIFY changed)
  Q_PROPERTY(QString applyAllTitle READ applyAllTitle NOTIFY changed)
  Q_PROPERTY(QString applyAllTooltip READ applyAllTooltip NOTIFY changed)
  Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
  Q_PROPERTY(double minimumHeight READ minimumHeight NOTIFY changed)

 public:
  static constexpr double minimumWidth = 940;

  ReviewChrome(const ReviewModel& model, const ReviewViewState& state, QObject* parent = nullptr);

  bool undoEnabled() const;
  QString undoTooltip() const;
  bool warningShown() const;
  QString warningText() const;
  bool progressShown() const;
  QString statusText() const;
  // A determinate bar shows with a known fraction; the spinning note shows
  // with it, and alone while the work is not measurable.
  bool barShown() const;
  double barValue() const;  // clamped into 0…1
  bool spinnerShown() const;
  // The turning note's place, of `noteSteps()`; its clock runs while the
  // note shows.
  int noteStep() const { return noteClock_.step(); }
  int noteSteps() const { return NoteClock::steps; }
  NoteClock& noteClock() { return noteClock_; }
  bool applyAllEnabled() const;
  QString applyAllTitle() const;
  QString applyAllTooltip() const;
  // One chip per tab, in order: {label, count, selected, tooltip}.
  QVariantList chips() const;
  double minimumHeight() const;

 signals:
  void changed();
  void noteStepped();

 private:
  const ReviewModel& model_;
  const ReviewViewState& state_;
  NoteClock noteClock_;
};

}  // namespace orv
