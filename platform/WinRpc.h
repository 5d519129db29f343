// RPC UUIDs: creation and the 36-character text form.
#pragma once

#include "platform/WinTypes.h"

#ifndef RPC_S_OUT_OF_MEMORY
#define RPC_S_OUT_OF_MEMORY 14
#endif
#ifndef RPC_S_INVALID_ARG
#define RPC_S_INVALID_ARG 87
#endif

using RPC_STATUS = LONG;
// RPC strings are WCHAR on this target, so they need no cast to the layer's wide strings.
using RPC_WSTR = WCHAR*;

// A new random (version 4) UUID, or the next one of QvEmu::SetGuidSource; RPC_S_OK.
extern "C" RPC_STATUS WINAPI UuidCreate(UUID* uuid);

// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in lower case, in a string freed with RpcStringFreeW.
extern "C" RPC_STATUS WINAPI UuidToStringW(const UUID* uuid, RPC_WSTR* stringUuid);

// Parses the 36-character form (either case); a null string gives the nil UUID.
// RPC_S_INVALID_STRING_UUID for anything else.
extern "C" RPC_STATUS WINAPI UuidFromStringW(RPC_WSTR stringUuid, UUID* uuid);

// Frees a string of UuidToStringW and nulls the pointer.
extern "C" RPC_STATUS WINAPI RpcStringFreeW(RPC_WSTR* string);
