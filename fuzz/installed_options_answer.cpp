// Fuzz target: a device's answers of any bytes (value texts, tray records, numbers, the
// character set, result codes) through the installed-options query's real client: the library
// is loaded by path from the driver folder as a query loads it, and the query runs one of its
// modes on a scripted device model. No input may crash, leak or read past a buffer; every setting
// written must be one of its feature's options, a number that fits its room, or a device text
// that ended inside its field; trays and output trays stay within the cap; a locked option the
// device would move stops every write and shows its message once; every device opened is closed.
//
// Input: byte 0 the run (bits 0-2: explicit, address-only and sheet-start runs, the reported
// query, the query of a given address) and the model's switches (bit 3 tray pattern B, bit 4 the
// third fax kit, bit 5 the trimmer's square fold, bit 6 the finisher's folding option, bit 7 the
// mailbox as a flag); byte 1 the locked feature (0: none); byte 2 the stored tray composition
// (low nibble) and the hidden options (bit 4 "3Tray", bit 5 "1Tray", bit 6 "Letter"), bit 7 a
// booklet maximum that is no number; the rest the device's script (fuzz/AdcScriptedDevice.c).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/NumberText.h"
#include "core/util/TextConvert.h"
#include "fuzz/FuzzSetUp.h"
#include "platform/WinModule.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuSpooler.h"
#include "platform/emu/EmuUser.h"
#include "tests/ui/options/InstalledOptionsTestData.h"
#include "ui/options/AdcClient.h"
#include "ui/options/CADCInfomationControl.h"

namespace {

using Options = std::vector<std::string>;

// InstallDriver, AddPrinter and OpenPrinterW in LLVMFuzzerInitialize go through these two names,
// so the printer's driver name and the installed driver must stay the same string.
constexpr std::u16string_view kDriverName = u"Fuzz ADC Driver";
constexpr std::u16string_view kPrinterName = u"Fuzz ADC Printer";
// The cap is tested three ways after each run: the count of tray reads may reach 99, the highest
// zero-based index asked for may reach only 98, and the distinct tray numbers in the written
// settings may number 99.
constexpr size_t kMaxTrays = 99;
// One unit of the field is kept for the ending NUL, here and in kTextBytes, so a text that fills
// the whole field counts as too long.
constexpr size_t kTrayNameUnits = Qvpf::kAdcTrayNameBytes - 1;
constexpr size_t kTextBytes = Qvpf::kAdcTextBytes - 1;

// Filled once by LLVMFuzzerInitialize and then shared by every input. The function pointers point
// into the library held by adc, so they are valid only while that reference is kept.
struct CSession
{
    HANDLE printer = nullptr;
    HMODULE adc = nullptr;
    // Hands the scripted library the device's bytes; it has to be called before the query runs.
    // The three functions below are read after the run to learn what the query did with the
    // device.
    void (*script)(const unsigned char*, size_t) = nullptr;
    int (*openDevices)() = nullptr;
    int (*trayReads)() = nullptr;
    int (*highestIndex)() = nullptr;
};
CSession g_session;

// Ends the process with abort, which the fuzzer records as a finding for the current input. Faults
// of the set-up go through QvFuzz::SetUpFailed instead, so the two are not confused.
[[noreturn]] void Die(const char* what, const std::string& detail = "")
{
    std::fprintf(stderr, "installed_options_answer: %s %s\n", what, detail.c_str());
    std::abort();
}

// Looks up an export of the scripted library and gives it the type F. Nothing checks F against the
// real signature, so the types named in LLVMFuzzerInitialize must match the library's definitions
// exactly. The cast passes through void (*)(), the neutral function pointer type that compilers
// accept without a mismatch warning.
template <class F>
F Proc(const char* name)
{
    const FARPROC proc = GetProcAddress(g_session.adc, name);
    if (proc == nullptr)
        QvFuzz::SetUpFailed(("the scripted library lacks " + std::string(name)).c_str());
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(proc));
}

// The order matters: a locked feature with no default of its own takes its first option, so a
// locked True/False feature holds "True".
const Options kTrueFalse = {"True", "False"};

// Installable options with a fixed set of answers: their option lists in the model.
const std::map<std::string, Options>& ChoiceFeatures()
{
    // This table is both the model the query reads and the rule CheckOptionWrite applies. The map
    // iterates in name order, and LockableFeatures numbers its entries from that order, so a new
    // row changes which feature a given lock byte picks in stored inputs.
    static const std::map<std::string, Options> features = {
        {"BookletTray", kTrueFalse},
        {"C3FinTopTray_Offset", kTrueFalse},
        {"CancelGlossLimitation", kTrueFalse},
        {"CancelTabStockSpecificationLimitation", kTrueFalse},
        {"CoilPunch", kTrueFalse},
        {"CoilPunchPro", kTrueFalse},
        {"DualColorPrint", {"On", "Off"}},
        {"DuplexOption", kTrueFalse},
        {"EnvelopeFuser", kTrueFalse},
        {"EnvelopeTraySetting", kTrueFalse},
        {"FaxKit2", kTrueFalse},
        {"FaxModule", kTrueFalse},
        {"HCFTray", {"None", "HCF1", "HCF2", "HCF1A3", "HCF2A3", "HCF1A3_31", "HCF1_PF21"}},
        {"HardDisk", kTrueFalse},
        {"HardDisk_ADC", kTrueFalse},
        {"HolePunchingSettings",
         {"None", "2_Holes", "3_Holes", "4_Holes", "2_3_Holes", "2_4_Holes", "3_4Holes"}},
        {"InnerOutputTray", kTrueFalse},
        {"InstalledMemory", {"Memory512", "Memory1024", "Memory2048"}},
        {"OffsetCatchTray", kTrueFalse},
        {"PerfectBinder", kTrueFalse},
        {"PhonebookExpansion", kTrueFalse},
        {"ROMVersion", {"V1", "V2", "V3"}},
        {"RamDisk", kTrueFalse},
        {"RegionalPaperSetting", {"Mm", "Inch", "Legal13", "Kai", "Legal"}},
        {"SelectAccountingID", {"None", "UserID", "AccountID", "Both"}},
        {"SeparatorsCoversTray", kTrueFalse},
        {"SideOutputTray", kTrueFalse},
        {"SmallSizeFeederSetting", kTrueFalse},
        {"SpeedModeSetting", kTrueFalse},
        {"Stacker", kTrueFalse},
        {"SwitchPaperSize", {"Taiwan", "GCO"}},
        {"TrayComposition",
         {"1Tray", "2Tray", "2TrayCabinet", "3Tray", "4Tray", "4TrayHC", "5Tray", "1Tray_HCF",
          "2Tray_HCF"}},
        {"TriFoldOutputTray", kTrueFalse},
        {"TrimmerSquareFold", kTrueFalse},
        {"TwosidedTrimmer", {"False", "True", "TrueWithCreaser"}},
        {"UseBlackAndWhiteFreeMode", {"On", "Off"}},
        {"UseSpecialPaper", kTrueFalse},
    };
    return features;
}

// Kept out of ChoiceFeatures because the list grows by "DFinisherFold" when bit 6 of the run byte
// is set. Checks must therefore read the list from the manager, not from here.
const Options kFinisher = {"None",        "BFinisher",   "CFinisher",   "DFinisher",
                           "AFinisher",   "SBFinisher",  "C3Finisher",  "GAFinisher",
                           "D2GFinisher", "GA4Finisher", "GB4Finisher", "GB3Finisher"};
const Options kMailboxBins = {"None", "4bin", "10bin"};

// Installable options written as numbers, with the room of each (0: any 32-bit number).
const std::map<std::string, size_t>& NumberSettings()
{
    // The room is a count of characters: 2 admits up to "99" and 4 up to "9999". With 0 the only
    // limit is that the text parses as a 32-bit integer.
    static const std::map<std::string, size_t> numbers = {
        {"Config_DiffusionValue_BlackHigh", 2},
        {"Config_DiffusionValue_BlackLow", 2},
        {"Config_DiffusionValue_BlackMid", 2},
        {"Config_DiffusionValue_CyanHigh", 2},
        {"Config_DiffusionValue_CyanLow", 2},
        {"Config_DiffusionValue_CyanMid", 2},
        {"Config_DiffusionValue_MagentaHigh", 2},
        {"Config_DiffusionValue_MagentaLow", 2},
        {"Config_DiffusionValue_MagentaMid", 2},
        {"MinDigitPasscode", 2},
        {"NormalPaperCreepSize", 0},
        {"PhonebookAddressMax", 4},
        {"ThickPaperCreepSize", 0},
    };
    return numbers;
}

// The option list the device is asked about: every row, the mailboxes, and names that are no
// mailbox's (never to be written).
Options InstallableList()
{
    Options list;
    for (const auto& [name, options] : ChoiceFeatures()) {
        // These two stay in the model with their options, and a write to them is still checked,
        // but the device is not asked about them through this list.
        if (name != "DualColorPrint" && name != "HardDisk_ADC")
            list.push_back(name);
    }
    for (const char* name : {"Finisher", "MailboxTray", "MaxBookletNumber", "MinDigitPasscode",
                             "NormalPaperCreepSize", "ThickPaperCreepSize"})
        list.emplace_back(name);
    for (int i = 1; i <= 10; ++i)
        list.push_back("PermissionMailbox" + std::to_string(i));
    // Near misses around the valid range 1 to 10: one below, one with a leading zero, one above. A
    // write to any of them fails the exact name match in CheckOptionWrite.
    for (const char* name : {"PermissionMailbox0", "PermissionMailbox01", "PermissionMailbox11"})
        list.emplace_back(name);
    return list;
}

// The lockable features, by byte 1 (1 onwards).
const Options& LockableFeatures()
{
    // Four fixed names come first, then the choice features and then the numbers, both in name
    // order. A lock byte of 1 gives "Finisher" and 5 gives "BookletTray", the first choice
    // feature. Adding a name in the middle moves all the later ones.
    static const Options features = [] {
        Options list = {"Finisher", "MailboxTray", "MaxBookletNumber", "PermissionMailbox3"};
        for (const auto& [name, options] : ChoiceFeatures())
            list.push_back(name);
        for (const auto& [name, room] : NumberSettings())
            list.push_back(name);
        return list;
    }();
    return features;
}

// Sizes are in micrometres: A4 is 210000 by 297000, which is 210 by 297 mm. Script turns the three
// numbers into the text attributes from which the query can match a tray's paper.
struct Paper
{
    const char* option;
    int32_t width;
    int32_t length;
    int32_t medium;
};
constexpr Paper kPapers[] = {
    {"A4", 210000, 297000, 4},
    {"Letter", 215900, 279400, 1},
    {"A3", 297000, 420000, 3},
    {"Postcard", 100000, 148000, 43},
};

constexpr const char* kColours[] = {
    "Auto",     "Blue",     "Buff",     "Clear",     "Cream", "Custom01", "Custom02",
    "Custom03", "Custom04", "Custom05", "Goldenrod", "Gray",  "Green",    "Ivory",
    "Orange",   "Other",    "Pink",     "Red",       "White", "Yellow",
};

// The model of one input.
struct CModel
{
    Options papers;
    // Papers that remain in the option list but are hidden from the user; a tray setting that
    // names one is a finding.
    Options hiddenPapers;
    Options types;
    Options colours;
    // Empty when the model's maximum is not a number; the check then limits a booklet number only
    // to three digits.
    std::optional<int32_t> bookletMaximum;
    bool patternB = false;
    // Empty when the lock byte is 0. The message check relies on this to tell a justified message
    // from one shown without a lock.
    std::string lockedFeature;
};

// Builds the whole world of the query from three control bytes: options, attributes, stored
// settings and at most one lock. The device's own answers are not set here but through
// g_session.script. The returned CModel holds the matching expectations.
CModel Script(QvpfTest::CQueryTestData& data, uint8_t run, uint8_t lock, uint8_t trays)
{
    CModel model;
    QvpfTest::CQueryTestManager& manager = data.manager;
    data.printer = g_session.printer;
    data.description = {{"*DriverADCDLL:", "QVZADC.dll"},
                        {"*AddResoDLL:", "QVZADCRes.dll"},
                        {"*DeviceDLL:", "QVZVantorC7.dll"},
                        {"*SysObjectID:", "1.3.6.1.4.1.32473.2"}};
    // The last two texts are the only values CheckSessionWrite accepts for ADCResult, so both
    // places must change together.
    data.strings = {{8308, u"1041"}, {30107, u"Query done"}, {30108, u"Query failed"}};
    // CheckOptionWrite accepts "Staple" with exactly this value; another final setting added here
    // would need its own branch there.
    data.finals = {{"Staple", "None"}};

    for (const auto& [name, options] : ChoiceFeatures())
        manager.options[name] = options;
    manager.options["Finisher"] = kFinisher;
    if ((run & 0x40) != 0)
        manager.options["Finisher"].emplace_back("DFinisherFold");
    manager.options["MailboxTray"] = (run & 0x80) != 0 ? kTrueFalse : kMailboxBins;
    manager.options["InstallableOptionList"] = InstallableList();
    manager.text[{"ROMVersion", "V1", "*Quillon_ROMLimit:"}] = "1.2.0";
    manager.text[{"ROMVersion", "V2", "*Quillon_ROMLimit:"}] = "2.0.0";
    for (const char* memory : {"512", "1024", "2048"})
        manager.text[{"InstalledMemory", std::string("Memory") + memory, "*DdmMap:"}] = memory;
    manager.featureAttributes[{"TrayComposition", "DefaultOption"}] = "1Tray";
    manager.featureAttributes[{"DualColorPrint", "DefaultOption"}] = "Off";
    manager.featureAttributes[{"NormalPaperCreepSize", "DefaultOption"}] = "0";
    manager.featureAttributes[{"ThickPaperCreepSize", "DefaultOption"}] = "0";
    if ((trays & 0x80) != 0) {
        manager.featureAttributes[{"MaxBookletNumber", "*MaxValue:"}] = "twenty";
    } else {
        manager.featureAttributes[{"MaxBookletNumber", "*MaxValue:"}] = "20";
        model.bookletMaximum = 20;
    }
    if ((trays & 0x10) != 0)
        data.hidden["TrayComposition"].emplace_back("3Tray");
    if ((trays & 0x20) != 0)
        data.hidden["TrayComposition"].emplace_back("1Tray");

    // "SpecifySize" is a valid option of the feature, yet CheckOptionWrite refuses it as a tray's
    // paper: a size without a match has to be written as "*Undefined" or in the "*Size:" form.
    model.papers = {"SpecifySize"};
    for (const Paper& paper : kPapers) {
        model.papers.emplace_back(paper.option);
        manager.values[{"PaperSize", paper.option, "PaperDimension"}] = {
            std::to_string(paper.width), std::to_string(paper.length)};
        manager.text[{"PaperSize", paper.option, "*pfvMediumSize:"}] = std::to_string(paper.medium);
    }
    manager.options["PaperSize"] = model.papers;
    if ((trays & 0x40) != 0) {
        model.hiddenPapers = {"Letter"};
        data.hidden["PaperSize"] = model.hiddenPapers;
    }
    model.types = {"Plain", "Thick"};
    manager.text[{"PaperType", "Plain", "*QuillonName:"}] = "Plain";
    manager.text[{"PaperType", "Thick", "*QuillonName:"}] = "thick@paper";
    for (int i = 1; i <= 40; ++i) {
        // The longest name, "Custom_Paper40", takes 14 characters and the NUL, so it fits in 16.
        char option[16];
        std::snprintf(option, sizeof(option), "Custom_Paper%02d", i);
        model.types.emplace_back(option);
    }
    manager.text[{"PaperType", "Custom_Paper01", "*QuillonName:"}] = "customPaper";
    manager.options["PaperType"] = model.types;
    model.colours.assign(std::begin(kColours), std::end(kColours));
    manager.text[{"PaperColor", "Cream", "*QuillonName:"}] = "cream";
    manager.options["PaperColor"] = model.colours;

    // The low nibble runs from 0 to 15 over nine compositions, so it wraps: 3 gives "3Tray", 9
    // gives "1Tray" again and 15 gives "5Tray".
    const Options& compositions = ChoiceFeatures().at("TrayComposition");
    // This assignment replaces the whole settings map. The stored address and community are
    // compared with the same literals at the end of LLVMFuzzerTestOneInput.
    manager.settings = {{"NetworkAddress", "192.0.2.7"},
                        {"CommunityName", "public"},
                        {"pfsst_FeatureSet", "QV"},
                        {"pfsst_ADCInputTrayPattern", (run & 0x08) != 0 ? "PatternB" : "PatternA"},
                        {"FaxKit3_SC50113", (run & 0x10) != 0 ? "True" : "False"},
                        {"TrimmerSquareFold", (run & 0x20) != 0 ? "True" : "False"},
                        {"TrayComposition", compositions[(trays & 0x0F) % compositions.size()]}};
    model.patternB = (run & 0x08) != 0;

    // Zero means no lock, so the index is the byte less one, wrapped over the list. This step must
    // come after the options and defaults above are in place, because it reads both.
    if (lock != 0) {
        const Options& lockable = LockableFeatures();
        model.lockedFeature = lockable[(lock - 1u) % lockable.size()];
        manager.featureAttributes[{model.lockedFeature, "*CustomizeFlag:"}] = "NotChange";
        // The lock holds the feature's default: its first option, or the number's 0.
        const auto options = manager.options.find(model.lockedFeature);
        // The subscript creates an empty entry when the feature has no default, and only an empty
        // one is filled. DualColorPrint therefore keeps its "Off" although its first option is
        // "On", while a locked Finisher gets "None".
        auto& locked = manager.featureAttributes[{model.lockedFeature, "DefaultOption"}];
        if (locked.empty())
            locked = options != manager.options.end() ? options->second.front() : "0";
    }
    return model;
}

bool Contains(const Options& options, std::string_view value)
{
    return std::find(options.begin(), options.end(), value) != options.end();
}

// Accepts only the plain form of a 32-bit number: the text must equal what to_string gives for its
// value. "7" passes, while "007" parses to 7 and fails. An empty text fails too.
bool IsDecimal(std::string_view text, size_t room)
{
    int32_t value = 0;
    return !text.empty() && (room == 0 || text.size() <= room) &&
           Qvpf::ParseDecimalInt(text, value) && std::to_string(value) == text;
}

// The tray number of "<prefix>_Tray<n>", when the name is one.
std::optional<std::string> TrayNumberOf(const std::string& name, std::string& prefix)
{
    // Splits at the first "_Tray", whose five characters the offset below skips:
    // "PaperSize_Tray12" gives the prefix "PaperSize" and the number "12". Numbers such as "0" and
    // "01" are refused. The prefix is set before the number is checked, so it means something only
    // when a number is returned.
    const size_t at = name.find("_Tray");
    if (at == std::string::npos)
        return std::nullopt;
    prefix = name.substr(0, at);
    std::string number = name.substr(at + 5);
    uint32_t value = 0;
    if (!Qvpf::ParseDecimalUInt(number, value) || value == 0 || std::to_string(value) != number)
        return std::nullopt;
    return number;
}

// "*Size:" shorter "," longer, both at least 1.
bool IsUnmatchedSize(std::string_view size)
{
    // For example "*Size:100,200" passes and "*Size:200,100" fails, as the shorter side must come
    // first. The comma is tested before the sides are cut, and IsDecimal gives only a verdict, so
    // the sides are parsed again for their values.
    constexpr std::string_view kPrefix = "*Size:";
    if (size.substr(0, kPrefix.size()) != kPrefix)
        return false;
    const std::string_view sides = size.substr(kPrefix.size());
    const size_t comma = sides.find(',');
    int32_t shorter = 0;
    int32_t longer = 0;
    return comma != std::string_view::npos && IsDecimal(sides.substr(0, comma), 0) &&
           IsDecimal(sides.substr(comma + 1), 0) &&
           Qvpf::ParseDecimalInt(sides.substr(0, comma), shorter) &&
           Qvpf::ParseDecimalInt(sides.substr(comma + 1), longer) && shorter >= 1 &&
           shorter <= longer;
}

// A setting of the session itself, which the lock does not stop.
bool CheckSessionWrite(const std::string& name, const std::string& value)
{
    // The address is measured in bytes and must hold no NUL. The community name is measured after
    // conversion to UTF-16, because one character may take several bytes in UTF-8 and the stored
    // text may thus be longer than the field it came from.
    if (name == "NetworkAddress")
        return value.size() <= kTextBytes && value.find('\0') == std::string::npos;
    if (name == "CommunityName")
        return Qvpf::Utf8ToWide(value).size() <= kTextBytes;
    if (name == "ADCResult")
        return value == "Query done" || value == "Query failed";
    // The bound 11 is the length of "Caps" and "Changed" together, so at least one character must
    // stand between them and the two cannot overlap.
    if (name.rfind("Caps", 0) == 0 && name.size() > 11 &&
        name.compare(name.size() - 7, 7, "Changed") == 0)
        return value == "On";
    if (name == "GetTrayInfomation")
        return value == "On" || value == "Off";
    return false;
}

// Decides which checker a write goes to, so its names must match those in CheckSessionWrite. It
// takes any name that begins with "Caps"; one without the "Changed" ending is then refused there.
bool IsSessionSetting(const std::string& name)
{
    return name == "NetworkAddress" || name == "CommunityName" || name == "ADCResult" ||
           name == "GetTrayInfomation" || name.rfind("Caps", 0) == 0;
}

// Tries the known kinds of setting in turn; each branch returns or dies, and a name that fits none
// reaches the last Die. A setting newly written by the query therefore needs a branch here. Tray
// numbers are gathered in trays for the caller's cap check.
void CheckOptionWrite(const QvpfTest::CQueryTestData& data, const CModel& model,
                      const std::string& name, const std::string& value,
                      std::set<std::string>& trays)
{
    const auto& options = data.manager.options;
    if (const auto feature = ChoiceFeatures().find(name); feature != ChoiceFeatures().end()) {
        // Composition A is written even when the device leaves it empty.
        if (Contains(options.at(name), value) ||
            (name == "TrayComposition" && !model.patternB && value.empty()))
            return;
        Die("an option outside its feature:", name + " = " + value);
    }
    // These lists depend on the run byte, so the manager's copy decides: "DFinisherFold" is right
    // only with bit 6, and a mailbox takes True or False only with bit 7.
    if (name == "Finisher" || name == "MailboxTray") {
        if (!Contains(options.at(name), value))
            Die("an option outside its feature:", name + " = " + value);
        return;
    }
    if (const auto number = NumberSettings().find(name); number != NumberSettings().end()) {
        // A value equal to the feature's default passes whatever its length, since it comes from
        // the model and not from the device.
        const auto defaults = data.manager.featureAttributes.find({name, "DefaultOption"});
        if (!IsDecimal(value, number->second) &&
            !(defaults != data.manager.featureAttributes.end() && defaults->second == value))
            Die("a number without room:", name + " = " + value);
        return;
    }
    if (name == "MaxBookletNumber") {
        constexpr std::string_view kPrefix = "MaxBookletNum_";
        int32_t number = 0;
        // The cut happens before the prefix is tested, and substr throws when its start is past
        // the end. The min keeps a shorter value such as "Max" from doing so; it gives an empty
        // suffix, which fails below.
        const std::string_view suffix =
            std::string_view(value).substr(std::min(kPrefix.size(), value.size()));
        // With the maximum 20, "MaxBookletNum_20" passes and "MaxBookletNum_21" fails; without a
        // maximum, anything up to 999 passes.
        if (value.rfind(kPrefix, 0) != 0 || !IsDecimal(suffix, 3) ||
            !Qvpf::ParseDecimalInt(suffix, number) ||
            (model.bookletMaximum && number > *model.bookletMaximum))
            Die("a booklet number outside its room:", value);
        return;
    }
    if (name.rfind("PermissionMailbox", 0) == 0) {
        const Options mailboxes = [] {
            Options list;
            for (int i = 1; i <= 10; ++i)
                list.push_back("PermissionMailbox" + std::to_string(i));
            return list;
        }();
        if (!Contains(mailboxes, name) || !Contains(kTrueFalse, value))
            Die("a mailbox permission outside the ten:", name + " = " + value);
        return;
    }
    if (name == "Staple") {
        if (value != "None")
            Die("a consequence not the model's:", value);
        return;
    }
    constexpr std::string_view kCustomName = "_CustomName";
    if (name.size() > kCustomName.size() &&
        name.compare(name.size() - kCustomName.size(), kCustomName.size(), kCustomName) == 0) {
        const std::string option = name.substr(0, name.size() - kCustomName.size());
        // The option before the suffix must be a paper type or a colour of the model. Names
        // starting with "Custom_PaperType0" are also accepted, though the model lists none.
        if (!Contains(model.types, option) && !Contains(model.colours, option) &&
            option.rfind("Custom_PaperType0", 0) != 0)
            Die("a custom name of no option:", name);
        // Counted in UTF-16 units, not in the bytes of the UTF-8 value, so that a name of
        // multi-byte characters is not taken for an overlong one.
        if (Qvpf::Utf8ToWide(value).size() > kTrayNameUnits)
            Die("a custom name past its field:", name);
        return;
    }
    std::string prefix;
    if (const std::optional<std::string> number = TrayNumberOf(name, prefix)) {
        // A set, because one tray gets several settings: "PaperSize_Tray3" and "PaperType_Tray3"
        // count as one tray.
        trays.insert(*number);
        // Stays false for a prefix that none of the branches knows, so an unknown tray setting is
        // a finding as well.
        bool fits = false;
        if (prefix == "PaperSize")
            fits = value == "*Undefined" || IsUnmatchedSize(value) ||
                   (value != "SpecifySize" && Contains(model.papers, value) &&
                    !Contains(model.hiddenPapers, value));
        else if (prefix == "PaperDirection")
            fits = value == "SEF" || value == "LEF";
        else if (prefix == "PaperType")
            fits = value == "*Undefined" || Contains(model.types, value);
        else if (prefix == "PaperColor")
            fits = value == "*Undefined" || Contains(model.colours, value);
        else if (prefix == "PaperWidth" || prefix == "PaperLength")
            fits = IsDecimal(value, 0);
        if (!fits)
            Die("a tray setting outside its feature:", name + " = " + value);
        return;
    }
    Die("a setting the query has no business writing:", name + " = " + value);
}

} // namespace

// Runs once, before the first input. The order is fixed: the printer names the driver, so the
// driver is installed first; opening needs the printer; and the library is loaded from the driver
// folder to which the installation copies it.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvEmu::UseFreshMachine();
    QvEmu::CDriverSpec driver;
    driver.name = kDriverName;
    driver.filesToCopy = {QVPF_FUZZ_ADC_LIBRARY};
    driver.driverPath = u"unidrv.dll";
    driver.configFile = u"unidrvui.dll";
    driver.datatype = u"RAW";
    driver.dependentFiles = {u"QVZADC.dll"};
    if (QvEmu::InstallDriver(driver) != ERROR_SUCCESS)
        QvFuzz::SetUpFailed("the driver cannot be installed");
    QvEmu::CPrinterSpec printer;
    printer.name = kPrinterName;
    printer.driverName = kDriverName;
    printer.port = u"IP_192.0.2.7";
    if (QvEmu::AddPrinter(printer) != ERROR_SUCCESS)
        QvFuzz::SetUpFailed("the printer cannot be added");
    // OpenPrinterW takes a pointer to non-const text, so the name is copied out of the constant.
    std::u16string name(kPrinterName);
    if (!OpenPrinterW(name.data(), &g_session.printer, nullptr))
        QvFuzz::SetUpFailed("the printer cannot be opened");
    // The fuzz target's own reference keeps the library loaded across the query's loads.
    const std::u16string library = QvEmu::DriverFolder() + u"\\QVZADC.dll";
    // With a full path, this flag makes the search for the library's own dependencies start in its
    // folder.
    g_session.adc = LoadLibraryExW(library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (g_session.adc == nullptr)
        QvFuzz::SetUpFailed("the scripted library cannot be loaded");
    g_session.script = Proc<void (*)(const unsigned char*, size_t)>("FuzzAdcScript");
    g_session.openDevices = Proc<int (*)()>("FuzzAdcOpenDevices");
    g_session.trayReads = Proc<int (*)()>("FuzzAdcTrayReads");
    g_session.highestIndex = Proc<int (*)()>("FuzzAdcHighestIndex");
    return 0;
}

// One run: set up the model, script the device, run the query in one mode, then compare the
// device's counters, the recorded writes and the shown messages with what the model allows. Die
// ends the process at the first breach, so later checks may rely on the earlier ones.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The three control bytes are read without further checks, so a shorter input has to stop
    // here. With exactly three bytes the device's script is empty.
    if (size < 3 || size > 16384)
        return 0;
    const uint8_t run = data[0];
    // Messages pile up across inputs in one process; without the reset an earlier input's message
    // would be counted for this one.
    QvEmu::ResetBoxes();
    QvpfTest::CQueryTestData model;
    const CModel scripted = Script(model, run, data[1], data[2]);
    g_session.script(data + 3, size - 3);

    Qvpf::CADCInfomationControl query(nullptr, &model, 0, true);
    std::string out;
    int32_t result = 0;
    bool reported = true;
    // Values 0, 5, 6 and 7 all take the default branch, the explicit run.
    switch (run & 0x07) {
    case 1:
        result = query.Run(Qvpf::kAdcModeAddressOnly, out);
        break;
    case 2:
        result = query.Run(Qvpf::kAdcModeQuick, out);
        break;
    case 3:
        // No result code is taken from this call, so result keeps its initial 0 and reported turns
        // off the checks that depend on it.
        query.QueryAndReport(out);
        reported = false;
        break;
    case 4:
        result = query.QueryDevice("198.51.100.4", "private");
        break;
    default:
        result = query.Run(Qvpf::kAdcModeExplicit, out);
        break;
    }

    // The query object still exists here, so a device has to be closed by the end of the run
    // itself, not by the object's destructor.
    if (g_session.openDevices() != 0)
        Die("a device was left open");
    if (static_cast<size_t>(g_session.trayReads()) > kMaxTrays)
        Die("more trays read than the cap");
    if (g_session.highestIndex() >= static_cast<int>(kMaxTrays))
        Die("a tray or output tray asked past the cap");
    if (out.size() > kTextBytes)
        Die("an address past its field");

    std::set<std::string> trays;
    bool optionWritten = false;
    for (const auto& [name, value] : model.manager.writes) {
        if (IsSessionSetting(name)) {
            if (!CheckSessionWrite(name, value))
                Die("a session setting outside its room:", name + " = " + value);
            // Session settings may be written even when the query fails or a lock stops it, so
            // they must not count as written options.
            continue;
        }
        // The phonebook's maximum is written straight from the device, before the lock check.
        optionWritten = optionWritten || name != "PhonebookAddressMax";
        CheckOptionWrite(model, scripted, name, value, trays);
    }
    if (trays.size() > kMaxTrays)
        Die("more trays written than the cap");

    // Options are applied only after an exact 0, never by the address-only run.
    const int mode = run & 0x07;
    // The reported query is exempt from the result test because its code is not known here; the
    // address-only run may write no option even when its result is 0.
    if (optionWritten && ((reported && result != 0) || mode == 1))
        Die("options applied without an exact success");
    const auto& settings = model.manager.settings;
    if (mode == 2 && out != "192.0.2.7")
        Die("the sheet start did not keep the stored address:", out);
    // The given address and community serve this one query. The stored community must be "public"
    // again whatever the result, whereas the stored address has to be the old one only after a
    // failure.
    if (mode == 4) {
        if (settings.at("CommunityName") != "public")
            Die("the given community outlived the query");
        if (result != 0 && settings.at("NetworkAddress") != "192.0.2.7")
            Die("a failed query of a given address kept it");
    }

    // The lock's message is the only one expected, so a second box, or a box in a run without a
    // lock, is a finding.
    const size_t boxes = QvEmu::ShownBoxes().size();
    if (boxes > 1)
        Die("the lock's message shown more than once");
    if (boxes == 1) {
        if (scripted.lockedFeature.empty())
            Die("a message without a lock");
        // The lock must stop the apply as a whole: once the message was shown, no option may have
        // been written, neither the locked one nor any other.
        if (optionWritten)
            Die("a write past a lock");
        if (reported && result != Qvpf::kAdcMissing)
            Die("a stopped apply that reports success");
    }
    return 0;
}
