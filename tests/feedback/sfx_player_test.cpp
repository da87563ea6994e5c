// SFXPlayer: its definition plays through the registered manager.
#include "feedback/sfx_player.h"

#include <gtest/gtest.h>

#include "platform/store.h"
#include "platform/world.h"

namespace sky {
namespace {

TEST(SfxPlayer, PlaysItsDefinitionOnTheManagersNextSource) {
  // There is no fixture here, so the test clears the store itself; the manager writes its switch
  // in the first frame.
  store::Close();
  World world;
  SceneObject* sounds = world.CreateObject("Sounds");
  Speaker* source = sounds->Add<Speaker>();
  SFXManager* manager = sounds->Add<SFXManager>();
  manager->Sources = {source};
  SFXPlayer* player = world.CreateObject("Door")->Add<SFXPlayer>();
  player->sfx.clips = {"trampoline"};
  // Equal ends leave nothing to chance, so the volume can be compared with 0.6.
  player->sfx.volume = {0.6f, 0.6f};
  world.Frame(1.0 / 60.0);
  player->PlaySFX();
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_EQ(source->clip, "trampoline");
  EXPECT_FLOAT_EQ(source->volume, 0.6f);
  store::Close();
}

TEST(SfxPlayer, WithoutAManagerThereIsNothingToPlayOn) {
  World world;
  SFXPlayer* player = world.CreateObject("Door")->Add<SFXPlayer>();
  player->sfx.clips = {"trampoline"};
  // Must return quietly and not create a manager. This relies on earlier worlds having cleared the
  // registration when they ended.
  player->PlaySFX();
  EXPECT_FALSE(SFXManager::Instance);
}

}  // namespace
}  // namespace sky
