// OLE Automation strings and variants: BSTR, VARIANT and the conversions print tickets use.
#pragma once

#include <cstddef>

#include "platform/WinCom.h"
#include "platform/WinTypes.h"

// A BSTR points at UTF-16 text behind a 32-bit byte count, ending in a zero unit; null is the
// empty string.
using BSTR = OLECHAR*;
using VARIANT_BOOL = SHORT;
using VARTYPE = USHORT;

#define VARIANT_TRUE (static_cast<VARIANT_BOOL>(-1))
#define VARIANT_FALSE (static_cast<VARIANT_BOOL>(0))

// Variant types; the machine converts among these.
enum VARENUM : VARTYPE
{
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_BOOL = 11,
    VT_UNKNOWN = 13,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_INT = 22,
    VT_UINT = 23,
};

// VariantChangeType flags: VT_BOOL to text as "True" / "False" (else "-1" / "0").
#define VARIANT_ALPHABOOL 0x02

constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
constexpr HRESULT DISP_E_OVERFLOW = static_cast<HRESULT>(0x8002000Au);
constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008u);

struct VARIANT
{
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        ULONG ulVal;
        SHORT iVal;
        INT intVal;
        UINT uintVal;
        VARIANT_BOOL boolVal;
        BSTR bstrVal;
        IUnknown* punkVal;
        void* pvRecord[2];
    };
};
using VARIANTARG = VARIANT;
static_assert(sizeof(VARIANT) == 24);
static_assert(offsetof(VARIANT, llVal) == 8);

// A new BSTR of the text up to its zero (null text: null result); null when memory is out.
extern "C" BSTR WINAPI SysAllocString(const OLECHAR* text);
// A new BSTR of `length` units copied from text (null text: zero units, the length kept);
// null when memory is out or length is beyond 2^30.
extern "C" BSTR WINAPI SysAllocStringLen(const OLECHAR* text, UINT length);
// Frees a BSTR; null does nothing.
extern "C" void WINAPI SysFreeString(BSTR text);
// Units (and bytes) of a BSTR; 0 for null.
extern "C" UINT WINAPI SysStringLen(BSTR text);
extern "C" UINT WINAPI SysStringByteLen(BSTR text);

// VT_EMPTY with nothing held.
extern "C" void WINAPI VariantInit(VARIANTARG* value);
// Frees what the variant holds (a BSTR, a reference) and leaves VT_EMPTY; DISP_E_BADVARTYPE
// for a type the machine does not know (the variant is left as it was).
STDAPI VariantClear(VARIANTARG* value);
// A copy that owns its own BSTR or reference; dest is cleared first.
STDAPI VariantCopy(VARIANTARG* dest, const VARIANTARG* source);
// The value of source as type vt into dest (dest may be source). On failure dest is VT_EMPTY, or
// as it was when it is source. Numbers, booleans and decimal text convert among each other; text to
// a number takes optional blanks and sign; DISP_E_TYPEMISMATCH for text that is no number or a pair
// the machine does not convert, DISP_E_OVERFLOW for a value out of the type's range.
STDAPI VariantChangeType(VARIANTARG* dest, const VARIANTARG* source, USHORT flags, VARTYPE vt);
