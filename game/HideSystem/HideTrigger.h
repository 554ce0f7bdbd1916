#pragma once

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/scene/TypeRegistry.h"

#include <memory>
#include <vector>

namespace Engine {
class Collider;
}

namespace HideSystem {

// A trigger volume that hides the hideable objects entering it, and the fade itself: the
// renderers of an object get copies of one transparent-capable material, keeping their
// colours, and their alpha then moves towards a target over a fixed time. The trigger
// created last holds the fade's settings for the whole scene.
class HideTrigger : public Engine::Component {
public:
    // The fade of `target` and everything active below it, one step per frame when run as
    // a routine. The settings are read through the trigger created last on every step.
    static Engine::Routine HideEffect(Engine::SceneObject& target);
    static void ReplaceMaterials(const std::vector<Engine::Ref<Engine::Renderer>>& renders);

    void OnCreate() override;
    void OnTriggerEnter(Engine::Collider& other) override;

    static void Reflect(Engine::Fields<HideTrigger>& f);
    static void ResetStatics();

private:
    struct Settings {
        float hideEffectLength = 0.5f;
        float targetAlpha = 0.5f;
        std::shared_ptr<Engine::Material> hideMaterial;
    };
    // The settings of the trigger created last. Once that trigger is gone its values stay
    // in force (nothing else has replaced them), without reaching the destroyed object;
    // its material only while something else (the material assets) still keeps it.
    static Settings CurrentSettings();
    struct Kept {
        float hideEffectLength = 0.5f;
        float targetAlpha = 0.5f;
        std::weak_ptr<Engine::Material> hideMaterial;
    };
    static Kept& LastSettings();
    static Engine::Routine Fade(Engine::Ref<Engine::SceneObject> target);

    static inline Engine::Ref<HideTrigger> _Instance;

    float _HideEffectLength = 0.5f;
    float _TargetAlpha = 0.5f;
    std::shared_ptr<Engine::Material> _hideMaterial;
};

} // namespace HideSystem
