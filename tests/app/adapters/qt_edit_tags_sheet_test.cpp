// The Edit Tags sheet as a window-modal dialog: what it shows, which button
// closed it and what the fields held then.

#include "adapters/qt_edit_tags_sheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <memory>

namespace orv {
namespace {

struct Closed {
  std::optional<EditTagsSheet::Response> response;
  std::map<TagEdits::Field, std::string> texts;
};

class QtEditTagsSheetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "qt_edit_tags_sheet_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) app_ = new QApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
  }

  QtEditTagsSheetTest() { window.show(); }

  void open(bool thirdButton) {
    TagSet shown;
    shown.title = "Night Drive";
    shown.artist = "The Quiet Hours";
    shown.releaseDate = "1998-03-02";
    sheet.show(EditTagsSheet::content("Night Drive", shown, std::nullopt, std::nullopt, thirdButton,
                                      false),
               [this](EditTagsSheet::Response r, std::map<TagEdits::Field, std::string> texts) {
                 closed.response = r;
                 closed.texts = std::move(texts);
               });
  }

  QLineEdit* field(const char* label) { return sheet.openBox()->findChild<QLineEdit*>(label); }
  QPushButton* button(const QString& title) {
    for (auto* b : sheet.openBox()->findChildren<QPushButton*>()) {
      if (b->text() == title) return b;
    }
    return nullptr;
  }

  static inline QApplication* app_ = nullptr;
  QWidget window;
  QtEditTagsSheet sheet{&window};
  Closed closed;
};

TEST_F(QtEditTagsSheetTest, ShowsTheFieldsAndHandsBackWhatWasTypedOnSave) {
  open(false);
  QDialog* box = sheet.openBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->windowModality(), Qt::WindowModal);
  EXPECT_EQ(box->parentWidget(), &window);
  EXPECT_TRUE(sheet.sheetAttached());
  EXPECT_EQ(field("Title")->text(), "Night Drive");
  EXPECT_EQ(field("Year")->text(), "1998");
  EXPECT_EQ(field("Album")->text(), "");
  EXPECT_EQ(field("Album")->placeholderText(), "None");
  EXPECT_EQ(field("Year")->placeholderText(), "Four digits, like 1971");
  EXPECT_EQ(field("Genre")->toolTip(), "The genre to write; empty writes none");
  EXPECT_EQ(box->focusWidget(), field("Title"));
  EXPECT_TRUE(button("Save"));
  EXPECT_TRUE(button("Cancel"));
  EXPECT_EQ(box->findChildren<QPushButton*>().size(), 2);

  field("Album")->setText("Lanterns");
  field("Year")->setText("71");
  button("Save")->click();
  QApplication::processEvents();
  ASSERT_EQ(closed.response, EditTagsSheet::Response::save);
  EXPECT_EQ(closed.texts[TagEdits::Field::album], "Lanterns");
  EXPECT_EQ(closed.texts[TagEdits::Field::year], "71");
  EXPECT_EQ(closed.texts[TagEdits::Field::title], "Night Drive");
  EXPECT_EQ(closed.texts.size(), 5u);
  EXPECT_FALSE(sheet.sheetAttached());
}

TEST_F(QtEditTagsSheetTest, EscapeCancelsAndTheThirdButtonAnswersAsSuch) {
  open(true);
  ASSERT_TRUE(button("Use Match Values"));
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(sheet.openBox(), &escape);
  QApplication::processEvents();
  EXPECT_EQ(closed.response, EditTagsSheet::Response::cancel);

  open(true);
  button("Use Match Values")->click();
  QApplication::processEvents();
  EXPECT_EQ(closed.response, EditTagsSheet::Response::third);
}

// A song named with markup is named as typed: nothing is drawn bold and no
// picture is loaded.
TEST_F(QtEditTagsSheetTest, TheSongsNameIsShownAsTypedNeverAsMarkup) {
  sheet.show(EditTagsSheet::content("<b>x</b> <img src=x>", TagSet{}, std::nullopt, std::nullopt,
                                    false, false),
             [this](EditTagsSheet::Response r, std::map<TagEdits::Field, std::string>) {
               closed.response = r;
             });
  QDialog* box = sheet.openBox();
  ASSERT_TRUE(box);
  auto* explanation = box->findChild<QLabel*>("explanation");
  ASSERT_TRUE(explanation);
  EXPECT_TRUE(explanation->text().contains("\u201C<b>x</b> <img src=x>\u201D"))
      << explanation->text().toStdString();
  for (QLabel* label : box->findChildren<QLabel*>()) {
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
  }
  box->reject();
  QApplication::processEvents();
  EXPECT_EQ(closed.response, EditTagsSheet::Response::cancel);
}

}  // namespace
}  // namespace orv
