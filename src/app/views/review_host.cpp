#include "views/review_host.h"

#include <QLabel>
#include <QMenu>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QVBoxLayout>

#include "views/copy_drops.h"
#include "views/desktop_ports.h"
#include "views/icon_provider.h"
#include "views/review_actions.h"
#include "views/review_chrome.h"
#include "views/review_colors.h"
#include "views/review_list_model.h"
#include "views/review_menus.h"
#include "views/review_model.h"
#include "views/review_view_state.h"
#include "views/scene_graph_choice.h"
#include "views/thumbnail_provider.h"
#include "views/thumbnail_store.h"

namespace orv {
namespace {

const QUrl kRootView(QStringLiteral("qrc:/Review/qml/ReviewRoot.qml"));

}  // namespace

ReviewHost::ReviewHost(ReviewModel& model, Ports ports, QWidget* parent)
    : QWidget(parent), model_(model), thumbnails_(std::make_unique<ThumbnailStore>()) {
  setAutoFillBackground(true);
  QPalette dark = palette();
  dark.setColor(QPalette::Window, ReviewColors::page());
  setPalette(dark);

  // The status element that announcements name; never seen.
  status_ = new QLabel(this);
  status_->setAccessibleDescription(QStringLiteral("Review status"));
  status_->hide();
  if (!ports.announcer) ownAnnouncer_ = std::make_unique<StatusAnnouncer>(*status_);
  if (!ports.links) ownLinks_ = std::make_unique<DesktopLinkOpener>();
  announcer_ = ports.announcer ? ports.announcer : ownAnnouncer_.get();
  links_ = ports.links ? ports.links : ownLinks_.get();

  actions_ = new ReviewActions(this);
  viewState_ = new ReviewViewState(model_, *actions_, *announcer_, this);
  rows_ = new ReviewListModel(model_, *viewState_, *thumbnails_, this);
  chrome_ = new ReviewChrome(model_, *viewState_, this);
  // While the note turns, the controller's pushes land in its frames.
  model_.setPacer(&chrome_->noteClock());

  SceneGraphChoice::ensure();
  quick_ = new QQuickWidget(this);
  quick_->setResizeMode(QQuickWidget::SizeRootObjectToView);
  quick_->setFocusPolicy(Qt::StrongFocus);
  quick_->setClearColor(ReviewColors::page());
  menus_ = new ReviewMenus(*viewState_, *actions_, *quick_, this);
  connect(menus_, &ReviewMenus::musicCommandsShownChanged, this,
          &ReviewHost::musicCommandsShownChanged);
  connect(menus_, &ReviewMenus::menuClosed, this, &ReviewHost::focusList, Qt::QueuedConnection);

  QQmlEngine* engine = quick_->engine();
  engine->addImageProvider(QStringLiteral("thumb"), new ThumbnailProvider(*thumbnails_));
  engine->addImageProvider(QStringLiteral("icon"), new IconProvider);
  auto* component = new QQmlComponent(engine, kRootView, quick_);
  // The module is linked in: a component that does not load is a build
  // fault, reported and left empty.
  if (component->isError()) qWarning().noquote() << component->errorString();
  QObject* root = component->isError()
                      ? nullptr
                      : component->createWithInitialProperties({
                            {"reviewModel", QVariant::fromValue(&model_)},
                            {"rows", QVariant::fromValue(rows_)},
                            {"viewState", QVariant::fromValue(viewState_)},
                            {"actions", QVariant::fromValue(actions_)},
                            {"chrome", QVariant::fromValue(chrome_)},
                            {"menus", QVariant::fromValue(menus_)},
                            {"host", QVariant::fromValue(static_cast<QObject*>(this))},
                        });
  if (!root) qWarning().noquote() << component->errorString();
  // No URL: given one, the widget builds the root again from it, without the
  // properties above, whenever it moves to a new window under OpenGL.
  quick_->setContent(QUrl(), component, root);
  // A scene graph that fails later is reported, not fatal.
  connect(quick_, &QQuickWidget::sceneGraphError, this,
          [](QQuickWindow::SceneGraphError, const QString& message) {
            qWarning().noquote() << "The review list cannot be drawn:" << message;
          });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(quick_);
  setFocusProxy(quick_);
  // Whenever the widget takes the focus back (a new window under OpenGL, a
  // closed menu, another window left), the scene's own focus goes back to
  // the list: the scene does not keep it across those changes by itself.
  quick_->installEventFilter(this);
  // Files dropped on the window are taken as copies, from any source.
  new CopyDrops(*this);

  connect(&model_, &ReviewModel::changed, this, [this] {
    if (model_.minContentHeight() != hintedHeight_) {
      hintedHeight_ = model_.minContentHeight();
      updateGeometry();
    }
  });
  hintedHeight_ = model_.minContentHeight();
}

ReviewHost::~ReviewHost() {
  // The scene goes first: its image providers read the thumbnails.
  delete quick_;
  quick_ = nullptr;
}

QQuickItem* ReviewHost::rootItem() const {
  return quick_ ? quick_->rootObject() : nullptr;
}

void ReviewHost::setMusicCommandsShown(bool shown) {
  musicShown_ = shown;
  menus_->setMusicCommandsShown(shown);
}

QMenu* ReviewHost::openMenu() const {
  return menus_->openMenu();
}

void ReviewHost::focusList() {
  QQuickItem* root = rootItem();
  if (!root) return;
  if (auto* layer = root->findChild<QQuickItem*>(QStringLiteral("focusLayer"));
      layer && !layer->hasActiveFocus())
    layer->forceActiveFocus(Qt::OtherFocusReason);
}

bool ReviewHost::eventFilter(QObject* watched, QEvent* event) {
  if (watched == quick_ && event->type() == QEvent::FocusIn) {
    // After the widget has passed the focus on to its scene.
    QMetaObject::invokeMethod(this, &ReviewHost::focusList, Qt::QueuedConnection);
  }
  return QWidget::eventFilter(watched, event);
}

bool ReviewHost::openLink(const QString& link) {
  const bool opened = links_->open(link.toStdString());
  if (!opened) emit linkDidNotOpen(link);
  return opened;
}

QImage ReviewHost::grabContent() {
  return quick_->grabFramebuffer();
}

bool ReviewHost::saveContentPng(const QString& path) {
  return grabContent().save(path, "PNG");
}

QSize ReviewHost::minimumSizeHint() const {
  return {static_cast<int>(ReviewChrome::minimumWidth),
          static_cast<int>(model_.minContentHeight())};
}

}  // namespace orv
