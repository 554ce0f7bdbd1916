#pragma once

#include "engine/scene/TypeRegistry.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

// A pose clip of a character's animator: keyed joint rotations over time (and, where a
// pose needs them, position offsets and scale factors), sampled by the animator's states
// and blend poses. Keys interpolate linearly (rotations along the shortest arc) and hold
// the first and last keys' values outside them; a looping clip wraps its time.
//
// In files (a clip file under content/animations/, or inline in a scene):
//   {"length": 0.6, "loop": true,
//    "joints": [{"path": "ArmLeft",
//                "rotation": [{"time": 0, "value": [40, 0, 0]},
//                             {"time": 0.3, "value": [-40, 0, 0]}]},
//               {"path": "", "scale": [{"time": 0, "value": [1, 1.3, 1]}]}]}
// A rotation is Euler degrees as in scene files; "position" is added to the joint's rest
// position and "scale" multiplies its rest scale. "path" names a joint below the
// animator's avatar ("" the avatar itself).
struct AnimatorClip {
    struct Key {
        float time = 0;
        glm::vec3 value{0};
    };
    struct Track {
        std::string path;
        std::vector<Key> rotation; // Euler degrees
        std::vector<Key> position; // offsets
        std::vector<Key> scale;    // factors
    };
    // One joint's part of a pose.
    struct Sample {
        glm::quat rotation{1, 0, 0, 0};
        glm::vec3 offset{0};
        glm::vec3 scale{1};
    };

    float length = 1;
    bool loop = false;
    std::vector<Track> tracks;
    std::string assetPath; // the file it was read from; empty when written inline

    const Track* FindTrack(std::string_view path) const;
    // The track's pose at `time` (wrapped for a looping clip); the rest pose for none.
    Sample Evaluate(const Track* track, float time) const;

    // Throws FieldError naming the member and the reason.
    static AnimatorClip FromJson(const Json& j);
    Json ToJson() const;
};

using AnimatorClipRef = std::shared_ptr<const AnimatorClip>;

template <> struct FieldCodec<AnimatorClipRef> {
    // A clip file's path, an inline clip object, or null for none.
    static void Read(AnimatorClipRef& clip, const Json& j, ReadContext& ctx);
    static std::string Kind() { return "animator clip file path, inline clip or null"; }
    static Json Schema() { return {{"type", {"string", "object", "null"}}}; }
    static Json Write(const AnimatorClipRef& clip, WriteContext&);
    static void Copy(const AnimatorClipRef& from, AnimatorClipRef& to, CopyContext&) { to = from; }
};

} // namespace Engine
