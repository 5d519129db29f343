// The registry cache of DeviceCapabilities answers: short-lived and long-time entries per user
// below the printer's per-user key, long-time entries for every user in the printer's data.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace Qvpf {

// The stored bytes an entry's "Data" must have for its "Result": the item size times the count
// for a list, a fixed size for a single value, 0 when the answer has no array.
using CapsDataBytes = std::function<uint64_t(DWORD result)>;

// A stored "Data" larger than this is never read: no answer of this driver comes near it.
inline constexpr DWORD kMaxCapsDataBytes = 1u << 20;

class CDevCapsCache
{
public:
    // `printerStamps` false: the printer-wide "UpdateTime" is left as it was (and the write of it
    // reports success), so per-user copies made against the older stamp stay valid.
    CDevCapsCache(HANDLE printer, bool printerStamps);
    virtual ~CDevCapsCache() = default;

    // Per-user entries. `data` null or `size` 0 writes "Result" only; `touch` renews the
    // short-lived time stamp. False without the per-user key or when "Result" is not written.
    bool WriteUserEntry(const std::u16string& name, const void* data, DWORD size, DWORD result,
                        bool touch);
    // An entry serves only when its "Data" is REG_BINARY of exactly `bytes(result)` bytes (at
    // most kMaxCapsDataBytes), with or without an output; anything else is a miss (false) and
    // nothing is copied. "Result" must be a 4-byte REG_DWORD.
    [[nodiscard]] bool ReadUserEntry(const std::u16string& name, void* output,
                                     const CapsDataBytes& bytes, DWORD& result) const;

    // Printer-wide entries; language 0 means the user's UI language.
    bool WritePrinterEntry(const std::u16string& name, const void* data, DWORD size, DWORD result,
                           LANGID language);
    [[nodiscard]] bool ReadPrinterEntry(const std::u16string& name, void* output,
                                        const CapsDataBytes& bytes, DWORD& result) const;

    // The short-lived entry's "UpdateTime" lies in the current hour of today, at most ten seconds
    // before now, and a paper or bin entry was written under the current UI language.
    [[nodiscard]] bool IsShortLivedFresh(const std::u16string& name) const;
    // The per-user long-time copy carries the printer-wide entry's stamp (and, with `checkForms`,
    // the form database's time). Keeps the printer stamp it read for WriteUserStamp.
    [[nodiscard]] bool IsUserLongTimeValid(const std::u16string& userKey,
                                           const std::u16string& name, bool checkForms);
    [[nodiscard]] bool LanguageMatches(const std::u16string& name) const;
    // The printer-wide "FormDBTime" equals the form database's time, and that time is past.
    [[nodiscard]] bool PrinterFormsUnchanged();

    [[nodiscard]] static std::u16string GetUserEntryPath(const std::u16string& base,
                                                         const std::u16string& name);
    // Below "PrinterDriverData"; "Capabilities_<id>" for the two name lists under a listed
    // language.
    [[nodiscard]] static std::u16string GetPrinterEntryPath(const std::u16string& name,
                                                            LANGID language);

    bool WritePrinterStamp(const std::u16string& name, LANGID language);
    void WriteUserStamp(const std::u16string& name);
    bool WritePrinterFormsTime();
    void WriteUserFormsTime();
    // Records the UI language of the paper (2, 3, 16) or bin (6, 12) entries.
    void WriteUserLanguage(WORD capability);

    [[nodiscard]] bool IsLocalPrinter() const;
    // Set while the last form-database check could not confirm that the database's time is past.
    [[nodiscard]] bool IsFormsClockAhead() const { return m_formsClockAhead; }
    // The per-user printer key (HKEY_CURRENT_USER relative), true only when it exists.
    [[nodiscard]] bool GetUserKey(std::u16string& key) const;

    [[nodiscard]] static bool IsPaperEntryName(const std::u16string& name);
    [[nodiscard]] static bool IsPaperCapability(WORD capability);
    [[nodiscard]] static bool IsBinEntryName(const std::u16string& name);
    [[nodiscard]] static bool IsBinCapability(WORD capability);
    [[nodiscard]] static bool IsLanguageDependentName(const std::u16string& name);

    void TouchUserEntry(const std::u16string& name);

    [[nodiscard]] HANDLE Printer() const { return m_printer; }

private:
    HANDLE m_printer;
    bool m_formsClockAhead = false;
    bool m_printerStamps;
    uint64_t m_printerStamp = 0;
    uint64_t m_pendingFormsTime = 0;
    uint64_t m_created = 0;
};

// The last-write time of the system form database; nullopt when its key cannot be read.
[[nodiscard]] std::optional<uint64_t> ReadFormDatabaseTime();

// Names of the cache: the capability's platform name ("DC_PAPERS"), its long-time entry.
inline constexpr char16_t kLongTimeSuffix[] = u"_LONGTIME";
inline constexpr char16_t kLocalMachineSuffix[] = u"_LOCALMACHINE";

} // namespace Qvpf
