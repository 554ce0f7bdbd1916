#pragma once

#include "engine/animation/AnimationClip.h"
#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class RectTransform;
class Graphic;

// Plays named clips on its object, one at a time, once each, in game time. The default
// clip is the one named by `_defaultClip`, or the first one when that is empty.
//
// A clip's curves are bound when it starts: each finds its object below this one and the
// part it keys (transform, rectangle, graphic), and takes the property's value as it
// stands then, for keys without a value and for relative curves. Every frame the curves
// are sampled and the events whose time has come call their operation on the first
// component of this object that has one by that name. At its end a clip leaves its last
// values in place.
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
    void AddClip(AnimationClip clip);
    void SetDefaultClip(std::string name) { _defaultClip = std::move(name); }

    void OnEnable() override;
    void OnFrame() override;
    void OnDisable() override;

    static void Reflect(Fields<Animation>& f);

private:
    struct Binding {
        const AnimationClip::Curve* curve = nullptr;
        Ref<Transform> transform;
        Ref<RectTransform> rect;
        Ref<Graphic> graphic;
        glm::vec3 start{0};
    };

    void PlayOperation() { Play(); }
    void Bind();
    void Sample(float time);
    void FireEventsUpTo(float time);

    std::vector<ClipPtr> _clips;
    std::string _defaultClip;
    bool _playAutomatically = false;

    ClipPtr playing_;
    float startTime_ = 0;
    std::uint64_t plays_ = 0; // tells a clip started from one of its own events apart
    size_t nextEvent_ = 0;
    // The bound curves: a clip's first play happens in a frame of play (a pooled coin's
    // flight), so the usual few curves have room in the component itself.
    std::array<Binding, 8> bindings_;
    std::size_t bound_ = 0;
    std::vector<Binding> more_; // curves past the eighth
};

} // namespace Engine
