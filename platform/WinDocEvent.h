// Document events: what GDI tells a printer driver's user interface about each device context of
// the printer, and the structures that come with the events.
#pragma once

#include <cstddef>

#include "platform/WinGdi.h"
#include "platform/WinTypes.h"

// The events, in the order of their numbers.
#define DOCUMENTEVENT_CREATEDCPRE 1  // in DOCEVENT_CREATEDCPRE; out PDEVMODEW (a replacement)
#define DOCUMENTEVENT_CREATEDCPOST 2 // in PDEVMODEW: the one given at CREATEDCPRE, null on failure
#define DOCUMENTEVENT_RESETDCPRE 3   // in PDEVMODEW (the application's); out PDEVMODEW
#define DOCUMENTEVENT_RESETDCPOST 4  // in PDEVMODEW: the one given at RESETDCPRE
#define DOCUMENTEVENT_STARTDOC 5     // in const DOCINFOW* (the application's)
#define DOCUMENTEVENT_STARTPAGE 6
#define DOCUMENTEVENT_ENDPAGE 7
#define DOCUMENTEVENT_ENDDOC 8
#define DOCUMENTEVENT_ABORTDOC 9
#define DOCUMENTEVENT_DELETEDC 10
#define DOCUMENTEVENT_ESCAPE 11 // in DOCEVENT_ESCAPE; out the escape's output buffer
#define DOCUMENTEVENT_ENDDOCPOST 12
#define DOCUMENTEVENT_STARTDOCPOST 13 // in the job id (32 bits)
#define DOCUMENTEVENT_QUERYFILTER 14  // out DOCEVENT_FILTER
#define DOCUMENTEVENT_FIRST DOCUMENTEVENT_CREATEDCPRE
#define DOCUMENTEVENT_LAST DOCUMENTEVENT_QUERYFILTER

// Results: the event was handled, is not handled, or fails the application's GDI call.
#define DOCUMENTEVENT_SUCCESS 1
#define DOCUMENTEVENT_UNSUPPORTED 0
#define DOCUMENTEVENT_FAILURE (-1)

#ifndef ERROR_PRINT_CANCELLED
#define ERROR_PRINT_CANCELLED 63
#endif

// The answer to QUERYFILTER: the events wanted, in aDocEventCall[0 .. cElementsReturned). The
// array holds cElementsAllocated entries; cElementsNeeded may say how many would have been
// listed. cbSize counts the whole block with its array.
struct DOCEVENT_FILTER
{
    UINT cbSize;
    UINT cElementsAllocated;
    UINT cElementsNeeded;
    UINT cElementsReturned;
    DWORD aDocEventCall[1];
};
static_assert(offsetof(DOCEVENT_FILTER, aDocEventCall) == 16);

struct DOCEVENT_CREATEDCPRE
{
    PWSTR pszDriver;
    PWSTR pszDevice;
    PDEVMODEW pdm;
    BOOL bIC; // an information context (CreateICW)
};
static_assert(sizeof(DOCEVENT_CREATEDCPRE) == 32);
static_assert(offsetof(DOCEVENT_CREATEDCPRE, bIC) == 24);

struct DOCEVENT_ESCAPE
{
    int iEscape;
    int cjInput;
    PVOID pvInData;
};
static_assert(sizeof(DOCEVENT_ESCAPE) == 16);
static_assert(offsetof(DOCEVENT_ESCAPE, pvInData) == 8);
