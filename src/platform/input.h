// Input: the frame's primary press (touch or left mouse button) and the
// keys that went down this frame. Fixed at the start of each frame.
#pragma once

#include <glm/vec2.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sky {

enum class Key : uint8_t {
  None,
  Space,
  Escape,
  Enter,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Left, Right, Up, Down,
  F1, F12,
  Count
};

// "space", "escape", "enter", "0".."9", "a".."z", "left", "right", "up",
// "down", "f1", "f12"; Key::None when unknown.
Key KeyFromName(std::string_view name);
const char* KeyName(Key key);

// One scripted press: on this frame, at (x, y) in 0..1 from the top left.
struct ScriptedPress {
  int64_t frame = 0;
  glm::vec2 position{0.5f, 0.5f};
};
struct ScriptedKey {
  int64_t frame = 0;
  Key key = Key::None;
};

// Parses a taps file ("FRAME [X Y]" a line; '#' starts a comment). On a bad
// line returns false with "FILE:LINE: what was expected" in error.
bool ParseTaps(std::string_view text, std::string_view fileName,
               std::vector<ScriptedPress>& out, std::string& error);
// Parses a keys file ("FRAME KEY" a line).
bool ParseKeys(std::string_view text, std::string_view fileName,
               std::vector<ScriptedKey>& out, std::string& error);

class Input {
 public:
  // --- what the game reads
  // True when a primary press began this frame.
  bool PressBegan() const { return pressBegan_; }
  // Where it began, in 0..1 from the top left of the screen.
  glm::vec2 PressPosition() const { return pressPosition_; }
  bool KeyDown(Key key) const;
  bool PressHeld() const { return pressHeld_; }
  // Whether the keyboard's development shortcuts are on (--dev, or a
  // development scene): the space key then pays in cash and replays the
  // easing preview instead of tapping.
  bool DevShortcuts() const { return devShortcuts_; }

  // --- what the devices, scripts and the bot feed
  // Queues a press for the coming frame (a device event or the bot).
  void QueuePress(glm::vec2 position);
  void QueueKey(Key key);
  // A key of the player's keyboard: space, Enter and up also tap, like a
  // press at the centre of the screen (the gamepad's A does the same);
  // space does not while the development shortcuts are on.
  void QueueKeyboardKey(Key key);
  void SetDevShortcuts(bool on) { devShortcuts_ = on; }
  void SetPressHeld(bool held) { pressHeld_ = held; }
  void SetScript(std::vector<ScriptedPress> presses, std::vector<ScriptedKey> keys);
  // Fixes the input state of frame `frame` from the queue and the script.
  void BeginFrame(int64_t frame);

  // Every press that began while recording, for --record: frame and
  // position. A run that records nothing keeps nothing, so a long session
  // does not grow a list a press at a time.
  const std::vector<ScriptedPress>& History() const { return history_; }
  void SetRecording(bool recording) { recording_ = recording; }

 private:
  bool pressBegan_ = false;
  bool pressHeld_ = false;
  bool devShortcuts_ = false;
  glm::vec2 pressPosition_{0.5f, 0.5f};
  uint64_t keysDown_[2] = {0, 0};
  std::vector<glm::vec2> queuedPresses_;
  std::vector<Key> queuedKeys_;
  std::vector<ScriptedPress> scriptPresses_;
  std::vector<ScriptedKey> scriptKeys_;
  size_t nextPress_ = 0;
  size_t nextKey_ = 0;
  std::vector<ScriptedPress> history_;
  bool recording_ = false;
};

// The current world's input.
const Input& GetInput();

}  // namespace sky
