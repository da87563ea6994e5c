// LandscapeLayout: a second set of anchors for a UI rectangle, used while
// the screen is wider than tall. Portrait is the layout the rectangle is
// authored with; on a landscape screen a panel that stacks below the title
// in portrait can sit beside it instead. Follows a resize or a rotation.
#pragma once

#include <glm/vec2.hpp>

#include "platform/schema.h"
#include "platform/ui.h"

namespace sky {

class LandscapeLayout : public Component {
 public:
  glm::vec2 minAnchor{0.5f, 0.5f};
  glm::vec2 maxAnchor{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  glm::vec2 offset{0.0f, 0.0f};
  glm::vec2 size{100.0f, 100.0f};

  // Whether the landscape layout is the one in place.
  bool InLandscape() const { return landscape_; }

  void OnBegin() override;
  void OnFrame() override;

  static void Describe(Schema<LandscapeLayout>& s);

 private:
  struct Layout {
    glm::vec2 minAnchor, maxAnchor, pivot, offset, size;
  };
  void Apply(const Layout& layout);

  Layout portrait_{};
  bool landscape_ = false;
};

}  // namespace sky
