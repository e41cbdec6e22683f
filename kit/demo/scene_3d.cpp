// kit/demo/scene_3d.cpp
// The 3-D view of the kit's test program: a cube and a sphere in the kit's 3-D model,
// lit, with a label in 3-D text, in a picture field of a dialog; dragging turns the model.
#include <cmath>

#include "kit/demo/demo.hpp"
#include "kit/opengl.hpp"

namespace kit_demo {

void Add_Cube(const std::array<float, 3>& centre, float half, int32_t material) {
  // Each face has corners of its own, so that its normals are the face's: lit smoothly it
  // still shows its edges. Corner i: x from bit 2, y from bit 1, z from bit 0.
  const int32_t faces[6][4] = {{1, 5, 7, 3}, {0, 2, 6, 4}, {4, 6, 7, 5}, {0, 1, 3, 2}, {2, 3, 7, 6}, {0, 4, 5, 1}};
  for (const auto& f : faces) {
    const int32_t first = kit::Model3D_Info().Vertices + 1;
    std::vector<float> x, y, z;
    for (int32_t i : f) {  // counter-clockwise seen from outside
      x.push_back(centre[0] + ((i & 4) ? half : -half));
      y.push_back(centre[1] + ((i & 2) ? half : -half));
      z.push_back(centre[2] + ((i & 1) ? half : -half));
    }
    kit::Model3D_Vertices(x, y, z);
    kit::Model3D_Facet({first, first + 1, first + 2, first + 3}, material);
  }
}

void Add_Sphere(const std::array<float, 3>& centre, float radius, int32_t stacks, int32_t slices, int32_t material) {
  const double pi = 3.14159265358979323846;
  const int32_t first = kit::Model3D_Info().Vertices + 1;
  std::vector<float> x, y, z;
  // Stack i from the top pole (+y) down, slice j round from +z towards +x.
  for (int32_t i = 0; i <= stacks; ++i) {
    const double t = pi * i / stacks;
    for (int32_t j = 0; j < slices; ++j) {
      const double p = 2.0 * pi * j / slices;
      x.push_back(centre[0] + static_cast<float>(radius * std::sin(t) * std::sin(p)));
      y.push_back(centre[1] + static_cast<float>(radius * std::cos(t)));
      z.push_back(centre[2] + static_cast<float>(radius * std::sin(t) * std::cos(p)));
    }
  }
  kit::Model3D_Vertices(x, y, z);
  const auto at = [&](int32_t i, int32_t j) { return first + i * slices + (j % slices); };
  for (int32_t i = 0; i < stacks; ++i) {
    for (int32_t j = 0; j < slices; ++j) {
      const int32_t a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
      if (i == 0) kit::Model3D_Facet({a, b, c}, material);
      else if (i == stacks - 1) kit::Model3D_Facet({a, b, d}, material);
      else kit::Model3D_Facet({a, b, c, d}, material);
    }
  }
}

}  // namespace kit_demo
