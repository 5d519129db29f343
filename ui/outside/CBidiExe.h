// The device-status program the description names (*BidiEXE:), started with the printer's name,
// and its per-printer settings under the user's "Printer Bidi" key.
#pragma once

#include <string>

#include "platform/WinTypes.h"

namespace Qvpf {

class IDataMgr;

inline constexpr char16_t kBidiSubKey[] = u"Printer Bidi";
inline constexpr DWORD kBidiPollingInterval = 10;
inline constexpr char16_t kBidiHelpContext[] = u",11250";

class CBidiExe
{
public:
    virtual ~CBidiExe() = default;

    // True when the program can be started: the data manager's printer, its name (no double
    // quote, which would end the quoted name on the command line), its description and a
    // *BidiEXE: file name without a folder part.
    bool Initialize(IDataMgr& data);
    // True when the shell started the program: "<printer name>" in double quotes, " -u" added
    // with the update switch.
    virtual bool Launch(bool update);
    // Writes the program's values below `subKey` of the printer's per-user key, in order; false
    // at the first value that cannot be read or written, the later ones not written.
    [[nodiscard]] static bool WriteSettings(HANDLE printer, const std::u16string& subKey,
                                            IDataMgr& data);

    // The parameters Launch passes.
    [[nodiscard]] std::u16string Parameters(bool update) const;
    [[nodiscard]] const std::u16string& ProgramPath() const { return m_programPath; }
    [[nodiscard]] const std::u16string& PrinterName() const { return m_printerName; }

private:
    HANDLE m_printer = nullptr; // not owned
    std::u16string m_printerName;
    std::u16string m_programPath;
};

} // namespace Qvpf
