#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "shell/personal_key_box.h"
#include "shell_fixture.h"

namespace orv {
namespace {

QMessageBox* shownBox(const char* name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w);
        box && box->isVisible() && box->objectName() == name)
      return box;
  return nullptr;
}

QStringList buttonTexts(QMessageBox& box) {
  QStringList out;
  for (QAbstractButton* b : box.buttons()) out << b->text();
  out.sort();
  return out;
}

class SupportMail : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    shell->copyText = [this](const QString& text) { copied = text; };
    shell->openMailLink = [this](const std::string& link) {
      opened.push_back(link);
      return mailOpens;
    };
    start();
  }
  void TearDown() override {
    for (const char* name : {"supportMailPrompt", "mailAppDidNotOpen"})
      while (QMessageBox* box = shownBox(name)) box->done(0), QTest::qWait(0);
    ShellTest::TearDown();
  }

  QString copied;
  std::vector<std::string> opened;
  bool mailOpens = true;
};

TEST_F(SupportMail, TheBodyAloneIsCopiedAndTheMailAppOffered) {
  shell->findMailApp = [] { return std::optional<std::string>("Thunderbird Mail"); };
  shell->contactSupport();
  EXPECT_TRUE(copied.startsWith("How can I help?\n\n\n--- Diagnostics (please keep this) ---"));
  EXPECT_FALSE(copied.contains("Orvellion support (v"));
  QMessageBox* box = shownBox("supportMailPrompt");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text(), "Your message is copied");
  EXPECT_EQ(box->windowModality(), Qt::WindowModal);
  EXPECT_EQ(buttonTexts(*box), (QStringList{"Done", "Open in Thunderbird Mail"}));
  EXPECT_EQ(box->defaultButton()->text(), "Open in Thunderbird Mail");
  EXPECT_EQ(box->escapeButton()->text(), "Done");

  box->defaultButton()->click();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(
      opened[0].starts_with("mailto:support@orvellion.app?subject=Orvellion%20support%20(v"));
  EXPECT_FALSE(shownBox("mailAppDidNotOpen"));
}

TEST_F(SupportMail, WithoutAMailAppOnlyDoneIsOffered) {
  shell->findMailApp = [] { return std::nullopt; };
  shell->reportBug();
  EXPECT_TRUE(copied.startsWith("What happened, and what did you expect instead?"));
  QMessageBox* box = shownBox("supportMailPrompt");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text(), "Your report is copied");
  EXPECT_EQ(buttonTexts(*box), QStringList{"Done"});
  EXPECT_EQ(box->defaultButton()->text(), "Done");
  box->defaultButton()->click();
  EXPECT_TRUE(opened.empty());
}

// The user is told, not left wondering, when the mail application does not
// open: because it failed, or because no link could be formed.
TEST_F(SupportMail, AMailAppThatDoesNotOpenIsToldToTheUser) {
  shell->findMailApp = [] { return std::optional<std::string>("Evolution"); };
  struct Case {
    const char* address;
    bool opens;
    std::size_t tries;
  };
  for (const Case& c : {Case{"support@orvellion.app", false, 1}, Case{"not an address", true, 0}}) {
    settings.setString("OrvellionSupportAddress", c.address);
    mailOpens = c.opens;
    opened.clear();
    shell->contactSupport();
    QMessageBox* box = shownBox("supportMailPrompt");
    ASSERT_TRUE(box);
    box->defaultButton()->click();
    EXPECT_EQ(opened.size(), c.tries) << c.address;
    QMessageBox* told = shownBox("mailAppDidNotOpen");
    ASSERT_TRUE(told) << c.address;
    EXPECT_EQ(told->text(), "The mail app did not open");
    EXPECT_EQ(
        told->informativeText().toStdString(),
        "Your message is still copied.  Paste it into an email to " + std::string(c.address) + ".");
    EXPECT_EQ(told->windowModality(), Qt::ApplicationModal);
    told->done(0);
    QTest::qWait(0);
  }
}

TEST_F(SupportMail, WithASheetOpenTheAlertIsApplicationModal) {
  shell->findMailApp = [] { return std::nullopt; };
  shell->fanartKeyBox()->edit();
  ASSERT_TRUE(shell->window()->hasSheet());
  shell->contactSupport();
  QMessageBox* box = shownBox("supportMailPrompt");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
  shell->fanartKeyBox()->box()->reject();
}

}  // namespace
}  // namespace orv
