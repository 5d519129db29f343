// The DEVMODE handler: size, defaults, conversion and merge of the private part, and the
// DEVMODE-emulation rules of the rendering side's merge.
#include "core/devmode/CDevmodeHandler.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/config/CLog.h"
#include "core/description/CDXDSingleton.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "core/model/CDMLiteAccess.h"
#include "core/model/CDeviceModel_PlugIn.h"
#include "core/storage/CPreservation_Devmode.h"
#include "core/util/CHandleOwner.h"
#include "core/util/CQvFile.h"
#include "core/util/CoreDriverKind.h"
#include "core/util/DeviceCodes.h"
#include "core/util/FileHelpers.h"
#include "core/util/NumberText.h"
#include "core/util/SpoolerInfo.h"
#include "platform/WinFile.h"
#include "platform/WinReg.h"
#include "platform/WinSpool.h"

namespace Qvpf {

namespace {

// Sizes, creates, converts and merges the private part of a DEVMODE and keeps one default image of
// it per handler. That image comes from the handler's cache, else from the printer's stored value,
// else from the .dxdm file, and a stored or file image must pass a check against the size the
// layout needs. A merge converts the incoming part, writes a header of the current size and, for
// the Unidrv core, settles the paper fields. ApplyDmeRules is a separate step that adjusts the
// output DEVMODE and its settings. Description, layout, rules and settings access are made on
// first use and then kept.
constexpr WCHAR kDriverDataKey[] = u"PrinterDriverData";
constexpr WCHAR kDefaultImageValue[] = u"Default OEM DevMode";
// The writer's spelling; printer-data names ignore letter case, so both name one value.
constexpr WCHAR kDefaultImageValueWritten[] = u"Default OEM Devmode";

// A public DEVMODE field may be touched only when dmSize reaches past it.
bool HoldsBytes(const DEVMODEW* devmode, size_t end)
{
    // For dmYResolution the end is 98, so a DEVMODE with a dmSize of 96 stops before the field and
    // is left alone.
    return devmode != nullptr && devmode->dmSize >= end;
}
#define QVPF_HOLDS(devmode, field)                                                                 \
    HoldsBytes(devmode, offsetof(DEVMODEW, field) + sizeof(DEVMODEW::field))

constexpr int32_t kPaperMatchTolerance = 10;   // tenths of a millimetre
constexpr size_t kMinimumPaperFieldsSize = 84; // through dmPaperWidth
static_assert(offsetof(DEVMODEW, dmPaperWidth) + sizeof(SHORT) == kMinimumPaperFieldsSize);

// Rounds up to a multiple of four: 13 gives 16 and 16 stays 16. The sum is made in 64 bits so that
// it cannot wrap before the cast.
uint32_t RoundUp4(uint64_t value)
{
    return static_cast<uint32_t>((value + 3) & ~uint64_t{3});
}

// The limit itself still matches: 2100 and 2110 agree, 2100 and 2111 do not.
bool Within(int32_t a, int32_t b)
{
    return a - b <= kPaperMatchTolerance && b - a <= kPaperMatchTolerance;
}

// The private part's storage class laid out for its size alone: the handler reads no value, so
// it makes no accessors (the settings containers make their own). Its layout is the containers'
// own, and shared with theirs.
class CPartLayout final : public CPreservation_Devmode
{
public:
    void CreateAccessors(std::span<const FeatureLayoutRecord> /*records*/) override {}
    [[nodiscard]] std::type_index LayoutClass() const override
    {
        return typeid(CPreservation_Devmode);
    }
};

} // namespace

// The description may be null; Description() then looks it up by the printer when it is first
// needed.
CDevmodeHandler::CDevmodeHandler(HANDLE printer, int32_t callerKind,
                                 std::shared_ptr<const CDeviceDescription_PlugIn> description)
    : m_printer(printer), m_description(std::move(description)), m_callerKind(callerKind)
{
    // Keeps the first printer's .cfg file as the process's configuration file and runs the log
    // enabler once per process.
    StartDebugLog(printer);
}

const DmeRules* CDevmodeHandler::Rules()
{
    // Read on first use: most handlers (a size query, the defaults) never apply the rules, and
    // parsing the .cfg file for each of them was most of their cost.
    if (!m_rulesTried) {
        // Set before the search, so a missing or unreadable file is not looked for again by this
        // handler.
        m_rulesTried = true;
        const std::u16string config = FindDependentFile(m_printer, u".cfg");
        if (!config.empty())
            m_rules = LoadDmeRules(config.c_str(), 0);
    }
    // Null both when no .cfg file was found and when loading it gave no rules.
    return m_rules.get();
}

CDevmodeHandler::~CDevmodeHandler() = default;

const CDeviceDescription_PlugIn* CDevmodeHandler::Description()
{
    if (!m_description && !m_descriptionTried) {
        // One attempt per handler: after a failure later calls return null at once.
        m_descriptionTried = true;
        try {
            m_description = CDXDSingleton::GetInstance().Get(m_printer);
        } catch (const std::invalid_argument&) {
            // A refused description is treated like a missing one, so callers need only a null
            // test.
            m_description = nullptr;
        }
    }
    return m_description.get();
}

bool CDevmodeHandler::EnsureStorage()
{
    // Once an attempt was made its outcome stands, good or bad.
    if (m_storageReady || m_storageTried)
        return m_storageReady;
    const CDeviceDescription_PlugIn* description = Description();
    if (description == nullptr)
        return false;
    // Set only when there is a description, and before Initialize, so a layout that throws is not
    // tried a second time.
    m_storageTried = true;
    m_storage = std::make_unique<CPartLayout>();
    try {
        m_storageReady =
            m_storage->Initialize(description, m_printer, "OEMDM_MUST", nullptr, nullptr, false);
    } catch (const std::invalid_argument& error) {
        // A layout no private part can record: the description is refused, and so is every
        // stored image.
        CLog log;
        log << "CDevmodeHandler: the description is refused: " << error.what() << "\n";
    }
    // An exception skips the assignment above and leaves the flag false, so both kinds of failure
    // end here and no half-initialized storage is kept.
    if (!m_storageReady)
        m_storage.reset();
    return m_storageReady;
}

// The size of a whole private part, header and settings, rounded up to four bytes; 0 means that no
// layout could be made, which callers must tell from a real size.
uint32_t CDevmodeHandler::LayoutPartSize()
{
    if (!EnsureStorage())
        return 0;
    return RoundUp4(uint64_t{kPrivatePartHeaderSize} + m_storage->GetLayoutSize());
}

// The span points into the handler's own buffer, so the next read of a default image overwrites
// what it shows.
std::span<const BYTE> CDevmodeHandler::CachedImage() const
{
    if (!m_cacheValid || !m_cache)
        return {};
    return {m_cache->data(), m_cacheBytes};
}

void CDevmodeHandler::EnsureCache()
{
    // Left uncleared: only bytes written by a read or a copy are looked at, and untouched pages
    // of the room cost nothing.
    if (!m_cache)
        m_cache = std::make_unique_for_overwrite<std::array<BYTE, kDefaultImageCapacity>>();
}

std::span<const BYTE> CDevmodeHandler::ReadStoredDefaults()
{
    EnsureCache();
    // The read overwrites the cached image: it is valid again only if this one is accepted.
    m_cacheValid = false;
    DWORD type = 0;
    DWORD needed = 0;
    const DWORD status = GetPrinterDataExW(m_printer, kDriverDataKey, kDefaultImageValue, &type,
                                           m_cache->data(), kDefaultImageCapacity, &needed);
    // The status is tested first, since the buffer holds a whole value only after success. The
    // layout size goes into the check so that an image made for another layout is turned down.
    if (status != ERROR_SUCCESS || needed > kDefaultImageCapacity ||
        !IsUsableDefaultImage({m_cache->data(), needed}, LayoutPartSize()))
        return {};
    m_cacheValid = true;
    // The length comes from the image's own first four bytes, not from the count read: 00 04 00 00
    // makes it 1024 bytes.
    m_cacheBytes = PeekU32LE(m_cache->data());
    return CachedImage();
}

std::span<const BYTE> CDevmodeHandler::ReadDefaultsFile()
{
    const std::u16string path = FindDependentFile(m_printer, u".dxdm");
    if (path.empty())
        return {};
    CQvFile file;
    if (!file.Open(path, CQvFile::kModeRead))
        return {};
    EnsureCache();
    // Cleared only now, because the returns above have not touched the buffer.
    m_cacheValid = false;
    // Reads no more than the buffer holds, so the check below sees at most that much of a longer
    // file.
    const uint32_t read = file.Read(std::as_writable_bytes(std::span(*m_cache)));
    if (!IsUsableDefaultImage({m_cache->data(), read}, LayoutPartSize()))
        return {};
    m_cacheValid = true;
    m_cacheBytes = PeekU32LE(m_cache->data());
    return CachedImage();
}

std::span<const BYTE> CDevmodeHandler::LookUpDefaultImage()
{
    // A valid cached image wins without a look at the printer, even if the stored value has
    // changed since.
    if (m_cacheValid)
        return CachedImage();
    if (const std::span<const BYTE> stored = ReadStoredDefaults(); !stored.empty())
        return stored;
    // The file is the last resort; an empty result means that no default image exists and one has
    // to be created.
    return ReadDefaultsFile();
}

uint32_t CDevmodeHandler::GetDevmodeSize()
{
    // A stored image is accepted only at the size the layout needs, so both answer alike.
    const uint32_t size = LayoutPartSize();
    // Without a layout the part is a bare header, so the answer is not 0.
    return size != 0 ? size : kPrivatePartHeaderSize;
}

bool CDevmodeHandler::IsRegionStale(const PrivatePartHeader& image) const
{
    // The image records the region as a byte of 0 or 1, so the current answer is brought to the
    // same form before comparing.
    if (image.letterRegion == static_cast<uint8_t>(IsLetterPaperCountry()))
        return false;
    // Only a user who may store new defaults has them remade.
    return static_cast<bool>(OpenPrinterWithFullAccess(m_printer));
}

// Copies an existing default image and creates none: E_FAIL when there is none or its region is
// stale, E_OUTOFMEMORY when the buffer is too small.
HRESULT CDevmodeHandler::GetDefaultDevmode(OEMDMPARAM* param, bool regionCheck)
{
    if (param == nullptr)
        return E_FAIL;
    const std::span<const BYTE> image = LookUpDefaultImage();
    PrivatePartHeader header;
    if (image.empty() || !ReadPartHeader(image, header))
        return E_FAIL;
    // Only an image with its first-merge byte set can be refused for its region. The byte is
    // tested first, which spares opening the printer for the others.
    if (regionCheck && header.firstMerge != 0 && IsRegionStale(header))
        return E_FAIL;
    // The size is tested before the pointer, so a buffer that is too small gives E_OUTOFMEMORY
    // even with a null output.
    if (param->cbBufSize < image.size())
        return E_OUTOFMEMORY;
    if (param->pOEMDMOut == nullptr)
        return E_FAIL;
    std::memcpy(param->pOEMDMOut, image.data(), image.size());
    return S_OK;
}

// Sets every feature that has a text default to that default, one feature per call, inside the
// combined DEVMODE. A feature without a usable default keeps what the DEVMODE holds.
void CDevmodeHandler::ApplyDefaultOptions(IDeviceModelMgr& manager, DEVMODEW* combined,
                                          DWORD combinedSize)
{
    std::vector<std::string> features;
    if (manager.GetFeatureNames(features) != S_OK)
        return;
    for (const std::string& feature : features) {
        std::vector<std::string> dataType;
        // Skips features of raw bytes, which have no option to choose. The type must be followed
        // by a further value: "BYTE" with "64" is skipped, "BYTE" alone is not.
        if (manager.GetFeatureAttribute(feature, "*DataType:", dataType) == S_OK &&
            dataType.size() > 1 && dataType.front() == "BYTE")
            continue;
        DWORD type = 0;
        const BYTE* data = nullptr;
        DWORD size = 0;
        if (FAILED(manager.GetFeatureAttributeRaw(feature.c_str(), "DefaultOption", &type, &data,
                                                  &size)) ||
            type != kADT_ASCII || data == nullptr)
            continue;
        const auto* text = reinterpret_cast<const char*>(data);
        // Stops at the first zero byte, or at `size` when the data has no terminator.
        const std::string option(text, strnlen(text, size));
        // The pair only borrows both texts, so they must outlive the call below.
        const PRINT_FEATURE_OPTION pair{feature.c_str(), option.c_str()};
        // The results are not looked at, so one feature that cannot be set does not keep the rest
        // from their defaults.
        DWORD written = 0;
        DWORD result = 0;
        (void)manager.SetCurrentOptionEx(combined, combinedSize, FALSE, &pair, 1, &written,
                                         &result);
    }
}

// Builds the default part in three steps: a fresh header, the feature defaults set through the
// manager on a combined copy, then the finished part copied back, cached and offered to both
// stores.
HRESULT CDevmodeHandler::CreateDefaultDevmode(OEMDMPARAM* param, IDeviceModelMgr* manager)
{
    if (param == nullptr)
        return E_FAIL;
    const uint32_t size = GetDevmodeSize();
    if (param->cbBufSize < size)
        return E_OUTOFMEMORY;
    if (param->pOEMDMOut == nullptr)
        return E_FAIL;
    // Covers just the part, even when the caller's buffer is larger.
    const SettingsBlob out(static_cast<BYTE*>(param->pOEMDMOut), size);
    (void)WritePartHeader(out, size);
    uint32_t modelId = 0;
    std::string modelText;
    // All three must hold: a manager, the entry, and a text that is a number. Otherwise a null
    // model id is handed on.
    const bool hasModelId = manager != nullptr &&
                            manager->GetDescriptionValue("*ModelID:", modelText) == S_OK &&
                            ParseUIntAutoBase(modelText, modelId);
    (void)WriteModelIdAndFlags(out, hasModelId ? &modelId : nullptr,
                               static_cast<uint8_t>(IsLetterPaperCountry()));

    // The manager writes the defaults into a whole DEVMODE: the core's public part and block
    // with the new part behind them.
    const DEVMODEW* in = param->pPublicDMIn;
    // dmDriverExtra is a 16-bit field, so the core's block and the part together must fit in
    // 0xFFFF: 0xF000 + 0x1000 is refused. A failure here comes after the header was written to the
    // output, but before the cache or the stores are touched.
    if (in == nullptr || in->dmSize < kMinimumPublicDevmodeSize ||
        size_t{in->dmDriverExtra} + size > 0xFFFF || manager == nullptr || !EnsureStorage())
        return E_FAIL;
    // The caller must supply dmSize plus dmDriverExtra readable bytes, since the core's block is
    // copied along with the public part.
    const size_t publicBytes = size_t{in->dmSize} + in->dmDriverExtra;
    std::vector<BYTE> combined(publicBytes + size);
    std::memcpy(combined.data(), in, publicBytes);
    std::memcpy(combined.data() + publicBytes, out.data(), size);
    auto* whole = reinterpret_cast<DEVMODEW*>(combined.data());
    // The copy must count the new part as driver extra, or its last bytes would lie outside the
    // DEVMODE by its own sizes.
    whole->dmDriverExtra = static_cast<WORD>(in->dmDriverExtra + size);
    ApplyDefaultOptions(*manager, whole, static_cast<DWORD>(combined.size()));

    // Only the private part is taken back; what the manager changed in the public part or the
    // core's block is dropped with the copy.
    std::memcpy(out.data(), combined.data() + publicBytes, size);
    EnsureCache();
    // An image larger than the cache is still returned and offered to the stores, just not cached.
    if (size <= kDefaultImageCapacity) {
        std::memcpy(m_cache->data(), out.data(), size);
        m_cacheBytes = size;
        m_cacheValid = true;
    }
    // Either store may refuse us (no right to change printer data, a read-only file); the
    // defaults are still returned and cached.
    (void)WriteStoredDefaults(out);
    (void)WriteDefaultsFile(out);
    return S_OK;
}

// Stores as many bytes as the part's header claims, not the whole span.
bool CDevmodeHandler::WriteStoredDefaults(std::span<const BYTE> part)
{
    PrivatePartHeader header;
    // The claimed size becomes the byte count of the write, so it must not exceed the bytes at
    // hand.
    if (!ReadPartHeader(part, header) || header.size > part.size())
        return false;
    // The handler's own handle may lack the right to change printer data, so a second one with
    // full access is opened for this write.
    const CPrinterHandle full = OpenPrinterWithFullAccess(m_printer);
    if (!full)
        return false;
    return SetPrinterDataExW(full.Get(), kDriverDataKey, kDefaultImageValueWritten, REG_BINARY,
                             const_cast<BYTE*>(part.data()), header.size) == ERROR_SUCCESS;
}

bool CDevmodeHandler::WriteDefaultsFile(std::span<const BYTE> part)
{
    PrivatePartHeader header;
    if (!ReadPartHeader(part, header) || header.size > part.size())
        return false;
    const std::u16string path = FindDependentFile(m_printer, u".dxdm");
    if (path.empty())
        return false;
    // Rewriting the file keeps its time stamp.
    FILETIME lastWrite{};
    bool hadTime = false;
    {
        CFileHandle existing(CreateFileW(path.c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
        // The time has to be read before the file is opened for writing, because CREATE_ALWAYS
        // empties it. The scope closes this handle first.
        hadTime = existing && GetFileTime(existing.Get(), nullptr, nullptr, &lastWrite);
    }
    CFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    DWORD written = 0;
    // A write that stores fewer bytes than asked counts as a failure.
    const bool ok = WriteFile(file.Get(), part.data(), header.size, &written, nullptr) &&
                    written == header.size;
    if (hadTime)
        (void)SetFileTime(file.Get(), nullptr, nullptr, &lastWrite);
    return ok;
}

// Makes sure the printer holds a usable image, copying it from the .dxdm file when needed; false
// when there is no usable file or the printer data cannot be written.
bool CDevmodeHandler::EnsureStoredDefaults()
{
    if (!ReadStoredDefaults().empty())
        return true;
    // This read reuses the cache buffer, and the span stays good for the write that follows
    // because nothing reads into the buffer in between.
    const std::span<const BYTE> file = ReadDefaultsFile();
    return !file.empty() && WriteStoredDefaults(file);
}

size_t CDevmodeHandler::InputPartBytes(const OEMDMPARAM& param)
{
    if (param.pOEMDMIn == nullptr)
        return 0;
    // The core keeps the part inside the input DEVMODE's driver extra; only there do we know
    // where its memory ends. Elsewhere it is as large as the part the core asked us to size.
    const DEVMODEW* in = param.pPublicDMIn;
    if (in != nullptr) {
        const auto start = reinterpret_cast<uintptr_t>(in);
        const uintptr_t end = start + in->dmSize + in->dmDriverExtra;
        const auto part = reinterpret_cast<uintptr_t>(param.pOEMDMIn);
        // With dmSize 220, 1000 bytes of extra and the part at offset 820, this gives 1220 - 820 =
        // 400. A part that starts right at the end has 0 bytes.
        if (part >= start && part <= end)
            return end - part;
    }
    return param.cbBufSize;
}

// Carries the settings of an input part into the output. False means only that the input's size2
// cannot be right; true may also mean that nothing was copied and the output keeps its own values.
bool CDevmodeHandler::MoveOlderPart(std::span<const BYTE> input, const PrivatePartHeader& in,
                                    SettingsBlob output, const PrivatePartHeader& out)
{
    constexpr uint32_t kVersion60 = 0x60000000;
    constexpr uint32_t kVersion65 = 0x65000000;
    const uint32_t version = in.EffectiveVersion();
    // Versions below 0x60000000 are not carried over, and from 0x65000000 on the model ids must
    // agree as well.
    if (version < kVersion60 || (version >= kVersion65 && in.modelId != out.modelId))
        return true;
    // Size2 is the application's word: the bytes must be there.
    if (in.size2 < kPrivatePartHeaderSize || in.size2 > input.size())
        return false;
    // From 0x65000000 on the bytes keep their offset. For 0x60000000 up to there, the bytes that
    // start at the input's model-id offset go to the output's first-merge offset.
    const size_t target = version >= kVersion65 ? kPartModelIdOffset : kPartFirstMergeOffset;
    const size_t length = in.size2 - kPartModelIdOffset;
    // An input larger than the output's own part is not cut to fit but left out. The last test is
    // for the shifted copy; an unshifted one ends exactly at size2. memmove allows the two buffers
    // to overlap.
    if (out.size >= in.size2 && out.size <= output.size() && target + length <= out.size)
        std::memmove(output.data() + target, input.data() + kPartModelIdOffset, length);
    return true;
}

// Brings the input part into the output by one of four ways: too short fails, none or a foreign
// one gives a fresh header, a very old one passes on two bytes, and the rest goes to
// MoveOlderPart.
HRESULT CDevmodeHandler::ConvertDevmode(OEMDMPARAM* param)
{
    if (param == nullptr || param->pOEMDMOut == nullptr ||
        param->cbBufSize < kPrivatePartHeaderSize)
        return E_FAIL;
    const SettingsBlob output(static_cast<BYTE*>(param->pOEMDMOut), param->cbBufSize);
    // Read before anything is written: the signature already in the output decides whether the
    // input counts as foreign.
    PrivatePartHeader out;
    (void)ReadPartHeader(output, out);

    HRESULT status = S_OK;
    const size_t inputBytes = InputPartBytes(*param);
    PrivatePartHeader in;
    const std::span<const BYTE> input(static_cast<const BYTE*>(param->pOEMDMIn), inputBytes);
    if (param->pOEMDMIn != nullptr && !ReadPartHeader(input, in)) {
        status = E_FAIL; // too short to be any part
    } else if (param->pOEMDMIn == nullptr || in.signature != out.signature) {
        // Nothing of a foreign part is taken.
        const uint32_t size = GetDevmodeSize();
        // Both writes need the full size, so a smaller buffer is left as it was.
        if (size > output.size())
            status = E_OUTOFMEMORY;
        else {
            (void)WritePartHeader(output, size);
            (void)WriteModelIdAndFlags(output, nullptr,
                                       static_cast<uint8_t>(IsLetterPaperCountry()));
        }
    } else if (in.EffectiveVersion() < 0x10000000) {
        // From versions below 0x10000000 only these two bytes are taken; all other settings stay
        // as the output has them.
        output[kPartFirstMergeOffset] = in.firstMerge;
        output[kPartLetterRegionOffset] = in.letterRegion;
    } else if (!MoveOlderPart(input, in, output, out)) {
        status = E_FAIL;
    }

    // This runs whatever the status above. A negative print quality is a DMRES level, not a number
    // of dots: -4 with a dmYResolution of 600 becomes 600.
    DEVMODEW* publicOut = param->pPublicDMOut;
    if (QVPF_HOLDS(publicOut, dmYResolution) && publicOut->dmPrintQuality < 0 &&
        publicOut->dmYResolution > 0)
        publicOut->dmPrintQuality = publicOut->dmYResolution;
    return status;
}

HRESULT CDevmodeHandler::MergeDevmode(OEMDMPARAM* param)
{
    // Every failure of the conversion, the lack of room too, is reported as E_FAIL.
    if (param == nullptr || FAILED(ConvertDevmode(param)))
        return E_FAIL;
    const uint32_t size = GetDevmodeSize();
    if (size > param->cbBufSize)
        return E_FAIL;
    // Written after the conversion, so that the part leaves with a header for the size the current
    // layout needs.
    const SettingsBlob output(static_cast<BYTE*>(param->pOEMDMOut), param->cbBufSize);
    (void)WritePartHeader(output, size);
    // The paper and N-up steps below are for the Unidrv core alone.
    if (IsPostScriptCore() != kUnidrvCore)
        return S_OK;
    const size_t inputBytes = InputPartBytes(*param);
    // Without an input part the span is empty, and the paper step then returns without a change.
    ApplyChangePaperInfoHandling(*param, SettingsBlob(static_cast<BYTE*>(param->pOEMDMIn),
                                                      param->pOEMDMIn ? inputBytes : 0));
    // Clearing the bit marks dmNup as not set in the merged DEVMODE; the field itself keeps its
    // value.
    if (QVPF_HOLDS(param->pPublicDMOut, dmFields))
        param->pPublicDMOut->dmFields &= ~DWORD{DM_NUP};
    return S_OK;
}

// Returns the one settings reader of this handler, aimed at the given DEVMODE and part; null
// without a description. The core helper and withUserExternal count only in the call that creates
// it.
CDMLiteAccess* CDevmodeHandler::PointLightAccess(DEVMODEW* publicDevmode, SettingsBlob privatePart,
                                                 IPrintCoreHelper* coreHelper,
                                                 bool withUserExternal)
{
    if (!m_light) {
        const CDeviceDescription_PlugIn* description = Description();
        if (description == nullptr)
            return nullptr;
        m_light = std::make_unique<CDMLiteAccess>(description, m_printer, publicDevmode,
                                                  privatePart, coreHelper);
        (void)m_light->Load(withUserExternal);
        return m_light.get();
    }
    // The buffers belong to the caller and can differ from call to call, so a kept reader must be
    // aimed anew before use.
    m_light->SetPublicDevmode(publicDevmode);
    m_light->SetPrivatePart(privatePart);
    return m_light.get();
}

// Gives a form's size in tenths of a millimetre, shorter side as the width; false leaves both
// outputs untouched.
bool CDevmodeHandler::GetFormSizeByIndex(int32_t index, int32_t& width, int32_t& height)
{
    // The index counts from 1, as dmPaperSize does, so 0 and negative values name no form.
    if (index < 1)
        return false;
    DWORD needed = 0;
    DWORD count = 0;
    (void)EnumFormsW(m_printer, 1, nullptr, 0, &needed, &count);
    // The call above has no buffer and serves only to learn the size needed.
    if (needed == 0)
        return false;
    std::vector<BYTE> buffer(needed);
    if (!EnumFormsW(m_printer, 1, buffer.data(), needed, &needed, &count) ||
        static_cast<DWORD>(index) > count)
        return false;
    const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
    const FORM_INFO_1W& form = forms[index - 1];
    // Forms are measured in thousandths of a millimetre and DEVMODE paper in tenths: 210000
    // becomes 2100.
    const int32_t a = form.Size.cx / 100;
    const int32_t b = form.Size.cy / 100;
    // A form stored as 2970 by 2100 comes out as 2100 by 2970.
    width = std::min(a, b);
    height = std::max(a, b);
    return true;
}

// Settles paper size, width and length in the output. With ChangePaperInfoHandling on, the
// application's paper wins; otherwise a custom size is matched against the application's form.
void CDevmodeHandler::ApplyChangePaperInfoHandling(OEMDMPARAM& param, SettingsBlob input)
{
    DEVMODEW* in = param.pPublicDMIn;
    DEVMODEW* out = param.pPublicDMOut;
    // Both DEVMODEs must reach through dmPaperWidth, since the paper fields are used below without
    // further size tests.
    if (m_printer == nullptr || in == nullptr || in->dmSize < kMinimumPaperFieldsSize ||
        input.empty() || out == nullptr || out->dmSize < kMinimumPaperFieldsSize)
        return;
    CDMLiteAccess* light = PointLightAccess(in, input, nullptr, false);
    std::string handling;
    // Without DM_PAPERSIZE the input's dmPaperSize means nothing, and 0 stands for no paper.
    const SHORT paper = (in->dmFields & DM_PAPERSIZE) != 0 ? in->dmPaperSize : 0;
    if (light != nullptr && light->GetSetting("ChangePaperInfoHandling", handling) == S_OK &&
        handling == "On" && paper != 0) {
        out->dmPaperSize = paper;
        out->dmFields |= DM_PAPERSIZE;
        if (paper == DMPAPER_USER) {
            // A custom size is taken only whole; with either side 0 the output keeps its own width
            // and length.
            if (in->dmPaperWidth != 0 && in->dmPaperLength != 0) {
                out->dmPaperWidth = in->dmPaperWidth;
                out->dmPaperLength = in->dmPaperLength;
                out->dmFields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
            }
        } else if (int32_t w = 0, h = 0; GetFormSizeByIndex(paper, w, h)) {
            // The paper number also serves as the form's index, so paper 9 takes the size of the
            // ninth form. If that form cannot be read, only the paper number is set.
            out->dmPaperWidth = static_cast<SHORT>(w);
            out->dmPaperLength = static_cast<SHORT>(h);
            out->dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
        }
    } else if ((out->dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) ==
                   (DM_PAPERLENGTH | DM_PAPERWIDTH) &&
               (out->dmFields & DM_PAPERSIZE) == 0) {
        // A custom size within 10 of the application's form becomes that form.
        int32_t w = 0;
        int32_t h = 0;
        const int32_t ow = out->dmPaperWidth;
        const int32_t ol = out->dmPaperLength;
        // Set before the match, because both outcomes below give dmPaperSize a value.
        out->dmFields |= DM_PAPERSIZE;
        // The sides are compared both ways round: 2105 by 2965 and 2965 by 2105 both match a form
        // of 2100 by 2970.
        if (paper != 0 && GetFormSizeByIndex(paper, w, h) &&
            ((Within(ow, w) && Within(ol, h)) || (Within(ow, h) && Within(ol, w)))) {
            out->dmPaperSize = paper;
            out->dmPaperWidth = static_cast<SHORT>(w);
            out->dmPaperLength = static_cast<SHORT>(h);
            // A named form stands for its size, so the separate width and length are marked as not
            // set; DMPAPER_USER needs them and keeps the bits.
            if (paper != DMPAPER_USER)
                out->dmFields &= ~DWORD{DM_PAPERLENGTH | DM_PAPERWIDTH};
        } else {
            out->dmPaperSize = DMPAPER_USER;
        }
    }

    // The rendering side prints a custom size portrait: the longer side runs down the page.
    if (m_callerKind == kCallerRender && out->dmPaperSize == DMPAPER_USER &&
        out->dmPaperLength < out->dmPaperWidth) {
        // A width of 3000 and a length of 2000 in portrait become 2000 and 3000 in landscape. The
        // orientation has to turn with the sides, or the page content would be rotated.
        std::swap(out->dmPaperLength, out->dmPaperWidth);
        out->dmOrientation =
            out->dmOrientation == DMORIENT_PORTRAIT ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    }
}

// Applies the DEVMODE-emulation rules to the merged output when the rules exist and the
// DevmodeEmulation setting is "On". An E_FAIL from a later step does not undo the changes made
// before it.
HRESULT CDevmodeHandler::ApplyDmeRules(OEMDMPARAM* param)
{
    if (param == nullptr)
        return E_FAIL;
    // Rules() must run first: it fills m_rules, which is used directly from here on.
    if (Rules() == nullptr || m_rules->present == 0)
        return S_OK;
    const CDeviceDescription_PlugIn* description = Description();
    DEVMODEW* out = param->pPublicDMOut;
    // dmMediaType lies behind the other output fields used below by name, so this one test covers
    // them too.
    if (description == nullptr || param->pOEMDMOut == nullptr || !QVPF_HOLDS(out, dmMediaType))
        return E_FAIL;
    // Without the feature the emulation is never on: spare building a model on every merge.
    if (DxdNodeRef feature;
        FAILED(description->FindNode(nullptr, &feature, "*Feature:", "DevmodeEmulation")))
        return S_OK;
    // A refused layout gives no model to read the settings from.
    if (!EnsureStorage())
        return E_FAIL;

    // The model works on the output part, so it sees the settings as merged and not as the
    // application sent them.
    CDeviceModel_PlugIn model(description,
                              SettingsBlob(static_cast<BYTE*>(param->pOEMDMOut), param->cbBufSize),
                              m_printer);
    (void)model.LoadSettings(m_printer, 0);

    const char* emulation = nullptr;
    std::string emulationText;
    if (model.GetCurrentOption("DevmodeEmulation", &emulation) == S_OK && emulation != nullptr) {
        emulationText = emulation;
    } else {
        DWORD type = 0;
        const BYTE* data = nullptr;
        DWORD size = 0;
        // With no current option the feature's default decides; the data may lack a terminator,
        // hence the bounded length.
        if (SUCCEEDED(model.GetFeatureAttributeByName("DevmodeEmulation", "DefaultOption", &type,
                                                      &data, &size)) &&
            data != nullptr)
            emulationText.assign(reinterpret_cast<const char*>(data),
                                 strnlen(reinterpret_cast<const char*>(data), size));
    }
    // The comparison is exact, so any other text, an empty one too, leaves the output as it is.
    if (emulationText != "On")
        return S_OK;

    if (MapDmeDevmodeValues(m_rules.get(), out) != kDmeOk)
        return E_FAIL;
    // The rules write to a separate variable, so dmFields changes only when they succeed.
    DWORD fields = 0;
    if (ApplyDmeFieldRules(m_rules.get(), out->dmFields, out->dmCollate, &fields) != kDmeOk)
        return E_FAIL;
    out->dmFields = fields;

    // Resolution not merged: the user's own default DEVMODE decides it.
    if (int16_t merge = -1;
        GetDmeItemMerge(m_rules.get(), kDmeResolution, &merge) == kDmeOk && merge == 0) {
        DWORD needed = 0;
        (void)GetPrinterW(m_printer, 9, nullptr, 0, &needed);
        // No size means no user settings to consult, which is a failure; if only the second call
        // fails, the output keeps its resolution.
        if (needed == 0)
            return E_FAIL;
        std::vector<BYTE> buffer(needed);
        if (GetPrinterW(m_printer, 9, buffer.data(), needed, &needed)) {
            // The DEVMODE lies inside the buffer, or is null when the user has none; the size test
            // below covers null as well.
            const DEVMODEW* user =
                reinterpret_cast<const PRINTER_INFO_9W*>(buffer.data())->pDevMode;
            if (QVPF_HOLDS(user, dmYResolution)) {
                out->dmPrintQuality = user->dmPrintQuality;
                out->dmYResolution = user->dmYResolution;
            }
        }
    }

    const DEVMODEW* in = param->pPublicDMIn;
    // Mode 0 leaves the colour setting alone.
    if (const int16_t mode = m_rules->items[kDmeColor].mode; mode != 0 && QVPF_HOLDS(in, dmColor)) {
        // Colour input gives "Auto" in mode 2 and "Color" in the other modes; anything else gives
        // "Gray".
        const char* color = in->dmColor == DMCOLOR_COLOR ? (mode == 2 ? "Auto" : "Color") : "Gray";
        const PRINT_FEATURE_OPTION pair{"OutputColor", color};
        DWORD result = 0;
        if (model.SetCurrentOption(&pair, &result) != S_OK)
            return E_FAIL;
    }

    if ((out->dmFields & DM_MEDIATYPE) != 0) {
        int16_t merge = 0;
        const char* const* options = nullptr;
        DWORD count = 0;
        // A bypass paper type is looked for only when the media item is to be merged; a feature
        // without options is no error.
        if (GetDmeItemMerge(m_rules.get(), kDmeMedia, &merge) == kDmeOk && merge != 0 &&
            model.GetOptionNames("BypassPaperType", &options, &count) == S_OK) {
            for (DWORD i = 0; i < count; ++i) {
                DWORD type = 0;
                const BYTE* data = nullptr;
                DWORD size = 0;
                int32_t number = 0;
                // An option matches when its *DdmMap: number plus 513 equals dmMediaType: 7
                // matches 520. The sum is made in 64 bits so that a large number cannot overflow.
                // Options without a number are passed over.
                if (FAILED(model.GetOptionAttributeByName("BypassPaperType", options[i],
                                                          "*DdmMap:", &type, &data, &size)) ||
                    data == nullptr ||
                    !ParseDecimalInt(
                        std::string(reinterpret_cast<const char*>(data),
                                    strnlen(reinterpret_cast<const char*>(data), size)),
                        number) ||
                    int64_t{number} + 513 != int64_t{out->dmMediaType})
                    continue;
                const PRINT_FEATURE_OPTION pair{"BypassPaperType", options[i]};
                DWORD result = 0;
                if (model.SetCurrentOption(&pair, &result) != S_OK)
                    return E_FAIL;
                // The first match wins; without one the paper type stays as it is and the result
                // is still S_OK.
                break;
            }
        }
    }
    return S_OK;
}

} // namespace Qvpf
