// Small queries the pages, dialogs, capability cache and document events share: current values
// against defaults and presets, driver switches, tray and booklet paper rules, paper ids, what a
// customised edition lets the user choose, and text and unit conversions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

namespace Qvpf {

class CCustomizeInfo;
class CPreConfigInfo;
class IDataMgr;
class IDeviceModelMgr;
class ISettingsQuery;

// The current value is readable, the administrator preset has a default (enforced) option for the
// feature, and both equal `option`.
[[nodiscard]] bool IsCurrentAndPreConfigDefault(const CPreConfigInfo& preConfig,
                                                const std::string& feature,
                                                const std::string& option, IDataMgr& data);
[[nodiscard]] bool IsCurrentAndPreConfigEnforced(const CPreConfigInfo& preConfig,
                                                 const std::string& feature,
                                                 const std::string& option, IDataMgr& data);
// The feature's "DefaultOption" (the customised one where the edition has it) reads and equals
// `option`, and so does the manager's current value (its read status is not asked).
[[nodiscard]] bool IsCurrentAndDefaultOption(CCustomizeInfo& customize, ISettingsQuery& manager,
                                             const std::string& feature, const std::string& option);
// The current value reads and is exactly `value`.
[[nodiscard]] bool SettingEquals(IDataMgr& data, const std::string& feature,
                                 const std::string& value);
// "pfsst_PJLUTF8" reads "On".
[[nodiscard]] bool IsPjlUtf8OnUi(IDataMgr& data);
// False only when "pfsst_A3Device" reads "False": a missing manager or switch counts as A3.
[[nodiscard]] bool IsA3Device(ISettingsQuery* manager);
// The bidirectional command feature of the feature set: "GetTrayInfomation" for "QV" and "IBG",
// "BiDirectionalCommunication" for "MN", S_OK; E_FAIL with `feature` untouched otherwise.
[[nodiscard]] HRESULT GetBidiCommandFeature(IDataMgr& data, std::string& feature);
// MapTrayNumber over "TrayComposition"; the number unchanged when that cannot be read.
[[nodiscard]] uint32_t MapTrayNumberByComposition(IDataMgr& data, uint32_t trayNumber);

// Booklet signature paper: the paper the booklet is laid out on for a document paper and a
// booklet output paper ("PaperSize" and "BookletOutputPaperSize" options). Always true.
bool GetBookletSignaturePaperSize(ISettingsQuery& manager, const std::string& documentPaper,
                                  const std::string& outputPaper, std::string& result);
// As GetBookletSignaturePaperSize, then Tabloid and Letter (and Statement) fall back to A4 where
// the description says the device cannot lay out signatures on them.
bool AdjustSignaturePaperSize(IDeviceModelMgr& manager, const std::string& documentPaper,
                              const std::string& outputPaper, std::string& result);
// The pair is a row of the signature table for the device's kind (A3 or not).
[[nodiscard]] bool IsSignaturePairListed(ISettingsQuery& manager, const std::string& documentPaper,
                                         const std::string& outputPaper);

// The "PaperSize" option a data-item paper number (decimal digits only) stands for: 20000 on and
// 10000 on index the selector-20 and selector-8 lists, others match an option's first "*DdmMap:"
// value (decimal or 0x). "NotDefined" for anything else. The answer is also written to `name`.
std::string GetPaperSizeNameFromId(std::string& name, ISettingsQuery& manager,
                                   std::string_view paperId);

// Whether the value may be chosen in a customised driver edition: always in a standard edition;
// never when it moves a locked feature off its locked option, directly or through a constraint.
[[nodiscard]] bool CanApplySettingValue(IDataMgr& data, const std::string& feature,
                                        const std::string& value);

// The listed UI language behind a language's file-name suffix (0 = the user's UI language); 0
// when it has no suffix or the suffix's number is not listed.
[[nodiscard]] LANGID GetListedUiLanguageId(LANGID language);
// Tenths of a millimetre to points, rounded as the device's tables are:
// (|v| * 1000 / 254 * 72 / 100 + 5) / 10 with every division truncating, the sign kept.
[[nodiscard]] int32_t TenthMmToPoints(int32_t tenthMm);
// The text holds "gsm", "g/m2" or "g/\u33A1" (case-sensitive).
[[nodiscard]] bool ContainsPaperWeightUnit(std::u16string_view text);
// Every line feed removed; carriage returns stay.
[[nodiscard]] std::u16string RemoveNewlines(std::u16string_view text);
[[nodiscard]] std::u16string IntToWString(int32_t value);
// Removes UTF-16 units from the end until the text takes at most `byteLimit` bytes in the code
// page; true when something was cut. A code page that cannot convert empties the text.
bool TruncateToByteLimit(std::u16string& text, UINT codePage, uint32_t byteLimit);

} // namespace Qvpf
