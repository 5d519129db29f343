// The process's holder of device descriptions: finds a printer's sources, stamps them, loads the
// compiled cache or builds and caches the description; customization import and the driver's
// registry key.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/description/CDeviceDescription_PlugIn_bin.h"
#include "core/description/CDxdFileInfo.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class DxdImage;

// Where the description handed out by a call came from.
enum class EDescriptionSource
{
    Held,              // this process already held it
    DriverFolderCache, // loaded from the cache file in the driver folder
    TempFolderCache,   // loaded from the cache file in the temporary folder
    Built,             // parsed, merged and compiled (and the cache written when it could be)
};

// Results of ImportCustomization.
constexpr int32_t kImportStored = 1;
constexpr int32_t kImportFailed = -10;
constexpr int32_t kImportFileMissing = -36;
constexpr int32_t kImportBadPdctId = -37;

// One description per distinct identity: the driver, its description files and .cfg file, and
// the content of the printer's `CustomizeInfo`. Printers that share all of them share one object;
// a source whose stamp has changed since the held one was built is built again. Descriptions are
// shared: a holder keeps its object alive however the singleton replaces it. All of Get and
// Reload run under one process-wide lock, so concurrent first calls build once. Errors of the
// parser ("<path> is not found", "too many close braces", "lack of close brace", the others
// listed with CDxdTree) and of the source lookup ("CDxdFileInfo", "getCacheFileName") pass to the
// caller as std::invalid_argument; nothing is stored then.
class CDXDSingleton
{
public:
    static CDXDSingleton& GetInstance();
    CDXDSingleton(const CDXDSingleton&) = delete;
    CDXDSingleton& operator=(const CDXDSingleton&) = delete;
    virtual ~CDXDSingleton();

    // The printer's description, built or loaded on first need for its identity.
    virtual std::shared_ptr<CDeviceDescription_PlugIn_bin>
    Get(HANDLE printer, EDescriptionSource* source = nullptr);
    // Builds (or loads from a current cache) the printer's description anew and holds it in place
    // of the old one, which lives on for its holders. True.
    virtual bool Reload(HANDLE printer, EDescriptionSource* source = nullptr);
    // The stamp of the sources: name part, attributes, low 32 bits of last-write time and size of
    // each description file and the .cfg file, then size and bytes of `CustomizeInfo`.
    virtual uint32_t ComputeStamp(const CDxdFileInfo& info, const std::u16string& configPath);
    // Compiles the customization file and stores it as the printer's `CustomizeInfo`; the map
    // receives each top-level feature's `*CustomizedDefault:`. kImportStored, kImportFailed (no
    // printer, or it could not be stored), kImportFileMissing or kImportBadPdctId. Parse errors
    // pass to the caller.
    virtual int32_t ImportCustomization(HANDLE printer, const std::u16string& path,
                                        std::map<std::string, std::string>& defaults);

private:
    struct CSources;
    struct CHeld;

    CDXDSingleton();

    std::shared_ptr<CDeviceDescription_PlugIn_bin> Build(const CDxdFileInfo& info,
                                                         const std::u16string& configPath,
                                                         uint32_t stamp,
                                                         EDescriptionSource& source);
    bool WriteCache(const CDxdFileInfo& info, DxdImage& image, uint32_t stamp);

    std::map<std::string, std::unique_ptr<CHeld>> m_held; // by identity key
    HANDLE m_printer = nullptr;                           // of the latest call
};

// "Software\" and the description's first top-level `*RegSubKey:` (from UTF-8), or
// "Software\Undefined\Print Driver Data" when it has none.
[[nodiscard]] std::u16string GetDriverRegistryKey(HANDLE printer);
// The same from a description already at hand; null gives the undefined key.
[[nodiscard]] std::u16string DriverRegistryKeyOf(const CDeviceDescription_PlugIn* description);

// A `*PDCTID:` value of 36 characters: hexadecimal digits with '-' at 8, 13, 18 and 23.
[[nodiscard]] bool IsValidPdctId(const char* value);

} // namespace Qvpf
