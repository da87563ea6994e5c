// The GLSL of the UI pass: images with fills and procedural sprites, and
// text from the font atlas, in one program.
#pragma once

namespace sky::shaders {

extern const char* const kUIVertex;
extern const char* const kUIFragment;

}  // namespace sky::shaders
