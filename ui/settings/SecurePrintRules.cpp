// The secure-print rules.
#include "ui/settings/SecurePrintRules.h"

#include <string>

#include "core/interfaces/IDataMgr.h"

namespace Qvpf {

// The match is exact, so "4" gives 4 while "04" and "13" give 0. A caller cannot tell a stored "0"
// from an unreadable setting.
int32_t GetMinDigitPasscode(IDataMgr& data)
{
    std::string text;
    if (data.GetSetting("MinDigitPasscode", text) != S_OK)
        return 0;
    // The texts themselves, not their numbers.
    for (int32_t digits = 0; digits <= 12; ++digits)
        if (text == std::to_string(digits))
            return digits;
    return 0;
}

bool IsSecurePrintUserIDFromLoginName(IDataMgr& data)
{
    std::string accounting;
    std::string oem;
    const bool accountingRead = data.GetSetting("pfsst_AccountingType", accounting) == S_OK;
    // "pfsst_OEM" is consulted only when the accounting type cannot be read. An accounting type
    // that reads as something other than "Simple" therefore gives false, whatever the other
    // setting holds.
    if (!accountingRead && data.GetSetting("pfsst_OEM", oem) != S_OK)
        return false;
    std::string source;
    if (data.GetSetting("SpecifySecurePrintUserID", source) != S_OK || source != "LoginName")
        return false;
    return accountingRead ? accounting == "Simple" : oem == "Orsolo";
}

} // namespace Qvpf
