#pragma once

namespace orv::SceneGraphChoice {

// Picks how the review window's scene is drawn, once per process and before
// the first Qt Quick window exists: Qt's default (OpenGL) when an OpenGL
// context starts on this display, else Qt's software renderer, so that a
// machine without working OpenGL still shows the window instead of ending.
// A renderer the user named (QT_QUICK_BACKEND, QSG_RHI_BACKEND) is kept.
void ensure();

// Whether an OpenGL context can be made current on this display now.
bool openGLStarts();

}  // namespace orv::SceneGraphChoice
