// The GLSL of the sky and the sun's disc, the shadow depth pass, the lit shapes and the effects.
#include "engine/render/scene_shaders.h"

namespace sky::shaders {

// The sky dome: each vertex is a ring's height and a way round; the ring's
// colour comes from the CPU. At the far plane (z = w), centred on the
// camera, so the horizon stays level whatever the camera does.
const char* const kSkyVertex = R"(
precision highp float;
layout(location = 0) in vec3 aRing;  // the ring, and the cosine and sine of the way round
uniform mat4 uViewProjection;
uniform vec3 uCameraPosition;
uniform float uRingHeight[SKY_RINGS];
uniform vec3 uRingColour[SKY_RINGS];
out vec3 vColour;
void main() {
  int ring = int(aRing.x + 0.5);
  float y = uRingHeight[ring];
  float across = sqrt(max(1.0 - y * y, 0.0));
  vec3 direction = vec3(across * aRing.y, y, across * aRing.z);
  gl_Position = (uViewProjection * vec4(uCameraPosition + direction, 1.0)).xyww;
  vColour = uRingColour[ring];
}
)";

// The dome's colour is simply the ring colours blended across each triangle, so the gradient
// between two neighbouring rings comes from interpolation, and finer bands need more rings rather
// than work here. Because the vertex program sets z to w, these pixels land at depth 1.0: against
// a depth buffer cleared to 1.0 they show only if the depth test accepts equal values.
const char* const kSkyFragment = R"(
precision mediump float;
in vec3 vColour;
out vec4 fragColour;
void main() { fragColour = vec4(vColour, 1.0); }
)";

// The sun's disc over the dome: a quad of four directions about the sun,
// blended in by how much of each pixel's ray falls in the disc. The
// painted ground hides it below the horizon.
const char* const kSunDiscVertex = R"(
precision highp float;
uniform mat4 uViewProjection;
uniform vec3 uCameraPosition;
uniform vec3 uCorners[4];
out vec3 vRay;
void main() {
  vRay = uCorners[gl_VertexID];
  gl_Position = (uViewProjection * vec4(uCameraPosition + vRay, 1.0)).xyww;
}
)";

// The rim softens inwards: a ray whose cosine equals uSun.w gets 0, one 0.00006 above it gets 0.5,
// and one 0.00012 above it gets 1. The centre therefore reaches full strength only if uSun.w is at
// most 0.99988, a radius of about 0.9 degrees. Steps this small near 1 are finer than mediump
// guarantees, hence highp. uSun.xyz must be of unit length, while vRay is normalised here because
// interpolating between the corners changes its length. The colour is not multiplied by the share,
// so blending has to use source alpha.
const char* const kSunDiscFragment = R"(
precision highp float;
// The direction towards the sun and the cosine of the disc's radius.
uniform vec4 uSun;
uniform vec3 uSunColour;
uniform float uGroundHides;
in vec3 vRay;
out vec4 fragColour;
void main() {
  vec3 ray = normalize(vRay);
  float sun = smoothstep(uSun.w, uSun.w + 0.00012, dot(ray, uSun.xyz));
  if (ray.y < 0.0 && uGroundHides > 0.5) sun = 0.0;
  if (sun <= 0.0) discard;
  fragColour = vec4(uSunColour, sun);
}
)";

// Shapes are drawn instanced: each instance brings its model matrix (and,
// for the lit pass, its normal matrix, colour and glossiness) as vertex
// attributes, so a run of models of one mesh costs one draw call.
const char* const kDepthVertex = R"(
precision highp float;
layout(location = 0) in vec3 aPosition;
layout(location = 2) in mat4 aModel;
uniform mat4 uLightViewProjection;
void main() { gl_Position = uLightViewProjection * (aModel * vec4(aPosition, 1.0)); }
)";

// The colour written is a constant; what kLitFragment compares against later is the depth the
// rasteriser stores from gl_Position. With no discard and no alpha read, whatever is drawn with
// this program casts a solid shadow, however see-through its own colour is.
const char* const kDepthFragment = R"(
precision mediump float;
out vec4 fragColour;
void main() { fragColour = vec4(1.0); }
)";

// A mat4 attribute takes four locations, so aModel fills 2 to 5 and the normal matrix starts at 6;
// the order matches ScenePass::Instance. FLAT_FACES must be set alike for this and kLitFragment,
// or their varyings no longer match. The flat normal is normalised here since the fragment program
// uses it as it comes, whereas vNormal is left for the fragment program, as interpolation shortens
// it. Glossiness 0.5 gives exponent 64, passed on as about 92.3. A face pointing straight up gets
// pure sky light in front and pure ground light behind.
const char* const kLitVertex = R"(
precision highp float;
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in mat4 aModel;
// The normal matrix's columns; the first carries the glossiness in w.
layout(location = 6) in vec4 aNormalX;
layout(location = 7) in vec4 aNormalY;
layout(location = 8) in vec4 aNormalZ;
layout(location = 9) in vec4 aColour;
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
out vec3 vWorld;
// The sun's box is orthographic: w is 1 everywhere, nothing to divide by.
out vec3 vLight;
flat out vec4 vColour;
flat out float vGlossiness;
// The highlight's exponent, times log2(e) (see the fragment program).
flat out float vShininess;
#ifdef FLAT_FACES
// Boxes and planes (FLAT_FACES): every vertex of a face has the face's
// normal, so the normal and the sky's light on each side of the face are
// the same on all its pixels and are worked out here, once a face.
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
flat out vec3 vFaceNormal;
flat out vec3 vAmbientFront;
flat out vec3 vAmbientBack;
#else
out vec3 vNormal;
#endif
void main() {
  vec4 world = aModel * vec4(aPosition, 1.0);
  vWorld = world.xyz;
#ifdef FLAT_FACES
  vec3 n = normalize(mat3(aNormalX.xyz, aNormalY.xyz, aNormalZ.xyz) * aNormal);
  vFaceNormal = n;
  vAmbientFront = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
  vAmbientBack = mix(uAmbientGround, uAmbientSky, -n.y * 0.5 + 0.5);
#else
  vNormal = mat3(aNormalX.xyz, aNormalY.xyz, aNormalZ.xyz) * aNormal;
#endif
  vLight = (uLightViewProjection * world).xyz;
  vColour = aColour;
  vGlossiness = aNormalX.w;
  vShininess = mix(8.0, 120.0, aNormalX.w) * 1.4426950;
  gl_Position = uViewProjection * world;
}
)";

// uSunDirection is the way the light travels, of unit length, so it is negated to point at the
// sun. uShadowRect is in 0 to 1 map coordinates, not texels: texel 256 of 1024 is 0.25. The depth
// bias runs from 0.0015 facing the sun to 0.0055 edge-on. The highlight is scaled by the shadowed
// sunlight, so it vanishes in shadow, while ambient and rim remain. Normals are flipped on back
// faces, so both sides light correctly. Squared distance times its inverse root gives the
// distance; with fog from 100 to 300, a point at 200 gets 0.5 squared, a quarter fog.
const char* const kLitFragment = R"(
precision highp float;
precision highp sampler2DShadow;
uniform vec3 uSunDirection;
uniform vec3 uSunColour;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uCameraPosition;
uniform vec3 uFogColour;
uniform vec2 uFog;
uniform float uShadowsOn;
uniform sampler2DShadow uShadowMap;
uniform vec4 uShadowRect;  // the map's drawn part: lower left, upper right
in vec3 vWorld;
in vec3 vLight;
#ifdef FLAT_FACES
flat in vec3 vFaceNormal;
flat in vec3 vAmbientFront;
flat in vec3 vAmbientBack;
#else
in vec3 vNormal;
#endif
flat in vec4 vColour;
flat in float vGlossiness;
flat in float vShininess;
out vec4 fragColour;

// The share of sunlight that reaches this point: one filtered tap of the
// shadow map, which compares 2x2 texels and blends them (more taps cost
// the software rasteriser more than the softer edge is worth); 1 outside
// the area the map covers. Models no shadow can fall on are drawn by the
// program compiled with NO_SHADOWS, which does not sample the map at all:
// a software rasteriser pays for the lookup on every pixel, branch or not.
float SunVisibility(vec3 n, vec3 toSun) {
#ifdef NO_SHADOWS
  return 1.0;
#else
  if (uShadowsOn < 0.5) return 1.0;
  vec3 p = vLight * 0.5 + 0.5;
  // Only the part of the map where a shadow can fall on something in view
  // is drawn: the rest of it is not read.
  if (p.x <= uShadowRect.x || p.x >= uShadowRect.z || p.y <= uShadowRect.y ||
      p.y >= uShadowRect.w || p.z >= 1.0)
    return 1.0;
  // Surfaces turned away from the sun need more bias to avoid acne.
  float slope = 1.0 - max(dot(n, toSun), 0.0);
  float z = p.z - (0.0015 + 0.004 * slope);
  return texture(uShadowMap, vec3(p.xy, z));
#endif
}

void main() {
#ifdef FLAT_FACES
  vec3 n = gl_FrontFacing ? vFaceNormal : -vFaceNormal;
  vec3 ambient = gl_FrontFacing ? vAmbientFront : vAmbientBack;
#else
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
#endif
  vec3 toSun = -uSunDirection;
  vec3 eye = uCameraPosition - vWorld;
  float eyeSquared = dot(eye, eye);
  float eyeInverse = inversesqrt(eyeSquared);
  vec3 toEye = eye * eyeInverse;
  float facing = max(dot(n, toSun), 0.0);
  float sun = facing * SunVisibility(n, toSun);
  vec3 halfway = normalize(toSun + toEye);
  // pow(c, shininess) as exp2(shininess log2(e) ln c), with ln c from its
  // series about 1 in t = 1 - c: a software rasteriser works pow out from
  // a full logarithm and exponential on every pixel, a fifth of a frame.
  // The series is short of ln c by less than t^4 / (4 (1 - t)), which
  // leaves the highlight within a thousandth where it shows at all (from
  // an exponent of 8 up, c^8 is below a 250th before t reaches a half).
  float t = 1.0 - max(dot(n, halfway), 0.0);
  float highlight = exp2(-vShininess * t * (1.0 + t * (0.5 + t * 0.33333333))) * vGlossiness * sun;
  // A soft rim lifts silhouettes off the background at phone size.
  float edge = 1.0 - max(dot(n, toEye), 0.0);
  float rim = edge * edge * edge * 0.22;
  vec3 colour = vColour.rgb * (ambient + uSunColour * sun) + uSunColour * highlight +
                uAmbientSky * rim;
  // Models wholly nearer than the fog's start are drawn by the program
  // compiled with NO_FOG: their fog is nil on every pixel.
#ifdef NO_FOG
  fragColour = vec4(colour, vColour.a);
#else
  // Only models with some of them in a fog that ends beyond where it
  // starts are drawn by this program: uFog.y > uFog.x.
  float fog = clamp((eyeSquared * eyeInverse - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
  fragColour = vec4(mix(colour, uFogColour, fog * fog), vColour.a);
#endif
}
)";

// Particles and trails: unlit, blended. `aShape.x` says which: 0 a
// particle (a soft round spot over the quad), 1 a trail (soft towards the
// ribbon's two edges).
const char* const kEffectVertex = R"(
precision highp float;
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColour;
layout(location = 3) in float aKind;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColour;
flat out float vKind;
void main() {
  vUv = aUv;
  vColour = aColour;
  vKind = aKind;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// A particle is solid out to 0.55 of the quad's half-width and gone at 1.0, so the corners, at
// about 1.41, are always discarded. A trail uses only vUv.y: it is solid from 0.2 to 0.8 and half
// faded at 0.1 and 0.9, so any fade along its length has to come from the vertex colours' alpha.
// vKind is flat, taken from one vertex of each triangle, so all three should agree. The colour
// goes out without being multiplied by alpha, which the blend state must do.
const char* const kEffectFragment = R"(
precision highp float;
in vec2 vUv;
in vec4 vColour;
flat in float vKind;
out vec4 fragColour;
void main() {
  float fade;
  if (vKind < 0.5) {
    float r = length(vUv * 2.0 - 1.0);
    fade = 1.0 - smoothstep(0.55, 1.0, r);
  } else {
    fade = 1.0 - smoothstep(0.6, 1.0, abs(vUv.y * 2.0 - 1.0));
  }
  float a = vColour.a * fade;
  if (a <= 0.002) discard;
  fragColour = vec4(vColour.rgb, a);
}
)";

}  // namespace sky::shaders
