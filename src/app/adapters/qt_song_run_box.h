#pragma once

#include <QPointer>
#include <cstdint>
#include <memory>

#include "controller/song_run_box.h"

class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace orv {

// The progress box as a window-modal dialog over the main window: the title
// in bold, the explanation, a bar from 0 to the song count, the count label
// in the secondary text colour and a Stop button that Escape presses too.
class QtSongRunBox final : public SongRunBox {
 public:
  QtSongRunBox(QWidget* window, std::int64_t total, bool undo);
  ~QtSongRunBox() override;

  void open(Ended ended) override;
  void setDone(std::int64_t done) override;
  void close() override;

  // For tests: the parts of the dialog.
  QDialog* dialog() const { return dialog_; }
  QProgressBar* bar() const { return bar_; }
  QLabel* countLabel() const { return count_; }
  QPushButton* stopButton() const { return stop_; }

  // The factory the controller is given.
  static SongRunBoxFactory factory(QWidget* window);

 private:
  QPointer<QDialog> dialog_;
  QProgressBar* bar_ = nullptr;
  QLabel* count_ = nullptr;
  QPushButton* stop_ = nullptr;
  std::int64_t total_;
  bool closing_ = false;
  Ended ended_;
};

}  // namespace orv
