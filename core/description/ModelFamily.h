// The model family of a device description and the family lists that settings rules choose by.
#pragma once

#include <cstdint>

namespace Qvpf {

class CDeviceDescription_PlugIn;

// The top-level `*ModelID:` as a number (decimal, or hexadecimal after "0x"/"0X") with its low
// four bits cleared; 0 when the entry is missing or is not a number.
[[nodiscard]] uint16_t GetModelIdFamily(const CDeviceDescription_PlugIn& description);

// The families 0x7B0, 0x7C0, 0x7D0, 0x800, 0x810, 0x820, 0x830, 0x840, 0x850 and 0x860, which
// the data-item adapters for gradation enhancement and mixed page orientation serve.
[[nodiscard]] bool IsModelFamilyInList(uint16_t family);

// The families whose storage rules differ ("MailNotify" fallback, tray rule): the list above
// without 0x840 and 0x850.
[[nodiscard]] bool IsStorageModelFamily(uint16_t family);

} // namespace Qvpf
