// The capability classes behind each answered index: one row per index and core, the factory's
// only source. A row whose maker gives nothing leaves its index to the core driver.
#pragma once

#include <memory>
#include <span>

#include "platform/WinTypes.h"

namespace Qvpf {

class CDevCaps;
class CDevCapsCache;
class CDeviceModelMgr;

enum class ECapsCore
{
    Either,
    PostScript,
    Unidrv
};

// What a capability object is made with: the handler's manager and printer, the cache when the
// row keeps one (else null), and the row's success code.
struct CCapsMakeArgs
{
    CDeviceModelMgr* manager = nullptr;
    CDevCapsCache* cache = nullptr;
    HANDLE printer = nullptr;
    HRESULT successCode = 0;
};

using CapsMaker = std::unique_ptr<CDevCaps> (*)(const CCapsMakeArgs& args);

// The maker of a class constructed from CCapsMakeArgs.
template <class T>
std::unique_ptr<CDevCaps> MakeCaps(const CCapsMakeArgs& args)
{
    return std::make_unique<T>(args);
}

struct CCapsRow
{
    WORD capability;
    ECapsCore core;
    const char* className;
    HRESULT successCode;
    bool cached;
    CapsMaker make;
};

// Sorted by index, then core; a test checks it.
[[nodiscard]] std::span<const CCapsRow> CapsRows();

// The row for the index under the core; null when the plug-in has no class for it.
[[nodiscard]] const CCapsRow* FindCapsRow(std::span<const CCapsRow> rows, WORD capability,
                                          bool postScript);

} // namespace Qvpf
