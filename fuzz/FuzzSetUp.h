// The stop of a fuzz target whose set-up fails: a target that returned early on every input
// would test nothing while its run passes, so the run aborts, saying what could not be set up.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace QvFuzz {

[[noreturn]] inline void SetUpFailed(const char* what)
{
    std::fprintf(stderr, "fuzz target set-up failed: %s\n", what);
    std::abort();
}

inline void RequireSetUp(bool done, const char* what)
{
    if (!done)
        SetUpFailed(what);
}

} // namespace QvFuzz
