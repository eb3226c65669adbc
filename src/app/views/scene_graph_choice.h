#pragma once

#include <QByteArray>
#include <optional>

namespace orv::SceneGraphChoice {

// Picks how the review window's scene is drawn, once per process and before
// the first Qt Quick window exists: Qt's default (OpenGL) when an OpenGL
// context starts on this display, else Qt's software renderer, so that a
// machine without working OpenGL still shows the window instead of ending
// or staying blank. A renderer the user named (QT_QUICK_BACKEND,
// QSG_RHI_BACKEND) is kept when Qt knows it.
void ensure();

// Whether these values of QT_QUICK_BACKEND and QSG_RHI_BACKEND (absent: not
// set) name a renderer Qt knows. An empty or unknown value leaves Qt on its
// default, as if it were not set.
bool namesKnownRenderer(const std::optional<QByteArray>& quickBackend,
                        const std::optional<QByteArray>& rhiBackend);

// Whether an OpenGL context can be made current on this display now.
bool openGLStarts();

}  // namespace orv::SceneGraphChoice
