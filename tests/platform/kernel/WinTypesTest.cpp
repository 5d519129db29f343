// The Win32 constants keep the widths Windows gives them, whatever the host's long is.
#include "platform/WinTypes.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "platform/WinFile.h"
#include "platform/WinReg.h"
#include "platform/WinSpool.h"

namespace {

// Windows' long is 32 bits, so its "L" constants are 32-bit too.
template <class T>
constexpr bool kIsWin32Wide = std::is_integral_v<T> && sizeof(T) == 4;

TEST(WinTypesTest, ConstantsHaveWindowsWidths)
{
    // What `auto e = ERROR_MORE_DATA` gives.
    static_assert(kIsWin32Wide<decltype(ERROR_MORE_DATA)>);
    static_assert(std::is_signed_v<decltype(ERROR_MORE_DATA)>);
    static_assert(kIsWin32Wide<decltype(ERROR_SUCCESS)>);
    static_assert(kIsWin32Wide<decltype(ERROR_PRINTER_NOT_FOUND)>);
    static_assert(kIsWin32Wide<decltype(ERROR_NOT_SAME_DEVICE)>);
    static_assert(kIsWin32Wide<decltype(ERROR_INVALID_USER_BUFFER)>);
    static_assert(kIsWin32Wide<decltype(DM_ORIENTATION)> &&
                  kIsWin32Wide<decltype(DM_DISPLAYFIXEDOUTPUT)>);
    static_assert(kIsWin32Wide<decltype(REG_OPTION_VOLATILE)> &&
                  kIsWin32Wide<decltype(REG_CREATED_NEW_KEY)>);
}

} // namespace
