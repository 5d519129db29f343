// The application escapes: the gate and feature query, direct image blocks, the page colour
// mode, the layout overrides, the marking data and the job owner and account texts.
#include "render/escape/PescEscapes.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>
#include <string>

#include "core/interfaces/IDeviceModelMgr.h"
#include "core/util/CByteReader.h"
#include "core/util/CByteWriter.h"
#include "render/base/RenderBridge.h"
#include "render/base/RmPdev.h"
#include "render/graphics/DirectBltImage.h"
#include "render/job/RmDocument.h"
#include "render/job/RmPageSettingOverrides.h"
#include "render/image/ImageBands.h"
#include "render/job/RmPescDrawing.h"
#include "render/settings/RmSettings.h"
#include "render/xl/XlJobResources.h"
#include "render/xl/XlOutputSink.h"

namespace Qvpf {

namespace {

// Carries out what an application asks through codes 0x1071 to 0x1086, with RmPescEscape as the
// way in. It checks the device and the input, handles the gate and the block of GmbInteraction
// first, and lets the other codes through once the gate is open. The handlers keep their state in
// pdev->pesc: the gate, the image in progress, the colour mode, the layout overrides, the held
// block and the owner texts. An application therefore opens the gate, may ask about a feature,
// then sends its requests; an image in chunks takes several calls in order.
constexpr ULONG kOk = 1;
constexpr ULONG kNotAvailable = 0;

// Copies the writer's bytes to the front of the output.
void PutBytes(PVOID out, ULONG offset, const CByteWriter& writer)
{
    const auto& bytes = writer.Bytes();
    // No size check is made here: the callers compare cjOut with the offset plus the bytes before
    // they write.
    std::memcpy(static_cast<BYTE*>(out) + offset, bytes.data(), bytes.size());
}

void PutU16(PVOID out, ULONG offset, uint16_t value)
{
    CByteWriter writer;
    writer.WriteU16LE(value);
    PutBytes(out, offset, writer);
}

// The {u32 size = 8; u16 function; u16 value} header of the gate and layout escapes.
struct CFunctionHeader
{
    uint16_t function = 0;
    uint16_t value = 0;
};

// The size word must be exactly 8; bytes after the header are ignored. On false the header may be
// half filled, so callers must not use it.
bool ReadFunctionHeader(ULONG cjIn, PVOID pvIn, CFunctionHeader& header)
{
    CByteReader in(pvIn, cjIn);
    uint32_t size = 0;
    return in.ReadU32LE(size) && size == 8 && in.ReadU16LE(header.function) &&
           in.ReadU16LE(header.value);
}

bool DocumentStarted(const RmPdev* pdev)
{
    return (pdev->shellFlags & kShellDocumentOpen) != 0 ||
           (pdev->pageFlags & kPageDocumentStarted) != 0;
}

// The check answers 0 for a supported feature. The null row says that the feature's details are
// not wanted; PrivateGate passes a row to get them.
bool Supported(RmPdev* pdev, uint16_t feature)
{
    return CheckPrivateEscapeSupport(pdev, feature, nullptr) == 0;
}

ULONG PrivateGate(RmPdev* pdev, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut)
{
    CFunctionHeader header;
    if (!ReadFunctionHeader(cjIn, pvIn, header))
        return kPescMalformed;
    switch (header.function) {
    case kPescGateOpen:
        pdev->pesc.gateOpen = 1;
        return kOk;
    case kPescGateClose:
        pdev->pesc.gateOpen = 0;
        return kOk;
    case kPescGateQueryFeature: {
        if (pvOut == nullptr)
            return kPescFailed;
        // The answer is 18 bytes whatever its first word says.
        uint32_t declared = 0;
        CByteReader out(pvOut, cjOut);
        // A buffer of exactly 18 bytes is taken as it is. A larger one must hold 18 in its first
        // word: 32 bytes with 18 there pass, 32 bytes with 32 there are malformed.
        if (cjOut < kPescFeatureAnswerBytes ||
            (cjOut != kPescFeatureAnswerBytes &&
             (!out.ReadU32LE(declared) || declared != kPescFeatureAnswerBytes)))
            return kPescMalformed;
        PrivateFeatureRow row;
        if (CheckPrivateEscapeSupport(pdev, header.value, &row) != 0)
            return kPescUnsupported;
        // The answer is 2 + 4 + 4 + 4 = 14 bytes and goes to offset 4, so it fills bytes 4 to 17
        // and leaves the caller's first word alone.
        CByteWriter answer;
        answer.WriteU16LE(row.escape);
        answer.WriteU32LE(row.flags);
        answer.WriteU32LE(row.limit1);
        answer.WriteU32LE(row.limit2);
        PutBytes(pvOut, 4, answer);
        return kOk;
    }
    case kPescGateIdentify: {
        if (pvOut == nullptr)
            return kPescFailed;
        if (cjOut < 4)
            return kPescMalformed;
        CByteWriter answer;
        answer.WriteU32LE(kPescGateAnswer);
        PutBytes(pvOut, 0, answer);
        return kOk;
    }
    default:
        return kPescUnknownGate;
    }
}

// The direct-blit request as far as the sequence needs it; offsets from the input's start.
struct CBlitRequest
{
    uint32_t total = 0;       // bytes of the whole image
    uint32_t chunkOffset = 0; // of this chunk within the image
    uint32_t chunkBytes = 0;
    uint32_t sequence = 0;
    uint32_t rop = 0;
};

// 0 when the request reads, else its escape result.
ULONG ReadBlitRequest(ULONG cjIn, PVOID pvIn, CBlitRequest& r)
{
    // Offset of the raster operation within the description, not within the input.
    constexpr uint32_t kRopAt = 28;
    CByteReader in(pvIn, cjIn);
    uint32_t size = 0, reserved = 0, description = 0;
    // The sequence number shares its 32 bits with the image's rotation above it.
    uint16_t sequence = 0;
    if (!in.ReadU32LE(size) || !in.ReadU32LE(reserved) || !in.ReadU32LE(description) ||
        !in.ReadU32LE(r.total) || !in.ReadU32LE(r.chunkOffset) || !in.ReadU32LE(r.chunkBytes) ||
        !in.ReadU16LE(sequence))
        return kPescMalformed;
    r.sequence = sequence;
    // A size of 1 to 3 could not even cover the size word. 0 passes and means that no size is
    // stated; the whole input is then the limit.
    if (size >= 1 && size <= 3)
        return kPescMalformed;
    // A request claiming more than the caller handed over: refused as the image writer refuses it.
    if (size > cjIn)
        return kPescNotAllowed;
    // The description lies inside both the stated size and the buffer given.
    const uint64_t limit = size != 0 ? size : cjIn;
    // The sum is made in 64 bits so that an offset near 0xFFFFFFFF cannot wrap to a small number.
    // With a description at 40, the operation ends at 40 + 28 + 4 = 72, so the limit must be at
    // least 72.
    if (description == 0 || uint64_t{description} + kRopAt + 4 > limit)
        return kPescMalformed;
    return in.Seek(description + kRopAt) && in.ReadU32LE(r.rop) ? 0 : kPescMalformed;
}

// The sequence step: 0 when the chunk is accepted (with its sequence number), else refused.
bool AcceptChunk(RmPescRecord& p, const CBlitRequest& r, uint16_t& sequence)
{
    // A currentSequence of 0 means that no image is in progress. The first chunk must then carry
    // offset 0 and sequence 0, as the application learns its number from the result.
    if (p.currentSequence == 0) {
        if (r.chunkOffset != 0 || r.sequence != 0)
            return false;
        // Numbers run from 1 to 0x3FFF and start again at 1; 0 is never given out because it marks
        // the idle state.
        p.lastSequence = p.lastSequence >= 0x3FFF ? 1 : static_cast<uint16_t>(p.lastSequence + 1);
        p.currentSequence = p.lastSequence;
        p.expectedBytes = r.total;
        p.receivedBytes = 0;
    } else if (r.sequence != p.currentSequence) {
        // A chunk with another number ends the image in progress, and the application must start
        // again from its first chunk.
        p.currentSequence = 0;
        return false;
    }
    // Chunks follow each other without gap or overlap: with 400 of 1000 bytes received, the next
    // must start at 400 and bring at most 600. A refusal here does not change the received count.
    if (r.chunkOffset != p.receivedBytes ||
        uint64_t{p.receivedBytes} + r.chunkBytes > p.expectedBytes)
        return false;
    // Taken before the last chunk resets currentSequence, so that the last chunk too returns its
    // image's number.
    sequence = p.currentSequence;
    p.receivedBytes += r.chunkBytes;
    if (p.receivedBytes == p.expectedBytes)
        p.currentSequence = 0;
    return true;
}

// On success the result is the image's sequence number, not kOk; the application sends it back
// with the following chunks. The sequence is checked after the page is started and before anything
// of the image is written.
ULONG DirectBlt(RmPdev* pdev, ULONG cjIn, PVOID pvIn)
{
    constexpr uint32_t kSrcCopy = 0x00CC0020;
    CBlitRequest request;
    if (const ULONG refused = ReadBlitRequest(cjIn, pvIn, request); refused != 0)
        return refused;
    // Other raster operations than a plain source copy are not available, nor are images in a
    // dualColor job unless the sheet's colour state is already 1.
    if (!Supported(pdev, kPescFeatureDirectBlt) || request.rop != kSrcCopy ||
        (pdev->sheetColorState != 1 && pdev->jobOptions.dualColor != 0))
        return kNotAvailable;
    if (EnsurePageStarted(pdev) != 0)
        return kPescFailed;
    // An image the stream ended, padded for another write, takes no more chunks.
    if (!SinkImageOpen(pdev->outputSink.get()))
        pdev->pesc.currentSequence = 0;
    uint16_t sequence = 0;
    if (!AcceptChunk(pdev->pesc, request, sequence))
        return kPescMalformed;
    (void)FlushPendingBands(pdev, 1);
    const auto* bytes = static_cast<const BYTE*>(pvIn);
    if (const int written = WriteDirectBltImage(pdev, bytes, bytes + 4, cjIn); written != 0)
        return static_cast<ULONG>(written);
    if ((pdev->pageFlags & kPageLogicalOpen) != 0) {
        if (pdev->sheetColorState == 0)
            pdev->sheetColorState = 2;
        pdev->sheetColorFixed = 0;
    }
    return sequence;
}

// 0x1201 and 0x1202 switch the page colour mode on and off for the job and must come before the
// document starts. 0x1203 to 0x1205 choose the mode and need it switched on, but may come between
// pages as well.
ULONG SetPageColorMode(RmPdev* pdev, ULONG cjIn, PVOID pvIn)
{
    CByteReader in(pvIn, cjIn);
    uint16_t value = 0;
    if (!in.ReadU16LE(value))
        return kPescMalformed;
    if (!Supported(pdev, kPescFeaturePageColorMode))
        return kNotAvailable;
    RmPescRecord& p = pdev->pesc;
    const uint16_t defaultMode = DefaultPageColorMode(pdev->jobOptions.dualColor);
    switch (value) {
    case 0x1201:
    case 0x1202:
        if (DocumentStarted(pdev))
            return kPescWrongState;
        // Switching on also resets the mode to the job's default; switching off leaves the stored
        // mode as it was.
        p.pageColorModeSet = value == 0x1201 ? 1 : 0;
        if (value == 0x1201)
            p.pageColorMode = defaultMode;
        return kOk;
    case 0x1203:
    case 0x1204:
    case 0x1205:
        if (p.pageColorModeSet == 0)
            return kPescWrongState;
        p.pageColorMode = value == 0x1203 ? 1 : value == 0x1204 ? 2 : defaultMode;
        return kOk;
    default:
        return kPescUnsupported;
    }
}

// 0 is not in the list: Layout treats it apart, as the request to drop the N-up overrides.
bool IsNupValue(uint32_t n)
{
    constexpr uint32_t kValues[] = {1, 2, 4, 8, 9, 16, 32};
    return std::find(std::begin(kValues), std::end(kValues), n) != std::end(kValues);
}

// The get functions read the render settings, while the set functions write pdev->pesc.overrides,
// where -1 is stored when the application withdraws its choice.
ULONG Layout(RmPdev* pdev, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut)
{
    CFunctionHeader header;
    if (!ReadFunctionHeader(cjIn, pvIn, header))
        return kPescMalformed;
    if (!Supported(pdev, kPescFeatureLayout))
        return kNotAvailable;
    PescLayoutOverrides& o = pdev->pesc.overrides;
    // Only the get functions test this; a set call may come without an output buffer.
    const bool output = pvOut != nullptr && cjOut >= 2;
    switch (header.function) {
    case 0x1301: { // get duplex
        if (!output)
            return kPescMalformed;
        const auto duplex =
            static_cast<int16_t>(GetRmSettingValue(pdev, kRmSettingDuplex, kRmTypeInt16));
        if (duplex < 1 || duplex > 3)
            return kPescFailed;
        // The answer uses the same codes that the set function takes: a setting of 2 gives 0x1312.
        PutU16(pvOut, 0, static_cast<uint16_t>(0x1310 + duplex));
        return kOk;
    }
    case 0x1302: // set duplex
        switch (header.value) {
        case 0x1311:
            o.duplex = 1;
            return kOk;
        case 0x1312:
        case 0x1313:
            // The two-sided values need the duplex field in the DEVMODE; one-sided (0x1311) is
            // accepted without it.
            if ((GetRmSettingValue(pdev, kRmSettingDevmodeFields, kRmTypeUInt32) & DM_DUPLEX) == 0)
                return kPescWrongState;
            o.duplex = static_cast<int16_t>(header.value - 0x1310);
            return kOk;
        case 0x1314:
            o.duplex = -1;
            return kOk;
        default:
            return kPescNotAllowed;
        }
    case 0x1303: { // get N-up
        if (!output)
            return kPescMalformed;
        // With a layout mode other than 0 the N-up number does not apply, and the answer is 0 with
        // success.
        if (GetRmSettingValue(pdev, kRmSettingLayoutMode, kRmTypeInt16) != 0) {
            PutU16(pvOut, 0, 0);
            return kOk;
        }
        const auto nup =
            static_cast<uint16_t>(GetRmSettingValue(pdev, kRmSettingMultipleUp, kRmTypeInt16));
        if (!IsNupValue(nup))
            return kPescFailed;
        PutU16(pvOut, 0, nup);
        return kOk;
    }
    case 0x1304: { // set N-up
        if (!CanOverrideFeature(pdev, kRmSettingMultipleUp))
            return kPescNotAllowed;
        const uint16_t n = header.value;
        if (n == 0) {
            o.multipleUp = o.imageOrder = o.nupOrientation = o.layoutMode = o.posterSize = -1;
            return kOk;
        }
        if (!IsNupValue(n))
            return kPescNotAllowed;
        o.multipleUp = static_cast<int16_t>(n);
        // The order follows from the number: 1 gives 0, 2 gives 1, and 4 or more gives 3. The five
        // layout overrides are set together here, so that none stays over from an earlier call.
        o.imageOrder = n == 1 ? 0 : n == 2 ? 1 : 3;
        o.nupOrientation = 1;
        o.layoutMode = -1;
        o.posterSize = 0;
        return kOk;
    }
    default:
        return kPescUnsupported;
    }
}

// Holds one block of application data, which EscGetGmbData hands out later. A new block replaces
// the old one, and a length of 0 succeeds and leaves the block empty.
ULONG GmbInteraction(RmPdev* pdev, ULONG cjIn, PVOID pvIn)
{
    constexpr uint32_t kMaxBlock = 0xFFFC;
    CByteReader in(pvIn, cjIn);
    uint32_t n = 0;
    std::span<const std::byte> bytes;
    if (!in.ReadU32LE(n) || n > kMaxBlock || !in.ReadBytes(n, bytes))
        return kPescMalformed;
    std::vector<uint8_t>& held = pdev->pesc.gmbData;
    // Lengths 1 to 3 are refused, and the block held before is dropped as well.
    if (n >= 1 && n <= 3) {
        // Swapping with an empty vector frees the memory; clear() would keep the capacity.
        std::vector<uint8_t>().swap(held);
        return kPescFailed;
    }
    try {
        const auto* first = reinterpret_cast<const uint8_t*>(bytes.data());
        held.assign(first, first + n);
    } catch (const std::bad_alloc&) {
        std::vector<uint8_t>().swap(held);
        return kPescFailed;
    }
    return kOk;
}

// One owner or account text: its flag, and how long the printer takes it.
struct COwnerField
{
    ULONG escape;
    uint16_t feature;
    uint16_t flag;
    const char* pjlKey; // the "PJLInfo" option whose "*MaxLength:" sets the length
    int32_t maxLength;  // the largest length the key may give
    DWORD defaultBytes; // with the terminator, when the key gives none
    DWORD printerBytes; // the same for a device type "Printer"; 0: as the default
    bool password;      // kept only scrambled
    bool nonEmpty;
};

// The passwords have no key and zero lengths because OwnerText stores them without calling
// FieldLength. Lengths count the terminator, so 33 stands for 32 characters.
constexpr COwnerField kOwnerFields[] = {
    {kPescJobOwner, kPescFeatureJobOwner, kOwnerJobOwner, "JOAU", 64, 33, 0, false, true},
    {kPescAccountId, kPescFeatureAccountId, kOwnerAccountId, "DAID", 64, 33, 0, false, false},
    {kPescJobOwnerPassword, kPescFeatureJobOwnerPassword, kOwnerJobOwnerPassword, nullptr, 0, 0, 0,
     true, false},
    {kPescBillingId, kPescFeatureBillingId, kOwnerBillingId, "ACID", 64, 25, 9, false, false},
    {kPescBillingIdPassword, kPescFeatureBillingIdPassword, kOwnerBillingIdPassword, nullptr, 0, 0,
     0, true, false},
    {kPescLoginName, kPescFeatureLoginName, kOwnerLoginName, "LUNA", 260, 256, 0, false, false},
    {kPescDocName, kPescFeatureDocName, kOwnerDocumentName, "ACNA", 260, 65, 13, false, false},
};

// Gives the array inside info itself, so writing to the span changes the record. Codes not named
// here fall to documentName; call it with codes from kOwnerFields.
std::span<char> FieldOf(JobOwnerInfo& info, ULONG escape)
{
    switch (escape) {
    case kPescJobOwner:
        return info.jobOwner;
    case kPescAccountId:
        return info.accountId;
    case kPescJobOwnerPassword:
        return info.jobOwnerPassword;
    case kPescBillingId:
        return info.billingId;
    case kPescBillingIdPassword:
        return info.billingIdPassword;
    case kPescLoginName:
        return info.loginName;
    default:
        return info.documentName;
    }
}

// Bytes with the terminator that the field keeps of a text.
DWORD FieldLength(RmPdev* pdev, const COwnerField& f)
{
    IDeviceModelMgr* model = pdev->deviceModel;
    const int32_t m = GetModelPjlMaxLength(model, f.pjlKey);
    // The model's number leaves out the terminator: 24 gives 25 bytes. 0, negative numbers and
    // those above the row's largest are ignored, and the device type decides instead: a billing ID
    // then gets 9 bytes on a "Printer" and 25 elsewhere.
    if (m >= 1 && m <= f.maxLength)
        return static_cast<DWORD>(m) + 1;
    std::string type;
    if (f.printerBytes != 0 && model != nullptr &&
        model->GetCurrentOptionString("pfsst_DeviceType", type) == S_OK && type == "Printer")
        return f.printerBytes;
    return f.defaultBytes;
}

ULONG OwnerText(RmPdev* pdev, const COwnerField& f, ULONG cjIn, PVOID pvIn)
{
    // The text ends at its NUL or at the end of the input, whichever comes first.
    const auto* text = static_cast<const char*>(pvIn);
    const size_t length = std::find(text, text + cjIn, '\0') - text;
    // The job owner is the one text that may not be empty. An empty text for the others still
    // clears the field and sets its flag.
    if (f.nonEmpty && length == 0)
        return kPescFailed;
    JobOwnerInfo& owner = pdev->pesc.owner;
    std::span<char> field = FieldOf(owner, f.escape);
    if (f.password) {
        constexpr size_t kClearChars = 12;
        // Zeroed and one byte longer than the 12 characters used, so the copy always ends in a
        // NUL.
        char clear[kClearChars + 1] = {};
        std::memcpy(clear, text, std::min(length, kClearChars));
        char scrambled[kScrambledChars] = {};
        const int made = ScrambleToBase64A(clear, scrambled);
        std::memset(clear, 0, sizeof(clear));
        if (made == 0)
            return kPescFailed;
        // Cleared after scrambling has succeeded, so a failure leaves the former password in
        // place.
        std::fill(field.begin(), field.end(), '\0');
        std::memcpy(field.data(), scrambled, sizeof(scrambled));
    } else {
        // The smaller of the allowed length and the array counts, less one byte for the NUL. With
        // 25 bytes allowed and an array at least as large, a 40-character billing ID keeps 24.
        const size_t keep =
            std::min<size_t>(length, std::min<size_t>(FieldLength(pdev, f), field.size()) - 1);
        // The zeros supply the terminator and remove the tail of a longer former text.
        std::fill(field.begin(), field.end(), '\0');
        std::memcpy(field.data(), text, keep);
    }
    owner.flags |= f.flag;
    return kOk;
}

const COwnerField* OwnerFieldOf(ULONG code)
{
    for (const COwnerField& f : kOwnerFields)
        if (f.escape == code)
            return &f;
    return nullptr;
}

} // namespace

ULONG RmPescEscape(RmPdev* pdev, ULONG code, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut,
                   bool query)
{
    const bool valid = IsValidRmPdev(pdev);
    // A query never touches the input or output. The gate answers even without a valid device, so
    // that an application can find the driver first.
    if (query) {
        if (code == kPescPrivateGate)
            return kOk;
        if (!valid)
            return kPescFailed;
        const bool handled = code == kPescDirectBlt || code == kPescSetPageColorMode ||
                             code == kPescLayout || code == kPescGmbInteraction ||
                             OwnerFieldOf(code) != nullptr;
        // This tells that the code is handled and the gate open, not that the model supports the
        // feature; the call itself checks that.
        return handled && pdev->pesc.gateOpen == 1 ? kOk : kNotAvailable;
    }
    if (!valid || pvIn == nullptr || cjIn == 0)
        return kPescFailed;
    if (code == kPescPrivateGate)
        return PrivateGate(pdev, cjIn, pvIn, cjOut, pvOut);
    // Placed before the gate test, so the block is accepted while the gate is closed.
    if (code == kPescGmbInteraction)
        return GmbInteraction(pdev, cjIn, pvIn);
    if (pdev->pesc.gateOpen == 0)
        return kNotAvailable;
    switch (code) {
    case kPescDirectBlt:
        return DirectBlt(pdev, cjIn, pvIn);
    case kPescSetPageColorMode:
        return SetPageColorMode(pdev, cjIn, pvIn);
    case kPescLayout:
        return Layout(pdev, cjIn, pvIn, cjOut, pvOut);
    default:
        break;
    }
    const COwnerField* field = OwnerFieldOf(code);
    if (field == nullptr)
        return kNotAvailable;
    if (!Supported(pdev, field->feature))
        return kNotAvailable;
    return OwnerText(pdev, *field, cjIn, pvIn);
}

} // namespace Qvpf
