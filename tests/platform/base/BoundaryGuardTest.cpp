// The boundary guard's forms and what each makes of an exception.
#include "platform/base/BoundaryGuard.h"

#include <functional>
#include <new>
#include <stdexcept>

#include <gtest/gtest.h>

namespace Qvpf {
namespace {

// What the work does: answer, run out of memory, or throw something else.
const struct
{
    const char* name;
    std::function<int()> work;
    HRESULT hr;
    BOOL ok;
    DWORD error; // the last error after the BOOL form; 1234 when it is left alone
} kCases[] = {
    {"answers", [] { return 1; }, 1, TRUE, 1234},
    {"bad_alloc", []() -> int { throw std::bad_alloc(); }, E_OUTOFMEMORY, FALSE,
     ERROR_NOT_ENOUGH_MEMORY},
    {"runtime_error", []() -> int { throw std::runtime_error("x"); }, E_FAIL, FALSE,
     ERROR_GEN_FAILURE},
    {"int", []() -> int { throw 5; }, E_FAIL, FALSE, ERROR_GEN_FAILURE},
};

TEST(BoundaryGuardTest, HresultFormMapsExceptions)
{
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SetLastError(1234);
        EXPECT_EQ(GuardHr(c.work), c.hr);
        EXPECT_EQ(GetLastError(), 1234u) << "the HRESULT carries the failure";
    }
}

TEST(BoundaryGuardTest, BoolFormAnswersFalseWithTheLastError)
{
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SetLastError(1234);
        EXPECT_EQ(GuardBool(c.work), c.ok);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST(BoundaryGuardTest, ResultFormAnswersTheGivenFailure)
{
    SetLastError(0);
    EXPECT_EQ(
        GuardResult(static_cast<ULONG>(0xFFFFFFFF), []() -> ULONG { throw std::bad_alloc(); }),
        0xFFFFFFFFu);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    int answer = 0;
    EXPECT_EQ(GuardResult(static_cast<int*>(nullptr), [&] { return &answer; }), &answer);
}

} // namespace
} // namespace Qvpf
