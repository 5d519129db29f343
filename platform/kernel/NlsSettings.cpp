// The code page, locale and UI language of the machine: defaults, environment and test settings.
#include "platform/kernel/internal/NlsSettings.h"

#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/WinNls.h"
#include "platform/emu/EmuNls.h"
#include "platform/kernel/internal/CodePageTable.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/kernel/internal/NlsLocaleData.h"

namespace QvPlatform {
namespace {

constexpr UINT kDefaultAnsiCodePage = 1252;
constexpr LANGID kDefaultLanguage = 0x0409;

// The OEM code page Windows pairs with each ANSI code page; 437 for the rest (the Arabic OEM
// page 720 is not among the host's converters).
constexpr struct
{
    // OemCodePage searches these pairs by ansi, so an ANSI code page may appear once only; a
    // second row for it would never be reached.
    UINT ansi, oem;
} kOemOfAnsi[] = {
    {874, 874},  {932, 932},  {936, 936},  {949, 949},   {950, 950},
    {1250, 852}, {1251, 866}, {1252, 437}, {1253, 737},  {1254, 857},
    {1255, 862}, {1256, 437}, {1257, 775}, {1258, 1258}, {CP_UTF8, CP_UTF8},
};

// Settings made by QvEmu; unset ones come from the environment, then the defaults.
struct CNlsState
{
    // Guards all the fields below. It is not recursive, so nothing called while it is held may
    // come back through a function that takes it.
    std::mutex lock;
    std::optional<UINT> ansiCodePage;
    std::optional<LANGID> userLocale;
    std::optional<LANGID> uiLanguage;
    // Keyed by the bare type, without modifier flags. An empty text is never stored, because
    // SetLocaleOverride erases the entry instead.
    std::map<LCTYPE, std::u16string> overrides;
    // Only Reset raises this. The setters leave it alone, so a language a thread chose for itself
    // survives a call to SetUiLanguage.
    uint64_t generation = 1;

    void Reset()
    {
        std::lock_guard guard(lock);
        ansiCodePage.reset();
        userLocale.reset();
        uiLanguage.reset();
        overrides.clear();
        ++generation;
    }
};

CNlsState& State()
{
    static CNlsState state;
    // Registers the reset hook once, on first use, after state has been constructed. The hook
    // calls State() only when a reset runs.
    static const bool registered = [] {
        OnMachineReset([] { State().Reset(); });
        return true;
    }();
    (void)registered;
    return state;
}

// UTF-8 is accepted without a table; other code pages need one. Finding a table may build it, so
// callers do this before they take the state lock.
bool IsConvertible(UINT codePage)
{
    return codePage == CP_UTF8 || CCodePageTable::Find(codePage) != nullptr;
}

std::optional<UINT> ParseDecimal(std::string_view text)
{
    // Nine digits at most keep the value at or below 999,999,999, so the 32-bit arithmetic cannot
    // overflow. Signs and spaces are refused as well.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    UINT value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<UINT>(c - '0');
    }
    return value;
}

const char* Environment(const char* name)
{
    const char* value = std::getenv(name);
    // A variable set to nothing counts as unset, so the callers fall through to their defaults.
    return value != nullptr && *value != '\0' ? value : nullptr;
}

UINT EnvironmentAnsiCodePage()
{
    // A value that is malformed or has no converter is passed over silently in favour of the
    // default.
    if (const char* env = Environment("QVPF_ACP"))
        if (auto cp = ParseDecimal(env); cp && IsConvertible(*cp))
            return *cp;
    return kDefaultAnsiCodePage;
}

LANGID EnvironmentLanguage(const char* name)
{
    if (const char* env = Environment(name))
        if (auto language = ParseLanguage(env))
            return *language;
    return kDefaultLanguage;
}

bool IsNumberType(LCTYPE type)
{
    // These types are the ones whose overrides must be decimal; GetLocaleInfoW relies on that when
    // it turns the text back into a number without checking it.
    return type == LOCALE_ICOUNTRY || type == LOCALE_IMEASURE || type == LOCALE_IDATE;
}

} // namespace

// Takes "0x" and one to four hex digits, a decimal number, or a locale name in any letter case.
// "0x0409" and "1033" give the same language. A number counts only if the locale table has a row
// for it.
std::optional<LANGID> ParseLanguage(std::string_view text)
{
    std::optional<UINT> value;
    // A bare "0x" is too short for this branch; it is no decimal either, so it ends up compared
    // with the locale names.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        UINT v = 0;
        text.remove_prefix(2);
        if (text.size() > 4)
            return std::nullopt;
        for (char c : text) {
            const int digit = (c >= '0' && c <= '9')   ? c - '0'
                              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                              : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                       : -1;
            if (digit < 0)
                return std::nullopt;
            v = v * 16 + static_cast<UINT>(digit);
        }
        value = v;
    } else if (auto decimal = ParseDecimal(text)) {
        value = decimal;
    } else {
        for (const CLocaleRow& row : LocaleRows())
            if (EqualsNoCase(row.name, Utf8ToUtf16(text)))
                return row.language;
        return std::nullopt;
    }
    // The range test matters for decimals, which may have nine digits: without it 66569 would be
    // cut to 1033 by the cast and accepted.
    if (*value > 0xFFFF || FindLocale(static_cast<LANGID>(*value)) == nullptr)
        return std::nullopt;
    return static_cast<LANGID>(*value);
}

UINT AnsiCodePage()
{
    CNlsState& s = State();
    {
        std::lock_guard guard(s.lock);
        if (s.ansiCodePage)
            return *s.ansiCodePage;
    }
    // Resolved outside the lock: checking the code page may build its table.
    const UINT cp = EnvironmentAnsiCodePage();
    std::lock_guard guard(s.lock);
    // Another thread may have stored a code page while the lock was free; that one wins, so an
    // explicit setting is not overwritten by the environment's.
    if (!s.ansiCodePage)
        s.ansiCodePage = cp;
    return *s.ansiCodePage;
}

// Worked out anew on each call, so it follows a changed ANSI code page: 1251 gives 866.
UINT OemCodePage()
{
    const UINT ansi = AnsiCodePage();
    for (const auto& row : kOemOfAnsi)
        if (row.ansi == ansi)
            return row.oem;
    return 437;
}

LANGID UserLocaleLanguage()
{
    CNlsState& s = State();
    std::lock_guard guard(s.lock);
    // The environment is read on first use and the result kept until a reset or SetUserLocale(0)
    // clears it. This runs under the lock, so ParseLanguage must not call anything that takes it.
    if (!s.userLocale)
        s.userLocale = EnvironmentLanguage("QVPF_LOCALE");
    return *s.userLocale;
}

LANGID UiLanguage()
{
    CNlsState& s = State();
    std::lock_guard guard(s.lock);
    if (!s.uiLanguage)
        s.uiLanguage = EnvironmentLanguage("QVPF_UI_LANGUAGE");
    return *s.uiLanguage;
}

std::optional<std::u16string> LocaleOverride(LCTYPE type)
{
    CNlsState& s = State();
    std::lock_guard guard(s.lock);
    const auto it = s.overrides.find(type);
    if (it == s.overrides.end())
        return std::nullopt;
    // Returned as a copy, so the caller can use it after the lock is gone.
    return it->second;
}

uint64_t NlsGeneration()
{
    CNlsState& s = State();
    std::lock_guard guard(s.lock);
    return s.generation;
}

} // namespace QvPlatform

namespace QvEmu {

bool SetAnsiCodePage(UINT codePage)
{
    using namespace QvPlatform;
    if (codePage != 0 && !IsConvertible(codePage))
        return false;
    CNlsState& s = State();
    std::lock_guard guard(s.lock);
    // Zero clears the setting; the next AnsiCodePage call then asks the environment again.
    s.ansiCodePage = codePage != 0 ? std::optional<UINT>(codePage) : std::nullopt;
    return true;
}

bool SetUserLocale(LCID locale)
{
    using namespace QvPlatform;
    // Only the language part is stored, so sort bits in the LCID are lost.
    const LANGID language = LANGIDFROMLCID(locale);
    if (locale != 0 && FindLocale(language) == nullptr)
        return false;
    CNlsState& s = State();
    std::lock_guard guard(s.lock);
    s.userLocale = locale != 0 ? std::optional<LANGID>(language) : std::nullopt;
    return true;
}

bool SetUiLanguage(LANGID language)
{
    using namespace QvPlatform;
    if (language != 0 && FindLocale(language) == nullptr)
        return false;
    CNlsState& s = State();
    std::lock_guard guard(s.lock);
    s.uiLanguage = language != 0 ? std::optional<LANGID>(language) : std::nullopt;
    return true;
}

bool SetLocaleOverride(LCTYPE type, std::u16string_view value)
{
    using namespace QvPlatform;
    if (!IsNumberType(type) && type != LOCALE_SDECIMAL && type != LOCALE_STHOUSAND)
        return false;
    // Checked here so that readers need not check; the empty text passes because it means removal.
    if (IsNumberType(type) && !value.empty() && !ParseDecimal(Utf16ToUtf8(value)))
        return false;
    CNlsState& s = State();
    std::lock_guard guard(s.lock);
    if (value.empty())
        s.overrides.erase(type);
    else
        s.overrides[type] = std::u16string(value);
    return true;
}

} // namespace QvEmu
