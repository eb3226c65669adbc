#pragma once

#include <QPointer>

#include "controller/edit_tags_sheet.h"

#include <QDialog>
class QWidget;

namespace orv {

// The "Edit Tags" sheet as a window-modal dialog on the main window: the
// message in bold, the explanation, five right-aligned labels with their
// fields, and the buttons in the controller's order with "Save" as default.
// Escape or closing the box counts as "Cancel".
class QtEditTagsSheet final : public EditTagsSheet {
 public:
  explicit QtEditTagsSheet(QWidget* window);

  // True while any window-modal box is open on the main window.
  bool sheetAttached() const override;
  void show(Content content, Completion done) override;

  // The open box, for the tests; null when none is open.
  QDialog* openBox() const { return box_; }

 private:
  QPointer<QWidget> window_;
  QPointer<QDialog> box_;
};

}  // namespace orv
