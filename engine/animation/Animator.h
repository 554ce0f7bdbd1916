#pragma once

#include "engine/animation/AnimatorClip.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/scene/TypeRegistry.h"

#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// A character's animation controller: named floats and bools that game code sets, and,
// when it has an avatar, the pose of the avatar's joints that they drive. The controller
// (the scene file) declares the parameters with their starting values; setting or reading
// a name it does not declare is a content fault, reported once per name as a warning, and
// changes nothing.
//
// The pose, after every frame's updates, has two layers over the joints' rest pose (their
// transforms when the animator first ran):
// - the state layer: the first of `_states` whose `when` bools all hold ("!Name" for one
//   that must not) plays its clip (looping clips wrap; others hold their end); a change of
//   state cross-fades over `_fadeTime`;
// - the blend layer: the poses of `_poses`, each at a point of the plane of the floats
//   named `_blendX` and `_blendY` ("Horizontal", "Vertical"), weighted by gradient bands
//   (a pose's weight falls linearly to 0 towards each other pose, so a point's own pose has
//   all the weight there, and beyond the outer poses the outermost one holds).
// Each joint turns about its `pivot` (in the avatar's local space: a shoulder, a hip) by
// the blend rotation after the state rotation; offsets add, scales multiply. The avatar
// itself is the joint "" and turns and scales about its own origin.
class Animator : public Component {
public:
    struct FloatParameter {
        std::string name;
        float value = 0;
        static void Reflect(Fields<FloatParameter>& f) {
            f.Field("name", &FloatParameter::name).Field("value", &FloatParameter::value);
        }
    };
    struct BoolParameter {
        std::string name;
        bool value = false;
        static void Reflect(Fields<BoolParameter>& f) {
            f.Field("name", &BoolParameter::name).Field("value", &BoolParameter::value);
        }
    };

    struct Joint {
        std::string path; // below the avatar; "" is the avatar itself
        glm::vec3 pivot{0};
        static void Reflect(Fields<Joint>& f) {
            f.Field("path", &Joint::path).Field("pivot", &Joint::pivot);
        }
    };
    struct State {
        std::string name;
        std::vector<std::string> when; // bools that must hold; "!Name" must not
        AnimatorClipRef clip;
        float speed = 1;
        static void Reflect(Fields<State>& f) {
            f.Field("name", &State::name)
                .Field("when", &State::when)
                .Items(0, 16)
                .Field("clip", &State::clip)
                .Field("speed", &State::speed)
                .Range(0, 100);
        }
    };
    struct BlendPose {
        glm::vec2 at{0};
        AnimatorClipRef clip;
        static void Reflect(Fields<BlendPose>& f) {
            f.Field("at", &BlendPose::at).Field("clip", &BlendPose::clip);
        }
    };

    void SetFloat(std::string_view name, float value);
    void SetBool(std::string_view name, bool value);
    // 0 / false for a name that is not declared as a parameter of that kind.
    float GetFloat(std::string_view name) const;
    bool GetBool(std::string_view name) const;
    bool HasFloat(std::string_view name) const { return FindFloat(name) != nullptr; }
    bool HasBool(std::string_view name) const { return FindBool(name) != nullptr; }

    // Declares a parameter (for controllers built in code); an existing one keeps its value.
    void AddFloat(std::string name, float value = 0);
    void AddBool(std::string name, bool value = false);

    const std::vector<FloatParameter>& Floats() const { return _floats; }
    const std::vector<BoolParameter>& Bools() const { return _bools; }

    // The state playing now; none without states or when none holds.
    const std::string& CurrentState() const;
    // Works out the pose and writes it to the joints (after every frame's updates).
    void OnAfterFrame() override;
    void OnFirstFrame() override;

    // The weights of `points` at `at`, by gradient bands; they sum to 1 (all 0 for no
    // points). `weights` must hold one entry per point.
    static void BlendWeights(const std::vector<BlendPose>& points, glm::vec2 at,
                             std::vector<float>& weights);

    static void Reflect(Fields<Animator>& f);
    static void CheckJoints(const Animator& animator);

private:
    struct Bound {
        Ref<Transform> transform;
        glm::vec3 restPosition{0};
        glm::quat restRotation{1, 0, 0, 0};
        glm::vec3 restScale{1};
    };
    bool Holds(const State& state) const;
    void Bind();
    // The pose of clip `clipIndex` (states first, then poses) for joint `joint`.
    AnimatorClip::Sample SampleOf(size_t clipIndex, size_t joint, float time) const;

    FloatParameter* FindFloat(std::string_view name);
    const FloatParameter* FindFloat(std::string_view name) const;
    BoolParameter* FindBool(std::string_view name);
    const BoolParameter* FindBool(std::string_view name) const;
    void ReportUnknown(std::string_view kind, std::string_view name) const;

    std::vector<FloatParameter> _floats;
    std::vector<BoolParameter> _bools;
    Ref<Transform> _avatar;
    std::vector<Joint> _joints;
    std::vector<State> _states;
    std::vector<BlendPose> _poses;
    std::string _blendX = "Horizontal";
    std::string _blendY = "Vertical";
    float _fadeTime = 0.15f;
    mutable std::vector<std::string> _reported;

    // Worked out on the first frame, so a frame allocates nothing.
    std::vector<Bound> joints_;
    // Per clip (states, then poses), its track for each joint (none: the joint rests).
    std::vector<std::vector<const AnimatorClip::Track*>> tracks_;
    std::vector<float> weights_;
    int state_ = -1;
    int previous_ = -1;
    float stateTime_ = 0;
    float previousTime_ = 0;
    float fade_ = 1;
};

} // namespace Engine
