// The temporary INI files of the document-properties store: made when a sheet is applied,
// recorded with the window that made them, and deleted once that window is gone and the file has
// not been written for about five days.
#pragma once

#include <string>

#include "platform/WinTypes.h"

namespace Qvpf {

// The records live under HKEY_CURRENT_USER, in the driver's per-user key + "\TempFile": one
// REG_BINARY value per file, named by its full path, of 16 bytes: the top-level window that owned
// the sheet and its instance handle, each 64-bit little-endian.
class CDocPropFile
{
public:
    explicit CDocPropFile(HANDLE printer);
    virtual ~CDocPropFile() = default;

    // A new empty file in the temporary folder ("qv" prefix), recorded for `owner`'s top-level
    // window; empty when no file can be made or recorded (a file made but not recorded is
    // deleted again).
    virtual std::u16string CreateTempFile(HWND owner);
    // Forgets files that are gone; deletes, with their records, the files whose window has gone
    // or changed its instance and whose last write is more than 1000 x 2^32 x 100 ns (about
    // 4.97 days) old. A record always goes with its file, even when the file cannot be deleted.
    virtual void Cleanup();

    [[nodiscard]] const std::u16string& KeyPath() const { return m_keyPath; }

private:
    std::u16string m_keyPath;
};

} // namespace Qvpf
