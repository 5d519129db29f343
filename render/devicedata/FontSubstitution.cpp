// The font substitution table and the helper libraries' paths.
#include "render/devicedata/FontSubstitution.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "render/devicedata/DdObject.h"
#include "render/devicedata/DeviceData.h"
#include "render/base/RmSpoolerForms.h"
#include "render/base/RmUtil.h"
#include "platform/WinMemory.h"
#include "platform/WinSpool.h"
#include "platform/WinString.h"

namespace Qvpf {

namespace {

// Supplies the font substitution table as one global block and finds faces in it. Loading prefers
// the table stored in the printer data, which is checked for whole pairs, and otherwise collects
// pairs from the font objects of the device data. The search walks the block without knowing its
// size, so it depends on the final empty face that both sources provide. Paths for helper
// libraries are made here too, from the folder of the driver DLL.
LPWSTR NewWide(std::u16string_view text)
{
    // GPTR memory is zeroed, so the extra unit is already the terminator.
    auto* out = static_cast<LPWSTR>(GlobalAlloc(GPTR, (text.size() + 1) * sizeof(WCHAR)));
    if (out != nullptr)
        text.copy(out, text.size());
    return out;
}

} // namespace

// The ten bytes of "A", NUL, "B", NUL, NUL pass: one pair ends at unit 4, and the NUL there is the
// last of 5 units. A single NUL passes as an empty table, while bytes after the final NUL, an odd
// size or a face without a substitute fail.
bool IsWellFormedFontSubTable(std::span<const BYTE> bytes)
{
    if (bytes.size() < 2 || bytes.size() % 2 != 0)
        return false;
    const size_t units = bytes.size() / 2;
    auto unit = [&](size_t i) {
        return static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    };
    size_t i = 0;
    while (i < units) {
        if (unit(i) == 0)
            return i + 1 == units; // the final NUL, and nothing after it
        // A face, then its substitute, each ended by its NUL.
        for (int part = 0; part < 2; ++part) {
            while (i < units && unit(i) != 0)
                ++i;
            if (i >= units)
                return false;
            ++i;
        }
    }
    return false;
}

// Meant to be called twice, first without a buffer for the size and then with one. `*size` is
// input as well as output on the second call and must hold the buffer's capacity.
int ReadFontSubstitutionTable(HANDLE printer, BYTE* buffer, DWORD* size)
{
    if (size == nullptr)
        return 0;
    DWORD stated = 0;
    DWORD type = 0;
    DWORD needed = 0;
    WCHAR sizeName[] = u"FontSubTableSize";
    if (GetPrinterDataW(printer, sizeName, &type, reinterpret_cast<BYTE*>(&stated), sizeof(stated),
                        &needed) != ERROR_SUCCESS ||
        stated == 0 || stated > kFontSubMaxBytes) {
        *size = 0;
        return 0;
    }
    if (buffer == nullptr) {
        *size = stated;
        return 1;
    }
    WCHAR tableName[] = u"FontSubTable";
    // The order matters: a buffer that is too small is refused before the data is requested, and
    // the pairs are checked only after the read succeeded.
    if (*size < stated ||
        GetPrinterDataW(printer, tableName, &type, buffer, stated, &needed) != ERROR_SUCCESS ||
        !IsWellFormedFontSubTable({buffer, stated})) {
        *size = 0;
        return 0;
    }
    *size = stated;
    return 1;
}

// Walks the font objects by index until the reader reports none left. One unreadable object or a
// font without a text discards the whole table instead of returning part of it.
LPWSTR BuildFontSubstitutionTable(DeviceData* set)
{
    if (set == nullptr)
        return nullptr;
    std::vector<char16_t> table;
    table.reserve(kFontSubGrowBytes / 2);
    size_t capacity = kFontSubGrowBytes / 2 - 1; // units, as the first block of 1279 bytes
    for (uint16_t index = 1;; ++index) {
        std::unique_ptr<DdObject> object;
        const uint32_t status =
            ReadDdObject(false, &set->ddd, &set->cdd, kDdKindFont, index, object);
        if (status == kDdNotFound)
            break;
        if (status != kDdOk || !object)
            return nullptr;
        const auto* font = std::get_if<DdFontObject>(&object->body);
        if (font == nullptr || font->text.empty())
            return nullptr;
        for (const std::u16string& face : font->list1) {
            const size_t pair = face.size() + 1 + font->text.size() + 1;
            // A pair longer than one step grows the table as far as it needs.
            while (table.size() + pair + 1 > capacity)
                capacity += kFontSubGrowBytes / 2;
            // Each face gets its own copy of the font's text. "Arial" with the text "F1" adds 5 +
            // 1 + 2 + 1 = 9 units.
            table.insert(table.end(), face.begin(), face.end());
            table.push_back(0);
            table.insert(table.end(), font->text.begin(), font->text.end());
            table.push_back(0);
        }
        if (FreeDdObject(object, kDdKindFont) != 0)
            return nullptr;
        // Without this stop the index would wrap to 0, which ReadDdObject answers with kDdBadRead,
        // and the finished table would be lost.
        if (index == UINT16_MAX)
            break;
    }
    // The additional unit is the zeroed final NUL, so a set without pairs still gives a valid
    // empty table.
    auto* out = static_cast<LPWSTR>(GlobalAlloc(GPTR, (table.size() + 1) * sizeof(WCHAR)));
    if (out != nullptr)
        std::memcpy(out, table.data(), table.size() * sizeof(WCHAR));
    return out;
}

LPWSTR LoadFontSubstitutionTable(HANDLE printer, DeviceData* loaded)
{
    if (printer == nullptr)
        return nullptr;
    DWORD size = 0;
    if (ReadFontSubstitutionTable(printer, nullptr, &size) == 1 && size > 0) {
        // One more unit keeps the block NUL-ended whatever was stored.
        auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, size + sizeof(WCHAR)));
        if (block == nullptr)
            return nullptr;
        // If the stored table has grown since its size was read, or is malformed, this fails; the
        // block is then freed and the device data is used instead.
        if (ReadFontSubstitutionTable(printer, block, &size) == 1)
            return reinterpret_cast<LPWSTR>(block);
        GlobalFree(block);
    }
    // A set passed in stays with the caller and is not freed here.
    if (loaded != nullptr)
        return BuildFontSubstitutionTable(loaded);
    std::unique_ptr<DeviceData> set = LoadDeviceData(printer);
    if (!set)
        return nullptr;
    // The table is a separate block holding copies, so the set can be closed before it is
    // returned.
    LPWSTR table = BuildFontSubstitutionTable(set.get());
    (void)FreeDeviceData(set);
    return table;
}

// Steps from pair to pair. With "Arial", NUL, "F1", NUL, NUL the substitute is at unit 6 and the
// next face at 9, where the NUL ends the search. The result must not be freed, and it lasts only
// as long as the table.
LPCWSTR FindFontSubstitute(LPCWSTR table, LPCWSTR face)
{
    if (table == nullptr || face == nullptr)
        return nullptr;
    const std::u16string_view wanted(face);
    for (LPCWSTR at = table; *at != 0;) {
        const std::u16string_view name(at);
        LPCWSTR substitute = at + name.size() + 1;
        if (name == wanted)
            return substitute;
        at = substitute + std::u16string_view(substitute).size() + 1;
    }
    return nullptr;
}

LPWSTR GetDriverDllFolder(HANDLE printer)
{
    BYTE* block = GetPrinterDriverInfo(printer, 2);
    if (block == nullptr)
        return nullptr;
    const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(block);
    // The path is copied because pDriverPath is read through the block that is freed next.
    std::u16string path = info->pDriverPath != nullptr ? info->pDriverPath : u"";
    GlobalFree(block);
    // Only ASCII letters change, one unit for one, so a position found in the upper-case copy is
    // valid in the original path.
    std::u16string upper = path;
    for (char16_t& c : upper)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    const size_t dll = upper.find(u".DLL");
    if (dll == std::u16string::npos)
        return nullptr;
    // For "C:\drv\core.dll" the extension is at 11 and the backslash before it at 6, so the first
    // 7 units, "C:\drv\", are returned.
    const size_t slash = path.rfind(u'\\', dll);
    if (slash == std::u16string::npos)
        return nullptr;
    return NewWide(std::u16string_view(path).substr(0, slash + 1));
}

LPWSTR BuildHelperDllPath(RmPdev* pdev, HANDLE printer, int16_t which)
{
    LPWSTR folder = GetDriverDllFolder(printer);
    LPWSTR name = nullptr;
    LPWSTR path = nullptr;
    if (folder != nullptr && GetImageLibraryDllName(pdev, which, &name) == 0 && name != nullptr)
        path = NewWide(std::u16string(folder) + name);
    // Both blocks are freed whether or not a path was made; the path is a separate block owned by
    // the caller.
    if (name != nullptr)
        GlobalFree(name);
    if (folder != nullptr)
        GlobalFree(folder);
    return path;
}

} // namespace Qvpf
