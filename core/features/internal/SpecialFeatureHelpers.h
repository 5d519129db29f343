// Shared steps of the special-purpose features: tests of other features' current options, the
// answer of a computed text attribute and the user's locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/WinPrintCore.h"

namespace Qvpf {

class IDeviceModelMgr;

namespace SpecialFeature {

// True when the read succeeds and gives exactly `value`.
[[nodiscard]] bool OptionIs(IDeviceModelMgr* manager, const char* keyword, std::string_view value);
// True when the read succeeds and gives another text; a failed read gives false.
[[nodiscard]] bool OptionIsNot(IDeviceModelMgr* manager, const char* keyword,
                               std::string_view value);

// `text` as kADT_ASCII with its length plus one; S_OK. The text must outlive the answer.
HRESULT AnswerText(const char* text, DWORD* type, const BYTE** data, DWORD* size);

[[nodiscard]] bool IsDefaultOption(const char* name);

// The user default locale's country code (LOCALE_ICOUNTRY); false when it cannot be read.
[[nodiscard]] bool UserCountryCode(uint32_t& country);

} // namespace SpecialFeature

} // namespace Qvpf
