/*
 * Turns an object's entry into a trigger volume into a fade of that object. The trigger only calls
 * Hide on what entered; the fade is a static routine the hidden object can run itself. That
 * routine collects the active renderers once, gives each a material of its own, then moves the
 * alpha frame by frame. Length, target alpha and material come from static state shared by all
 * fades, so an object that entered one trigger may fade with the settings of another.
 */
#include "game/HideSystem/HideTrigger.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/runtime/Runtime.h"
#include "game/HideSystem/IHideable.h"

namespace HideSystem {

ENGINE_REGISTER_COMPONENT(
    HideTrigger, "HideSystem.HideTrigger",
    "A trigger volume that fades the hideable scenery entering it; holds the fade's settings.")
namespace {
[[maybe_unused]] const bool kReset = Engine::RegisterStaticReset(&HideTrigger::ResetStatics);

// Renderers of `object` and its descendants that are active in the scene, depth first.
void CollectRenderers(Engine::SceneObject& object,
                      std::vector<Engine::Ref<Engine::Renderer>>& out) {
    if (!object.ActiveInHierarchy()) {
        return;
    }
    for (Engine::Renderer* r : object.GetComponents<Engine::Renderer>()) {
        out.emplace_back(r);
    }
    for (Engine::Transform* child : object.GetTransform().Children()) {
        CollectRenderers(child->GetSceneObject(), out);
    }
}
} // namespace

void HideTrigger::Reflect(Engine::Fields<HideTrigger>& f) {
    f.Field("_HideEffectLength", &HideTrigger::_HideEffectLength).Range(0, 3600);
    f.Field("_TargetAlpha", &HideTrigger::_TargetAlpha);
    f.Field("_hideMaterial", &HideTrigger::_hideMaterial);
}

// Puts the kept settings back to their defaults (0.5 and 0.5, no material), so values from an
// earlier run do not carry over.
void HideTrigger::ResetStatics() {
    _Instance.Reset();
    LastSettings() = Kept{};
}

void HideTrigger::OnCreate() {
    _Instance = this;
}

void HideTrigger::OnTriggerEnter(Engine::Collider& other) {
    for (const auto& c : other.GetSceneObject().Components()) {
        // The cast goes from component to interface, so a class must derive from both to be found.
        // Only the first match is hidden.
        if (auto* hideable = dynamic_cast<IHideable*>(c.get())) {
            hideable->Hide();
            return;
        }
    }
}

HideTrigger::Kept& HideTrigger::LastSettings() {
    // Static state must not keep an engine object alive past its runtime: the material is
    // held weakly.
    static Kept settings;
    return settings;
}

HideTrigger::Settings HideTrigger::CurrentSettings() {
    if (const HideTrigger* t = _Instance.Get()) {
        // Each read refreshes the kept copy, which is what later calls fall back on once the
        // trigger is gone.
        LastSettings() = {t->_HideEffectLength, t->_TargetAlpha, t->_hideMaterial};
        return {t->_HideEffectLength, t->_TargetAlpha, t->_hideMaterial};
    }
    const Kept& kept = LastSettings();
    return {kept.hideEffectLength, kept.targetAlpha, kept.hideMaterial.lock()};
}

void HideTrigger::ReplaceMaterials(const std::vector<Engine::Ref<Engine::Renderer>>& renders) {
    const Settings settings = CurrentSettings();
    for (const auto& ref : renders) {
        Engine::Renderer* r = ref.Get();
        if (r == nullptr) {
            continue;
        }
        // The colour has to be read before the swap below replaces the material it comes from.
        const Engine::Color c =
            r->SharedMaterial() ? r->SharedMaterial()->MainColor() : Engine::Color{};
        std::shared_ptr<Engine::Material> hidden;
        if (settings.hideMaterial) {
            // One clone per renderer, so each keeps its own colour and alpha.
            hidden = settings.hideMaterial->Clone(settings.hideMaterial->Name());
        } else {
            // Nothing to copy: the renderer fades a material of its own instead, so no
            // other renderer that shares its material fades with it.
            Engine::Log::Error("HideTrigger: no _hideMaterial is set; " +
                                   r->GetSceneObject().Name() + " fades a copy of its own",
                               r);
            hidden = std::make_shared<Engine::Material>(r->GetSceneObject().Name() + " (hidden)");
        }
        hidden->SetMainColor(c);
        r->SetSharedMaterial(std::move(hidden));
    }
}

Engine::Routine HideTrigger::HideEffect(Engine::SceneObject& target) {
    // The reference becomes a Ref before the coroutine starts: a coroutine stores a reference
    // parameter as a reference only, while Fade keeps its by-value Ref across frames.
    return Fade(Engine::Ref<Engine::SceneObject>(&target));
}

Engine::Routine HideTrigger::Fade(Engine::Ref<Engine::SceneObject> target) {
    std::vector<Engine::Ref<Engine::Renderer>> renders;
    if (Engine::SceneObject* object = target.Get()) {
        CollectRenderers(*object, renders);
    }
    ReplaceMaterials(renders);
    float elapsed = 0;
    while (elapsed < CurrentSettings().hideEffectLength) {
        co_await Engine::WaitFrame{};
        elapsed += Engine::Time::FrameTime();
        const Settings s = CurrentSettings();
        // A length made 0 or less during the fade lands on the target now instead of
        // dividing by zero.
        const float f = s.hideEffectLength > 0 ? elapsed / s.hideEffectLength : 1.0f;
        for (const auto& ref : renders) {
            Engine::Renderer* r = ref.Get();
            if (r == nullptr || r->SharedMaterial() == nullptr) {
                continue;
            }
            // The alpha is read back from the material, so each step covers the share f of what is
            // left, not of the whole way. With length 0.5, target 0.5 and frames of 0.1, an alpha
            // of 1 goes to 0.9 (f = 0.2), then to 0.74 (f = 0.4).
            Engine::Color c = r->SharedMaterial()->MainColor();
            c.a = c.a + (s.targetAlpha - c.a) * f;
            r->SharedMaterial()->SetMainColor(c);
        }
    }
}

} // namespace HideSystem
