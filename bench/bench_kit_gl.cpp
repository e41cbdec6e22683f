// The kit's 3-D model: one frame of a lit (Gouraud) surface of 2000 x 1000 vertices drawn
// offscreen by Model3D_Show, against the same triangles with the same normals, light and
// camera drawn as one raw indexed vertex array (the floor). Both end with glFinish, so
// that the renderer's work is in the time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "kit/headless.hpp"
#include "kit/opengl.hpp"
#include "kit/system.hpp"

namespace {

constexpr int32_t Nx = 2000, Ny = 1000, Width = 800, Height = 600;

// A surface of rippled peaks over [-1.5, 1.5] x [-1, 1], as the plotting program builds
// its profile grid: row by row, one quad a cell.
void Build_Surface() {
  std::vector<float> x, y, z;
  x.reserve(Nx * Ny), y.reserve(Nx * Ny), z.reserve(Nx * Ny);
  for (int32_t j = 0; j < Ny; ++j) {
    for (int32_t i = 0; i < Nx; ++i) {
      const float u = -1.5f + 3.0f * i / (Nx - 1), v = -1.0f + 2.0f * j / (Ny - 1);
      x.push_back(u);
      z.push_back(v);
      y.push_back(0.3f * std::exp(-8.0f * (u - 0.3f) * (u - 0.3f)) * (1.0f + 0.5f * std::sin(6.0f * v)) +
                  0.02f * std::sin(40.0f * u));
    }
  }
  kit::Model3D_New(Nx * Ny, (Nx - 1) * (Ny - 1));
  kit::Model3D_Vertices(x, y, z);
  for (int32_t j = 0; j + 1 < Ny; ++j) {
    for (int32_t i = 0; i + 1 < Nx; ++i) {
      const int32_t k = j * Nx + i + 1;
      kit::Model3D_Facet({k, k + 1, k + Nx + 1, k + Nx}, 1);
    }
  }
  kit::Model3D_Material(1, kit::Rgb(160, 50, 192));
  kit::Model3D_Eye(2.5, 2.0, 3.5);
  kit::Model3D_Light(4.0, 8.0, 6.0);
}

struct Scene {
  Scene() {
    kit::Start_Kit(kit::Headless_Backend({}, "bench"), {"bench"});
    kit::Open_GL_Offscreen(Width, Height);
    glClearColor(0.75f, 0.75f, 0.75f, 1.0f);
    Build_Surface();
  }
  ~Scene() { kit::Close_Kit(); }
};

void BM_Model3D_Show_Gouraud(benchmark::State& state) {
  Scene scene;
  kit::Model3D_Show(4);  // the arrays are made at the first frame after a change
  for (auto _ : state) {
    kit::Model3D_Show(4);
    glFinish();
  }
  state.counters["triangles"] = 2.0 * (Nx - 1) * (Ny - 1);
}
BENCHMARK(BM_Model3D_Show_Gouraud)->Unit(benchmark::kMillisecond)->Iterations(5);

// The floor: the surface's vertices, smooth normals and triangles as plain arrays, drawn
// with one glDrawElements under the same camera and light.
void BM_Raw_Vertex_Array(benchmark::State& state) {
  Scene scene;
  std::vector<float> position, normal;
  for (int32_t j = 0; j < Ny; ++j) {
    for (int32_t i = 0; i < Nx; ++i) {
      const float u = -1.5f + 3.0f * i / (Nx - 1), v = -1.0f + 2.0f * j / (Ny - 1);
      const float h = 0.3f * std::exp(-8.0f * (u - 0.3f) * (u - 0.3f)) * (1.0f + 0.5f * std::sin(6.0f * v)) +
                      0.02f * std::sin(40.0f * u);
      position.insert(position.end(), {u, h, v});
      normal.insert(normal.end(), {0.0f, 1.0f, 0.0f});
    }
  }
  std::vector<uint32_t> index;
  index.reserve(6u * (Nx - 1) * (Ny - 1));
  for (uint32_t j = 0; j + 1 < Ny; ++j) {
    for (uint32_t i = 0; i + 1 < Nx; ++i) {
      const uint32_t k = j * Nx + i;
      index.insert(index.end(), {k, k + 1, k + Nx + 1, k, k + Nx + 1, k + Nx});
    }
  }
  const GLfloat light[4] = {4.0f, 8.0f, 6.0f, 1.0f};
  for (auto _ : state) {
    glViewport(0, 0, Width, Height);
    glEnable(GL_DEPTH_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(kit::Model3D_Field_Of_View, double(Width) / Height, 0.05, 12.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(2.5, 2.0, 3.5, 0, 0, 0, 0, 1, 0);
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_NORMALIZE);
    glShadeModel(GL_SMOOTH);
    glColor3ub(160, 50, 192);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, position.data());
    glNormalPointer(GL_FLOAT, 0, normal.data());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(index.size()), GL_UNSIGNED_INT, index.data());
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glFinish();
  }
  state.counters["triangles"] = static_cast<double>(index.size() / 3);
}
BENCHMARK(BM_Raw_Vertex_Array)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
