// OLE Automation strings and variants of platform/WinOleAuto.h.
#include "platform/WinOleAuto.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

namespace {

// Caps the character count below 2^30. The largest accepted length, 2^30 - 1, takes 2^31 - 2 bytes
// of text, which still fits the DWORD count in front of it.
constexpr UINT kMaxBstrUnits = UINT{1} << 30;

// The byte count sits right in front of the text.
DWORD* Header(BSTR text)
{
    // The text must not be null here; the callers test for that first.
    return reinterpret_cast<DWORD*>(reinterpret_cast<BYTE*>(text) - sizeof(DWORD));
}

bool IsKnown(VARTYPE vt)
{
    // VariantClear, VariantCopy and VariantChangeType refuse types outside this list. A new type
    // that owns something also needs its release in VariantClear and its duplication in
    // VariantCopy.
    switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_BOOL:
    case VT_UNKNOWN:
    case VT_UI4:
    case VT_I8:
    case VT_INT:
    case VT_UINT:
        return true;
    default:
        return false;
    }
}

bool IsNumber(VARTYPE vt)
{
    // Keep this set in step with NumberOf and StoreNumber. Booleans belong to it, so they convert
    // through the same LONGLONG as the integers.
    return vt == VT_I2 || vt == VT_I4 || vt == VT_UI4 || vt == VT_I8 || vt == VT_INT ||
           vt == VT_UINT || vt == VT_BOOL;
}

LONGLONG NumberOf(const VARIANT& v)
{
    switch (v.vt) {
    case VT_I2:
        return v.iVal;
    case VT_I4:
        return v.lVal;
    case VT_INT:
        return v.intVal;
    case VT_UI4:
        return v.ulVal;
    case VT_UINT:
        return v.uintVal;
    case VT_BOOL:
        // VARIANT_TRUE is -1, so a true boolean becomes -1 as VT_I4 and overflows as VT_UI4.
        return v.boolVal;
    default:
        // Reads llVal for whatever is left, so callers check IsNumber first; only VT_I8 should
        // arrive here.
        return v.llVal;
    }
}

// Decimal text with optional blanks around it and a sign; "True"/"False" for booleans.
std::optional<LONGLONG> ParseNumber(BSTR text, VARTYPE target, HRESULT& error)
{
    // Set ahead so that the plain failure returns below report a mismatch. It stays set on success
    // too, where the caller overwrites it with StoreNumber's result.
    error = DISP_E_TYPEMISMATCH;
    std::string ascii;
    for (UINT i = 0; i < SysStringLen(text); ++i) {
        // Only ASCII may pass, since the cast below keeps a single byte. Blanks count towards the
        // length limit as well.
        if (text[i] > 0x7F || ascii.size() > 64)
            return std::nullopt;
        ascii.push_back(static_cast<char>(text[i]));
    }
    // A null, empty or all-blank string finds nothing here and ends as a mismatch, not as zero.
    const size_t first = ascii.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::nullopt;
    ascii = ascii.substr(first, ascii.find_last_not_of(" \t") - first + 1);
    // The words count only for a boolean target and only in these spellings; "TRUE" goes on to the
    // number parser and fails there.
    if (target == VT_BOOL) {
        if (ascii == "True" || ascii == "true")
            return -1;
        if (ascii == "False" || ascii == "false")
            return 0;
    }
    // from_chars takes a leading minus but no plus.
    if (!ascii.empty() && ascii[0] == '+')
        ascii.erase(0, 1);
    LONGLONG value = 0;
    const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // Digits beyond 64 bits are an overflow. A number too large only for the target type parses
    // here and is refused by StoreNumber.
    if (ec == std::errc::result_out_of_range) {
        error = DISP_E_OVERFLOW;
        return std::nullopt;
    }
    // The whole text must be used up: "12a" and "1.5" both stop early and are mismatches.
    if (ec != std::errc() || end != ascii.data() + ascii.size())
        return std::nullopt;
    return value;
}

HRESULT StoreNumber(VARIANT& dest, LONGLONG value, VARTYPE vt)
{
    // Both limits are widened to LONGLONG, so -1 compares as negative against an unsigned range
    // instead of wrapping.
    const auto fits = [value](auto lowest, auto highest) {
        return value >= static_cast<LONGLONG>(lowest) && value <= static_cast<LONGLONG>(highest);
    };
    switch (vt) {
    case VT_I2:
        if (!fits(std::numeric_limits<SHORT>::min(), std::numeric_limits<SHORT>::max()))
            return DISP_E_OVERFLOW;
        dest.iVal = static_cast<SHORT>(value);
        break;
    case VT_I4:
    case VT_INT:
        if (!fits(std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()))
            return DISP_E_OVERFLOW;
        dest.lVal = static_cast<LONG>(value);
        break;
    case VT_UI4:
    case VT_UINT:
        if (!fits(0, std::numeric_limits<ULONG>::max()))
            return DISP_E_OVERFLOW;
        dest.ulVal = static_cast<ULONG>(value);
        break;
    case VT_I8:
        dest.llVal = value;
        break;
    case VT_BOOL:
        // Any nonzero value is stored as VARIANT_TRUE, so 5 reads back as -1 and no range check is
        // needed.
        dest.boolVal = value != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    default:
        return DISP_E_TYPEMISMATCH;
    }
    // The type is set only once the value fits; after a failure dest keeps its former type.
    dest.vt = vt;
    return S_OK;
}

BSTR TextOf(std::string_view ascii)
{
    // A null source yields a zeroed string of the right length, which is then widened one
    // character at a time.
    BSTR text = SysAllocStringLen(nullptr, static_cast<UINT>(ascii.size()));
    if (text != nullptr)
        for (size_t i = 0; i < ascii.size(); ++i)
            text[i] = static_cast<OLECHAR>(ascii[i]);
    return text;
}

} // namespace

extern "C" BSTR WINAPI SysAllocString(const OLECHAR* text)
{
    if (text == nullptr)
        return nullptr;
    // The length ends at the first zero; text with embedded zeros has to go through
    // SysAllocStringLen.
    return SysAllocStringLen(text, static_cast<UINT>(std::char_traits<char16_t>::length(text)));
}

extern "C" BSTR WINAPI SysAllocStringLen(const OLECHAR* text, UINT length)
{
    if (length >= kMaxBstrUnits)
        return nullptr;
    // Room for the count, the text and a terminator: three characters take 4 + 4 * 2 = 12 bytes,
    // while the stored count is 6.
    const size_t bytes = sizeof(DWORD) + (size_t{length} + 1) * sizeof(OLECHAR);
    auto* block = static_cast<BYTE*>(std::malloc(bytes));
    if (block == nullptr)
        return nullptr;
    const DWORD count = length * sizeof(OLECHAR);
    std::memcpy(block, &count, sizeof count);
    auto* result = reinterpret_cast<BSTR>(block + sizeof(DWORD));
    if (text != nullptr)
        std::memcpy(result, text, size_t{length} * sizeof(OLECHAR));
    else
        std::memset(result, 0, size_t{length} * sizeof(OLECHAR));
    // The terminator is not part of the count, so readers of the count also see text beyond an
    // embedded zero.
    result[length] = 0;
    return result;
}

extern "C" void WINAPI SysFreeString(BSTR text)
{
    if (text != nullptr)
        std::free(Header(text));
}

extern "C" UINT WINAPI SysStringByteLen(BSTR text)
{
    return text == nullptr ? 0 : *Header(text);
}

extern "C" UINT WINAPI SysStringLen(BSTR text)
{
    return SysStringByteLen(text) / sizeof(OLECHAR);
}

extern "C" void WINAPI VariantInit(VARIANTARG* value)
{
    if (value == nullptr)
        return;
    std::memset(value, 0, sizeof *value);
    value->vt = VT_EMPTY;
}

STDAPI VariantClear(VARIANTARG* value)
{
    if (value == nullptr)
        return E_INVALIDARG;
    // A value of unknown type is left as it is, neither released nor reset.
    if (!IsKnown(value->vt))
        return DISP_E_BADVARTYPE;
    if (value->vt == VT_BSTR)
        SysFreeString(value->bstrVal);
    else if ((value->vt == VT_UNKNOWN || value->vt == VT_DISPATCH) && value->punkVal != nullptr)
        value->punkVal->Release();
    // Zeroing the value drops the released pointer, so clearing it a second time releases nothing.
    VariantInit(value);
    return S_OK;
}

STDAPI VariantCopy(VARIANTARG* dest, const VARIANTARG* source)
{
    if (dest == nullptr || source == nullptr)
        return E_INVALIDARG;
    if (!IsKnown(source->vt))
        return DISP_E_BADVARTYPE;
    if (dest == source)
        return S_OK;
    // A bitwise copy is enough for plain values; the branches below give strings and objects an
    // ownership of their own.
    VARIANT copy = *source;
    if (source->vt == VT_BSTR && source->bstrVal != nullptr) {
        // Copying by stored length keeps embedded zeros. If the allocation fails, dest has not
        // been touched yet.
        copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
        if (copy.bstrVal == nullptr)
            return E_OUTOFMEMORY;
    } else if ((source->vt == VT_UNKNOWN || source->vt == VT_DISPATCH) &&
               source->punkVal != nullptr) {
        // The reference is taken before dest is cleared, because dest may hold the last other
        // reference to the same object.
        source->punkVal->AddRef();
    }
    // dest must hold an initialized variant, as its old content is released here. If its type is
    // unknown, the finished copy is given back and dest stays as it was.
    const HRESULT cleared = VariantClear(dest);
    if (FAILED(cleared)) {
        VariantClear(&copy);
        return cleared;
    }
    *dest = copy;
    return S_OK;
}

STDAPI VariantChangeType(VARIANTARG* dest, const VARIANTARG* source, USHORT flags, VARTYPE vt)
{
    if (dest == nullptr || source == nullptr)
        return E_INVALIDARG;
    if (!IsKnown(source->vt) || !IsKnown(vt))
        return DISP_E_BADVARTYPE;

    // The result is built apart, so dest may be source.
    VARIANT result;
    // Must come first, since the failure path clears result whatever branch was taken.
    VariantInit(&result);
    HRESULT hr = S_OK;
    if (source->vt == vt) {
        hr = VariantCopy(&result, source);
    } else if (vt == VT_EMPTY) {
        // Nothing to keep.
    } else if (vt == VT_BSTR && source->vt == VT_EMPTY) {
        // An empty variant becomes a zero-length string, not a null one.
        result.bstrVal = SysAllocStringLen(nullptr, 0);
        result.vt = VT_BSTR;
        hr = result.bstrVal != nullptr ? S_OK : E_OUTOFMEMORY;
    } else if (vt == VT_BSTR && IsNumber(source->vt)) {
        std::string text;
        if (source->vt == VT_BOOL && (flags & VARIANT_ALPHABOOL) != 0)
            text = source->boolVal != 0 ? "True" : "False";
        else
            text = std::to_string(NumberOf(*source));
        result.bstrVal = TextOf(text);
        result.vt = VT_BSTR;
        hr = result.bstrVal != nullptr ? S_OK : E_OUTOFMEMORY;
    } else if (IsNumber(vt) && IsNumber(source->vt)) {
        hr = StoreNumber(result, NumberOf(*source), vt);
    } else if (IsNumber(vt) && source->vt == VT_EMPTY) {
        hr = StoreNumber(result, 0, vt);
    } else if (IsNumber(vt) && source->vt == VT_BSTR) {
        // hr receives the parser's error and survives only when no value came back. "70000" for
        // VT_I2 parses, then StoreNumber turns hr into an overflow.
        const auto value = ParseNumber(source->bstrVal, vt, hr);
        if (value)
            hr = StoreNumber(result, *value, vt);
    } else {
        hr = DISP_E_TYPEMISMATCH;
    }

    if (FAILED(hr)) {
        VariantClear(&result);
        // A failed conversion empties a separate dest, but one made in place leaves the source
        // value intact.
        if (dest != source)
            VariantClear(dest);
        return hr;
    }
    // When dest is source this releases the original, which is possible only because result is
    // already complete.
    VariantClear(dest);
    *dest = result;
    return S_OK;
}
