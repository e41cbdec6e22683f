// kit/gl/contexts.cpp
// OpenGL views: their contexts (the backend's own, or offscreen EGL pbuffers on the
// system's renderer), the current view, buffer swaps and the frames they show.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>
#include <cstring>

#include "kit/backend.hpp"
#include "kit/gl/gl_state.hpp"
#include "kit/system.hpp"

namespace kit::gl {

// Owns one EGL context and its pbuffer. Display is shared with other views and is not given up
// here. Width and Height are the buffer's real size, at least 1 x 1 once it is made.
struct Offscreen_Context {
  EGLDisplay Display = EGL_NO_DISPLAY;
  EGLConfig Config = nullptr;
  EGLContext Context = EGL_NO_CONTEXT;
  EGLSurface Surface = EGL_NO_SURFACE;
  int32_t Width = 0, Height = 0;
};

void Destroy(Offscreen_Context* c) {
  if (!c) return;
  // EGL puts off destroying a context or surface that is still current, so a current one is
  // unbound first and the two calls below take effect at once.
  if (eglGetCurrentContext() == c->Context) eglMakeCurrent(c->Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (c->Surface != EGL_NO_SURFACE) eglDestroySurface(c->Display, c->Surface);
  if (c->Context != EGL_NO_CONTEXT) eglDestroyContext(c->Display, c->Context);
  delete c;
}

namespace {

// The display of the software renderer without a window system; initialised once a
// process (EGL keeps it), never terminated, since other views may still use it.
EGLDisplay Surfaceless_Display(std::string& problem) {
  // The platform entry point belongs to an extension, so it is looked up at run time and may be
  // null; the default display is then the fallback.
  const auto get = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  EGLDisplay display = get ? get(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr) : EGL_NO_DISPLAY;
  if (display == EGL_NO_DISPLAY) display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  // Each offscreen view comes through here. Initialising a display that is already initialised
  // succeeds and changes nothing, so no flag is kept.
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
    problem = "OpenGL cannot start here: no EGL display";
    return EGL_NO_DISPLAY;
  }
  return display;
}

EGLSurface Make_Surface(const Offscreen_Context& c, int32_t width, int32_t height) {
  // A window can have a client area of 0 x 0; it still gets a 1 x 1 buffer, so that its context
  // can be bound to something.
  const EGLint attributes[] = {EGL_WIDTH, std::max(width, 1), EGL_HEIGHT, std::max(height, 1), EGL_NONE};
  return eglCreatePbufferSurface(c.Display, c.Config, attributes);
}

std::unique_ptr<Offscreen_Context, Offscreen_Deleter> Make_Offscreen(int32_t width, int32_t height,
                                                                     std::string& problem) {
  // Owned from the first step, so each early return below hands the half-made context to Destroy,
  // which skips a surface or context that was never made.
  std::unique_ptr<Offscreen_Context, Offscreen_Deleter> c(new Offscreen_Context);
  c->Display = Surfaceless_Display(problem);
  if (c->Display == EGL_NO_DISPLAY) return nullptr;
  const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                           EGL_ALPHA_SIZE, 8, EGL_DEPTH_SIZE, 24, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLint found = 0;
  // The API is bound before the context is made, because eglCreateContext makes one for the bound
  // API, and that is OpenGL ES by default. eglChooseConfig also succeeds with no match, so found
  // is tested too.
  if (!eglBindAPI(EGL_OPENGL_API) || !eglChooseConfig(c->Display, wanted, &c->Config, 1, &found) || found < 1) {
    problem = "OpenGL cannot start here: no offscreen configuration with a depth buffer";
    return nullptr;
  }
  // No version asked: the compatibility profile, which serves OpenGL 1.1.
  c->Context = eglCreateContext(c->Display, c->Config, EGL_NO_CONTEXT, nullptr);
  if (c->Context == EGL_NO_CONTEXT) {
    problem = "OpenGL cannot start here: no context";
    return nullptr;
  }
  c->Surface = Make_Surface(*c, width, height);
  if (c->Surface == EGL_NO_SURFACE) {
    problem = "OpenGL cannot make an offscreen buffer of " + std::to_string(width) + " x " + std::to_string(height);
    return nullptr;
  }
  // Records the clamped size, the same that Make_Surface used, so that Resize_Offscreen compares
  // like with like.
  c->Width = std::max(width, 1);
  c->Height = std::max(height, 1);
  return c;
}

bool Bind(Offscreen_Context& c) {
  return eglMakeCurrent(c.Display, c.Surface, c.Surface, c.Context) == EGL_TRUE;
}

// Swaps the pbuffer for one of the new size, since EGL cannot resize one. The context and its
// lists and textures stay, but the pixels of the old buffer do not carry over. On failure the old
// buffer remains in use.
bool Resize_Offscreen(Offscreen_Context& c, int32_t width, int32_t height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  // Compared after clamping: a 0 x 0 request on a 1 x 1 buffer changes nothing.
  if (width == c.Width && height == c.Height) return true;
  const EGLSurface surface = Make_Surface(c, width, height);
  if (surface == EGL_NO_SURFACE) {
    Set_Kit_Error("OpenGL cannot make an offscreen buffer of " + std::to_string(width) + " x " + std::to_string(height));
    return false;
  }
  const bool current = eglGetCurrentContext() == c.Context;
  const EGLSurface old = c.Surface;
  c.Surface = surface;
  c.Width = width;
  c.Height = height;
  // A context that is current still draws to the old surface, so it is bound to the new one before
  // the old is destroyed.
  if (current) Bind(c);
  eglDestroySurface(c.Display, old);
  return true;
}

// The size a window's or field's view follows: its client area or the field's layout.
bool Host_Size(const View_Type& v, int32_t& width, int32_t& height) {
  // On false the caller's width and height are left untouched.
  if (v.On_Window) {
    const Window_Record* w = Model_Window(v.Window);
    if (!w) return false;
    width = w->Width;
    height = w->Height;
    return true;
  }
  const Dialog_Record* d = Model_Dialog(v.Dialog);
  if (!d) return false;
  const auto f = d->Fields.find(v.Field);
  if (f == d->Fields.end()) return false;
  width = f->second.Width;
  height = f->second.Height;
  return true;
}

// Announces a change to a view. For a view on a field, Window carries the dialog's number and Id
// the field's; Value is the view's id.
void Tell(const View_Type& v, const std::string& text) {
  Change_Type c;
  c.Kind = Change_Kind::GL_Frame;
  c.Window = v.On_Window ? v.Window : v.Dialog;
  c.Id = v.Field;
  c.Value = v.Id;
  c.Text = text;
  Layer_Changed(c);
}

// Gives up one view; an unknown id is ignored, so releasing twice does no harm.
void Release_View(Gl_Type& gl, int32_t view) {
  const auto it = gl.Views.find(view);
  if (it == gl.Views.end()) return;
  if (it->second.Backend) {
    if (const auto& release = Running_Backend().GL.Release) release(view);
  }
  // Told before the erase, since Tell reads the host's numbers from the record.
  if (!it->second.Offscreen_Only) Tell(it->second, "released");
  gl.Views.erase(it);  // the context goes with it
  // View ids start at 1, so 0 stands for no current view.
  if (gl.Current == view) gl.Current = 0;
}

// Shared end of the three ways to open a view. Returns the new id with the view current, or -1
// with the error state set.
int32_t Open_View(View_Type v, int32_t width, int32_t height) {
  Clear_Kit_Error();
  Gl_Type& gl = Gl();
  v.Id = gl.Next_View;
  const GL_Hooks_Type& hooks = Running_Backend().GL;
  // The backend's own context is used for windows and fields when it offers one; otherwise the
  // view draws into a pbuffer and its frames are read back.
  if (!v.Offscreen_Only && hooks.Open) {
    if (!hooks.Open(v.Id, v.Window, v.Dialog, v.Field)) {
      // The backend's own message, if it set one, is kept in preference to this general one.
      if (!Kit_Error()) Set_Kit_Error("the backend cannot show an OpenGL view here");
      return -1;
    }
    v.Backend = true;
  } else {
    std::string problem;
    v.Context = Make_Offscreen(width, height, problem);
    if (!v.Context) {
      Set_Kit_Error(problem);
      return -1;
    }
    v.Width = v.Context->Width;
    v.Height = v.Context->Height;
  }
  // Counted up only now, so an open that failed above uses no id: after a failed first try the
  // next view is still 1.
  ++gl.Next_View;
  const int32_t id = v.Id;
  // The id was copied out first because v is moved from here. The record must be in the map before
  // Make_GL_Current, which looks it up there.
  gl.Views.emplace(id, std::move(v));
  if (!Make_GL_Current(id)) {
    // A view that never became current is given up, so that its window does not keep a
    // view without a context.
    const std::string why = Kit_Error_Text();
    // The error text was copied above because releasing runs hooks and listeners that may touch
    // the error state.
    Release_View(gl, id);
    Set_Kit_Error(why);
    return -1;
  }
  return id;
}

}  // namespace

Gl_Type::~Gl_Type() {
  // The kit still runs while its layers let their records go: backend views are given back.
  try {
    while (!Views.empty()) {
      const int32_t view = Views.begin()->first;
      // The release hook is called only while the kit runs. An exception must not leave a
      // destructor, so a throwing hook ends the loop and the remaining records are just dropped.
      if (Views.begin()->second.Backend && Kit_Started()) {
        if (const auto& release = Running_Backend().GL.Release) release(view);
      }
      Views.erase(Views.begin());
    }
  } catch (...) {
    Views.clear();
  }
}

Gl_Type& Gl() {
  std::shared_ptr<void>& slot = Layer_Record("gl");
  // The listener is added together with the record, so once for each record made.
  if (!slot) {
    slot = std::make_shared<Gl_Type>();
    // A window that closes takes its views with it.
    Listen_To_Changes([](const Change_Type& change) {
      if (change.Kind != Change_Kind::Window_Closed) return;
      // The record is looked up again instead of captured, so a listener that outlives it does
      // nothing.
      std::shared_ptr<void>& record = Layer_Record("gl");
      if (!record) return;
      Gl_Type& gl = *static_cast<Gl_Type*>(record.get());
      // Ids are collected first, because Release_View erases from the map being walked.
      std::vector<int32_t> gone;
      for (const auto& [id, v] : gl.Views) {
        // Closing the main window takes the views of all windows; closing another takes only its
        // own.
        if (v.On_Window && (change.Window == Main_Window || v.Window == change.Window)) gone.push_back(id);
      }
      for (int32_t id : gone) Release_View(gl, id);
    });
  }
  return *static_cast<Gl_Type*>(slot.get());
}

View_Type* Find_View(int32_t view) {
  Gl_Type& gl = Gl();
  const auto it = gl.Views.find(view);
  if (it == gl.Views.end()) {
    Set_Kit_Error("there is no OpenGL view " + std::to_string(view));
    return nullptr;
  }
  return &it->second;
}

View_Type* Current_View() {
  Gl_Type& gl = Gl();
  if (gl.Current == 0) {
    Set_Kit_Error("no OpenGL view is current");
    return nullptr;
  }
  return Find_View(gl.Current);
}

}  // namespace kit::gl

namespace kit {

using gl::Gl;
using gl::View_Type;

int32_t Open_GL_Window(int32_t window) {
  Clear_Kit_Error();
  const Window_Record* w = Model_Window(window);
  if (!w) {
    Set_Kit_Error("there is no window " + std::to_string(window) + " for an OpenGL view");
    return -1;
  }
  View_Type v;
  v.On_Window = true;
  v.Window = window;
  return gl::Open_View(std::move(v), w->Width, w->Height);
}

int32_t Open_GL_Field(int32_t dialog, int32_t field) {
  Clear_Kit_Error();
  const Dialog_Record* d = Model_Dialog(dialog);
  // With no dialog there is no map to search, so f is a default iterator; the test below checks d
  // first and never uses it.
  const auto f = d ? d->Fields.find(field) : decltype(d->Fields.end()){};
  if (!d || f == d->Fields.end() || f->second.Resource.Kind != Field_Kind::Picture) {
    Set_Kit_Error("dialog " + std::to_string(dialog) + " has no picture field " + std::to_string(field) +
                  " for an OpenGL view");
    return -1;
  }
  View_Type v;
  v.Dialog = dialog;
  v.Field = field;
  return gl::Open_View(std::move(v), f->second.Width, f->second.Height);
}

int32_t Open_GL_Offscreen(int32_t width, int32_t height) {
  Clear_Kit_Error();
  // Refused here, not clamped: an explicit size below 1 is an error, while a window that shrinks
  // to nothing is not.
  if (width < 1 || height < 1) {
    Set_Kit_Error("an OpenGL view needs a size of at least 1 x 1 pixels, not " + std::to_string(width) + " x " +
                  std::to_string(height));
    return -1;
  }
  View_Type v;
  v.Offscreen_Only = true;
  return gl::Open_View(std::move(v), width, height);
}

bool Make_GL_Current(int32_t view) {
  Clear_Kit_Error();
  View_Type* v = gl::Find_View(view);
  if (!v) return false;
  if (v->Backend) {
    const GL_Hooks_Type& hooks = Running_Backend().GL;
    if (!hooks.Make_Current || !hooks.Make_Current(view)) {
      Set_Kit_Error("the OpenGL view " + std::to_string(view) + " cannot be made current");
      return false;
    }
    if (hooks.Size) hooks.Size(view, v->Width, v->Height);
  } else {
    int32_t width = v->Context->Width, height = v->Context->Height;
    // This is where a window's or field's view catches up with its host's size. If the host is no
    // longer found, the buffer keeps its size.
    if (!v->Offscreen_Only && gl::Host_Size(*v, width, height) && !gl::Resize_Offscreen(*v->Context, width, height))
      return false;
    if (!gl::Bind(*v->Context)) {
      Set_Kit_Error("the OpenGL view " + std::to_string(view) + " cannot be made current");
      return false;
    }
    v->Width = v->Context->Width;
    v->Height = v->Context->Height;
  }
  // Set only after success; a failure above leaves the earlier value.
  Gl().Current = view;
  return true;
}

// Gl() needs a running kit, so that is checked first and 0 is returned without one.
int32_t Current_GL_View() { return Kit_Started() ? Gl().Current : 0; }

bool Resize_GL(int32_t view, int32_t width, int32_t height) {
  Clear_Kit_Error();
  View_Type* v = gl::Find_View(view);
  if (!v) return false;
  // Views with a host get their size in Make_GL_Current, which would undo a size set here.
  if (!v->Offscreen_Only) {
    Set_Kit_Error("the OpenGL view " + std::to_string(view) + " takes the size of its window");
    return false;
  }
  if (width < 1 || height < 1) {
    Set_Kit_Error("an OpenGL view needs a size of at least 1 x 1 pixels");
    return false;
  }
  if (!gl::Resize_Offscreen(*v->Context, width, height)) return false;
  v->Width = width;
  v->Height = height;
  return true;
}

bool GL_Size(int32_t view, int32_t& width, int32_t& height) {
  Clear_Kit_Error();
  View_Type* v = gl::Find_View(view);
  if (!v) return false;
  if (v->Backend) {
    if (const auto& size = Running_Backend().GL.Size) size(view, v->Width, v->Height);
  }
  width = v->Width;
  height = v->Height;
  return true;
}

// Reads the current view's pixels into a top-down image, or returns an empty image with the error
// state set when no view is current.
Image_Type Read_GL_Frame() {
  Clear_Kit_Error();
  Image_Type image;
  View_Type* v = gl::Current_View();
  if (!v) return image;
  glFinish();
  image.Width = v->Width;
  image.Height = v->Height;
  std::vector<uint8_t> rgba(static_cast<std::size_t>(image.Width) * image.Height * 4);
  GLint pack = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
  // Rows must be packed tightly to fit rgba. With an alignment of 8, a row of 3 pixels (12 bytes)
  // would take 16. The caller's setting is put back after the read.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, image.Width, image.Height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glPixelStorei(GL_PACK_ALIGNMENT, pack);
  image.Pixels.resize(static_cast<std::size_t>(image.Width) * image.Height);
  // OpenGL's rows run from the bottom; the kit's images from the top.
  for (int32_t y = 0; y < image.Height; ++y) {
    // With a height of 3, image row 0 comes from OpenGL row 2, and row 2 from row 0.
    const uint8_t* row = rgba.data() + static_cast<std::size_t>(image.Height - 1 - y) * image.Width * 4;
    uint32_t* out = image.Pixels.data() + static_cast<std::size_t>(y) * image.Width;
    for (int32_t x = 0; x < image.Width; ++x) {
      const uint8_t* p = row + 4 * x;
      // Packs as 0xAARRGGBB and makes each pixel opaque whatever its alpha: bytes 16, 32, 48, 0
      // give 0xFF102030.
      out[x] = 0xFF000000u | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | uint32_t{p[2]};
    }
  }
  return image;
}

bool Swap_GL_Buffers() {
  Clear_Kit_Error();
  View_Type* v = gl::Current_View();
  if (!v) return false;
  // Read before the swap, because the back buffer's content is undefined after it.
  v->Shown = Read_GL_Frame();
  ++v->Frames;
  if (v->Backend) {
    if (const auto& swap = Running_Backend().GL.Swap) swap(v->Id);
  } else if (!v->Offscreen_Only) {
    // Without a backend context nothing reaches the screen by itself, so the host is told that a
    // new frame is in Shown.
    gl::Tell(*v, "");
  }
  return true;
}

Image_Type Shown_GL_Frame(int32_t view) {
  Clear_Kit_Error();
  const View_Type* v = gl::Find_View(view);
  // Returns a copy, which later swaps do not alter. It is empty for an unknown view or one that
  // has not swapped yet.
  return v ? v->Shown : Image_Type{};
}

void Release_GL(int32_t view) {
  if (!Kit_Started()) return;
  gl::Release_View(Gl(), view);
}

}  // namespace kit
