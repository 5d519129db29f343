// The storage class of user information kept per user ("UserInfo"), printer data being only a
// fallback on reading.
#pragma once

#include <string>

#include "core/storage/CPreservation.h"

namespace Qvpf {

// Serves the class `EXTERNAL` with feature types `PRINTER_PROPERTY` and `POPUP` (one object
// each). Values are stored by themselves under their keywords in section "UserInfo".
class CPreservation_UserInfo_UserOnly : public CPreservation
{
public:
    // Mode 1 to the per-user key, mode 0 to printer data; false for the others.
    bool SaveValue(StoreMode mode, const char* keyword, const std::string& text) override;
    // Mode 1: the per-user value, else the printer-data value, else the default; mode 8: the
    // default; false for the others, mode 0 included.
    bool LoadValue(StoreMode mode, const char* keyword, std::string& text) override;
};

} // namespace Qvpf
