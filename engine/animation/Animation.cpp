#include "engine/animation/Animation.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <fmt/format.h>

namespace Engine {

ENGINE_REGISTER_COMPONENT(Animation, "Animation")

glm::vec3 AnimationClip::OffsetAt(float time) const {
    if (positionKeys.empty()) {
        return {0, 0, 0};
    }
    if (time <= positionKeys.front().time) {
        return positionKeys.front().offset;
    }
    for (size_t i = 1; i < positionKeys.size(); ++i) {
        const PositionKey& a = positionKeys[i - 1];
        const PositionKey& b = positionKeys[i];
        if (time < b.time) {
            const float span = b.time - a.time;
            return span > 0 ? glm::mix(a.offset, b.offset, (time - a.time) / span) : b.offset;
        }
    }
    return positionKeys.back().offset;
}

void Animation::Reflect(Fields<Animation>& f) {
    f.Field("_clips", &Animation::_clips)
        .Items(0, 1000)
        .Field("_defaultClip", &Animation::_defaultClip)
        .Field("_playAutomatically", &Animation::_playAutomatically);
    f.Operation("Play", &Animation::PlayOperation);
    f.Operation("Stop", &Animation::Stop);
}

const AnimationClip* Animation::FindClip(std::string_view name) const {
    for (const AnimationClip& c : _clips) {
        if (c.name == name) {
            return &c;
        }
    }
    return nullptr;
}

const AnimationClip* Animation::DefaultClip() const {
    if (_defaultClip.empty()) {
        return _clips.empty() ? nullptr : &_clips.front();
    }
    return FindClip(_defaultClip);
}

bool Animation::Play() {
    const AnimationClip* clip = DefaultClip();
    if (clip == nullptr) {
        Log::Warning(_defaultClip.empty() ? std::string("Animation has no clip to play")
                                          : fmt::format("Animation has no clip '{}'", _defaultClip),
                     &GetSceneObject());
        return false;
    }
    return Play(clip->name);
}

bool Animation::Play(std::string_view name) {
    const AnimationClip* clip = FindClip(name);
    if (clip == nullptr) {
        Log::Warning(fmt::format("Animation has no clip '{}'", name), &GetSceneObject());
        return false;
    }
    // A clip started over another begins from where the other one left the object.
    if (playing_ < 0) {
        basePosition_ = GetTransform().LocalPosition();
    } else {
        basePosition_ =
            GetTransform().LocalPosition() -
            _clips[static_cast<size_t>(playing_)].OffsetAt(Time::GameTime() - startTime_);
    }
    playing_ = static_cast<int>(clip - _clips.data());
    startTime_ = Time::GameTime();
    Sample(0);
    return true;
}

void Animation::Stop() {
    playing_ = -1;
}

bool Animation::IsPlaying() const {
    if (playing_ < 0) {
        return false;
    }
    const float elapsed = Time::GameTime() - startTime_;
    return elapsed < _clips[static_cast<size_t>(playing_)].length;
}

bool Animation::IsPlaying(std::string_view clip) const {
    return IsPlaying() && _clips[static_cast<size_t>(playing_)].name == clip;
}

void Animation::Sample(float time) {
    const AnimationClip& clip = _clips[static_cast<size_t>(playing_)];
    if (!clip.positionKeys.empty()) {
        GetTransform().SetLocalPosition(basePosition_ + clip.OffsetAt(time));
    }
}

void Animation::OnEnable() {
    if (_playAutomatically) {
        Play();
    }
}

void Animation::OnFrame() {
    if (playing_ < 0) {
        return;
    }
    const float elapsed = Time::GameTime() - startTime_;
    const float length = _clips[static_cast<size_t>(playing_)].length;
    Sample(std::min(elapsed, length));
    if (elapsed >= length) {
        playing_ = -1;
    }
}

void Animation::OnDisable() {
    Stop();
}

} // namespace Engine
