// qvhost's report of the escape query service: an outside component's escapes on a device
// context of the sample printer while it holds the device-data mutex.
#include "tools/qvhost/QueryReport.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/util/SpoolerInfo.h"
#include "core/util/TextConvert.h"
#include "tests/ui/query/QueryRequest.h"
#include "tools/qvhost/SampleUiDriver.h"
#include "platform/WinGdi.h"
#include "platform/WinSpool.h"
#include "platform/WinSync.h"

namespace QvHost {

namespace {

using QvTest::QueryRequest;
constexpr int kEscapeDdmQuery = 4608;
// Request ids shown from the block, and the two changed.
constexpr uint16_t kShownIds[] = {7, 8, 12, 267, 270, 803};
// Their order fixes the item order in the change block, and their number its size. Both ids are
// also in kShownIds, so the report lists their values before they are toggled.
constexpr uint16_t kChangedIds[] = {12, 267};

// An item as ReadBlock takes it from its entry. Only type 1 fills `value`; for other types it
// stays 0, so check the type before trusting a 0.
struct CItem
{
    uint16_t type = 0;
    int32_t value = 0;
};

// The escape's result word; the answer word at offset 12 in `answer`.
int32_t Send(HDC dc, std::vector<BYTE>& request, uint32_t* answer = nullptr)
{
    (void)ExtEscape(dc, kEscapeDdmQuery, static_cast<int>(request.size()),
                    reinterpret_cast<LPCSTR>(request.data()), 0, nullptr);
    // ExtEscape gets no output buffer and its own return value is dropped, so the result is read
    // back from the request's first bytes. The vector must therefore hold at least 4 bytes, or 16
    // when an answer is wanted.
    int32_t result = 0;
    std::memcpy(&result, request.data(), 4);
    if (answer != nullptr)
        std::memcpy(answer, request.data() + 12, 4);
    return result;
}

// The block's entries by request id (the first of each), their integer values read.
std::map<uint16_t, CItem> ReadBlock(const std::vector<BYTE>& block, uint16_t& count)
{
    std::map<uint16_t, CItem> items;
    // Cleared first so that a block too short for its 8-byte header reports no items.
    count = 0;
    if (block.size() < 8)
        return items;
    std::memcpy(&count, block.data(), 2);
    // Value offsets count from the end of the entry table, not from the block's start. With 6
    // entries the values begin at 8 + 72 = 80, so offset 4 means byte 84.
    const size_t values = 8 + 12 * size_t{count};
    // The count comes from the block itself, so the second condition stops at the last whole
    // entry. A 30-byte block claiming 3 entries yields one, because the second would end at byte
    // 32.
    for (size_t i = 0; i < count && 8 + 12 * (i + 1) <= block.size(); ++i) {
        uint16_t id = 0;
        CItem item;
        uint32_t offset = 0;
        std::memcpy(&id, block.data() + 8 + 12 * i, 2);
        // Within a 12-byte entry the id is at 0, the type at 2 and the value's offset at 8. The
        // word at 4 is the value's length, which is not needed here because an integer takes 4
        // bytes.
        std::memcpy(&item.type, block.data() + 10 + 12 * i, 2);
        std::memcpy(&offset, block.data() + 16 + 12 * i, 4);
        // An integer that would end past the block keeps the value 0 but is still listed under its
        // id.
        if (item.type == 1 && values + offset + 4 <= block.size())
            std::memcpy(&item.value, block.data() + values + offset, 4);
        items.try_emplace(id, item);
    }
    return items;
}

// The printer's defaults as an outside component reads them: a session of its own.
bool ReadDefaults(const std::u16string& printer, std::map<uint16_t, CItem>& items,
                  std::vector<BYTE>& devmode)
{
    // The context carries this one session and is deleted before the answers are parsed, which by
    // then lie in the request vectors.
    HDC dc = CreateDCW(nullptr, printer.c_str(), nullptr, nullptr);
    if (dc == nullptr)
        return false;
    std::vector<BYTE> open = QueryRequest(0, 1000, 1, 0);
    std::vector<BYTE> load = QueryRequest(0, 1001, 0, 0);
    std::vector<BYTE> size = QueryRequest(1, 1, 0, 0);
    std::vector<BYTE> devmodeSize = QueryRequest(1, 2, 0, 0);
    uint32_t blockBytes = 0;
    uint32_t devmodeBytes = 0;
    // The chain stops at the first result other than 1, so load is sent only after a successful
    // open, and the sizes are asked for only after both. After a failure the sizes not yet asked
    // for stay 0.
    bool ok = Send(dc, open) == 1 && Send(dc, load) == 1 && Send(dc, size, &blockBytes) == 1 &&
              Send(dc, devmodeSize, &devmodeBytes) == 1;
    // These two can only be built now, because the sizes just answered decide how much room each
    // request has for its data.
    std::vector<BYTE> block = QueryRequest(2, 1, 0, blockBytes);
    std::vector<BYTE> copy = QueryRequest(2, 2, 0, devmodeBytes);
    ok = ok && Send(dc, block) == 1 && Send(dc, copy) == 1;
    DeleteDC(dc);
    uint16_t count = 0;
    // The data follows a 16-byte request header, which is skipped here and for the DEVMODE below.
    items = ReadBlock({block.begin() + 16, block.end()}, count);
    devmode.assign(copy.begin() + 16, copy.end());
    return ok;
}

void ShowDefaults(const char* when, const std::map<uint16_t, CItem>& items,
                  const std::vector<BYTE>& devmode)
{
    std::printf("  printer defaults %s:", when);
    // A DEVMODE shorter than the public structure, as after a failed read, is left out of the line
    // instead of being cast.
    if (devmode.size() >= sizeof(DEVMODEW)) {
        const auto& dm = *reinterpret_cast<const DEVMODEW*>(devmode.data());
        std::printf(" paper size %d, orientation %d, copies %d;", dm.dmPaperSize, dm.dmOrientation,
                    dm.dmCopies);
    }
    for (uint16_t id : kChangedIds) {
        const auto found = items.find(id);
        // An id missing from the block prints as -1, which tells it from an item whose value is 0.
        std::printf("%s request %u = %d", id == kChangedIds[0] ? "" : ",", id,
                    found != items.end() ? found->second.value : -1);
    }
    std::printf("\n");
}

} // namespace

// Uses three sessions under the mutex: ReadDefaults for the values before, one that changes and
// commits, and ReadDefaults again for the values after. Because each reading opens its own
// session, the last line shows what reached the printer's defaults and not the state of the
// changing session.
bool ShowQueryService()
{
    const QvSample::ESampleCore core = QvSample::ESampleCore::Unidrv;
    auto driver = OpenSampleUiDriver(core);
    if (!driver)
        return false;
    const std::u16string name(QvSample::PrinterNameOf(core));
    std::printf("\nEscape query service of \"%s\" (escape %d, as an outside settings component):\n",
                Qvpf::WideToUtf8(name).c_str(), kEscapeDdmQuery);

    // An installed printer has the driver's DEVMODE as its defaults.
    {
        Qvpf::PrinterInfoBuffer info{{}, driver->Printer(), 8};
        // Defaults that are already stored are left alone; the driver's DEVMODE is stored only
        // when level 8 yields none.
        if (!Qvpf::LoadPrinterInfo(info) || info.As<PRINTER_INFO_8W>()->pDevMode == nullptr) {
            std::vector<BYTE> defaults = driver->Devmode();
            // Level 8 sets the defaults for all users, which needs administrative access to the
            // printer, hence a separate handle. `stored` only points into `defaults`, so that
            // vector has to outlive the SetPrinterW call.
            const Qvpf::CPrinterHandle own = Qvpf::OpenPrinterWithFullAccess(driver->Printer());
            PRINTER_INFO_8W stored{reinterpret_cast<DEVMODEW*>(defaults.data())};
            if (!SetPrinterW(own.Get(), 8, reinterpret_cast<LPBYTE>(&stored), 0)) {
                std::fprintf(stderr, "qvhost: the printer's defaults cannot be stored\n");
                return false;
            }
        }
    }

    // Without the mutex the plug-in asks for no escape events.
    {
        // This context is gone before the mutex is created, so the contexts used later are all
        // made while it exists.
        HDC dc = CreateDCW(nullptr, name.c_str(), nullptr, nullptr);
        if (dc == nullptr) {
            std::fprintf(stderr, "qvhost: no device context of the printer\n");
            return false;
        }
        std::vector<BYTE> open = QueryRequest(0, 1000, 1, 0);
        std::printf("  without \"Local\\Mutex for UniDrv DDM IF\": open %s\n",
                    Send(dc, open) == 1 ? "answered 1" : "not handled");
        DeleteDC(dc);
    }

    // TRUE asks for ownership at creation. The mutex is kept until the second ReadDefaults is
    // done, since that session needs it as well.
    HANDLE mutex = CreateMutexA(nullptr, TRUE, "Local\\Mutex for UniDrv DDM IF");
    std::printf("  holding \"Local\\Mutex for UniDrv DDM IF\":\n");
    std::map<uint16_t, CItem> before;
    std::vector<BYTE> beforeDevmode;
    if (!ReadDefaults(name, before, beforeDevmode)) {
        std::fprintf(stderr, "qvhost: the query session does not read the defaults\n");
        CloseHandle(mutex);
        return false;
    }
    ShowDefaults("before", before, beforeDevmode);

    // Every request from here to the commit goes through this one context, as open, load, changes
    // and commit belong to the same session.
    HDC dc = CreateDCW(nullptr, name.c_str(), nullptr, nullptr);
    std::vector<BYTE> open = QueryRequest(0, 1000, 1, 0);
    std::vector<BYTE> load = QueryRequest(0, 1001, 0, 0);
    // The two results are taken in separate statements because the order in which the arguments of
    // one printf call are evaluated is unspecified, and open has to come before load.
    const int32_t opened = Send(dc, open);
    const int32_t loaded = Send(dc, load);
    std::printf("  open (printer defaults) %d, load %d\n", opened, loaded);
    std::vector<BYTE> size = QueryRequest(1, 1, 0, 0);
    uint32_t blockBytes = 0;
    (void)Send(dc, size, &blockBytes);
    std::vector<BYTE> get = QueryRequest(2, 1, 0, blockBytes);
    // Sent before ReadBlock below, which parses the answer out of the same vector.
    const int32_t got = Send(dc, get);
    uint16_t count = 0;
    const std::map<uint16_t, CItem> items = ReadBlock({get.begin() + 16, get.end()}, count);
    std::printf("  item block: %d, %u items in %u bytes; some of them:\n", got, count, blockBytes);
    for (uint16_t id : kShownIds) {
        const auto found = items.find(id);
        if (found == items.end())
            std::printf("    request %-5u (not served)\n", id);
        else if (found->second.type == 1)
            std::printf("    request %-5u integer %d\n", id, found->second.value);
        else
            std::printf("    request %-5u type %u\n", id, found->second.type);
    }

    // Two items toggled in one block.
    std::vector<BYTE> change(8 + 12 * std::size(kChangedIds) + 4 * std::size(kChangedIds), 0);
    // With two items the block is 8 + 24 + 8 = 40 bytes: the header, two entries and two 4-byte
    // values.
    const uint16_t changed = static_cast<uint16_t>(std::size(kChangedIds));
    const uint32_t valueBytes = 4 * changed;
    std::memcpy(change.data(), &changed, 2);
    // The header holds the count at 0 and the size of the value area, here 8, at 4. Bytes 2 and 3
    // stay zero from the fill.
    std::memcpy(change.data() + 4, &valueBytes, 4);
    for (size_t i = 0; i < std::size(kChangedIds); ++i) {
        const uint16_t id = kChangedIds[i];
        const uint16_t type = 1;
        const uint32_t bytes = 4;
        // Relative to the value area, as ReadBlock expects. The second item gets offset 4 and its
        // value lands at byte 32 + 4 = 36.
        const auto offset = static_cast<uint32_t>(4 * i);
        const auto found = items.find(id);
        // A current value of 0 becomes 1. Any other value, or an item the block did not contain,
        // becomes 0, so a 2 also turns into 0.
        const int32_t value = found != items.end() && found->second.value == 0 ? 1 : 0;
        std::memcpy(change.data() + 8 + 12 * i, &id, 2);
        std::memcpy(change.data() + 10 + 12 * i, &type, 2);
        std::memcpy(change.data() + 12 + 12 * i, &bytes, 4);
        std::memcpy(change.data() + 16 + 12 * i, &offset, 4);
        std::memcpy(change.data() + 8 + 12 * changed + 4 * i, &value, 4);
    }
    std::vector<BYTE> set = QueryRequest(3, 1, 0, static_cast<uint32_t>(change.size()), change);
    std::printf("  set requests %u and %u: %d\n", kChangedIds[0], kChangedIds[1], Send(dc, set));

    // The margins: the current four values, then their store for the other sizes' entry.
    const uint16_t margins[] = {50, 60, 50, 60};
    // Four 16-bit values fill the 8 bytes exactly, and the request below states the same size.
    std::vector<BYTE> values(8);
    std::memcpy(values.data(), margins, 8);
    std::vector<BYTE> setMargins = QueryRequest(3, 11, 0, 8, values);
    std::printf("  margins 50 60 50 60 (left, top, right, bottom): %d\n", Send(dc, setMargins));
    std::vector<BYTE> papersSize = QueryRequest(1, 9, 0, 0);
    uint32_t papersBytes = 0;
    (void)Send(dc, papersSize, &papersBytes);
    // The two payload bytes are the text "0" with its terminator.
    std::vector<BYTE> store = QueryRequest(3, 10, 2, 2, {'0', 0});
    const int32_t stored = Send(dc, store);
    std::printf("  margins stored for the other sizes: %d%s\n", stored,
                papersBytes <= 3 ? " (the sample's description lists no margins entries)" : "");
    // Sent last, after both changes and the stored margins, so that it covers all of them.
    std::vector<BYTE> commit = QueryRequest(0, 1002, 1, 0);
    std::printf("  commit with a handle of its own: %d\n", Send(dc, commit));
    DeleteDC(dc);

    std::map<uint16_t, CItem> after;
    std::vector<BYTE> afterDevmode;
    // The values are printed even when this reading fails; the failure shows in the return value.
    const bool read = ReadDefaults(name, after, afterDevmode);
    ShowDefaults("after ", after, afterDevmode);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    return read;
}

} // namespace QvHost
