// The private escapes between the plug-ins.
#include "render/escape/CEscapeBase.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "core/devmode/CoreDevmodePart.h"
#include "core/jobcontrol/CJobInfoFileName.h"
#include "core/util/CByteReader.h"
#include "core/util/CQvFile.h"
#include "core/util/FileHelpers.h"
#include "render/base/COemPDEV.h"
#include "render/base/DocumentInfoUni.h"

namespace Qvpf {

namespace {

// Zero-terminated: the codes QUERYESCSUPPORT answers for.
constexpr ULONG kSupported[] = {kEscapeQvpv,     kEscapeQpdJobData, kEscapeQpdMode,
                                kEscapeQpdStart, kEscapeQpdSideJob, 0};

// Sub-codes that Mode reads from the first u32 of its input. Values 2 and 6 ask about the delivery
// state, and 3, 4 and 5 fetch data.
constexpr uint32_t kModeAnnounced = 2;
constexpr uint32_t kModeUnidrvImage = 3;
constexpr uint32_t kModePostScriptImage = 4;
constexpr uint32_t kModeFeaturePairs = 5;
constexpr uint32_t kModeStarted = 6;

// Reads a little-endian value. The caller must already know that four bytes are there, since the
// reader is simply told so.
uint32_t ReadU32(const BYTE* at)
{
    uint32_t value = 0;
    CByteReader in(at, 4);
    (void)in.ReadU32LE(value);
    return value;
}

// The delivery answers: u32 at offset 0 of an 8-byte output, the rest untouched.
ULONG AnswerWord(const CEscapeCall& call, uint32_t value)
{
    // The output must be exactly 8 bytes, neither more nor less, although only the first four are
    // written.
    if (call.out == nullptr || call.cjOut != 8)
        return kEscapeFailed;
    const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                           static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
    std::memcpy(call.out, bytes, sizeof(bytes));
    return 8;
}

// The three parts of the DEVMODE image, each kept inside the block it comes from.
struct CDevmodeImage
{
    std::span<const BYTE> publicPart, corePart, privatePart;
    [[nodiscard]] size_t Size() const
    {
        return publicPart.size() + corePart.size() + privatePart.size();
    }
};

// The core's private part: its size is read from the driver-extra area and never reaches past
// the area. The plug-in's part: the PDEV's copy when
// there is one, else the one the core passes, as long as its own first u32 says but never past
// its block.
CDevmodeImage DevmodeImage(const CEscapeCall& call, uint32_t subCode)
{
    // The public part is dmSize bytes long and the driver-extra area follows directly. The core's
    // part is cut from the start of that area, and without a public DEVMODE both stay empty.
    CDevmodeImage image;
    const DEVMODEW* dm = call.devobj.pPublicDM;
    const BYTE* areaEnd = nullptr;
    if (dm != nullptr) {
        const auto* base = reinterpret_cast<const BYTE*>(dm);
        const size_t extra = dm->dmDriverExtra;
        image.publicPart = {base, dm->dmSize};
        const BYTE* area = base + dm->dmSize;
        areaEnd = area + extra;
        const uint32_t coreSize = CoreDriverPartSize({area, extra}, subCode != kModeUnidrvImage);
        image.corePart = {area, std::min<size_t>(coreSize, extra)};
    }
    const BYTE* part = call.oem.GetOemDevmode();
    size_t limit = call.oem.OemDevmodeSize();
    if (part == nullptr) {
        part = static_cast<const BYTE*>(call.devobj.pOEMDM);
        const auto* area = dm != nullptr ? reinterpret_cast<const BYTE*>(dm) + dm->dmSize : nullptr;
        // A plug-in part passed by the core is accepted only when it starts inside the
        // driver-extra area, and may reach to the area's end: in an area of 1000 bytes, a part at
        // 600 gets a limit of 400. Elsewhere the limit is 0 and the part stays empty.
        limit = part != nullptr && area != nullptr && part >= area && part < areaEnd
                    ? static_cast<size_t>(areaEnd - part)
                    : 0;
    }
    // Four bytes must be available before the part's own size can be read. A stated size of 500
    // with a limit of 400 gives 400 bytes.
    if (part != nullptr && limit >= 4)
        image.privatePart = {part, std::min<size_t>(ReadU32(part), limit)};
    return image;
}

} // namespace

CEscapeBase::~CEscapeBase() = default;

// Unpacks the surface into one call record and routes it by code. A surface without a device or
// plug-in PDEV answers 0, the same as an unknown code.
ULONG CEscapeBase::Dispatch(SURFOBJ* so, ULONG code, ULONG cjIn, PVOID pvIn, ULONG cjOut,
                            PVOID pvOut)
{
    if (so == nullptr || so->dhpdev == nullptr)
        return 0;
    auto* devobj = reinterpret_cast<PDEVOBJ>(so->dhpdev);
    if (devobj->pdevOEM == nullptr)
        return 0;
    const CEscapeCall call{so,
                           *devobj,
                           *static_cast<COemPDEVUni*>(devobj->pdevOEM),
                           cjIn,
                           static_cast<const BYTE*>(pvIn),
                           cjOut,
                           static_cast<BYTE*>(pvOut)};
    switch (code) {
    case kEscapeQuerySupport:
        return QuerySupport(pvIn, cjIn);
    case kEscapeQvpv:
        return LoadPacketEscape(call);
    case kEscapeQpdJobData:
        return JobData(call);
    case kEscapeQpdMode:
        return Mode(call);
    case kEscapeQpdStart:
        return Start(call);
    case kEscapeQpdSideJob:
        return OpenJobDataFile(call);
    // This code is routed but is not in the support list, so the query answers 0 for it.
    case kEscapeQpdPsInject:
        return PostScriptInject(call);
    default:
        return 0;
    }
}

ULONG CEscapeBase::QuerySupport(const void* in, ULONG cjIn)
{
    if (in == nullptr || cjIn < 4)
        return 0;
    return IsInList(kSupported, ReadU32(static_cast<const BYTE*>(in)));
}

// Loads a tagged packet into the document's job information; the four tag bytes are stripped
// first.
ULONG CEscapeBase::LoadPacketEscape(const CEscapeCall& call)
{
    DocumentInfoUni* info = call.oem.GetDocumentInfo();
    // The packet's own header gives its length; it is read only inside what was passed.
    if (info != nullptr && call.in != nullptr && call.cjIn >= 4 &&
        ReadU32(call.in) == kQvpvPacketTag)
        (void)info->jobInfo.LoadPacket({call.in + 4, call.cjIn - 4});
    // The answer is 1 even when no packet was loaded, so it tells the sender nothing about the
    // data.
    return 1;
}

// Sends the data one of two ways: to the file that OpenJobDataFile opened, or into the document's
// render data.
ULONG CEscapeBase::JobData(const CEscapeCall& call)
{
    if (call.oem.CreateJobMode() == 1 && call.oem.JobDataFileWriter() != nullptr) {
        if (call.in == nullptr && call.cjIn != 0)
            return kEscapeFailed;
        const auto* bytes = reinterpret_cast<const std::byte*>(call.in);
        // A short write counts as failure and leaves the writer in place.
        if (call.oem.JobDataFileWriter()->Write({bytes, call.cjIn}) != call.cjIn)
            return kEscapeFailed;
        // One write completes the file. With the writer gone, a later call takes the render-data
        // way below.
        call.oem.SetJobDataFileWriter(nullptr);
        return 1;
    }
    DocumentInfoUni* info = call.oem.GetDocumentInfo();
    if (info == nullptr)
        return 1;
    const RenderEscapeRoute route{call.surface, m_renderEscape};
    const std::span<const BYTE> container =
        call.in != nullptr ? std::span<const BYTE>(call.in, call.cjIn) : std::span<const BYTE>();
    const uint32_t loaded = LoadRenderData(*info, call.oem.GetDeviceModelMgr(), container, route);
    // The loader has to consume exactly the bytes passed, so leftover bytes fail the escape as
    // well.
    if (loaded == kJobDataFailed || loaded != call.cjIn)
        return kEscapeFailed;
    // The held status goes with every container of the document, from the escape alone.
    if (info->pendingEscape && route.Call(info->pendingEscapeCode, info->pendingEscapeData,
                                          call.cjOut, call.out) == kEscapeFailed)
        return kEscapeFailed;
    return 1;
}

ULONG CEscapeBase::Mode(const CEscapeCall& call)
{
    // The input has to be 8 bytes long, though only the first four are read.
    if (call.in == nullptr || call.cjIn != 8)
        return kEscapeFailed;
    const uint32_t subCode = ReadU32(call.in);
    const EEscapeDelivery state = call.oem.EscapeDeliveryState();
    switch (subCode) {
    case kModeAnnounced:
        return AnswerWord(call, state == EEscapeDelivery::Announced ? 2 : 0);
    case kModeStarted:
        return AnswerWord(call, state == EEscapeDelivery::Delivered ||
                                        state == EEscapeDelivery::LoadedAtStartDoc
                                    ? 1
                                    : 0);
    case kModeUnidrvImage:
    case kModePostScriptImage: {
        const CDevmodeImage image = DevmodeImage(call, subCode);
        const size_t size = image.Size();
        // The size is returned whether or not anything was copied. A caller can therefore ask
        // without a buffer first, and must compare the result with its buffer size to know whether
        // the image was written.
        if (call.out != nullptr && call.cjOut >= size) {
            BYTE* at = call.out;
            for (std::span<const BYTE> part : {image.publicPart, image.corePart, image.privatePart})
                at = std::copy(part.begin(), part.end(), at);
        }
        return static_cast<ULONG>(size);
    }
    case kModeFeaturePairs: {
        const DocumentInfoUni* info = call.oem.GetDocumentInfo();
        if (info == nullptr)
            return kEscapeFailed;
        const std::span<const BYTE> pairs = info->jobInfo.SideBuffer(EJobInfoSide::FeaturePairs);
        // Works as for the image: too small a buffer is left untouched and the needed size is
        // still returned.
        if (call.out != nullptr && call.cjOut >= pairs.size())
            std::copy(pairs.begin(), pairs.end(), call.out);
        return static_cast<ULONG>(pairs.size());
    }
    default:
        return kEscapeFailed;
    }
}

// Marks delivery as announced, after which Mode answers 2 to the sub-code kModeAnnounced. The
// first u32 of the input must be 1.
ULONG CEscapeBase::Start(const CEscapeCall& call)
{
    if (call.in == nullptr || call.cjIn < 8 || ReadU32(call.in) != 1)
        return kEscapeFailed;
    call.oem.SetEscapeDeliveryState(EEscapeDelivery::Announced);
    return 1;
}

// Reads a NUL-ended UTF-16 name and opens that file in the temp folder for the next JobData call.
// It answers 1 in every case, so a refused name or a failed open is not reported.
ULONG CEscapeBase::OpenJobDataFile(const CEscapeCall& call)
{
    if (call.oem.CreateJobMode() != 1 || call.in == nullptr || call.cjIn == 0)
        return 1;
    // Only a name of the job-data rule: no other path, folder or file can be made by it.
    std::u16string name;
    CByteReader in(call.in, call.cjIn);
    // The loop may take one unit more than the allowed length, so an overlong name stays overlong
    // for the check and is not cut down to one that fits.
    for (uint16_t unit = 0;
         name.size() <= kJobDataFileNameLength && in.ReadU16LE(unit) && unit != 0;)
        name += static_cast<char16_t>(unit);
    std::u16string folder;
    if (!IsJobDataFileName(name) || !GetTempFolderPath(folder))
        return 1;
    auto file = std::make_unique<CQvFile>();
    // The earlier writer is dropped before the new file is opened, so a failed open leaves none
    // and JobData uses its other way.
    call.oem.SetJobDataFileWriter(nullptr);
    if (file->Open(folder + name, CQvFile::kModeWrite))
        call.oem.SetJobDataFileWriter(std::move(file));
    return 1;
}

ULONG CEscapeBase::PostScriptInject(const CEscapeCall&)
{
    return 0;
}

// The list ends at its first 0, so a list without one would be read past its end, and code 0
// itself is never found.
ULONG CEscapeBase::IsInList(const ULONG* list, ULONG code)
{
    for (; *list != 0; ++list)
        if (*list == code)
            return 1;
    return 0;
}

} // namespace Qvpf
