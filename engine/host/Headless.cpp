#include "engine/host/Headless.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <string>

namespace Engine {

namespace {

// Nothing happens to a headless run from outside, and nothing is shown.
class HeadlessPlatform final : public Platform {
public:
    void PollEvents(FrameDriver&) override {}
    void Perform(const WindowScript::Step&) override {}
    std::optional<double> Seconds() const override { return std::nullopt; }
    void ApplyDisplaySettings(const PlayerSettings&) override {}
    glm::ivec2 SizeInPoints() const override { return {1, 1}; }
    glm::ivec2 SizeInPixels() const override { return {1, 1}; }
    void BeginOverlayFrame() override {}
    void Present() override {}
};

} // namespace

int RunHeadless(Runtime& runtime, const HeadlessOptions& options,
                const volatile std::sig_atomic_t* stopSignal) {
    HeadlessPlatform platform;
    FrameDriver driver(runtime, platform, nullptr, options, std::nullopt);
    const auto stopped = [stopSignal] { return stopSignal != nullptr && *stopSignal != 0; };
    if (driver.Start()) {
        while (!stopped() && driver.Frame()) {
        }
        if (stopped()) {
            Log::Info("Stopped by signal " + std::to_string(*stopSignal) + " after " +
                      std::to_string(Time::FrameCount()) + " frames");
        }
    }
    return driver.Finish();
}

} // namespace Engine
