/*
 * Poses an avatar's joints each frame from two sources: a state chosen by bool conditions and
 * cross-faded on change, and a mean of still poses weighted by two float parameters. Bind, run on
 * the first frame, records the joints' rest transforms and looks up their tracks; OnAfterFrame
 * then picks the state, advances the clocks, computes the weights and places the joints starting
 * from rest, so nothing accumulates between frames. joints_ runs parallel to _joints, tracks_ to
 * _states followed by _poses, and weights_ to _poses, so a change to those lists needs another
 * Bind.
 */
#include "engine/animation/Animator.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

#include <algorithm>

namespace Engine {

ENGINE_REGISTER_COMPONENT(Animator, "Animator",
                          "A character's animation controller: parameters set by the game blend "
                          "poses and choose clip states.")

void Animator::Reflect(Fields<Animator>& f) {
    f.Field("_floats", &Animator::_floats)
        .Items(0, 256)
        .Field("_bools", &Animator::_bools)
        .Items(0, 256)
        .Field("_avatar", &Animator::_avatar)
        .Field("_joints", &Animator::_joints)
        .Items(0, 256)
        .Field("_states", &Animator::_states)
        .Items(0, 64)
        .Field("_poses", &Animator::_poses)
        .Items(0, 64)
        .Field("_blendX", &Animator::_blendX)
        .Field("_blendY", &Animator::_blendY)
        .Field("_fadeTime", &Animator::_fadeTime)
        .Range(0, 10)
        .Check(&Animator::CheckJoints);
}

void Animator::CheckJoints(const Animator& animator) {
    // A joint the avatar lacks would leave a part of the figure unanimated without a word;
    // like every other dangling reference it stops the scene.
    const Transform* avatar = animator._avatar.Get();
    // Without an avatar the component stays idle: Bind leaves joints_ empty and OnAfterFrame
    // returns early.
    if (avatar == nullptr) {
        return;
    }
    for (size_t i = 0; i < animator._joints.size(); ++i) {
        const std::string& path = animator._joints[i].path;
        if (FindBelow(avatar->GetSceneObject(), path) == nullptr) {
            throw InvalidField("_joints/" + std::to_string(i) + "/path",
                               "the avatar '" + avatar->GetSceneObject().Name() +
                                   "' has no object at the joint path '" + path + "'");
        }
    }
}

namespace {
// The return type follows the list's constness, so the const and non-const finders share one body.
// The first match wins. The pointer leads into the list itself, so do not keep it while parameters
// are being added.
template <class List> auto FindIn(List& list, std::string_view name) -> decltype(&list[0]) {
    for (auto& p : list) {
        if (p.name == name) {
            return &p;
        }
    }
    return nullptr;
}
} // namespace

Animator::FloatParameter* Animator::FindFloat(std::string_view name) {
    return FindIn(_floats, name);
}
const Animator::FloatParameter* Animator::FindFloat(std::string_view name) const {
    return FindIn(_floats, name);
}
Animator::BoolParameter* Animator::FindBool(std::string_view name) {
    return FindIn(_bools, name);
}
const Animator::BoolParameter* Animator::FindBool(std::string_view name) const {
    return FindIn(_bools, name);
}

void Animator::ReportUnknown(std::string_view kind, std::string_view name) const {
    // Every frame would ask again; one line per name says it. The check builds no string,
    // so a misnamed parameter costs no allocation on the frames after the first.
    const auto isThis = [&](const std::string& key) {
        return key.size() == kind.size() + 1 + name.size() && key.starts_with(kind) &&
               key[kind.size()] == ':' && key.ends_with(name);
    };
    if (std::find_if(_reported.begin(), _reported.end(), isThis) != _reported.end()) {
        return;
    }
    _reported.push_back(std::string(kind) + ":" + std::string(name));
    Log::Warning("Animator has no " + std::string(kind) + " parameter '" + std::string(name) + "'",
                 &GetSceneObject());
}

void Animator::SetFloat(std::string_view name, float value) {
    if (FloatParameter* p = FindFloat(name)) {
        p->value = value;
        return;
    }
    ReportUnknown("float", name);
}

void Animator::SetBool(std::string_view name, bool value) {
    if (BoolParameter* p = FindBool(name)) {
        p->value = value;
        return;
    }
    ReportUnknown("bool", name);
}

float Animator::GetFloat(std::string_view name) const {
    if (const FloatParameter* p = FindFloat(name)) {
        return p->value;
    }
    ReportUnknown("float", name);
    return 0;
}

bool Animator::GetBool(std::string_view name) const {
    if (const BoolParameter* p = FindBool(name)) {
        return p->value;
    }
    // The false result also decides conditions: in Holds a misnamed parameter blocks its state,
    // while the same name behind a "!" passes.
    ReportUnknown("bool", name);
    return false;
}

void Animator::AddFloat(std::string name, float value) {
    // A parameter that exists keeps its value, so adding it again does not undo an earlier
    // SetFloat.
    if (FindFloat(name) == nullptr) {
        _floats.push_back({std::move(name), value});
    }
}

void Animator::AddBool(std::string name, bool value) {
    if (FindBool(name) == nullptr) {
        _bools.push_back({std::move(name), value});
    }
}

const std::string& Animator::CurrentState() const {
    static const std::string none;
    return state_ >= 0 ? _states[static_cast<size_t>(state_)].name : none;
}

// A state without conditions holds at all times, and OnAfterFrame takes the first that holds, so
// states listed after such a one are not reached. For "!Grounded" negated is true, so a GetBool of
// true equals it and the state fails.
bool Animator::Holds(const State& state) const {
    for (const std::string& condition : state.when) {
        const bool negated = !condition.empty() && condition[0] == '!';
        const std::string_view name =
            negated ? std::string_view(condition).substr(1) : std::string_view(condition);
        if (GetBool(name) == negated) {
            return false;
        }
    }
    return true;
}

void Animator::OnFirstFrame() {
    Bind();
}

void Animator::Bind() {
    joints_.clear();
    tracks_.clear();
    Transform* avatar = _avatar.Get();
    if (avatar == nullptr) {
        return;
    }
    for (const Joint& joint : _joints) {
        Bound b;
        SceneObject* object = FindBelow(avatar->GetSceneObject(), joint.path);
        if (object == nullptr) {
            Log::Warning("Animator: the avatar has no joint '" + joint.path + "'",
                         &GetSceneObject());
        } else {
            Transform& t = object->GetTransform();
            b.transform = Ref<Transform>(&t);
            // The pose the avatar stands in at this moment becomes its rest pose; binding again
            // after animation has run would take a posed figure as rest.
            b.restPosition = t.LocalPosition();
            b.restRotation = t.LocalRotation();
            b.restScale = t.LocalScale();
        }
        // Pushed even when the object was not found, to keep joints_ index for index with _joints;
        // OnAfterFrame skips entries without a transform.
        joints_.push_back(b);
    }
    auto bind = [&](const AnimatorClipRef& clip) {
        std::vector<const AnimatorClip::Track*> byJoint(_joints.size(), nullptr);
        if (clip) {
            for (size_t j = 0; j < _joints.size(); ++j) {
                byJoint[j] = clip->FindTrack(_joints[j].path);
            }
        }
        tracks_.push_back(std::move(byJoint));
    };
    // States go first and poses after them, and SampleOf counts on that: with 3 states, pose 1 is
    // row 4. An entry without a clip still gets a row of nulls, so the numbering holds.
    for (const State& state : _states) {
        bind(state.clip);
    }
    for (const BlendPose& pose : _poses) {
        bind(pose.clip);
    }
    weights_.assign(_poses.size(), 0.0f);
}

AnimatorClip::Sample Animator::SampleOf(size_t clipIndex, size_t joint, float time) const {
    const AnimatorClipRef& clip = clipIndex < _states.size()
                                      ? _states[clipIndex].clip
                                      : _poses[clipIndex - _states.size()].clip;
    if (!clip) {
        return {};
    }
    return clip->Evaluate(tracks_[clipIndex][joint], time);
}

// A point starts at full weight and loses it as the position moves from it towards another point.
// With points at (0,0) and (1,0) and a position of (0.25,0), the first gets 1 - 0.25 = 0.75 and
// the second 1 - 0.75 = 0.25. The weights list must already have one entry per point.
void Animator::BlendWeights(const std::vector<BlendPose>& points, glm::vec2 at,
                            std::vector<float>& weights) {
    float sum = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        float w = 1;
        for (size_t j = 0; j < points.size(); ++j) {
            const glm::vec2 span = points[j].at - points[i].at;
            const float length2 = glm::dot(span, span);
            // Points at the same place give no direction and would divide by zero, so they ignore
            // each other and end up with equal weights.
            if (j == i || length2 <= 0) {
                continue;
            }
            w = std::min(w, 1.0f - glm::dot(at - points[i].at, span) / length2);
        }
        weights[i] = std::max(w, 0.0f);
        sum += weights[i];
    }
    for (float& w : weights) {
        w = sum > 0 ? w / sum : 0.0f;
    }
}

void Animator::OnAfterFrame() {
    if (joints_.empty()) {
        return;
    }
    const float dt = Time::FrameTime();
    int chosen = -1;
    for (size_t i = 0; i < _states.size(); ++i) {
        if (Holds(_states[i])) {
            chosen = static_cast<int>(i);
            break;
        }
    }
    // Only one earlier state is kept, so a change in mid-fade starts the new fade from the state
    // being left. A state with none before it appears at full weight at once.
    if (chosen != state_) {
        previous_ = state_;
        previousTime_ = stateTime_;
        state_ = chosen;
        stateTime_ = 0;
        fade_ = _fadeTime > 0 && previous_ >= 0 ? 0.0f : 1.0f;
    } else {
        // With a _fadeTime of 0.25 and frames of 0.05 s, fade_ is 0 on the frame of the change,
        // then 0.2, 0.4 and so on up to 1.
        fade_ = _fadeTime > 0 ? std::min(1.0f, fade_ + dt / _fadeTime) : 1.0f;
    }
    if (state_ >= 0) {
        stateTime_ += dt * _states[static_cast<size_t>(state_)].speed;
    }
    if (previous_ >= 0) {
        // The state being left keeps running, so it does not freeze while it fades out.
        previousTime_ += dt * _states[static_cast<size_t>(previous_)].speed;
    }
    BlendWeights(_poses, {GetFloat(_blendX), GetFloat(_blendY)}, weights_);

    for (size_t j = 0; j < joints_.size(); ++j) {
        Transform* t = joints_[j].transform.Get();
        if (t == nullptr) {
            continue;
        }
        AnimatorClip::Sample layer;
        // With no state chosen the layer keeps its default and the previous state is not sampled,
        // so going to no state is a cut, not a fade.
        if (state_ >= 0) {
            layer = SampleOf(static_cast<size_t>(state_), j, stateTime_);
            if (previous_ >= 0 && fade_ < 1) {
                const auto from = SampleOf(static_cast<size_t>(previous_), j, previousTime_);
                layer.rotation = glm::slerp(from.rotation, layer.rotation, fade_);
                layer.offset = glm::mix(from.offset, layer.offset, fade_);
                layer.scale = glm::mix(from.scale, layer.scale, fade_);
            }
        }
        // The poses' weighted mean: rotations summed on one hemisphere and normalised.
        glm::quat rotation(0, 0, 0, 0);
        glm::vec3 offset(0);
        glm::vec3 scale(0);
        float total = 0;
        for (size_t p = 0; p < _poses.size(); ++p) {
            if (weights_[p] <= 0) {
                continue;
            }
            const auto pose = SampleOf(_states.size() + p, j, 0);
            // A quaternion and its negative are the same rotation, but summing them would cancel
            // out. The sum starts at zero, so the first pose has a dot product of 0 and keeps its
            // sign; later ones are flipped to match the sum.
            const float sign = glm::dot(rotation, pose.rotation) < 0 ? -1.0f : 1.0f;
            rotation = rotation + pose.rotation * (weights_[p] * sign);
            offset += pose.offset * weights_[p];
            scale += pose.scale * weights_[p];
            total += weights_[p];
        }
        // A quaternion of zeros cannot be normalised, so without any weighted pose the identity
        // and a scale of 1 leave the state layer as it is.
        if (total <= 0) {
            rotation = glm::quat(1, 0, 0, 0);
            scale = glm::vec3(1);
        } else {
            rotation = glm::normalize(rotation);
        }
        // Quaternion products apply from right to left: the state layer turns the joint first,
        // then the poses do.
        const glm::quat turn = rotation * layer.rotation;
        const Bound& b = joints_[j];
        // A joint with an empty path turns about its own rest position and so stays in place.
        // Otherwise the turn also moves it: rest (0,2,0), pivot (0,1,0) and a half turn about z
        // give (0,1,0) + (0,-1,0) = (0,0,0), before the offsets.
        const glm::vec3 pivot = _joints[j].path.empty() ? b.restPosition : _joints[j].pivot;
        t->SetLocal(pivot + turn * (b.restPosition - pivot) + offset + layer.offset,
                    turn * b.restRotation, b.restScale * scale * layer.scale);
    }
}

} // namespace Engine
