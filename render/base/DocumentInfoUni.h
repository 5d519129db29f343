// The per-document information of an OEM PDEV: the job-information record the job-control
// header is made from, whether the user-interface plug-in sent it as a packet, the feature pairs
// it sent, and whether a page was started.
#pragma once

#include <vector>

#include "core/jobcontrol/JobInfoBlock.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class DocumentInfoUni
{
public:
    JobInfoBlock jobInfo;
    // Set when a job-information packet came: the record is then not filled from the system.
    bool packetReceived = false;
    // Packed "name\0value\0" pairs, applied again to a new PDEV's model after a reset.
    std::vector<BYTE> featurePairs;
    // Set by the document's first DrvStartPage.
    bool pageStarted = false;
};

} // namespace Qvpf
