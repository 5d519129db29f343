// The language suffix of resource and layout DLL names.
#include "core/util/LanguageHelpers.h"

#include <atomic>

#include "core/util/internal/UiLanguageCache.h"
#include "platform/WinNls.h"

namespace Qvpf {
namespace {

// 0 until read; a race between two first uses stores the same value twice.
std::atomic<LANGID> g_uiLanguage{0};

struct CSuffixRow
{
    LANGID language;
    std::u16string_view suffix;
};

// Sorted by language. Chinese (Traditional) of Taiwan, Hong Kong and Macao share one variant, as
// do Chinese (Simplified) of China and Singapore, and the Korean languages.
constexpr CSuffixRow kSuffixes[] = {
    {1028, u"_1028"}, {1031, u"_1031"}, {1036, u"_1036"}, {1040, u"_1040"}, {1041, u"_1041"},
    {1042, u"_1042"}, {1054, u"_1054"}, {1057, u"_1057"}, {1066, u"_1066"}, {2052, u"_2052"},
    {2066, u"_1042"}, {3076, u"_1028"}, {3082, u"_3082"}, {4100, u"_2052"}, {5124, u"_1028"},
};

} // namespace

LANGID CachedUiLanguage()
{
    LANGID language = g_uiLanguage.load(std::memory_order_relaxed);
    if (language == 0) {
        language = GetUserDefaultUILanguage();
        g_uiLanguage.store(language, std::memory_order_relaxed);
    }
    return language;
}

void ResetUiLanguageCache()
{
    g_uiLanguage.store(0, std::memory_order_relaxed);
}

std::u16string UiLanguageSuffix(LANGID language)
{
    if (language == 0)
        language = CachedUiLanguage();
    for (const auto& row : kSuffixes) {
        if (row.language == language)
            return std::u16string(row.suffix);
    }
    return {};
}

std::u16string AddLanguageSuffixToFileName(std::u16string_view fileName, LANGID language)
{
    std::u16string name(fileName);
    const size_t dot = name.rfind(u'.');
    if (dot == std::u16string::npos)
        return name;
    name.insert(dot, UiLanguageSuffix(language));
    return name;
}

} // namespace Qvpf
