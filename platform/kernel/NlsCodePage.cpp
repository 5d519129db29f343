// MultiByteToWideChar, WideCharToMultiByte and the code-page queries, over UTF-8 and the tables.
#include "platform/WinNls.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "platform/kernel/internal/CodePageCompose.h"
#include "platform/kernel/internal/CodePageTable.h"
#include "platform/kernel/internal/NlsLocaleData.h"
#include "platform/kernel/internal/NlsSettings.h"

using QvPlatform::CCodePageTable;

namespace {

// Stands in for characters a code page lacks when the caller of WideCharToMultiByte names no
// default, and is what GetCPInfoExW reports as the default.
constexpr BYTE kDefaultByte = '?';

// A code page number with CP_ACP, CP_OEMCP and CP_THREAD_ACP replaced by what they stand for.
UINT ResolveCodePage(UINT codePage)
{
    switch (codePage) {
    case CP_ACP:
        return QvPlatform::AnsiCodePage();
    case CP_OEMCP:
        return QvPlatform::OemCodePage();
    case CP_THREAD_ACP: {
        // The calling thread's locale decides here; a locale without a row falls back to the same
        // code page as CP_ACP.
        const auto* row = QvPlatform::FindLocale(LANGIDFROMLCID(GetThreadLocale()));
        return row != nullptr ? row->ansiCodePage : QvPlatform::AnsiCodePage();
    }
    default:
        return codePage;
    }
}

// Counts what a conversion produces and stores it while it fits.
template <typename T>
class COutput
{
public:
    // A null buffer with capacity 0 turns the conversion into a size query, in which Put only
    // counts. The callers refuse negative capacities, which the cast in Put would turn into huge
    // ones.
    COutput(T* buffer, int capacity) : m_buffer(buffer), m_capacity(capacity) {}
    void Put(T unit)
    {
        // Counting goes on after the buffer is full. With capacity 2 and three units, two are
        // stored and the count is 3, from which Finish sees that the buffer was too small.
        if (m_count < static_cast<size_t>(m_capacity))
            m_buffer[m_count] = unit;
        ++m_count;
    }
    size_t Count() const { return m_count; }

private:
    T* m_buffer;
    int m_capacity;
    size_t m_count = 0;
};

// The result of a conversion by the size protocol: the count when it fits or was asked for.
template <typename T>
int Finish(const COutput<T>& out, int capacity)
{
    // The conversions return int, so a larger count cannot be reported even by a size query.
    if (out.Count() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        SetLastError(ERROR_ARITHMETIC_OVERFLOW);
        return 0;
    }
    if (capacity != 0 && out.Count() > static_cast<size_t>(capacity)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return static_cast<int>(out.Count());
}

int Fail(DWORD error)
{
    SetLastError(error);
    return 0;
}

// UTF-8 to UTF-16. Each maximal ill-formed subsequence becomes one U+FFFD, as Windows does since
// Vista; false when strict and the input is ill-formed.
bool DecodeUtf8(const uint8_t* in, size_t n, bool strict, COutput<WCHAR>& out)
{
    size_t i = 0;
    while (i < n) {
        const uint8_t b0 = in[i];
        if (b0 < 0x80) {
            out.Put(b0);
            ++i;
            continue;
        }
        int need = 0;
        uint32_t cp = 0;
        // The range allowed for the next continuation byte. Only the first one after the lead byte
        // is ever narrowed; the loop then sets the range back to 80..BF.
        uint8_t lo = 0x80, hi = 0xBF;
        // C0 and C1 could only start overlong forms, and F5 to FF lead beyond Unicode's range, so
        // they match no branch, nor do stray continuation bytes. need stays 0 and the byte is
        // ill-formed on its own.
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            need = 1;
            cp = b0 & 0x1Fu;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            need = 2;
            cp = b0 & 0x0Fu;
            // E0 followed by less than A0 would encode a value below 0x800, which has a shorter
            // form; the 90 after F0 does the same for values below 0x10000.
            lo = b0 == 0xE0 ? 0xA0 : 0x80;
            hi = b0 == 0xED ? 0x9F : 0xBF; // no surrogates
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            need = 3;
            cp = b0 & 0x07u;
            lo = b0 == 0xF0 ? 0x90 : 0x80;
            hi = b0 == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
        }
        size_t j = i + 1;
        int got = 0;
        for (; got < need && j < n; ++got, ++j) {
            if (in[j] < lo || in[j] > hi)
                break;
            lo = 0x80;
            hi = 0xBF;
            // For E2 82 AC, cp starts as 2, becomes 0x82 and then 0x20AC.
            cp = (cp << 6) | (in[j] & 0x3Fu);
        }
        // A byte that breaks a sequence is not consumed but read again as a possible start. E2 82
        // 41 gives one U+FFFD and then 'A'; ED A0 80, an encoded surrogate, gives three U+FFFD.
        i = j;
        if (need == 0 || got < need) {
            if (strict)
                return false;
            out.Put(0xFFFD);
        } else if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600 here, whose upper bits 0x3D and lower ten bits 0x200 give the
            // pair D83D DE00.
            cp -= 0x10000;
            out.Put(static_cast<WCHAR>(0xD800 + (cp >> 10)));
            out.Put(static_cast<WCHAR>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.Put(static_cast<WCHAR>(cp));
        }
    }
    return true;
}

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD, or fails when strict.
bool EncodeUtf8(const WCHAR* in, size_t n, bool strict, COutput<CHAR>& out)
{
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = in[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
            // The reverse of the split in DecodeUtf8: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. The extra ++i skips the low half, which would otherwise be taken for an
            // unpaired surrogate.
            c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00u);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            if (strict)
                return false;
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.Put(static_cast<CHAR>(c));
        } else if (c < 0x800) {
            out.Put(static_cast<CHAR>(0xC0 | (c >> 6)));
            out.Put(static_cast<CHAR>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.Put(static_cast<CHAR>(0xE0 | (c >> 12)));
            out.Put(static_cast<CHAR>(0x80 | ((c >> 6) & 0x3F)));
            out.Put(static_cast<CHAR>(0x80 | (c & 0x3F)));
        } else {
            out.Put(static_cast<CHAR>(0xF0 | (c >> 18)));
            out.Put(static_cast<CHAR>(0x80 | ((c >> 12) & 0x3F)));
            out.Put(static_cast<CHAR>(0x80 | ((c >> 6) & 0x3F)));
            out.Put(static_cast<CHAR>(0x80 | (c & 0x3F)));
        }
    }
    return true;
}

// Code-page bytes to UTF-16 through the table; bytes without a character become the code page's
// Unicode default character, or fail when strict.
bool DecodeTable(const CCodePageTable& table, const uint8_t* in, size_t n, bool strict,
                 COutput<WCHAR>& out)
{
    size_t i = 0;
    while (i < n) {
        const uint8_t b = in[i];
        char16_t c = CCodePageTable::kNoChar;
        if (!table.IsLeadByte(b)) {
            c = table.DecodeByte(b);
            ++i;
        } else if (i + 1 < n) {
            const uint8_t trail = in[i + 1];
            // If a lead byte forms no pair with a following 0x0A, it yields the default character
            // and the line feed is then decoded by itself. With a second byte of 0x40 or above,
            // both are used up for one default character.
            c = table.DecodePair(b, trail);
            // No trail byte of these code pages lies below 0x40; such a byte stands alone.
            i += (c == CCodePageTable::kNoChar && trail < 0x40) ? 1 : 2;
        } else {
            ++i; // a lead byte with nothing after it
        }
        if (c == CCodePageTable::kNoChar) {
            if (strict)
                return false;
            c = table.UnicodeDefaultChar();
        }
        out.Put(c);
    }
    return true;
}

void PutBytes(uint16_t bytes, COutput<CHAR>& out)
{
    // A two-byte character is held with its lead byte in the high half and goes out lead first:
    // 0x8140 gives 81 40.
    if (bytes > 0xFF)
        out.Put(static_cast<CHAR>(bytes >> 8));
    out.Put(static_cast<CHAR>(bytes & 0xFF));
}

// UTF-16 to code-page bytes through the table.
void EncodeTable(const CCodePageTable& table, DWORD flags, const WCHAR* in, size_t n,
                 uint16_t defaultBytes, bool& usedDefault, COutput<CHAR>& out)
{
    const bool noBestFit = (flags & WC_NO_BEST_FIT_CHARS) != 0;
    // The single test of whether a character can be converted. With WC_NO_BEST_FIT_CHARS a mapping
    // that the table does not call exact counts as missing, for composed characters as well.
    auto mapped = [&](char16_t c) {
        const uint16_t bytes = table.Encode(c);
        if (bytes == CCodePageTable::kNoBytes || (noBestFit && !table.IsExact(c)))
            return CCodePageTable::kNoBytes;
        return bytes;
    };
    auto putDefault = [&] {
        PutBytes(defaultBytes, out);
        usedDefault = true;
    };
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = in[i];
        // Looks one unit ahead for a mark. A composed form wins if the code page has it; otherwise
        // WC_DISCARDNS is tried before WC_DEFAULTCHAR. Each of the three uses up both units, hence
        // the extra ++i. Without WC_COMPOSITECHECK the other two flags have no effect.
        if ((flags & WC_COMPOSITECHECK) != 0 && i + 1 < n &&
            QvPlatform::IsComposingMark(in[i + 1])) {
            const char16_t composed = QvPlatform::ComposeWithMark(c, in[i + 1]);
            if (composed != 0 && mapped(composed) != CCodePageTable::kNoBytes) {
                PutBytes(mapped(composed), out);
                ++i;
                continue;
            }
            if ((flags & WC_DISCARDNS) != 0) {
                if (const uint16_t bytes = mapped(c); bytes != CCodePageTable::kNoBytes)
                    PutBytes(bytes, out);
                else
                    putDefault();
                ++i;
                continue;
            }
            if ((flags & WC_DEFAULTCHAR) != 0) {
                putDefault();
                ++i;
                continue;
            }
            // WC_SEPCHARS, the default: base and mark are converted one by one.
        }
        // When a base and its mark were not handled together above, only the base is converted
        // here; the mark gets its own turn in the next round.
        if (const uint16_t bytes = mapped(c); bytes != CCodePageTable::kNoBytes)
            PutBytes(bytes, out);
        else
            putDefault();
    }
}

} // namespace

extern "C" int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte,
                                          int cbMultiByte, LPWSTR wideChar, int cchWideChar)
{
    // Converting a buffer onto itself is refused, since the output would overwrite input not yet
    // read.
    if (multiByte == nullptr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (wideChar == nullptr && cchWideChar > 0) ||
        (wideChar != nullptr && static_cast<const void*>(multiByte) == wideChar))
        return Fail(ERROR_INVALID_PARAMETER);

    // With -1 the terminator is converted and counted too, so "abc" gives 4. With an explicit
    // length nothing is added, and a null inside the input is converted like any other byte.
    const size_t length =
        cbMultiByte == -1 ? std::strlen(multiByte) + 1 : static_cast<size_t>(cbMultiByte);
    const auto* in = reinterpret_cast<const uint8_t*>(multiByte);
    const bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
    COutput<WCHAR> out(wideChar, cchWideChar);

    const UINT resolved = ResolveCodePage(codePage);
    if (resolved == CP_UTF8) {
        // For UTF-8 even MB_PRECOMPOSED is refused, though the table code pages below accept it.
        if ((flags & ~MB_ERR_INVALID_CHARS) != 0)
            return Fail(ERROR_INVALID_FLAGS);
        if (!DecodeUtf8(in, length, strict, out))
            return Fail(ERROR_NO_UNICODE_TRANSLATION);
        return Finish(out, cchWideChar);
    }
    const CCodePageTable* table = CCodePageTable::Find(resolved);
    if (table == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    if ((flags & ~(MB_PRECOMPOSED | MB_ERR_INVALID_CHARS)) != 0)
        return Fail(ERROR_INVALID_FLAGS);
    if (!DecodeTable(*table, in, length, strict, out))
        return Fail(ERROR_NO_UNICODE_TRANSLATION);
    return Finish(out, cchWideChar);
}

extern "C" int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wideChar,
                                          int cchWideChar, LPSTR multiByte, int cbMultiByte,
                                          LPCSTR defaultChar, LPBOOL usedDefaultChar)
{
    if (wideChar == nullptr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
        (multiByte == nullptr && cbMultiByte > 0) ||
        (multiByte != nullptr && static_cast<const void*>(wideChar) == multiByte))
        return Fail(ERROR_INVALID_PARAMETER);

    const size_t length = cchWideChar == -1 ? std::char_traits<WCHAR>::length(wideChar) + 1
                                            : static_cast<size_t>(cchWideChar);
    COutput<CHAR> out(multiByte, cbMultiByte);

    const UINT resolved = ResolveCodePage(codePage);
    if (resolved == CP_UTF8) {
        if ((flags & ~WC_ERR_INVALID_CHARS) != 0)
            return Fail(ERROR_INVALID_FLAGS);
        // The UTF-8 path has U+FFFD as its fixed replacement, so it takes no default character and
        // has no use of one to report.
        if (defaultChar != nullptr || usedDefaultChar != nullptr)
            return Fail(ERROR_INVALID_PARAMETER);
        if (!EncodeUtf8(wideChar, length, (flags & WC_ERR_INVALID_CHARS) != 0, out))
            return Fail(ERROR_NO_UNICODE_TRANSLATION);
        return Finish(out, cbMultiByte);
    }
    const CCodePageTable* table = CCodePageTable::Find(resolved);
    if (table == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    constexpr DWORD kTableFlags =
        WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS;
    if ((flags & ~kTableFlags) != 0)
        return Fail(ERROR_INVALID_FLAGS);

    // The caller's default character: one byte, or a lead and a trail byte.
    uint16_t defaultBytes = kDefaultByte;
    if (defaultChar != nullptr) {
        const auto b0 = static_cast<uint8_t>(defaultChar[0]);
        // The second byte is read only after a lead byte. Lead 0x81 and trail 0x40 pack to 0x8140,
        // the form PutBytes expects; after any other first byte the rest of the string is ignored.
        defaultBytes = (table->IsLeadByte(b0) && defaultChar[1] != '\0')
                           ? static_cast<uint16_t>((b0 << 8) | static_cast<uint8_t>(defaultChar[1]))
                           : b0;
    }
    bool usedDefault = false;
    EncodeTable(*table, flags, wideChar, length, defaultBytes, usedDefault, out);
    // Written before Finish, so the caller also gets the answer from a size query or when the
    // buffer proves too small.
    if (usedDefaultChar != nullptr)
        *usedDefaultChar = usedDefault ? TRUE : FALSE;
    return Finish(out, cbMultiByte);
}

extern "C" UINT WINAPI GetACP()
{
    return QvPlatform::AnsiCodePage();
}

extern "C" UINT WINAPI GetOEMCP()
{
    return QvPlatform::OemCodePage();
}

extern "C" BOOL WINAPI GetCPInfoExW(UINT codePage, DWORD flags, LPCPINFOEXW info)
{
    if (info == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (flags != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return FALSE;
    }
    const UINT resolved = ResolveCodePage(codePage);
    std::u16string_view name;
    // Filled in locally and copied to the caller only at the end, so a failure leaves *info
    // untouched.
    CPINFOEXW result{};
    result.DefaultChar[0] = kDefaultByte;
    result.CodePage = resolved;
    if (resolved == CP_UTF8) {
        result.MaxCharSize = 4;
        result.UnicodeDefaultChar = 0xFFFD;
        name = u"UTF-8";
    } else if (const CCodePageTable* table = CCodePageTable::Find(resolved)) {
        result.MaxCharSize = table->IsDbcs() ? 2 : 1;
        const auto& ranges = table->LeadByteRanges();
        std::copy(ranges.begin(), ranges.end(), result.LeadByte);
        result.UnicodeDefaultChar = table->UnicodeDefaultChar();
        name = table->Name();
    } else {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // "1252  (ANSI - Latin I)": the number in five columns, then the name in parentheses.
    std::u16string text;
    for (char c : std::to_string(resolved))
        text += static_cast<char16_t>(c);
    // 932 is padded with two spaces and 65001 with none, so the parenthesis starts in the same
    // column for both.
    text.resize(std::max<size_t>(text.size(), 5), u' ');
    text += u" (";
    text += name;
    text += u')';
    // Leaves room for the terminator, which is the zero already in result; the copy below does not
    // write one.
    text.resize(std::min<size_t>(text.size(), MAX_PATH - 1));
    std::copy(text.begin(), text.end(), result.CodePageName);
    *info = result;
    return TRUE;
}

extern "C" BOOL WINAPI GetCPInfo(UINT codePage, LPCPINFO info)
{
    CPINFOEXW ex;
    if (info == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!GetCPInfoExW(codePage, 0, &ex))
        return FALSE;
    info->MaxCharSize = ex.MaxCharSize;
    std::memcpy(info->DefaultChar, ex.DefaultChar, sizeof(info->DefaultChar));
    std::memcpy(info->LeadByte, ex.LeadByte, sizeof(info->LeadByte));
    return TRUE;
}

extern "C" BOOL WINAPI IsValidCodePage(UINT codePage)
{
    // The number is looked up as given: unlike the conversions, this does not resolve CP_ACP and
    // the other aliases first.
    return codePage == CP_UTF8 || CCodePageTable::Find(codePage) != nullptr;
}

extern "C" BOOL WINAPI IsDBCSLeadByteEx(UINT codePage, BYTE testChar)
{
    const UINT resolved = ResolveCodePage(codePage);
    // UTF-8 sequences are not pairs of lead and trail byte, so the answer is a plain FALSE, with
    // no error set.
    if (resolved == CP_UTF8)
        return FALSE;
    const CCodePageTable* table = CCodePageTable::Find(resolved);
    if (table == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return table->IsLeadByte(testChar) ? TRUE : FALSE;
}

extern "C" BOOL WINAPI IsDBCSLeadByte(BYTE testChar)
{
    return IsDBCSLeadByteEx(CP_ACP, testChar);
}
