// The log-enabler file's name, location and keys.
#include "core/config/LogEnabler.h"

#include <array>
#include <cstddef>
#include <span>

#include "core/config/internal/EnablerFile.h"
#include "core/config/internal/LogState.h"
#include "core/util/CHandleOwner.h"
#include "core/util/FileHelpers.h"
#include "core/util/HexText.h"
#include "core/util/NumberText.h"
#include "core/util/PrinterData.h"
#include "core/util/SpoolerInfo.h"
#include "core/util/TextConvert.h"
#include "platform/WinCrypt.h"
#include "platform/WinFile.h"
#include "platform/WinIni.h"

namespace Qvpf {

namespace {

constexpr char16_t kNameValue[] = u"LogEnablerFileName";
constexpr char16_t kSection[] = u"LOG_ENABLER";
// Paths and key values are at most 260 characters.
constexpr DWORD kMaxText = MAX_PATH + 1;

class CCryptProvider
{
public:
    CCryptProvider()
    {
        if (!CryptAcquireContextW(&m_provider, nullptr, nullptr, PROV_RSA_FULL,
                                  CRYPT_VERIFYCONTEXT))
            m_provider = 0;
    }
    ~CCryptProvider()
    {
        if (m_provider != 0)
            (void)CryptReleaseContext(m_provider, 0);
    }
    CCryptProvider(const CCryptProvider&) = delete;
    CCryptProvider& operator=(const CCryptProvider&) = delete;
    [[nodiscard]] HCRYPTPROV Get() const { return m_provider; }

private:
    HCRYPTPROV m_provider = 0;
};

class CCryptHash
{
public:
    explicit CCryptHash(HCRYPTPROV provider)
    {
        if (provider == 0 || !CryptCreateHash(provider, CALG_MD5, 0, 0, &m_hash))
            m_hash = 0;
    }
    ~CCryptHash()
    {
        if (m_hash != 0)
            (void)CryptDestroyHash(m_hash);
    }
    CCryptHash(const CCryptHash&) = delete;
    CCryptHash& operator=(const CCryptHash&) = delete;
    [[nodiscard]] HCRYPTHASH Get() const { return m_hash; }

private:
    HCRYPTHASH m_hash = 0;
};

std::u16string ReadKey(const std::u16string& path, const char16_t* key, const char16_t* fallback)
{
    WCHAR buffer[kMaxText] = {};
    (void)GetPrivateProfileStringW(kSection, key, fallback, buffer, kMaxText, path.c_str());
    return buffer;
}

// The stored name, or a new one computed from the driver name and stored; empty when neither.
std::u16string EnablerName(HANDLE printer)
{
    std::u16string name;
    if (GetPrinterDataString(printer, u"", kNameValue, name))
        return name;
    std::string hex;
    // A failed digest would name every printer's enabler "000...0": store nothing instead.
    if (!Md5HexString(WideToUtf8(Rot47Wide(GetPrinterDriverName(printer))), hex))
        return {};
    if (!SetPrinterDataString(printer, u"", kNameValue, Utf8ToWide(hex)) ||
        !GetPrinterDataString(printer, u"", kNameValue, name))
        return {};
    return name;
}

} // namespace

CFileHandle OpenTrustedEnabler(const std::u16string& path, DWORD share)
{
    if (path.empty())
        return CFileHandle();
    // The temporary folder may be one that every user can write (the spooler's): a file there
    // decides where this process writes, so only a plain file of ours or the administrators'
    // counts. The handle is opened on a link itself, never on its target.
    CFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file || !IsTrustedPlainFile(file.Get()))
        return CFileHandle();
    return file;
}

std::u16string Rot47Wide(std::u16string text)
{
    for (char16_t& c : text)
        if (c >= 33 && c <= 126)
            c = static_cast<char16_t>(33 + (c + 14) % 94);
    return text;
}

bool Md5HexString(const std::string& text, std::string& hex)
{
    hex.assign(32, '0');
    const CCryptProvider provider;
    const CCryptHash hash(provider.Get());
    std::array<BYTE, 16> digest{};
    DWORD size = static_cast<DWORD>(digest.size());
    if (hash.Get() == 0 ||
        !CryptHashData(hash.Get(), reinterpret_cast<const BYTE*>(text.data()),
                       static_cast<DWORD>(text.size()), 0) ||
        !CryptGetHashParam(hash.Get(), HP_HASHVAL, digest.data(), &size, 0) ||
        size != digest.size())
        return false;
    hex = BytesToHex(std::as_bytes(std::span(digest)));
    return true;
}

uint32_t ParseLogFlags(const std::string& text)
{
    return StringToULong(text);
}

bool RunLogEnabler(HANDLE printer, std::u16string& destinationFolder, uint32_t& flags,
                   int32_t& expiryTime, std::u16string& enablerPath)
{
    destinationFolder.clear();
    flags = 0;
    expiryTime = 0;
    enablerPath.clear();
    const std::u16string name = EnablerName(printer);
    if (name.empty())
        return true;
    std::u16string folder;
    if (!GetTempFolderPath(folder))
        folder.clear();
    const std::u16string path = folder + name + u".cfg";
    if (path.size() >= kMaxText)
        return true;
    enablerPath = path;

    // Held without write sharing while the keys are read, so that the file tested is the file
    // read.
    const CFileHandle held = OpenTrustedEnabler(path, FILE_SHARE_READ);
    if (!held)
        return true;
    destinationFolder = ReadKey(path, u"DEST_DIR", u"");
    flags = ParseLogFlags(WideToUtf8(ReadKey(path, u"FLAG", u"0")));
    // Above 2147483647 the time turns negative and never counts as valid.
    expiryTime =
        static_cast<int32_t>(StringToULong(WideToUtf8(ReadKey(path, u"EXPIRE_DATE", u"0"))));
    return true;
}

void SetLogEnablerSettings(const std::u16string& destinationFolder, uint32_t flags,
                           int32_t expiryTime, const std::u16string& enablerPath)
{
    CLogState& state = LogState();
    const std::lock_guard lock(state.lock);
    state.destinationFolder = destinationFolder;
    state.flags = flags;
    state.expiryTime = expiryTime;
    state.enablerPath = enablerPath;
}

} // namespace Qvpf
