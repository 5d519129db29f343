// The immortal statics' one form.
#include "platform/base/NoDestructor.h"

#include <gtest/gtest.h>

namespace Qvpf {
namespace {

struct CCounted
{
    static inline int made = 0;
    static inline int ended = 0;
    explicit CCounted(int v) : value(v) { ++made; }
    ~CCounted() { ++ended; }
    int value;
};

TEST(NoDestructorTest, BuildsOnceWithItsArgumentsAndNeverEnds)
{
    {
        NoDestructor<CCounted> plain(4);
        EXPECT_EQ(plain->value, 4);
        int setUps = 0;
        // The set-up runs on the finished object: the constructor stores 9, the first ++setUps
        // adds 1, so value is 10.
        NoDestructor<CCounted> set(
            kSetUp, [&](CCounted* c) { c->value += ++setUps; }, 9);
        EXPECT_EQ((*set).value, 10);
        EXPECT_EQ(setUps, 1);
    }
    // Both objects have left their scope by now, so a destructor run would show up in ended.
    EXPECT_EQ(CCounted::made, 2);
    EXPECT_EQ(CCounted::ended, 0);
}

} // namespace
} // namespace Qvpf
