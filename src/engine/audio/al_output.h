// The sound device through OpenAL Soft (its only user): device, buffers and sources.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/pcm_clip.h"

namespace sky {

class AlOutput {
 public:
  AlOutput() = default;
  ~AlOutput();
  AlOutput(const AlOutput&) = delete;
  AlOutput& operator=(const AlOutput&) = delete;

  // Opens the default device; false when there is none (no sound card,
  // or a file backend without a file to write).
  bool Open();
  // Stops and frees every source and buffer made here, then the device.
  void Close();
  bool IsOpen() const { return device_ != nullptr; }
  std::string DeviceName() const;

  // 0 when the device refuses (the error is logged).
  uint32_t CreateBuffer(const PcmClip& pcm, const std::string& name);
  // A source that plays without position or distance: the same level in
  // both ears whatever the camera does. 0 when the device has no more.
  uint32_t CreateSource();
  // How many sources the device offers in all.
  int SourceLimit() const;

  // The source must be stopped to change its buffer.
  void SetBuffer(uint32_t source, uint32_t buffer);
  void SetGain(uint32_t source, float gain);
  void SetPitch(uint32_t source, float pitch);
  void SetLooping(uint32_t source, bool looping);
  // Starts from the beginning, or resumes a paused source.
  void Play(uint32_t source);
  void Pause(uint32_t source);
  void Stop(uint32_t source);
  // Where the next play starts, in seconds into the buffer.
  void SetOffset(uint32_t source, float seconds);
  // Plays the sources silently, changes them once while they play and
  // stops them: the sound library makes now the bookkeeping that a play and
  // a change to a playing source take, and keeps it for later ones, so that
  // the busiest moment of a round finds it made. The sources need buffers.
  void Rehearse(const std::vector<uint32_t>& sources);

 private:
  void* device_ = nullptr;   // ALCdevice
  void* context_ = nullptr;  // ALCcontext
  std::vector<uint32_t> buffers_;
  std::vector<uint32_t> sources_;
};

}  // namespace sky
