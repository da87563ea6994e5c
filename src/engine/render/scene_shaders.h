// The GLSL of the 3D passes: the sky and the sun's disc, the shadow depth pass, the lit
// shapes and the particle and trail effects. Written for GLSL 3.30 core and GLSL ES 3.00 alike (the header
// line comes from gl::ShaderHeader).
#pragma once

namespace sky::shaders {

extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kSunDiscVertex;
extern const char* const kSunDiscFragment;
extern const char* const kDepthVertex;
extern const char* const kDepthFragment;
extern const char* const kLitVertex;
extern const char* const kLitFragment;
extern const char* const kEffectVertex;
extern const char* const kEffectFragment;

}  // namespace sky::shaders
