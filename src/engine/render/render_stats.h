// What the renderer did in the last frame, for the benchmarks and tests.
#pragma once

namespace sky {

struct RenderStats {
  int drawCalls = 0;
  int modelsDrawn = 0;
  int shadowCasters = 0;
  int uiQuads = 0;
  int effectQuads = 0;
  // Pixels of the rectangle the sky was drawn over: the screen less the
  // rows and columns opaque models cover from edge to edge.
  int skyPixels = 0;
};

}  // namespace sky
