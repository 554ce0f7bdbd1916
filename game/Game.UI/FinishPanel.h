#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

// Shows its children when the level is completed. The panel itself stays active to hear it.
class FinishPanel : public Engine::Component {
public:
    void OnFirstFrame() override;
    void OnDestroy() override;

private:
    void OnLevelCompleted();
};
