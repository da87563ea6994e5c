// Sprite names and the shapes that stand for them.
#include "engine/render/sprite_shapes.h"

namespace sky {
namespace {

struct NamedSprite {
  std::string_view name;
  SpriteStyle style;
};

// Buttons and badges float over the game with a shadow; icons get a
// tighter one that keeps white strokes readable over a bright sky.
constexpr NamedSprite kSprites[] = {
    {"button", {SpriteShape::Button, 0.10f}},
    {"panel", {SpriteShape::Panel, 0.06f}},
    {"badge", {SpriteShape::Badge, 0.10f}},
    {"circle", {SpriteShape::Circle, 0.0f}},
    {"rounded", {SpriteShape::RoundedBox, 0.0f}},
    {"settings", {SpriteShape::Gear, 0.08f}},
    {"vibration_on", {SpriteShape::VibrationOn, 0.08f}},
    {"vibration_off", {SpriteShape::VibrationOff, 0.08f}},
    {"sound_on", {SpriteShape::SoundOn, 0.08f}},
    {"sound_off", {SpriteShape::SoundOff, 0.08f}},
    {"music_on", {SpriteShape::MusicOn, 0.08f}},
    {"music_off", {SpriteShape::MusicOff, 0.08f}},
    {"coin", {SpriteShape::Coin, 0.08f}},
    {"cash", {SpriteShape::Coin, 0.08f}},
    {"star", {SpriteShape::Star, 0.08f}},
    {"arrow", {SpriteShape::Arrow, 0.08f}},
};

}  // namespace

SpriteStyle StyleOfSprite(std::string_view name, bool& known) {
  known = true;
  if (name.empty()) return {};
  for (const NamedSprite& s : kSprites)
    if (s.name == name) return s.style;
  known = false;
  return {SpriteShape::RoundedBox, 0.0f};
}

}  // namespace sky
