// OpenAL Soft calls: device, context, buffers and sources.
#include "engine/audio/al_output.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/log.h"

namespace sky {
namespace {

ALCdevice* Device(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* Context(void* p) { return static_cast<ALCcontext*>(p); }

// While it lives, whatever the sound library and the system drivers it
// loads write to stderr (a machine without a sound card makes the driver
// print a page of errors) is caught; at the end each line goes to the
// development log at debug level instead of the terminal.
class CaughtStderr {
 public:
  CaughtStderr() {
    file_ = std::tmpfile();
    if (!file_) return;
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    if (saved_ < 0 || dup2(fileno(file_), STDERR_FILENO) < 0) Restore();
  }
  ~CaughtStderr() {
    Restore();
    if (!file_) return;
    std::rewind(file_);
    char line[512];
    while (std::fgets(line, sizeof line, file_)) {
      std::string text(line);
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      if (!text.empty()) log::Debug("Sound library: {}", text);
    }
    std::fclose(file_);
  }
  CaughtStderr(const CaughtStderr&) = delete;
  CaughtStderr& operator=(const CaughtStderr&) = delete;

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }
  std::FILE* file_ = nullptr;
  int saved_ = -1;
};

}  // namespace

AlOutput::~AlOutput() { Close(); }

bool AlOutput::Open() {
  if (device_) return true;
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  {
    CaughtStderr quiet;
    device = alcOpenDevice(nullptr);
    if (device) context = alcCreateContext(device, nullptr);
  }
  if (!device) return false;
  if (!context || !alcMakeContextCurrent(context)) {
    log::Warning("The sound device \"{}\" opened but gave no context",
                 alcGetString(device, ALC_DEVICE_SPECIFIER));
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    return false;
  }
  device_ = device;
  context_ = context;
  alGetError();
  return true;
}

void AlOutput::Close() {
  if (!device_) return;
  for (ALuint s : sources_) {
    alSourceStop(s);
    alSourcei(s, AL_BUFFER, 0);
  }
  if (!sources_.empty()) alDeleteSources(static_cast<ALsizei>(sources_.size()), sources_.data());
  if (!buffers_.empty()) alDeleteBuffers(static_cast<ALsizei>(buffers_.size()), buffers_.data());
  sources_.clear();
  buffers_.clear();
  if (alcGetCurrentContext() == Context(context_)) alcMakeContextCurrent(nullptr);
  alcDestroyContext(Context(context_));
  // Closing is what finishes the output (a file backend writes its
  // header sizes here).
  alcCloseDevice(Device(device_));
  context_ = nullptr;
  device_ = nullptr;
}

std::string AlOutput::DeviceName() const {
  if (!device_) return "";
  const ALCchar* name = alcGetString(Device(device_), ALC_DEVICE_SPECIFIER);
  return name ? name : "";
}

uint32_t AlOutput::CreateBuffer(const PcmClip& pcm, const std::string& name) {
  if (!device_ || pcm.samples.empty()) return 0;
  ALuint buffer = 0;
  alGetError();
  alGenBuffers(1, &buffer);
  const ALenum format = pcm.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
  const auto bytes = static_cast<ALsizei>(pcm.samples.size() * sizeof(int16_t));
  alBufferData(buffer, format, pcm.samples.data(), bytes, pcm.rate);
  if (const ALenum error = alGetError(); error != AL_NO_ERROR) {
    log::Error("The sound device refused the clip \"{}\" (OpenAL error 0x{:x})", name, error);
    alDeleteBuffers(1, &buffer);
    return 0;
  }
  buffers_.push_back(buffer);
  return buffer;
}

uint32_t AlOutput::CreateSource() {
  if (!device_) return 0;
  ALuint source = 0;
  alGetError();
  alGenSources(1, &source);
  if (alGetError() != AL_NO_ERROR) return 0;
  alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
  alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
  sources_.push_back(source);
  return source;
}

int AlOutput::SourceLimit() const {
  if (!device_) return 0;
  ALCint mono = 0, stereo = 0;
  alcGetIntegerv(Device(device_), ALC_MONO_SOURCES, 1, &mono);
  alcGetIntegerv(Device(device_), ALC_STEREO_SOURCES, 1, &stereo);
  // A device that does not say gets a modest number; one that says it has
  // no limit (the browser's) a large one.
  const int64_t total = int64_t{std::max(mono, 0)} + std::max(stereo, 0);
  if (total <= 0) return 128;
  return static_cast<int>(std::min<int64_t>(total, 1024));
}

void AlOutput::SetBuffer(uint32_t source, uint32_t buffer) {
  if (device_ && source) alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
}

void AlOutput::SetGain(uint32_t source, float gain) {
  if (device_ && source) alSourcef(source, AL_GAIN, gain);
}

void AlOutput::SetPitch(uint32_t source, float pitch) {
  if (device_ && source) alSourcef(source, AL_PITCH, pitch);
}

void AlOutput::SetLooping(uint32_t source, bool looping) {
  if (device_ && source) alSourcei(source, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
}

void AlOutput::Play(uint32_t source) {
  if (device_ && source) alSourcePlay(source);
}

void AlOutput::Pause(uint32_t source) {
  if (device_ && source) alSourcePause(source);
}

void AlOutput::Stop(uint32_t source) {
  if (device_ && source) alSourceStop(source);
}

void AlOutput::SetOffset(uint32_t source, float seconds) {
  if (device_ && source) alSourcef(source, AL_SEC_OFFSET, seconds);
}

void AlOutput::Rehearse(const std::vector<uint32_t>& sources) {
  if (!device_) return;
  for (ALuint s : sources) {
    alSourcef(s, AL_GAIN, 0.0f);
    alSourcePlay(s);
  }
  // One update each while they all play: every play's first change then
  // finds a spare one.
  for (ALuint s : sources) alSourcef(s, AL_GAIN, 0.0f);
  for (ALuint s : sources) alSourceStop(s);
}

}  // namespace sky
