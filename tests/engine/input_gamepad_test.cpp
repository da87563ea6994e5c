// A gamepad through SDL's virtual joystick: plugging it in routes the
// vibration service to its rumble (for the length asked), its A button taps
// the middle of the screen, and unplugging it leaves the service without a
// motor.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "engine/window/sdl_input.h"
#include "platform/input.h"
#include "platform/vibration.h"

namespace sky {
namespace {

// The pad's side of the rumble: what its motors were asked for.
struct Motors {
  std::vector<std::pair<Uint16, Uint16>> requests;
  static int SDLCALL Rumble(void* self, Uint16 low, Uint16 high) {
    static_cast<Motors*>(self)->requests.emplace_back(low, high);
    return 0;
  }
};

class GamepadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    input_ = std::make_unique<SdlInput>(nullptr, true);
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Test pad";
    desc.userdata = &motors_;
    desc.Rumble = &Motors::Rumble;
    device_ = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device_, 0) << SDL_GetError();
    ASSERT_TRUE(SDL_IsGameController(device_)) << "the virtual pad is not a game controller";
    Pump();
    // The pad's own handle, for pressing its buttons.
    stick_ = SDL_JoystickOpen(device_);
    ASSERT_NE(stick_, nullptr) << SDL_GetError();
  }
  void TearDown() override {
    if (stick_) SDL_JoystickClose(stick_);
    if (device_ >= 0) SDL_JoystickDetachVirtual(device_);
    Pump();
    input_.reset();
    SDL_Quit();
  }
  // Hands what SDL has queued to the game's input, as a frame's poll does.
  void Pump() {
    SDL_JoystickUpdate();
    SDL_Event e;
    WindowEvents events;
    while (SDL_PollEvent(&e)) input_->Handle(e, game_, events);
  }
  void SetA(bool down) {
    SDL_JoystickSetVirtualButton(stick_, SDL_CONTROLLER_BUTTON_A, down ? 1 : 0);
    Pump();
  }

  Motors motors_;
  std::unique_ptr<SdlInput> input_;
  Input game_;
  int device_ = -1;
  SDL_Joystick* stick_ = nullptr;
};

TEST_F(GamepadTest, TheAButtonTapsTheMiddleOfTheScreenOncePerPress) {
  int64_t frame = 0;
  SetA(true);
  game_.BeginFrame(frame++);
  EXPECT_TRUE(game_.PressBegan());
  EXPECT_EQ(game_.PressPosition(), glm::vec2(0.5f, 0.5f));
  EXPECT_TRUE(game_.PressHeld());
  // Held down it is no new press; let go, nothing is held.
  Pump();
  game_.BeginFrame(frame++);
  EXPECT_FALSE(game_.PressBegan());
  SetA(false);
  game_.BeginFrame(frame++);
  EXPECT_FALSE(game_.PressBegan());
  EXPECT_FALSE(game_.PressHeld());
  // Another button is not a tap.
  SDL_JoystickSetVirtualButton(stick_, SDL_CONTROLLER_BUTTON_B, 1);
  Pump();
  game_.BeginFrame(frame++);
  EXPECT_FALSE(game_.PressBegan());
}

TEST_F(GamepadTest, VibrationRequestsRumbleThePadUntilItIsUnplugged) {
  vibration::Recorder recorder;
  vibration::Vibrate(40);
  ASSERT_FALSE(motors_.requests.empty()) << "the request did not reach the pad";
  EXPECT_GT(motors_.requests.back().first, 0);
  EXPECT_GT(motors_.requests.back().second, 0);
  // The pad stops by itself once the request's length has passed.
  SDL_Delay(120);
  Pump();
  EXPECT_EQ(motors_.requests.back(), std::make_pair(Uint16{0}, Uint16{0}));

  SDL_JoystickClose(stick_);
  stick_ = nullptr;
  ASSERT_EQ(SDL_JoystickDetachVirtual(device_), 0) << SDL_GetError();
  device_ = -1;
  Pump();
  const size_t before = motors_.requests.size();
  vibration::Vibrate(40);
  EXPECT_EQ(motors_.requests.size(), before);
  // The service still took both requests.
  EXPECT_EQ(recorder.Requests(), (std::vector<int64_t>{40, 40}));
}

}  // namespace
}  // namespace sky
