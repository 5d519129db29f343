// The process's device descriptions: sources, stamp, cache file, build, customization import.
#include "core/description/CDXDSingleton.h"

#include <cstring>
#include <span>
#include <stdexcept>
#include <vector>

#include "core/config/CPreConfigInfo.h"
#include "core/description/CCriticalSection2.h"
#include "core/description/CDxdTree.h"
#include "core/description/CMyHash.h"
#include "core/description/DxdImage.h"
#include "core/util/CHandleOwner.h"
#include "core/util/FileHelpers.h"
#include "core/util/PrinterData.h"
#include "core/util/SpoolerInfo.h"
#include "core/util/TextConvert.h"
#include "platform/WinFile.h"
#include "platform/WinSpool.h"

namespace Qvpf {

namespace {

CCriticalSection2& DescriptionLock()
{
    static CCriticalSection2 lock;
    return lock;
}

// The hash of the customization's size and bytes; 0 when the printer has none.
uint32_t CustomizationHash(HANDLE printer)
{
    DWORD size = 0;
    const std::unique_ptr<BYTE[]> data = GetPrinterDataAlloc(printer, u"CustomizeInfo", size);
    if (data == nullptr)
        return 0;
    CMyHash hash;
    hash.AddDword(size);
    // The bytes count too: a new customization of the same size must change the stamp.
    for (DWORD i = 0; i < size; ++i)
        hash.AddByte(data[i]);
    return hash.Get();
}

// What tells descriptions apart: the driver (its section of the .cfg), the sources and the
// customization.
std::string IdentityOf(const CDxdFileInfo& info, const std::u16string& configPath,
                       uint32_t customization)
{
    std::u16string key = info.GetDriverName() + u'\n' + configPath;
    for (const std::u16string& file : info.GetFiles())
        key += u'\n' + file;
    return WideToUtf8(key) + '\n' + std::to_string(customization);
}

// The stamp of the description files, the .cfg file and the customization's hash.
uint32_t StampOf(const CDxdFileInfo& info, const std::u16string& configPath, uint32_t customization)
{
    std::vector<std::u16string> inputs = info.GetFiles();
    inputs.push_back(configPath);
    CMyHash stamp;
    for (const std::u16string& path : inputs) {
        CMyHash file;
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!path.empty() && GetFileFacts(path, data)) {
            const size_t slash = path.rfind(u'\\');
            const std::u16string name =
                slash == std::u16string::npos ? std::u16string() : path.substr(slash + 1);
            file.AddWString(name.c_str());
            file.AddDword(data.dwFileAttributes);
            file.AddDword(data.ftLastWriteTime.dwLowDateTime);
            file.AddDword(data.nFileSizeLow);
        }
        stamp.AddDword(file.Get());
    }
    if (customization != 0)
        stamp.AddDword(customization);
    return stamp.Get();
}

// The whole file read through one handle in a single read; the invalid image when it cannot be
// read or is no valid image. A cache names the libraries and programs the driver loads later, so
// one from a folder that anybody can write must be a plain file of this user or the
// administrators; the test and the read go through one handle, so both see the same file.
std::unique_ptr<DxdImage> ReadCacheFile(const std::u16string& path, bool othersCanWrite)
{
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | (othersCanWrite ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    const CFileHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       flags, nullptr));
    LARGE_INTEGER size{};
    if (!file || (othersCanWrite && !IsTrustedPlainFile(file.Get())) ||
        !GetFileSizeEx(file.Get(), &size) || size.QuadPart <= 0 || size.QuadPart >= 0x7FFFFFFF)
        return std::make_unique<DxdImage>();
    DxdBlock block(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!ReadFile(file.Get(), block.data(), static_cast<DWORD>(block.size()), &read, nullptr) ||
        read != block.size())
        return std::make_unique<DxdImage>();
    return std::make_unique<DxdImage>(std::move(block));
}

std::u16string FolderOf(const std::u16string& path)
{
    const size_t slash = path.rfind(u'\\');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

// Writes the image to a new file beside the target and renames it over the target, so that no
// reader ever sees a part-written cache. The last-write time of a replaced cache is kept.
bool WriteCacheFile(const std::u16string& path, const DxdImage& image)
{
    const std::u16string folder = FolderOf(path);
    if (folder.empty())
        return false;
    WIN32_FILE_ATTRIBUTE_DATA old{};
    const bool existed = GetFileFacts(path, old);
    WCHAR temp[MAX_PATH + 1] = {};
    if (GetTempFileNameW(folder.c_str(), u"DXC", 0, temp) == 0)
        return false;
    CFileHandle file(CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    bool ok = static_cast<bool>(file);
    if (ok) {
        const std::span<const std::byte> bytes = image.Bytes();
        DWORD written = 0;
        ok = WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                       nullptr) &&
             written == image.Header().totalSize;
        if (ok && existed)
            ok = SetFileTime(file.Get(), nullptr, nullptr, &old.ftLastWriteTime);
        // The close is part of the write: its failure fails the cache.
        ok = CloseHandle(file.Release()) && ok;
    }
    ok = ok && MoveFileExW(temp, path.c_str(), MOVEFILE_REPLACE_EXISTING);
    if (!ok)
        (void)DeleteFileW(temp);
    return ok;
}

// Deletes the fragment file however its merge ends.
class CFragmentFile
{
public:
    explicit CFragmentFile(std::u16string path) : m_path(std::move(path)) {}
    CFragmentFile(const CFragmentFile&) = delete;
    CFragmentFile& operator=(const CFragmentFile&) = delete;
    ~CFragmentFile() { (void)DeleteFileW(m_path.c_str()); }

private:
    std::u16string m_path;
};

} // namespace

struct CDXDSingleton::CHeld
{
    uint32_t stamp = 0;
    std::shared_ptr<CDeviceDescription_PlugIn_bin> description;
};

CDXDSingleton::CDXDSingleton() = default;

CDXDSingleton::~CDXDSingleton()
{
    CCriticalSectionLock lock(DescriptionLock());
    m_held.clear();
}

CDXDSingleton& CDXDSingleton::GetInstance()
{
    CCriticalSectionLock lock(DescriptionLock());
    static CDXDSingleton instance;
    return instance;
}

uint32_t CDXDSingleton::ComputeStamp(const CDxdFileInfo& info, const std::u16string& configPath)
{
    return StampOf(info, configPath, CustomizationHash(info.GetPrinter()));
}

// What Get and Reload learn of a printer's sources, each read once.
struct CDXDSingleton::CSources
{
    explicit CSources(HANDLE printer)
        : info(printer), configPath(info.FindDependentFile(u".cfg")),
          customization(CustomizationHash(printer)),
          stamp(StampOf(info, configPath, customization)),
          identity(IdentityOf(info, configPath, customization))
    {}

    const CDxdFileInfo info;
    const std::u16string configPath;
    const uint32_t customization;
    const uint32_t stamp;
    const std::string identity;
};

std::shared_ptr<CDeviceDescription_PlugIn_bin> CDXDSingleton::Get(HANDLE printer,
                                                                  EDescriptionSource* source)
{
    CCriticalSectionLock lock(DescriptionLock());
    m_printer = printer;
    const CSources sources(printer);
    std::unique_ptr<CHeld>& held = m_held[sources.identity];
    if (held && held->stamp == sources.stamp) {
        if (source != nullptr)
            *source = EDescriptionSource::Held;
        return held->description;
    }
    EDescriptionSource from = EDescriptionSource::Built;
    auto description = Build(sources.info, sources.configPath, sources.stamp, from);
    held = std::make_unique<CHeld>(CHeld{sources.stamp, description});
    if (source != nullptr)
        *source = from;
    return description;
}

bool CDXDSingleton::Reload(HANDLE printer, EDescriptionSource* source)
{
    CCriticalSectionLock lock(DescriptionLock());
    m_printer = printer;
    const CSources sources(printer);
    EDescriptionSource from = EDescriptionSource::Built;
    auto description = Build(sources.info, sources.configPath, sources.stamp, from);
    m_held[sources.identity] =
        std::make_unique<CHeld>(CHeld{sources.stamp, std::move(description)});
    if (source != nullptr)
        *source = from;
    return true;
}

std::shared_ptr<CDeviceDescription_PlugIn_bin>
CDXDSingleton::Build(const CDxdFileInfo& info, const std::u16string& configPath, uint32_t stamp,
                     EDescriptionSource& source)
{
    std::unique_ptr<DxdImage> image;
    for (uint32_t location = 0; location < info.GetCacheLocationCount() && !image; ++location) {
        std::unique_ptr<DxdImage> cached = ReadCacheFile(
            info.GetCachePath(location), location == CDxdFileInfo::kTempFolderLocation);
        if (cached->HasTables() && cached->Header().stamp == stamp) {
            image = std::move(cached);
            source = location == CDxdFileInfo::kDriverFolderLocation
                         ? EDescriptionSource::DriverFolderCache
                         : EDescriptionSource::TempFolderCache;
        }
    }

    if (!image) {
        // Later merges win: the description files in order, the customization, the presets.
        CDxdTree tree(info.GetFile(0));
        for (uint32_t i = 1; i < info.GetCount(); ++i)
            tree.Load(info.GetFile(i));
        DWORD size = 0;
        if (const std::unique_ptr<BYTE[]> customization =
                GetPrinterDataAlloc(info.GetPrinter(), u"CustomizeInfo", size))
            tree.LoadBuffer(std::as_bytes(std::span(customization.get(), size)));
        const CPreConfigInfo presets(info.GetPrinter(), configPath.empty() ? nullptr : &configPath);
        std::u16string fragment;
        if (presets.WriteDxdFragment(fragment)) {
            const CFragmentFile remove(fragment);
            tree.Load(fragment);
        }
        image = BuildDxdImage(tree);
        // A cache that cannot be written is no error: the next process builds again.
        (void)WriteCache(info, *image, stamp);
        source = EDescriptionSource::Built;
    }

    auto description = std::make_shared<CDeviceDescription_PlugIn_bin>(std::move(image));
    description->SetBaseDirectory(info.GetFile(0));
    description->SetStamp(static_cast<int32_t>(stamp));
    return description;
}

bool CDXDSingleton::WriteCache(const CDxdFileInfo& info, DxdImage& image, uint32_t stamp)
{
    image.SetStamp(stamp);
    image.SetMagic(kDxdMagicCache);
    for (uint32_t location = 0; location < info.GetCacheLocationCount(); ++location)
        if (WriteCacheFile(info.GetCachePath(location), image))
            return true;
    return false;
}

bool IsValidPdctId(const char* value)
{
    if (value == nullptr || std::strlen(value) != 36)
        return false;
    for (size_t i = 0; i < 36; ++i) {
        const char c = value[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (dash ? c != '-' : !hex)
            return false;
    }
    return true;
}

int32_t CDXDSingleton::ImportCustomization(HANDLE printer, const std::u16string& path,
                                           std::map<std::string, std::string>& defaults)
{
    if (printer == nullptr)
        return kImportFailed;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileFacts(path, data))
        return kImportFileMissing;

    const CDxdTree tree(path);
    const CDeviceDescription_PlugIn_bin description(BuildDxdImage(tree));
    const char* pdctId = nullptr;
    if (FAILED(description.GetValueOf(nullptr, &pdctId, nullptr, "*PDCTID:", 0)) ||
        !IsValidPdctId(pdctId))
        return kImportBadPdctId;

    std::vector<DxdNodeRef> features;
    (void)description.FindNodes(nullptr, "*Feature:", features);
    for (const DxdNodeRef& feature : features) {
        const char* customized = nullptr;
        const char* name = description.GetNodeValue(&feature);
        if (name != nullptr && SUCCEEDED(description.GetValueOf(&feature, &customized, nullptr,
                                                                "*CustomizedDefault:", 0)))
            defaults[name] = customized;
    }

    DWORD size = 0;
    if (!SerializeDxdImage(description.GetImage(), nullptr, &size))
        return kImportFailed;
    std::vector<BYTE> buffer(size);
    if (!SerializeDxdImage(description.GetImage(), buffer.data(), &size))
        return kImportFailed;
    // Writing printer data needs full access, whatever the caller's handle allows.
    const CPrinterHandle full = OpenPrinterWithFullAccess(printer);
    if (!full)
        return kImportFailed;
    return SetPrinterDataBinaryTop(full.Get(), u"CustomizeInfo", buffer) ? kImportStored
                                                                         : kImportFailed;
}

std::u16string GetDriverRegistryKey(HANDLE printer)
{
    return DriverRegistryKeyOf(CDXDSingleton::GetInstance().Get(printer).get());
}

std::u16string DriverRegistryKeyOf(const CDeviceDescription_PlugIn* description)
{
    const char* subKey = nullptr;
    if (description != nullptr &&
        SUCCEEDED(description->GetValueOf(nullptr, &subKey, nullptr, "*RegSubKey:", 0)) &&
        subKey != nullptr)
        return u"Software\\" + Utf8ToWide(subKey);
    return u"Software\\Undefined\\Print Driver Data";
}

} // namespace Qvpf
