#include "shell/personal_key_box.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "shell_fixture.h"

namespace orv {
namespace {

using Choice = PersonalKeyDialog::Choice;

struct KeyCase {
  const char* name;
  PersonalKeyBox* (AppShell::*box)() const;
  const char* setting;
  const char* title;
  const char* keyPage;
};

class KeyBoxes : public ShellTest, public ::testing::WithParamInterface<KeyCase> {
 protected:
  PersonalKeyBox& keyBox() { return *(shell.get()->*GetParam().box)(); }
  PersonalKeyDialog& shown() {
    PersonalKeyDialog* dialog = keyBox().box();
    EXPECT_TRUE(dialog && dialog->isVisible());
    return *dialog;
  }
  void choose(Choice choice, const QString& typed) {
    shown().field()->setText(typed);
    shown().button(choice)->click();
    QTest::qWait(0);
  }
};

TEST_P(KeyBoxes, TheBoxShowsTheStoredKeyAndSavesItTrimmed) {
  settings.setString(GetParam().setting, "old-key");
  start();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(shell->window()));
  keyBox().edit();
  PersonalKeyDialog& box = shown();
  EXPECT_EQ(box.windowTitle(), GetParam().title);
  EXPECT_EQ(box.windowModality(), Qt::WindowModal);
  EXPECT_EQ(box.field()->text(), "old-key");
  EXPECT_EQ(box.field()->width(), 300);
  EXPECT_TRUE(box.button(Choice::save)->isDefault());
  EXPECT_EQ(box.button(Choice::cancel)->text(), "Cancel");
  EXPECT_EQ(box.button(Choice::getKey)->text(), "Get a Key\u2026");
  QApplication::setActiveWindow(&box);
  EXPECT_TRUE(QTest::qWaitFor([&] { return box.field()->hasFocus(); }));

  // A second box never stacks on the first.
  keyBox().edit();
  EXPECT_EQ(keyBox().box(), &box);

  choose(Choice::save, "  new-key \n");
  EXPECT_EQ(settings.string(GetParam().setting), "new-key");

  keyBox().edit();
  choose(Choice::cancel, "ignored");
  EXPECT_EQ(settings.string(GetParam().setting), "new-key");

  keyBox().edit();
  choose(Choice::save, "   ");
  EXPECT_FALSE(settings.string(GetParam().setting));
}

TEST_P(KeyBoxes, GetAKeyOpensThePageAndTheBoxComesBackOnce) {
  start();
  // After the user went to the browser and came back.
  keyBox().edit();
  choose(Choice::getKey, "half-typed");
  EXPECT_EQ(webLinks, std::vector<std::string>{GetParam().keyPage});
  EXPECT_FALSE(keyBox().box());
  keyBox().applicationStateChanged(Qt::ApplicationInactive);
  keyBox().returnDelayEnded();  // the user is away: no return yet
  EXPECT_FALSE(keyBox().box());
  keyBox().applicationStateChanged(Qt::ApplicationActive);
  EXPECT_EQ(shown().field()->text(), "half-typed");
  shown().reject();
  QTest::qWait(0);
  keyBox().applicationStateChanged(Qt::ApplicationInactive);
  keyBox().applicationStateChanged(Qt::ApplicationActive);
  EXPECT_FALSE(keyBox().box());

  // The browser opened behind the application: back after the delay.
  keyBox().edit();
  choose(Choice::getKey, "again");
  keyBox().returnDelayEnded();
  EXPECT_EQ(shown().field()->text(), "again");
  shown().reject();
  QTest::qWait(0);
  keyBox().returnDelayEnded();
  EXPECT_FALSE(keyBox().box());
}

// With no browser to open the key page, a message says so with the page's
// address, which its second button copies; once it is closed the box comes
// back with what was typed, without waiting for a return from a browser.
TEST_P(KeyBoxes, WithNoBrowserAMessageGivesTheAddressAndTheBoxComesBack) {
  shell->openWebLink = [this](const std::string& link) {
    webLinks.push_back(link);
    return false;
  };
  start();
  auto message = [&]() -> QMessageBox* {
    for (QMessageBox* box : shell->window()->findChildren<QMessageBox*>())
      if (box->isVisible()) return box;
    return nullptr;
  };
  QGuiApplication::clipboard()->clear();
  for (const bool copy : {false, true}) {
    SCOPED_TRACE(copy ? "copied" : "closed with Escape");
    keyBox().edit();
    choose(Choice::getKey, copy ? "again" : "half-typed");
    EXPECT_EQ(webLinks.back(), GetParam().keyPage);
    QMessageBox* told = message();
    ASSERT_TRUE(told);
    EXPECT_FALSE(keyBox().box());
    EXPECT_FALSE(keyBox().returnPending());
    EXPECT_EQ(told->text(), "The browser did not open");
    EXPECT_TRUE(told->informativeText().endsWith(QString("\n\n") + GetParam().keyPage))
        << told->informativeText().toStdString();
    if (copy) {
      QAbstractButton* copyButton = nullptr;
      for (QAbstractButton* button : told->buttons())
        if (button->text() == "Copy Address") copyButton = button;
      ASSERT_TRUE(copyButton);
      copyButton->click();
    } else {
      QTest::keyClick(told, Qt::Key_Escape);
    }
    QTest::qWait(0);
    EXPECT_FALSE(message());
    EXPECT_EQ(shown().field()->text(), copy ? "again" : "half-typed");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), copy ? GetParam().keyPage : QString());
    shown().reject();
    QTest::qWait(0);
  }
}

// The box's long text: the one label that wraps.
QString informativeText(PersonalKeyDialog& box) {
  for (QLabel* label : box.findChildren<QLabel*>()) {
    if (label->wordWrap()) return label->text();
  }
  return {};
}

TEST_F(ShellTest, TheAcoustIDKeyBoxTellsARefusedKeyAndASavedKeyIsHeardWith) {
  start();
  PersonalKeyBox& keyBox = *shell->acoustIDKeyBox();
  auto save = [&](const QString& typed) {
    keyBox.edit();
    ASSERT_TRUE(keyBox.box());
    keyBox.box()->field()->setText(typed);
    keyBox.box()->button(Choice::save)->click();
    QTest::qWait(0);
  };

  keyBox.edit();
  ASSERT_TRUE(keyBox.box());
  EXPECT_FALSE(informativeText(*keyBox.box()).contains("refused"));
  keyBox.box()->reject();
  QTest::qWait(0);

  controller->keyRefused = true;
  keyBox.edit();
  ASSERT_TRUE(keyBox.box());
  const QString told = informativeText(*keyBox.box());
  EXPECT_TRUE(told.startsWith("AcoustID refused this key")) << told.toStdString();
  EXPECT_TRUE(told.contains("Get a Key\u2026 opens AcoustID's key page")) << told.toStdString();
  keyBox.box()->reject();
  QTest::qWait(0);
  EXPECT_EQ(controller->keysSaved, 0);

  // A saved key is used at once; removing the key hears nothing new.
  save("  new-key ");
  EXPECT_EQ(settings.string("OrvellionAcoustIDKey"), "new-key");
  EXPECT_EQ(controller->keysSaved, 1);
  save("   ");
  EXPECT_FALSE(settings.string("OrvellionAcoustIDKey"));
  EXPECT_EQ(controller->keysSaved, 1);
}

TEST_F(ShellTest, TheFanartKeyBoxTellsARefusedKeyAndASavedKeyIsTold) {
  start();
  PersonalKeyBox& keyBox = *shell->fanartKeyBox();
  keyBox.edit();
  ASSERT_TRUE(keyBox.box());
  EXPECT_FALSE(informativeText(*keyBox.box()).contains("refused"));
  keyBox.box()->reject();
  QTest::qWait(0);

  controller->coverRefused = true;
  keyBox.edit();
  ASSERT_TRUE(keyBox.box());
  const QString told = informativeText(*keyBox.box());
  EXPECT_TRUE(told.startsWith("fanart.tv refused this key")) << told.toStdString();
  EXPECT_TRUE(told.contains("Get a Key\u2026 opens fanart.tv's key page")) << told.toStdString();
  keyBox.box()->field()->setText(" another ");
  keyBox.box()->button(Choice::save)->click();
  QTest::qWait(0);
  EXPECT_EQ(settings.string("OrvellionFanartPersonalKey"), "another");
  EXPECT_EQ(controller->coverKeysSaved, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Services, KeyBoxes,
    ::testing::Values(KeyCase{"fanart", &AppShell::fanartKeyBox, "OrvellionFanartPersonalKey",
                              "fanart.tv Personal Key", "https://fanart.tv/get-an-api-key/"},
                      KeyCase{"acoustid", &AppShell::acoustIDKeyBox, "OrvellionAcoustIDKey",
                              "AcoustID Key", "https://acoustid.org/new-application"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orv
