// The per-document information of an OEM PDEV, as far as the shell carries it across a reset:
// the feature pairs the user-interface plug-in sent and whether a page was started.
#pragma once

#include <vector>

#include "platform/WinTypes.h"

namespace Qvpf {

class DocumentInfoUni
{
public:
    // Packed "name\0value\0" pairs, applied again to a new PDEV's model after a reset.
    std::vector<BYTE> featurePairs;
    // Set by the document's first DrvStartPage.
    bool pageStarted = false;
};

} // namespace Qvpf
