/*
 * Shows how far a run over songs has come and reports how it ended. The Stop button, Escape and
 * close() all lead to the dialog's finished signal, whose handler calls the callback given to
 * open(): with true after close(), with false when the person stopped the run. The dialog is built
 * hidden and outlives its closing, until the destructor.
 */
#include "adapters/qt_song_run_box.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <limits>

namespace orv {

namespace {

QString boxText(const std::string& text) {
  return QString::fromStdString(text);
}

// QProgressBar counts in int, so values are clamped: -5 becomes 0, and 3000000000 becomes
// 2147483647.
int barValue(std::int64_t value) {
  constexpr auto kMax = static_cast<std::int64_t>(std::numeric_limits<int>::max());
  return static_cast<int>(value < 0 ? 0 : (value > kMax ? kMax : value));
}

}  // namespace

QtSongRunBox::QtSongRunBox(QWidget* window, std::int64_t total, bool undo) : total_(total) {
  dialog_ = new QDialog(window);
  dialog_->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
  dialog_->setWindowTitle(boxText(SongRunBoxTexts::title(undo, total)));
  // Closing only hides the dialog, as bar_ and count_ are plain pointers to its children.
  dialog_->setAttribute(Qt::WA_DeleteOnClose, false);

  auto* title = new QLabel(boxText(SongRunBoxTexts::title(undo, total)), dialog_);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  auto* info = new QLabel(boxText(SongRunBoxTexts::info(undo)), dialog_);
  info->setWordWrap(true);

  bar_ = new QProgressBar(dialog_);
  bar_->setRange(0, barValue(total));
  bar_->setValue(0);
  bar_->setTextVisible(false);
  bar_->setFixedWidth(288);

  count_ = new QLabel(boxText(SongRunBoxTexts::count(0, total)), dialog_);
  QPalette secondary = count_->palette();
  secondary.setColor(QPalette::WindowText, secondary.color(QPalette::PlaceholderText));
  count_->setPalette(secondary);

  stop_ = new QPushButton(QString::fromUtf8(SongRunBoxTexts::stopButton), dialog_);
  stop_->setToolTip(boxText(SongRunBoxTexts::stopTooltip(undo)));
  // Escape stops (the dialog's reject); Return, pressed while the songs are
  // written, must not.
  stop_->setAutoDefault(false);
  stop_->setDefault(false);
  QObject::connect(stop_, &QPushButton::clicked, dialog_, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(stop_);
  auto* layout = new QVBoxLayout(dialog_);
  layout->addWidget(title);
  layout->addWidget(info);
  layout->addWidget(bar_);
  layout->addWidget(count_);
  layout->addLayout(buttons);

  // Escape rejects a QDialog; any ending not made by close() stops the run.
  QObject::connect(dialog_, &QDialog::finished, dialog_, [this](int) {
    // Moved out and cleared before the call, so the callback runs once per open(), and nothing of
    // this box is read after it.
    Ended ended = std::move(ended_);
    ended_ = nullptr;
    if (ended) ended(closing_);
  });
}

QtSongRunBox::~QtSongRunBox() {
  if (dialog_) {
    // The finished handler holds this, so it is cut off before the box goes; deleteLater() lets a
    // dialog signal still being handled return first.
    QObject::disconnect(dialog_, nullptr, nullptr, nullptr);
    dialog_->hide();
    dialog_->deleteLater();
  }
}

void QtSongRunBox::open(Ended ended) {
  ended_ = std::move(ended);
  dialog_->open();
}

void QtSongRunBox::setDone(std::int64_t done) {
  bar_->setValue(barValue(done));
  count_->setText(boxText(SongRunBoxTexts::count(done, total_)));
}

void QtSongRunBox::close() {
  if (!dialog_ || !dialog_->isVisible()) return;
  // Set before done(), which emits finished before it returns.
  closing_ = true;
  dialog_->done(QDialog::Accepted);
}

SongRunBoxFactory QtSongRunBox::factory(QWidget* window) {
  // The factory may outlive the window; the pointer is null then, and the box becomes modal to the
  // whole application.
  QPointer<QWidget> guarded(window);
  return [guarded](std::int64_t total, bool undo) -> std::unique_ptr<SongRunBox> {
    return std::make_unique<QtSongRunBox>(guarded.data(), total, undo);
  };
}

}  // namespace orv
