// The render bridge's reads of the core model.
#include "render/base/RenderBridge.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "core/config/CPreConfigInfo.h"
#include "core/description/CDXDSingleton.h"
#include "core/description/CDeviceDescription_PlugIn_bin.h"
#include "core/description/CResourceHandler.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "core/jobcontrol/JobInfoBlock.h"
#include "core/util/CHandleOwner.h"
#include "core/util/HexText.h"
#include "core/util/NumberText.h"
#include "core/util/PrinterData.h"
#include "core/util/SpoolerInfo.h"
#include "core/util/TextConvert.h"
#include "render/base/COemPDEV.h"
#include "render/base/DocumentInfoUni.h"
#include "platform/WinMemory.h"
#include "platform/WinNls.h"

namespace Qvpf {

namespace {

// Answers the render module's questions about printer, paper and job from the OEM PDEV's device
// model, description and document information, copying results into the caller's buffers. A null
// PDEV becomes a null model, which the readers turn into the result 0. Model text is converted
// from UTF-8 to ANSI on its way out, while paper measures are parsed from option attributes and
// converted to 0.1 mm. Job-control text is handed over in a block of global memory that the caller
// owns until FreeHeldBuffer releases it.
constexpr char16_t kResourceDllValue[] = u"ResourseStringdll";

constexpr char kPaperSize[] = "PaperSize";
constexpr char kSpecifySize[] = "SpecifySize";

IDeviceModelMgr* ModelOf(COemPDEVUni* pdev)
{
    return pdev != nullptr ? pdev->GetDeviceModelMgr() : nullptr;
}

// The buffer must hold kResourceDllNameChars units, terminator included, so the longest accepted
// name is one unit shorter. An empty name is refused as well.
int CopyWide(std::u16string_view text, LPWSTR buffer)
{
    if (text.empty() || text.size() >= kResourceDllNameChars)
        return 0;
    text.copy(buffer, text.size());
    buffer[text.size()] = 0;
    return 1;
}

// 1/1200 inch to 0.1 mm, rounded.
int32_t ToTenthsMm(int32_t value)
{
    // An inch is 254 tenths of a millimetre. Adding 0.5 before the truncating cast rounds values
    // from zero up: 50 gives 10.58 and becomes 11, 100 gives 21.17 and becomes 21.
    return static_cast<int32_t>(static_cast<double>(value) * 254.0 / 1200.0 + 0.5);
}

// "(a,b)" into two numbers.
bool ParsePointPair(const std::string& text, int32_t& a, int32_t& b)
{
    // Each mark is searched from the one before it, and a missing one restarts at 0 so that the
    // check below can reject it. For "(142, 50)" the marks are at 0, 4 and 8, which gives "142"
    // and " 50", trimmed to "50".
    const size_t open = text.find('(');
    const size_t comma = text.find(',', open == std::string::npos ? 0 : open);
    const size_t close = text.find(')', comma == std::string::npos ? 0 : comma);
    if (open == std::string::npos || comma == std::string::npos || close == std::string::npos)
        return false;
    auto trim = [](std::string part) {
        const size_t first = part.find_first_not_of(' ');
        const size_t last = part.find_last_not_of(' ');
        return first == std::string::npos ? std::string() : part.substr(first, last - first + 1);
    };
    // The first number can be stored although the second fails, so callers parse into locals and
    // publish them only on success.
    return ParseDecimalInt(trim(text.substr(open + 1, comma - open - 1)), a) &&
           ParseDecimalInt(trim(text.substr(comma + 1, close - comma - 1)), b);
}

// The whole text of an option attribute (its values joined as the description wrote them).
bool OptionText(IDeviceModelMgr* model, const std::string& option, const char* attribute,
                std::string& text)
{
    std::vector<std::string> values;
    if (model->GetOptionAttribute(kPaperSize, option, attribute, values) != S_OK || values.empty())
        return false;
    text.clear();
    // Puts back the commas at which the value was split: "(142" and "50)" become "(142,50)".
    for (size_t i = 0; i < values.size(); ++i)
        text += (i == 0 ? "" : ",") + values[i];
    // Values written without parentheses, such as "142" and "50", are wrapped so that
    // ParsePointPair accepts them too.
    if (text.find('(') == std::string::npos)
        text = "(" + text + ")";
    return true;
}

// Goes through the PaperSize options in the model's order and returns the first whose mapped
// number equals paperId. Options without a readable map are passed over, and an empty string means
// none matched.
std::string FindPaperOptionByDdmId(IDeviceModelMgr* model, int16_t paperId)
{
    std::vector<std::string> options;
    if (model->GetOptionNames(kPaperSize, options, 0) != S_OK)
        return {};
    for (const std::string& option : options) {
        std::vector<std::string> map;
        int32_t id = 0;
        if (model->GetOptionAttribute(kPaperSize, option, "*DdmMap:", map) == S_OK &&
            !map.empty() && ParseIntAutoBase(map.front(), id) && id == paperId)
            return option;
    }
    return {};
}

int PaperPair(COemPDEVUni* pdev, int16_t paperId, LPCWSTR formName, const char* attribute,
              int32_t* a, int32_t* b)
{
    IDeviceModelMgr* model = ModelOf(pdev);
    if (model == nullptr || a == nullptr || b == nullptr)
        return 0;
    std::string text;
    // The form name is tried first, as the name of a PaperSize option.
    bool found = formName != nullptr && OptionText(model, WideToUtf8(formName), attribute, text);
    if (!found) {
        // Reached without a form name, or when no option of that name has the attribute; the
        // numeric paper ID then decides.
        const std::string option = FindPaperOptionByDdmId(model, paperId);
        found = !option.empty() && OptionText(model, option, attribute, text);
    }
    int32_t x = 0;
    int32_t y = 0;
    // Both outputs stay untouched unless the complete pair was found and parsed.
    if (!found || !ParsePointPair(text, x, y))
        return 0;
    *a = ToTenthsMm(x);
    *b = ToTenthsMm(y);
    return 1;
}

bool SpecifySizeNumber(IDeviceModelMgr* model, const char* attribute, int32_t& value)
{
    std::vector<std::string> values;
    // The null test comes first, so callers may pass the result of ModelOf unchecked.
    return model != nullptr &&
           model->GetOptionAttribute(kPaperSize, kSpecifySize, attribute, values) == S_OK &&
           !values.empty() && ParseDecimalInt(values.front(), value);
}

// A string entry of the record into a wide field; untouched when it does not fit.
template <size_t N>
void WideField(const JobInfoBlock& record, uint32_t id, char16_t (&field)[N])
{
    // Read into a zeroed scratch array first, so a failed read cannot leave part of a text in the
    // field; on success the whole array is copied, which also clears the field's tail.
    char16_t scratch[N] = {};
    if (record.GetWide(id, std::span<char16_t>(scratch, N)))
        std::copy(std::begin(scratch), std::end(scratch), field);
}

} // namespace

int CopyTextA(const std::string& utf8, DWORD size, char* buffer)
{
    if (buffer == nullptr)
        return 0;
    const std::string ansi = WideToAnsi(Utf8ToWide(utf8));
    // Text that turns empty in the conversion counts as failed, while text that was empty from the
    // start is copied as "". The size is in ANSI bytes with the terminator: "Tray1" needs 6, and a
    // size of 0 is always refused.
    if (ansi.empty() != utf8.empty() || ansi.size() >= size)
        return 0;
    std::memcpy(buffer, ansi.c_str(), ansi.size() + 1);
    return 1;
}

int GetFeatureOptionA(COemPDEVUni* pdev, const char* feature, DWORD size, char* buffer)
{
    IDeviceModelMgr* model = ModelOf(pdev);
    std::string option;
    // An empty option counts as no answer here, unlike an empty keyword value in
    // GetDescriptionKeywordA, which is returned as "" with the result 1.
    if (model == nullptr || feature == nullptr ||
        model->GetCurrentOptionString(feature, option) != S_OK || option.empty())
        return 0;
    return CopyTextA(option, size, buffer);
}

int GetDescriptionKeywordA(COemPDEVUni* pdev, const char* keyword, DWORD size, char* buffer)
{
    IDeviceModelMgr* model = ModelOf(pdev);
    std::string value;
    if (model == nullptr || keyword == nullptr ||
        model->GetDescriptionValue(keyword, value) != S_OK)
        return 0;
    return CopyTextA(value, size, buffer);
}

int GetModelAttributeA(IDeviceModelMgr* model, const char* feature, const char* attribute,
                       DWORD size, char* buffer)
{
    std::vector<std::string> values;
    if (model == nullptr || feature == nullptr || attribute == nullptr ||
        model->GetFeatureAttribute(feature, attribute, values) != S_OK || values.empty())
        return 0;
    // Only the first value of a list is returned.
    return CopyTextA(values.front(), size, buffer);
}

int GetOptionAttributeA(COemPDEVUni* pdev, const char* feature, const char* attribute, DWORD size,
                        char* buffer)
{
    // Reads the attribute of the feature itself, not of one of its options.
    return GetModelAttributeA(ModelOf(pdev), feature, attribute, size, buffer);
}

int32_t GetPjlMaxLength(COemPDEVUni* pdev, const char* key)
{
    return GetModelPjlMaxLength(ModelOf(pdev), key);
}

// The key is looked up as an option of the feature "PJLInfo". The result 0 covers a missing or
// unreadable limit as well as a stored 0, so callers cannot tell these apart.
int32_t GetModelPjlMaxLength(IDeviceModelMgr* model, const char* key)
{
    std::vector<std::string> values;
    int32_t length = 0;
    if (model == nullptr || key == nullptr ||
        model->GetOptionAttribute("PJLInfo", key, "*MaxLength:", values) != S_OK ||
        values.empty() || !ParseDecimalInt(values.front(), length))
        return 0;
    return length;
}

int CanSelectPaperTypeWhenDuplex(COemPDEVUni* pdev, const char* paperType)
{
    IDeviceModelMgr* model = ModelOf(pdev);
    std::vector<std::string> allowed;
    if (model == nullptr || paperType == nullptr ||
        !model->EvaluateConstraintMacro("@CM_PaperType_CanSelectWhen_Duplex", "BypassPaperType",
                                        allowed))
        return 0;
    // The macro yields the list of permitted types, and the name must match one exactly, case
    // included. A macro that cannot be evaluated also gives 0.
    return std::find(allowed.begin(), allowed.end(), paperType) != allowed.end() ? 1 : 0;
}

int GetJobClientIdA(LPCWSTR, COemPDEVUni* pdev, char* buffer)
{
    // The PDEV is tested here because its printer handle is read before the call; the unnamed
    // first argument has no influence on the result.
    return pdev != nullptr ? GetJobClientIdOfModel(ModelOf(pdev), pdev->PrinterHandle(), buffer)
                           : 0;
}

int GetJobTypeA(char* buffer, const DocumentInfoUni* info)
{
    if (buffer == nullptr)
        return 0;
    // Terminated before the record is looked at: without document information the caller gets ""
    // and the result 1.
    buffer[0] = 0;
    if (info == nullptr)
        return 1;
    const std::string type = info->jobInfo.GetText(JobInfoId::kJobType);
    // A long job type is cut to fit rather than refused; the buffer must hold kJobTypeChars bytes.
    const size_t length = std::min<size_t>(type.size(), kJobTypeChars - 1);
    std::memcpy(buffer, type.data(), length);
    buffer[length] = 0;
    return 1;
}

int GetHeaderJobTypeA(COemPDEVUni* pdev, char* buffer)
{
    DocumentInfoUni* info = pdev != nullptr ? pdev->GetDocumentInfo() : nullptr;
    IDeviceModelMgr* model = ModelOf(pdev);
    // A record that came as a packet is used as it was sent. Otherwise the model is attached first
    // and the job type filled into the document's own record, where it stays for later readers.
    if (info != nullptr && !info->packetReceived && model != nullptr) {
        AttachRecord(info->jobInfo, model);
        (void)info->jobInfo.FillJobType();
    }
    return GetJobTypeA(buffer, info);
}

int GetMarkingJobInfo(COemPDEVUni* pdev, MarkingJobRecord* record)
{
    const DocumentInfoUni* info = pdev != nullptr ? pdev->GetDocumentInfo() : nullptr;
    if (info == nullptr || record == nullptr)
        return 0;
    // A field whose text is absent or too long keeps what the caller had in it, and the result is
    // still 1, so the record should be initialised beforehand.
    WideField(info->jobInfo, JobInfoId::kHostName, record->hostName);
    WideField(info->jobInfo, JobInfoId::kDocumentName, record->documentName);
    WideField(info->jobInfo, JobInfoId::kHostAddress, record->hostAddress);
    WideField(info->jobInfo, JobInfoId::kUserName, record->userName);
    WideField(info->jobInfo, JobInfoId::kPrinterName, record->printerName);
    return 1;
}

int ScrambleToBase64A(const char* text, char* buffer)
{
    if (text == nullptr || buffer == nullptr)
        return 0;
    const std::string scrambled = ScrambleToBase64(text);
    // The limit counts the terminator, so the buffer must hold kScrambledChars bytes; a longer
    // result is refused whole, with nothing written.
    if (scrambled.size() >= kScrambledChars)
        return 0;
    std::memcpy(buffer, scrambled.c_str(), scrambled.size() + 1);
    return 1;
}

int IsOutputColorEnforced(HANDLE printer)
{
    std::string option;
    // Needs only the printer handle, no PDEV; the preset's text is dropped and just its presence
    // reported.
    return CPreConfigInfo(printer, nullptr).GetEnforcedOption("OutputColor", option) ? 1 : 0;
}

int GetResourceStringDllName(COemPDEVUni* pdev, LPWSTR buffer)
{
    if (pdev == nullptr || buffer == nullptr)
        return 0;
    const HANDLE printer = pdev->PrinterHandle();
    // The value name is a key in the printer's stored data, so its spelling must stay as it is for
    // names stored earlier to be found. A stored name is final: if it is too long for the buffer
    // the call fails without turning to the description.
    if (std::u16string stored;
        GetPrinterDataString(printer, u"", kResourceDllValue, stored) && !stored.empty())
        return CopyWide(stored, buffer);
    std::u16string entry;
    if (!GetDescriptionResourceDll(pdev->Description(), "String", entry) || entry.empty())
        return 0;
    // The file name is what follows the last comma, or the whole entry when it has none. An entry
    // that ends in a comma leaves an empty name, which CopyWide refuses.
    const size_t comma = entry.rfind(u',');
    const std::u16string name = comma == std::u16string::npos ? entry : entry.substr(comma + 1);
    // Copied before it is stored, so a name that does not fit is never written to the printer's
    // data.
    if (!CopyWide(name, buffer))
        return 0;
    // Stored for the next device; the printer handle of a PDEV may lack the right to write.
    const CPrinterHandle full = OpenPrinterWithFullAccess(printer);
    // The caller already has the name, so a failed open or write does not change the result; the
    // next call then reads the description again.
    if (full)
        (void)SetPrinterDataString(full.Get(), u"", kResourceDllValue, name);
    return 1;
}

const BYTE* FindFontNameRecord(const BYTE* table, size_t recordCount, const char* name)
{
    if (table == nullptr || name == nullptr)
        return nullptr;
    // The name is taken as code page 932 text first, and as UTF-8 only when that conversion yields
    // nothing.
    std::u16string wanted = MultiByteToWideString(name, 932);
    if (wanted.empty())
        wanted = Utf8ToWide(name);
    // kFontNameRecordNameAt counts 16-bit units, hence the doubling to bytes. The name takes the
    // rest of the record: one of 64 bytes with its name at unit 4 would leave (64 - 8) / 2 = 28
    // units.
    constexpr size_t kNameUnits = (kFontNameRecordBytes - kFontNameRecordNameAt * 2) / 2;
    for (size_t i = 0; i < recordCount; ++i) {
        const BYTE* record = table + i * kFontNameRecordBytes;
        char16_t stored[kNameUnits] = {};
        // Copied out because the table is plain bytes and need not be aligned for 16-bit reads.
        std::memcpy(stored, record + kFontNameRecordNameAt * 2, sizeof(stored));
        // A name that fills all its units has no terminator; the search then stops at the end of
        // the array.
        const std::u16string_view text(stored, std::find(stored, stored + kNameUnits, 0) - stored);
        // A record without a name ends the table early, whatever recordCount says; an empty wanted
        // name therefore never matches. A match is returned as a pointer into the caller's table
        // and lives only as long as it.
        if (text.empty())
            return nullptr;
        if (text == wanted)
            return record;
    }
    return nullptr;
}

int GetPrintableOrigin(COemPDEVUni* pdev, int16_t paperId, LPCWSTR formName, int32_t* x, int32_t* y)
{
    return PaperPair(pdev, paperId, formName, "*PrintableOrigin:", x, y);
}

int GetPrintableArea(COemPDEVUni* pdev, int16_t paperId, LPCWSTR formName, int32_t* width,
                     int32_t* height)
{
    return PaperPair(pdev, paperId, formName, "*PrintableArea:", width, height);
}

int GetCustomPrintableOrigin(COemPDEVUni* pdev, int32_t* x, int32_t* y)
{
    IDeviceModelMgr* model = ModelOf(pdev);
    int32_t a = 0;
    int32_t b = 0;
    // Both numbers are read into locals before either output is written, so a missing Y leaves x
    // unchanged too.
    if (x == nullptr || y == nullptr || !SpecifySizeNumber(model, "*CustPrintableOriginX:", a) ||
        !SpecifySizeNumber(model, "*CustPrintableOriginY:", b))
        return 0;
    *x = ToTenthsMm(a);
    *y = ToTenthsMm(b);
    return 1;
}

int GetMaxPrintableSize(COemPDEVUni* pdev, int32_t* width, int32_t* height)
{
    IDeviceModelMgr* model = ModelOf(pdev);
    int32_t w = 0;
    int32_t h = 0;
    // Only the width is required. A height that cannot be read is reported as 0 with the result 1,
    // so callers must be ready for a zero height.
    if (width == nullptr || height == nullptr ||
        !SpecifySizeNumber(model, "*MaxPrintableWidth:", w))
        return 0;
    *width = ToTenthsMm(w);
    *height = SpecifySizeNumber(model, "*MaxPrintableHeight:", h) ? ToTenthsMm(h) : 0;
    return 1;
}

int GetMinCustomPaperSize(COemPDEVUni* pdev, int32_t* width, int32_t* height)
{
    IDeviceModelMgr* model = ModelOf(pdev);
    std::string text;
    int32_t w = 0;
    int32_t h = 0;
    // The minimum is one attribute holding a pair, so it takes the text path of the paper sizes.
    // OptionText does not test the model, so it is tested here.
    if (model == nullptr || width == nullptr || height == nullptr ||
        !OptionText(model, kSpecifySize, "*MinSize:", text) || !ParsePointPair(text, w, h))
        return 0;
    *width = ToTenthsMm(w);
    *height = ToTenthsMm(h);
    return 1;
}

int MakeJobControlBlock(COemPDEVUni* pdev, BYTE** buffer, DWORD* length, BOOL header,
                        int32_t bookletSheets)
{
    DocumentInfoUni* info = pdev != nullptr ? pdev->GetDocumentInfo() : nullptr;
    if (info == nullptr || buffer == nullptr || length == nullptr)
        return 0;
    std::string text;
    // The PDEV needs no second test, since document information was found only through a non-null
    // one; the model may still be null at this call.
    if (!MakeJobControlText(ModelOf(pdev), pdev->PrinterHandle(), info->jobInfo,
                            info->packetReceived, header != FALSE, bookletSheets, text))
        return 0;
    // GMEM_FIXED makes the returned handle a usable pointer, so no lock is needed. The block holds
    // exactly the text, without a terminator, and the caller must go by the length.
    auto* block = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, text.size()));
    if (block == nullptr)
        return 0;
    std::memcpy(block, text.data(), text.size());
    *buffer = block;
    *length = static_cast<DWORD>(text.size());
    return 1;
}

// Clearing the holder makes a second call harmless, and a null holder or an empty one is accepted.
void FreeHeldBuffer(BYTE** holder)
{
    if (holder != nullptr && *holder != nullptr) {
        GlobalFree(*holder);
        *holder = nullptr;
    }
}

} // namespace Qvpf
