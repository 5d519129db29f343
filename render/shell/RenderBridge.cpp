// The render bridge's reads of the core model.
#include "render/shell/RenderBridge.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/description/CDeviceDescription_PlugIn_bin.h"
#include "core/description/CResourceHandler.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "core/util/CHandleOwner.h"
#include "core/util/PrinterData.h"
#include "core/util/SpoolerInfo.h"
#include "core/util/TextConvert.h"
#include "render/shell/COemPDEV.h"

namespace Qvpf {

namespace {

// Reads texts of the core model for the render module and copies them into the caller's buffers.
// The narrow readers check their pointers, fetch a UTF-8 value from the device model manager and
// let CopyAnsi convert and bound it. The DLL name instead comes as wide text from printer data or
// the description, and a name found in the description is written back to printer data under this
// value name.
constexpr char16_t kResourceDllValue[] = u"ResourseStringdll";

// The description's UTF-8 text in the ANSI code page into the buffer; false when it does not
// fit.
int CopyAnsi(const std::string& utf8, DWORD size, char* buffer)
{
    if (buffer == nullptr)
        return 0;
    const std::string ansi = WideToAnsi(Utf8ToWide(utf8));
    // An empty result from non-empty text means the conversion failed, while an empty value is
    // copied as a lone NUL and succeeds. The size test leaves room for the NUL: five ANSI bytes
    // need a size of at least 6.
    if (ansi.empty() != utf8.empty() || ansi.size() >= size)
        return 0;
    std::memcpy(buffer, ansi.c_str(), ansi.size() + 1);
    return 1;
}

int CopyWide(std::u16string_view text, LPWSTR buffer)
{
    // At most 259 characters pass, as the NUL takes the last of the 260 places.
    if (text.empty() || text.size() >= kResourceDllNameChars)
        return 0;
    text.copy(buffer, text.size());
    buffer[text.size()] = 0;
    return 1;
}

} // namespace

int GetDescriptionKeywordA(COemPDEVUni* pdev, const char* keyword, DWORD size, char* buffer)
{
    IDeviceModelMgr* model = pdev != nullptr ? pdev->GetDeviceModelMgr() : nullptr;
    std::string value;
    if (model == nullptr || keyword == nullptr ||
        model->GetDescriptionValue(keyword, value) != S_OK)
        return 0;
    return CopyAnsi(value, size, buffer);
}

int GetModelAttributeA(IDeviceModelMgr* model, const char* feature, const char* attribute,
                       DWORD size, char* buffer)
{
    std::vector<std::string> values;
    if (model == nullptr || feature == nullptr || attribute == nullptr ||
        model->GetFeatureAttribute(feature, attribute, values) != S_OK || values.empty())
        return 0;
    return CopyAnsi(values.front(), size, buffer);
}

int GetOptionAttributeA(COemPDEVUni* pdev, const char* feature, const char* attribute, DWORD size,
                        char* buffer)
{
    return GetModelAttributeA(pdev != nullptr ? pdev->GetDeviceModelMgr() : nullptr, feature,
                              attribute, size, buffer);
}

int GetResourceStringDllName(COemPDEVUni* pdev, LPWSTR buffer)
{
    if (pdev == nullptr || buffer == nullptr)
        return 0;
    const HANDLE printer = pdev->PrinterHandle();
    // A stored name ends the search even when CopyWide refuses it; the description is read when
    // the value is missing or empty.
    if (std::u16string stored;
        GetPrinterDataString(printer, u"", kResourceDllValue, stored) && !stored.empty())
        return CopyWide(stored, buffer);
    std::u16string entry;
    if (!GetDescriptionResourceDll(pdev->Description(), "String", entry) || entry.empty())
        return 0;
    // The file name is what follows the last comma, so "a,b.dll" gives "b.dll". A trailing comma
    // leaves an empty name, which CopyWide refuses.
    const size_t comma = entry.rfind(u',');
    const std::u16string name = comma == std::u16string::npos ? entry : entry.substr(comma + 1);
    // Copying first keeps a refused name from being stored.
    if (!CopyWide(name, buffer))
        return 0;
    // Stored for the next device; the printer handle of a PDEV may lack the right to write.
    const CPrinterHandle full = OpenPrinterWithFullAccess(printer);
    if (full)
        (void)SetPrinterDataString(full.Get(), u"", kResourceDllValue, name);
    return 1;
}

} // namespace Qvpf
