// Procedural meshes: closed outward-facing surfaces of the documented size,
// and the scale and form parameter each model's size asks for.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/render/mesh_builder.h"

namespace sky {
namespace {

// Builds each shape through BuildShapeMesh and checks the raw vertices and indices, then checks
// the helpers that choose a detail level, a scale and a form parameter. A case's shape, parameter
// and detail go into the builder, and its extent is what the vertex bounds must measure. The
// detail and size tests stand alone and share no state with the parameterised one.
struct MeshCase {
  ShapeKind shape;
  float parameter;
  glm::vec3 extent;  // the mesh's full size along x, y and z
  int detail = 0;
};

class MeshShapeTest : public ::testing::TestWithParam<MeshCase> {};

TEST_P(MeshShapeTest, TrianglesFaceOutwardsAndFillTheUnitSize) {
  const MeshCase c = GetParam();
  const MeshData mesh = BuildShapeMesh(c.shape, c.parameter, c.detail);
  // Stops here on an empty mesh, since the triangle loop below would run zero times and pass. The
  // multiple of three keeps i + 1 and i + 2 inside the index list.
  ASSERT_FALSE(mesh.indices.empty());
  ASSERT_EQ(mesh.indices.size() % 3, 0u);
  // The bounds start inside out, so the first vertex replaces both corners.
  glm::vec3 lo(1e9f), hi(-1e9f);
  for (const MeshVertex& v : mesh.vertices) {
    lo = glm::min(lo, v.position);
    hi = glm::max(hi, v.position);
    EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
  }
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(hi[axis] - lo[axis], c.extent[axis], 1e-3f) << "axis " << axis;
    // Opposite corners cancel when the shape is centred on the origin: a capsule of height 3 runs
    // from -1.5 to 1.5 in y.
    EXPECT_NEAR(hi[axis] + lo[axis], 0.0f, 1e-3f) << "centred on axis " << axis;
  }
  // Counter-clockwise seen from outside: the winding's normal agrees with
  // the vertex normals of every triangle with an area.
  for (size_t i = 0; i < mesh.indices.size(); i += 3) {
    ASSERT_LT(mesh.indices[i + 2], mesh.vertices.size());
    const MeshVertex& a = mesh.vertices[mesh.indices[i]];
    const MeshVertex& b = mesh.vertices[mesh.indices[i + 1]];
    const MeshVertex& d = mesh.vertices[mesh.indices[i + 2]];
    const glm::vec3 n = glm::cross(b.position - a.position, d.position - a.position);
    if (glm::length(n) < 1e-7f) continue;  // the rings that meet at a pole
    // Only the sign matters, so neither vector is normalised. Summing the three normals tests the
    // face against their average direction, as one corner's normal may lean away from it on a
    // curved surface.
    EXPECT_GT(glm::dot(n, a.normal + b.normal + d.normal), 0.0f) << "triangle " << i / 3;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, MeshShapeTest,
    ::testing::Values(MeshCase{ShapeKind::Box, 0.0f, {1, 1, 1}},
                      MeshCase{ShapeKind::Sphere, 0.0f, {1, 1, 1}},
                      MeshCase{ShapeKind::Capsule, 1.0f, {1, 1, 1}},
                      MeshCase{ShapeKind::Capsule, 3.0f, {1, 3, 1}},
                      MeshCase{ShapeKind::Cylinder, 0.0f, {1, 1, 1}},
                      MeshCase{ShapeKind::Plane, 0.0f, {1, 0, 1}},
                      MeshCase{ShapeKind::Torus, 0.25f, {1, 0.25f, 1}},
                      // The coarser levels keep the same size and facing.
                      MeshCase{ShapeKind::Sphere, 0.0f, {1, 1, 1}, 1},
                      MeshCase{ShapeKind::Sphere, 0.0f, {1, 1, 1}, 2},
                      MeshCase{ShapeKind::Capsule, 3.0f, {1, 3, 1}, 2},
                      MeshCase{ShapeKind::Cylinder, 0.0f, {1, 1, 1}, 2},
                      MeshCase{ShapeKind::Torus, 0.25f, {1, 0.25f, 1}, 2}));

TEST(MeshDetailTest, SmallerOnScreenTakesCoarserMeshesAndBoxesHaveOne) {
  for (ShapeKind shape : {ShapeKind::Sphere, ShapeKind::Capsule, ShapeKind::Cylinder, ShapeKind::Torus}) {
    // The largest size_t lets level 0 pass, and from then on each level must have strictly fewer
    // triangles than the one before.
    size_t previous = SIZE_MAX;
    for (int detail = 0; detail < kMeshDetailLevels; ++detail) {
      const size_t triangles = BuildShapeMesh(shape, 2.0f, detail).indices.size() / 3;
      EXPECT_LT(triangles, previous) << int(shape) << " at level " << detail;
      previous = triangles;
    }
    // The sizes 500, 50 and 5 sit inside the bands, not on their limits, so thresholds can move a
    // little without breaking this.
    EXPECT_EQ(MeshDetailFor(shape, 500.0f), 0);
    EXPECT_EQ(MeshDetailFor(shape, 50.0f), 1);
    EXPECT_EQ(MeshDetailFor(shape, 5.0f), kMeshDetailLevels - 1);
  }
  EXPECT_EQ(MeshDetailFor(ShapeKind::Box, 5.0f), 0);
  EXPECT_EQ(MeshDetailFor(ShapeKind::Plane, 5.0f), 0);
  EXPECT_EQ(BuildShapeMesh(ShapeKind::Box, 0.0f, 2).indices.size(), BuildShapeMesh(ShapeKind::Box, 0.0f, 0).indices.size());
}

TEST(MeshSizeTest, ModelSizesBecomeAScaleAndAFormParameter) {
  struct Case {
    ShapeKind shape;
    glm::vec3 size;
    glm::vec3 scale;
    float parameter;
  } cases[] = {
      {ShapeKind::Box, {2, 3, 4}, {2, 3, 4}, 0.0f},
      {ShapeKind::Sphere, {2, 1, 2}, {2, 1, 2}, 0.0f},
      {ShapeKind::Capsule, {0.5f, 2, 9}, {0.5f, 0.5f, 0.5f}, 4.0f},  // height over diameter
      {ShapeKind::Capsule, {2, 1, 0}, {2, 2, 2}, 1.0f},               // never shorter than wide
      {ShapeKind::Plane, {10, 0, 30}, {10, 1, 30}, 0.0f},
      {ShapeKind::Torus, {1.2f, 0.15f, 0}, {1.2f, 1.2f, 1.2f}, 0.125f},
  };
  // Capsule {0.5, 2, 9} scales evenly by its width 0.5 and gets 2 / 0.5 = 4, its z being ignored.
  // Torus {1.2, 0.15, 0} gets 0.15 / 1.2 = 0.125. A plane keeps a y scale of 1 although its size
  // there is 0.
  for (const Case& c : cases) {
    const glm::vec3 scale = ShapeScale(c.shape, c.size);
    for (int axis = 0; axis < 3; ++axis) EXPECT_FLOAT_EQ(scale[axis], c.scale[axis]);
    EXPECT_NEAR(ShapeParameter(c.shape, c.size), c.parameter, 1.0f / 64.0f) << int(c.shape);
  }
}

}  // namespace
}  // namespace sky
