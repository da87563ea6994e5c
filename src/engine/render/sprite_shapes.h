// The procedural sprites: there are no image files, so every sprite name
// the content uses is drawn by the UI shader as a shape or an icon.
#pragma once

#include <string_view>

namespace sky {

// The numbers the UI shader knows the shapes by (see ui_shaders.cpp).
enum class SpriteShape : int {
  Text = -1,  // glyphs from the font atlas, not a sprite
  Plain = 0,  // no sprite: a flat rectangle
  RoundedBox = 1,
  Button = 2,
  Panel = 3,
  Badge = 4,
  Circle = 5,
  Gear = 6,
  VibrationOn = 7,
  VibrationOff = 8,
  SoundOn = 9,
  SoundOff = 10,
  MusicOn = 11,
  MusicOff = 12,
  Coin = 13,
  Star = 14,
  Arrow = 15,
};

struct SpriteStyle {
  SpriteShape shape = SpriteShape::Plain;
  // How far the sprite's soft shadow reaches past its rectangle, as a
  // share of the rectangle's shorter side; 0 for none.
  float shadowReach = 0.0f;
};

// The style for a sprite name; "" is a plain rectangle. An unknown name
// is drawn as a rounded box and `known` is set to false.
SpriteStyle StyleOfSprite(std::string_view name, bool& known);

}  // namespace sky
