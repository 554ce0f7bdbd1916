#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

#include <glm/glm.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// One clip of a simple animation: a length, and optionally a path the object's local
// position follows, as offsets from where it stood when the clip began (linear between
// keys, held after the last one).
struct AnimationClip {
    struct PositionKey {
        float time = 0;
        glm::vec3 offset{0};
        static void Reflect(Fields<PositionKey>& f) {
            f.Field("time", &PositionKey::time).Field("offset", &PositionKey::offset);
        }
    };

    std::string name;
    float length = 1;
    std::vector<PositionKey> positionKeys; // in time order

    // The offset at `time` seconds into the clip.
    glm::vec3 OffsetAt(float time) const;

    static void Reflect(Fields<AnimationClip>& f) {
        f.Field("name", &AnimationClip::name)
            .Field("length", &AnimationClip::length)
            .Range(0, 3600)
            .Field("positionKeys", &AnimationClip::positionKeys)
            .Items(0, 10000);
    }
};

// Plays named clips on its object, one at a time, once each, in game time. The default
// clip is the one named by `_defaultClip`, or the first one when that is empty.
class Animation : public Component {
public:
    // Plays the default clip from its start; false when there is none.
    bool Play();
    bool Play(std::string_view clip);
    void Stop();
    bool IsPlaying() const;
    bool IsPlaying(std::string_view clip) const;

    const AnimationClip* DefaultClip() const;
    const AnimationClip* FindClip(std::string_view name) const;
    void AddClip(AnimationClip clip) { _clips.push_back(std::move(clip)); }
    void SetDefaultClip(std::string name) { _defaultClip = std::move(name); }

    void OnEnable() override;
    void OnFrame() override;
    void OnDisable() override;

    static void Reflect(Fields<Animation>& f);

private:
    void PlayOperation() { Play(); }
    void Sample(float time);

    std::vector<AnimationClip> _clips;
    std::string _defaultClip;
    bool _playAutomatically = false;

    int playing_ = -1; // index into _clips
    float startTime_ = 0;
    glm::vec3 basePosition_{0};
};

} // namespace Engine
