// What the page transform and shape writers touch besides their bytes: the sink they write into,
// the cached clip state that a page transform leaves unknown, and the sheet's page direction.
#pragma once

#include <cstdint>

namespace Qvpf {

struct RmPdev;
struct XlOutputSink;

struct XlGraphicsTarget
{
    XlOutputSink* sink = nullptr;  // a missing sink fails at the first byte
    uint32_t* clipState = nullptr; // the graphics state cache's; null: none to keep
    int32_t pageDirection = 0;     // the sheet's feed-direction code 0-4
};

// The record's output sink, clip state and page direction; empty without a record.
[[nodiscard]] XlGraphicsTarget RecordTarget(RmPdev* pdev);

// An active clip (rectangle or path) becomes unknown.
void MarkXlClipUnknown(const XlGraphicsTarget& target);

} // namespace Qvpf
