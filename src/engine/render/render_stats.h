// What the renderer did in the last frame, for the benchmarks and tests.
#pragma once

namespace sky {

struct RenderStats {
  int drawCalls = 0;
  int modelsDrawn = 0;
  int shadowCasters = 0;
  int uiQuads = 0;
  int effectQuads = 0;
};

}  // namespace sky
