// The fixed host locale behind case mapping, character classes and best-fit tables.
#include "platform/kernel/internal/NlsHost.h"

#include <atomic>

namespace QvPlatform {
namespace {

locale_t MakeHostLocale()
{
    locale_t l = ::newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (l == static_cast<locale_t>(nullptr))
        l = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return l;
}

// Constant-initialized and never destroyed, so a call that comes late in the library's end
// still finds a valid (if new) locale.
std::atomic<locale_t> g_hostLocale{static_cast<locale_t>(nullptr)};

// Frees the locale when the library ends, at exit or when it is unloaded.
struct CHostLocaleEnd
{
    ~CHostLocaleEnd()
    {
        if (locale_t l = g_hostLocale.exchange(static_cast<locale_t>(nullptr));
            l != static_cast<locale_t>(nullptr))
            ::freelocale(l);
    }
} g_hostLocaleEnd;

} // namespace

locale_t NlsHostLocale()
{
    locale_t current = g_hostLocale.load(std::memory_order_acquire);
    if (current != static_cast<locale_t>(nullptr))
        return current;
    // The first callers may race: one locale wins, the others are freed.
    const locale_t made = MakeHostLocale();
    if (g_hostLocale.compare_exchange_strong(current, made, std::memory_order_acq_rel))
        return made;
    ::freelocale(made);
    return current;
}

} // namespace QvPlatform
