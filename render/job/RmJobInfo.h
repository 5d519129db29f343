// The job-information record of a PCL XL job: the job items and one entry per physical page,
// gathered while the job is written, and the "@PJL COMMENT QVJOBINFO" trailer lines made from
// them in pieces that fit the trailer's buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>
#include "render/base/RmJobInfoTypes.h"

namespace Qvpf {

// A new record, or the record reset for the next job (items 1, 2 and 38 present).
void CreateJobInfoRecord(RmJobInfo& record);
// 0, or -1 when the page list cannot grow.
[[nodiscard]] int AddPageJobInfo(RmJobInfo& record, const RmJobInfoPageFacts& page);
// The fax cover-sheet page: byte 13 of its block chooses the size. 0 or -1.
[[nodiscard]] int AddBannerPageJobInfo(RmJobInfo& record, uint8_t coverSizeByte,
                                       uint32_t& sheetsCounted);
void FillJobInfoRecord(RmJobInfo& record, const RmJobOptions& options, const RmLayoutState& layout,
                       const RmJobInfoJobFacts& job);
// Whole lines into the buffer: the bytes written (no terminating zero); `more` is 1 while lines
// remain for the next call. -1 for a missing buffer or a line that no buffer of this size holds.
[[nodiscard]] int FormatJobInfoLines(RmJobInfo& record, char* buffer, size_t size, int& more,
                                     uint32_t& warnings);

// The number of page entries.
[[nodiscard]] size_t JobInfoPageCount(const RmJobInfo& record);
// Entry `index` from 0; null past the end.
[[nodiscard]] const RmJobInfoPage* JobInfoPageAt(const RmJobInfo& record, size_t index);

// The device's input tray number of a bin.
[[nodiscard]] uint32_t JobInfoTrayOfBin(uint16_t bin);

} // namespace Qvpf
