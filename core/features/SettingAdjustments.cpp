// Writes of several settings from one input.
#include "core/features/SettingAdjustments.h"

#include <cstring>

#include "core/features/internal/SpecialFeatureHelpers.h"
#include "core/interfaces/IDeviceModelMgr.h"

namespace Qvpf {

// Pairs are written in block order, so a keyword that occurs twice is set twice. A refused write
// does not stop the later pairs, and pairs written before a malformed one stay written.
void ApplyNameValuePairs(IDeviceModelMgr* manager, DWORD size, const BYTE* pairs)
{
    if (manager == nullptr || pairs == nullptr)
        return;
    // The block comes by escape from any application: every scan stops at the byte count.
    const auto* text = reinterpret_cast<const char*>(pairs);
    size_t offset = 0;
    // For "Duplex", NUL, "None", NUL, NUL (13 bytes) the value starts at 7 and the next offset is
    // 7 + 4 + 1 = 12, where the empty keyword ends the loop.
    while (offset < size) {
        const void* keywordEnd = std::memchr(text + offset, 0, size - offset);
        if (keywordEnd == nullptr)
            return;
        const size_t keywordLength = static_cast<const char*>(keywordEnd) - (text + offset);
        if (keywordLength == 0)
            return;
        // At most `size`, because the terminator was found inside the block; the subtraction for
        // the second scan therefore cannot wrap.
        const size_t valueStart = offset + keywordLength + 1;
        if (valueStart >= size)
            return;
        const void* valueEnd = std::memchr(text + valueStart, 0, size - valueStart);
        if (valueEnd == nullptr)
            return;
        // May be 0: an empty option is passed on as an empty string, unlike an empty keyword,
        // which ends the block.
        const size_t valueLength = static_cast<const char*>(valueEnd) - (text + valueStart);
        (void)manager->SetCurrentOptionString(std::string(text + offset, keywordLength),
                                              std::string(text + valueStart, valueLength));
        offset = valueStart + valueLength + 1;
    }
}

// Takes the option by value because the text is edited between the two writes.
bool ApplySystemMailboxBin(IDeviceModelMgr* manager, std::string binOption)
{
    // Also covers a null manager, for which OptionIs is false, so the calls below need no test of
    // their own.
    if (!SpecialFeature::OptionIs(manager, "SpecifyMailboxBin", "System"))
        return false;
    std::string method;
    std::string bin;
    (void)manager->GetCurrentOptionString("OutputMethod", method);
    (void)manager->GetCurrentOptionString("OutputBin", bin);
    // Goes on only for a mailbox bin that differs from the current method, and only when the
    // method is already a mailbox or the output bin is one of the two trays.
    if (binOption == method || binOption.find("MailBin") == std::string::npos ||
        (method.find("MailBin") == std::string::npos && bin != "TopTray" && bin != "CenterTray"))
        return false;
    // The method is written first; if the bin write below fails, the result is false although
    // "OutputMethod" has already changed.
    if (manager->SetCurrentOptionString("OutputMethod", binOption) != S_OK)
        return false;
    // MailBin<n> becomes MainBin<n>; the option holds "MailBin", so it has a fourth character.
    binOption[3] = 'n';
    return manager->SetCurrentOptionString("OutputBin", binOption) == S_OK;
}

} // namespace Qvpf
