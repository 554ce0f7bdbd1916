/*
 * Checks a slider's value against its range and the bar it fills, then a table of format strings
 * with one integer put into them. The slider test is one sequence on a single slider, so each step
 * starts from the range and value the last one left.
 */
#include "engine/ui/Canvas.h"
#include "engine/ui/CompositeFormat.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "tests/engine/ui/SceneText.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>

namespace {

TEST(SliderTest, ValueStaysInTheRangeAndDrivesTheFill) {
    TestSupport::SceneText scene(R"({"objects": [
        {"name": "Canvas", "components": [{"type": "UI.RectTransform"}, {"type": "UI.Canvas"}],
         "children": [
            {"name": "Bar", "components": [
                {"type": "UI.RectTransform", "_sizeDelta": [400, 20]},
                {"type": "UI.Slider", "_minValue": 2, "_maxValue": 6, "_value": 9, "_fillRect": "Canvas/Bar/Fill"}],
             "children": [{"name": "Fill", "components": [
                {"type": "UI.RectTransform", "_anchorMin": [0, 0], "_anchorMax": [1, 1], "_sizeDelta": [0, 0]}]}]}
         ]}]})");
    ASSERT_TRUE(scene.loaded);
    auto& slider = scene.Get<Engine::Slider>("Canvas/Bar");
    auto& fill = scene.Get<Engine::RectTransform>("Canvas/Bar/Fill");
    // A value out of range in the file is clamped once the slider exists.
    EXPECT_EQ(slider.Value(), 6);
    struct Case {
        float set, value, fillRight;
    };
    // The bar is 400 wide and centred, from 340 to 740. Over the range 2..6 the value 3 is a
    // quarter of the way, so the fill ends at 340 + 100 = 440. A value that is not a number
    // becomes the minimum.
    const Case cases[] = {{3, 3, 440},   {1, 2, 340}, {6, 6, 740},
                          {100, 6, 740}, {5, 5, 640}, {NAN, 2, 340}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        slider.SetValue(c.set);
        EXPECT_EQ(slider.Value(), c.value);
        EXPECT_EQ(fill.WorldCorners()[2].x, c.fillRight);
        EXPECT_EQ(fill.WorldCorners()[0].x, 340);
    }
    slider.SetWholeNumbers(true);
    slider.SetValue(3.4f);
    EXPECT_EQ(slider.Value(), 3);
    slider.SetRange(10, 4); // upside down: taken as 4..10
    EXPECT_EQ(slider.MinValue(), 4);
    EXPECT_EQ(slider.MaxValue(), 10);
    // The value was 3, below the new minimum, so it is raised to 4 and the fill is empty.
    EXPECT_EQ(slider.Value(), 4);
    EXPECT_EQ(slider.NormalizedValue(), 0);
}

TEST(CompositeFormatTest, FormatsOneInteger) {
    struct Case {
        const char* format;
        long long value;
        const char* out;
    };
    // A null result means the format must be refused. A width pads but does not cut, as 123 in a
    // width of 1 shows, and the digit count leaves out the sign: -7 gives -007. In hexadecimal -1
    // comes out as eight digits, though it is passed as a long long.
    const Case cases[] = {
        {"{0}", 7, "7"},
        {"Level {0}", 12, "Level 12"},
        {"{0} of {0}", -3, "-3 of -3"},
        {"", 5, ""},
        {"no item", 5, "no item"},
        {"{{0}} is {0}", 4, "{0} is 4"},
        {"[{0,4}]", 42, "[  42]"},
        {"[{0,-4}]", 42, "[42  ]"},
        {"[{0,1}]", 123, "[123]"},
        {"{0:D3}", 7, "007"},
        {"{0:d3}", -7, "-007"},
        {"{0:X}", 255, "FF"},
        {"{0:x4}", 255, "00ff"},
        {"{0:X}", -1, "FFFFFFFF"},
        {"{0}", INT_MIN, "-2147483648"},
        {"{ 0 }", 1, nullptr},
        {"{1}", 1, nullptr},
        {"{0", 1, nullptr},
        {"}", 1, nullptr},
        {"{0:N}", 1, nullptr},
        {"{0,x}", 1, nullptr},
        {"{}", 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        std::string error;
        const auto out = Engine::FormatComposite(c.format, c.value, &error);
        if (c.out == nullptr) {
            EXPECT_FALSE(out.has_value()) << *out;
            // A refusal has to come with a reason.
            EXPECT_FALSE(error.empty());
        } else {
            // Fatal, because the next line reads the result.
            ASSERT_TRUE(out.has_value()) << error;
            EXPECT_EQ(*out, c.out);
        }
    }
}

} // namespace
