#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <memory>

class QMenu;
class QQuickItem;
class QQuickWidget;

namespace orv {

class Announcer;
class LinkOpener;
class ReviewActions;
class ReviewChrome;
class ReviewListModel;
class ReviewMenus;
class ReviewModel;
class ReviewViewState;
class ThumbnailStore;

// What the review window asks of the desktop. A port left null is the
// desktop's own: announcements are accessibility events on a status element,
// links open with the default handler.
struct ReviewHostPorts {
  Announcer* announcer = nullptr;
  LinkOpener* links = nullptr;
};

// The review window's content as one widget for the main window: a
// QQuickWidget that shows the QML root view over the review model, with the
// view state, the list model of the rows, the thumbnails, the menus of the
// rows and the one actions object through which every user action leaves.
//
// The controller owns the model (it must outlive the host), writes it and
// sets the callbacks of `actions()`. The host never changes the model.
class ReviewHost : public QWidget {
  Q_OBJECT

 public:
  using Ports = ReviewHostPorts;

  explicit ReviewHost(ReviewModel& model, Ports ports = Ports(), QWidget* parent = nullptr);
  ~ReviewHost() override;

  ReviewModel& model() { return model_; }
  ReviewActions& actions() { return *actions_; }
  ReviewViewState& viewState() { return *viewState_; }
  ReviewListModel& rows() { return *rows_; }
  ReviewMenus& menus() { return *menus_; }
  ThumbnailStore& thumbnails() { return *thumbnails_; }
  QQuickWidget* quick() { return quick_; }
  // The QML root view; null when it failed to load (a build fault).
  QQuickItem* rootItem() const;

  // Commands of the Music application ("Sync to Music", "Open in Music")
  // show only while it is reachable; on Linux it never is, so they start
  // hidden.
  void setMusicCommandsShown(bool shown);
  bool musicCommandsShown() const { return musicShown_; }

  // Opens a row's store link through the link port (QML calls it); tells
  // `linkDidNotOpen` when the desktop did not open it.
  Q_INVOKABLE bool openLink(const QString& link);

  // The match menu or context menu shown now; null when none is.
  QMenu* openMenu() const;

  // Gives the keyboard focus to the list, where its keys are read.
  void focusList();

  // The content's usual minimum: the list's width and the height the model
  // asks for. A hint the window keeps to, not a bound: a maximized window
  // smaller than it still lays the whole content out inside itself.
  QSize minimumSizeHint() const override;

  // Renders the content now (also offscreen) and returns it, or saves it.
  QImage grabContent();
  bool saveContentPng(const QString& path);

 signals:
  void musicCommandsShownChanged();
  void linkDidNotOpen(const QString& link);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ReviewModel& model_;
  std::unique_ptr<ThumbnailStore> thumbnails_;
  QWidget* status_ = nullptr;
  std::unique_ptr<Announcer> ownAnnouncer_;
  std::unique_ptr<LinkOpener> ownLinks_;
  Announcer* announcer_ = nullptr;
  LinkOpener* links_ = nullptr;
  ReviewActions* actions_ = nullptr;
  ReviewViewState* viewState_ = nullptr;
  ReviewListModel* rows_ = nullptr;
  ReviewMenus* menus_ = nullptr;
  ReviewChrome* chrome_ = nullptr;
  QQuickWidget* quick_ = nullptr;
  bool musicShown_ = false;
  // The height the layout was last told of.
  double hintedHeight_ = 0;
};

}  // namespace orv
