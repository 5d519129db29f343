// Records that callers of the PSW interface lay out: SNMPv3 parameters and the information
// records copied out to them. Little-endian, fixed widths, no padding.
#pragma once

#include <cstddef>
#include <cstdint>

// The caller's SNMPv3 parameters; an empty text or an unknown code keeps the handle's default.
struct PSWSnmpV3Param
{
    // The fixed arrays keep the whole text inside the record, so no pointer crosses the interface
    // and the layout is the same for 32-bit and 64-bit callers.
    char user_name[64];
    int32_t security_level; // 0 none, 1 authentication, 2 authentication and privacy
    int32_t auth_protocol;  // 0 none, 1 HMAC-MD5, 2 HMAC-SHA1
    int32_t priv_protocol;  // 0 none, 1 DES, 2 AES
    char auth_pass_phrase[64];
    char priv_pass_phrase[64];
    char context_name[512];
};
// The fields add up to 64 + 3 * 4 + 64 + 64 + 512 = 716, so the check also proves that no padding
// was inserted. Callers lay out the same bytes themselves; a changed field must stop the build
// here.
static_assert(sizeof(PSWSnmpV3Param) == 716);
// The size alone would not notice two fields of equal width changing places: swapping
// auth_protocol and priv_protocol still gives 716, but breaks the offsets 68 and 72.
static_assert(offsetof(PSWSnmpV3Param, security_level) == 64);
static_assert(offsetof(PSWSnmpV3Param, auth_protocol) == 68);
static_assert(offsetof(PSWSnmpV3Param, priv_protocol) == 72);
static_assert(offsetof(PSWSnmpV3Param, auth_pass_phrase) == 76);
static_assert(offsetof(PSWSnmpV3Param, priv_pass_phrase) == 140);
static_assert(offsetof(PSWSnmpV3Param, context_name) == 204);

// Sizes of the three texts that PSWGetDeviceNext fills.
constexpr size_t kPSWDeviceTextSize = 64;
// Size of the buffer PSWGetOptionValueString fills.
constexpr size_t kPSWOptionTextSize = 256;

struct PSWStorageInfo
{
    int32_t storage_type;
    int32_t allocation_units;
    int32_t size;
    char description[256];
};
// 3 * 4 + 256 = 268, a multiple of the 4-byte alignment, so arrays of the record have no gaps
// either.
static_assert(sizeof(PSWStorageInfo) == 268);
static_assert(offsetof(PSWStorageInfo, description) == 12);

struct PSWDeviceInfo
{
    int32_t device_type;
    int32_t status;
    char description[256];
};
static_assert(sizeof(PSWDeviceInfo) == 264);
static_assert(offsetof(PSWDeviceInfo, description) == 8);

// The error state stays a byte array, so its octets keep their order whatever the byte order of
// the machine; as an integer they would not.
struct PSWPrinterInfo
{
    int32_t status;
    uint8_t detected_error_state[4]; // the first four octets, in their order
};
static_assert(sizeof(PSWPrinterInfo) == 8);
static_assert(offsetof(PSWPrinterInfo, detected_error_state) == 4);

// Ten 32-bit values fill the first 40 bytes; the texts follow at 40, 104, 168, 424 and 488, and
// the last one ends at 488 + 64 = 552.
struct PSWInputTrayInfo
{
    int32_t type;
    int32_t dim_unit;
    int32_t media_dim_feed_declared;
    int32_t media_dim_xfeed_declared;
    int32_t media_dim_feed_chosen;
    int32_t media_dim_xfeed_chosen;
    int32_t capacity_unit;
    int32_t max_capacity;
    int32_t current_level;
    int32_t status;
    char media_name[64];
    char name[64];
    char description[256];
    char media_type[64];
    char media_color[64];
};
static_assert(sizeof(PSWInputTrayInfo) == 552);
static_assert(offsetof(PSWInputTrayInfo, status) == 36);
static_assert(offsetof(PSWInputTrayInfo, media_name) == 40);
static_assert(offsetof(PSWInputTrayInfo, name) == 104);
static_assert(offsetof(PSWInputTrayInfo, description) == 168);
static_assert(offsetof(PSWInputTrayInfo, media_type) == 424);
static_assert(offsetof(PSWInputTrayInfo, media_color) == 488);

// The basic record comes first, so its fields keep the offsets they have in PSWInputTrayInfo. The
// added fields start where it ends: 552 + 4 + 8 = 564.
struct PSWInputTrayInfoEx
{
    PSWInputTrayInfo basic;
    int32_t private_tray; // -1 when the device gives none
    uint8_t reserved[8];  // zero
};
static_assert(sizeof(PSWInputTrayInfoEx) == 564);
static_assert(offsetof(PSWInputTrayInfoEx, private_tray) == 552);
static_assert(offsetof(PSWInputTrayInfoEx, reserved) == 556);

struct PSWOutputTrayInfo
{
    int32_t type;
    int32_t status;
    char name[64];
    char description[256];
};
// 2 * 4 + 64 + 256 = 328.
static_assert(sizeof(PSWOutputTrayInfo) == 328);
static_assert(offsetof(PSWOutputTrayInfo, name) == 8);
static_assert(offsetof(PSWOutputTrayInfo, description) == 72);

struct PSWTonerInfo
{
    int32_t supply_unit;
    int32_t max_capacity;
    int32_t level;
    char description[256];
};
// PSWStorageInfo has this size and description offset too, so neither check tells the two records
// apart; only the pointer type does.
static_assert(sizeof(PSWTonerInfo) == 268);
static_assert(offsetof(PSWTonerInfo, description) == 12);

struct PSWAlertInfo
{
    int32_t severity_level;
    int32_t group;
    int32_t group_index;
    int32_t location;
    int32_t code;
    char description[256];
};
// Five 32-bit values, then the text: 5 * 4 + 256 = 276.
static_assert(sizeof(PSWAlertInfo) == 276);
static_assert(offsetof(PSWAlertInfo, description) == 20);

// Six 16-bit values need only 2-byte alignment, so three of these records can follow one another
// in PSWJobInfo without gaps.
struct PSWDateTime
{
    int16_t year, month, day, hour, minute, second;
};
static_assert(sizeof(PSWDateTime) == 12);

struct PSWJobInfo
{
    int32_t job_type;
    int32_t kind_value; // 17 separates the job kinds
    int32_t value_10;
    uint32_t value_16_5;
    uint32_t value_16_6;
    char text_6_5[256];
    char text_6_6[256];
    char text_10_7[256];
    char job_id[256];
    char text_6_3[256];
    PSWDateTime date_time_1;
    PSWDateTime date_time_2;
    PSWDateTime date_time_3;
};
// 5 * 4 + 5 * 256 + 3 * 12 = 1336. The texts end at 1300, and the three times begin there, at 1312
// and at 1324.
static_assert(sizeof(PSWJobInfo) == 1336);
static_assert(offsetof(PSWJobInfo, text_6_5) == 20);
static_assert(offsetof(PSWJobInfo, text_6_6) == 276);
static_assert(offsetof(PSWJobInfo, text_10_7) == 532);
static_assert(offsetof(PSWJobInfo, job_id) == 788);
static_assert(offsetof(PSWJobInfo, text_6_3) == 1044);
static_assert(offsetof(PSWJobInfo, date_time_1) == 1300);
static_assert(offsetof(PSWJobInfo, date_time_2) == 1312);
static_assert(offsetof(PSWJobInfo, date_time_3) == 1324);
