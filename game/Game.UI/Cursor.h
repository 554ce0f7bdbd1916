#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

#include <glm/glm.hpp>

namespace Engine {
class RectTransform;
}

// A marker that shows the input cursor while a press is held.
class Cursor : public Engine::Component {
public:
    void OnFirstFrame() override;
    void OnDestroy() override;

    static void Reflect(Engine::Fields<Cursor>& f);

private:
    void Activate(glm::vec2 pos);
    void Deactivate();
    void OnUpdate(glm::vec2 pos);

    Engine::Ref<Engine::SceneObject> _viewObj;
    Engine::Ref<Engine::RectTransform> _myRect;
};
