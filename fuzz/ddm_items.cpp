// Fuzz target: an application's DEVMODE bytes and size handed to every data-item operation of
// the sample printer's manager (Unidrv core, loaded as the rendering plug-in loads it).
//
// Input: byte 0 the operation (bit 7: no DEVMODE, the manager's own settings); bytes 1-2
// (little-endian) the item, as an index into the item list when it is one, else its number;
// bytes 3-6 a value (the integer set, the text length or the buffer length); bytes 7-8 how many
// bytes short of the buffer the size given falls; the rest is the DEVMODE, also read as the text
// or font of a set. The text sets of its own length reach what the adapters make of any text:
// the password items decode it, the tray and stamp items pass it on.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/ddm/CDeviceModelMgrDdm.h"
#include "fuzz/FuzzSetUp.h"
#include "platform/emu/EmuMachine.h"
#include "tools/sample/SampleRenderDevice.h"

namespace {

using namespace Qvpf;

struct CSession
{
    QvSample::CSampleRenderDevice<CDeviceModelMgrDdm> device;
    std::vector<DdmItemId> items;
};

CSession g_session;

uint32_t U32At(const uint8_t* data, size_t size, size_t offset)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= uint32_t{offset + i < size ? data[offset + i] : uint8_t{0}} << (8 * i);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvEmu::UseFreshMachine();
    std::string error;
    if (!QvSample::OpenSampleRenderDevice(g_session.device, error))
        QvFuzz::SetUpFailed(error.c_str());
    g_session.device.manager->GetDdmItemList(g_session.items);
    if (g_session.items.empty())
        QvFuzz::SetUpFailed("the sample printer has no items");
    // Registered after the storage's process-wide state exists, so the manager goes before it.
    std::atexit([] { g_session.device.manager.reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t kHeader = 9;
    if (size < kHeader)
        return 0;
    CSession& s = g_session;
    CDeviceModelMgrDdm& manager = *s.device.manager;
    const uint8_t operation = data[0];
    const uint16_t selector = static_cast<uint16_t>(data[1] | data[2] << 8);
    const DdmItemId item = selector < s.items.size() ? s.items[selector] : selector;
    const uint32_t value = U32At(data, size, 3);
    const size_t shortfall = static_cast<size_t>(data[7] | data[8] << 8);

    // The DEVMODE is a buffer of its own so that the sanitizers see every byte read past it.
    const size_t bytes = size - kHeader;
    const auto buffer = std::make_unique<BYTE[]>(std::max<size_t>(bytes, 1));
    std::memcpy(buffer.get(), data + kHeader, bytes);
    const bool own = (operation & 0x80) != 0;
    auto* devmode = own ? nullptr : reinterpret_cast<DEVMODEW*>(buffer.get());
    const auto devmodeSize =
        own ? DWORD{0} : static_cast<DWORD>(bytes - std::min(shortfall, bytes));

    // Text and fonts come from the same bytes, terminated inside the copy.
    std::string text(reinterpret_cast<const char*>(data + kHeader), bytes);
    text.resize(std::min<size_t>(text.size(), 300));
    LOGFONTW wide{};
    LOGFONTA ansi{};
    std::memcpy(&wide, data + kHeader, std::min(bytes, sizeof(wide)));
    std::memcpy(&ansi, data + kHeader, std::min(bytes, sizeof(ansi)));

    int32_t number = 0;
    const WCHAR* pointer = nullptr;
    char out[512];
    DWORD length = std::min<DWORD>(value, sizeof(out));
    std::vector<DdmItemId> items;
    std::vector<int32_t> values;
    DdmValueType type = DdmValueType::Integer;
    switch ((operation & 0x7F) % 14) {
    case 0:
        (void)manager.SetDdmItemInt(devmode, devmodeSize, item, static_cast<int32_t>(value));
        break;
    case 1:
        (void)manager.GetDdmItemInt(devmode, devmodeSize, item, &number);
        break;
    case 2:
        (void)manager.SetDdmItemString(devmode, devmodeSize, item, text.c_str(), value);
        break;
    case 3:
        if (manager.GetDdmItemStringPtr(devmode, devmodeSize, item, &pointer) == S_OK &&
            pointer == nullptr)
            std::abort();
        break;
    case 4:
        if (manager.GetDdmItemStringBuf(devmode, devmodeSize, item, out, &length) == S_OK &&
            std::memchr(out, 0, length) == nullptr)
            std::abort();
        break;
    case 5:
        (void)manager.SetDdmItemFontW(item, wide);
        break;
    case 6:
        (void)manager.SetDdmItemFontA(item, ansi);
        break;
    case 7:
        (void)manager.GetDdmItemFontW(item, &wide);
        break;
    case 8:
        if (manager.GetDdmItemFontA(item, &ansi) == S_OK &&
            std::memchr(ansi.lfFaceName, 0, LF_FACESIZE) == nullptr)
            std::abort();
        break;
    case 9:
        manager.GetDdmItemList(items);
        break;
    case 10:
        (void)manager.GetDdmItemSize(item, &type);
        break;
    case 11:
        (void)manager.GetDdmItemValues(item, values);
        break;
    case 12: {
        // The text with its own length, then read back in both forms.
        const auto own = static_cast<DWORD>(std::strlen(text.c_str()));
        (void)manager.SetDdmItemString(devmode, devmodeSize, item, text.c_str(), own);
        if (manager.GetDdmItemStringPtr(devmode, devmodeSize, item, &pointer) == S_OK &&
            pointer == nullptr)
            std::abort();
        length = sizeof(out);
        if (manager.GetDdmItemStringBuf(devmode, devmodeSize, item, out, &length) == S_OK &&
            std::memchr(out, 0, sizeof(out)) == nullptr)
            std::abort();
        break;
    }
    default:
        // A write and a read back of every item with the same DEVMODE.
        for (const DdmItemId each : s.items) {
            (void)manager.SetDdmItemInt(devmode, devmodeSize, each, static_cast<int32_t>(value));
            (void)manager.GetDdmItemInt(devmode, devmodeSize, each, &number);
            (void)manager.GetDdmItemStringPtr(devmode, devmodeSize, each, &pointer);
        }
        break;
    }
    return 0;
}
