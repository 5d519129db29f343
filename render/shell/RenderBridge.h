// The render bridge: plain functions through which the render module reads the core model held
// by an OEM PDEV. Texts are copied into the caller's buffer in the ANSI code page, terminating
// NUL included, and refused (0) when they do not fit; 1 is success.
#pragma once

#include "platform/WinTypes.h"

namespace Qvpf {

class COemPDEVUni;
class IDeviceModelMgr;

inline constexpr DWORD kResourceDllNameChars = 260;

// The value of a description keyword ("*RMColorDevice:").
int GetDescriptionKeywordA(COemPDEVUni* pdev, const char* keyword, DWORD size, char* buffer);
// The first value of a feature's attribute ("*MaxValue:" of "Copies").
int GetOptionAttributeA(COemPDEVUni* pdev, const char* feature, const char* attribute, DWORD size,
                        char* buffer);
// The same on a device model manager.
int GetModelAttributeA(IDeviceModelMgr* model, const char* feature, const char* attribute,
                       DWORD size, char* buffer);
// The resource string DLL's file name into kResourceDllNameChars characters: the printer-data
// value "ResourseStringdll" (spelled so), else the description's "String" resource DLL, which is
// then stored in that value for the next call. 0 when neither gives a name.
int GetResourceStringDllName(COemPDEVUni* pdev, LPWSTR buffer);

} // namespace Qvpf
