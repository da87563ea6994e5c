// Clip files: JSON to AnimationClip, checking every value on the way.
#include "engine/animation/clip_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <initializer_list>

#include "engine/content/scene_build_impl.h"

namespace sky {

namespace {

// Turns one JSON clip file into an AnimationClip and gathers the problems it meets as
// ContentErrors instead of stopping at the first. ReadClipFile parses the file and hands it to a
// ClipReader, which walks down from the clip to its tracks, keys and events, passing along a JSON
// pointer so that an error names its place. Reading goes on past a bad value, so the clip may be
// half filled meanwhile; it is prepared and handed out only if the error list is still empty. The
// length is read before tracks and events, because their times are checked against it.
constexpr const char* kKeyShape = "a list of keys {\"time\": seconds, \"value\": [x, y, z]}";

class ClipReader {
 public:
  // The error list is held by reference and must outlive the reader; ReadClipFile passes the list
  // inside its own result.
  ClipReader(std::string file, std::vector<ContentError>& errors)
      : file_(std::move(file)), errors_(errors) {}

  void Error(const std::string& pointer, std::string message) {
    errors_.push_back({file_, pointer, std::move(message)});
  }

  // Reports keys outside `known`; true when there are none.
  bool OnlyKnownKeys(const Json& j, const std::string& pointer,
                     std::initializer_list<const char*> known) {
    bool ok = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (std::find_if(known.begin(), known.end(), [&](const char* k) { return it.key() == k; }) !=
          known.end())
        continue;
      // Joined in the caller's order, so {"time", "value"} reads "time, value" in the message.
      std::string names;
      for (const char* k : known) names += fmt::format("{}{}", names.empty() ? "" : ", ", k);
      Error(PointerJoin(pointer, it.key()),
            fmt::format("unknown field \"{}\"; expected one of {}", it.key(), names));
      ok = false;
    }
    return ok;
  }

  // On failure `out` keeps what it held, so the caller's default stays in place.
  bool Number(const Json& j, const std::string& pointer, float& out) {
    if (!j.is_number() || !std::isfinite(j.get<double>())) {
      Error(pointer, fmt::format("expected a number, {}", Got(j)));
      return false;
    }
    out = static_cast<float>(j.get<double>());
    return true;
  }

  bool Vec3(const Json& j, const std::string& pointer, glm::vec3& out) {
    bool ok = j.is_array() && j.size() == 3;
    // `ok` is part of the loop condition, so elements are read only once the value is known to be
    // a list of exactly three, and the loop ends at the first bad one.
    for (size_t i = 0; ok && i < 3; ++i) ok = j[i].is_number() && std::isfinite(j[i].get<double>());
    if (!ok) {
      Error(pointer, fmt::format("expected a list of 3 numbers, {}", Got(j)));
      return false;
    }
    out = glm::vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
    return true;
  }

  // Accepts 0 to `length` inclusive, but only strictly later than `after`. With length 2 and after
  // 0.5, the times 0.6 and 2 pass while 0.5 and 2.1 are errors. The strict order matters to
  // sampling, which divides by the gap between neighbouring keys. A time that is out of range or
  // order has already been written to `out` when this returns false.
  bool Time(const Json& j, const std::string& pointer, float length, float after, float& out) {
    if (!Number(j, pointer, out)) return false;
    if (out < 0.0f || out > length) {
      Error(pointer,
            fmt::format("expected a time from 0 to the clip's length {}, got {}", length, out));
      return false;
    }
    if (out <= after) {
      Error(pointer,
            fmt::format("expected a time after the previous key's {}, got {}", after, out));
      return false;
    }
    return true;
  }

  // Reads one channel; `toValue` turns the authored triple into a key value.
  template <class Key, class ToValue>
  void Keys(const Json& j, const std::string& pointer, float length, std::vector<Key>& out,
            ToValue toValue) {
    if (!j.is_array()) return Error(pointer, fmt::format("expected {}, {}", kKeyShape, Got(j)));
    // A channel that is present must have a key, since sampling takes an empty list to mean that
    // the channel is not animated.
    if (j.empty()) return Error(pointer, "expected at least one key");
    // Below every permitted time, so that a first key at 0 counts as later.
    float previous = -1.0f;
    for (size_t i = 0; i < j.size(); ++i) {
      const std::string at = PointerJoin(pointer, i);
      const Json& key = j[i];
      if (!key.is_object()) {
        Error(at, fmt::format("expected a key {{\"time\": seconds, \"value\": [x, y, z]}}, {}",
                              Got(key)));
        continue;
      }
      OnlyKnownKeys(key, at, {"time", "value"});
      Key k;
      glm::vec3 v{0.0f};
      const bool hasTime = Present(key, "time", at, "a time in seconds");
      const bool hasValue = Present(key, "value", at, "a list of 3 numbers");
      // Only an accepted time moves `previous`. With length 2 and times 0, 5, 1, the 5 is reported
      // and the 1 is compared with 0, so one mistake does not make the next key fail too.
      if (hasTime && Time(key["time"], PointerJoin(at, "time"), length, previous, k.time))
        previous = k.time;
      if (hasValue && Vec3(key["value"], PointerJoin(at, "value"), v)) k.value = toValue(v);
      // Pushed even when its time or value was bad: the error already recorded keeps the whole
      // clip from being handed out.
      out.push_back(k);
    }
  }

  // Asks only whether the key exists. A field set to null counts as present and is left to the
  // type check that follows, while a missing one is reported at the pointer it would have had.
  bool Present(const Json& j, const char* key, const std::string& pointer, const char* what) {
    if (j.contains(key)) return true;
    Error(PointerJoin(pointer, key), fmt::format("missing; expected {}", what));
    return false;
  }

  void ReadTrack(const Json& j, const std::string& bone, const std::string& pointer, float length,
                 AnimationClip& clip) {
    // No return here, so the track's other problems are reported in the same pass.
    if (bone.empty()) Error(pointer, "expected a bone name as the key, got \"\"");
    if (!j.is_object() || j.empty()) {
      Error(pointer,
            fmt::format("expected an object with \"position\", \"rotation\" and/or \"scale\" "
                        "keys, {}",
                        j.is_object() ? "got an empty one" : Got(j)));
      return;
    }
    OnlyKnownKeys(j, pointer, {"position", "rotation", "scale"});
    // A channel that is left out keeps its key list empty, and SampleTrack then leaves that part
    // of the pose as the caller passed it in.
    BoneTrack track;
    track.bone = bone;
    const auto same = [](const glm::vec3& v) { return v; };
    // The same conversion as Transform::SetLocalEulerAngles: X, then Y,
    // then Z about the fixed axes.
    const auto euler = [](const glm::vec3& v) { return glm::quat(glm::radians(v)); };
    if (j.contains("position"))
      Keys(j["position"], PointerJoin(pointer, "position"), length, track.positions, same);
    if (j.contains("rotation"))
      Keys(j["rotation"], PointerJoin(pointer, "rotation"), length, track.rotations, euler);
    if (j.contains("scale"))
      Keys(j["scale"], PointerJoin(pointer, "scale"), length, track.scales, same);
    clip.tracks.push_back(std::move(track));
  }

  void ReadEvent(const Json& j, const std::string& pointer, float length, AnimationClip& clip) {
    if (!j.is_object()) {
      Error(pointer,
            fmt::format("expected an event {{\"time\": seconds, \"method\": name}}, {}", Got(j)));
      return;
    }
    OnlyKnownKeys(j, pointer, {"time", "method", "arg"});
    ClipEvent e;
    // With -1 as the previous time each event is checked on its own: events may share a time or
    // stand in any order in the file, as ReadClip sorts them at the end.
    if (Present(j, "time", pointer, "a time in seconds"))
      Time(j["time"], PointerJoin(pointer, "time"), length, -1.0f, e.time);
    if (Present(j, "method", pointer, "the name of a method")) {
      const Json& m = j["method"];
      if (m.is_string() && !m.get<std::string>().empty()) {
        e.method = m.get<std::string>();
      } else {
        Error(PointerJoin(pointer, "method"),
              fmt::format("expected the name of a method, {}", Got(m)));
      }
    }
    if (j.contains("arg")) {
      const Json& a = j["arg"];
      // Integers are tested first because is_number() is true for them as well: 3 becomes an int
      // argument, 3.0 a float.
      if (a.is_number_integer()) {
        e.arg = a.get<int>();
      } else if (a.is_number() && std::isfinite(a.get<double>())) {
        e.arg = a.get<float>();
      } else if (a.is_boolean()) {
        e.arg = a.get<bool>();
      } else if (a.is_string()) {
        e.arg = a.get<std::string>();
      } else {
        Error(PointerJoin(pointer, "arg"),
              fmt::format("expected an integer, a number, a boolean or a string, {}", Got(a)));
      }
    }
    clip.events.push_back(std::move(e));
  }

  void ReadClip(const Json& j, const std::string& expectedName, AnimationClip& clip) {
    if (!j.is_object()) {
      Error("",
            fmt::format(
                "expected a clip {{\"name\", \"length\", \"loop\", \"tracks\", \"events\"}}, {}",
                Got(j)));
      return;
    }
    OnlyKnownKeys(j, "", {"name", "length", "loop", "tracks", "events"});
    if (Present(j, "name", "", "the file's own name")) {
      const Json& n = j["name"];
      if (n.is_string() && n.get<std::string>() == expectedName) {
        clip.name = expectedName;
      } else {
        Error("/name",
              fmt::format("expected \"{}\", the file's own name, {}", expectedName, Got(n)));
      }
    }
    // Stays false when the length is missing, not a number, or not above 0.
    bool lengthOk = false;
    if (Present(j, "length", "", "the length in seconds")) {
      lengthOk = Number(j["length"], "/length", clip.length);
      if (lengthOk && clip.length <= 0.0f) {
        Error("/length", fmt::format("expected a number greater than 0, got {}", clip.length));
        lengthOk = false;
      }
    }
    if (j.contains("loop")) {
      if (j["loop"].is_boolean()) {
        clip.loop = j["loop"].get<bool>();
      } else {
        Error("/loop", fmt::format("expected a boolean, {}", Got(j["loop"])));
      }
    }
    // Key times are checked against the length: without one they cannot be.
    if (!lengthOk) return;
    // The field is required, but an empty object passes and gives a clip without tracks.
    if (Present(j, "tracks", "", "an object of tracks by bone name")) {
      const Json& tracks = j["tracks"];
      if (!tracks.is_object()) {
        Error("/tracks", fmt::format("expected an object of tracks by bone name, {}", Got(tracks)));
      } else {
        for (auto it = tracks.begin(); it != tracks.end(); ++it)
          ReadTrack(it.value(), it.key(), PointerJoin("/tracks", it.key()), clip.length, clip);
      }
    }
    if (j.contains("events")) {
      const Json& events = j["events"];
      if (!events.is_array()) {
        Error("/events",
              fmt::format("expected a list of events {{\"time\": seconds, \"method\": name}}, {}",
                          Got(events)));
      } else {
        for (size_t i = 0; i < events.size(); ++i)
          ReadEvent(events[i], PointerJoin("/events", i), clip.length, clip);
      }
    }
    // Stable, so events at the same time keep their order in the file: times 1 (a), 0.5 (b), 1 (c)
    // become b, a, c.
    std::stable_sort(clip.events.begin(), clip.events.end(),
                     [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
  }

 private:
  std::string file_;
  std::vector<ContentError>& errors_;
};

}  // namespace

ClipLoad ReadClipFile(const std::string& path) {
  ClipLoad result;
  Json j;
  // A file that cannot be read as JSON ends here, with no clip and whatever errors the read added.
  if (!ReadJsonFile(path, j, result.errors)) return result;
  auto clip = std::make_shared<AnimationClip>();
  ClipReader reader(path, result.errors);
  // The stem is the file name without folder and last extension, so ".../walk.json" must carry the
  // name "walk".
  reader.ReadClip(j, std::filesystem::path(path).stem().string(), *clip);
  if (result.errors.empty()) {
    // Prepare works out the arcs between neighbouring rotation keys, so it has to come after the
    // last key is read, and before the clip is stored behind a pointer to const. Changing
    // rotations later would leave the arcs out of step.
    clip->Prepare();
    result.clip = std::move(clip);
  }
  return result;
}

}  // namespace sky
