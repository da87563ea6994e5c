// Procedural meshes: box, UV sphere, capsule, cylinder, plane and torus.
#include "engine/render/mesh_builder.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

namespace sky {
namespace {

// How finely round shapes are cut at each level of detail: segments
// around the y axis (a multiple of 4, so that the outline reaches the full
// width along x and z), rings of a sphere (even: a capsule's two caps take
// half each) and segments around a torus's tube (a multiple of 4: rings
// at the top and the bottom).
struct Detail {
  int segments, rings, tube;
};
constexpr Detail kDetails[kMeshDetailLevels] = {{28, 16, 16}, {16, 10, 8}, {12, 6, 8}};
constexpr float kParameterStep = 1.0f / 32.0f;

float Quantise(float v) { return std::round(v / kParameterStep) * kParameterStep; }

uint16_t Index(const MeshData& m) { return static_cast<uint16_t>(m.vertices.size()); }

// Two triangles over a quad of vertex indices a b c d, counter-clockwise.
void AddQuad(MeshData& m, uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
  m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

// A grid of (rows + 1) x (columns + 1) vertices from `at(u, v)` with u, v
// in 0..1, joined into quads that face the side of (d/du) x (d/dv).
template <class At>
void AddGrid(MeshData& m, int columns, int rows, At at) {
  const uint16_t base = Index(m);
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= columns; ++c)
      m.vertices.push_back(at(static_cast<float>(c) / columns, static_cast<float>(r) / rows));
  const int stride = columns + 1;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const auto i = static_cast<uint16_t>(base + r * stride + c);
      AddQuad(m, i, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + stride + 1),
              static_cast<uint16_t>(i + stride));
    }
}

MeshData Box() {
  MeshData m;
  const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const glm::vec3& n : normals) {
    // Two axes spanning the face, so that u x v = n.
    const glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(0, 0, n.y) : glm::vec3(-n.z, 0, n.x);
    const glm::vec3 v = glm::cross(n, u);
    const uint16_t base = Index(m);
    for (int i = 0; i < 4; ++i) {
      const float su = (i == 1 || i == 2) ? 0.5f : -0.5f;
      const float sv = (i >= 2) ? 0.5f : -0.5f;
      m.vertices.push_back({n * 0.5f + u * su + v * sv, n});
    }
    AddQuad(m, base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
            static_cast<uint16_t>(base + 3));
  }
  return m;
}

// A point on the unit circle in xz at angle u * 2 pi, running so that a
// grid walking up in y faces outwards.
glm::vec3 Around(float u) {
  const float a = u * glm::two_pi<float>();
  return {std::sin(a), 0.0f, std::cos(a)};
}

// A surface of revolution about y: the profile gives radius and height at
// t in 0..1 (bottom to top) and the profile's outward normal in (r, y).
template <class Profile>
void AddRevolution(MeshData& m, int segments, int rows, Profile profile) {
  AddGrid(m, segments, rows, [&](float u, float t) {
    float radius = 0.0f, y = 0.0f, nr = 0.0f, ny = 0.0f;
    profile(t, radius, y, nr, ny);
    const glm::vec3 dir = Around(u);
    return MeshVertex{dir * radius + glm::vec3(0, y, 0), glm::normalize(dir * nr + glm::vec3(0, ny, 0))};
  });
}

MeshData Sphere(const Detail& d) {
  MeshData m;
  AddRevolution(m, d.segments, d.rings, [](float t, float& r, float& y, float& nr, float& ny) {
    const float a = (t - 0.5f) * glm::pi<float>();
    nr = std::cos(a);
    ny = std::sin(a);
    r = 0.5f * nr;
    y = 0.5f * ny;
  });
  return m;
}

MeshData Capsule(float height, const Detail& d) {
  MeshData m;
  const float half = std::max(height, 1.0f) * 0.5f - 0.5f;  // half the straight part
  // Rings 0..capRows make the lower cap, the rest the upper one; the band
  // between the two caps is the straight side.
  const int capRows = d.rings / 2;
  const int rows = capRows * 2 + 1;
  AddRevolution(m, d.segments, rows, [&](float t, float& r, float& y, float& nr, float& ny) {
    const int ring = static_cast<int>(std::lround(t * static_cast<float>(rows)));
    const bool lower = ring <= capRows;
    const float capT = static_cast<float>(lower ? ring : ring - capRows - 1) / capRows;
    const float angle = (lower ? capT - 1.0f : capT) * glm::half_pi<float>();
    nr = std::cos(angle);
    ny = std::sin(angle);
    r = 0.5f * nr;
    y = 0.5f * ny + (lower ? -half : half);
  });
  return m;
}

void AddDisc(MeshData& m, int segments, float y, float ny) {
  const uint16_t centre = Index(m);
  m.vertices.push_back({{0, y, 0}, {0, ny, 0}});
  for (int i = 0; i <= segments; ++i)
    m.vertices.push_back({Around(static_cast<float>(i) / static_cast<float>(segments)) * 0.5f + glm::vec3(0, y, 0),
                          {0, ny, 0}});
  for (int i = 0; i < segments; ++i) {
    const auto a = static_cast<uint16_t>(centre + 1 + i);
    const auto b = static_cast<uint16_t>(a + 1);
    // Seen from the side the normal points to, counter-clockwise.
    if (ny > 0.0f) {
      m.indices.insert(m.indices.end(), {centre, a, b});
    } else {
      m.indices.insert(m.indices.end(), {centre, b, a});
    }
  }
}

MeshData Cylinder(const Detail& d) {
  MeshData m;
  AddRevolution(m, d.segments, 1, [](float t, float& r, float& y, float& nr, float& ny) {
    r = 0.5f;
    y = t - 0.5f;
    nr = 1.0f;
    ny = 0.0f;
  });
  AddDisc(m, d.segments, 0.5f, 1.0f);
  AddDisc(m, d.segments, -0.5f, -1.0f);
  return m;
}

MeshData Plane() {
  MeshData m;
  AddGrid(m, 1, 1, [](float u, float v) {
    return MeshVertex{{0.5f - u, 0.0f, v - 0.5f}, {0, 1, 0}};
  });
  return m;
}

MeshData Torus(float tube, const Detail& d) {
  MeshData m;
  const float r = std::clamp(tube, 0.02f, 0.98f) * 0.5f;  // the tube's radius
  const float ring = 0.5f - r;                             // the tube's centre line
  AddGrid(m, d.segments, d.tube, [&](float u, float v) {
    const glm::vec3 out = Around(u);
    const float a = v * glm::two_pi<float>();
    const glm::vec3 n = glm::normalize(out * -std::cos(a) - glm::vec3(0, std::sin(a), 0));
    return MeshVertex{out * ring + n * r, n};
  });
  return m;
}

}  // namespace

float ShapeParameter(ShapeKind shape, const glm::vec3& size) {
  switch (shape) {
    case ShapeKind::Capsule:
      return size.x > 0.0f ? Quantise(std::max(size.y / size.x, 1.0f)) : 1.0f;
    case ShapeKind::Torus:
      return size.x > 0.0f ? std::clamp(Quantise(size.y / size.x), kParameterStep, 1.0f - kParameterStep)
                           : 0.25f;
    default: return 0.0f;
  }
}

glm::vec3 ShapeScale(ShapeKind shape, const glm::vec3& size) {
  switch (shape) {
    case ShapeKind::Capsule:
    case ShapeKind::Torus: return glm::vec3(size.x);
    case ShapeKind::Plane: return {size.x, 1.0f, size.z};
    default: return size;
  }
}

int MeshDetailFor(ShapeKind shape, float diameterPixels) {
  if (!IsRound(shape)) return 0;
  if (diameterPixels < 32.0f) return 2;
  if (diameterPixels < 96.0f) return 1;
  return 0;
}

bool IsRound(ShapeKind shape) { return shape != ShapeKind::Box && shape != ShapeKind::Plane; }

MeshData BuildShapeMesh(ShapeKind shape, float parameter, int detail) {
  const Detail& d = kDetails[std::clamp(detail, 0, kMeshDetailLevels - 1)];
  switch (shape) {
    case ShapeKind::Box: return Box();
    case ShapeKind::Sphere: return Sphere(d);
    case ShapeKind::Capsule: return Capsule(parameter, d);
    case ShapeKind::Cylinder: return Cylinder(d);
    case ShapeKind::Plane: return Plane();
    case ShapeKind::Torus: return Torus(parameter, d);
  }
  return Box();
}

}  // namespace sky
