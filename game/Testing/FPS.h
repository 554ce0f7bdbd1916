#pragma once

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

#include <string>

namespace Testing {

// A developer's frame-rate box, and the frame limiter: on creation it sets the engine's
// target frame rate. While enabled it measures real frame times in windows that close at
// every whole second of real time and shows the last window's frame count, mean frame
// time and shortest and longest frame. It can stall every frame to test under load. The
// developer overlay key of the host (F2 in the window) switches it on and off.
class FPS : public Engine::Component {
public:
    using DelayDelegate = Engine::SingleCallback<>;

    FPS();

    float Value() const { return fps; }
    const std::string& ShowString() const { return showString; }

    void OnCreate() override;
    void OnDestroy() override;
    void OnFrame() override;
    void OnGui() override;

    static void Reflect(Engine::Fields<FPS>& f);

    float fps = 0;
    float avarage = 5;
    float max = 0;
    float min = 100;
    std::string showString;
    float lastFrame = 0;
    float localMax = 0;
    float localMin = 0;
    int localFPS = 0;
    DelayDelegate SleepOnUpdate;

private:
    void Sleep();
    void UpdateMax();
    void ToggleOverlay();

    int _targetFrameRate = 60;
    bool _enabledFPS = true;
    int _simulateDelay = 0;
};

} // namespace Testing
