#include "app/Autopilot.h"

#include "app/LevelAhead.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Project.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "game/Morphing/Guide/PosePoint.h"
#include "game/Morphing/Guide/Teleporter.h"
#include "game/Morphing/Scale.h"
#include "game/Shared/GameInput.h"
#include "game/Shared/LevelInfo.h"
#include "game/Shared/Player.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Runner {

namespace {

// The first button that can be pressed now, in creation order.
const Engine::Button* OfferedButton(Engine::Runtime& runtime) {
    for (const auto& o : runtime.ActiveScene().Objects()) {
        if (!o->ActiveInHierarchy()) {
            continue;
        }
        if (const auto* b = o->GetComponent<Engine::Button>();
            b && b->Enabled() && b->Interactable()) {
            return b;
        }
    }
    return nullptr;
}

template <class T> T* FindInScene(Engine::Runtime& runtime) {
    for (const auto& o : runtime.ActiveScene().Objects()) {
        if (T* t = o->GetComponent<T>(); t && o->ActiveInHierarchy()) {
            return t;
        }
    }
    return nullptr;
}

} // namespace

Autopilot::Autopilot(bool stopAfterLastLevel)
    : SimulatedInput(Kind::Touch), stopAfterLastLevel_(stopAfterLastLevel) {}

Autopilot::~Autopilot() {
    if (subscribed_) {
        Shared::LevelInfo::LevelCompletedEvent.Unsubscribe<&Autopilot::OnLevelCompleted>(this);
    }
}

void Autopilot::OnLevelCompleted() {
    Engine::Runtime& runtime = Engine::Runtime::Current();
    const int last = static_cast<int>(runtime.GetProject().BuildList().size()) - 1;
    if (runtime.ActiveSceneIndex() == last) {
        Engine::Log::Info("The autopilot has completed the last level");
        runtime.RequestQuit();
    }
}

void Autopilot::Poll(Engine::Runtime& runtime, std::vector<Engine::PointerEvent>& events) {
    if (stopAfterLastLevel_ && !subscribed_) {
        Shared::LevelInfo::LevelCompletedEvent.Subscribe<&Autopilot::OnLevelCompleted>(this);
        subscribed_ = true;
    }
    const glm::vec2 screen(runtime.ScreenSize());
    if (waitFrames_ > 0) {
        --waitFrames_;
    } else if (clicking_) {
        Release();
        clicking_ = false;
        waitFrames_ = 10;
    } else if (const Engine::Button* button = OfferedButton(runtime)) {
        if (IsDown(0)) {
            Release(); // a click needs a fresh press
            waitFrames_ = 2;
        } else if (const auto* rect = button->GetComponent<Engine::RectTransform>()) {
            const auto corners = rect->WorldCorners();
            Press(glm::vec2(corners[0] + corners[2]) * 0.5f);
            clicking_ = true;
        }
    } else if (IsDown(0) && !Shared::GameInput::IsPressed()) {
        // The press did not land on an input surface (none there yet, or a scene load came
        // between): lift the finger and try again.
        Release();
        waitFrames_ = 5;
    } else if (!IsDown(0)) {
        finger_ = {screen.x * 0.5f, screen.y * 0.45f};
        Press(finger_);
        waitFrames_ = 1;
    } else {
        Steer(runtime);
    }
    SimulatedInput::Poll(runtime, events);
}

void Autopilot::Steer(Engine::Runtime& runtime) {
    const glm::vec2 screen(runtime.ScreenSize());
    // Along the line the level ahead leaves free, through coins when it can: a drag across
    // the screen shifts a few units.
    if (const Shared::Player* player = Shared::LevelInfo::Player.Get()) {
        const Engine::Transform& body = player->GetTransform();
        const glm::vec3 at = body.Position();
        const float target = ReadAhead(runtime, at, body.LossyScale().x * 0.5f).ChooseLane(at.x);
        finger_.x += std::clamp((target - at.x) * 40.0f, -20.0f, 20.0f);
    }
    // Towards the pose of the point the guide waits at (its parent once it has moved).
    float targetY = 0;
    if (const auto* guide = FindInScene<Morphing::Guide::Teleporter>(runtime)) {
        if (const Engine::SceneObject* at = guide->GetSceneObject().Parent()) {
            if (const auto* point = at->GetComponent<Morphing::Guide::PosePoint>()) {
                targetY = point->BestPose().y;
            }
        }
    }
    if (const auto* scale = FindInScene<Morphing::Scale>(runtime)) {
        finger_.y += std::clamp((targetY - scale->Value().y) * 60.0f, -15.0f, 15.0f);
    }
    finger_ = glm::clamp(finger_, glm::vec2(0), screen);
    Move(finger_);
}

} // namespace Runner
