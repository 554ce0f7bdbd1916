#include "engine/scene/ContentError.h"
#include "engine/scene/SceneFiles.h"
#include "engine/ui/Image.h"
#include "tests/support/TestRuntime.h"

#include <gtest/gtest.h>

namespace {

// A sprite is named by its path and read from the PNG's header when the scene loads, so
// a wrong name stops the scene with the reason instead of drawing nothing later.
TEST(ImageSprite, ReadsItsSizeAndRefusesWhatIsNotAPng) {
    TestSupport::TempDir dir;
    dir.Write("project.json", R"({"scenes": ["scenes/Main.json"]})");
    dir.Write("scenes/Main.json", R"({"objects": []})");
    dir.Write("sprites/Text.png", "this is not an image");
    // A PNG's signature and header chunk is all that is read: 96 x 128 pixels, eight bits
    // of RGBA each.
    std::string png = "\x89PNG\r\n\x1a\n";
    png += std::string("\0\0\0\x0dIHDR\0\0\0\x60\0\0\0\x80\x08\x06", 18);
    dir.Write("sprites/Hand.png", png + std::string(14, '\0'));
    std::string huge = "\x89PNG\r\n\x1a\n";
    huge += std::string("\0\0\0\x0dIHDR\x7f\0\0\0\0\0\0\x80", 16);
    dir.Write("sprites/Huge.png", huge + std::string(16, '\0'));
    TestSupport::TestRuntime rt(dir.Path());
    auto load = [&](const std::string& sprite) {
        return Engine::SceneFiles::LoadText(
            rt->GetProject(),
            R"({"objects": [{"name": "A", "components": [{"type": "UI.Image", "_sprite": )" +
                sprite + "}]}]}",
            "scenes/T.json", "T", 0);
    };
    const auto scene = load(R"("sprites/Hand.png")");
    const auto* image = scene->Find("A")->GetComponent<Engine::Image>();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetSprite().path, "sprites/Hand.png");
    EXPECT_EQ(image->GetSprite().size, glm::ivec2(96, 128));
    EXPECT_EQ(Engine::SceneFiles::Save(*scene,
                                       rt->GetProject())["objects"][0]["components"][0]["_sprite"],
              "sprites/Hand.png");

    struct Case {
        const char* sprite;
        const char* reason;
    };
    const Case cases[] = {
        {R"("sprites/Missing.png")", "cannot read the sprite 'sprites/Missing.png'"},
        {R"("sprites/Text.png")", "is not a PNG file"},
        {R"("sprites/Huge.png")", "1 to 4096 each way"},
        {R"("../Hand.png")", "leads outside the content folder"},
        {"3", "a sprite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sprite);
        try {
            load(c.sprite);
            ADD_FAILURE() << "loaded";
        } catch (const Engine::ContentException& e) {
            EXPECT_EQ(e.Error().field, "/objects/0/components/0/_sprite");
            EXPECT_NE(e.Error().reason.find(c.reason), std::string::npos) << e.Error().reason;
        }
    }
}

} // namespace
