#pragma once

// The values of the list's roles as small Qt value types. QML reads their
// properties one at a time, without turning a whole value into a script
// object each time a row is shown again.

#include <QColor>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>

namespace orv {

#define ORV_ROW_VALUE_EQUALITY(Type) friend bool operator==(const Type&, const Type&) = default;

struct HeaderValue {
  Q_GADGET
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(QString count MEMBER count)
  Q_PROPERTY(QString accessible MEMBER accessible)
  Q_PROPERTY(bool showConsolidate MEMBER showConsolidate)
  Q_PROPERTY(QString consolidateHelp MEMBER consolidateHelp)
  Q_PROPERTY(bool showApply MEMBER showApply)
  Q_PROPERTY(QString applyTitle MEMBER applyTitle)
  Q_PROPERTY(QString applyHelp MEMBER applyHelp)
  // A text, or null for the group of songs outside every album.
  Q_PROPERTY(QVariant groupKey MEMBER groupKey)
  // A list of ids, or null outside the To review tab.
  Q_PROPERTY(QVariant trackIds MEMBER trackIds)
 public:
  QString title, count, accessible;
  bool showConsolidate = false;
  QString consolidateHelp;
  bool showApply = false;
  QString applyTitle, applyHelp;
  QVariant groupKey, trackIds;
  ORV_ROW_VALUE_EQUALITY(HeaderValue)
};

struct SubtitleValue {
  Q_GADGET
  Q_PROPERTY(QString text MEMBER text)
  Q_PROPERTY(QString artist MEMBER artist)
  Q_PROPERTY(QString after MEMBER after)
  Q_PROPERTY(bool wraps MEMBER wraps)
  Q_PROPERTY(int lines MEMBER lines)
  Q_PROPERTY(QColor color MEMBER color)
 public:
  QString text, artist, after;
  bool wraps = true;  // one text, wrapping when `lines` allows
  int lines = 1;      // 0: no limit
  QColor color;
  ORV_ROW_VALUE_EQUALITY(SubtitleValue)
};

struct ChangeValue {
  Q_GADGET
  Q_PROPERTY(QString kind MEMBER kind)
  Q_PROPERTY(QVariant wordings MEMBER wordings)
  Q_PROPERTY(QString text MEMBER text)
  Q_PROPERTY(int lines MEMBER lines)
  Q_PROPERTY(QString tooltip MEMBER tooltip)
  Q_PROPERTY(QString spoken MEMBER spoken)
 public:
  QString kind = QStringLiteral("none");  // error, changes, reason, note, none
  QVariant wordings;                      // a DiffLine::Wordings
  QString text;
  int lines = 0;
  QString tooltip, spoken;
  ORV_ROW_VALUE_EQUALITY(ChangeValue)
};

struct PillValue {
  Q_GADGET
  Q_PROPERTY(bool alreadyTagged MEMBER alreadyTagged)
  Q_PROPERTY(QColor color MEMBER color)
  Q_PROPERTY(QString label MEMBER label)
  Q_PROPERTY(QString percent MEMBER percent)
  Q_PROPERTY(bool hasTip MEMBER hasTip)
  Q_PROPERTY(QString tip MEMBER tip)
  Q_PROPERTY(QString hint MEMBER hint)
 public:
  bool alreadyTagged = false;
  QColor color;
  QString label, percent;
  bool hasTip = false;
  QString tip, hint;
  ORV_ROW_VALUE_EQUALITY(PillValue)
};

struct PickerValue {
  Q_GADGET
  Q_PROPERTY(QString mode MEMBER mode)
  Q_PROPERTY(QString label MEMBER label)
  Q_PROPERTY(QString tooltip MEMBER tooltip)
  Q_PROPERTY(QString hint MEMBER hint)
  Q_PROPERTY(QString accessible MEMBER accessible)
  Q_PROPERTY(QString text MEMBER text)
  Q_PROPERTY(qint64 picked MEMBER picked)
 public:
  QString mode = QStringLiteral("spacer");  // menu, text, spacer
  QString label, tooltip, hint, accessible, text;
  qint64 picked = 0;
  ORV_ROW_VALUE_EQUALITY(PickerValue)
};

struct ActionValue {
  Q_GADGET
  Q_PROPERTY(QString kind MEMBER kind)
  Q_PROPERTY(QString label MEMBER label)
  Q_PROPERTY(bool enabled MEMBER enabled)
  Q_PROPERTY(QString help MEMBER help)
 public:
  QString kind = QStringLiteral("apply");  // applied, unskip, dismiss, apply
  QString label;
  bool enabled = false;
  QString help;
  ORV_ROW_VALUE_EQUALITY(ActionValue)
};

struct ControlsValue {
  Q_GADGET
  Q_PROPERTY(bool canEdit MEMBER canEdit)
  Q_PROPERTY(bool showSkip MEMBER showSkip)
 public:
  bool canEdit = false;
  bool showSkip = false;
  ORV_ROW_VALUE_EQUALITY(ControlsValue)
};

struct OverridesValue {
  Q_GADGET
  Q_PROPERTY(bool shown MEMBER shown)
  Q_PROPERTY(QString badge MEMBER badge)
  Q_PROPERTY(QString album MEMBER album)
  Q_PROPERTY(QString compilation MEMBER compilation)
  Q_PROPERTY(bool store MEMBER store)
  Q_PROPERTY(QString storeLink MEMBER storeLink)
 public:
  bool shown = false;
  QString badge, album, compilation;
  bool store = false;
  QString storeLink;
  ORV_ROW_VALUE_EQUALITY(OverridesValue)
};

struct ThumbValue {
  Q_GADGET
  Q_PROPERTY(QString main MEMBER main)
  Q_PROPERTY(QString corner MEMBER corner)
  Q_PROPERTY(QString fallback MEMBER fallback)
  Q_PROPERTY(bool cached MEMBER cached)
  Q_PROPERTY(QString tip MEMBER tip)
  Q_PROPERTY(QString shortTip MEMBER shortTip)
  Q_PROPERTY(QString fallbackTip MEMBER fallbackTip)
 public:
  QString main, corner, fallback;
  bool cached = true;
  QString tip, shortTip;
  QString fallbackTip = QStringLiteral("Current cover art - kept as it is");
  ORV_ROW_VALUE_EQUALITY(ThumbValue)
};

#undef ORV_ROW_VALUE_EQUALITY

}  // namespace orv

Q_DECLARE_METATYPE(orv::HeaderValue)
Q_DECLARE_METATYPE(orv::SubtitleValue)
Q_DECLARE_METATYPE(orv::ChangeValue)
Q_DECLARE_METATYPE(orv::PillValue)
Q_DECLARE_METATYPE(orv::PickerValue)
Q_DECLARE_METATYPE(orv::ActionValue)
Q_DECLARE_METATYPE(orv::ControlsValue)
Q_DECLARE_METATYPE(orv::OverridesValue)
Q_DECLARE_METATYPE(orv::ThumbValue)
