// Which private feature the printer supports, by its PCL XL version and the job's settings.
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

namespace Qvpf {

struct RmPdev;

// Private feature ids.
inline constexpr uint16_t kPescFeatureGate = 0x1101;
inline constexpr uint16_t kPescFeatureDirectBlt = 0x1102;
inline constexpr uint16_t kPescFeaturePageColorMode = 0x1103;
inline constexpr uint16_t kPescFeatureLayout = 0x1104;
inline constexpr uint16_t kPescFeatureGmb = 0x1108;
inline constexpr uint16_t kPescFeatureJobOwner = 0x1110;
inline constexpr uint16_t kPescFeatureAccountId = 0x1111;
inline constexpr uint16_t kPescFeatureJobOwnerPassword = 0x1112;
inline constexpr uint16_t kPescFeatureBillingId = 0x1113;
inline constexpr uint16_t kPescFeatureBillingIdPassword = 0x1114;
inline constexpr uint16_t kPescFeatureLoginName = 0x1115;
inline constexpr uint16_t kPescFeatureDocName = 0x1116;

// One row of the private feature table (20 bytes as the feature query hands it out).
struct PrivateFeatureRow
{
    uint16_t feature = 0;
    uint16_t escape = 0;
    uint32_t minimumVersion = 0; // PCL XL version, major in the high 16 bits
    uint32_t flags = 0;
    uint32_t limit1 = 0;
    uint32_t limit2 = 0;
};

// 0 when the printer supports the feature (its row copied to `row` when given), else -1. The
// printer's PCL XL version is the one kept in the render device at enable.
[[nodiscard]] int CheckPrivateEscapeSupport(RmPdev* pdev, uint16_t feature, PrivateFeatureRow* row);

} // namespace Qvpf
