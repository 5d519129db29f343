// The paper and input-bin lists that DeviceCapabilities answers, built from the device model.
#include "ui/caps/CapsPaperBin.h"

#include <algorithm>
#include <cstring>

#include "core/config/DmeRules.h"
#include "core/constraints/CCstHandler.h"
#include "core/constraints/CCstOptionsInfo.h"
#include "core/constraints/CConstraint.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "core/manager/CDeviceModelMgr.h"
#include "core/util/CHandleOwner.h"
#include "core/util/FileHelpers.h"
#include "core/util/NumberText.h"
#include "core/util/TextConvert.h"
#include "platform/WinMemory.h"
#include "platform/WinPrintCore.h"

namespace Qvpf {

namespace {

// Builds the paper and input-bin lists from the device model, then writes them out as numbers,
// sizes or fixed-width names. Compute loads the list on first use, fills the output when there is
// one and reports the entry count, so a caller can ask for the count first and the data later.
// Papers combine the PaperSize options with the spooler's system forms, and the PostScript class
// adds emulated entries and a custom size. Bins combine the InputBin options with emulation pairs
// from the driver's rules, and hidden bins are removed last. The order of a finished list is
// shared by its outputs, so entry n means the same paper or bin in each.
constexpr char kPaperSize[] = "PaperSize";
constexpr char kInputBin[] = "InputBin";
constexpr char kSpecifySize[] = "SpecifySize";
// Option filters as the device model defines them.
constexpr DWORD kPaperOptionFilter = 23;
constexpr DWORD kBinOptionFilter = 0;
constexpr int32_t kBinPairKind = 3;
constexpr uint32_t kDevmodeFormFloor = 118;
// Spooler-produced form tables are small; a larger answer is not trusted.
constexpr DWORD kMaxFormBytes = 16u << 20;

// These sizes must equal the step each Fill method takes per entry. GetItemBytes works from them,
// so a difference would make the output overrun its buffer or leave gaps.
constexpr DWORD kPaperNumberBytes = sizeof(WORD);
constexpr DWORD kPaperSizeBytes = 2 * sizeof(int32_t);
constexpr DWORD kPaperNameBytes = kPaperNameSlot * sizeof(WCHAR);
constexpr DWORD kBinNumberBytes = sizeof(WORD);
constexpr DWORD kBinNameBytes = kBinNameSlot * sizeof(WCHAR);

// Turns raw attribute bytes into wide text, by the type the manager reported. Null data gives an
// empty string.
std::u16string WideFromAttribute(DWORD type, const BYTE* data, DWORD size)
{
    if (data == nullptr)
        return {};
    if (type == kADT_UNICODE) {
        // The size is in bytes, so an odd last byte is dropped: 7 bytes give 3 characters. Copying
        // into the string first avoids reading characters from an unaligned address.
        std::u16string text(size / sizeof(char16_t), u'\0');
        std::memcpy(text.data(), data, text.size() * sizeof(char16_t));
        // The text ends at its first null, so a stored terminator or padding does not become part
        // of the name.
        text.resize(std::char_traits<char16_t>::length(text.c_str()));
        return text;
    }
    const auto* chars = reinterpret_cast<const char*>(data);
    // strnlen keeps the read inside the attribute when the narrow text has no terminator.
    return AnsiToWide(std::string(chars, strnlen(chars, size)));
}

bool FirstValue(IDeviceModelMgr& manager, const char* feature, const std::string& option,
                const char* attribute, std::string& value)
{
    std::vector<std::string> values;
    if (manager.GetOptionAttribute(feature, option, attribute, values) != S_OK || values.empty())
        return false;
    value = values.front();
    return true;
}


} // namespace

// Reads two 32-bit integers, width then length, in thousandths of a millimetre. Another size is
// refused, and a failure leaves both outputs untouched. Callers convert the unit themselves.
bool ReadPaperDimension(IDeviceModelMgr& manager, const std::string& option, int32_t& width,
                        int32_t& length)
{
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (manager.GetOptionAttributeRaw(kPaperSize, option.c_str(), "PaperDimension", &type, &data,
                                      &size, 0) != S_OK ||
        data == nullptr || size != 2 * sizeof(int32_t))
        return false;
    std::memcpy(&width, data, sizeof(width));
    std::memcpy(&length, data + sizeof(width), sizeof(length));
    return true;
}

// Asks twice: the first call has no buffer and only learns the size, the second fetches the
// records. A failure gives an empty list, which callers take as having no system forms to use. The
// order must be kept, because form number n is looked up at position n - 1.
std::vector<CapsSystemForm> ReadSystemForms(HANDLE printer)
{
    std::vector<CapsSystemForm> forms;
    DWORD needed = 0;
    DWORD returned = 0;
    (void)EnumFormsW(printer, 1, nullptr, 0, &needed, &returned);
    if (needed == 0 || needed > kMaxFormBytes)
        return forms;
    std::vector<BYTE> buffer(needed);
    // The count is checked against the bytes before the loop trusts it, so no record is read past
    // the end of the buffer.
    if (!EnumFormsW(printer, 1, buffer.data(), needed, &needed, &returned) ||
        returned > needed / sizeof(FORM_INFO_1W))
        return forms;
    // The name pointers inside the records lead into this buffer, which is freed on return, so a
    // form has to hold its own text.
    const auto* records = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
    forms.reserve(returned);
    for (DWORD i = 0; i < returned; ++i)
        forms.push_back({records[i].pName != nullptr ? records[i].pName : u"", records[i].Size});
    return forms;
}

void CopyNameToSlot(const std::u16string& name, WCHAR* slot, size_t slotChars)
{
    if (slotChars == 0)
        return;
    // One place is kept for the terminator: a slot of 4 characters takes "ABC" from "ABCDEF".
    size_t length = std::min(name.size(), slotChars - 1);
    // A cut between the halves of a surrogate pair would leave half a character.
    if (length < name.size() && length > 0 && name[length - 1] >= 0xD800 &&
        name[length - 1] <= 0xDBFF)
        --length;
    // Clearing the whole slot both ends the name and keeps old buffer contents out of the unused
    // part.
    std::fill(slot, slot + slotChars, u'\0');
    std::copy_n(name.data(), length, slot);
}

// --- Papers ---

CDevCap_PaperCaps::CDevCap_PaperCaps(IDeviceModelMgr& manager, HANDLE printer, bool isPostScript)
    : m_manager(manager), m_isPostScript(isPostScript), m_printer(printer)
{}

bool CDevCap_PaperCaps::Handles(WORD index)
{
    return index == kDcPapers || index == kDcPaperSize || index == kDcPaperNames;
}

// Builds the list once. Options come before the devmode form because AddDevmodeForm looks through
// the papers already added to avoid a duplicate number.
bool CDevCap_PaperCaps::LoadPapers()
{
    if (!m_papers.empty())
        return true;
    // Only the non-PostScript case reads the forms here. The PostScript constructor has read them
    // already.
    if (!m_isPostScript && m_systemForms.empty())
        m_systemForms = ReadSystemForms(m_printer);
    std::vector<std::string> options;
    if (m_manager.GetOptionNames(kPaperSize, options, kPaperOptionFilter) != S_OK)
        return false;
    AddPaperOptions(options);
    AddDevmodeForm();
    return true;
}

void CDevCap_PaperCaps::AddPaperOptions(const std::vector<std::string>& options)
{
    // An option that cannot be described fully is left out, and the others still load.
    for (const std::string& option : options)
        (void)AddPaperOption(option);
}

bool CDevCap_PaperCaps::AddPaperOption(const std::string& option)
{
    CapsPaper paper;
    paper.keyword = option;
    // The entry stays local until every attribute has been read, so no half-filled paper reaches
    // the list. Language 0 is passed for the first display name.
    if (!GetFormId(option, paper.number) || !GetDisplayName(option, 0, paper.displayName) ||
        !GetFormName(option, paper.formName) ||
        !GetPaperDimension(option, paper.width, paper.length) ||
        !GetFormType(option, paper.formType))
        return false;
    m_papers.push_back(std::move(paper));
    return true;
}

bool CDevCap_PaperCaps::HasDevmodeForm(bool force) const
{
    const DEVMODEW* devmode = m_manager.GetPublicDevmode();
    if (!force || devmode == nullptr)
        return false;
    const uint32_t form = static_cast<uint16_t>(devmode->dmPaperSize);
    return form != 0 && form != kUserPaperNumber && form > kDevmodeFormFloor;
}

// Adds the system form that the public devmode selects when no option has its number. It does
// nothing for form 0, the user size, a number beyond the system forms or a missing devmode.
void CDevCap_PaperCaps::AddDevmodeForm()
{
    const DEVMODEW* devmode = m_manager.GetPublicDevmode();
    if (devmode == nullptr)
        return;
    // dmPaperSize is signed, so it goes through uint16_t first: the bits 0x8001 become 32769 and
    // not a huge 32-bit number.
    const uint32_t form = static_cast<uint16_t>(devmode->dmPaperSize);
    if (form == 0 || form == kUserPaperNumber || m_systemForms.empty() ||
        form > m_systemForms.size() ||
        std::any_of(m_papers.begin(), m_papers.end(),
                    [&](const CapsPaper& paper) { return paper.number == form; }))
        return;
    std::string current;
    if (m_manager.GetCurrentOptionString(kPaperSize, current) != S_OK)
        return;
    // Form numbers start at 1 and the vector at 0, so form 119 is the element at 118. The entry
    // takes the current PaperSize option as its keyword and the system name for both names.
    const CapsSystemForm& system = m_systemForms[form - 1];
    CapsPaper paper{form, system.size.cx, system.size.cy, 0, current, system.name, system.name};
    // System forms are measured in thousandths of a millimetre, while the list holds tenths.
    ToTenthMillimetres(paper.width, paper.length);
    m_papers.push_back(std::move(paper));
}

// The output has no length parameter, so the caller must have made room for all entries, as
// GetItemBytes works out. The count is given with or without an output.
bool CDevCap_PaperCaps::Compute(WORD index, void* output, DWORD& result)
{
    if (!Handles(index) || !LoadPapers())
        return false;
    if (output != nullptr)
        (void)FillOutput(index, output);
    result = static_cast<DWORD>(m_papers.size());
    return true;
}

// Gives the buffer size for a count of entries: 10 papers need 20 bytes for numbers and 80 for
// sizes. An index of another class gives 0.
DWORD CDevCap_PaperCaps::GetItemBytes(WORD index, DWORD count)
{
    switch (index) {
    case kDcPapers:
        return count * kPaperNumberBytes;
    case kDcPaperSize:
        return count * kPaperSizeBytes;
    case kDcPaperNames:
        return count * kPaperNameBytes;
    default:
        return 0;
    }
}

std::string CDevCap_PaperCaps::GetCacheName(WORD index)
{
    switch (index) {
    case kDcPapers:
        return "DC_PAPERS";
    case kDcPaperSize:
        return "DC_PAPERSIZE";
    case kDcPaperNames:
        return "DC_PAPERNAMES";
    default:
        return {};
    }
}

// An unhandled index returns false and leaves the output untouched.
bool CDevCap_PaperCaps::FillOutput(WORD index, void* output) const
{
    switch (index) {
    case kDcPapers:
        FillPaperNumbers(output);
        return true;
    case kDcPaperNames:
        FillPaperNames(output);
        return true;
    case kDcPaperSize:
        FillPaperSizes(output);
        return true;
    default:
        return false;
    }
}

void CDevCap_PaperCaps::FillPaperNumbers(void* output) const
{
    auto* out = static_cast<BYTE*>(output);
    for (const CapsPaper& paper : m_papers) {
        // The list keeps 32-bit numbers, but the output has a WORD for each, so only the low 16
        // bits are written.
        const WORD number = static_cast<WORD>(paper.number);
        std::memcpy(out, &number, sizeof(number));
        out += sizeof(number);
    }
}

void CDevCap_PaperCaps::FillPaperNames(void* output) const
{
    auto* out = static_cast<WCHAR*>(output);
    for (const CapsPaper& paper : m_papers) {
        CopyNameToSlot(GetOutputName(paper), out, kPaperNameSlot);
        out += kPaperNameSlot;
    }
}

void CDevCap_PaperCaps::FillPaperSizes(void* output) const
{
    auto* out = static_cast<BYTE*>(output);
    for (const CapsPaper& paper : m_papers) {
        // POINT holds two 32-bit values on Windows, x as width and y as length, which makes up the
        // eight bytes counted in kPaperSizeBytes.
        const POINT point{paper.width, paper.length};
        std::memcpy(out, &point, sizeof(point));
        out += sizeof(point);
    }
}

// Renames the loaded papers and reads nothing else again. A paper without a name in this language
// ends up with an empty one, so names of two languages do not mix.
void CDevCap_PaperCaps::LoadNamesOfLanguage(LANGID language)
{
    for (CapsPaper& paper : m_papers)
        if (!GetDisplayName(paper.keyword, language, paper.displayName))
            paper.displayName.clear();
}

// The base class shows the display name, while the PostScript class shows the form name.
std::u16string CDevCap_PaperCaps::GetOutputName(const CapsPaper& paper) const
{
    return paper.displayName;
}

// Integer division drops the remainder: 215900 × 279400 becomes 2159 × 2794, and 88950 becomes
// 889.
void CDevCap_PaperCaps::ToTenthMillimetres(int32_t& width, int32_t& length)
{
    width /= 100;
    length /= 100;
}

// Only a missing attribute fails. Empty text is a valid name and keeps the option in the list.
bool CDevCap_PaperCaps::GetFormName(const std::string& option, std::u16string& name) const
{
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (m_manager.GetOptionAttributeRaw(kPaperSize, option.c_str(), "FormName", &type, &data, &size,
                                        0) != S_OK ||
        data == nullptr)
        return false;
    name = WideFromAttribute(type, data, size);
    return true;
}

bool CDevCap_PaperCaps::GetDisplayName(const std::string& option, LANGID language,
                                       std::u16string& name) const
{
    return m_manager.GetOptionDisplayNameStr(kPaperSize, option, name, language);
}

bool CDevCap_PaperCaps::GetPaperDimension(const std::string& option, int32_t& width,
                                          int32_t& length) const
{
    if (!ReadPaperDimension(m_manager, option, width, length))
        return false;
    ToTenthMillimetres(width, length);
    return true;
}

// The attribute is decimal text, and both a missing value and text that does not parse make
// AddPaperOption drop the option.
bool CDevCap_PaperCaps::GetFormId(const std::string& option, uint32_t& number) const
{
    std::string text;
    return FirstValue(m_manager, kPaperSize, option, "FormID", text) &&
           ParseDecimalUInt(text, number);
}

bool CDevCap_PaperCaps::GetFormType(const std::string& option, uint32_t& formType) const
{
    // An answer that leaves the pointer alone means type 0; one that nulls it drops the option.
    static constexpr uint32_t kNoFormType = 0;
    DWORD type = 0;
    const BYTE* data = reinterpret_cast<const BYTE*>(&kNoFormType);
    DWORD size = sizeof(kNoFormType);
    (void)m_manager.GetOptionAttributeRaw(kPaperSize, option.c_str(), "FormType", &type, &data,
                                          &size, 0);
    if (data == nullptr)
        return false;
    // The call's status is ignored, so the pointer itself tells whether an answer came. An answer
    // shorter than four bytes also counts as type 0, since copying from it would read too far.
    if (data == reinterpret_cast<const BYTE*>(&kNoFormType) || size < sizeof(uint32_t)) {
        formType = 0;
        return true;
    }
    std::memcpy(&formType, data, sizeof(formType));
    return true;
}

CDevCap_PaperCaps_Uni::CDevCap_PaperCaps_Uni(IDeviceModelMgr& manager, HANDLE printer)
    : CDevCap_PaperCaps(manager, printer, false)
{}

CDevCap_PaperCaps_PS::CDevCap_PaperCaps_PS(IDeviceModelMgr& manager, HANDLE printer)
    : CDevCap_PaperCaps(manager, printer, true)
{
    // The forms are read up front because the base LoadPapers skips them for PostScript, and
    // AddPaperOption needs them to build emulated entries.
    m_systemForms = ReadSystemForms(printer);
}

// Extends the base list with one last entry for a custom size. It carries the user paper number
// and the "SpecifySize" keyword, and borrows its dimensions from the default paper option.
bool CDevCap_PaperCaps_PS::LoadPapers()
{
    if (!m_papers.empty())
        return true;
    if (!CDevCap_PaperCaps::LoadPapers())
        return false;
    std::vector<std::string> defaults;
    CapsPaper custom;
    custom.number = kUserPaperNumber;
    custom.keyword = kSpecifySize;
    if (m_manager.GetFeatureAttribute(kPaperSize, "DefaultOption", defaults) != S_OK ||
        defaults.empty() || !GetPaperDimension(defaults.front(), custom.width, custom.length) ||
        !GetDisplayName(kSpecifySize, 0, custom.displayName))
        return false;
    custom.formName = custom.displayName;
    m_papers.push_back(std::move(custom));
    return true;
}

// May add two entries for one option: the paper under its own FormID, and a copy under the system
// form named by "*dmPaperSize:". With FormID 200 and the value 9, the copy gets number 9 and takes
// its size and form name from element 8 of the system forms.
bool CDevCap_PaperCaps_PS::AddPaperOption(const std::string& option)
{
    if (!CDevCap_PaperCaps::AddPaperOption(option))
        return false;
    const CapsPaper& first = m_papers.back();
    std::string text;
    uint32_t form = 0;
    // None of these cases is a failure: the first entry is already in the list, so the result is
    // true without a copy.
    if (first.formType != 0 || !FirstValue(m_manager, kPaperSize, option, "*dmPaperSize:", text) ||
        !ParseDecimalUInt(text, form) || form == first.number || form < 1 ||
        form > m_systemForms.size())
        return true;
    const CapsSystemForm& system = m_systemForms[form - 1];
    // The copy must be made before push_back, which may move the vector's storage and leave the
    // reference to the first entry dangling.
    CapsPaper emulated = first;
    emulated.number = form;
    emulated.width = system.size.cx;
    emulated.length = system.size.cy;
    ToTenthMillimetres(emulated.width, emulated.length);
    emulated.formName = system.name;
    m_papers.push_back(std::move(emulated));
    return true;
}

std::u16string CDevCap_PaperCaps_PS::GetOutputName(const CapsPaper& paper) const
{
    return paper.formName;
}

// --- Bins ---

int32_t GetEmulationBinPairs(const DmeRules* rules, int32_t /*kind*/, DWORD* count,
                             EmulationBinPair** pairs)
{
    if (rules == nullptr || count == nullptr || pairs == nullptr)
        return kDmeMissing;
    *count = 0;
    *pairs = nullptr;
    if (rules->items == nullptr || rules->itemCount <= kDmeBin)
        return kDmeOk;
    const DmeItem& bin = rules->items[kDmeBin];
    if (bin.mappings == nullptr)
        return kDmeOk;
    // Counts first so that one block of the exact size can be allocated. The test must stay the
    // same as in the filling loop, or that loop would write past the block.
    DWORD flagged = 0;
    for (uint16_t i = 0; i < bin.mappingCount; ++i)
        flagged += bin.mappings[i].differs == 1 ? 1 : 0;
    if (flagged == 0)
        return kDmeOk;
    // Without GMEM_MOVEABLE the memory is fixed, so the returned handle is itself the pointer and
    // needs no lock.
    auto* out = static_cast<EmulationBinPair*>(
        GlobalAlloc(GMEM_ZEROINIT, flagged * sizeof(EmulationBinPair)));
    if (out == nullptr)
        return kDmeNoMemory;
    DWORD next = 0;
    for (uint16_t i = 0; i < bin.mappingCount; ++i) {
        const DmeMapping& mapping = bin.mappings[i];
        if (mapping.differs == 1)
            out[next++] = {static_cast<uint32_t>(mapping.driverValue),
                           static_cast<uint32_t>(mapping.windowsValue)};
    }
    *count = flagged;
    *pairs = out;
    return kDmeOk;
}

CDevCap_InputBinCaps::CDevCap_InputBinCaps(IDeviceModelMgr& manager) : m_manager(manager) {}

bool CDevCap_InputBinCaps::Handles(WORD index)
{
    return index == kDcBins || index == kDcBinNames;
}

bool CDevCap_InputBinCaps::LoadBins(LANGID language)
{
    // Once the list is built the language is ignored. LoadNamesOfLanguage changes the names
    // afterwards.
    if (!m_bins.empty())
        return true;
    std::vector<std::string> options;
    if (m_manager.GetOptionNames(kInputBin, options, kBinOptionFilter) != S_OK)
        return false;
    BuildBinList(options, m_bins, language);
    return true;
}

// Gives the driver-to-Windows bin pairs, or an empty list unless rules are found and
// "DevmodeEmulation" is "On".
std::vector<EmulationBinPair> CDevCap_InputBinCaps::EmulationPairs() const
{
    std::vector<EmulationBinPair> result;
    // A manager without rules of its own has them loaded from the driver's file for this call.
    const auto* deviceManager = dynamic_cast<const CDeviceModelMgr*>(&m_manager);
    const CDmeRulesHolder* holder =
        deviceManager != nullptr ? deviceManager->GetDmeRules() : nullptr;
    const DmeRules* rules = holder != nullptr ? holder->Get() : nullptr;
    // Declared outside the block because rules may point into it and is still used further down.
    CDmeRulesOwner loaded;
    if (rules == nullptr) {
        const std::u16string path = FindDependentFile(m_manager.GetPrinter(), u".cfg");
        if (!path.empty())
            loaded = LoadDmeRules(path.c_str(), 1);
        rules = loaded.get();
    }
    std::string emulation;
    if (rules == nullptr ||
        m_manager.GetCurrentOptionString("DevmodeEmulation", emulation) != S_OK ||
        emulation != "On")
        return result;
    DWORD count = 0;
    EmulationBinPair* pairs = nullptr;
    if (GetEmulationBinPairs(rules, kBinPairKind, &count, &pairs) != kDmeOk)
        return result;
    // Takes over the block so that it is freed on each way out, even if the copy below throws.
    const CGlobalMemory<EmulationBinPair> owner(pairs);
    result.assign(pairs, pairs + count);
    return result;
}

// Builds the list in output order: the form-source entry, the bins themselves, then the renumbered
// copies. Hidden bins are taken out at the end, when all entries are present.
void CDevCap_InputBinCaps::BuildBinList(const std::vector<std::string>& options,
                                        std::vector<CapsBin>& list, LANGID language)
{
    const char* method = nullptr;
    if (m_manager.GetCurrentOptionEx(nullptr, 0, "PaperTraySelectionMethod", &method) == S_OK &&
        method != nullptr && std::string_view(method) != "Application") {
        // The form-source entry appears when the selection method can be read and is not
        // "Application". Its name lookup may fail, which leaves the name empty but keeps the
        // entry.
        CapsBin source{"PaperTraySelectionMethod", kFormSourceBin, {}};
        (void)m_manager.GetOptionDisplayNameStr("DefaultSource", "FormSource", source.name,
                                                language);
        list.push_back(std::move(source));
    }

    const std::vector<EmulationBinPair> pairs = EmulationPairs();

    std::vector<CapsBin> collected;
    for (const std::string& option : options) {
        std::string map;
        CapsBin bin{option, 0, {}};
        if (!FirstValue(m_manager, kInputBin, option, "*DdmMap:", map) ||
            !m_manager.GetOptionDisplayNameStr(kInputBin, option, bin.name, language))
            continue;
        bin.number = static_cast<uint16_t>(StringToULong(map));
        collected.push_back(std::move(bin));
    }

    if (pairs.empty()) {
        list.insert(list.end(), collected.begin(), collected.end());
    } else {
        // A bin whose own number is the Windows side of a pair gives way to the copy that takes
        // this number. With bins 1, 2, 7 and the pair 2 to 7, the list becomes 1, 2 and then bin 2
        // again as 7.
        for (const CapsBin& bin : collected)
            if (std::none_of(pairs.begin(), pairs.end(), [&](const EmulationBinPair& pair) {
                    return pair.second == bin.number;
                }))
                list.push_back(bin);
        for (const EmulationBinPair& pair : pairs) {
            // The search uses the collected bins and not the output list, so a driver bin left out
            // above can still supply a copy.
            const auto found =
                std::find_if(collected.begin(), collected.end(),
                             [&](const CapsBin& bin) { return bin.number == pair.first; });
            if (found == collected.end())
                continue;
            CapsBin copy = *found;
            copy.number = static_cast<uint16_t>(pair.second);
            list.push_back(std::move(copy));
        }
    }
    RemoveHiddenBins(list);
}

// Asks the constraint handler which InputBin options are hidden now. Without a handler or a
// successful check the list stays whole.
void CDevCap_InputBinCaps::RemoveHiddenBins(std::vector<CapsBin>& list) const
{
    const std::unique_ptr<CCstHandler> handler =
        CCstHandler::Create(m_manager.GetDeviceDescription(), &m_manager);
    CCstOptionsInfo results;
    if (handler == nullptr || !handler->CheckArraysEx(kInputBin, results))
        return;
    for (const CCstOptionsInfo::Entry& entry : results.GetList()) {
        std::string map;
        if (entry.level != kActionHide ||
            !FirstValue(m_manager, kInputBin, entry.key, "*DdmMap:", map))
            continue;
        const uint16_t hidden = static_cast<uint16_t>(StringToULong(map));
        // Matching is by number and not by keyword, so several entries sharing the number go
        // together.
        std::erase_if(list, [&](const CapsBin& bin) { return bin.number == hidden; });
    }
}

bool CDevCap_InputBinCaps::Compute(WORD index, void* output, DWORD& result)
{
    // Language 0 takes effect only if this call builds the list. Names loaded earlier in another
    // language are kept.
    if (!Handles(index) || !LoadBins(0))
        return false;
    if (output != nullptr)
        (void)FillOutput(index, output);
    result = static_cast<DWORD>(m_bins.size());
    return true;
}

DWORD CDevCap_InputBinCaps::GetItemBytes(WORD index, DWORD count)
{
    switch (index) {
    case kDcBins:
        return count * kBinNumberBytes;
    case kDcBinNames:
        return count * kBinNameBytes;
    default:
        return 0;
    }
}

std::string CDevCap_InputBinCaps::GetCacheName(WORD index)
{
    switch (index) {
    case kDcBins:
        return "DC_BINS";
    case kDcBinNames:
        return "DC_BINNAMES";
    default:
        return {};
    }
}

bool CDevCap_InputBinCaps::FillOutput(WORD index, void* output) const
{
    switch (index) {
    case kDcBins:
        FillBinNumbers(output);
        return true;
    case kDcBinNames:
        FillBinNames(output);
        return true;
    default:
        return false;
    }
}

void CDevCap_InputBinCaps::FillBinNumbers(void* output) const
{
    auto* out = static_cast<BYTE*>(output);
    for (const CapsBin& bin : m_bins) {
        std::memcpy(out, &bin.number, sizeof(bin.number));
        out += sizeof(bin.number);
    }
}

void CDevCap_InputBinCaps::FillBinNames(void* output) const
{
    auto* out = static_cast<WCHAR*>(output);
    for (const CapsBin& bin : m_bins) {
        CopyNameToSlot(bin.name, out, kBinNameSlot);
        out += kBinNameSlot;
    }
}

// Unlike the paper version, a failed lookup keeps the old name, since the text is read into a
// local first.
void CDevCap_InputBinCaps::LoadNamesOfLanguage(LANGID language)
{
    for (CapsBin& bin : m_bins) {
        std::u16string name;
        const bool found =
            bin.number == kFormSourceBin && bin.keyword == "PaperTraySelectionMethod"
                ? m_manager.GetOptionDisplayNameStr("DefaultSource", "FormSource", name, language)
                : m_manager.GetOptionDisplayNameStr(kInputBin, bin.keyword, name, language);
        if (found)
            bin.name = std::move(name);
    }
}

} // namespace Qvpf
