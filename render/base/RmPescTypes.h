// What applications that know the driver leave in the render device by their escapes: the gate,
// the direct-blit sequence, the layout overrides, the page colour mode and the job owner record.
#pragma once

#include <cstdint>
#include <vector>

namespace Qvpf {

// Flag bits of JobOwnerInfo::flags: which fields hold a value.
inline constexpr uint16_t kOwnerJobOwner = 0x01;
inline constexpr uint16_t kOwnerJobOwnerPassword = 0x02;
inline constexpr uint16_t kOwnerBillingId = 0x04;
inline constexpr uint16_t kOwnerBillingIdPassword = 0x08;
inline constexpr uint16_t kOwnerAccountId = 0x10;
inline constexpr uint16_t kOwnerLoginName = 0x20;
inline constexpr uint16_t kOwnerDocumentName = 0x40;

// The job owner record as it travels between the plug-ins (850 bytes, byte-exact). Texts are
// ANSI, NUL-terminated and zero-filled; passwords are kept only in their scrambled form.
#pragma pack(push, 1)
struct JobOwnerInfo
{
    uint16_t flags;
    char jobOwner[65];
    char jobOwnerPassword[65];
    char billingId[65];
    char billingIdPassword[65];
    char accountId[65];
    char loginName[261];
    char documentName[262];
};
#pragma pack(pop)
static_assert(sizeof(JobOwnerInfo) == 850);

// The layout values an application may override; -1 is "not set".
struct PescLayoutOverrides
{
    int16_t multipleUp = -1;
    int16_t imageOrder = -1;
    int16_t nupOrientation = -1;
    int16_t layoutMode = -1;
    int16_t posterSize = -1;
    int16_t duplex = -1;
};

struct RmPescRecord
{
    uint32_t gateOpen = 0;
    uint32_t xlVersion = 0;
    uint32_t layoutCapability = 0; // non-zero: the printer prints both sides
    uint32_t colorCapability = 0;  // non-zero: pages may be colour or black and white
    // Direct-blit sequence.
    uint16_t lastSequence = 0;    // 1..0x3FFF
    uint16_t currentSequence = 0; // 0: none
    uint32_t expectedBytes = 0;
    uint32_t receivedBytes = 0;
    PescLayoutOverrides overrides;
    uint16_t pageColorMode = 0xFFFF;
    uint32_t pageColorModeSet = 0;
    // The values the overrides replaced, put back after the job.
    uint32_t overridesApplied = 0;
    uint16_t previous[6] = {}; // settings 295, 264, 294, 321, 296, 16
    uint16_t previousColor = 0; // setting 270
    uint32_t overridesWritten = 0; // bit i: previous[i] was replaced; bit 6: setting 270
    JobOwnerInfo owner = {};
    // The document-security marking data an application handed over; empty: none.
    std::vector<uint8_t> gmbData;
};

} // namespace Qvpf
