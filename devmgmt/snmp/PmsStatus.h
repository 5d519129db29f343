// Status codes of the SNMP engine's values, messages, targets and codec.
#pragma once

#include <cstdint>

#include "devmgmt/net/PmcNetStatus.h"

constexpr int32_t kPmsOk = 0;
constexpr int32_t kPmsBadArgument = -2; // null argument, kind mismatch, bad text or index
constexpr int32_t kPmsNoMemory = -3;
constexpr int32_t kPmsUnsupported = -5;       // the kind or codec has no such operation
constexpr int32_t kPmsOutOfRange = -7;        // sub-identifier position beyond the OID
constexpr int32_t kPmsEmptyOid = -8;          // also: no codec registered with the translator
constexpr int32_t kPmsMessageTooLarge = -211; // the encoded message overflows its buffer
constexpr int32_t kPmsMalformed = -250;       // a received message breaks the wire format
constexpr int32_t kPmsNotIndex = -401;        // an OID does not hold the kind's table-index form

// The all-ones count: every sub-identifier an OID holds.
constexpr uint32_t kPmsAllSubIds = 0xFFFFFFFFu;
// The all-ones position: no position.
constexpr uint64_t kPmsNoPosition = ~uint64_t{0};

// The octet buffer lives with the network addresses that keep their text in it and answers the
// network layer's codes; the engine reads them as its own.
static_assert(kPmsOk == kPmcOk && kPmsBadArgument == kPmcBadArgument &&
              kPmsNoMemory == kPmcNoMemory);
