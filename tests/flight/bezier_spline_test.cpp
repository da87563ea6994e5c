// Evaluating the Bezier path: points and tangents by parameter, curve
// shares, the object's transform, and the marker-copying command.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "flight_fixture.h"

namespace sky::test {
namespace {

// Checks a spline's points and tangents against values worked out by hand, within a tolerance
// except where an exact result matters. Each test builds its own FlightCourse, so moving the path
// or rewriting its points in one cannot affect another. The table type pairs control points and a
// parameter with the expected point.
struct PointCase {
  const char* name;
  std::vector<glm::vec3> points;
  float t;
  glm::vec3 expected;
};

TEST(BezierSplineTest, PointsByParameter) {
  // Seven points make two cubics that share the fourth. The parameter is split evenly between
  // them, so 0.25 is the first curve at 0.5: y = (3*1 + 3*1) / 8 = 0.75.
  const std::vector<glm::vec3> seven = {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}, {4, -1, 0}, {5, -1, 0}, {6, 0, 0}};
  const PointCase cases[] = {
      {"single curve, half way", ArchPoints(), 0.5f, {1.5f, 2.25f, 0}},
      {"single curve, start", ArchPoints(), 0.0f, {0, 0, 0}},
      {"single curve, end", ArchPoints(), 1.0f, {3, 0, 0}},
      {"below 0 is the start", ArchPoints(), -0.5f, {0, 0, 0}},
      {"above 1 is the end", ArchPoints(), 1.7f, {3, 0, 0}},
      {"two curves, half way is the shared point", seven, 0.5f, {3, 0, 0}},
      {"two curves, a quarter is the first curve's middle", seven, 0.25f, {1.5f, 0.75f, 0}},
      {"two curves, three quarters is the second curve's middle", seven, 0.75f, {4.5f, -0.75f, 0}},
  };
  for (const PointCase& c : cases) {
    SCOPED_TRACE(c.name);
    FlightCourse course(c.points);
    ExpectNear(course.spline->GetPoint(c.t), c.expected);
  }
}

TEST(BezierSplineTest, PointsAndTangentsAreInWorldSpace) {
  FlightCourse course;
  Transform& path = course.spline->GetTransform();
  path.SetPosition({10, 1, 0});
  path.SetEulerAngles({0, 0, 90});  // local +x turns to world +y
  // The local end {3, 0, 0} turns to {0, 3, 0}, and adding the position {10, 1, 0} gives {10, 4,
  // 0}.
  ExpectNear(course.spline->GetPoint(1.0f), {10, 4, 0});
  // Local tangent at the start is +y, which the turn maps to world -x.
  ExpectNear(course.spline->GetDirection(0.0f), {-1, 0, 0});
}

TEST(BezierSplineTest, TangentsAreUnitLengthAlongTheCurve) {
  FlightCourse course;
  ExpectNear(course.spline->GetDirection(0.0f), {0, 1, 0});
  ExpectNear(course.spline->GetDirection(0.5f), {1, 0, 0});
  ExpectNear(course.spline->GetDirection(1.0f), {0, -1, 0});
  EXPECT_NEAR(glm::length(course.spline->GetDirection(0.3f)), 1.0f, 1e-5f);
}

TEST(BezierSplineTest, AVanishingTangentIsTheZeroDirection) {
  // The first two points coincide, so the derivative at 0 is zero and has no direction. Plain
  // normalizing would divide by zero, and the exact comparison below also rejects NaN.
  FlightCourse course({{0, 0, 0}, {0, 0, 0}, {3, 3, 0}, {3, 0, 0}});
  const glm::vec3 d = course.spline->GetDirection(0.0f);
  EXPECT_EQ(d, glm::vec3(0.0f));
}

TEST(BezierSplineTest, TestCopiesMarkerPositionsWhileBothListsHaveEntries) {
  FlightCourse course;
  SceneObject* a = course.world->CreateObject("A", &course.spline->Object());
  SceneObject* b = course.world->CreateObject("B", &course.spline->Object());
  // Moving the parent separates local from world positions: A's world x becomes 12, yet the
  // expected point keeps 7.
  course.spline->GetTransform().SetPosition({5, 0, 0});
  a->GetTransform().SetLocalPosition({7, 8, 9});
  b->GetTransform().SetLocalPosition({-1, -2, -3});
  // Two markers for four points: the last two points must keep their values.
  course.spline->pointsTransforms = {a, b};
  course.spline->Test();
  const std::vector<glm::vec3> expected = {{7, 8, 9}, {-1, -2, -3}, {3, 3, 0}, {3, 0, 0}};
  EXPECT_EQ(course.spline->points, expected);
}

}  // namespace
}  // namespace sky::test
