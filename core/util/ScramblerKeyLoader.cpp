// Loading the obfuscation key from the driver's configuration file.
#include "core/util/Scrambler.h"

#include <iterator>

#include "core/util/FileHelpers.h"
#include "platform/WinIni.h"

namespace Qvpf {

EScramblerKeySource LoadScramblerKeyFromFile(const std::u16string& configPath)
{
    // Whatever the file says, the key in effect afterwards is the file's or the built-in one, so
    // a key of an earlier printer never leaks into this one's values.
    SetScramblerKey(kDefaultScramblerKey);
    if (configPath.empty())
        return EScramblerKeySource::Default;

    WCHAR value[64] = {};
    const DWORD length =
        GetPrivateProfileStringW(u"Obfuscation", u"Key", u"", value,
                                 static_cast<DWORD>(std::size(value)), configPath.c_str());
    if (length == 0)
        return EScramblerKeySource::Default;
    const auto key = ParseScramblerKey(std::u16string_view(value, length));
    if (!key)
        return EScramblerKeySource::Invalid;
    SetScramblerKey(*key);
    return EScramblerKeySource::Configured;
}

EScramblerKeySource LoadScramblerKey(HANDLE printer)
{
    return LoadScramblerKeyFromFile(FindDependentFile(printer, u".cfg"));
}

} // namespace Qvpf
