// A DIRECTFAX job split into sub-jobs: one PCL XL job per sub-job (the first in the driver's own
// job, the others in RAW jobs), each after its header page; the header page's settings, paper
// and record, and the device's header graphic file.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "render/base/RmPageGeometry.h"

namespace Qvpf {

struct HeaderPageTexts;
struct RmPdev;

// The sub-job's page record: its list entry, then the list header's two texts (bytes 18 and
// 100 of the header) at 742 and 824, each ending in a zero.
inline constexpr size_t kSubJobPageRecordBytes = 2168;

// True when the sub-job state asks for a split job, a header page or the header page alone.
[[nodiscard]] bool SplitsSubJobs(const RmPdev* pdev);
[[nodiscard]] bool WritesSubJobHeader(const RmPdev* pdev);
[[nodiscard]] bool HeaderPageOnly(const RmPdev* pdev);

// The settings part of the header page's texts.
void FillHeaderPageSettings(RmPdev* pdev, HeaderPageTexts& texts);
// The header page's paper: the device data's paper object of paper size 9, centred, with its
// margins; its media code and no custom size. 0, or -1 without the paper or its margins.
int LoadHeaderPageGeometry(RmPdev* pdev, PageGeometry* geometry, int* mediaCode,
                           float mediaSize[2]);
// Entry n of the sub-job list and the list header's texts into `record` (kSubJobPageRecordBytes,
// zero-filled first): 0, or -1 without a list or entry n.
int LoadSubJobRecord(RmPdev* pdev, uint16_t n, std::span<uint8_t> record);
// The sub-job's header page on a layout of its own (600 dpi, one cell, unturned): its graphic,
// its text records. The job's layout is put back. 0 or -1.
int WriteSubJobHeaderPage(RmPdev* pdev, std::span<const uint8_t> record);
// The header texts of the record with the page's settings, in the device fonts of the sub-job
// state: written while the job stream is open. 0, or -1 (nothing written then).
int WriteHeaderPageText(RmPdev* pdev, std::span<const uint8_t> record);
// The device data's header graphic file (element 0 of its job-file field), a plain file in the
// driver's folder, copied into the sink whole. 0; -1 when it cannot be opened or a write failed.
int CopyHeaderGraphicFile(RmPdev* pdev);
// At EndDoc: every sub-job as its own PCL XL job with the spooled pages. Failures ORed; a
// sub-job whose RAW job cannot start fails alone.
int EmitSubJobs(RmPdev* pdev);

} // namespace Qvpf
