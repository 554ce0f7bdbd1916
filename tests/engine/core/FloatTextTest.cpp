#include "engine/core/FloatText.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

// Numbers as JSON writes them, read back to the nearest double; values out of range round
// (to a subnormal, zero or infinity) instead of failing, and text with more than one number
// in it fails.
TEST(ReadDouble, ReadsJsonNumbersToTheNearestDouble) {
    struct Case {
        std::string text;
        double value;
    };
    const Case cases[] = {
        {"0", 0.0},
        {"-0.5", -0.5},
        {"2.5e3", 2500.0},
        {"1E-2", 0.01},
        {"0.1", 0.1},
        {"123456789012345678901234567890", 1.2345678901234568e29},
        {"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
        {"1e-400", 0.0},
        {"1e400", std::numeric_limits<double>::infinity()},
        {std::string(200, '1'), 1.1111111111111111e199},
    };
    for (const Case& c : cases) {
        double out = -1;
        ASSERT_TRUE(Engine::ReadDouble(c.text.data(), c.text.data() + c.text.size(), out))
            << c.text;
        EXPECT_EQ(out, c.value) << c.text;
    }
    for (const std::string bad : {"", "1.5x", "1 2", "--1", "."}) {
        double out = 0;
        EXPECT_FALSE(Engine::ReadDouble(bad.data(), bad.data() + bad.size(), out))
            << '"' << bad << '"';
    }
}

} // namespace
