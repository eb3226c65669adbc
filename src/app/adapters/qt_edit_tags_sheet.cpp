/*
 * Builds a new dialog on each show() and reports its outcome through the completion. A button
 * writes its choice into a shared response and accepts the box; the finished handler then collects
 * the texts of the fields and passes both on. box_ turns null by itself once the box, which
 * deletes itself on closing, is gone.
 */
#include "adapters/qt_edit_tags_sheet.h"

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace orv {

namespace {

QString q(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

QtEditTagsSheet::QtEditTagsSheet(QWidget* window) : window_(window) {}

bool QtEditTagsSheet::sheetAttached() const {
  if (box_) return true;
  // Boxes that other code opened on the same window are found by their traits: visible,
  // window-modal, and with a parent that lies in our window.
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->isVisible() && top->isWindow() && top->windowModality() == Qt::WindowModal &&
        top->parentWidget() && top->parentWidget()->window() == window_) {
      return true;
    }
  }
  return false;
}

void QtEditTagsSheet::show(Content content, Completion done) {
  auto* box = new QDialog(window_);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  box->setWindowTitle(q(content.message));
  box->setObjectName("editTagsSheet");

  auto* layout = new QVBoxLayout(box);
  // The texts may hold the song's name: never read as markup.
  auto* message = new QLabel(q(content.message), box);
  message->setTextFormat(Qt::PlainText);
  QFont bold = message->font();
  bold.setBold(true);
  message->setFont(bold);
  layout->addWidget(message);
  auto* explanation = new QLabel(q(content.explanation), box);
  explanation->setTextFormat(Qt::PlainText);
  explanation->setWordWrap(true);
  explanation->setObjectName("explanation");
  layout->addWidget(explanation);

  auto* grid = new QGridLayout;
  // Shared with the finished handler, which runs after show() has returned. The edits belong to
  // the box, which is still alive when it emits finished.
  auto fields = std::make_shared<std::map<TagEdits::Field, QLineEdit*>>();
  int row = 0;
  for (const FieldContent& f : content.fields) {
    auto* label = new QLabel(q(f.label), box);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(60);
    auto* edit = new QLineEdit(q(f.text), box);
    edit->setPlaceholderText(q(f.placeholder));
    edit->setToolTip(q(f.help));
    edit->setAccessibleName(q(f.label));
    edit->setObjectName(q(f.label));
    edit->setMinimumWidth(300);
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    (*fields)[f.field] = edit;
    ++row;
  }
  layout->addLayout(grid);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  // Holds cancel until a button overwrites it, which covers the endings that press no button.
  auto response = std::make_shared<Response>(Response::cancel);
  // Captures by reference, as it is called only within show(); the click handler inside copies
  // what it needs, as it runs later.
  auto addButton = [&](const Button& b, Response r) {
    auto* button = new QPushButton(q(b.title), box);
    button->setToolTip(q(b.help));
    QObject::connect(button, &QPushButton::clicked, box, [box, response, r] {
      *response = r;
      box->accept();
    });
    buttons->addWidget(button);
    return button;
  };
  QPushButton* save = addButton(content.save, Response::save);
  addButton(content.cancel, Response::cancel);
  if (content.third) addButton(*content.third, Response::third);
  save->setDefault(true);
  layout->addLayout(buttons);

  // Both accepting and rejecting emit finished, so the texts are passed on a cancel as well, and
  // the response tells whether they count.
  QObject::connect(box, &QDialog::finished, box, [fields, response, done = std::move(done)](int) {
    std::map<TagEdits::Field, std::string> texts;
    for (const auto& [field, edit] : *fields) texts[field] = edit->text().toStdString();
    if (done) done(*response, std::move(texts));
  });

  box_ = box;
  // Returns at once, without waiting for the person. The title field gets the focus next, so the
  // content must hold one.
  box->open();
  (*fields)[TagEdits::Field::title]->setFocus();
}

}  // namespace orv
