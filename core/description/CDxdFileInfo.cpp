// The description sources of one printer and the places of its cache.
#include "core/description/CDxdFileInfo.h"

#include <new>
#include <stdexcept>

#include "core/util/CDriverInfo.h"
#include "core/util/FileHelpers.h"
#include "platform/WinFile.h"

namespace Qvpf {

namespace {

// Turns a printer's driver record into the file lists and cache paths that describe it. The
// constructor reads the record once, copies the names it needs and sorts the description files
// into merge order; the other methods work from these copies and do not go back to the driver. The
// cache name comes from a listed .dxdc file or, failing that, from the driver name with unsuitable
// characters replaced, and is joined to the folder of the chosen location.
bool IsNameCharacter(char16_t c)
{
    return c >= 32 && std::u16string_view(u"\\/:*?\"<>|").find(c) == std::u16string_view::npos;
}

} // namespace

CDxdFileInfo::CDxdFileInfo(HANDLE printer) : m_printer(printer)
{
    try {
        // One read of the record serves the sources, the .cfg lookup, the cache name and the
        // identity.
        const CDriverInfo3 driver(printer);
        // The record's list (names each ended by a NUL, then an empty one) is walked once: the
        // names are kept in one text and where each lies.
        const WCHAR* list = nullptr;
        if (const DRIVER_INFO_3W* info = driver.Get()) {
            list = info->pDependentFiles;
            if (info->pName != nullptr)
                m_driverName = info->pName;
        }
        size_t total = 0;
        // Offsets count the NULs: "a.dxd" and "b.dxdt" are noted as (0, 5) and (6, 6), with a
        // total of 13. The empty name that ends the list is not included.
        for (const WCHAR* name = list; name != nullptr && *name != 0;) {
            const size_t length = std::char_traits<char16_t>::length(name);
            m_names.emplace_back(static_cast<uint32_t>(total), static_cast<uint32_t>(length));
            total += length + 1;
            name += length + 1;
        }
        // Must come before the first call of Name, which reads m_dependent. The copy also lets the
        // names outlive the local driver object.
        if (total != 0)
            m_dependent.assign(list, total);
        // The description files: .dxdb and .dxd, then .dxdt, then .dxds, each in list order.
        std::vector<std::u16string_view> templates;
        // Both groups hold views into m_dependent, which no longer changes, so a name is copied
        // only when it enters m_files.
        std::vector<std::u16string_view> settings;
        for (size_t i = 0; i < m_names.size(); ++i) {
            const std::u16string_view file = Name(i);
            if (HasFileExtension(file, u".dxdb") || HasFileExtension(file, u".dxd"))
                m_files.emplace_back(file);
            else if (HasFileExtension(file, u".dxdt"))
                templates.push_back(file);
            else if (HasFileExtension(file, u".dxds"))
                settings.push_back(file);
        }
        for (const auto* group : {&templates, &settings})
            for (std::u16string_view file : *group)
                m_files.emplace_back(file);
        // The first file in merge order decides the folder, not the first one in the driver's
        // list.
        if (!m_files.empty()) {
            const size_t slash = m_files.front().rfind(u'\\');
            if (slash != std::u16string::npos)
                m_driverFolder = m_files.front().substr(0, slash + 1);
        }
    } catch (const std::bad_alloc&) {
        // Only an allocation failure is translated; another exception would pass through
        // unchanged.
        throw std::invalid_argument("CDxdFileInfo");
    }
}

std::u16string CDxdFileInfo::GetFile(uint32_t index) const
{
    return index < m_files.size() ? m_files[index] : std::u16string();
}

// The substring is taken from a view, so no text is copied and the result depends on m_dependent
// staying as it is.
std::u16string_view CDxdFileInfo::Name(size_t index) const
{
    return std::u16string_view(m_dependent).substr(m_names[index].first, m_names[index].second);
}

std::vector<std::u16string_view> CDxdFileInfo::GetDependentFiles() const
{
    std::vector<std::u16string_view> files;
    files.reserve(m_names.size());
    for (size_t i = 0; i < m_names.size(); ++i)
        files.push_back(Name(i));
    return files;
}

std::u16string CDxdFileInfo::FindDependentFile(std::u16string_view extension) const
{
    for (size_t i = 0; i < m_names.size(); ++i)
        if (HasFileExtension(Name(i), extension))
            return std::u16string(Name(i));
    return {};
}

std::u16string CDxdFileInfo::GetCachePath(uint32_t location) const
{
    const std::u16string name = getCacheFileName(*this);
    if (location == kDriverFolderLocation)
        return m_driverFolder + name;
    if (location == kTempFolderLocation) {
        constexpr DWORD kLength = 8192;
        std::u16string folder(kLength, u'\0');
        const DWORD length = GetTempPathW(kLength, folder.data());
        // With too small a buffer the call returns the size it needs instead of a length, and the
        // buffer holds no usable path. On success the path ends with '\', so the name can follow
        // directly.
        if (length >= kLength)
            return u"C:\\temp\\" + name;
        folder.resize(length); // empty when the call failed
        return folder + name;
    }
    return u"C:\\temp\\" + name;
}

std::u16string getCacheFileName(const CDxdFileInfo& info)
{
    try {
        for (const std::u16string_view file : info.GetDependentFiles()) {
            const size_t slash = file.rfind(u'\\');
            // A .dxdc entry without a folder is passed over, and the search goes on to the next.
            if (HasFileExtension(file, u".dxdc") && slash != std::u16string_view::npos)
                return std::u16string(file.substr(slash + 1));
        }
        // Works on a copy, so the stored driver name stays as read: "Laser 5/6" gives "Laser
        // 5_6.dxdc". An empty driver name gives just ".dxdc".
        std::u16string name = info.GetDriverName();
        for (char16_t& c : name)
            if (!IsNameCharacter(c))
                c = u'_';
        return name + u".dxdc";
    } catch (const std::bad_alloc&) {
        throw std::invalid_argument("getCacheFileName");
    }
}

} // namespace Qvpf
