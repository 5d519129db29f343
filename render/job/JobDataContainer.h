// The job-data container the user-interface plug-in sends for a document (by escape or in the
// job's job-data file), applied item by item to the document information.
#pragma once

#include <cstdint>
#include <span>

#include "platform/WinDdi.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class DocumentInfoUni;
class IDeviceModelMgr;

inline constexpr uint32_t kJobDataPrefix = 0xFFFFFFFE;
inline constexpr uint32_t kJobDataMinHeader = 12;
inline constexpr uint32_t kJobDataMinVersion = 0x10000;
inline constexpr uint32_t kJobDataMinSize = 16;
// Larger containers are refused before anything is copied: no real document's data comes near.
inline constexpr uint32_t kJobDataMaxSize = 32u << 20;
inline constexpr uint32_t kJobDataFailed = 0xFFFFFFFF;

// Item tags, and the end item that closes the list.
inline constexpr uint32_t kJobDataTagSkipped = 0x1001;
inline constexpr uint32_t kJobDataTagPacket = 0x1002;
inline constexpr uint32_t kJobDataTagFeaturePairs = 0x2001;
inline constexpr uint32_t kJobDataTagFaxCover = 0x2003;
inline constexpr uint32_t kJobDataTagHeaderFooter = 0x2004;
inline constexpr uint32_t kJobDataTagMarkingA = 0x2005;
inline constexpr uint32_t kJobDataTagMarkingB = 0x2006;
inline constexpr uint32_t kJobDataTagMarkingValues = 0x2007;
inline constexpr uint32_t kJobDataTagPescStatus = 0x2008;
inline constexpr uint32_t kJobDataTagJobOwner = 0x2009;
inline constexpr uint32_t kJobDataTagEnd = 0xFFFFFFFF;

// The render-device escapes some items are handed to.
inline constexpr ULONG kRdkEscSetHeaderFooter = 0x5007;
inline constexpr ULONG kRdkEscSetPescStatus = 0x5029;
inline constexpr ULONG kRdkEscSetJobOwnerInfo = 0x5033;

// Where the container's render escapes go: the render device's escape handler, on the surface
// of the call that brought the container. Items needing one fail without a surface.
struct RenderEscapeRoute
{
    using Handler = ULONG (*)(SURFOBJ*, ULONG code, ULONG cjIn, PVOID pvIn, ULONG cjOut,
                              PVOID pvOut);
    SURFOBJ* surface = nullptr;
    Handler escape = nullptr;

    // The handler's answer; 0 without a surface or handler.
    ULONG Call(ULONG code, std::span<BYTE> input, ULONG cjOut = 0, PVOID pvOut = nullptr) const;
};

// Applies one container read from a private copy of `bytes`. The size of the container when
// every item was applied; kJobDataFailed when it was refused (nothing changed) or any item
// failed (the other items' effects are kept). Each item replaces what its tag stored before.
[[nodiscard]] uint32_t LoadRenderData(DocumentInfoUni& info, IDeviceModelMgr* model,
                                      std::span<const BYTE> bytes, const RenderEscapeRoute& route);
// The same over bytes the caller alone holds (a file it read), without the copy.
[[nodiscard]] uint32_t LoadOwnRenderData(DocumentInfoUni& info, IDeviceModelMgr* model,
                                         std::span<BYTE> bytes, const RenderEscapeRoute& route);

// Sets each "name\0value\0" pair as the feature's current option, then keeps the block as the
// document's feature pairs.
void SetFeaturePairs(DocumentInfoUni& info, IDeviceModelMgr* model, std::span<const BYTE> pairs);

} // namespace Qvpf
