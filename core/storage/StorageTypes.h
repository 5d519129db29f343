// Small value types shared by the storage classes: store modes and value states.
#pragma once

#include <cstdint>

namespace Qvpf {

// Where a storage object's values come from on load and go to on save.
enum class StoreMode : int32_t
{
    PrinterData = 0,
    PerUser = 1,             // the printer's per-user registry key
    Favorite = 2,            // a named favorite below the per-user key
    DocPropIni = 4,          // the document-property INI file
    PrinterDataMirrored = 6, // printer data with a per-user copy
    None = 7,                // no store: values stay or take their defaults
    Defaults = 8,            // defaults of the description
    Keep = 9,                // keep the current mode
};

// How a value got into the blob.
enum class ValueState : int32_t
{
    LoadedDefault = 0, // loaded while a default was in use
    Loaded = 1,        // loaded from the store
    Changed = 2,       // changed by SetValue
    NotLoaded = 3,
};

} // namespace Qvpf
