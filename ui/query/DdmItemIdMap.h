// The fixed table between the request item ids of the escape query service and the data-item
// numbers of the device model manager, with its two lookups.
#pragma once

#include <cstdint>
#include <span>

#include "core/interfaces/IDeviceModelMgr.h"

namespace Qvpf {

// One pair of a block's list: the id a sender uses and the manager's item number.
struct DdmItemIdPair
{
    uint16_t requestId = 0;
    DdmItemId item = 0;
};

// A block serves the request ids first..last; its list may hold pairs beyond that range, which
// only the backward lookup finds.
struct DdmItemIdBlock
{
    uint16_t first = 0;
    uint16_t last = 0;
    std::span<const DdmItemIdPair> pairs;
};

// The sixteen blocks in table order.
[[nodiscard]] std::span<const DdmItemIdBlock> DdmItemIdBlocks();

// The item number of a request id: searched only in the first block whose range holds the id;
// 0 when that block lacks it or no block's range holds it.
[[nodiscard]] DdmItemId MapRequestItemId(uint16_t requestId);

// The request id of the first pair (blocks in order, each list from its start) naming the item;
// 0 when none does.
[[nodiscard]] uint16_t MapDdmItemToRequestId(DdmItemId item);

} // namespace Qvpf
