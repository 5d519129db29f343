// Administrator presets: reading the .cfg section and writing them as description text.
#include "core/config/CPreConfigInfo.h"

#include "core/util/AsciiText.h"

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "core/util/CQvFile.h"
#include "core/util/FileHelpers.h"
#include "core/util/SpoolerInfo.h"
#include "core/util/TextConvert.h"
#include "platform/WinFile.h"
#include "platform/WinIni.h"

namespace Qvpf {

namespace {

// Turns the preset entries of an INI-style .cfg section into settings per feature, and those into
// description text. Constructing a CPreConfigInfo reads the section, expands group switches into
// plain entries and passes each entry through the static tables: word to number, key to feature,
// number to option keyword. The results land in three maps keyed by feature name, one each for
// display actions, defaults and enforced options, where the first entry for a feature stays.
// Afterwards the const methods only read these maps, either to answer for one feature or to write
// them all as a fragment into a temporary file.
struct CGroupRow
{
    // The whole text left of the '=' in a switch entry, compared without regard to case.
    std::string_view name;
    // Entries in the same key.kind=value form as the file's own, so they go through AddEntry like
    // the others.
    std::span<const std::string_view> lines;
};

// Traced through the tables, JobType.enforced=secure_print becomes "1" and then SecurePrint, while
// Option_HardDisk.enforced=on becomes "1" and then True.
constexpr std::string_view kSecurePrint[] = {
    "JobType.display=dimout", "JobType.enforced=secure_print", "Option_HardDisk.display=dimout",
    "Option_HardDisk.enforced=on"};
// The key ColorMode stands for the feature OutputColor, so gray, number 1, ends as OutputColor
// enforced to Gray.
constexpr std::string_view kMonocolorPrint[] = {"ColorMode.display=dimout",
                                                "ColorMode.enforced=gray"};
// A value already given as a number matches no row of the word table and passes unchanged: 1
// selects StartPage.
constexpr std::string_view kBannerPrint[] = {"BannerSheet.display=dimout",
                                             "BannerSheet.enforced=1"};
// Sets the option as well as the feature: Duplex goes to DuplexLongEdge and DuplexOption to True,
// both dimmed out.
constexpr std::string_view kDuplexLong[] = {"Duplex.display=dimout", "Duplex.enforced=1",
                                            "Option_Duplex.display=dimout",
                                            "Option_Duplex.enforced=on"};
// Differs from the long-edge group only in the number 2, which selects DuplexShortEdge. With both
// groups switched on, the one that comes first in the section wins, as a feature keeps its first
// preset.
constexpr std::string_view kDuplexShort[] = {"Duplex.display=dimout", "Duplex.enforced=2",
                                             "Option_Duplex.display=dimout",
                                             "Option_Duplex.enforced=on"};

// A group name holds no dot, so an entry such as SECURE_PRINT=on would be dropped by AddEntry if
// it were not expanded first.
constexpr CGroupRow kPreConfigGroupTable[] = {
    {"SECURE_PRINT", kSecurePrint},       {"MONOCOLOR_PRINT", kMonocolorPrint},
    {"BANNER_PRINT", kBannerPrint},       {"DUPLEX_PRINT_LONG", kDuplexLong},
    {"DUPLEX_PRINT_SHORT", kDuplexShort},
};

// A pair of texts used in both directions of the translation: word to number here, and number to
// keyword in the display and option tables below.
struct CWordRow
{
    // The text searched for, compared whole and ignoring case, so "1" does not match "10". In the
    // word table it is not tied to a key: a word gives the same number whichever key it is set
    // for.
    std::string_view word;
    // The text that replaces the match. In the display and option tables this holds the keyword,
    // not a number.
    std::string_view number;
};

// In the order of precedence: the first matching row wins.
constexpr CWordRow kPreConfigWordTable[] = {
    {"on", "1"},
    {"off", "0"},
    {"printercovers", "1"},
    {"blankcovers", "2"},
    {"true", "1"},
    {"false", "0"},
    {"auto_color", "0"},
    {"gray", "1"},
    {"color", "2"},
    {"dualcolorred", "3"},
    {"dualcolorgreen", "4"},
    {"dualcolorblue", "5"},
    {"dualcolorcyan", "6"},
    {"dualcolormagenta", "7"},
    {"dualcoloryellow", "8"},
    {"hide", "0"},
    {"dimout", "1"},
    {"show", "2"},
    {"normal_print", "0"},
    {"secure_print", "1"},
    {"sample_print", "2"},
    {"box_print", "3"},
    {"delay_print", "4"},
    {"dfax_print", "5"},
    {"form_print", "6"},
    {"use_setting", "0"},
    {"printer", "0"},
    {"start_page", "1"},
    {"banner_none", "2"},
    {"none", "2"},
    {"none_duplex", "0"},
    {"duplex_long", "1"},
    {"duplex_short", "2"},
    {"ab13in_series", "0"},
    {"ab_series", "1"},
    {"ab8k16k_series", "2"},
    {"ab13in14in_series", "3"},
    {"inch_series", "4"},
    {"trad", "0"},
    {"simp", "1"},
    {"LightFinisher", "1"},
    {"FinisherA", "10"},
    {"FinisherB", "2"},
    {"FinisherGB4", "12"},
    {"FinisherGB3", "13"},
    {"FinisherC", "3"},
    {"FinisherD", "4"},
    {"FinisherC_Booklet", "5"},
    {"FinisherD_CZFold", "6"},
    {"FinisherSB", "7"},
    {"FinisherGA", "8"},
    {"FinisherC3", "9"},
    {"NeutralFinisher", "11"},
    {"option0", "0"},
    {"option1", "1"},
    {"option2", "2"},
    {"option3", "3"},
    {"option4", "4"},
    {"option5", "5"},
    {"option6", "6"},
    {"option7", "7"},
    {"option8", "8"},
    {"option9", "9"},
    {"hole_none", "0"},
    {"hole2", "1"},
    {"hole2or4", "2"},
    {"hole3", "3"},
    {"hole2or3", "4"},
    {"tray1", "0"},
    {"tray2", "1"},
    {"tray3", "2"},
    {"tray4", "3"},
    {"tray4hc", "4"},
    {"tray2cabinet", "5"},
    {"tray5", "6"},
    {"tray1_hcf", "7"},
    {"tray2_hcf", "8"},
    {"hcf_none", "0"},
    {"hcf1", "1"},
    {"hcf2", "2"},
    {"hcf1a3", "3"},
    {"hcf2a3", "4"},
    {"hcf1a3_31", "5"},
    {"hcf1_pf21", "6"},
    {"printerfont", "0"},
    {"truetypefont", "1"},
    {"replace_printerfont", "2"},
    {"administartor", "0"},
    {"user", "1"},
    {"taiwan", "0"},
    {"gco", "1"},
};
// Adding or removing a word needs this count changed with it, or the build stops.
static_assert(std::size(kPreConfigWordTable) == 91);

// Searched by number, after the word table has turned dimout into 1. That word table serves
// display values too, so "on" also arrives here as 1 and gives DIMOUT.
constexpr CWordRow kDisplayTable[] = {{"0", "HIDE"}, {"1", "DIMOUT"}, {"2", "SHOW"}};

// Options of a key: number (as text) to option keyword.
using COptionRow = CWordRow;

// Shares its numbers with kOnOff but not its keywords. The key's row has to name the table whose
// keywords the feature uses, as the keyword is written into the description text as it stands.
constexpr COptionRow kBool[] = {{"0", "False"}, {"1", "True"}};
constexpr COptionRow kOnOff[] = {{"0", "Off"}, {"1", "On"}};
// For example box_print is 3 in the word table and so SaveToMailBox here.
constexpr COptionRow kJobType[] = {
    {"0", "NormalPrint"},  {"1", "SecurePrint"}, {"2", "SamplePrint"}, {"3", "SaveToMailBox"},
    {"4", "DelayedPrint"}, {"5", "Fax"},         {"6", "Form"}};
constexpr COptionRow kBannerSheet[] = {{"0", "Printer"}, {"1", "StartPage"}, {"2", "None"}};
constexpr COptionRow kColorMode[] = {{"0", "Auto"},           {"1", "Gray"},
                                     {"2", "Color"},          {"3", "DualColorRed"},
                                     {"4", "DualColorGreen"}, {"5", "DualColorBlue"},
                                     {"6", "DualColorCyan"},  {"7", "DualColorMagenta"},
                                     {"8", "DualColorYellow"}};
constexpr COptionRow kDuplex[] = {{"0", "None"}, {"1", "DuplexLongEdge"}, {"2", "DuplexShortEdge"}};
constexpr COptionRow kBanner[] = {{"0", "Off"}, {"1", "PrintedCovers"}, {"2", "BlankCovers"}};
constexpr COptionRow kFontSubst[] = {
    {"0", "UseTrueTypeFontReplacePrinterFont"}, {"1", "UseTrueTypeFont"}, {"2", "UsePrinterFont"}};
constexpr COptionRow kAccountMode[] = {{"0", "Administrator"}, {"1", "User"}};
// For example hcf1_pf21 becomes 6 and then HCF1_PF21. A number without a row makes AddEntry drop
// the entry.
constexpr COptionRow kHcfTray[] = {{"0", "None"},     {"1", "HCF1"},   {"2", "HCF2"},
                                   {"3", "HCF1A3"},   {"4", "HCF2A3"}, {"5", "HCF1A3_31"},
                                   {"6", "HCF1_PF21"}};
constexpr COptionRow kPunchHole[] = {
    {"0", "None"}, {"1", "2_Holes"}, {"2", "2_4_Holes"}, {"3", "3_Holes"}, {"4", "2_3_Holes"}};
// For example inch_series becomes 4 and then Inch.
constexpr COptionRow kPaperSetting[] = {
    {"0", "Legal13"}, {"1", "Mm"}, {"2", "Kai"}, {"3", "Legal"}, {"4", "Inch"}};
constexpr COptionRow kSwitch8K16K[] = {{"0", "Taiwan"}, {"1", "GCO"}};
constexpr COptionRow kTrayComposition[] = {
    {"0", "1Tray"},        {"1", "2Tray"}, {"2", "3Tray"},     {"3", "4Tray"},    {"4", "4TrayHC"},
    {"5", "2TrayCabinet"}, {"6", "5Tray"}, {"7", "1Tray_HCF"}, {"8", "2Tray_HCF"}};
// The order of rows does not matter, since numbers are compared as whole texts: FinisherA becomes
// "10" and then AFinisher, without stopping at the row for "1".
constexpr COptionRow kFinisher[] = {
    {"0", "None"},          {"1", "Light"},           {"10", "AFinisher"},
    {"2", "BFinisher"},     {"12", "GB4Finisher"},    {"13", "GB3Finisher"},
    {"3", "CFinisher"},     {"4", "DFinisher"},       {"5", "CFinisherBooklet"},
    {"6", "DFinisherFold"}, {"7", "SBFinisher"},      {"8", "GAFinisher"},
    {"9", "C3Finisher"},    {"11", "NeutralFinisher"}};

// Ties a key of the configuration file to the feature it presets and to the option keywords its
// number may select.
struct CKeyRow
{
    // Matched whole and ignoring case, so Duplex and Option_Duplex, or Banner and BannerSheet,
    // stay apart.
    std::string_view key;
    // The name used in the maps and in the fragment; it often differs from the key.
    std::string_view feature;
    std::span<const COptionRow> options; // empty: the value followed by "MB"
};

// A key without a row here has its entries ignored. The empty option list of Option_MemorySelect
// means that its value is not checked against a list.
constexpr CKeyRow kPreConfigKeyTable[] = {
    {"JobType", "JobType", kJobType},
    {"Option_HardDisk", "HardDisk", kBool},
    {"BannerSheet", "BannerSheet", kBannerSheet},
    {"ColorMode", "OutputColor", kColorMode},
    {"Option_Duplex", "DuplexOption", kBool},
    {"Duplex", "Duplex", kDuplex},
    {"Banner", "CoverType", kBanner},
    {"Fonttype", "UseTrueTypeFontReplaceBitmapFont", kOnOff},
    {"Font_subst", "TrueTypeFont", kFontSubst},
    {"AccountMode", "AccountMode", kAccountMode},
    {"Popup_admin", "AccountPopup_Admin", kOnOff},
    {"Popup_user", "AccountPopup_User", kOnOff},
    {"Option_HiCapacityTray", "HCFTray", kHcfTray},
    {"Option_SideTray", "SideOutputTray", kBool},
    {"Option_FoldedPaperTray", "TriFoldOutputTray", kBool},
    {"Option_BookletTray", "BookletTray", kBool},
    {"Option_Interposer", "SeparatorsCoversTray", kBool},
    {"Punch_Hole", "HolePunchingSettings", kPunchHole},
    {"Option_OCT", "OffsetCatchTray", kBool},
    {"Option_MemorySelect", "InstalledMemory", {}},
    {"Option_MailBox", "MailboxTray", kBool},
    {"Option_FaxKit", "FaxKit2", kBool},
    {"Paper_Setting", "RegionalPaperSetting", kPaperSetting},
    {"Paper_Switch_8K16K", "SwitchPaperSize", kSwitch8K16K},
    {"Option_Glossy", "SpeedModeSetting", kBool},
    {"Option_Exit2", "InnerOutputTray", kBool},
    {"Option_PBExp", "PhonebookExpansion", kBool},
    {"Option_Intray", "TrayComposition", kTrayComposition},
    {"Option_Finisher", "Finisher", kFinisher},
    {"Option_HCS", "Stacker", kBool},
    {"Option_GBCPuncher", "CoilPunch", kBool},
    {"Option_GBCSpartaPunch", "CoilPunchPro", kBool},
    {"Option_TrimmerSquareFold", "TrimmerSquareFold", kBool},
    {"Option_EnvelopeTray", "EnvelopeTraySetting", kBool},
    {"IndependentScaling", "IndependentScaling", kOnOff},
    {"ImageableAreaSetting", "ImageableAreaSetting", kOnOff},
};
// Has to change together with the rows above, as for the word table.
static_assert(std::size(kPreConfigKeyTable) == 36);

// The row's right-hand text for the left-hand text (ignoring case); null when none matches.
const std::string_view* Lookup(std::span<const CWordRow> rows, std::string_view left)
{
    // The pointer returned refers into the static table itself, so it stays valid after the call.
    for (const CWordRow& row : rows)
        if (EqualsAsciiNoCase(row.word, left))
            return &row.number;
    return nullptr;
}

// The section's entries (one per line) from the INI file; empty when it has none.
std::vector<std::string> ReadSection(const std::u16string& section, const std::u16string& path,
                                     uint32_t fileSize)
{
    // The list never holds more characters than the file has bytes, plus its two closing NULs.
    std::vector<WCHAR> buffer(size_t{fileSize} + 2);
    // The result is a run of NUL-terminated entries with one more NUL at the end; the length
    // leaves that last one out.
    const DWORD length = GetPrivateProfileSectionW(section.c_str(), buffer.data(),
                                                   static_cast<DWORD>(buffer.size()), path.c_str());
    std::vector<std::string> entries;
    // Steps over each entry and its NUL. With "a=1" and "bc=2" the length is 9, and start goes
    // from 0 to 4 to 9, where the loop ends.
    for (size_t start = 0; start < length;) {
        const std::u16string line(buffer.data() + start);
        if (line.empty())
            break;
        entries.push_back(WideToUtf8(line));
        start += line.size() + 1;
    }
    return entries;
}

// Group switches turned on become their lines, ahead of every other entry; switched-off ones go.
std::vector<std::string> ExpandGroupSwitches(const std::vector<std::string>& entries)
{
    // Two lists keep the group lines ahead of the plain entries. As AddEntry keeps the first
    // preset of a feature, a group that is on overrides a single entry for the same feature even
    // if that entry stands earlier in the file.
    std::vector<std::string> expanded;
    std::vector<std::string> rest;
    for (const std::string& entry : entries) {
        const size_t equals = entry.find('=');
        const CGroupRow* group = nullptr;
        if (equals != std::string::npos)
            for (const CGroupRow& row : kPreConfigGroupTable)
                if (EqualsAsciiNoCase(row.name, std::string_view(entry).substr(0, equals)))
                    group = &row;
        // Anything that is no group switch is kept as it is, malformed lines included; AddEntry
        // sorts those out.
        if (group == nullptr) {
            rest.push_back(entry);
            continue;
        }
        // The word table is not consulted here: only "on" in any case or "1" turns a group on, and
        // "true" leaves it off.
        const std::string_view value = std::string_view(entry).substr(equals + 1);
        if (EqualsAsciiNoCase(value, "on") || value == "1")
            expanded.insert(expanded.end(), group->lines.begin(), group->lines.end());
    }
    expanded.insert(expanded.end(), rest.begin(), rest.end());
    return expanded;
}

} // namespace

// Without a given path the printer's dependent .cfg file is used. When that yields no path either,
// the object is still usable and simply holds no presets.
CPreConfigInfo::CPreConfigInfo(HANDLE printer, const std::u16string* configPath)
    : m_printer(printer)
{
    const std::u16string path =
        configPath != nullptr ? *configPath : FindDependentFile(printer, u".cfg");
    if (!path.empty())
        Read(path);
}

CPreConfigInfo::~CPreConfigInfo() = default;

// Maps a driver name to its section name: "AB C-1/2" becomes "AB_C_1_2". Working byte by byte is
// sound in UTF-8, where the bytes of a multi-byte character never equal an ASCII one.
std::string CPreConfigInfo::SectionNameOf(const std::u16string& driverName)
{
    std::string name = WideToUtf8(driverName);
    for (char& c : name)
        if (c == ' ' || c == '/' || c == '-')
            c = '_';
    return name;
}

void CPreConfigInfo::Read(const std::u16string& configPath)
{
    // The size also bounds the buffer that ReadSection allocates; 0 ends the read with no presets.
    const uint32_t fileSize = GetFileSizeByName(configPath);
    if (fileSize == 0)
        return;
    const std::string section = SectionNameOf(GetPrinterDriverName(m_printer));
    std::vector<std::string> entries = section.empty()
                                           ? std::vector<std::string>()
                                           : ReadSection(Utf8ToWide(section), configPath, fileSize);
    // DEFAULT replaces the driver's section and is never merged with it: one entry in the driver's
    // own section, even an unusable one, keeps DEFAULT from being read.
    if (entries.empty())
        entries = ReadSection(u"DEFAULT", configPath, fileSize);
    for (const std::string& entry : ExpandGroupSwitches(entries))
        AddEntry(entry);
}

// Files one key.kind=value entry under its feature. An entry that is malformed, or whose key, kind
// or option is unknown, is dropped silently so that the others still count.
void CPreConfigInfo::AddEntry(const std::string& entry)
{
    const size_t dot = entry.find('.');
    const size_t equals = entry.find('=');
    // The first dot must come before the first '='. An entry like X=1.5 has its only dot in the
    // value and is dropped.
    if (dot == std::string::npos || equals == std::string::npos || equals < dot)
        return;
    const std::string_view text(entry);
    const std::string_view key = text.substr(0, dot);
    // In JobType.enforced=secure_print the dot is at 7 and the '=' at 16, which leaves 8
    // characters from position 8: "enforced".
    const std::string_view kind = text.substr(dot + 1, equals - dot - 1);
    std::string_view value = text.substr(equals + 1);
    // A value that is no known word stays as written, which lets plain numbers through to the
    // lookups below.
    if (const std::string_view* number = Lookup(kPreConfigWordTable, value))
        value = *number;

    const CKeyRow* row = nullptr;
    for (const CKeyRow& candidate : kPreConfigKeyTable)
        if (EqualsAsciiNoCase(candidate.key, key))
            row = &candidate;
    if (row == nullptr)
        return;

    std::map<std::string, std::string>* target = nullptr;
    std::string result;
    if (EqualsAsciiNoCase(kind, "display")) {
        const std::string_view* action = Lookup(kDisplayTable, value);
        if (action == nullptr)
            return;
        target = &m_display;
        result = *action;
    } else if (EqualsAsciiNoCase(kind, "enforced") || EqualsAsciiNoCase(kind, "default")) {
        // A key without an option list takes the value as an amount: 512 gives 512MB.
        if (row->options.empty()) {
            result = std::string(value) + "MB";
        } else {
            const std::string_view* option = Lookup(row->options, value);
            if (option == nullptr)
                return;
            result = *option;
        }
        target = EqualsAsciiNoCase(kind, "enforced") ? &m_enforced : &m_defaults;
    } else {
        return;
    }
    target->emplace(row->feature, std::move(result)); // keeps the first preset of a feature
}

// Writes display actions first, then defaults, then enforced options, each sorted by feature
// because the maps are ordered. The same presets therefore always give the same text, and no
// presets give an empty one.
std::string CPreConfigInfo::FragmentText() const
{
    std::string text;
    for (const auto& [feature, action] : m_display) {
        text += "*ForcedConstraintsArray: PreConfig_" + feature + "_display_" + action + "\n{\n";
        text += "*Constraint: LIST(" + feature + ", " + action + ", NONE)\n}\n";
    }
    for (const auto& [feature, option] : m_defaults)
        text += "*Feature: " + feature + "\n{\n*DefaultOption: " + option + "\n}\n";
    // A feature that has both a default and an enforced option gets two *Feature blocks, the
    // enforced one later in the text.
    for (const auto& [feature, option] : m_enforced) {
        // For Duplex enforced to DuplexLongEdge this is Duplex.DuplexLongEdge, the target shared
        // by the three SILENTCHANGE rules below.
        const std::string target = feature + "." + option;
        text += "*Feature: " + feature + "\n{\n*DefaultOption: " + option + "\n}\n";
        text += "*ForcedConstraintsArray: PreConfig_" + feature + "_enforced_" + option + "\n{\n";
        text +=
            "*Constraint: LIST(" + feature + ".!" + option + ", SILENTCHANGE, " + target + ")\n";
        text += "*Constraint: LIST(AllProp:OPEN, SILENTCHANGE, " + target + ")\n";
        text += "*Constraint: LIST(Printing:START, SILENTCHANGE, " + target + ")\n}\n";
        // The dimming rule goes into a plain *ConstraintsArray under a name of its own, apart from
        // the forced array that holds the changes.
        text += "*ConstraintsArray: PreConfig_" + feature + "_dimout_" + option + "\n{\n";
        text += "*Constraint: LIST(" + feature + ".!" + option + ", DIMOUT, NONE)\n}\n";
    }
    return text;
}

// On success the file stays on disk and its path is handed to the caller, since nothing here
// removes it later. On failure the path is left unchanged.
bool CPreConfigInfo::WriteDxdFragment(std::u16string& path) const
{
    const std::string text = FragmentText();
    // Tested before the temporary file is made, so that having no presets leaves no empty file
    // behind. The caller gets the same false as for a failure.
    if (text.empty())
        return false;
    WCHAR folder[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    // A length above MAX_PATH is the size that would have been needed, not a folder that was
    // filled in.
    if (length == 0 || length > MAX_PATH)
        return false;
    WCHAR name[MAX_PATH + 1] = {};
    // With 0 as the number, the call picks a unique name and also creates the file, so each
    // failure after this point has to delete it.
    if (GetTempFileNameW(folder, u"DXD", 0, name) == 0)
        return false;

    bool written = false;
    {
        CQvFile file;
        // A short write counts as a failure too. The enclosing block destroys the file object
        // before the path is deleted or handed out.
        written = file.Open(name, CQvFile::kModeWrite) &&
                  file.Write(std::as_bytes(std::span(text))) == text.size();
    }
    if (!written) {
        // A part-written fragment would be merged by nobody and stay behind.
        (void)DeleteFileW(name);
        return false;
    }
    path = name;
    return true;
}

// Takes the feature name, not the key of the configuration file: OutputColor, not ColorMode. The
// map compares case exactly, unlike the table lookups. When nothing is found the output text is
// left as it was.
bool CPreConfigInfo::GetEnforcedOption(const std::string& feature, std::string& option) const
{
    const auto found = m_enforced.find(feature);
    if (found == m_enforced.end())
        return false;
    option = found->second;
    return true;
}

// Looks at defaults alone; a feature that is only enforced gives false here, although the fragment
// writes a *DefaultOption for it too.
bool CPreConfigInfo::GetDefaultOption(const std::string& feature, std::string& option) const
{
    const auto found = m_defaults.find(feature);
    if (found == m_defaults.end())
        return false;
    option = found->second;
    return true;
}

// Gives HIDE, DIMOUT or SHOW from a display entry. The dimming that the fragment adds for an
// enforced option is not reported here.
bool CPreConfigInfo::GetDisplayAction(const std::string& feature, std::string& action) const
{
    const auto found = m_display.find(feature);
    if (found == m_display.end())
        return false;
    action = found->second;
    return true;
}

} // namespace Qvpf
