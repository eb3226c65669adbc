#include "views/scene_graph_choice.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtGlobal>

namespace orv::SceneGraphChoice {

bool openGLStarts() {
  QOpenGLContext context;
  if (!context.create()) return false;
  QOffscreenSurface surface;
  surface.setFormat(context.format());
  surface.create();
  if (!surface.isValid()) return false;
  if (!context.makeCurrent(&surface)) return false;
  context.doneCurrent();
  return true;
}

void ensure() {
  static bool chosen = false;
  if (chosen) return;
  chosen = true;
  if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
    return;
  if (QQuickWindow::graphicsApi() != QSGRendererInterface::OpenGL) return;
  if (openGLStarts()) return;
  qWarning("OpenGL could not start; the window is drawn by the software renderer");
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

}  // namespace orv::SceneGraphChoice
