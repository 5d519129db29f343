// The fixed host locale behind case mapping, character classes and best-fit tables.
#include "platform/internal/NlsHost.h"

namespace QvPlatform {

locale_t NlsHostLocale()
{
    static const locale_t locale = [] {
        locale_t l = ::newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        if (l == static_cast<locale_t>(nullptr))
            l = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        return l;
    }();
    return locale;
}

} // namespace QvPlatform
