/*
 * Turns animator clips between JSON and memory and samples them at a given time. Reading goes from
 * the field codec, through a content file when the JSON holds a path, to FromJson, which checks
 * each member and has ReadKeys build the key lists. Sampling relies on what those checks
 * establish: a key list is either empty, meaning the joint leaves that channel alone, or holds
 * finite keys in time order. Faults in the clip's data are thrown as FieldError with a path such
 * as "/joints/2/rotation/0/time".
 */
#include "engine/animation/AnimatorClip.h"

#include "engine/scene/ContentFile.h"
#include "engine/scene/JsonReader.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

// Refuses an empty list, so after reading, an empty vector can only mean that the member was
// absent. Evaluate and ToJson both depend on that.
std::vector<AnimatorClip::Key> ReadKeys(const Json& j, const std::string& where) {
    if (!j.is_array() || j.empty()) {
        throw FieldError(where + ": expected a list of keys {\"time\": t, \"value\": [x, y, z]}");
    }
    std::vector<AnimatorClip::Key> keys;
    for (size_t i = 0; i < j.size(); ++i) {
        const Json& k = j[i];
        const std::string at = where + "/" + std::to_string(i);
        if (!k.is_object() || !k.contains("time") || !k["time"].is_number() ||
            !k.contains("value")) {
            throw FieldError(at + ": a key is {\"time\": t, \"value\": [x, y, z]}");
        }
        for (auto it = k.begin(); it != k.end(); ++it) {
            if (it.key() != "time" && it.key() != "value") {
                throw FieldError(at + ": unknown member '" + it.key() + "' of a key");
            }
        }
        const Json& v = k["value"];
        if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() ||
            !v[2].is_number()) {
            throw FieldError(at + "/value: expected [x, y, z]");
        }
        AnimatorClip::Key key;
        key.time = k["time"].get<float>();
        key.value = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
        // Tested after the conversion to float, because a number such as 1e60 is finite in the
        // JSON but not as a float.
        if (!std::isfinite(key.time) || !std::isfinite(key.value.x) ||
            !std::isfinite(key.value.y) || !std::isfinite(key.value.z)) {
            throw FieldError(at + ": numbers must be finite");
        }
        // Equal times pass, which allows a jump: with keys at 0, 1, 1 and 2, time 1 yields the
        // second key at 1.
        if (!keys.empty() && key.time < keys.back().time) {
            throw FieldError(at + "/time: keys must come in time order");
        }
        keys.push_back(key);
    }
    return keys;
}

// The bracketing keys and the fraction between them.
template <class F> auto Between(const std::vector<AnimatorClip::Key>& keys, float time, F mix) {
    // Up to the first key, and from the last one on, the same key is passed twice with fraction 0,
    // so held values go through the same conversion as mixed ones. A single key always ends in one
    // of these two returns.
    if (time <= keys.front().time) {
        return mix(keys.front(), keys.front(), 0.0f);
    }
    if (time >= keys.back().time) {
        return mix(keys.back(), keys.back(), 0.0f);
    }
    // The time is now strictly between the first and last keys, so a later key exists and `next -
    // 1` stays in the list. For keys at 0 and 0.3 and time 0.1, the fraction is 0.1 / 0.3, a third
    // of the way.
    const auto next =
        std::upper_bound(keys.begin(), keys.end(), time,
                         [](float t, const AnimatorClip::Key& k) { return t < k.time; });
    const auto prev = next - 1;
    const float span = next->time - prev->time;
    return mix(*prev, *next, span > 0 ? (time - prev->time) / span : 0.0f);
}

Json WriteKeys(const std::vector<AnimatorClip::Key>& keys) {
    Json list = Json::array();
    for (const auto& k : keys) {
        // The pairs that start with a string become an object, while the three bare numbers become
        // an array, the form ReadKeys accepts.
        list.push_back({{"time", k.time}, {"value", {k.value.x, k.value.y, k.value.z}}});
    }
    return list;
}

} // namespace

// The pointer refers into `tracks` and holds only while that vector is neither changed nor
// destroyed.
const AnimatorClip::Track* AnimatorClip::FindTrack(std::string_view path) const {
    for (const Track& t : tracks) {
        if (t.path == path) {
            return &t;
        }
    }
    return nullptr;
}

AnimatorClip::Sample AnimatorClip::Evaluate(const Track* track, float time) const {
    // The defaults are neutral (no turn, zero offset, factor 1), so a missing track or channel
    // leaves the joint at rest.
    Sample s;
    if (track == nullptr) {
        return s;
    }
    // fmod keeps the sign of the time, hence the added length: with length 0.6, time 1.5 becomes
    // 0.3 and time -0.1 becomes 0.5. Time 0.6 itself becomes 0, and nothing blends the last key
    // into the first, so a smooth loop needs matching end keys. A clip that doesn't loop ignores
    // `length` here.
    if (loop && length > 0) {
        time = std::fmod(time, length);
        if (time < 0) {
            time += length;
        }
    }
    const auto lerp = [](const Key& a, const Key& b, float f) {
        return glm::mix(a.value, b.value, f);
    };
    if (!track->rotation.empty()) {
        s.rotation = Between(track->rotation, time, [](const Key& a, const Key& b, float f) {
            // Keys are turned into quaternions before mixing, so a step from 0 to 270 degrees
            // about one axis turns 90 degrees the other way.
            return glm::slerp(QuatFromEulerDegrees(a.value), QuatFromEulerDegrees(b.value), f);
        });
    }
    if (!track->position.empty()) {
        s.offset = Between(track->position, time, lerp);
    }
    if (!track->scale.empty()) {
        s.scale = Between(track->scale, time, lerp);
    }
    return s;
}

// Members may come in any order and may be left out: `{}` gives a clip of length 1 that doesn't
// loop and has no tracks. An unknown member throws, so a misspelt name isn't silently ignored.
AnimatorClip AnimatorClip::FromJson(const Json& j) {
    if (!j.is_object()) {
        throw FieldError("an animator clip is an object with \"length\" and \"joints\"");
    }
    AnimatorClip clip;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        if (key == "length") {
            // Compared as a float, so a tiny positive number that rounds to 0 is refused too, and
            // the wrap in Evaluate never gets a zero length from a file.
            if (!it->is_number() || !(it->get<float>() > 0) || it->get<float>() > 3600) {
                throw FieldError("/length: a length is more than 0 and at most 3600 seconds");
            }
            clip.length = it->get<float>();
        } else if (key == "loop") {
            if (!it->is_boolean()) {
                throw FieldError("/loop: expected true or false");
            }
            clip.loop = it->get<bool>();
        } else if (key == "joints") {
            if (!it->is_array()) {
                throw FieldError("/joints: expected a list of joints");
            }
            for (size_t i = 0; i < it->size(); ++i) {
                const Json& t = (*it)[i];
                const std::string at = "/joints/" + std::to_string(i);
                if (!t.is_object() || !t.contains("path") || !t["path"].is_string()) {
                    throw FieldError(at + ": a joint needs a \"path\"");
                }
                Track track;
                track.path = t["path"].get<std::string>();
                // Checked before the new track is added, against those already read. FindTrack
                // returns the first match, so a second track for the same path would never play.
                if (clip.FindTrack(track.path) != nullptr) {
                    throw FieldError(at + "/path: the joint '" + track.path + "' comes twice");
                }
                for (auto m = t.begin(); m != t.end(); ++m) {
                    if (m.key() == "rotation") {
                        track.rotation = ReadKeys(*m, at + "/rotation");
                    } else if (m.key() == "position") {
                        track.position = ReadKeys(*m, at + "/position");
                    } else if (m.key() == "scale") {
                        // "path" was read above, so the last branch lets it through.
                        track.scale = ReadKeys(*m, at + "/scale");
                    } else if (m.key() != "path") {
                        throw FieldError(at + ": unknown member '" + m.key() + "' of a joint");
                    }
                }
                clip.tracks.push_back(std::move(track));
            }
        } else {
            throw FieldError("/" + key + ": unknown member of an animator clip");
        }
    }
    return clip;
}

Json AnimatorClip::ToJson() const {
    // An explicit array keeps a clip without tracks as [], which FromJson accepts, where a null
    // would be refused.
    Json joints = Json::array();
    for (const Track& t : tracks) {
        Json entry{{"path", t.path}};
        // An empty channel is left out, since ReadKeys would refuse an empty list when the clip is
        // read back.
        if (!t.rotation.empty()) {
            entry["rotation"] = WriteKeys(t.rotation);
        }
        if (!t.position.empty()) {
            entry["position"] = WriteKeys(t.position);
        }
        if (!t.scale.empty()) {
            entry["scale"] = WriteKeys(t.scale);
        }
        joints.push_back(std::move(entry));
    }
    return {{"length", length}, {"loop", loop}, {"joints", joints}};
}

// `clip` is assigned only once the new clip is complete, so a clip that fails to parse leaves the
// old reference in place.
void FieldCodec<AnimatorClipRef>::Read(AnimatorClipRef& clip, const Json& j, ReadContext& ctx) {
    if (j.is_null()) {
        clip.reset();
        return;
    }
    if (j.is_object()) {
        // `assetPath` stays empty here, which is how Write later knows to write the clip inline.
        clip = std::make_shared<const AnimatorClip>(AnimatorClip::FromJson(j));
        return;
    }
    if (!j.is_string()) {
        ThrowWrongType("an animator clip: the path of a clip file, an inline clip or null", j);
    }
    const std::string path = j.get<std::string>();
    const std::filesystem::path file = ResolveContentFile(ctx, path, "animator clip");
    const std::string text =
        ReadContentBytes(file, path, "animator clip", JsonKinds::kClip.maxBytes);
    Json parsed;
    try {
        parsed = ParseJson(text, path, JsonKinds::kClip);
    } catch (const ContentException& e) {
        throw FieldError("in the animator clip " + e.Error().Describe());
    }
    // Paths in these errors start inside the clip file, so the file's name is put in front to tell
    // them from paths in the file that refers to it.
    try {
        AnimatorClip loaded = AnimatorClip::FromJson(parsed);
        loaded.assetPath = path;
        clip = std::make_shared<const AnimatorClip>(std::move(loaded));
    } catch (const FieldError& e) {
        throw FieldError("in the animator clip '" + path + "': " + e.what());
    }
}

Json FieldCodec<AnimatorClipRef>::Write(const AnimatorClipRef& clip, WriteContext&) {
    if (!clip) {
        return nullptr;
    }
    // A clip read from a file is written as its path alone, so its keys aren't copied into the
    // output.
    return clip->assetPath.empty() ? clip->ToJson() : Json(clip->assetPath);
}

} // namespace Engine
