// The one guard at a boundary: no exception leaves a COM method, an export or a hook. Exhausted
// memory and anything else unexpected become the boundary's own failure.
#pragma once

#include <new>

#include "platform/WinTypes.h"

namespace QvPlatform {

// The HRESULT form: the work's result, E_OUTOFMEMORY for exhausted memory, E_FAIL for any other
// exception.
template <class TWork>
[[nodiscard]] HRESULT GuardHr(TWork&& work) noexcept
{
    try {
        return static_cast<HRESULT>(work());
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

// The Win32 form for any result type: the work's result, else `failed` with the last error set
// as a Win32 call sets it: ERROR_NOT_ENOUGH_MEMORY for exhausted memory, ERROR_GEN_FAILURE for
// any other exception.
template <class TResult, class TWork>
[[nodiscard]] TResult GuardResult(TResult failed, TWork&& work) noexcept
{
    try {
        return static_cast<TResult>(work());
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    } catch (...) {
        SetLastError(ERROR_GEN_FAILURE);
    }
    return failed;
}

// The BOOL form: FALSE with the last error set on an exception.
template <class TWork>
[[nodiscard]] BOOL GuardBool(TWork&& work) noexcept
{
    return GuardResult<BOOL>(FALSE, work);
}

} // namespace QvPlatform

// The plug-ins' COM methods, exports and hooks use the same guard.
namespace Qvpf {

using QvPlatform::GuardBool;
using QvPlatform::GuardHr;
using QvPlatform::GuardResult;

} // namespace Qvpf
