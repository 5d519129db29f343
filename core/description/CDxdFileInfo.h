// The description sources of one printer: its description files in merge order, the driver
// folder, the two places of the description cache and the driver facts they come from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/WinTypes.h"

namespace Qvpf {

class CDxdFileInfo
{
public:
    static constexpr uint32_t kDriverFolderLocation = 0;
    static constexpr uint32_t kTempFolderLocation = 1;

    // Reads the driver's record once and collects its dependent files ending in .dxdb or .dxd,
    // then .dxdt, then .dxds, in list order within each pass; none when the driver cannot be
    // read. Raises std::invalid_argument("CDxdFileInfo") when collecting fails.
    explicit CDxdFileInfo(HANDLE printer);
    virtual ~CDxdFileInfo() = default;

    virtual uint32_t GetCount() const { return static_cast<uint32_t>(m_files.size()); }
    // Empty beyond the list.
    virtual std::u16string GetFile(uint32_t index) const;
    virtual uint32_t GetCacheLocationCount() const { return 2; }
    // Location 0: the driver folder; 1: the temporary folder; others "C:\temp\"; each followed by
    // the cache file name. Raises std::invalid_argument("getCacheFileName") when naming fails.
    virtual std::u16string GetCachePath(uint32_t location) const;

    // The folder of the first description file up to its last '\' (empty without one).
    const std::u16string& GetDriverFolder() const { return m_driverFolder; }
    const std::vector<std::u16string>& GetFiles() const { return m_files; }
    HANDLE GetPrinter() const { return m_printer; }
    // The driver's name and all its dependent files in list order, as read at construction;
    // empty when the driver could not be read. The views live as long as this object.
    const std::u16string& GetDriverName() const { return m_driverName; }
    [[nodiscard]] std::vector<std::u16string_view> GetDependentFiles() const;
    // The first dependent file with the extension (ASCII case ignored); empty when none has it.
    [[nodiscard]] std::u16string FindDependentFile(std::u16string_view extension) const;

private:
    // The dependent file of an index below m_names.size().
    std::u16string_view Name(size_t index) const;

    std::u16string m_driverName;
    // The dependent files as the record lists them, one after the other, and where each lies.
    std::u16string m_dependent;
    std::vector<std::pair<uint32_t, uint32_t>> m_names; // offset and length in m_dependent
    std::vector<std::u16string> m_files;
    std::u16string m_driverFolder;
    HANDLE m_printer = nullptr;
};

// The name part of the first dependent file ending in .dxdc that has a folder; else the driver
// name with ".dxdc", every character a file name cannot hold ('\', '/', ':', '*', '?', '"', '<',
// '>', '|' and controls) as '_', so that the cache always lands in the folder meant for it.
// Raises std::invalid_argument("getCacheFileName") when it fails.
[[nodiscard]] std::u16string getCacheFileName(const CDxdFileInfo& info);

} // namespace Qvpf
