// Procedural meshes of unit size, built on the CPU: the shapes the
// renderer scales to each model's size.
#pragma once

#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

#include "platform/render.h"

namespace sky {

struct MeshVertex {
  glm::vec3 position;
  glm::vec3 normal;
};

// Triangles, counter-clockwise seen from outside.
struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint16_t> indices;
};

// The one number besides the scale that changes a shape's form: the
// height over the diameter of a capsule (1 or more), the tube over the
// outer diameter of a torus (above 0, below 1). Other shapes have none
// and take 0. Quantised, so that near-equal models share a mesh.
float ShapeParameter(ShapeKind shape, const glm::vec3& size);

// The scale that takes the unit mesh to the model's size.
glm::vec3 ShapeScale(ShapeKind shape, const glm::vec3& size);

// Round shapes come in levels of detail, 0 the finest: a model a few
// pixels across looks the same with far fewer triangles, and a software
// rasteriser pays for every one of them.
constexpr int kMeshDetailLevels = 3;

// Whether the shape is curved (has levels of detail); boxes and planes
// have one mesh.
bool IsRound(ShapeKind shape);

// The level for a model about this many pixels (or shadow texels)
// across: the coarsest whose facets stay under a pixel off the true
// outline.
int MeshDetailFor(ShapeKind shape, float diameterPixels);

// Box: a cube of side 1. Sphere: diameter 1. Capsule: diameter 1, height
// `parameter`. Cylinder: diameter 1, height 1. Plane: 1 by 1 in xz facing
// +y. Torus: outer diameter 1 in xz, tube diameter `parameter`. All centred
// on the origin. `detail` is clamped to the levels there are.
MeshData BuildShapeMesh(ShapeKind shape, float parameter, int detail = 0);

}  // namespace sky
