#include "views/scene_graph_choice.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtGlobal>
#include <algorithm>
#include <iterator>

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

namespace {

std::optional<QByteArray> environmentValue(const char* name) {
  if (!qEnvironmentVariableIsSet(name)) return std::nullopt;
  return qgetenv(name);
}

}  // namespace

bool namesKnownRenderer(const std::optional<QByteArray>& quickBackend,
                        const std::optional<QByteArray>& rhiBackend) {
  // Qt's own adaptations ("rhi" is its default one named) and the one it
  // loads as a plugin; the names are compared as Qt compares them.
  static const QByteArray quick[] = {"software", "softwarecontext", "rhi", "openvg"};
  static const QByteArray rhi[] = {"opengl", "gl",    "gles2", "vulkan",
                                   "metal",  "d3d11", "d3d",   "null"};
  const auto among = [](const std::optional<QByteArray>& value, const auto& names) {
    return value && !value->isEmpty() &&
           std::find(std::begin(names), std::end(names), *value) != std::end(names);
  };
  return among(quickBackend, quick) || among(rhiBackend, rhi);
}

void ensure() {
  static bool chosen = false;
  if (chosen) return;
  chosen = true;
  if (namesKnownRenderer(environmentValue("QT_QUICK_BACKEND"), environmentValue("QSG_RHI_BACKEND")))
    return;
  if (QQuickWindow::graphicsApi() != QSGRendererInterface::OpenGL) return;
  if (openGLStarts()) return;
  qWarning("OpenGL could not start; the window is drawn by the software renderer");
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

}  // namespace orv::SceneGraphChoice
