// Dialog templates read field by field against the buffer's size, and written in the extended
// form.
#include "platform/user/internal/DialogTemplate.h"

#include <cstring>

namespace QvPlatform {
namespace {

// Turns the bytes of a dialog template into a CDialogTemplate and turns one back into bytes.
// Reading runs through one CTemplateReader whose position only moves forward: the header first,
// then ReadItem for each item, and the first field that does not fit ends the whole read with no
// result. Both the classic and the extended layout land in the same structure, with fields the
// classic one lacks left at their defaults. Writing appends to a string through the Put helpers
// and produces the extended layout whichever form was read.
constexpr DWORD kDsSetFont = 0x40;
constexpr WORD kOrdinalMark = 0xFFFF;

// Keeps m_at at or below the buffer's size, which is why the size checks can subtract without
// wrapping. A failed read may already have moved the position or changed its output, so a caller
// must give up rather than try another field.
class CTemplateReader
{
public:
    explicit CTemplateReader(std::span<const std::byte> bytes) : m_bytes(bytes) {}

    [[nodiscard]] bool Word(WORD& out)
    {
        if (m_bytes.size() - m_at < 2)
            return false;
        // Low byte first, whatever the host's order: the bytes 34 12 give 0x1234.
        out = static_cast<WORD>(std::to_integer<unsigned>(m_bytes[m_at]) |
                                std::to_integer<unsigned>(m_bytes[m_at + 1]) << 8);
        m_at += 2;
        return true;
    }
    [[nodiscard]] bool Short(short& out)
    {
        WORD w = 0;
        if (!Word(w))
            return false;
        out = static_cast<short>(w);
        return true;
    }
    [[nodiscard]] bool Dword(DWORD& out)
    {
        WORD low = 0, high = 0;
        if (!Word(low) || !Word(high))
            return false;
        out = static_cast<DWORD>(low) | static_cast<DWORD>(high) << 16;
        return true;
    }
    [[nodiscard]] bool Byte(BYTE& out)
    {
        if (m_at >= m_bytes.size())
            return false;
        out = std::to_integer<BYTE>(m_bytes[m_at++]);
        return true;
    }
    // A NUL-terminated UTF-16 string that ends inside the buffer.
    [[nodiscard]] bool String(std::u16string& out)
    {
        out.clear();
        for (;;) {
            WORD c = 0;
            if (!Word(c))
                return false;
            if (c == 0)
                return true;
            out += static_cast<char16_t>(c);
        }
    }
    // The first word decides the form: 0 is no name, 0xFFFF announces an ordinal in the next word,
    // and anything else is already the first character of a string, so it is kept before the rest
    // is read.
    [[nodiscard]] bool Name(CTemplateName& out)
    {
        out = {};
        WORD first = 0;
        if (!Word(first))
            return false;
        if (first == 0)
            return true;
        if (first == kOrdinalMark)
            return Word(out.ordinal);
        out.text += static_cast<char16_t>(first);
        std::u16string rest;
        if (!String(rest))
            return false;
        out.text += rest;
        return true;
    }
    [[nodiscard]] bool Bytes(size_t count, std::vector<BYTE>& out)
    {
        // Compares against what is left instead of adding count to the position, so a huge count
        // cannot overflow the test.
        if (m_bytes.size() - m_at < count)
            return false;
        const auto* from = reinterpret_cast<const BYTE*>(m_bytes.data() + m_at);
        out.assign(from, from + count);
        m_at += count;
        return true;
    }
    // Items start on a DWORD boundary of the template.
    [[nodiscard]] bool AlignDword()
    {
        // Rounds up to a multiple of 4 counted from the template's first byte, not from its memory
        // address: 30 becomes 32, and 32 stays.
        const size_t aligned = (m_at + 3) & ~size_t{3};
        if (aligned > m_bytes.size())
            return false;
        m_at = aligned;
        return true;
    }

private:
    std::span<const std::byte> m_bytes;
    size_t m_at = 0;
};

void PutWord(std::string& out, WORD v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void PutDword(std::string& out, DWORD v)
{
    PutWord(out, static_cast<WORD>(v & 0xFFFF));
    PutWord(out, static_cast<WORD>(v >> 16));
}

void PutString(std::string& out, std::u16string_view text)
{
    for (char16_t c : text)
        PutWord(out, c);
    PutWord(out, 0);
}

void PutName(std::string& out, const CTemplateName& name)
{
    if (name.ordinal != 0) {
        PutWord(out, kOrdinalMark);
        PutWord(out, name.ordinal);
    } else {
        PutString(out, name.text);
    }
}

// Counts from the start of the string, so out must hold the template from its first byte for the
// padding to match AlignDword.
void Align(std::string& out)
{
    while (out.size() % 4 != 0)
        out += '\0';
}

bool ReadItem(CTemplateReader& in, bool extended, CDialogItemTemplate& item)
{
    if (!in.AlignDword())
        return false;
    if (extended) {
        // The two forms store the styles in opposite order: extended has exStyle before style,
        // classic has style first.
        if (!in.Dword(item.helpId) || !in.Dword(item.exStyle) || !in.Dword(item.style))
            return false;
    } else if (!in.Dword(item.style) || !in.Dword(item.exStyle)) {
        return false;
    }
    if (!in.Short(item.x) || !in.Short(item.y) || !in.Short(item.cx) || !in.Short(item.cy))
        return false;
    if (extended) {
        if (!in.Dword(item.id))
            return false;
    } else {
        WORD id = 0;
        if (!in.Word(id))
            return false;
        item.id = id;
    }
    WORD dataSize = 0;
    if (!in.Name(item.className) || !in.Name(item.text) || !in.Word(dataSize))
        return false;
    // The classic form counts its size word in the size; the extended one does not.
    size_t count = dataSize;
    if (!extended && dataSize != 0) {
        if (dataSize < 2)
            return false;
        // A classic size word of 6 leaves 4 bytes of data; 0 means none, and 1 was refused above
        // because it cannot cover the word itself.
        count = dataSize - 2u;
    }
    return in.Bytes(count, item.creationData);
}

} // namespace

std::optional<CDialogTemplate> ReadDialogTemplate(std::span<const std::byte> bytes)
{
    CTemplateReader in(bytes);
    CDialogTemplate d;
    WORD version = 0, signature = 0;
    if (!in.Word(version) || !in.Word(signature))
        return std::nullopt;
    // A classic template starts with its style, so these two words are either version and mark or
    // the style's halves; a high half of 0xFFFF is taken as the mark.
    d.extended = signature == kOrdinalMark;
    WORD count = 0;
    if (d.extended) {
        if (version != 1 || !in.Dword(d.helpId) || !in.Dword(d.exStyle) || !in.Dword(d.style))
            return std::nullopt;
    } else {
        // Puts the style back together from the words already consumed: 0x00C0 and 0x80C8 give
        // 0x80C800C0.
        d.style = static_cast<DWORD>(version) | static_cast<DWORD>(signature) << 16;
        if (!in.Dword(d.exStyle))
            return std::nullopt;
    }
    if (!in.Word(count) || !in.Short(d.x) || !in.Short(d.y) || !in.Short(d.cx) || !in.Short(d.cy) ||
        !in.Name(d.menu) || !in.Name(d.className) || !in.String(d.title))
        return std::nullopt;
    if ((d.style & kDsSetFont) != 0) {
        if (!in.Word(d.pointSize))
            return std::nullopt;
        // Only the extended form stores weight, italic and character set; the face follows in
        // both.
        if (d.extended) {
            BYTE italic = 0;
            if (!in.Word(d.weight) || !in.Byte(italic) || !in.Byte(d.charSet))
                return std::nullopt;
            d.italic = italic != 0;
        }
        if (!in.String(d.face))
            return std::nullopt;
    }
    // Each item takes at least 18 bytes, so the count is bounded by the buffer before any is made.
    if (static_cast<size_t>(count) * 18 > bytes.size())
        return std::nullopt;
    // The check above measures against the whole buffer, header included, so it only limits this
    // allocation: 100 bytes allow a count of 5 (90) but not 6 (108). ReadItem still checks each
    // field.
    d.items.resize(count);
    for (CDialogItemTemplate& item : d.items)
        if (!ReadItem(in, d.extended, item))
            return std::nullopt;
    return d;
}

std::string WriteDialogTemplateEx(const CDialogTemplate& d)
{
    std::string out;
    // The font bit and the font fields must agree, or a reader would take the font for the first
    // item. A face adds the bit, and a bit already set without a face still gets its fields, with
    // an empty name.
    const DWORD style = d.face.empty() ? d.style : (d.style | kDsSetFont);
    PutWord(out, 1);
    PutWord(out, kOrdinalMark);
    PutDword(out, d.helpId);
    PutDword(out, d.exStyle);
    PutDword(out, style);
    PutWord(out, static_cast<WORD>(d.items.size()));
    for (short v : {d.x, d.y, d.cx, d.cy})
        PutWord(out, static_cast<WORD>(v));
    PutName(out, d.menu);
    PutName(out, d.className);
    PutString(out, d.title);
    if ((style & kDsSetFont) != 0) {
        PutWord(out, d.pointSize);
        PutWord(out, d.weight);
        out += static_cast<char>(d.italic ? 1 : 0);
        out += static_cast<char>(d.charSet);
        PutString(out, d.face);
    }
    for (const CDialogItemTemplate& item : d.items) {
        Align(out);
        PutDword(out, item.helpId);
        PutDword(out, item.exStyle);
        PutDword(out, item.style);
        for (short v : {item.x, item.y, item.cx, item.cy})
            PutWord(out, static_cast<WORD>(v));
        PutDword(out, item.id);
        PutName(out, item.className);
        PutName(out, item.text);
        // creationData holds no size word, so its plain length is what the extended form expects.
        PutWord(out, static_cast<WORD>(item.creationData.size()));
        out.append(reinterpret_cast<const char*>(item.creationData.data()),
                   item.creationData.size());
    }
    return out;
}

// ReadItem keeps class ordinals unchecked; one outside the six, such as 0x86, gives an empty name
// here.
std::u16string SystemClassName(WORD atom)
{
    switch (atom) {
    case 0x80:
        return u"Button";
    case 0x81:
        return u"Edit";
    case 0x82:
        return u"Static";
    case 0x83:
        return u"ListBox";
    case 0x84:
        return u"ScrollBar";
    case 0x85:
        return u"ComboBox";
    }
    return {};
}

} // namespace QvPlatform
