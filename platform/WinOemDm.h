// The core driver's DevMode request to a rendering or user-interface plug-in: its modes and the
// parameter block that carries the DEVMODEs.
#pragma once

#include "platform/WinTypes.h"

// DevMode modes.
#define OEMDM_SIZE 1    // answer the private part's size in cbBufSize
#define OEMDM_DEFAULT 2 // write the default private part into pOEMDMOut
#define OEMDM_CONVERT 3 // turn pOEMDMIn (an older or foreign part) into pOEMDMOut
#define OEMDM_MERGE 4   // merge pOEMDMIn into the valid part in pOEMDMOut

// The core owns every buffer. The public DEVMODEs hold dmSize + dmDriverExtra bytes; the private
// parts are the plug-in's block inside them (or beside them) and pOEMDMOut holds cbBufSize
// bytes. Any pointer may be null.
struct OEMDMPARAM
{
    DWORD cbSize;     // bytes of this structure
    PVOID pdriverobj; // the core's object, opaque to the plug-in
    HANDLE hPrinter;
    HANDLE hModule;
    PDEVMODEW pPublicDMIn;
    PDEVMODEW pPublicDMOut;
    PVOID pOEMDMIn;
    PVOID pOEMDMOut;
    DWORD cbBufSize; // OEMDM_SIZE: out, the part's size; otherwise bytes of pOEMDMOut
};
using POEMDMPARAM = OEMDMPARAM*;
