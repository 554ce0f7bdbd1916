/*
 * Plays one flight of an interface coin: ShowAnimationFrom anchors the rectangle at the viewport
 * point of a world position, starts the animation and schedules OnComplete, which passes the coin
 * itself to the caller's callback. The balance changes only in AddMoney, which no method here
 * calls; it is exposed by name for the flight clip.
 */
#include "game/Game.UI.Effects/AnimatedCoin.h"

#include "engine/animation/Animation.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "game/Game/Money.h"

namespace Game::UI::Effects {

ENGINE_REGISTER_COMPONENT(AnimatedCoin, "Game.UI.Effects.AnimatedCoin",
                          "A flying coin of the interface: it flies from where a coin was taken "
                          "and adds it to the balance.")

void AnimatedCoin::Reflect(Engine::Fields<AnimatedCoin>& f) {
    f.Field("_animation", &AnimatedCoin::_animation)
        .Field("_offsetMin", &AnimatedCoin::_offsetMin)
        .Field("_offsetMax", &AnimatedCoin::_offsetMax);
    // InvokeLater asks for this operation by the same string, so the name here and the one in
    // ShowAnimationFrom must change together.
    f.Operation("OnComplete", &AnimatedCoin::OnComplete);
    f.Operation("AddMoney", &AnimatedCoin::AddMoney);
}

void AnimatedCoin::OnCreate() {
    _myRect = GetComponent<Engine::RectTransform>();
}

void AnimatedCoin::ShowAnimationFrom(glm::vec3 position,
                                     Engine::SingleCallback<AnimatedCoin*> completeAction) {
    if (Engine::RectTransform* rect = _myRect.Get()) {
        if (const Engine::Camera* camera = Engine::Camera::Main()) {
            const glm::vec3 v = camera->WorldToViewportPoint(position);
            rect->SetAnchorMin({v.x, v.y});
        } else {
            // The coin still flies and counts, from where its rectangle stands.
            Engine::Log::Error("AnimatedCoin: no main camera to place the coin with", this);
        }
        rect->SetOffsets(_offsetMin, _offsetMax);
    } else {
        Engine::Log::Error("AnimatedCoin has no rectangle to place", this);
    }
    // Stays 0 when no animation plays, so OnComplete still comes about one frame later and the
    // owner gets its coin back.
    float length = 0;
    Engine::Animation* animation = _animation.Get();
    if (animation != nullptr && animation->Play()) {
        length = animation->DefaultClip()->length;
    } else if (animation == nullptr) {
        Engine::Log::Error("AnimatedCoin has no animation to play", this);
    }
    _onComplete = completeAction;
    InvokeLater("OnComplete", length + Engine::Time::FrameTime());
}

void AnimatedCoin::OnComplete() {
    _onComplete.Invoke(this);
}

void AnimatedCoin::AddMoney() {
    Money::AddValue(1);
}

} // namespace Game::UI::Effects
