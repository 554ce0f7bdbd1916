#pragma once

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/ui/PointerHandlers.h"
#include "engine/ui/Rect.h"

#include <glm/glm.hpp>

namespace Engine {
class RectTransform;
}

namespace Shared {

// The player's one finger (or the mouse) as one virtual cursor in screen pixels, published
// through four static callback lists.
class GameInput : public Engine::Component,
                  public Engine::PointerDownHandler,
                  public Engine::PointerUpHandler {
public:
    static inline Engine::Event<GameInput, glm::vec2> CursorPressedEvent;
    static inline Engine::Event<GameInput, glm::vec2> CursorPreparedEvent;
    static inline Engine::Event<GameInput, glm::vec2> CursorUpdatedEvent;
    static inline Engine::Event<GameInput> CursorReleasedEvent;

    // Offset, start position and mode of the cursor.
    struct CursorConf {
        // Offset of the cursor from the finger, in screen heights (both axes).
        glm::vec2 Delta{0, 0};
        // Where the cursor starts, in fractions of the screen; (0, 0) leaves it where it is.
        glm::vec2 StartPos{0, 0};
        // The cursor moves by the finger's movement instead of jumping to the finger.
        bool IsRelativePosition = false;

        static void Reflect(Engine::Fields<CursorConf>& f) {
            f.Field("Delta", &CursorConf::Delta)
                .Field("StartPos", &CursorConf::StartPos)
                .Field("IsRelativePosition", &CursorConf::IsRelativePosition);
        }
    };

    // The input component created last.
    static inline Engine::Ref<GameInput> Instance;

    // A press that began on the input surface is held.
    static bool IsPressed() { return _IsPressed; }
    static glm::vec2 CursorPosition() { return _CursorPosition; }
    static glm::vec2 CursorDelta();
    // 0 at a press, 1 when it is due to be prepared; not clamped, and meaningless before the
    // first press and after the prepared event.
    static float PrepareProgress();
    float Prepare() const;

    GameInput();

    void OnPointerDown(const Engine::PointerEventData& eventData) override;
    void OnPointerUp(const Engine::PointerEventData& eventData) override;

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override;

    static void Reflect(Engine::Fields<GameInput>& f);
    static void ResetStatics();

private:
    void PrepareFragRect();
    void PrepareShift();
    void SetCursorPos(glm::vec2 newPos);
    void MouseInput();
    void TouchInput();
    void OnPressed(glm::vec2 position);
    void OnReleased();
    void UpdateCursorPosition();
    glm::vec2 GetAvailablePos(glm::vec2 newPos) const;

    static inline bool _IsPressed = false;
    static inline glm::vec2 _CursorPosition{0, 0};

    CursorConf _startShift;
    bool _smoothed = false;
    float _smoothCoef = 1;
    float _prepareTime = 0.5f;
    Engine::Ref<Engine::RectTransform> _availableRect;
    glm::vec2 _cursorDelta{0, 0};
    glm::vec2 _targetPosition{0, 0};
    // The polling step chosen on creation, after one that does nothing.
    Engine::CallbackList<> OnUpdate;
    Engine::Rect _dragRect;
    float _prepareEndTime = 0;
    glm::vec2 _prevPos{0, 0};
    bool _isRelativePos = false;
    // The pointer whose press is held, while it is down: another finger that lands meanwhile
    // starts no press of its own.
    int _pressPointer = 0;
    bool _pressPointerDown = false;
};

} // namespace Shared
