// The locale table: the values each locale gives its users by default.
#include "platform/kernel/internal/NlsLocaleData.h"

#include <algorithm>

namespace QvPlatform {
namespace {

// clang-format off
constexpr CLocaleRow kLocales[] = {  // sorted by language
    {0x0402, u"bg-BG", u"bg", u"BG", u"Bulgarian",  359, 0, 1, u",", u"\u00A0", 1251, 866},
    {0x0404, u"zh-TW", u"zh", u"TW", u"Chinese",    886, 0, 2, u".", u",",      950,  950},
    {0x0405, u"cs-CZ", u"cs", u"CZ", u"Czech",      420, 0, 1, u",", u"\u00A0", 1250, 852},
    {0x0406, u"da-DK", u"da", u"DK", u"Danish",      45, 0, 1, u",", u".",      1252, 850},
    {0x0407, u"de-DE", u"de", u"DE", u"German",      49, 0, 1, u",", u".",      1252, 850},
    {0x0408, u"el-GR", u"el", u"GR", u"Greek",       30, 0, 1, u",", u".",      1253, 737},
    {0x0409, u"en-US", u"en", u"US", u"English",      1, 1, 0, u".", u",",      1252, 437},
    {0x040B, u"fi-FI", u"fi", u"FI", u"Finnish",    358, 0, 1, u",", u"\u00A0", 1252, 850},
    {0x040C, u"fr-FR", u"fr", u"FR", u"French",      33, 0, 1, u",", u"\u00A0", 1252, 850},
    {0x040E, u"hu-HU", u"hu", u"HU", u"Hungarian",   36, 0, 2, u",", u"\u00A0", 1250, 852},
    {0x0410, u"it-IT", u"it", u"IT", u"Italian",     39, 0, 1, u",", u".",      1252, 850},
    {0x0411, u"ja-JP", u"ja", u"JP", u"Japanese",    81, 0, 2, u".", u",",      932,  932},
    {0x0412, u"ko-KR", u"ko", u"KR", u"Korean",      82, 0, 2, u".", u",",      949,  949},
    {0x0413, u"nl-NL", u"nl", u"NL", u"Dutch",       31, 0, 1, u",", u".",      1252, 850},
    {0x0414, u"nb-NO", u"nb", u"NO", u"Norwegian",   47, 0, 1, u",", u"\u00A0", 1252, 850},
    {0x0415, u"pl-PL", u"pl", u"PL", u"Polish",      48, 0, 1, u",", u"\u00A0", 1250, 852},
    {0x0416, u"pt-BR", u"pt", u"BR", u"Portuguese",  55, 0, 1, u",", u".",      1252, 850},
    {0x0419, u"ru-RU", u"ru", u"RU", u"Russian",      7, 0, 1, u",", u"\u00A0", 1251, 866},
    {0x041D, u"sv-SE", u"sv", u"SE", u"Swedish",     46, 0, 2, u",", u"\u00A0", 1252, 850},
    {0x041E, u"th-TH", u"th", u"TH", u"Thai",        66, 0, 1, u".", u",",      874,  874},
    {0x041F, u"tr-TR", u"tr", u"TR", u"Turkish",     90, 0, 1, u",", u".",      1254, 857},
    {0x0421, u"id-ID", u"id", u"ID", u"Indonesian",  62, 0, 1, u",", u".",      1252, 850},
    {0x042A, u"vi-VN", u"vi", u"VN", u"Vietnamese",  84, 0, 1, u",", u".",      1258, 1258},
    {0x0804, u"zh-CN", u"zh", u"CN", u"Chinese",     86, 0, 2, u".", u",",      936,  936},
    {0x0809, u"en-GB", u"en", u"GB", u"English",     44, 0, 1, u".", u",",      1252, 850},
    {0x080A, u"es-MX", u"es", u"MX", u"Spanish",     52, 0, 1, u".", u",",      1252, 850},
    {0x0816, u"pt-PT", u"pt", u"PT", u"Portuguese", 351, 0, 1, u",", u"\u00A0", 1252, 850},
    {0x0C04, u"zh-HK", u"zh", u"HK", u"Chinese",    852, 0, 1, u".", u",",      950,  950},
    {0x0C09, u"en-AU", u"en", u"AU", u"English",     61, 0, 1, u".", u",",      1252, 850},
    {0x0C0A, u"es-ES", u"es", u"ES", u"Spanish",     34, 0, 1, u",", u".",      1252, 850},
    {0x0C0C, u"fr-CA", u"fr", u"CA", u"French",       2, 0, 2, u",", u"\u00A0", 1252, 850},
    {0x1009, u"en-CA", u"en", u"CA", u"English",      2, 0, 2, u".", u",",      1252, 850},
};
// clang-format on
static_assert(std::is_sorted(std::begin(kLocales), std::end(kLocales),
                             [](const auto& a, const auto& b) { return a.language < b.language; }));

} // namespace

// The rows are a compile-time array, so the span stays valid for the whole run and can be read
// from several threads without a lock. A new row goes in by its numeric language and not by its
// name: en-GB (0x0809) follows zh-CN (0x0804), far from en-US (0x0409). The static_assert above
// stops the build when a row is out of place.
std::span<const CLocaleRow> LocaleRows()
{
    // The span takes its length from the array's type, so a row added to the table needs no count
    // to be changed here.
    return kLocales;
}

// Looks for the exact language and does not fall back to a related one: 0x0C07 gives null although
// 0x0407 has a row. LANGID holds 16 bits, so an LCID such as 0x00010407 arrives here as 0x0407.
const CLocaleRow* FindLocale(LANGID language)
{
    // The binary search stops at the first row that is not below the wanted language, which is
    // right only while the table stays sorted.
    const auto* it = std::lower_bound(
        std::begin(kLocales), std::end(kLocales), language,
        [](const CLocaleRow& row, LANGID wanted) { return row.language < wanted; });
    // The test against the end comes first, because a language above the last row (0x1009) leaves
    // nothing to read. The comparison then turns away a mere neighbour: 0x0417 stops at 0x0419 and
    // gives null.
    return it != std::end(kLocales) && it->language == language ? it : nullptr;
}

} // namespace QvPlatform
