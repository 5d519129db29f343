// Device-font substitution: the substitution table, the alias groups and the automatic score.
#include "render/text/DeviceFontChoice.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include "render/base/RmLocks.h"
#include "render/base/RmPdev.h"
#include "render/devicedata/FontSubstitution.h"
#include "render/settings/RmSettingReaders.h"
#include "platform/WinEng.h"

namespace Qvpf {

// The substitutes found in a job, for the device fonts they were chosen among. A font is known by
// what the choice reads of it, as the engine realises it again for each string.
struct FontSubstitutes
{
    struct CFont
    {
        std::u16string face;
        FLONG italic = 0; // FO_SIM_ITALIC of the font type
        uint16_t weight = 0;
        uint16_t selection = 0;
        uint8_t charSet = 0;
        uint8_t pitchAndFamily = 0;
        int16_t mode = 0;
        // The remembered answer, not part of the key; 0xFFFF records that no substitute was found.
        uint16_t index = 0xFFFF;

        // Leaves out the index, so a key without an answer still finds its entry. The face is
        // compared last, after the cheap numbers.
        bool operator==(const CFont& o) const
        {
            return italic == o.italic && weight == o.weight && selection == o.selection &&
                   charSet == o.charSet && pitchAndFamily == o.pitchAndFamily && mode == o.mode &&
                   face == o.face;
        }
    };
    // A copy of a device font that owns its name, so a later list can be compared after the
    // caller's own texts are gone.
    struct CEntry
    {
        std::u16string name;
        uint16_t weight = 0;
        uint8_t pitchAndFamily = 0;
        uint8_t charSet = 0;
        bool italic = false;

        // Takes the caller's type, which lets std::equal compare the kept list with a new one
        // without building copies.
        bool operator==(const TextDeviceFont& e) const
        {
            return weight == e.weight && pitchAndFamily == e.pitchAndFamily &&
                   charSet == e.charSet && italic == e.italic && name == e.displayName;
        }
    };
    std::vector<CEntry> entries;
    std::vector<CFont> fonts;
};

// Defined here because deleting needs the complete type, which is known to this source alone.
void FontSubstitutesFree::operator()(FontSubstitutes* substitutes) const
{
    std::default_delete<FontSubstitutes>()(substitutes);
}

namespace {

constexpr uint16_t kSubstitutionMode = 292;
// Past this many fonts in a job the others are chosen again at each run.
constexpr size_t kKnownSubstitutes = 256;
constexpr int16_t kTableThenAuto = 0;
constexpr int16_t kTableOnly = 2;

// Groups parted by one empty entry; the table ends with two.
constexpr const char16_t* kAliasNames[] = {
    u"QV リョービ 本明朝-L", u"平成明朝", u"ＭＳ 明朝", u"",
    u"QV リョービ P本明朝-L", u"ＭＳ Ｐ明朝", u"",
    u"@QV リョービ 本明朝-L", u"@平成明朝", u"@ＭＳ 明朝", u"",
    u"@QV リョービ P本明朝-L", u"@ＭＳ Ｐ明朝", u"",
    u"QV リョービ ゴシック-B", u"平成角ゴシック", u"ＭＳ ゴシック", u"",
    u"QV リョービ Pゴシック-B", u"ＭＳ Ｐゴシック", u"",
    u"@QV リョービ ゴシック-B", u"@平成角ゴシック", u"@ＭＳ ゴシック", u"",
    u"@QV リョービ Pゴシック-B", u"@ＭＳ Ｐゴシック", u"",
    u"Arial", u"CS Triumvirate", u"Helv", u"Helvetica", u"Swiss", u"",
    u"Courier New", u"CS Courier", u"Courier", u"",
    u"Times New Roman", u"CS Times Roman", u"Tms Rmn", u"Times Roman", u"TimesRoman", u"Times",
    u"TmsRmn", u"Varitimes", u"Dutch", u"TimesNewRomanPS", u"",
    u"Bookman Old Style", u"ITC Bookman", u"Bookman", u"",
    u"Century", u"Classic", u"",
    u"Century Schoolbook", u"NewCenturySchlbk", u"NewCenturySchoolBook", u"New Century SchoolBook",
    u"CenturySchoolBook", u"",
    u"Book Antiqua", u"Modern", u"Bookman Antiqua", u"Zapf Calligraphic", u"ZapfCalligraphic",
    u"Paratino", u"",
    u"",
};

// Faces that may gain points across families when the font calls itself swiss: these against roman
// device fonts, the next list against modern ones.
constexpr const char16_t* kRomanFaces[] = {u"Century", u"Century Gothic", u"Colonna MT",
                                           u"Footlight MT Light", u"Garamond"};
constexpr const char16_t* kModernFaces[] = {u"Arial", u"Arial Black", u"Arial Narrow",
                                            u"Arial Rounded MT Bold", u"Kino MT"};

// The family values of the Windows pitch-and-family byte, which sit in its high four bits.
constexpr uint8_t kFamilySwiss = 0x20;
constexpr uint8_t kFamilyRoman = 0x10;
constexpr uint8_t kFamilyModern = 0x30;

// The start of each group in kAliasNames.
std::vector<size_t> GroupStarts()
{
    std::vector<size_t> starts;
    size_t at = 0;
    while (at < std::size(kAliasNames) && kAliasNames[at][0] != u'\0') {
        starts.push_back(at);
        // Has no bound of its own and relies on each group ending with an empty entry. The first
        // group fills entries 0 to 2 with its end at 3, so the second starts at 4; the second
        // empty entry at the table's end stops the outer loop.
        while (kAliasNames[at][0] != u'\0')
            ++at;
        ++at;
    }
    return starts;
}

// Agree over the shorter of the two.
bool AgreeOverShorter(std::u16string_view a, std::u16string_view b)
{
    // "Helv" agrees with "Helvetica Narrow" over four characters. An empty text would agree with
    // everything, and case counts.
    const size_t n = std::min(a.size(), b.size());
    return a.substr(0, n) == b.substr(0, n);
}

bool InGroup(uint32_t group, std::u16string_view name)
{
    std::u16string entry;
    // Walks the group until GetFontAliasEntry answers 0 at its end. Each step takes the alias lock
    // anew, so the caller must not count on holding it throughout.
    for (uint32_t position = 0; GetFontAliasEntry(2, group, position, &entry) == 1; ++position)
        if (AgreeOverShorter(entry, name))
            return true;
    return false;
}

uint32_t GroupOf(std::u16string_view face)
{
    const int groups = GetFontAliasEntry(1, 0, 0, nullptr);
    // Groups count from 1, which leaves 0 for none, and the first that agrees wins. As names agree
    // by prefix, the order of the table matters: "Century Schoolbook" already agrees with
    // "Century" and gets that earlier group.
    for (int g = 1; g <= groups; ++g)
        if (InGroup(static_cast<uint32_t>(g), face))
            return static_cast<uint32_t>(g);
    return 0;
}

bool SingleByteSet(uint8_t set)
{
    // The ANSI, default, symbol and OEM character sets, which count as one class.
    return set == 0 || set == 1 || set == 2 || set == 255;
}

bool SameClass(uint8_t a, uint8_t b)
{
    // Outside that class a set matches just itself: 0 goes with 255, but 128 needs 128.
    return SingleByteSet(a) ? SingleByteSet(b) : a == b;
}

bool Listed(std::span<const char16_t* const> faces, std::u16string_view face)
{
    return std::any_of(faces.begin(), faces.end(), [&](const char16_t* f) { return face == f; });
}

uint8_t Best(const std::vector<uint8_t>& scores)
{
    return scores.empty() ? 0 : *std::max_element(scores.begin(), scores.end());
}

// The first of the highest scores.
uint16_t BestIndex(const std::vector<uint8_t>& scores)
{
    // max_element gives the first of equal scores, so ties go to the lower index. The list must
    // not be empty, which the callers check beforehand.
    return static_cast<uint16_t>(std::max_element(scores.begin(), scores.end()) - scores.begin());
}

void MetricsScore(FONTOBJ* font, const IFIMETRICS& metrics,
                  std::span<const TextDeviceFont> entries, std::vector<uint8_t>& scores)
{
    // Taken once before the loop, so points added to one entry do not shift the bar for the next.
    // Entries below it keep their score and drop out.
    const uint8_t best = Best(scores);
    const bool italic =
        (font->flFontType & FO_SIM_ITALIC) != 0 || (metrics.fsSelection & FM_SEL_ITALIC) != 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (scores[i] != best)
            continue;
        // The same slant earns 57, an italic font on an upright device font 45, and an upright
        // font on an italic one nothing.
        int add = italic == entries[i].italic ? 57 : italic ? 45 : 0;
        // Favours device fonts no heavier than the font. For an upright font of weight 400, an
        // upright entry of 400 gets 57 + 30 + 10 = 97, while one of 700 gets 57 + 10 - 3 = 64.
        if (metrics.usWinWeight >= entries[i].weight)
            add += 30;
        add += 10;
        add -= std::abs(static_cast<int>(metrics.usWinWeight) - entries[i].weight) / 100;
        scores[i] = static_cast<uint8_t>(scores[i] + add);
    }
}

bool AnyUnnamed(std::span<const TextDeviceFont> entries)
{
    return std::any_of(entries.begin(), entries.end(),
                       [](const TextDeviceFont& e) { return e.displayName.empty(); });
}

// The table's choice, then the automatic one unless the mode is the table's only; failures
// are found again on the next run.
int ChooseSubstitute(RmPdev* pdev, FONTOBJ* font, std::u16string_view face,
                     std::span<const TextDeviceFont> entries, int16_t mode, uint16_t* index)
{
    // A local result keeps the caller's index untouched unless a match is found.
    uint16_t found = 0;
    const int table = MatchSubstitutionTable(pdev, font, face, entries, &found);
    if (table == kMatchFound) {
        *index = found;
        return 0;
    }
    // An error, such as a table that could not be loaded, ends the choice here; just a plain "not
    // found" goes on to the automatic one.
    if (table != kMatchNotFound)
        return -1;
    // Success with the index unchanged, which the caller reads as no substitute.
    if (mode == kTableOnly)
        return 0;
    if (MatchDeviceFontAuto(pdev, font, face, entries, &found) != kMatchFound)
        return -1;
    *index = found;
    return 0;
}

// The job's substitutes for these device fonts, emptied when the fonts are others; null without
// a device record.
FontSubstitutes* KnownSubstitutes(RmPdev* pdev, std::span<const TextDeviceFont> entries)
{
    if (!IsValidRmPdev(pdev))
        return nullptr;
    if (!pdev->fontSubstitutes)
        pdev->fontSubstitutes.reset(std::make_unique<FontSubstitutes>().release());
    FontSubstitutes& known = *pdev->fontSubstitutes;
    // The remembered answers are positions in this list, so a changed name, order or length makes
    // them all void.
    if (!std::equal(known.entries.begin(), known.entries.end(), entries.begin(), entries.end())) {
        known.fonts.clear();
        known.entries.clear();
        for (const TextDeviceFont& e : entries)
            known.entries.push_back(
                {std::u16string(e.displayName), e.weight, e.pitchAndFamily, e.charSet, e.italic});
    }
    return &known;
}

} // namespace

int GetFontAliasEntry(int kind, uint32_t group, uint32_t position, std::u16string* name)
{
    const CRmLockScope hold(ERmLock::FontAlias);
    // Built anew at each call; its size is the number of groups.
    const std::vector<size_t> starts = GroupStarts();
    if (kind == 1)
        return static_cast<int>(starts.size());
    // Groups are numbered from 1, so 0 is refused along with numbers past the end.
    if (kind != 2 || group == 0 || group > starts.size() || name == nullptr)
        return 0;
    size_t at = starts[group - 1];
    // Steps one entry at a time so that a large position stops at the group's empty entry and
    // never runs into the next group. In group 1, positions 0 to 2 give names, and 3 or more give
    // 0.
    for (uint32_t p = 0; p < position; ++p) {
        if (kAliasNames[at][0] == u'\0')
            return 0;
        ++at;
    }
    if (kAliasNames[at][0] == u'\0')
        return 0;
    *name = kAliasNames[at];
    return 1;
}

int MatchSubstitutionTable(RmPdev* pdev, FONTOBJ* font, std::u16string_view face,
                           std::span<const TextDeviceFont> entries, uint16_t* index)
{
    if (pdev == nullptr || font == nullptr || index == nullptr)
        return kMatchError;
    const IFIMETRICS* metrics = FONTOBJ_pifi(font);
    if (metrics == nullptr)
        return kMatchError;
    // Nothing to match is no error, so the caller may still go on to the automatic choice.
    if (entries.empty() || face.empty())
        return kMatchNotFound;
    // Loaded at first use and kept in the device record; after a failed load the next call tries
    // again.
    if (!pdev->fontSubstitutionTable)
        pdev->fontSubstitutionTable.Reset(LoadFontSubstitutionTable(pdev->printer));
    if (!pdev->fontSubstitutionTable)
        return kMatchError;
    // The lookup takes a NUL-terminated string, which a view does not promise.
    const std::u16string faceText(face);
    LPCWSTR substitute = FindFontSubstitute(pdev->fontSubstitutionTable.Get(), faceText.c_str());
    if (substitute == nullptr)
        return kMatchNotFound;
    if (AnyUnnamed(entries))
        return kMatchError;
    const std::u16string_view wanted(substitute);
    std::vector<uint8_t> scores(entries.size(), 0);
    bool named = false;
    for (size_t i = 0; i < entries.size(); ++i) {
        // The substitute's name must match in full, unlike the alias groups, where a prefix is
        // enough.
        if (entries[i].displayName == wanted) {
            scores[i] = static_cast<uint8_t>(scores[i] + 2);
            named = true;
        }
    }
    if (!named)
        return kMatchNotFound;
    // At least one entry was named, so this is 2 and the character-set points go to named entries
    // alone.
    const uint8_t best = Best(scores);
    bool gained = false;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (scores[i] == best && SameClass(entries[i].charSet, metrics->jWinCharSet)) {
            scores[i] = static_cast<uint8_t>(scores[i] + 16);
            gained = true;
        }
    }
    // A named device font of another character-set class is not used.
    if (!gained)
        return kMatchNotFound;
    // Picks by slant and weight among the entries that reached 18, as several device fonts may
    // share one name.
    MetricsScore(font, *metrics, entries, scores);
    *index = BestIndex(scores);
    return kMatchFound;
}

int MatchDeviceFontAuto(RmPdev* pdev, FONTOBJ* font, std::u16string_view face,
                        std::span<const TextDeviceFont> entries, uint16_t* index)
{
    // The table has precedence here too. Any other result, errors included, goes on to the scoring
    // below, which makes its own checks.
    const int table = MatchSubstitutionTable(pdev, font, face, entries, index);
    if (table == kMatchFound)
        return table;
    const IFIMETRICS* metrics = font != nullptr ? FONTOBJ_pifi(font) : nullptr;
    if (metrics == nullptr)
        return kMatchNoMetrics;
    if (entries.empty() || index == nullptr || AnyUnnamed(entries))
        return kMatchError;
    std::vector<uint8_t> scores(entries.size(), 0);
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].charSet == metrics->jWinCharSet)
            scores[i] = static_cast<uint8_t>(scores[i] + 16);
    // The score to beat, 16 when some entry has the font's character set, else 0.
    uint8_t c = Best(scores);
    bool nameDecides = false;
    if (!face.empty()) {
        const uint32_t group = GroupOf(face);
        const bool faceVertical = face.front() == u'@';
        for (size_t i = 0; i < entries.size(); ++i) {
            const std::u16string_view name = entries[i].displayName;
            // Faces starting with "@" are the vertical ones, and the two kinds gain no name points
            // from each other.
            if (name.empty() || (name.front() == u'@') != faceVertical)
                continue;
            // The group is asked first, so a name in the face's group gets 2 even when it is
            // identical; 4 is for an identical name outside it, and 1 for any other of the same
            // direction.
            const int add = group != 0 && InGroup(group, name) ? 2 : name == face ? 4 : 1;
            scores[i] = static_cast<uint8_t>(scores[i] + add);
        }
        const uint8_t d = Best(scores);
        // With c at 16, an alias in the same character set reaches 18 and settles the matter, so
        // pitch and family are skipped. If the best is 17, no name matched there, and 17 becomes
        // the bar for the next round.
        if (d >= c + 2)
            nameDecides = true;
        else
            c = d;
    }
    if (!nameDecides) {
        const uint8_t pitch = metrics->jWinPitchAndFamily & 0x03;
        const uint8_t family = metrics->jWinPitchAndFamily & 0xF0;
        for (size_t i = 0; i < entries.size(); ++i) {
            // Pitch and family part just the entries tied at the top.
            if (scores[i] != c)
                continue;
            // The two bytes code pitch differently: in the device font's, bit 0 set means variable
            // pitch, while in the font's metrics 1 is fixed and 2 is variable.
            const bool variable = (entries[i].pitchAndFamily & 0x01) != 0;
            int add = 0;
            if ((variable && pitch == 2) || (!variable && pitch == 1))
                add += 16;
            const uint8_t entryFamily = entries[i].pitchAndFamily & 0xF0;
            if (entryFamily == family)
                add += 8;
            // A smaller bonus than the 8 for an equal family, and never added to it, since the
            // entry's family differs from swiss here.
            if (family == kFamilySwiss &&
                ((entryFamily == kFamilyRoman && Listed(kRomanFaces, face)) ||
                 (entryFamily == kFamilyModern && Listed(kModernFaces, face))))
                add += 4;
            scores[i] = static_cast<uint8_t>(scores[i] + add);
        }
    }
    // Runs after both paths. With a non-empty list some entry always comes out best, so from here
    // on the choice cannot fail.
    MetricsScore(font, *metrics, entries, scores);
    *index = BestIndex(scores);
    return kMatchFound;
}

int FindSubstituteDeviceFont(RmPdev* pdev, FONTOBJ* font, const TextDeviceFonts& fonts,
                             uint16_t* index)
{
    if (index == nullptr)
        return -1;
    *index = 0xFFFF;
    const IFIMETRICS* metrics = font != nullptr ? FONTOBJ_pifi(font) : nullptr;
    if (metrics == nullptr)
        return -1;
    // Other font types are left without a substitute, which is success with index 0xFFFF.
    if (fonts.entries.empty() || (font->flFontType & FO_TYPE_TRUETYPE) == 0)
        return 0;
    const auto* base = reinterpret_cast<const uint8_t*>(metrics);
    // The metrics give the face name as a byte offset from their own start.
    const auto* faceName = reinterpret_cast<const char16_t*>(base + metrics->dpwszFaceName);
    const std::u16string_view face(faceName);
    const int16_t mode = GetSettingShort(pdev, kSubstitutionMode);
    // Any other mode means no substitution at all.
    if (mode != kTableOnly && mode != kTableThenAuto)
        return 0;
    // The index is not given and stays 0xFFFF until the choice is made. The mode belongs to the
    // key because the same font can get another answer under another mode.
    FontSubstitutes::CFont key{std::u16string(face),
                               font->flFontType & FO_SIM_ITALIC,
                               metrics->usWinWeight,
                               metrics->fsSelection,
                               metrics->jWinCharSet,
                               metrics->jWinPitchAndFamily,
                               mode};
    // Null without a valid device record; the choice is then made without being remembered.
    FontSubstitutes* known = KnownSubstitutes(pdev, fonts.entries);
    if (known != nullptr) {
        const auto it = std::find(known->fonts.begin(), known->fonts.end(), key);
        if (it != known->fonts.end()) {
            *index = it->index;
            return 0;
        }
    }
    // A failure returns before anything is remembered, so it cannot stick for the rest of the job.
    if (ChooseSubstitute(pdev, font, face, fonts.entries, mode, index) != 0)
        return -1;
    if (known != nullptr && known->fonts.size() < kKnownSubstitutes) {
        // An index still at 0xFFFF is remembered as well, which saves scoring again for fonts
        // without a substitute.
        key.index = *index;
        known->fonts.push_back(std::move(key));
    }
    return 0;
}

} // namespace Qvpf
