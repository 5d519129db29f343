// The door to the outside fax library: it loads the library the description names, hands it the
// help file, the phonebook key and the option word, and takes back the destination text and the
// cover-sheet record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/util/CHandleOwner.h"
#include "ui/fax/FaxAddressRecord.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class CSystemUIInfo;
class IDataMgr;

// The start calls' text buffer: the phonebook key in, the destination text out.
inline constexpr size_t kFaxTextBufferSize = 25712;
// The library path's buffer, in characters with its NUL.
inline constexpr size_t kFaxLibraryPathChars = 260;
// "PhonebookAddressMax" is passed only above this.
inline constexpr int32_t kFaxAddressLimitFloor = 2000;

// Option word bits.
namespace FaxOption {
inline constexpr uint32_t kPhonebookExpansion = 0x2;
inline constexpr uint32_t kExtended = 0x4;
inline constexpr uint32_t kLetterDefault = 0x8;
inline constexpr uint32_t kPostScript = 0x10;
inline constexpr uint32_t kAlways = 0x20;
inline constexpr uint32_t kReentry = 0x10000;
inline constexpr uint32_t kRestrictMultiaddress = 0x20000;
inline constexpr uint32_t kMachineAddressbook = 0x40000;
inline constexpr uint32_t kAddressbook = 0x80000;
inline constexpr uint32_t kAlsoAlways = 0x100000;
inline constexpr uint32_t kPjlUtf8 = 0x200000;
inline constexpr uint32_t kDmpXii = 0x1000000;
} // namespace FaxOption

// The library's module and entry points; each entry is null when the library lacks it.
struct FaxLibraryBinding
{
    using SetHelpProc = int32_t (*)(const char*);
    using PhonebookProc = int32_t (*)(HWND, const char*, uint32_t);
    using StartProc = int32_t (*)(intptr_t, HWND, char*, uint32_t);
    using StartExProc = int32_t (*)(intptr_t, HWND, char*, uint32_t, HANDLE, BYTE*);
    using StartEx3Proc = int32_t (*)(intptr_t, HWND, char*, uint32_t, HANDLE, BYTE*, const BYTE*,
                                     int32_t);
    using FreeProc = int32_t (*)(BYTE*);

    CModuleOwner library;
    int32_t loaded = 0; // 1 once the library and all look-ups are done
    CModuleOwner layoutResources;
    SetHelpProc setHelpFax = nullptr;
    PhonebookProc uiPhonebook = nullptr;
    PhonebookProc uiPhonebookEx = nullptr;
    StartProc startDocFax = nullptr;
    StartExProc startDocFaxEx = nullptr;
    StartEx3Proc startDocFaxEx3 = nullptr;
    FreeProc freeAllocatedMemory = nullptr;
};

// A start call's outcome: the library's answer (1 done, 0 cancelled, other failure; 0 also when
// the library was not asked), the destination text of an answer 1, and whether the user
// cancelled.
struct FaxStartResult
{
    int32_t answer = 0;
    std::string text; // in the ANSI code page, as the library wrote it
    bool cancelled = false;
};

class CDFaxHandlerProxy
{
public:
    // Neither is owned; both outlive the proxy. Loads the library at once.
    CDFaxHandlerProxy(CSystemUIInfo& info, IDataMgr& data);
    virtual ~CDFaxHandlerProxy();
    CDFaxHandlerProxy(const CDFaxHandlerProxy&) = delete;
    CDFaxHandlerProxy& operator=(const CDFaxHandlerProxy&) = delete;

    [[nodiscard]] bool IsLoaded() const { return m_binding != nullptr && m_binding->loaded == 1; }
    [[nodiscard]] bool HasStartDocFaxEx3() const;
    // The layout resource module loaded beside the library, or null.
    [[nodiscard]] HMODULE LayoutResources() const;

    // The help file to the library: its answer, 0 when there is no library, entry or help file.
    int32_t SetHelp();
    [[nodiscard]] FaxStartResult StartDocFax(HWND owner);
    // On an answer 1 the record the library filled is copied into `holder`.
    [[nodiscard]] FaxStartResult StartDocFaxEx(HWND owner, FaxCoverSheetData& holder);
    // The record is passed only when `coverSheet`; `accountingPopup` is the accounting popup's
    // answer for a form job, for the device record.
    [[nodiscard]] FaxStartResult StartDocFaxEx3(HWND owner, FaxCoverSheetData& holder,
                                                bool coverSheet, bool accountingPopup);
    // The library's phonebook for the calling control's window.
    void Phonebook(HWND control);

    [[nodiscard]] uint32_t GetOptionFlags();
    [[nodiscard]] uint32_t GetOptionFlagsEx();
    // "PhonebookAddressMax" when above 2000, else 0.
    [[nodiscard]] int32_t GetAddressLimit();
    // The per-user key whose default value names the phonebook folder (made here); empty when
    // the folder, the key's name or the write fails.
    [[nodiscard]] std::u16string GetPhonebookKey();

private:
    bool Load();
    [[nodiscard]] bool SettingIs(const char* feature, const char* value);
    // The zero-filled text buffer with the phonebook key; false when the key does not fit.
    [[nodiscard]] bool FillTextBuffer(const std::u16string& key, std::string& buffer) const;

    CSystemUIInfo& m_info;
    IDataMgr& m_data;
    std::unique_ptr<FaxLibraryBinding> m_binding;
};

// The outcome once the library answered: for 1 the buffer's text up to its first NUL, the
// buffer's last byte made NUL first (the library is given no size); for 0 the cancel flag.
[[nodiscard]] FaxStartResult ReadFaxStartAnswer(int32_t answer, std::string& buffer);

} // namespace Qvpf
