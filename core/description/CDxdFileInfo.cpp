// The description sources of one printer and the places of its cache.
#include "core/description/CDxdFileInfo.h"

#include <new>
#include <stdexcept>

#include "core/util/CDriverInfo.h"
#include "core/util/FileHelpers.h"
#include "platform/WinFile.h"

namespace Qvpf {

namespace {

// The dependent files of the driver record (a MULTI_SZ list).
std::vector<std::u16string> DependentFiles(const DRIVER_INFO_3W& info)
{
    std::vector<std::u16string> files;
    if (info.pDependentFiles == nullptr)
        return files;
    for (const WCHAR* name = info.pDependentFiles; *name != 0;) {
        files.emplace_back(name);
        name += files.back().size() + 1;
    }
    return files;
}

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
        if (const DRIVER_INFO_3W* info = driver.Get()) {
            m_dependent = DependentFiles(*info);
            if (info->pName != nullptr)
                m_driverName = info->pName;
        }
        for (const auto& file : m_dependent)
            if (HasFileExtension(file, u".dxdb") || HasFileExtension(file, u".dxd"))
                m_files.push_back(file);
        for (const char16_t* extension : {u".dxdt", u".dxds"})
            for (const auto& file : m_dependent)
                if (HasFileExtension(file, extension))
                    m_files.push_back(file);
        if (!m_files.empty()) {
            const size_t slash = m_files.front().rfind(u'\\');
            if (slash != std::u16string::npos)
                m_driverFolder = m_files.front().substr(0, slash + 1);
        }
    } catch (const std::bad_alloc&) {
        throw std::invalid_argument("CDxdFileInfo");
    }
}

std::u16string CDxdFileInfo::GetFile(uint32_t index) const
{
    return index < m_files.size() ? m_files[index] : std::u16string();
}

std::u16string CDxdFileInfo::FindDependentFile(std::u16string_view extension) const
{
    for (const auto& file : m_dependent)
        if (HasFileExtension(file, extension))
            return file;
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
        for (const auto& file : info.GetDependentFiles()) {
            const size_t slash = file.rfind(u'\\');
            if (HasFileExtension(file, u".dxdc") && slash != std::u16string::npos)
                return file.substr(slash + 1);
        }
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
