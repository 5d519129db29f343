// The Win32 base types, status codes and fixed-layout records the driver code is written against.
#pragma once

#include <cstddef>
#include <cstdint>

// One calling convention on this target; the Windows markers stay for the declarations' sake.
#define WINAPI
#define CALLBACK
#define STDMETHODCALLTYPE
// No calling convention is spelled here because WINAPI expands to nothing on this target. The
// extern "C" is part of the macro, so it must stand at namespace scope.
#define STDAPI extern "C" HRESULT
#define APIENTRY

using BOOL = int32_t;
using BOOLEAN = uint8_t;
using BYTE = uint8_t;
using UCHAR = uint8_t;
using CHAR = char;
using WORD = uint16_t;
using USHORT = uint16_t;
using SHORT = int16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using ULONG = uint32_t;
using INT = int32_t;
using LONG = int32_t;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using DWORD64 = uint64_t;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;
using SIZE_T = size_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using HRESULT = int32_t;
using LANGID = WORD;
using LCID = DWORD;
using LCTYPE = DWORD;
using COLORREF = DWORD;
using ATOM = WORD;
using WCHAR = char16_t;
using FLOAT = float;

using PVOID = void*;
using LPVOID = void*;
using LPCVOID = const void*;
using PBYTE = BYTE*;
using LPBYTE = BYTE*;
using PWORD = WORD*;
using PDWORD = DWORD*;
using LPDWORD = DWORD*;
using PLONG = LONG*;
using LPLONG = LONG*;
using PBOOL = BOOL*;
using LPBOOL = BOOL*;
using LPSTR = CHAR*;
using LPCSTR = const CHAR*;
using PSTR = CHAR*;
using PCSTR = const CHAR*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using PWSTR = WCHAR*;
using PCWSTR = const WCHAR*;
using PWCHAR = WCHAR*;

using HANDLE = void*;
using PHANDLE = HANDLE*;
using LPHANDLE = HANDLE*;
// The HINSTANCE__, HKEY__, HRSRC__, HWND__ and HDC__ tags are left incomplete here so that each
// handle is its own pointer type and passing an HWND where an HDC is wanted does not compile. They
// still convert to HANDLE, a plain void*, without a cast; the way back needs one.
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
struct HRSRC__;
using HRSRC = HRSRC__*;
struct HWND__;
using HWND = HWND__*;
struct HDC__;
using HDC = HDC__*;
using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;

#define TRUE 1
#define FALSE 0
#define MAX_PATH 260
#define INFINITE 0xFFFFFFFFu
// All bits set, not null, so a null test does not catch it. The bits are also those of the pseudo
// handle GetCurrentProcess returns. The reinterpret_cast keeps it out of constant expressions such
// as case labels.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))
// A file can have this value as the low half of its 64-bit size, so a caller must also look at
// GetLastError before taking it as a failure.
#define INVALID_FILE_SIZE 0xFFFFFFFFu
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu

// The parameter is pointer-sized so that a WPARAM or LPARAM passes whole; a negative argument is
// sign-extended first and the mask then drops the extra bits.
constexpr WORD LOWORD(DWORD_PTR v)
{
    return static_cast<WORD>(v & 0xFFFF);
}
// Takes bits 16 to 31, not the top of a 64-bit value: 0x0000000100020003 gives 2.
constexpr WORD HIWORD(DWORD_PTR v)
{
    return static_cast<WORD>((v >> 16) & 0xFFFF);
}
constexpr BYTE LOBYTE(DWORD_PTR v)
{
    return static_cast<BYTE>(v & 0xFF);
}
constexpr BYTE HIBYTE(DWORD_PTR v)
{
    return static_cast<BYTE>((v >> 8) & 0xFF);
}
// Both halves are masked first, so an oversized low part cannot run into the high one:
// MAKEWORD(0x134, 0x12) is 0x1234.
constexpr WORD MAKEWORD(DWORD_PTR lo, DWORD_PTR hi)
{
    return static_cast<WORD>((lo & 0xFF) | ((hi & 0xFF) << 8));
}
// The shift is done on an unsigned pointer-sized value, so a high half of 0x8000 or more does not
// meet a sign bit.
constexpr DWORD MAKELONG(DWORD_PTR lo, DWORD_PTR hi)
{
    return static_cast<DWORD>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16));
}

// Languages: a LANGID is the primary language in the low 10 bits, the sub-language above.
constexpr LANGID MAKELANGID(WORD primary, WORD sub)
{
    // MAKELANGID(0x09, 0x01) is 0x0409. The primary language is not masked, so it must be below
    // 0x400 or its upper bits would mix with the sub-language; a sub-language above 63 loses bits
    // in the cast.
    return static_cast<LANGID>((sub << 10) | primary);
}
constexpr WORD PRIMARYLANGID(LANGID id)
{
    return id & 0x3FF;
}
constexpr WORD SUBLANGID(LANGID id)
{
    return id >> 10;
}
constexpr LCID MAKELCID(LANGID lang, WORD sort)
{
    // The sort id is widened to DWORD before the shift, since a WORD would be promoted to a signed
    // int and an id of 0x8000 or more would reach its sign bit.
    return (static_cast<DWORD>(sort) << 16) | lang;
}
constexpr LANGID LANGIDFROMLCID(LCID lcid)
{
    // Drops the sort id above the language: 0x00010407 gives 0x0407.
    return static_cast<LANGID>(lcid & 0xFFFF);
}
#define LANG_NEUTRAL 0x00
#define LANG_INVARIANT 0x7f
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_SYS_DEFAULT 0x02

// Integer resource names travel in the pointer's low word.
inline bool IS_INTRESOURCE(const void* p)
{
    // True for values below 0x10000, where no real string lies. Null passes too, as id 0, so a
    // caller that treats null differently must test for it first.
    return (reinterpret_cast<ULONG_PTR>(p) >> 16) == 0;
}
inline LPWSTR MAKEINTRESOURCEW(ULONG_PTR id)
{
    // The id is cut to 16 bits first so that IS_INTRESOURCE holds for the result: 0x10005 becomes
    // 5. The pointer only carries a number and must not be read through.
    return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(id)));
}

// HRESULT
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
// The sign bit alone decides, so the cast matters: an unsigned 0x80004005 would otherwise never be
// below zero.
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
#define FACILITY_WIN32 7
// Zero stays S_OK, and a value with the top bit set is taken as an HRESULT already and returned
// unchanged, so converting twice does no harm. Others get the failure bit and facility 7 over
// their low 16 bits: 5 becomes 0x80070005, which is E_ACCESSDENIED.
constexpr HRESULT HRESULT_FROM_WIN32(DWORD e)
{
    return static_cast<HRESULT>(e) <= 0 ? static_cast<HRESULT>(e)
                                        : static_cast<HRESULT>((e & 0xFFFF) | 0x80070000u);
}
// Undoes HRESULT_FROM_WIN32 for codes that fit 16 bits, 0x80070057 giving 87. For another facility
// the result is no Win32 error: E_FAIL gives 0x4005.
constexpr DWORD HRESULT_CODE(HRESULT hr)
{
    return static_cast<DWORD>(hr) & 0xFFFF;
}
constexpr HRESULT S_OK = 0;
// Counts as success for SUCCEEDED, so a caller that must tell it from S_OK has to compare the
// value itself.
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
// This and the next three equal HRESULT_FROM_WIN32 of errors 5, 6, 14 and 87. Out of memory
// matches ERROR_OUTOFMEMORY (14); ERROR_NOT_ENOUGH_MEMORY (8) converts to 0x80070008 and does not
// compare equal to E_OUTOFMEMORY.
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT E_HANDLE = static_cast<HRESULT>(0x80070006u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106u);

// Win32 error codes (GetLastError and the registry and spooler results).
#define ERROR_SUCCESS 0
#define NO_ERROR 0
#define ERROR_INVALID_FUNCTION 1
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_TOO_MANY_OPEN_FILES 4
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_BAD_FORMAT 11
#define ERROR_INVALID_ACCESS 12
#define ERROR_INVALID_DATA 13
#define ERROR_OUTOFMEMORY 14
#define ERROR_INVALID_DRIVE 15
#define ERROR_NO_MORE_FILES 18
#define ERROR_WRITE_PROTECT 19
#define ERROR_BAD_LENGTH 24
#define ERROR_SEEK 25
#define ERROR_WRITE_FAULT 29
#define ERROR_READ_FAULT 30
#define ERROR_GEN_FAILURE 31
#define ERROR_SHARING_VIOLATION 32
#define ERROR_LOCK_VIOLATION 33
#define ERROR_HANDLE_EOF 38
#define ERROR_HANDLE_DISK_FULL 39
#define ERROR_NOT_SUPPORTED 50
#define ERROR_FILE_EXISTS 80
#define ERROR_CANNOT_MAKE 82
#define ERROR_INVALID_PARAMETER 87
#define ERROR_BROKEN_PIPE 109
#define ERROR_OPEN_FAILED 110
// GetComputerNameW reports a short buffer with this code while GetUserNameW uses
// ERROR_INSUFFICIENT_BUFFER, so code that grows a buffer and retries must test for the right one.
#define ERROR_BUFFER_OVERFLOW 111
#define ERROR_DISK_FULL 112
#define ERROR_CALL_NOT_IMPLEMENTED 120
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_INVALID_NAME 123
#define ERROR_INVALID_LEVEL 124
#define ERROR_MOD_NOT_FOUND 126
#define ERROR_PROC_NOT_FOUND 127
#define ERROR_NEGATIVE_SEEK 131
#define ERROR_DIR_NOT_EMPTY 145
#define ERROR_BAD_PATHNAME 161
#define ERROR_BUSY 170
#define ERROR_ALREADY_EXISTS 183
#define ERROR_BAD_EXE_FORMAT 193
#define ERROR_ENVVAR_NOT_FOUND 203
#define ERROR_FILENAME_EXCED_RANGE 206
#define ERROR_FILE_TOO_LARGE 223
#define ERROR_MORE_DATA 234
#define ERROR_WAIT_TIMEOUT 258
// The same number as STILL_ACTIVE: a thread that returns this error as its exit code looks to
// GetExitCodeThread's caller as if it were still running.
#define ERROR_NO_MORE_ITEMS 259
#define ERROR_DIRECTORY 267
#define ERROR_NOT_OWNER 288
#define ERROR_TOO_MANY_POSTS 298
#define ERROR_INVALID_ADDRESS 487
#define ERROR_ARITHMETIC_OVERFLOW 534
#define ERROR_NOACCESS 998
#define ERROR_INVALID_FLAGS 1004
#define ERROR_BADDB 1009
#define ERROR_BADKEY 1010
#define ERROR_CANTOPEN 1011
#define ERROR_CANTREAD 1012
#define ERROR_CANTWRITE 1013
#define ERROR_REGISTRY_CORRUPT 1015
#define ERROR_KEY_DELETED 1018
#define ERROR_CHILD_MUST_BE_VOLATILE 1021
#define ERROR_NO_UNICODE_TRANSLATION 1113
#define ERROR_NOT_FOUND 1168
#define ERROR_CANCELLED 1223
#define ERROR_PRIVILEGE_NOT_HELD 1314
#define ERROR_INVALID_SID 1337
#define ERROR_INVALID_WINDOW_HANDLE 1400
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814
#define ERROR_RESOURCE_LANG_NOT_FOUND 1815
#define ERROR_UNKNOWN_PRINTER_DRIVER 1797
#define ERROR_UNKNOWN_PRINTPROCESSOR 1798
#define ERROR_INVALID_PRINTER_NAME 1801
#define ERROR_PRINTER_ALREADY_EXISTS 1802
#define ERROR_INVALID_PRINTER_COMMAND 1803
#define ERROR_INVALID_DATATYPE 1804
#define ERROR_INVALID_ENVIRONMENT 1805
#define ERROR_INVALID_TIME 1901
#define ERROR_INVALID_FORM_NAME 1902
#define ERROR_INVALID_FORM_SIZE 1903
#define ERROR_ALREADY_WAITING 1904
#define ERROR_PRINTER_DELETED 1905
#define ERROR_INVALID_PRINTER_STATE 1906
#define ERROR_PRINTER_DRIVER_IN_USE 3001
#define ERROR_SPOOL_FILE_NOT_FOUND 3002
#define ERROR_SPL_NO_STARTDOC 3003
#define ERROR_SPL_NO_ADDJOB 3004
#define ERROR_PRINTER_NOT_FOUND 3012
#define RPC_S_OK 0
#define RPC_S_INVALID_STRING_UUID 1705
#define RPC_S_UUID_LOCAL_ONLY 1824
#define RPC_S_UUID_NO_ADDRESS 1739

// The per-thread last error.
extern "C" DWORD WINAPI GetLastError();
// Where a return value can mean both success and failure, set ERROR_SUCCESS before the call so
// that an error left by an earlier one is not taken for its result.
extern "C" void WINAPI SetLastError(DWORD error);

// GUID, IID and CLSID.
struct GUID
{
    // The first three members are integers in the machine's byte order and Data4 is plain bytes in
    // written order, so on a little-endian machine the 16 bytes in memory do not read like the
    // text form.
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using UUID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using LPGUID = GUID*;
using LPCLSID = CLSID*;
inline bool IsEqualGUID(REFGUID a, REFGUID b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}
inline bool IsEqualIID(REFIID a, REFIID b)
{
    return IsEqualGUID(a, b);
}
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b)
{
    return IsEqualGUID(a, b);
}
// IID, CLSID and UUID are aliases of GUID, not types of their own, so this one operator serves
// them too and a second overload for IID would be a redefinition.
inline bool operator==(REFGUID a, REFGUID b)
{
    return IsEqualGUID(a, b);
}

// Geometry.
struct RECT
{
    // By the GDI convention right and bottom lie just outside the area, so the width is right -
    // left with no 1 added.
    LONG left, top, right, bottom;
};
using RECTL = RECT;
using PRECT = RECT*;
using LPRECT = RECT*;
using PRECTL = RECTL*;
struct POINT
{
    LONG x, y;
};
using POINTL = POINT;
using PPOINTL = POINTL*;
struct SIZE
{
    LONG cx, cy;
};
using SIZEL = SIZE;
using PSIZEL = SIZEL*;

// Time.
struct FILETIME
{
    // One 64-bit count of 100 ns steps since 1601, in two halves. The record is aligned to 4 bytes
    // only, so build the number from the halves, for instance through ULARGE_INTEGER, instead of
    // casting the pointer to a 64-bit one.
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
using PFILETIME = FILETIME*;
using LPFILETIME = FILETIME*;
struct SYSTEMTIME
{
    // Months run from 1, and wDayOfWeek from 0 for Sunday. Being all WORDs, the record takes 16
    // bytes, which the size check of TIME_ZONE_INFORMATION counts on twice.
    WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};
using PSYSTEMTIME = SYSTEMTIME*;
using LPSYSTEMTIME = SYSTEMTIME*;

// The halves line up with QuadPart only on a little-endian machine, low half first. The sign lives
// in HighPart: -1 is HighPart -1 with LowPart 0xFFFFFFFF.
union LARGE_INTEGER {
    struct
    {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};
// The unsigned twin, for values such as file times where the top bit must not turn the number
// negative in a comparison.
union ULARGE_INTEGER {
    struct
    {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
};

struct SECURITY_ATTRIBUTES
{
    // Callers set this to sizeof the structure. With 64-bit pointers, 4 bytes of padding follow
    // it.
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
using PSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// DEVMODEW: the public part exactly as Windows lays it out (220 bytes).
#define CCHDEVICENAME 32
#define CCHFORMNAME 32
#define DM_SPECVERSION 0x0401

struct DEVMODEW
{
    WCHAR dmDeviceName[CCHDEVICENAME];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    // The size of the public part as its writer knew it, without the driver's bytes. Private data
    // starts dmSize bytes into the record, which need not be sizeof(DEVMODEW) when the record
    // comes from elsewhere.
    WORD dmSize;
    // Bytes of private data after the public part. A whole copy takes dmSize + dmDriverExtra
    // bytes, so 220 + 100 = 320; assigning the struct copies the public part alone.
    WORD dmDriverExtra;
    // A member counts only when its DM_ bit is set here; whoever writes a member must set the bit
    // as well.
    DWORD dmFields;
    // Two views of the same 16 bytes at offset 76: eight SHORTs for a printer, or 8 + 4 + 4 bytes
    // for a display. Writing dmPosition overwrites dmOrientation to dmPaperWidth, so a record uses
    // one view or the other.
    union {
        struct
        {
            SHORT dmOrientation;
            SHORT dmPaperSize;
            // Length and width are in tenths of a millimetre, so A4 is 2970 by 2100, and a SHORT
            // ends at 3276.7 mm.
            SHORT dmPaperLength;
            SHORT dmPaperWidth;
            SHORT dmScale;
            SHORT dmCopies;
            SHORT dmDefaultSource;
            // Either a negative DMRES_ level or a positive resolution in dots per inch; test the
            // sign before computing with it.
            SHORT dmPrintQuality;
        };
        struct
        {
            POINTL dmPosition;
            DWORD dmDisplayOrientation;
            DWORD dmDisplayFixedOutput;
        };
    };
    SHORT dmColor;
    SHORT dmDuplex;
    SHORT dmYResolution;
    SHORT dmTTOption;
    SHORT dmCollate;
    // Holds 31 characters and the terminator. It ends at 102 + 64 = 166, where dmLogPixels brings
    // the offset to 168, a multiple of 4, so no padding comes before dmBitsPerPel.
    WCHAR dmFormName[CCHFORMNAME];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    // DM_DISPLAYFLAGS and DM_NUP in dmFields tell which of the two the shared DWORD holds.
    union {
        DWORD dmDisplayFlags;
        DWORD dmNup;
    };
    DWORD dmDisplayFrequency;
    DWORD dmICMMethod;
    DWORD dmICMIntent;
    DWORD dmMediaType;
    DWORD dmDitherType;
    DWORD dmReserved1;
    DWORD dmReserved2;
    DWORD dmPanningWidth;
    DWORD dmPanningHeight;
};
using PDEVMODEW = DEVMODEW*;
using LPDEVMODEW = DEVMODEW*;
// These checks stop the build when a member is added, widened or moved. Callers and drivers
// exchange the record as raw bytes, so a shifted offset would otherwise show up only as wrong
// settings.
static_assert(sizeof(DEVMODEW) == 220);
static_assert(offsetof(DEVMODEW, dmSpecVersion) == 64);
static_assert(offsetof(DEVMODEW, dmDriverExtra) == 70);
static_assert(offsetof(DEVMODEW, dmFields) == 72);
static_assert(offsetof(DEVMODEW, dmOrientation) == 76);
static_assert(offsetof(DEVMODEW, dmPrintQuality) == 90);
static_assert(offsetof(DEVMODEW, dmDisplayFixedOutput) == 88);
static_assert(offsetof(DEVMODEW, dmColor) == 92);
static_assert(offsetof(DEVMODEW, dmCollate) == 100);
static_assert(offsetof(DEVMODEW, dmFormName) == 102);
static_assert(offsetof(DEVMODEW, dmLogPixels) == 166);
static_assert(offsetof(DEVMODEW, dmBitsPerPel) == 168);
static_assert(offsetof(DEVMODEW, dmNup) == 180);
static_assert(offsetof(DEVMODEW, dmICMMethod) == 188);
static_assert(offsetof(DEVMODEW, dmMediaType) == 196);
static_assert(offsetof(DEVMODEW, dmPanningHeight) == 216);

// The ANSI form: the two names in the ANSI code page, every other field as in DEVMODEW; the
// driver's private bytes follow it as they follow DEVMODEW.
struct DEVMODEA
{
    // 32 bytes rather than 64, so the members from here to dmFormName lie 32 bytes earlier than in
    // DEVMODEW. In a multi-byte code page fewer than 31 characters may fit.
    CHAR dmDeviceName[CCHDEVICENAME];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    // 156 for the full ANSI record. A conversion between the two forms must set it anew and move
    // the private bytes, since they start at a different offset.
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    union {
        struct
        {
            SHORT dmOrientation;
            SHORT dmPaperSize;
            SHORT dmPaperLength;
            SHORT dmPaperWidth;
            SHORT dmScale;
            SHORT dmCopies;
            SHORT dmDefaultSource;
            SHORT dmPrintQuality;
        };
        struct
        {
            POINTL dmPosition;
            DWORD dmDisplayOrientation;
            DWORD dmDisplayFixedOutput;
        };
    };
    SHORT dmColor;
    SHORT dmDuplex;
    SHORT dmYResolution;
    SHORT dmTTOption;
    SHORT dmCollate;
    CHAR dmFormName[CCHFORMNAME];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    union {
        DWORD dmDisplayFlags;
        DWORD dmNup;
    };
    DWORD dmDisplayFrequency;
    DWORD dmICMMethod;
    DWORD dmICMIntent;
    DWORD dmMediaType;
    DWORD dmDitherType;
    DWORD dmReserved1;
    DWORD dmReserved2;
    DWORD dmPanningWidth;
    DWORD dmPanningHeight;
};
using PDEVMODEA = DEVMODEA*;
using LPDEVMODEA = DEVMODEA*;
// 220 less 32 bytes for each of the two names is 156; members after dmFormName therefore lie 64
// bytes earlier, dmLogPixels at 102 instead of 166.
static_assert(sizeof(DEVMODEA) == 156);
static_assert(offsetof(DEVMODEA, dmSpecVersion) == 32);
static_assert(offsetof(DEVMODEA, dmFormName) == 70);
static_assert(offsetof(DEVMODEA, dmLogPixels) == 102);
static_assert(offsetof(DEVMODEA, dmPanningHeight) == 152);

// dmFields bits.
#define DM_ORIENTATION 0x00000001
#define DM_PAPERSIZE 0x00000002
#define DM_PAPERLENGTH 0x00000004
#define DM_PAPERWIDTH 0x00000008
#define DM_SCALE 0x00000010
#define DM_POSITION 0x00000020
#define DM_NUP 0x00000040
#define DM_DISPLAYORIENTATION 0x00000080
#define DM_COPIES 0x00000100
#define DM_DEFAULTSOURCE 0x00000200
#define DM_PRINTQUALITY 0x00000400
#define DM_COLOR 0x00000800
#define DM_DUPLEX 0x00001000
#define DM_YRESOLUTION 0x00002000
#define DM_TTOPTION 0x00004000
#define DM_COLLATE 0x00008000
#define DM_FORMNAME 0x00010000
#define DM_LOGPIXELS 0x00020000
#define DM_BITSPERPEL 0x00040000
#define DM_PELSWIDTH 0x00080000
#define DM_PELSHEIGHT 0x00100000
#define DM_DISPLAYFLAGS 0x00200000
#define DM_DISPLAYFREQUENCY 0x00400000
#define DM_ICMMETHOD 0x00800000
#define DM_ICMINTENT 0x01000000
#define DM_MEDIATYPE 0x02000000
#define DM_DITHERTYPE 0x04000000
#define DM_PANNINGWIDTH 0x08000000
#define DM_PANNINGHEIGHT 0x10000000
#define DM_DISPLAYFIXEDOUTPUT 0x20000000

// DocumentProperties and DevMode call modes.
#define DM_UPDATE 1
// The modes are bits to be combined: DM_IN_BUFFER | DM_OUT_BUFFER is 10. Their values overlap the
// dmFields bits (DM_COPY equals DM_PAPERSIZE), so the compiler cannot catch one set used for the
// other.
#define DM_COPY 2
#define DM_PROMPT 4
#define DM_MODIFY 8
#define DM_IN_BUFFER DM_MODIFY
#define DM_IN_PROMPT DM_PROMPT
#define DM_OUT_BUFFER DM_COPY
#define DM_OUT_DEFAULT DM_UPDATE

// Public field values.
#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2
// DMBIN_FIRST, DMBIN_UPPER and DMBIN_ONLYONE are the same number, so a switch can name just one of
// them.
#define DMBIN_FIRST 1
#define DMBIN_UPPER 1
#define DMBIN_ONLYONE 1
#define DMBIN_LOWER 2
#define DMBIN_MIDDLE 3
#define DMBIN_MANUAL 4
#define DMBIN_ENVELOPE 5
#define DMBIN_ENVMANUAL 6
#define DMBIN_AUTO 7
#define DMBIN_TRACTOR 8
#define DMBIN_SMALLFMT 9
#define DMBIN_LARGEFMT 10
#define DMBIN_LARGECAPACITY 11
#define DMBIN_CASSETTE 14
#define DMBIN_FORMSOURCE 15
#define DMBIN_LAST DMBIN_FORMSOURCE
// Driver-defined values start at 256, here and for the other _USER constants below, clear of the
// predefined ones.
#define DMBIN_USER 256
#define DMRES_DRAFT (-1)
#define DMRES_LOW (-2)
#define DMRES_MEDIUM (-3)
#define DMRES_HIGH (-4)
#define DMCOLOR_MONOCHROME 1
#define DMCOLOR_COLOR 2
#define DMDUP_SIMPLEX 1
#define DMDUP_VERTICAL 2
#define DMDUP_HORIZONTAL 3
#define DMTT_BITMAP 1
#define DMTT_DOWNLOAD 2
#define DMTT_SUBDEV 3
#define DMTT_DOWNLOAD_OUTLINE 4
// Zero is a real setting here, so only the DM_COLLATE bit tells uncollated from not specified.
#define DMCOLLATE_FALSE 0
#define DMCOLLATE_TRUE 1
#define DMNUP_SYSTEM 1
#define DMNUP_ONEUP 2
#define DMICMMETHOD_NONE 1
#define DMICMMETHOD_SYSTEM 2
#define DMICMMETHOD_DRIVER 3
#define DMICMMETHOD_DEVICE 4
#define DMICMMETHOD_USER 256
#define DMICM_SATURATE 1
#define DMICM_CONTRAST 2
#define DMICM_COLORIMETRIC 3
#define DMICM_ABS_COLORIMETRIC 4
#define DMICM_USER 256
#define DMMEDIA_STANDARD 1
#define DMMEDIA_TRANSPARENCY 2
#define DMMEDIA_GLOSSY 3
#define DMMEDIA_USER 256
#define DMDITHER_NONE 1
#define DMDITHER_COARSE 2
#define DMDITHER_FINE 3
#define DMDITHER_LINEART 4
#define DMDITHER_ERRORDIFFUSION 5
#define DMDITHER_GRAYSCALE 10
#define DMDITHER_USER 256

// Fonts.
#define LF_FACESIZE 32
struct LOGFONTW
{
    // Positive asks for a cell height, negative for a character height, and 0 for a default size,
    // so the sign must survive any scaling.
    LONG lfHeight;
    LONG lfWidth;
    // Escapement and orientation are in tenths of a degree: 900 is a quarter turn.
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    // The 32 units include the terminator, leaving 31 for the name; a longer name has to be cut
    // before it is copied in.
    WCHAR lfFaceName[LF_FACESIZE];
};
struct LOGFONTA
{
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
};
using PLOGFONTW = LOGFONTW*;
using LPLOGFONTW = LOGFONTW*;
using PLOGFONTA = LOGFONTA*;
using LPLOGFONTA = LOGFONTA*;
// Five LONGs and eight BYTEs put the face name at 28 in both forms; 32 units of 2 bytes make 92,
// and of 1 byte 60.
static_assert(sizeof(LOGFONTW) == 92);
static_assert(sizeof(LOGFONTA) == 60);
static_assert(offsetof(LOGFONTW, lfFaceName) == 28);
