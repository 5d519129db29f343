// The hand-off of a marked job: the job, written whole into a temp file, is given to the
// document-security marking library, and each marked output it makes is printed: the first in the
// driver's own job, each further one in a RAW job of its own. Nothing of the job is printed
// unmarked.
#pragma once

#include <cstdint>
#include <span>

#include "platform/WinTypes.h"

namespace Qvpf {

struct GmbHandleHolder;
struct RmPdev;

// The job's two marking settings blocks (either may be empty).
struct MarkingBlocks
{
    std::span<const BYTE> first;
    std::span<const BYTE> second;
};

// The blocks of the document's job information; empty without one.
[[nodiscard]] MarkingBlocks JobMarkingBlocks(RmPdev* pdev);
// At the job's first page: with a marking block in the job information, the marking values it
// came with become markingFlag and markingOutputCount. True when the second block is there (the
// marking setting then reads on while the options load).
bool TakeMarkingValues(RmPdev* pdev);

// All return 0, or -1.

// EndDoc, with the job in `jobFile` and the sink back on the printer: the library handle made,
// set up and the outputs sent, then released. -1 without a job file or outputs, when the
// device's model takes no part, or at the first failure (outputs sent stay sent).
int ApplyGuardmarkToJob(RmPdev* pdev, LPCWSTR jobFile);
// The settings, the outputs' count (it must be the announced one), the ID list, the conflict
// check, the driver settings and the job information, in that order.
int PrepareGuardmarkHandle(GmbHandleHolder* holder, RmPdev* pdev, const MarkingBlocks& blocks);
// Outputs 1..count made into one temp file each in turn and copied to the printer.
int SendGuardmarkOutputs(GmbHandleHolder* holder, uint32_t count, LPCWSTR jobFile, RmPdev* pdev);

} // namespace Qvpf
