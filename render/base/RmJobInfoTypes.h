// The job-information record's types: the job items and one entry per physical page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Qvpf {

struct RmJobOptions;
struct RmLayoutState;

// Warning bits.
inline constexpr uint32_t kJobInfoMissingItem = 0x1; // a required item or a page size is missing

inline constexpr size_t kJobInfoItemCount = 51;
inline constexpr int kJobInfoLastItem = 38;

// Job types of item 4.
inline constexpr int32_t kJobInfoPrint = 0;
inline constexpr int32_t kJobInfoDirectFax = 1;
inline constexpr int32_t kJobInfoFormRegistration = 3;

// Page modes.
inline constexpr uint32_t kJobInfoPageUnknown = 0;
inline constexpr uint32_t kJobInfoPageColor = 1;
inline constexpr uint32_t kJobInfoPageMono = 2;
inline constexpr uint32_t kJobInfoPageEmpty = 3;

struct RmJobInfoPage
{
    uint32_t mode = 0; // kJobInfoPage...
    uint32_t colorCount = 0;
    uint32_t tray = 0;   // the device's input tray number
    uint32_t duplex = 0; // 0 SIMPLEX, 1 DUPLEX, 2 TUMBLE
    uint8_t reserved[8] = {};
    char size[16] = {}; // "210.0X297.0", "*" first for a custom size
};
static_assert(sizeof(RmJobInfoPage) == 40);

struct RmJobInfo
{
    // Blocks of entries: each grows by 100 up to 1600, then a new block starts.
    std::vector<std::vector<RmJobInfoPage>> pages;
    int32_t pdlType = 0; // 3 PCLXL
    char pdlVersion[64] = {};
    int32_t items[kJobInfoItemCount] = {}; // by item number
    int32_t threshold = 0;                 // item 13's second value
    int32_t punchLocation = 0;             // item 22's second value
    uint8_t terminator[2] = {0x0A, 0};
    uint32_t terminatorLength = 1;
    int32_t present[kJobInfoItemCount] = {};
    uint32_t warnings = 0;
    // Where the next FormatJobInfoLines call resumes: item 0 before the first call of a job.
    uint32_t resumeItem = 0;
    uint32_t resumePage = 0; // 1-based
};

// What a page start tells the record.
struct RmJobInfoPageFacts
{
    bool formCreation = false;
    int16_t paperWidth = 0; // the physical page, 0.1 mm
    int16_t paperHeight = 0;
    bool customSize = false;
    uint32_t pageModeWord = 0; // 0 blank page, 2 printed
    int32_t colorMode = 0;     // of the job options
    uint32_t pageColorClass = 0;
    uint32_t colorCount = 0;
    bool colorSetCollect = false;
    uint16_t bin = 0; // the selected bin
    bool booklet = false;
    bool duplexPerSheet = false;
    int32_t sheetDuplexSetting = 0;
    int32_t duplexMode = 0; // of the layout state
};

// What the job end tells the record besides the options and layout.
struct RmJobInfoJobFacts
{
    uint32_t logicalPages = 0;
    bool logicalPagesValid = false;
    uint32_t sheetsCounted = 0;
    uint32_t sidesWritten = 0;
    bool directFaxSubJobs = false; // DIRECTFAX mode with a header-page kind other than 1
    bool passThrough = false;      // setting 1358
    int32_t jobFeedCode = 0;       // the job's orientation code
};

} // namespace Qvpf
