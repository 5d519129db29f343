// The per-document information of an OEM PDEV: the job-information record the job-control
// header is made from with the side data the user-interface plug-in sent (feature pairs, fax
// cover sheet, marking data), whether it sent the record as a packet, the render escape held for
// after each container, and whether a page was started.
#pragma once

#include <cstdint>
#include <vector>

#include "core/jobcontrol/JobInfoBlock.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class DocumentInfoUni
{
public:
    // The side buffers hold the feature pairs (applied again to a new PDEV's model after a
    // reset), the fax cover sheet and both marking data blocks.
    JobInfoBlock jobInfo;
    // Set when a job-information packet came: the record is then not filled from the system.
    bool packetReceived = false;
    // A render escape held from the container, forwarded after each later one by escape.
    bool pendingEscape = false;
    uint32_t pendingEscapeCode = 0;
    std::vector<BYTE> pendingEscapeData;
    // The two values of the container's marking-values item.
    uint32_t markingValues[2] = {};
    // Set by the document's first DrvStartPage.
    bool pageStarted = false;
};

} // namespace Qvpf
