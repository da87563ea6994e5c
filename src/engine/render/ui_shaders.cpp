// The GLSL of the UI pass. Sprite numbers match SpriteShape.
#include "engine/render/ui_shaders.h"

namespace sky::shaders {

// Places UI quads on screen and colours their pixels. The vertex stage maps pixels to clip space,
// so on a 1920 wide screen x = 960 lands at 0, and passes fill and shape on uninterpolated, which
// relies on a quad's vertices carrying equal values. The fragment stage then takes text coverage
// from the atlas, or discards what the fill leaves out and paints the rest. Sprites are shaped by
// a signed distance whose edge fades over one pixel, and a shadow from the same outline, shifted
// downwards, is blended beneath the face within the margin AddImage adds.
const char* const kUIVertex = R"(
precision highp float;
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColour;
layout(location = 3) in vec4 aFill;
layout(location = 4) in vec4 aShape;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColour;
flat out vec4 vFill;
flat out vec4 vShape;
void main() {
  vUv = aUv;
  vColour = aColour;
  vFill = aFill;
  vShape = aShape;
  gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Compiled four times, each with one of UI_TEXT, UI_FLAT, UI_SHAPES or
// UI_ICONS defined: the software rasteriser runs every branch a shader has,
// so flat rectangles and glyphs must not pay for the icons' maths.
// Distances are signed (negative inside). Sprites are drawn in pixels
// from the rectangle's centre; icons in units of half its shorter side.
const char* const kUIFragment = R"(
precision highp float;
uniform sampler2D uAtlas;
in vec2 vUv;
in vec4 vColour;
flat in vec4 vFill;
flat in vec4 vShape;
out vec4 fragColour;

const float PI = 3.14159265;

float Box(vec2 p, vec2 halfSize, float r) {
  vec2 q = abs(p) - halfSize + r;
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
float Segment(vec2 p, vec2 a, vec2 b, float r) {
  vec2 pa = p - a, ba = b - a;
  float h = clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0);
  return length(pa - ba * h) - r;
}
// An arc of a ring about the origin, opening towards +x, within
// `halfAngle` of the x axis.
float Arc(vec2 p, float radius, float halfAngle, float thickness) {
  p = vec2(abs(p.y), p.x);
  vec2 sc = vec2(sin(halfAngle), cos(halfAngle));
  float d = (sc.y * p.x > sc.x * p.y) ? length(p - sc * radius) : abs(length(p) - radius);
  return d - thickness;
}
float Star(vec2 p, float r, float inner) {
  const vec2 k1 = vec2(0.809016994, -0.587785252);
  const vec2 k2 = vec2(-k1.x, k1.y);
  p.x = abs(p.x);
  p -= 2.0 * max(dot(k1, p), 0.0) * k1;
  p -= 2.0 * max(dot(k2, p), 0.0) * k2;
  p.x = abs(p.x);
  p.y -= r;
  vec2 ba = inner * vec2(-k1.y, k1.x) - vec2(0.0, 1.0);
  float h = clamp(dot(p, ba) / dot(ba, ba), 0.0, r);
  return length(p - ba * h) * sign(p.y * ba.x - p.x * ba.y);
}
float Cover(float d) { return clamp(0.5 - d, 0.0, 1.0); }

#ifdef UI_ICONS
// --- icons, in units of half the shorter side
float Phone(vec2 q) { return abs(Box(q, vec2(0.30, 0.52), 0.12)) - 0.07; }
float Slash(vec2 q) { return Segment(q, vec2(-0.72, -0.72), vec2(0.72, 0.72), 0.075); }
// Cuts a gap around the slash so it reads on top of the drawing.
float Slashed(float d, vec2 q) { return min(max(d, -(Slash(q) - 0.09)), Slash(q)); }
float Waves(vec2 q, vec2 centre, float r0, float r1, float halfAngle) {
  vec2 r = q - centre;
  float right = min(Arc(r, r0, halfAngle, 0.06), Arc(r, r1, halfAngle, 0.06));
  return right;
}
float Vibration(vec2 q) {
  float waves = min(Waves(q, vec2(0.0), 0.56, 0.78, 0.55), Waves(vec2(-q.x, q.y), vec2(0.0), 0.56, 0.78, 0.55));
  return min(Phone(q), waves);
}
float Speaker(vec2 q) {
  float body = Box(q - vec2(-0.42, 0.0), vec2(0.14, 0.2), 0.04);
  float x = q.x + 0.28;
  float cone = max(max(-x, x - 0.36), abs(q.y) - (0.2 + x * 1.1)) * 0.7;
  return min(body, cone);
}
float Gear(vec2 q) {
  float a = atan(q.y, q.x);
  float tooth = smoothstep(-0.25, 0.25, cos(a * 8.0));
  float r = length(q);
  float outer = r - (0.66 + 0.2 * tooth);
  return max(outer * 0.8, 0.28 - r);
}
float Note(vec2 q) {
  float heads = min(length((q - vec2(-0.38, -0.46)) * vec2(1.0, 1.3)) - 0.19,
                    length((q - vec2(0.36, -0.30)) * vec2(1.0, 1.3)) - 0.19);
  float stems = min(Segment(q, vec2(-0.21, -0.44), vec2(-0.21, 0.52), 0.065),
                    Segment(q, vec2(0.53, -0.28), vec2(0.53, 0.68), 0.065));
  float beam = Segment(q, vec2(-0.21, 0.50), vec2(0.53, 0.66), 0.11);
  return min(heads, min(stems, beam));
}
float Icon(int s, vec2 q) {
  if (s == 6) return Gear(q);
  if (s == 7) return Vibration(q);
  if (s == 8) return Slashed(Phone(q), q);
  if (s == 9) return min(Speaker(q), Waves(q, vec2(0.05, 0.0), 0.36, 0.6, 0.75));
  if (s == 10) return min(Speaker(q), min(Segment(q, vec2(0.25, -0.25), vec2(0.7, 0.2), 0.07),
                                          Segment(q, vec2(0.25, 0.2), vec2(0.7, -0.25), 0.07)));
  if (s == 11) return Note(q);
  if (s == 12) return Slashed(Note(q), q);
  if (s == 14) return Star(q + vec2(0.0, 0.06), 0.92, 0.45);
  return min(Segment(q, vec2(-0.3, 0.55), vec2(0.3, 0.0), 0.16),
             Segment(q, vec2(0.3, 0.0), vec2(-0.3, -0.55), 0.16));
}

#endif

// --- the outline of each sprite, in pixels, for its face and its shadow
float Outline(int s, vec2 p, vec2 size) {
  vec2 h = size * 0.5;
  float m = min(h.x, h.y);
  if (s == 1) return Box(p, h, m * 0.45);
  if (s == 2) return Box(p, h, m * 0.55);
  if (s == 3) return Box(p, h, m * 0.16);
  if (s == 4) return Box(p, h, m);
  if (s == 5) return length(p) - m;
  if (s == 13) return length(p) - m * 0.9;
#ifdef UI_ICONS
  return Icon(s, p / m) * m;
#else
  return Box(p, h, m * 0.5);
#endif
}

vec4 Face(int s, vec2 p, vec2 size, vec4 c) {
  if (s == 0) return c;
  vec2 h = size * 0.5;
  float m = min(h.x, h.y);
  float d = Outline(s, p, size);
  vec3 rgb = c.rgb;
  float y = p.y / h.y;  // -1 at the bottom, 1 at the top
  if (s == 2) {
    // A candy button: a darker lip along the bottom, a glint along the top.
    float lip = max(2.0, size.y * 0.09);
    float upper = Box(p - vec2(0.0, lip * 0.5), h - vec2(0.0, lip * 0.5), m * 0.55);
    rgb *= mix(0.93, 1.08, y * 0.5 + 0.5);
    rgb = upper > 0.0 ? c.rgb * 0.72 : rgb;
    rgb = mix(rgb, vec3(1.0), 0.35 * smoothstep(-4.0, -1.5, upper) * step(0.3, y) *
                                  (1.0 - smoothstep(-1.5, 0.0, upper)));
  } else if (s == 3) {
    float border = smoothstep(-3.5, -2.0, d);
    rgb = mix(rgb * mix(0.92, 1.06, y * 0.5 + 0.5), mix(rgb, vec3(1.0), 0.3), border);
  } else if (s == 4) {
    float ring = abs(d + m * 0.22) - m * 0.05;
    rgb = mix(rgb * (y > 0.0 ? 1.08 : 0.96), mix(rgb, vec3(1.0), 0.55), Cover(ring));
  } else if (s == 13) {
    float ring = abs(d + m * 0.22) - m * 0.05;
    rgb = mix(rgb, rgb * 0.7, Cover(ring));
  }
  return vec4(rgb, c.a * Cover(d));
}

bool Filled(vec2 uv) {
  int method = int(vFill.x + 0.5);
  int origin = int(vFill.y + 0.5);
  float f = vFill.w;
  if (method == 0) return true;
  if (method == 1) return f > 0.0 && (origin == 1 ? uv.x >= 1.0 - f : uv.x <= f);
  if (method == 2) return f > 0.0 && (origin == 3 ? uv.y >= 1.0 - f : uv.y <= f);
#ifdef UI_FLAT
  return true;
#else
  if (f >= 1.0) return true;
  if (f <= 0.0) return false;
  // Radial: degrees swept from the origin's angle (right 0, top 90,
  // left 180, bottom 270), clockwise unless told otherwise.
  float start = origin == 1 ? 0.0 : origin == 3 ? 90.0 : origin == 0 ? 180.0 : 270.0;
  vec2 d = uv - 0.5;
  float angle = degrees(atan(d.y, d.x));
  float swept = vFill.z > 0.5 ? start - angle : angle - start;
  swept = mod(swept, 360.0);
  return swept <= f * 360.0;
#endif
}

void main() {
#if defined(UI_TEXT)
  float coverage = texture(uAtlas, vUv).r;
  fragColour = vec4(vColour.rgb, vColour.a * coverage);
  if (fragColour.a <= 0.0) discard;
#elif defined(UI_FLAT)
  if (!Filled(vUv)) discard;
  fragColour = vColour;
#else
  int s = int(floor(vShape.z + 0.5));
  if (!Filled(vUv)) discard;
  vec2 size = vShape.xy;
  vec2 p = (vUv - 0.5) * size;
  vec4 face = Face(s, p, size, vColour);
  float reach = vShape.w;
  if (reach > 0.0) {
    float d = Outline(s, p + vec2(0.0, reach * 0.4), size);
    float shadow = (1.0 - smoothstep(-reach * 0.5, reach * 0.6, d)) * 0.3 * vColour.a;
    float a = face.a + shadow * (1.0 - face.a);
    face = vec4(face.rgb * face.a / max(a, 1e-4), a);
  }
  if (face.a <= 0.0) discard;
  fragColour = face;
#endif
}
)";

}  // namespace sky::shaders
