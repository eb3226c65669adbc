#include "views/review_chrome.h"

#include <algorithm>

#include "review/review_filter.h"
#include "support/text.h"
#include "views/review_model.h"
#include "views/review_view_state.h"

namespace orv {

ReviewChrome::ReviewChrome(const ReviewModel& model, const ReviewViewState& state, QObject* parent)
    : QObject(parent), model_(model), state_(state) {
  connect(&model_, &ReviewModel::changed, this, &ReviewChrome::changed);
  connect(&state_, &ReviewViewState::countsChanged, this, &ReviewChrome::changed);
  connect(&state_, &ReviewViewState::activeTabChanged, this, &ReviewChrome::changed);
  connect(&noteClock_, &NoteClock::stepped, this, &ReviewChrome::noteStepped);
  // The note shows in the progress strip, which shows with a status line.
  connect(&model_, &ReviewModel::changed, this,
          [this] { noteClock_.setRunning(progressShown() && spinnerShown()); });
  noteClock_.setRunning(progressShown() && spinnerShown());
}

bool ReviewChrome::undoEnabled() const {
  return model_.canUndo();
}

QString ReviewChrome::undoTooltip() const {
  if (model_.canUndo()) {
    return model_.undoHelp().empty() ? QStringLiteral("Undo the last applied change")
                                     : QString::fromStdString(model_.undoHelp());
  }
  return model_.journalAvailable()
             ? QStringLiteral("Nothing to undo - apply a change first")
             : QStringLiteral("Undo history unavailable - applying is disabled");
}

bool ReviewChrome::warningShown() const {
  return model_.journalProblem().has_value();
}

QString ReviewChrome::warningText() const {
  return model_.journalProblemText();
}

bool ReviewChrome::progressShown() const {
  return model_.scanStatus().has_value();
}

QString ReviewChrome::statusText() const {
  return model_.scanStatusText();
}

bool ReviewChrome::barShown() const {
  return model_.progress().has_value();
}

double ReviewChrome::barValue() const {
  return std::clamp(model_.progress().value_or(0.0), 0.0, 1.0);
}

bool ReviewChrome::spinnerShown() const {
  return model_.progress().has_value() || model_.isIndeterminate();
}

bool ReviewChrome::applyAllEnabled() const {
  return state_.counts().applyAll > 0 && model_.journalAvailable();
}

QString ReviewChrome::applyAllTitle() const {
  if (!applyAllEnabled()) return QStringLiteral("Apply all confident");
  return QStringLiteral("Apply all %1 confident").arg(state_.counts().applyAll);
}

QString ReviewChrome::applyAllTooltip() const {
  if (applyAllEnabled()) return QStringLiteral("Apply every confident, unambiguous match at once");
  return model_.journalAvailable()
             ? QStringLiteral("No confident matches ready")
             : QStringLiteral("Undo history unavailable - applying is disabled");
}

QVariantList ReviewChrome::chips() const {
  const ReviewViewState::Counts& c = state_.counts();
  const int counts[] = {c.all, c.review, c.confident, c.failed};
  QVariantList out;
  for (const ReviewFilter tab : ReviewFilter::allCases()) {
    const int count = counts[tab.value()];
    const std::string label(tab.label());
    out.push_back(QVariantMap{
        {"label", QString::fromStdString(label)},
        {"count", QString::number(count)},
        {"selected", tab == state_.activeTab()},
        {"tooltip", QStringLiteral("Show %1 (%2)")
                        .arg(QString::fromStdString(text::lowercased(label)))
                        .arg(count)},
    });
  }
  return out;
}

double ReviewChrome::minimumHeight() const {
  return model_.minContentHeight();
}

}  // namespace orv
