#include "shell/personal_key_box.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "adapters/qt_window_ports.h"
#include "artwork/fanart_config.h"
#include "shell/main_window.h"
#include "support/settings_store.h"
#include "support/text.h"

namespace orv {

namespace {
QString q(const std::string& s) {
  return QString::fromStdString(s);
}
}  // namespace

PersonalKeyDialog::PersonalKeyDialog(const FanartKeyPrompt::Texts& t, const QString& current,
                                     QWidget* parent)
    : QDialog(parent) {
  setObjectName("personalKeyBox");
  setWindowTitle(q(t.messageText));
  auto* layout = new QVBoxLayout(this);
  auto* message = new QLabel(q(t.messageText));
  message->setTextFormat(Qt::PlainText);
  QFont bold = message->font();
  bold.setBold(true);
  message->setFont(bold);
  auto* info = new QLabel(q(t.informativeText));
  info->setTextFormat(Qt::PlainText);
  info->setWordWrap(true);
  info->setMinimumWidth(380);
  field_ = new QLineEdit(current);
  field_->setFixedSize(300, 24);
  field_->setPlaceholderText(q(t.fieldPlaceholder));
  field_->setToolTip(q(t.fieldToolTip));
  layout->addWidget(message);
  layout->addWidget(info);
  layout->addWidget(field_);

  auto* row = new QHBoxLayout;
  const std::pair<const std::string*, const std::string*> labels[3] = {
      {&t.saveTitle, &t.saveToolTip},
      {&t.cancelTitle, &t.cancelToolTip},
      {&t.getKeyTitle, &t.getKeyToolTip}};
  for (int i = 0; i < 3; ++i) {
    buttons_[i] = new QPushButton(q(*labels[i].first));
    buttons_[i]->setToolTip(q(*labels[i].second));
    buttons_[i]->setAutoDefault(false);
    const auto choice = static_cast<Choice>(i);
    connect(buttons_[i], &QPushButton::clicked, this, [this, choice] {
      const QString typed = field_->text();
      choice == Choice::save ? accept() : reject();
      emit chosen(choice, typed);
    });
  }
  buttons_[0]->setDefault(true);
  row->addWidget(buttons_[2]);
  row->addStretch();
  row->addWidget(buttons_[1]);
  row->addWidget(buttons_[0]);
  layout->addLayout(row);
  setTabOrder(field_, buttons_[0]);
  field_->setFocus();
}

QPushButton* PersonalKeyDialog::button(Choice choice) const {
  return buttons_[static_cast<int>(choice)];
}

PersonalKeyBox::PersonalKeyBox(MainWindow& window, Service service,
                               std::function<bool(const std::string&)> openLink, QObject* parent)
    : QObject(parent),
      window_(window),
      service_(std::move(service)),
      openLink_(std::move(openLink)) {
  returnDelay_.setSingleShot(true);
  returnDelay_.setInterval(returnDelayMs);
  connect(&returnDelay_, &QTimer::timeout, this, &PersonalKeyBox::returnDelayEnded);
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
          &PersonalKeyBox::applicationStateChanged);
}

void PersonalKeyBox::edit() {
  show(q(service_.storedKey()));
}

void PersonalKeyBox::show(const QString& current) {
  if (window_.hasSheet()) return;
  auto* box = new PersonalKeyDialog(service_.texts(), current, &window_);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  connect(box, &PersonalKeyDialog::chosen, this,
          [this](PersonalKeyDialog::Choice choice, const QString& typed) {
            if (choice == PersonalKeyDialog::Choice::save) {
              service_.saveKey(typed.toStdString());
            } else if (choice == PersonalKeyDialog::Choice::getKey) {
              if (openLink_(service_.keyPageURL))
                reopenOnReturn(typed);
              else
                tellBrowserDidNotOpen(typed);
            }
          });
  box_ = box;
  box->open();
  box->field()->setFocus();
}

void PersonalKeyBox::tellBrowserDidNotOpen(const QString& typed) {
  AlertRequest request;
  request.title = "The browser did not open";
  request.informative =
      "Orvellion could not open the key page in a web browser.  Copy its address into your browser "
      "to get your key there; the key box comes back when you close this message.\n\n" +
      service_.keyPageURL;
  request.buttons = {"OK", "Copy Address"};
  request.escapeButton = 0;
  QPointer<PersonalKeyBox> self(this);
  QtAlerts(window_).present(request, [self, typed](int button) {
    if (!self) return;
    if (button == 1) QtClipboard().setText(self->service_.keyPageURL);
    self->show(typed);
  });
}

void PersonalKeyBox::reopenOnReturn(const QString& typed) {
  typed_ = typed;
  pending_ = true;
  leftForBrowser_ = false;
  returnDelay_.start();
}

void PersonalKeyBox::applicationStateChanged(Qt::ApplicationState state) {
  if (!pending_) return;
  if (state == Qt::ApplicationActive) {
    if (leftForBrowser_) reopen();
  } else {
    leftForBrowser_ = true;
  }
}

void PersonalKeyBox::returnDelayEnded() {
  if (pending_ && !leftForBrowser_) reopen();
}

void PersonalKeyBox::reopen() {
  pending_ = false;
  leftForBrowser_ = false;
  returnDelay_.stop();
  show(typed_);
}

PersonalKeyBox::Service fanartKeyService(SettingsStore& settings, std::function<bool()> keyRefused,
                                         std::function<void()> saved) {
  const std::string page =
      settings.string("OrvellionFanartKeyPage").value_or(FanartKeyPrompt::defaultKeyPageURL);
  return {[keyRefused] {
            return FanartKeyPrompt::texts(FanartKeyPrompt::defaultDisplayName,
                                          keyRefused && keyRefused());
          },
          page, [&settings] { return FanartConfig::personalKey(settings); },
          [&settings, saved](const std::string& typed) {
            FanartConfig::setPersonalKey(typed, settings);
            if (saved) saved();
          }};
}

namespace AcoustIDKey {

FanartKeyPrompt::Texts texts(bool refused) {
  FanartKeyPrompt::Texts t;
  t.messageText = "AcoustID Key";
  if (refused) {
    t.informativeText =
        "AcoustID refused this key, so Orvellion does not send it again: songs are identified "
        "by their tags and names until you enter another key.\n\n"
        "Get a Key\u2026 opens AcoustID's key page in your browser for a new one.  Log in "
        "there and register an application (or open one you registered) to see its key; this "
        "box comes back when you return to Orvellion, ready for you to paste it.  Saving it "
        "looks the songs that were not heard up again.";
  } else {
    t.informativeText =
        "Orvellion recognises a song by its sound through AcoustID.  It needs a key of your own "
        "for that: AcoustID gives one free for every application you register.\n\n"
        "It is optional: without one, Orvellion finds matches from the file's tags and name, "
        "and you pick.\n\n"
        "Get a Key\u2026 opens AcoustID's key page in your browser.  Log in there and register "
        "an application to get its key; this box comes back when you return to Orvellion, ready "
        "for you to paste it.";
  }
  t.fieldPlaceholder = "Paste your AcoustID key";
  t.fieldToolTip = "Your AcoustID application key.  Leave it empty to use none.";
  t.saveTitle = "Save";
  t.saveToolTip = "Saves this key for every recognition (an empty box removes it).";
  t.cancelTitle = "Cancel";
  t.cancelToolTip = "Closes without changing the key.";
  t.getKeyTitle = "Get a Key\u2026";
  t.getKeyToolTip =
      "Opens AcoustID's key page in your browser.  This box comes back when you return to "
      "Orvellion, ready for the key.";
  return t;
}

std::string stored(const SettingsStore& settings) {
  return text::trim(settings.string(setting).value_or(""));
}

void save(const std::string& typed, SettingsStore& settings) {
  const std::string key = text::trim(typed);
  if (key.empty())
    settings.remove(setting);
  else
    settings.setString(setting, key);
}

}  // namespace AcoustIDKey

PersonalKeyBox::Service acoustIDKeyService(SettingsStore& settings,
                                           std::function<bool()> keyRefused,
                                           std::function<void()> saved) {
  const std::string page =
      settings.string(AcoustIDKey::keyPageSetting).value_or(AcoustIDKey::defaultKeyPageURL);
  return {[keyRefused] { return AcoustIDKey::texts(keyRefused && keyRefused()); }, page,
          [&settings] { return AcoustIDKey::stored(settings); },
          [&settings, saved](const std::string& typed) {
            AcoustIDKey::save(typed, settings);
            if (saved && !AcoustIDKey::stored(settings).empty()) saved();
          }};
}

}  // namespace orv
