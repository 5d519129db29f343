// The device-status program launcher and its settings.
#include "ui/outside/CBidiExe.h"

#include <memory>
#include <stdexcept>
#include <vector>

#include "core/description/CDXDSingleton.h"
#include "core/description/CDeviceDescription_PlugIn_bin.h"
#include "core/interfaces/IDataMgr.h"
#include "core/storage/PerPrinterUserKey.h"
#include "core/util/FileHelpers.h"
#include "core/util/TextConvert.h"
#include "platform/WinShell.h"
#include "platform/WinSpool.h"

namespace Qvpf {

namespace {

// Asks the spooler twice, once for the size and once for the data. A failure in either call, or a
// null name, comes back as an empty string, so Initialize needs only one test.
std::u16string PrinterNameOf(HANDLE printer)
{
    DWORD needed = 0;
    (void)GetPrinterW(printer, 4, nullptr, 0, &needed);
    // The first call has no buffer and is expected to fail; only the size it reports counts.
    // Anything smaller than the fixed structure means there is nothing to read.
    if (needed < sizeof(PRINTER_INFO_4W))
        return {};
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterW(printer, 4, buffer.data(), needed, &needed))
        return {};
    // The name pointer leads into `buffer`, so the text is copied into a string before the buffer
    // goes out of scope.
    const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
    return info->pPrinterName != nullptr ? std::u16string(info->pPrinterName) : std::u16string();
}

} // namespace

bool CBidiExe::Initialize(IDataMgr& data)
{
    m_printer = data.GetPrinter();
    if (m_printer == nullptr)
        return false;
    m_printerName = PrinterNameOf(m_printer);
    if (m_printerName.empty() || m_printerName.find(u'"') != std::u16string::npos)
        return false;
    std::shared_ptr<CDeviceDescription_PlugIn_bin> description;
    try {
        // An invalid_argument from the lookup is turned into a plain false, like a null
        // description.
        description = CDXDSingleton::GetInstance().Get(m_printer);
    } catch (const std::invalid_argument&) {
        return false;
    }
    if (!description)
        return false;
    std::string program;
    if (data.GetDescriptionValue("*BidiEXE:", program) != S_OK)
        return false;
    const std::u16string name = Utf8ToWide(program);
    if (!IsBareFileName(name))
        return false;
    // Set last, so a failed Initialize leaves the path as it was. The join adds no separator: the
    // base directory has to end with its own.
    m_programPath = description->GetBaseDirectory() + name;
    return true;
}

std::u16string CBidiExe::Parameters(bool update) const
{
    // The quotes keep a name with blanks as one argument: Office 2 with the update switch gives
    // "Office 2" -u.
    std::u16string parameters = u"\"" + m_printerName + u"\"";
    if (update)
        parameters += u" -u";
    return parameters;
}

bool CBidiExe::Launch(bool update)
{
    const std::u16string parameters = Parameters(update);
    const HINSTANCE result = ShellExecuteW(nullptr, nullptr, m_programPath.c_str(),
                                           parameters.c_str(), nullptr, SW_SHOW);
    // ShellExecuteW returns a number dressed as a handle; values up to 32 are error codes.
    return reinterpret_cast<intptr_t>(result) > 32;
}

bool CBidiExe::WriteSettings(HANDLE printer, const std::u16string& subKey, IDataMgr& data)
{
    auto writeText = [&](const char16_t* name, const std::string& text) {
        return WritePerPrinterUserString(printer, subKey, name, Utf8ToWide(text));
    };
    std::string value;
    // `value` is reused for the four texts, so the read must be tested before the write; the order
    // of the || keeps a failed read from being stored.
    if (data.GetSetting("NetworkAddress", value) != S_OK || !writeText(u"DeviceAddress", value))
        return false;
    if (data.GetSetting("CommunityName", value) != S_OK || !writeText(u"SNMPCNString", value))
        return false;
    if (data.GetDescriptionValue("*BidiDAT:", value) != S_OK || !writeText(u"DataFileName", value))
        return false;
    if (data.GetDescriptionValue("*DeviceDLL:", value) != S_OK ||
        !writeText(u"QuillonFileName", value))
        return false;
    const std::u16string help = FindDependentFile(printer, u".chm");
    // Only the file name is stored, with the help context appended: C:\drv\status.chm becomes
    // status.chm,11250. A path without a backslash counts as a failure.
    const size_t slash = help.rfind(u'\\');
    if (help.empty() || slash == std::u16string::npos)
        return false;
    if (!WritePerPrinterUserString(printer, subKey, u"HelpFileID",
                                   help.substr(slash + 1) + kBidiHelpContext))
        return false;
    return WritePerPrinterUserDword(printer, subKey, u"PollingInterval", kBidiPollingInterval);
}

} // namespace Qvpf
