/*
 * Runs emitters from small scene texts and checks the particles they leave: their birth, flight
 * and death, how many may be alive at once, and how direction, size and colour follow from the
 * fields. Emitter() writes the scene, and Open() loads it and runs one frame before the test acts.
 * Particles() shows the current state, so a test that needs an earlier one copies it first.
 */
#include "engine/render/ParticleSystem.h"
#include "engine/core/Time.h"
#include "engine/physics/TriggerRelay.h"
#include "tests/engine/ui/SceneText.h"

#include <cmath>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Engine::ParticleSystem;

// One emitter at (1, 2, 3) with the given fields, and a relay that plays it.
std::string Emitter(const std::string& fields) {
    // Doubled braces come out as single ones in fmt, and the lone {} takes the fields. The comma
    // is added only when there are fields, so an empty text still gives valid JSON.
    return fmt::format(R"({{"objects": [
      {{"name": "Fx", "transform": {{"position": [1, 2, 3]}},
        "components": [{{"type": "ParticleSystem"{}}}]}},
      {{"name": "Relay", "components": [{{"type": "TriggerRelay",
        "_onEnter": [{{"target": "Fx", "operation": "Play"}}]}}]}}]}})",
                       fields.empty() ? "" : ", " + fields);
}

class ParticleSystemTest : public ::testing::Test {
protected:
    void Open(const std::string& fields) {
        // The assignment below would build the new scene before dropping the old one, so the two
        // would overlap without this.
        scene.reset(); // one runtime at a time
        scene = std::make_unique<TestSupport::SceneText>(Emitter(fields));
        ASSERT_TRUE(scene->loaded) << scene->Log().Messages().back();
        (*scene)->RunFrame();
    }
    ParticleSystem& fx() { return scene->Get<ParticleSystem>("Fx"); }
    std::unique_ptr<TestSupport::SceneText> scene;
};

TEST_F(ParticleSystemTest, ABurstFliesFromTheEmitterFallsAndDies) {
    Open(R"("_burst": 20, "_lifetime": 0.5, "_lifetimeSpread": 0, "_speed": 4,
            "_speedSpread": 0, "_gravity": [0, -10, 0])");
    EXPECT_TRUE(fx().Particles().empty());
    scene->Get<Engine::TriggerRelay>("Relay").Fire(); // as a level's trigger would
    // No frame has run since the relay fired, so the burst appears at once and still stands at the
    // emitter.
    ASSERT_EQ(fx().Particles().size(), 20u);
    for (const ParticleSystem::Particle& p : fx().Particles()) {
        EXPECT_EQ(p.position, glm::vec3(1, 2, 3));
        EXPECT_NEAR(glm::length(p.velocity), 4, 1e-4f);
    }
    const std::vector<ParticleSystem::Particle> born(fx().Particles().begin(),
                                                     fx().Particles().end());
    // Moving the emitter moves nothing in flight.
    scene->Find("Fx").GetTransform().SetPosition({50, 0, 0});
    (*scene)->RunFrame();
    const float dt = Engine::Time::FrameTime();
    ASSERT_EQ(fx().Particles().size(), 20u);
    for (size_t i = 0; i < born.size(); ++i) {
        // Gravity changes the velocity first, and the position then moves by the new velocity. At
        // 60 frames a second, moving by the old one would be off by 10 / 3600, about 0.003, far
        // more than the tolerance of 1e-5.
        const glm::vec3 v = born[i].velocity + glm::vec3(0, -10, 0) * dt;
        EXPECT_NEAR(glm::length(fx().Particles()[i].velocity - v), 0, 1e-5f);
        EXPECT_NEAR(glm::length(fx().Particles()[i].position - (born[i].position + v * dt)), 0,
                    1e-5f);
    }
    (*scene)->RunFrames(28); // 29 frames: just short of half a second
    EXPECT_EQ(fx().Particles().size(), 20u);
    (*scene)->RunFrames(2);
    // 31 frames are about 0.517 s, past the lifetime of 0.5. Frame 30 falls right on the limit,
    // where rounding could decide, and is not checked.
    EXPECT_TRUE(fx().Particles().empty());
}

TEST_F(ParticleSystemTest, ARateEmitsForItsDurationAndThePoolCapsWhatIsAlive) {
    Open(R"("_burst": 0, "_rate": 60, "_duration": 1, "_lifetime": 5, "_maxParticles": 500)");
    fx().Play();
    (*scene)->RunFrames(30);
    // 60 a second for half a second gives 30, with one more or less allowed for rounding.
    EXPECT_NEAR(static_cast<int>(fx().Particles().size()), 30, 1);
    (*scene)->RunFrames(60);
    // 90 frames are 1.5 s, but emission stops after its duration of 1 s, so 60 remain. The
    // lifetime of 5 s keeps deaths out of the count.
    EXPECT_NEAR(static_cast<int>(fx().Particles().size()), 60, 1);
    EXPECT_FALSE(fx().Playing());

    Open(R"("_burst": 0, "_maxParticles": 8)");
    fx().Emit(5);
    fx().EmitAt({0, 0, 0}, 5);
    // 5 + 5 would be 10, but the pool holds 8.
    EXPECT_EQ(fx().Particles().size(), 8u);
    // A negative count must not take particles away.
    fx().Emit(-3);
    EXPECT_EQ(fx().Particles().size(), 8u);
}

TEST_F(ParticleSystemTest, DirectionsStayWithinTheSpread) {
    for (float spread : {0.0f, 30.0f, 90.0f, 180.0f}) {
        SCOPED_TRACE(spread);
        Open(fmt::format(R"("_burst": 200, "_maxParticles": 200, "_speedSpread": 0,
                            "_direction": [0, 0, 2], "_spread": {})",
                         spread));
        fx().Play();
        float widest = 0;
        for (const ParticleSystem::Particle& p : fx().Particles()) {
            // The direction lies along +z, so the z of the unit velocity is the cosine of the
            // angle between them. Rounding can push it just past 1, where acos gives NaN, hence
            // the clamp.
            const float angle =
                glm::degrees(std::acos(std::clamp(glm::normalize(p.velocity).z, -1.0f, 1.0f)));
            EXPECT_LE(angle, spread + 0.05f);
            // With a spread of 30, for example, the widest of the 200 must lie between 24 and
            // 30.05 degrees.
            widest = std::max(widest, angle);
        }
        // The cap is filled, not just its middle.
        EXPECT_GE(widest, spread * 0.8f);
    }
}

TEST_F(ParticleSystemTest, ColourAndSizeFollowTheLifeAndASeedRepeats) {
    const std::string fields = R"("_burst": 30, "_lifetime": 1, "_lifetimeSpread": 0,
        "_startSize": 0.4, "_endSize": 0.1, "_colors": [[1, 0, 0, 1], [0, 0, 1, 1]],
        "_colorOverLife": {"keys": [{"position": 0, "color": [1, 1, 1, 1]},
                                    {"position": 1, "color": [0.5, 0.5, 0.5, 0]}]})";
    Open(fields + R"(, "_seed": 5)");
    fx().Play();
    (*scene)->RunFrames(30); // half a life
    bool red = false, blue = false;
    for (const ParticleSystem::Particle& p : fx().Particles()) {
        const float t = p.age / p.lifetime;
        // At half a life this is 0.4 - 0.3 × 0.5 = 0.25, and the alpha below is 0.5.
        EXPECT_NEAR(fx().SizeOf(p), 0.4f - 0.3f * t, 1e-5f);
        const Engine::Color c = fx().ColorOf(p);
        EXPECT_NEAR(c.a, 1 - t, 1e-5f);
        // The colour over life is grey at both keys, so it dims a tint without mixing channels: a
        // red particle keeps its blue at exactly 0, and a blue one its red.
        red = red || (c.r > 0 && c.b == 0);
        blue = blue || (c.b > 0 && c.r == 0);
    }
    EXPECT_TRUE(red && blue);
    // Copied because the next Open() destroys the scene these particles belong to.
    const std::vector<ParticleSystem::Particle> first(fx().Particles().begin(),
                                                      fx().Particles().end());
    auto same = [&](const std::vector<ParticleSystem::Particle>& other) {
        if (other.size() != first.size()) {
            return false;
        }
        for (size_t i = 0; i < first.size(); ++i) {
            // Compared exactly, without a tolerance: the same seed and the same number of frames
            // must repeat each value.
            if (other[i].position != first[i].position || other[i].tint != first[i].tint) {
                return false;
            }
        }
        return true;
    };
    Open(fields + R"(, "_seed": 5)");
    fx().Play();
    (*scene)->RunFrames(30);
    EXPECT_TRUE(same({fx().Particles().begin(), fx().Particles().end()}));
    Open(fields + R"(, "_seed": 6)");
    fx().Play();
    (*scene)->RunFrames(30);
    EXPECT_FALSE(same({fx().Particles().begin(), fx().Particles().end()}));
}

TEST(ParticleSystem, BadSettingsAreRefusedWhenTheSceneLoads) {
    // A spread of 180 is accepted in the test above, but 200 is not. A lifetime of 0 would make
    // age / lifetime a division by zero.
    for (const char* fields : {R"("_maxParticles": 0)", R"("_maxParticles": 20000)",
                               R"("_spread": 200)", R"("_lifetime": 0)"}) {
        SCOPED_TRACE(fields);
        TestSupport::SceneText scene(Emitter(fields));
        EXPECT_FALSE(scene.loaded);
    }
}

TEST(ParticleSystem, OnlyEnabledEmittersOnActiveObjectsAreListedForDrawing) {
    TestSupport::SceneText scene(Emitter(""));
    ASSERT_TRUE(scene.loaded);
    ParticleSystem& fx = scene.Get<ParticleSystem>("Fx");
    ASSERT_EQ(ParticleSystem::Enabled().size(), 1u);
    EXPECT_EQ(ParticleSystem::Enabled().front(), &fx);
    scene.Find("Fx").SetActive(false);
    EXPECT_TRUE(ParticleSystem::Enabled().empty());
    // The object is active again before the component is disabled, so the last check depends on
    // the component's own switch alone.
    scene.Find("Fx").SetActive(true);
    fx.SetEnabled(false);
    EXPECT_TRUE(ParticleSystem::Enabled().empty());
}

} // namespace
