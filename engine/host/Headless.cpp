/*
 * Steps the shared FrameDriver over a platform that reports no events, has no clock and shows
 * nothing, with no presenter, until a frame says the run is over.
 */
#include "engine/host/Headless.h"

namespace Engine {

namespace {

// Nothing happens to a headless run from outside, and nothing is shown.
class HeadlessPlatform final : public Platform {
public:
    void PollEvents(FrameDriver&) override {}
    void Perform(const WindowScript::Step&) override {}
    std::optional<double> Seconds() const override { return std::nullopt; }
    void ApplyDisplaySettings(const PlayerSettings&) override {}
    // One pixel, not zero, so a ratio taken of the size stays defined.
    glm::ivec2 SizeInPoints() const override { return {1, 1}; }
    glm::ivec2 SizeInPixels() const override { return {1, 1}; }
    void BeginOverlayFrame() override {}
    void Present() override {}
};

} // namespace

int RunHeadless(Runtime& runtime, const HeadlessOptions& options) {
    HeadlessPlatform platform;
    FrameDriver driver(runtime, platform, nullptr, options, std::nullopt);
    if (driver.Start()) {
        while (driver.Frame()) {
        }
    }
    // Reached also when Start fails, so the exit code comes from Finish either way.
    return driver.Finish();
}

} // namespace Engine
