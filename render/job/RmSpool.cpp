// The spool's states and its sheet records.
#include "render/job/RmSpool.h"

#include <algorithm>
#include <cstring>

#include "render/base/RmPdev.h"
#include "render/xl/XlOutputSink.h"
#include "platform/WinFile.h"
#include "platform/WinModule.h"
#include "platform/WinUser.h"

namespace Qvpf {

namespace {

// Moves the device's page spool between idle, active and page open, with spoolFlags as the state
// that each step checks first. Each spooled page has a sheet record in the sink, which the
// geometry and colour functions change by loading it, altering their part and storing it whole. A
// page's number comes from firstSpooledPage and spooledPageCount, so pages have to be begun and
// ended in sequence. The directory functions at the end stand apart from this state.
constexpr uint32_t kJobStarted = kPageDocumentStarted | kPageJobOpen;

SpoolColorSet EmptyColorSet(uint16_t slotLimit, uint32_t collect, uint32_t value)
{
    SpoolColorSet set;
    set.collecting = collect != 0 ? 1 : 0;
    set.slotLimit = slotLimit;
    set.value = value;
    // Unused slots hold the empty mark rather than zero.
    std::fill(std::begin(set.slots), std::end(set.slots), kSpoolEmptySlot);
    return set;
}

} // namespace

int StartIntermediateSpool(RmPdev* pdev, uint16_t firstPage, uint16_t capacity)
{
    if (pdev == nullptr || pdev->outputSink == nullptr ||
        (pdev->pageFlags & kJobStarted) != kJobStarted || pdev->spoolFlags != 0)
        return -1;
    // The sink goes first, so a refusal leaves the device idle with its counters unchanged.
    if (BeginSinkSpool(pdev->outputSink.get(), firstPage, kSpoolSheetRecordBytes, capacity) != 0)
        return -1;
    pdev->spooledPageCount = 0;
    pdev->firstSpooledPage = firstPage;
    pdev->spoolFlags = kSpoolActive;
    return 0;
}

int BeginSpooledPage(RmPdev* pdev, uint16_t page, int32_t colorState, uint32_t kind,
                     uint32_t collect, uint16_t slotLimit, uint32_t value)
{
    if (pdev == nullptr || pdev->spoolFlags != kSpoolActive || kind == 0 ||
        (kind & ~kSpoolKindBits) != 0)
        return -1;
    // A limit past the slots is refused before anything changes, so the spool stays usable.
    if (slotLimit >= kSpoolColorSlots)
        return -1;
    if (BeginSpoolPage(pdev->outputSink.get(), page) != 0)
        return -1;
    pdev->sheetColorState = colorState;
    // The kind bits stay in the flags while the page is open; they decide what is recorded instead
    // of written straight out.
    pdev->spoolFlags = kind | kSpoolActive | kSpoolPageOpen;
    pdev->spoolColorSet = EmptyColorSet(slotLimit, collect, value);
    return 0;
}

int EndSpooledPage(RmPdev* pdev)
{
    if (pdev == nullptr)
        return -1;
    if ((pdev->spoolFlags & kSpoolPageOpen) == 0)
        return 0;
    // With the kind and open bits masked off, only the active bit may remain: 0x8007 gives 0x8000
    // and passes.
    if ((pdev->spoolFlags & ~(kSpoolKindBits | kSpoolPageOpen)) != kSpoolActive)
        return -1;
    // The count covers pages already ended: first page 5 with two ended makes this one 7.
    const auto page = static_cast<uint16_t>(pdev->firstSpooledPage + pdev->spooledPageCount);
    // A failed store does not stop the page from being ended and counted; the failure is reported
    // only at the end.
    const bool stored =
        StoreSpoolPageState(pdev, pdev->sheetColorState, pdev->spoolColorSet, page) == 0;
    if (EndSpoolPage(pdev->outputSink.get()) != 0)
        return -1;
    pdev->spoolFlags = kSpoolActive;
    ++pdev->spooledPageCount;
    return stored ? 0 : -1;
}

int CloseIntermediateSpool(RmPdev* pdev)
{
    if (pdev == nullptr)
        return -1;
    if ((pdev->spoolFlags & kSpoolActive) == 0)
        return 0;
    // An open page blocks the close, so EndSpooledPage has to come first.
    if (pdev->spoolFlags != kSpoolActive)
        return -1;
    const int ended = pdev->outputSink != nullptr ? EndSinkSpool(pdev->outputSink.get()) : -1;
    // The device returns to idle even when the sink reports a failure, so a second close returns
    // 0.
    pdev->spoolFlags = 0;
    pdev->spooledPageCount = 0;
    return ended;
}

int LoadSpoolSheetRecord(RmPdev* pdev, uint16_t page, SpoolSheetRecord* record)
{
    if (pdev == nullptr || record == nullptr)
        return -1;
    uint8_t bytes[kSpoolSheetRecordBytes];
    if (LoadSpoolPageInfo(pdev->outputSink.get(), page, bytes) != 0)
        return -1;
    // The length copied is the struct's, so SpoolSheetRecord and kSpoolSheetRecordBytes have to
    // change together.
    std::memcpy(record, bytes, sizeof(*record));
    return 0;
}

namespace {

int StoreRecord(RmPdev* pdev, uint16_t page, const SpoolSheetRecord& record)
{
    uint8_t bytes[kSpoolSheetRecordBytes];
    std::memcpy(bytes, &record, sizeof(record));
    return StoreSpoolPageInfo(pdev->outputSink.get(), page, bytes);
}

} // namespace

int StoreSpoolSheetGeometry(RmPdev* pdev, const RmLayoutState& layout, uint32_t orientation,
                            uint16_t page)
{
    SpoolSheetRecord record;
    // The record is loaded first because a store replaces all of it, and the colours kept there
    // must survive.
    if (LoadSpoolSheetRecord(pdev, page, &record) != 0)
        return -1;
    record.pageGeometry = layout.logicalPage;
    record.pageOrientation = static_cast<int32_t>(orientation);
    return StoreRecord(pdev, page, record);
}

int LoadSpoolSheetGeometry(RmPdev* pdev, PageGeometry* geometry, uint32_t* orientation,
                           uint16_t page)
{
    SpoolSheetRecord record;
    if (geometry == nullptr || orientation == nullptr ||
        LoadSpoolSheetRecord(pdev, page, &record) != 0)
        return -1;
    *geometry = record.pageGeometry;
    *orientation = static_cast<uint32_t>(record.pageOrientation);
    return 0;
}

int StoreSpoolPageState(RmPdev* pdev, int32_t colorState, const SpoolColorSet& colorSet,
                        uint16_t page)
{
    SpoolSheetRecord record;
    if (LoadSpoolSheetRecord(pdev, page, &record) != 0)
        return -1;
    record.pageColorSet = colorSet;
    // With dual colour on, the page is kept as state 0 until sheetColorFixed is 2, whatever state
    // the caller passed.
    const bool dualUndecided = pdev->jobOptions.dualColorOn != 0 && pdev->sheetColorFixed != 2;
    record.pageColorState = dualUndecided ? 0 : colorState;
    return StoreRecord(pdev, page, record);
}

namespace {

bool IsPathSeparator(char16_t c)
{
    return c == u'\\' || c == u'/' || c == u'\u00A5';
}

} // namespace

std::vector<std::u16string> DirectoryPathPrefixes(std::u16string_view path)
{
    std::vector<std::u16string> prefixes;
    if (path.empty())
        return prefixes;
    size_t from = 0; // separators before this create nothing
    if (path.size() >= 2 && path[1] == u':') {
        // For C:\a\b the search starts at the "a" and yields C:\a, then C:\a\b.
        from = 3; // the drive's own separator
    } else if (path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) {
        // A network path: its server and share exist or not, they are never made.
        int seen = 0;
        // Stops after the separator that ends the share: \\srv\share\a\b yields \\srv\share\a,
        // then the whole path.
        for (size_t i = 2; i < path.size() && seen < 2; ++i)
            if (IsPathSeparator(path[i]) && ++seen == 2)
                from = i + 1;
        // A path that ends within the server or share name has nothing to make.
        if (seen < 2)
            return prefixes;
    } else if (IsPathSeparator(path[0])) {
        from = 1;
    }
    // Doubled separators are not merged: a//b yields "a", "a/" and "a//b".
    for (size_t i = from; i < path.size(); ++i)
        if (IsPathSeparator(path[i]) && i > 0)
            prefixes.emplace_back(path.substr(0, i));
    if (!IsPathSeparator(path.back()))
        prefixes.emplace_back(path);
    return prefixes;
}

int CreateDirectoryPath(HMODULE module, LPCWSTR path)
{
    if (path == nullptr)
        return 0;
    for (const std::u16string& directory : DirectoryPathPrefixes(path)) {
        if (CreateDirectoryW(directory.c_str(), nullptr) != FALSE ||
            GetLastError() == ERROR_ALREADY_EXISTS)
            continue;
        // Zeroed, so the box shows empty text when there is no module to load strings from.
        WCHAR caption[256] = {};
        WCHAR text[256] = {};
        if (module != nullptr) {
            (void)LoadStringW(module, kDirectoryCaptionId, caption, 256);
            (void)LoadStringW(module, kDirectoryTextId, text, 256);
        }
        const int answer = MessageBoxW(GetActiveWindow(), text, caption,
                                       MB_OKCANCEL | MB_ICONWARNING | MB_SETFOREGROUND);
        return answer == IDOK ? 0xFFFF : 0xFFFE;
    }
    return 0;
}

} // namespace Qvpf
