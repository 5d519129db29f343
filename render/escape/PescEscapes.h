// The escapes of applications that know the driver (0x1071 to 0x1086).
#pragma once

#include <cstdint>

#include "platform/WinDdi.h"

namespace Qvpf {

struct RmPdev;

inline constexpr ULONG kPescPrivateGate = 0x1071;
inline constexpr ULONG kPescDirectBlt = 0x1072;
inline constexpr ULONG kPescSetPageColorMode = 0x1073;
inline constexpr ULONG kPescLayout = 0x1074;
inline constexpr ULONG kPescGmbInteraction = 0x1078;
inline constexpr ULONG kPescJobOwner = 0x1080;
inline constexpr ULONG kPescAccountId = 0x1081;
inline constexpr ULONG kPescJobOwnerPassword = 0x1082;
inline constexpr ULONG kPescBillingId = 0x1083;
inline constexpr ULONG kPescBillingIdPassword = 0x1084;
inline constexpr ULONG kPescLoginName = 0x1085;
inline constexpr ULONG kPescDocName = 0x1086;

// Results besides 1 (success) and 0 (not available now).
inline constexpr ULONG kPescFailed = 0xFFFFFFFF;      // no device or input, or a failure
inline constexpr ULONG kPescUnknownGate = 0xFFFFFFFE; // unknown gate function
inline constexpr ULONG kPescUnsupported = 0xFFFFFFFD; // unknown function or value, unsupported
inline constexpr ULONG kPescMalformed = 0xFFFFFFFC;   // malformed header or sizes
inline constexpr ULONG kPescNotAllowed = 0xFFFFFFFB;  // value not allowed
inline constexpr ULONG kPescWrongState = 0xFFFFFFFA;  // not allowed in the current state

// Gate functions.
inline constexpr uint16_t kPescGateOpen = 1;
inline constexpr uint16_t kPescGateClose = 2;
inline constexpr uint16_t kPescGateQueryFeature = 3;
inline constexpr uint16_t kPescGateIdentify = 0x6585;
inline constexpr uint32_t kPescGateAnswer = 0x51565045; // 'QVPE'
inline constexpr ULONG kPescFeatureAnswerBytes = 18;

// With query set, whether the escape is available now. Otherwise the escape's result; every
// read stays inside cjIn bytes of pvIn and every write inside cjOut bytes of pvOut.
ULONG RmPescEscape(RmPdev* pdev, ULONG code, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut,
                   bool query);

} // namespace Qvpf
