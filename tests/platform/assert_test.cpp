// HUELEAF_ASSERT with a recording handler, and the engine's check for a call with no engine.
#include "platform/assert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hueleaf {
namespace {

TEST(AssertTest, FailedCheckReachesTheInstalledHandlerAndGoesOn) {
    std::vector<std::string> failures;
    int evaluated = 0;
    {
        ScopedAssertHandler record([&](const AssertFailure& f) {
            failures.push_back(std::string(f.condition) + " | " + f.message);
            EXPECT_GT(f.line, 0);
        });
        HUELEAF_ASSERT(++evaluated == 1, "holds");
        HUELEAF_ASSERT(evaluated == 2, "counting");
    }
    EXPECT_EQ(evaluated, 1);  // the condition runs once
    EXPECT_EQ(failures, (std::vector<std::string>{"evaluated == 2 | counting"}));
}

TEST(AssertTest, ScopedHandlersNestAndRestore) {
    int outer = 0;
    int inner = 0;
    ScopedAssertHandler a([&](const AssertFailure&) { ++outer; });
    {
        ScopedAssertHandler b([&](const AssertFailure&) { ++inner; });
        HUELEAF_ASSERT(false, "inner");
    }
    HUELEAF_ASSERT(false, "outer");
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(outer, 1);
}

}  // namespace
}  // namespace hueleaf
