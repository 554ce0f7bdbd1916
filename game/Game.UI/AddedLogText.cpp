#include "game/Game.UI/AddedLogText.h"

#include "engine/animation/Animation.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/runtime/Runtime.h"
#include "engine/ui/Label.h"
#include "game/Shared/LevelInfo.h"
#include "game/Shared/Player.h"

#include <string>

ENGINE_REGISTER_COMPONENT(AddedLogText, "AddedLogText",
                          "Floating \"+N\" combo texts above the player character.")

using Shared::LevelInfo;

void AddedLogText::Reflect(Engine::Fields<AddedLogText>& f) {
    f.Field("_animatedTextEtalon", &AddedLogText::_animatedTextEtalon)
        .Field("_screenShift", &AddedLogText::_screenShift)
        .Field("_comboTime", &AddedLogText::_comboTime);
    f.Operation("OnLogAdded", &AddedLogText::OnLogAdded);
}

bool AddedLogText::PlayerScreenPoint(glm::vec3& point) {
    const Shared::Player* player = LevelInfo::Player.Get();
    const Engine::Camera* camera = Engine::Camera::Main();
    if (player == nullptr || camera == nullptr) {
        // Said once: the component runs every frame.
        if (!reportedNoView_) {
            reportedNoView_ = true;
            Engine::Log::Error(player == nullptr ? "AddedLogText: no player to follow"
                                                 : "AddedLogText: no main camera",
                               this);
        }
        return false;
    }
    point = camera->WorldToScreenPoint(player->GetTransform().Position());
    return true;
}

void AddedLogText::OnFrame() {
    glm::vec3 s;
    if (PlayerScreenPoint(s)) {
        GetTransform().SetPosition(s);
    }
}

void AddedLogText::OnLogAdded(std::int32_t addedCount) {
    if (_comboEnded > Engine::Time::GameTime()) {
        StopRoutine(_flyDelayed);
        // Wraps as 32-bit arithmetic does instead of overflowing.
        _comboCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(_comboCount) +
                                                static_cast<std::uint32_t>(addedCount));
    } else {
        CreateNewText();
        _comboCount = addedCount;
    }
    if (Engine::Animation* text = _aniText.Get()) {
        if (auto* label = text->GetSceneObject().GetComponentInChildren<Engine::Label>(true)) {
            label->SetText("+" + std::to_string(_comboCount));
        }
    }
    _comboEnded = Engine::Time::GameTime() + _comboTime;
    _flyDelayed = StartRoutine(ShowFly(_aniText));
}

void AddedLogText::CreateNewText() {
    glm::vec3 s{0, 0, 0};
    PlayerScreenPoint(s);
    const Engine::Animation* etalon = _animatedTextEtalon.Get();
    if (etalon == nullptr) {
        Engine::Log::Error("AddedLogText has no text template", this);
        _aniText.Reset();
        return;
    }
    Engine::SceneObject& copy =
        Engine::Runtime::Current().Instantiate(etalon->GetSceneObject(), &GetTransform());
    _aniText = copy.GetComponent<Engine::Animation>();
    copy.GetTransform().SetPosition(s + _screenShift);
    copy.SetActive(true);
}

// The routine keeps the text it was started for: a gain in the frame where a closed combo's
// flight is due starts a new text before the routine resumes, and that new text must not
// take the old one's flight.
Engine::Routine AddedLogText::ShowFly(Engine::Ref<Engine::Animation> aniText) {
    co_await Engine::WaitSeconds{_comboTime};
    Engine::Animation* text = aniText.Get();
    if (text == nullptr) {
        co_return;
    }
    const Engine::AnimationClip* flight = text->DefaultClip();
    text->Play();
    // A flown text has said its number: once its flight is over (it fades out on the way)
    // it goes, or it would ride along with the player for the rest of the level, over the
    // panels at its end. The flight's last frame is drawn first: animations sample before
    // routines resume.
    co_await Engine::WaitSeconds{flight != nullptr ? flight->length : 0.0f};
    if (Engine::Animation* flown = aniText.Get()) {
        Engine::Runtime::Current().Destroy(flown->GetSceneObject());
    }
}
