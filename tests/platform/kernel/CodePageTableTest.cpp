// The generated code-page tables against the host's iconv, on every byte, pair and character.
#include "platform/kernel/internal/CodePageTable.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include <iconv.h>
#include <locale.h>

using QvPlatform::CCodePageTable;

namespace {

// One iconv descriptor converting whole inputs from the initial state.
class CIconv
{
public:
    CIconv(const std::string& to, const std::string& from)
        : m_cd(::iconv_open(to.c_str(), from.c_str()))
    {}
    ~CIconv()
    {
        if (Ok())
            ::iconv_close(m_cd);
    }
    CIconv(const CIconv&) = delete;
    CIconv& operator=(const CIconv&) = delete;

    bool Ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // The output, or false when iconv refuses the input.
    bool Convert(const char* in, size_t inLen, std::string& out)
    {
        ::iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char buffer[32];
        char* inPtr = const_cast<char*>(in);
        char* outPtr = buffer;
        size_t outLeft = sizeof(buffer);
        if (::iconv(m_cd, &inPtr, &inLen, &outPtr, &outLeft) == static_cast<size_t>(-1) ||
            ::iconv(m_cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1))
            return false;
        out.assign(buffer, outPtr);
        return true;
    }

private:
    iconv_t m_cd;
};

// The one BMP character of iconv's UTF-16LE output, else kNoChar.
char16_t OneChar(bool done, const std::string& utf16)
{
    if (!done || utf16.size() != 2)
        return CCodePageTable::kNoChar;
    const auto c = static_cast<char16_t>(static_cast<uint8_t>(utf16[0]) |
                                         (static_cast<uint8_t>(utf16[1]) << 8));
    return (c >= 0xD800 && c <= 0xDFFF) ? CCodePageTable::kNoChar : c;
}

// Switches the thread to C.UTF-8, where the layer takes its best-fit forms, for a scope.
class CScopedLocale
{
public:
    CScopedLocale() : m_locale(::newlocale(LC_ALL_MASK, "C.UTF-8", locale_t{}))
    {
        m_previous = ::uselocale(m_locale != locale_t{} ? m_locale : LC_GLOBAL_LOCALE);
    }
    ~CScopedLocale()
    {
        ::uselocale(m_previous);
        if (m_locale != locale_t{})
            ::freelocale(m_locale);
    }
    CScopedLocale(const CScopedLocale&) = delete;
    CScopedLocale& operator=(const CScopedLocale&) = delete;

private:
    locale_t m_locale;
    locale_t m_previous{};
};

} // namespace

TEST(CodePageTableTest, EveryCodePointAgreesWithIconv)
{
    const struct
    {
        UINT codePage;
        const char* iconvName;
        bool controlsInHoles; // Windows ANSI pages decode their unused 0x80-0x9F as C1
    } pages[] = {
        {437, "CP437", false},        {737, "CP737", false},        {775, "CP775", false},
        {850, "CP850", false},        {852, "CP852", false},        {857, "CP857", false},
        {862, "CP862", false},        {866, "CP866", false},        {874, "CP874", true},
        {932, "CP932", false},        {936, "CP936", false},        {949, "CP949", false},
        {950, "CP950", false},        {1250, "CP1250", true},       {1251, "CP1251", true},
        {1252, "CP1252", true},       {1253, "CP1253", true},       {1254, "CP1254", true},
        {1255, "CP1255", true},       {1256, "CP1256", true},       {1257, "CP1257", true},
        {1258, "CP1258", true},       {20127, "ASCII", false},      {28591, "ISO-8859-1", false},
        {28592, "ISO-8859-2", false}, {28595, "ISO-8859-5", false}, {28599, "ISO-8859-9", false},
    };
    const auto known = CCodePageTable::KnownCodePages();
    ASSERT_EQ(known.size(), std::size(pages));

    const CScopedLocale locale;
    std::string out;
    for (size_t p = 0; p < std::size(pages); ++p) {
        const auto& page = pages[p];
        SCOPED_TRACE(page.codePage);
        EXPECT_EQ(known[p], page.codePage);
        const CCodePageTable* table = CCodePageTable::Find(page.codePage);
        ASSERT_NE(table, nullptr);
        CIconv decoder("UTF-16LE", page.iconvName);
        CIconv encoder(std::string(page.iconvName) + "//TRANSLIT", "UTF-16LE");
        ASSERT_TRUE(decoder.Ok() && encoder.Ok());

        // Bytes to characters: each single byte, each lead byte with each trail byte.
        std::array<char16_t, 256> single{};
        single.fill(CCodePageTable::kNoChar);
        int wrong = 0;
        for (int b = 0; b < 256 && wrong < 5; ++b) {
            const char byte = static_cast<char>(b);
            if (table->IsLeadByte(static_cast<uint8_t>(b))) {
                EXPECT_EQ(table->DecodeByte(static_cast<uint8_t>(b)), CCodePageTable::kNoChar);
                for (int t = 0; t < 256; ++t) {
                    const char pair[2] = {byte, static_cast<char>(t)};
                    const char16_t want = OneChar(decoder.Convert(pair, 2, out), out);
                    const char16_t got =
                        table->DecodePair(static_cast<uint8_t>(b), static_cast<uint8_t>(t));
                    if (got != want && ++wrong <= 5)
                        ADD_FAILURE()
                            << "pair " << b << " " << t << ": " << +got << " not " << +want;
                }
                continue;
            }
            char16_t want = OneChar(decoder.Convert(&byte, 1, out), out);
            if (page.controlsInHoles && b >= 0x80 && b <= 0x9F && want == CCodePageTable::kNoChar)
                want = static_cast<char16_t>(b);
            single[b] = want;
            EXPECT_EQ(+table->DecodeByte(static_cast<uint8_t>(b)), +want) << "byte " << b;
        }

        std::vector<uint16_t> byteOf(0x10000, CCodePageTable::kNoBytes); // the first byte of each
        for (int b = 255; b >= 0; --b)
            if (single[b] != CCodePageTable::kNoChar)
                byteOf[single[b]] = static_cast<uint16_t>(b);

        // Characters to bytes, best-fit forms included: one byte, or a lead and a trail byte;
        // iconv's '?' for what it cannot place is none; a byte that decodes to a character
        // iconv does not encode (the C1 holes) encodes back.
        for (uint32_t c = 0; c < 0x10000 && wrong < 5; ++c) {
            uint16_t want = CCodePageTable::kNoBytes;
            const char in[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
            if ((c < 0xD800 || c > 0xDFFF) && encoder.Convert(in, 2, out)) {
                const auto b0 = out.empty() ? 0 : static_cast<uint8_t>(out[0]);
                if (out.size() == 1 && !table->IsLeadByte(b0))
                    want = b0;
                else if (out.size() == 2 && table->IsLeadByte(b0))
                    want = static_cast<uint16_t>((b0 << 8) | static_cast<uint8_t>(out[1]));
                if (want == u'?' && c != u'?')
                    want = CCodePageTable::kNoBytes;
            }
            if (want == CCodePageTable::kNoBytes)
                want = byteOf[c];
            const uint16_t got = table->Encode(static_cast<char16_t>(c));
            if (got != want && ++wrong <= 5)
                ADD_FAILURE() << "character " << c << ": " << got << " not " << want;
        }
    }
}
