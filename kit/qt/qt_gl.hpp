// kit/qt/qt_gl.hpp
// The Qt backend's OpenGL views (QOpenGLWidget with a compatibility profile), shared by
// the backend's sources.
#pragma once
#include <QtCore/qnamespace.h>

#include "kit/backend.hpp"

namespace kit::qt {

/// The hooks through which the kit's OpenGL views live in widgets of this backend.
GL_Hooks_Type GL_Hooks();
/// Queues a user's event for the program, as the backend's own widgets do.
void Push_Event(Event_Type e);
/// The kit's pointer button of a Qt button, and its state of keys and buttons held.
int32_t Pointer_Button(Qt::MouseButton button);
int32_t Pointer_State(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons);

}  // namespace kit::qt
