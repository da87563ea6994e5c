// A headless world on the flow fixture content, with the store, analytics
// and the log recorded.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "flow/level_manager.h"
#include "flow/round_manager.h"
#include "platform/analytics.h"
#include "platform/log.h"
#include "platform/store.h"
#include "platform/world.h"
#include "util/player_pref_keys.h"

namespace sky::test {

class FlowWorld {
 public:
  explicit FlowWorld(const std::vector<std::pair<const char*, int>>& keys = {}) {
    store::Close();  // a fresh store in memory
    for (auto& [key, value] : keys) store::SetInt(key, value);
    WorldOptions options;
    options.contentDir = "tests/fixtures/flow";
    world = std::make_unique<World>(options);
  }
  ~FlowWorld() {
    world.reset();
    store::Close();
  }

  // Boots from scene 0 (or opens `scene` directly) and lets the first load
  // finish.
  void Boot(int scene = 0) {
    EXPECT_TRUE(world->LoadSceneNow(scene));
    Seconds(1.0);
  }
  void Seconds(double s) { world->Frames(static_cast<int>(s * 60.0 + 0.5)); }
  int Scene() const { return world->ActiveScene()->BuildIndex(); }
  RoundManager& Round() { return *RoundManager::Instance.Get(); }
  LevelManager& Levels() { return *LevelManager::Instance.Get(); }

  // Ends the round, waits for the end screen and leaves through Next.
  void PlayRound(bool won) {
    Round().EndRound(won);
    Seconds(1.5);
    Round().Next();
    Seconds(1.0);
  }

  std::vector<std::string> LevelEvents() const {
    std::vector<std::string> out;
    for (const auto& r : reports.Reports())
      out.push_back(r.hasLevel ? fmt::format("{} {} {}", r.event, r.level, r.attempt) : r.event);
    return out;
  }

  log::Recorder logs;
  analytics::Recorder reports;
  std::unique_ptr<World> world;
};

}  // namespace sky::test
