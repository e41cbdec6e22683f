// kit/qt/qt_gl.hpp
// The Qt backend's OpenGL views (QOpenGLWidget with a compatibility profile), shared by
// the backend's sources.
#pragma once
#include "kit/backend.hpp"

namespace kit::qt {

/// The hooks through which the kit's OpenGL views live in widgets of this backend.
GL_Hooks_Type GL_Hooks();
/// Queues a user's event for the program, as the backend's own widgets do.
void Push_Event(Event_Type e);

}  // namespace kit::qt
