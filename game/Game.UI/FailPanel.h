#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

// Shows its children when the level is failed. The panel itself stays active to hear it.
// Only the first failure opens it: a thrown figure fails the level again at every contact,
// and showing the children again would cut short a child's own delay (`ActivateWithDelay`).
class FailPanel : public Engine::Component {
public:
    void OnFirstFrame() override;
    void OnDestroy() override;

private:
    void OnFail();

    bool _shown = false;
};
