// Loading the system libraries the network layer binds at run time.
#pragma once

#include "platform/WinModule.h"

// The module of an ASCII library name: LoadLibrary, then LoadLibraryEx with
// LOAD_WITH_ALTERED_SEARCH_PATH; null when neither loads it (the last error is kept).
[[nodiscard]] HMODULE pmc_load_library(const char* name);
void pmc_free_library(HMODULE module);
