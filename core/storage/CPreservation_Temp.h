// The storage class of settings that live only in memory (`TEMPORARY`).
#pragma once

#include <string>

#include "core/storage/CPreservation.h"

namespace Qvpf {

// Nothing is ever stored: with no store (mode None) each value takes its default on its first
// read and keeps what SetValue gives it until the object is reset.
class CPreservation_Temp : public CPreservation
{
public:
    CPreservation_Temp() = default;
    ~CPreservation_Temp() override;

    // Stores nothing; true for printer data (the save counts as done), false for every other mode.
    bool SaveValue(StoreMode mode, const char* keyword, const std::string& text) override;
    // Mode None: the feature's default. False for every other mode.
    bool LoadValue(StoreMode mode, const char* keyword, std::string& text) override;
};

} // namespace Qvpf
