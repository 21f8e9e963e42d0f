/*
 * Checks two services of the PLMisc singleton: printf-style formatting into a string of any
 * length, and clocks that never run backwards. A local variadic helper turns its arguments into
 * the va_list that formatV takes.
 */
#include "core/PLMisc.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Lets the compiler check the arguments from parameter 2 on against the format in parameter 1.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = PLMisc::instance()->formatV(fmt, args);
    va_end(args);
    return text;
}

} // namespace

TEST(PLMiscTest, FormatVHasNoLengthLimit) {
    const std::string big(10000, 'x');
    const std::string text = format("<%s|%d>", big.c_str(), 42);
    // The 5 extra characters are the two angle brackets, the bar and the digits of 42.
    EXPECT_EQ(text.size(), 10000u + 5);
    EXPECT_EQ(text, "<" + big + "|42>");
    EXPECT_EQ(format("%s", ""), "");
    EXPECT_EQ(format("%5.2f %-3s|", 3.14159, "a"), " 3.14 a  |");
}

TEST(PLMiscTest, SecondsNeverGoBack) {
    PLMisc* misc = PLMisc::instance();
    float lastFloat = misc->getSeconds();
    double lastDouble = misc->getSecondsDouble();
    EXPECT_GE(lastFloat, 0.0f);
    EXPECT_GE(lastDouble, 0.0);
    for (int i = 0; i < 10000; ++i) {
        const float nowFloat = misc->getSeconds();
        const double nowDouble = misc->getSecondsDouble();
        // Equal readings are allowed, because two calls can fall within one clock step.
        ASSERT_GE(nowFloat, lastFloat);
        ASSERT_GE(nowDouble, lastDouble);
        lastFloat = nowFloat;
        lastDouble = nowDouble;
    }
}
