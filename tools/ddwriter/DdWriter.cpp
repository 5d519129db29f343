// The device-data pair writer and its text source.
#include "tools/ddwriter/DdWriter.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "render/devicedata/DdFile.h"

namespace QvTools {

namespace {

void PutU8(std::vector<uint8_t>& out, uint8_t v)
{
    out.push_back(v);
}

// Low byte first, as in PutU32: 258 (0x0102) goes out as 02 01. The one number in the pair stored
// the other way round is the format version, which Build writes by hand.
void PutU16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutBytes(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// u16 length, then the stored bytes; none is a length of 0.
void PutString(std::vector<uint8_t>& out, const DdStoredString& text)
{
    // None has to skip Encode, because Encode returns at least the closing 0xFF, so even an empty
    // text would be stored with length 1 instead of 0.
    const std::vector<uint8_t> stored = text.IsNone() ? std::vector<uint8_t>{} : text.Encode();
    PutU16(out, static_cast<uint16_t>(stored.size()));
    PutBytes(out, stored);
}

// Four zero bytes, a u16 count, then the items: {5, 258} becomes 00 00 00 00 02 00 05 00 02 01. An
// empty list still takes six bytes.
void PutList(std::vector<uint8_t>& out, const std::vector<uint16_t>& items)
{
    PutU32(out, 0);
    PutU16(out, static_cast<uint16_t>(items.size()));
    for (uint16_t item : items)
        PutU16(out, item);
}

// The lengths stand together ahead of the text bytes, unlike a run of PutString calls, so the
// strings are encoded first and then walked twice. "A" and "BC" give count 2, lengths 2 and 3,
// then BE FF BD BC FF.
void PutStringList(std::vector<uint8_t>& out, const std::vector<DdStoredString>& list)
{
    PutU16(out, static_cast<uint16_t>(list.size()));
    std::vector<std::vector<uint8_t>> stored;
    for (const DdStoredString& s : list)
        stored.push_back(s.IsNone() ? std::vector<uint8_t>{} : s.Encode());
    for (const auto& s : stored)
        PutU16(out, static_cast<uint16_t>(s.size()));
    for (const auto& s : stored)
        PutBytes(out, s);
}

// Writes exactly size bytes whatever the text length. At most size - 1 characters are copied, so
// the last byte stays 0: a 30-character text in a 24-byte field keeps its first 23. The size must
// be at least 1.
void PutFixedText(std::vector<uint8_t>& out, const std::string& text, size_t size)
{
    std::vector<uint8_t> field(size, 0);
    std::copy_n(text.begin(), std::min(text.size(), size - 1), field.begin());
    PutBytes(out, field);
}

} // namespace

std::vector<uint8_t> DdStoredString::Encode() const
{
    // A non-zero dll selects the reference form and text is then ignored. DLL 3 with ID 258 gives
    // the six bytes 00 03 00 02 01 00.
    std::vector<uint8_t> out;
    if (dll != 0) {
        // {pad, u16 DLL index, u16 string ID, 0}: the last byte 0 marks a reference.
        PutU8(out, 0);
        PutU16(out, dll);
        PutU16(out, id);
        PutU8(out, 0);
        return out;
    }
    // Each text byte is stored inverted, and the closing 0xFF is an inverted 0, so "AB" becomes BE
    // BD FF. The last byte therefore tells the two forms apart: 0xFF for text, 0 for a reference.
    for (char c : text)
        out.push_back(static_cast<uint8_t>(~static_cast<uint8_t>(c)));
    out.push_back(0xFF);
    return out;
}

// Replaces whatever the field held before. InfoBlock copies the bytes out unchanged, so they must
// already include the count or length that the field's layout calls for. A field number outside
// the range InfoBlock walks is kept but not written.
void CDdWriter::SetInfoField(EDdFile file, uint16_t field, std::vector<uint8_t> stored)
{
    m_info[Index(file)][field] = std::move(stored);
}

// Puts the u16 count ahead of the values, so {7} is stored as 01 00 07 00.
void CDdWriter::SetInfoU16s(EDdFile file, uint16_t field, const std::vector<uint16_t>& values)
{
    std::vector<uint8_t> stored;
    PutU16(stored, static_cast<uint16_t>(values.size()));
    for (uint16_t v : values)
        PutU16(stored, v);
    SetInfoField(file, field, std::move(stored));
}

// One count for the field, then each string with its own u16 length in front, which differs from
// the grouped lengths of PutStringList.
void CDdWriter::SetInfoStrings(EDdFile file, uint16_t field,
                               const std::vector<DdStoredString>& values)
{
    std::vector<uint8_t> stored;
    PutU16(stored, static_cast<uint16_t>(values.size()));
    for (const DdStoredString& v : values)
        PutString(stored, v);
    SetInfoField(file, field, std::move(stored));
}

// The Add methods only queue the object; offsets are worked out in Build. The order of the calls
// decides the order of entries within a kind and of bodies within a file.
void CDdWriter::AddGeometry(uint8_t fileByte, uint16_t key, DdGeometrySpec spec)
{
    m_objects.push_back({17, fileByte, key, spec});
}

void CDdWriter::AddPaper(uint8_t fileByte, uint16_t key, DdPaperSpec spec)
{
    m_objects.push_back({10, fileByte, key, std::move(spec)});
}

// Unlike geometry, paper and font, a tray has no fixed kind. Build lists only the kinds in
// kDdDirectoryOrder, so the kind passed here has to be one of those for the object to get a table
// entry.
void CDdWriter::AddTray(uint16_t kind, uint8_t fileByte, uint16_t key, DdTraySpec spec)
{
    m_objects.push_back({kind, fileByte, key, std::move(spec)});
}

void CDdWriter::AddFont(uint8_t fileByte, uint16_t key, DdFontSpec spec)
{
    m_objects.push_back({11, fileByte, key, std::move(spec)});
}

void CDdWriter::AddRaw(uint16_t kind, uint8_t fileByte, uint16_t key, DdRawSpec spec)
{
    m_objects.push_back({kind, fileByte, key, std::move(spec)});
}

std::vector<uint8_t> CDdWriter::InfoBlock(EDdFile file) const
{
    // Fields 1 to 41; a field not set holds zeros, a count of 0 or an empty element.
    std::vector<uint8_t> out;
    const auto& info = m_info[Index(file)];
    // Field numbers are not written, so a field is recognised by its position alone. Leaving out
    // an unset field would shift all the fields after it.
    for (uint16_t field = 1; field < Qvpf::kDdInfoFieldCount; ++field) {
        if (const auto it = info.find(field); it != info.end()) {
            PutBytes(out, it->second);
            continue;
        }
        const Qvpf::DdInfoShape shape = Qvpf::kDdInfoShapes[field];
        // The counted test comes first: a counted field of sized elements is empty with a single
        // zero count and has no element lengths. A lone sized element is a zero length, and a
        // fixed one is shape.size zero bytes.
        if (shape.count == Qvpf::kDdCounted)
            PutU16(out, 0);
        else if (shape.size == Qvpf::kDdSized)
            PutU16(out, 0);
        else
            out.insert(out.end(), shape.size, 0);
    }
    return out;
}

// Builds one object body: four zero bytes and the key, then the layout of the spec held in the
// variant. The format thresholds add fields as the version rises, so the result's length depends
// on format and the offsets in Build must come from these encoded bytes.
std::vector<uint8_t> CDdWriter::Encode(const Object& object, uint32_t format) const
{
    std::vector<uint8_t> out;
    PutU32(out, 0);
    PutU16(out, object.key);
    if (const auto* g = std::get_if<DdGeometrySpec>(&object.spec)) {
        // The cast keeps the two's complement bits, so -1 is written as FF FF. A geometry body is
        // 4 + 2 + 8 = 14 bytes in all formats.
        for (int16_t v : {g->x1, g->y1, g->x2, g->y2})
            PutU16(out, static_cast<uint16_t>(v));
    } else if (const auto* p = std::get_if<DdPaperSpec>(&object.spec)) {
        PutString(out, p->name);
        PutU8(out, p->flag);
        PutU16(out, p->geometry[0]);
        PutU16(out, p->geometry[2]); // the file keeps slot 3 before slot 2
        PutU16(out, p->geometry[1]);
        PutU16(out, p->mediaCode);
        PutU16(out, p->valueB);
        // The fourth geometry key exists only from format 512 on, after flag2. Keys 1,2,3,4 are
        // written as 1, 3, 2 and later 4. At format 1024 a paper has flag2 and the fourth key but
        // not valueC.
        if (format >= 512) {
            PutU8(out, p->flag2);
            PutU16(out, p->geometry[3]);
        }
        if (format >= 1280)
            PutU16(out, p->valueC);
    } else if (const auto* t = std::get_if<DdTraySpec>(&object.spec)) {
        PutString(out, t->name);
        PutU16(out, t->geometry);
        PutU16(out, t->valueA);
        PutList(out, t->papers);
        PutList(out, t->values);
        if (format >= 512)
            PutU8(out, t->flag);
        if (format >= 1024)
            PutString(out, t->text);
    } else if (const auto* f = std::get_if<DdFontSpec>(&object.spec)) {
        PutString(out, f->name);
        PutString(out, f->text);
        PutStringList(out, f->list1);
        PutStringList(out, f->list2);
        // The two byte blocks have different length widths: u16 for skipped, u32 for data.
        PutU16(out, static_cast<uint16_t>(f->skipped.size()));
        PutBytes(out, f->skipped);
        PutU32(out, static_cast<uint32_t>(f->data.size()));
        PutBytes(out, f->data);
        PutU16(out, f->valueD);
        // Below format 1024 the typed values are left out entirely, without even a zero count.
        if (format >= 1024) {
            PutU16(out, static_cast<uint16_t>(f->values.size()));
            for (const DdTypedSpec& v : f->values) {
                PutU8(out, v.type);
                PutU16(out, static_cast<uint16_t>(v.raw.size()));
                PutBytes(out, v.raw);
            }
        }
    } else {
        // Raw bytes follow the four zero bytes and the key written above, so they must not repeat
        // them. No format threshold applies to them.
        PutBytes(out, std::get<DdRawSpec>(object.spec).bytes);
    }
    return out;
}

// Lays out both files whichever one is asked for, since the tables in each list the objects of
// both, with offsets into the file that holds the object. The sizes are computed first and the
// bytes written afterwards; a change to what is written must be matched in the size arithmetic, or
// the offsets point to the wrong place.
std::vector<uint8_t> CDdWriter::Build(EDdFile which) const
{
    // Both files carry the same kind tables; the objects lie in the file their entry names,
    // after the tables.
    std::vector<uint8_t> info[2] = {InfoBlock(EDdFile::Ddd), InfoBlock(EDdFile::Cdd)};
    const auto countOf = [&](uint16_t kind) {
        return static_cast<size_t>(std::count_if(m_objects.begin(), m_objects.end(),
                                                 [&](const Object& o) { return o.kind == kind; }));
    };
    size_t tablesBytes = 0;
    // Each kind's table is a 6-byte head (four zero bytes and a u16 count) plus its entries. A
    // kind without objects still takes the 6 bytes. An entry is written below as 1 + 2 + 4 bytes,
    // and kDdEntryBytes has to agree with that.
    for (uint16_t kind : Qvpf::kDdDirectoryOrder)
        tablesBytes += 6 + Qvpf::kDdEntryBytes * countOf(kind);
    // The tables start after the info block and the directory, whose entries have the same 1 + 2 +
    // 4 layout. The two files can start their tables at different offsets because their info
    // blocks can differ in size.
    const auto tablesStart = [&](size_t file) {
        return Qvpf::kDdDirectoryBase + info[file].size() +
               Qvpf::kDdEntryBytes * std::size(Qvpf::kDdDirectoryOrder);
    };
    std::vector<std::vector<uint8_t>> encoded;
    std::vector<uint32_t> offsets;
    size_t next[2] = {tablesStart(0) + tablesBytes, tablesStart(1) + tablesBytes};
    std::vector<uint8_t> bodies[2];
    for (const Object& o : m_objects) {
        // Only kDdFileDdd selects the first file; any other file byte puts the body in the second,
        // while the table entry keeps the byte as given.
        const size_t file = o.fileByte == kDdFileDdd ? 0 : 1;
        // The format is that of the file the body lies in, not of the file being built. Otherwise
        // the two builds could disagree on body sizes and offsets.
        encoded.push_back(Encode(o, m_headers[file].formatVersion));
        // The offset is taken before next moves on. If the tables end at 1000 and the first two
        // bodies are 14 and 20 bytes, they get 1000 and 1014, and the next one 1034.
        offsets.push_back(static_cast<uint32_t>(next[file]));
        next[file] += encoded.back().size();
        PutBytes(bodies[file], encoded.back());
    }

    const size_t f = Index(which);
    const DdFileHeader& h = m_headers[f];
    std::vector<uint8_t> out;
    PutFixedText(out, h.identification, 64);
    PutFixedText(out, h.version, 24);
    PutU32(out, 0);
    // High byte first, so PutU32 can't be used here: format 1280 (0x500) is written as 00 00 05
    // 00.
    for (int shift = 24; shift >= 0; shift -= 8)
        PutU8(out, static_cast<uint8_t>(h.formatVersion >> shift));
    PutFixedText(out, h.deviceName, 64);
    // The fields so far take 64 + 24 + 4 + 4 + 64 = 160 bytes; zeros fill the gap up to the fixed
    // start of the info block.
    out.resize(Qvpf::kDdInfoBlockOffset, 0);
    PutU32(out, static_cast<uint32_t>(info[f].size()));
    PutBytes(out, info[f]);
    PutU32(out, 0);
    PutU16(out, 0);
    // Repeats the size arithmetic of tablesBytes one kind at a time, so each directory entry
    // points to the head of its kind's table.
    size_t table = tablesStart(f);
    for (uint16_t kind : Qvpf::kDdDirectoryOrder) {
        PutU8(out, 0);
        PutU16(out, kind);
        PutU32(out, static_cast<uint32_t>(table));
        table += 6 + Qvpf::kDdEntryBytes * countOf(kind);
    }
    // Must go through the kinds in the same order as the directory loop, since the table offsets
    // written there assume it.
    for (uint16_t kind : Qvpf::kDdDirectoryOrder) {
        PutU32(out, 0);
        PutU16(out, static_cast<uint16_t>(countOf(kind)));
        // Runs by index because offsets is parallel to m_objects. Entries keep the order in which
        // they were added and are not sorted by key.
        for (size_t i = 0; i < m_objects.size(); ++i) {
            if (m_objects[i].kind != kind)
                continue;
            PutU8(out, m_objects[i].fileByte);
            PutU16(out, m_objects[i].key);
            PutU32(out, offsets[i]);
        }
    }
    // The body offsets count from the end of the tables, so nothing may be written between the
    // tables and this point.
    PutBytes(out, bodies[f]);
    return out;
}

// Writes the first file to the path as given and the second beside it with the extension .cdd,
// replacing existing contents.
bool CDdWriter::Write(const std::filesystem::path& dddPath) const
{
    std::filesystem::path cddPath = dddPath;
    cddPath.replace_extension(".cdd");
    for (const auto& [path, file] : {std::pair{dddPath, EDdFile::Ddd}, {cddPath, EDdFile::Cdd}}) {
        const std::vector<uint8_t> bytes = Build(file);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // A stream that failed to open is in a failed state too, so that case also ends here. When
        // the second file fails, the first one stays on disk.
        if (!out)
            return false;
    }
    return true;
}

namespace {

// Splits a line at blanks and drops what follows a #, both only outside double quotes. The quotes
// stay in the token, because Stored checks for them and Items needs them: name="A 4" # x gives the
// one token name="A 4".
std::vector<std::string> Tokens(const std::string& line)
{
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false;
    bool any = false;
    for (char c : line) {
        if (c == '"')
            quoted = !quoted;
        if (!quoted && (c == ' ' || c == '\t')) {
            if (any)
                out.push_back(cur);
            cur.clear();
            any = false;
            continue;
        }
        // A # ends the line even in the middle of a word; the part before it is still added after
        // the loop.
        if (!quoted && c == '#')
            break;
        cur += c;
        any = true;
    }
    if (any)
        out.push_back(cur);
    return out;
}

// Splits on commas outside quotes.
std::vector<std::string> Items(const std::string& text)
{
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false;
    for (char c : text) {
        if (c == '"')
            quoted = !quoted;
        if (c == ',' && !quoted) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // An empty text gives no items, so papers= means an empty list. After a comma the last item is
    // kept even when empty: "1," gives "1" and "", and the number parser then rejects the empty
    // one.
    if (!cur.empty() || !out.empty())
        out.push_back(cur);
    return out;
}

// Carries only the message. ParseDdSource catches it and puts the line number in front, so the
// helpers needn't know where they are in the source.
class CParseError
{
public:
    explicit CParseError(std::string what) : m_what(std::move(what)) {}
    [[nodiscard]] const std::string& What() const { return m_what; }

private:
    std::string m_what;
};

// Takes a character in single quotes, 'A' being 65, or an integer whose prefix sets the base: 0x10
// is 16 and 010 is octal 8.
int64_t Number(const std::string& text)
{
    if (text.size() == 3 && text.front() == '\'' && text.back() == '\'')
        return static_cast<unsigned char>(text[1]);
    size_t used = 0;
    int64_t value = 0;
    try {
        value = std::stoll(text, &used, 0);
    } catch (...) {
        throw CParseError("not a number: " + text);
    }
    // stoll stops quietly at the first character it can't use, so the whole text must have been
    // consumed; this rejects 12ab. Hex relies on it to catch bad digits.
    if (used != text.size())
        throw CParseError("not a number: " + text);
    return value;
}

// Accepts signed and unsigned 16-bit values in one parser. -10 becomes 65526 here, and the
// geometry statement casts it back to -10.
uint16_t U16(const std::string& text)
{
    const int64_t v = Number(text);
    if (v < -32768 || v > 65535)
        throw CParseError("out of range: " + text);
    return static_cast<uint16_t>(v);
}

uint8_t U8(const std::string& text)
{
    const int64_t v = Number(text);
    if (v < 0 || v > 255)
        throw CParseError("out of range: " + text);
    return static_cast<uint8_t>(v);
}

// "text" with \\, \" and \xNN escapes, or @dll:id.
DdStoredString Stored(const std::string& text)
{
    DdStoredString out;
    if (!text.empty() && text[0] == '@') {
        const size_t colon = text.find(':');
        if (colon == std::string::npos)
            throw CParseError("resource string wants @dll:id: " + text);
        // The digits lie between the @ and the colon: @3:258 gives DLL 3 and ID 258.
        out.dll = U16(text.substr(1, colon - 1));
        out.id = U16(text.substr(colon + 1));
        // A dll of 0 is what tells Encode that the string is plain text, so it can't be accepted
        // as a reference.
        if (out.dll == 0 || out.id == 0)
            throw CParseError("resource string numbers start at 1: " + text);
        return out;
    }
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
        throw CParseError("expected a quoted text: " + text);
    // Runs over the characters between the outer quotes only.
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        if (text[i] == '\\' && i + 2 < text.size()) {
            // Both digits must come before the closing quote; if not, the x is taken as an
            // ordinary escaped character. "\x41" yields A, with i moved on by 3 here and by 1 in
            // the loop, past all four characters.
            if (text[i + 1] == 'x' && i + 4 < text.size()) {
                out.text += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
                i += 3;
            } else {
                out.text += text[++i];
            }
        } else {
            out.text += text[i];
        }
    }
    return out;
}

std::vector<uint8_t> Hex(const std::string& text)
{
    if (text.size() % 2 != 0)
        throw CParseError("odd hexadecimal length: " + text);
    std::vector<uint8_t> out;
    // Each pair of digits goes through Number with 0x in front, so 1G fails because only part of
    // it is consumed. An empty text gives no bytes.
    for (size_t i = 0; i < text.size(); i += 2)
        out.push_back(static_cast<uint8_t>(Number("0x" + text.substr(i, 2))));
    return out;
}

std::vector<uint16_t> U16List(const std::string& text)
{
    std::vector<uint16_t> out;
    for (const std::string& item : Items(text))
        out.push_back(U16(item));
    return out;
}

std::vector<DdStoredString> StringList(const std::string& text)
{
    std::vector<DdStoredString> out;
    for (const std::string& item : Items(text))
        out.push_back(Stored(item));
    return out;
}

// type:value; 6 a stored string, 1 a flag, 10 a 32-bit number, any other hexadecimal bytes.
DdTypedSpec Typed(const std::string& text)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        throw CParseError("typed value wants type:value: " + text);
    DdTypedSpec out;
    out.type = U8(text.substr(0, colon));
    const std::string value = text.substr(colon + 1);
    if (out.type == 6) {
        // No length is added here, since the font encoding writes the raw size in front of each
        // value: 6:"A" gives BE FF.
        out.raw = Stored(value).Encode();
    } else if (out.type == 1) {
        out.raw = {U8(value)};
    } else if (out.type == 10) {
        // Stored low byte first and cut to 32 bits: 258 becomes 02 01 00 00, and -1 becomes four
        // FF bytes.
        const auto v = static_cast<uint32_t>(Number(value));
        for (int i = 0; i < 4; ++i)
            out.raw.push_back(static_cast<uint8_t>(v >> (8 * i)));
    } else {
        out.raw = Hex(value);
    }
    return out;
}

uint8_t FileByte(const std::string& text)
{
    if (text == "ddd")
        return kDdFileDdd;
    if (text == "cdd")
        return kDdFileCdd;
    return U8(text);
}

// key=value pairs after the leading tokens.
std::vector<std::pair<std::string, std::string>> Pairs(const std::vector<std::string>& tokens,
                                                       size_t from)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (size_t i = from; i < tokens.size(); ++i) {
        // Splits at the first =, so the value may itself contain more of them.
        const size_t eq = tokens[i].find('=');
        if (eq == std::string::npos)
            throw CParseError("expected key=value: " + tokens[i]);
        out.emplace_back(tokens[i].substr(0, eq), tokens[i].substr(eq + 1));
    }
    return out;
}

// The count includes the keyword. The message uses the first token, so the list must not be empty;
// ParseDdSource skips lines without tokens.
void Need(const std::vector<std::string>& tokens, size_t count)
{
    if (tokens.size() < count)
        throw CParseError("too few words in '" + tokens[0] + "'");
}

// Turns one line into one call on the writer or one header change. An object's words are all
// parsed into a local spec before its Add call, so a statement that throws leaves no half-filled
// object in the writer.
void ParseStatement(const std::vector<std::string>& t, CDdWriter& writer)
{
    const std::string& what = t[0];
    if (what == "ddd" || what == "cdd") {
        Need(t, 3);
        const EDdFile file = what == "ddd" ? EDdFile::Ddd : EDdFile::Cdd;
        DdFileHeader& header = writer.Header(file);
        if (t[1] == "identification")
            header.identification = Stored(t[2]).text;
        else if (t[1] == "version")
            header.version = Stored(t[2]).text;
        else if (t[1] == "format")
            header.formatVersion = static_cast<uint32_t>(Number(t[2]));
        else if (t[1] == "device")
            header.deviceName = Stored(t[2]).text;
        else if (t[1] == "info") {
            Need(t, 5);
            const uint16_t field = U16(t[2]);
            if (field == 0 || field >= Qvpf::kDdInfoFieldCount)
                throw CParseError("information fields run from 1 to 41");
            // The values start at the fifth word, as in ddd info 5 u16 1 2, where rest is {1, 2}.
            // Need(t, 5) guarantees at least one.
            std::vector<std::string> rest(t.begin() + 4, t.end());
            if (t[3] == "u16") {
                std::vector<uint16_t> values;
                for (const auto& v : rest)
                    values.push_back(U16(v));
                writer.SetInfoU16s(file, field, values);
            } else if (t[3] == "strings") {
                std::vector<DdStoredString> values;
                for (const auto& v : rest)
                    values.push_back(Stored(v));
                writer.SetInfoStrings(file, field, values);
            } else if (t[3] == "bytes") {
                // With bytes, the source supplies the stored form itself, including any count or
                // length; u16 and strings get theirs from the writer.
                writer.SetInfoField(file, field, Hex(rest[0]));
            } else {
                throw CParseError("info takes u16, strings or bytes");
            }
        } else {
            throw CParseError("unknown header item " + t[1]);
        }
    } else if (what == "geometry") {
        Need(t, 7);
        writer.AddGeometry(FileByte(t[1]), U16(t[2]),
                           {static_cast<int16_t>(U16(t[3])), static_cast<int16_t>(U16(t[4])),
                            static_cast<int16_t>(U16(t[5])), static_cast<int16_t>(U16(t[6]))});
    } else if (what == "paper") {
        Need(t, 3);
        DdPaperSpec p;
        for (const auto& [k, v] : Pairs(t, 3)) {
            if (k == "name")
                p.name = Stored(v);
            else if (k == "flag")
                p.flag = U8(v);
            else if (k == "geometry") {
                // The keys are given in slot order 1 to 4; the swapped order of the file is left
                // to Encode.
                const auto keys = U16List(v);
                if (keys.size() != 4)
                    throw CParseError("a paper has four geometry keys");
                std::copy(keys.begin(), keys.end(), p.geometry);
            } else if (k == "media")
                p.mediaCode = U16(v);
            else if (k == "b")
                p.valueB = U16(v);
            else if (k == "flag2")
                p.flag2 = U8(v);
            else if (k == "c")
                p.valueC = U16(v);
            else
                throw CParseError("unknown paper item " + k);
        }
        writer.AddPaper(FileByte(t[1]), U16(t[2]), std::move(p));
    } else if (what == "tray") {
        // The kind comes before the file and the key, so a tray needs four words and its pairs
        // start one later than those of paper and font.
        Need(t, 4);
        DdTraySpec tray;
        for (const auto& [k, v] : Pairs(t, 4)) {
            if (k == "name")
                tray.name = Stored(v);
            else if (k == "geometry")
                tray.geometry = U16(v);
            else if (k == "a")
                tray.valueA = U16(v);
            else if (k == "papers")
                tray.papers = U16List(v);
            else if (k == "values")
                tray.values = U16List(v);
            else if (k == "flag")
                tray.flag = U8(v);
            else if (k == "text")
                tray.text = Stored(v);
            else
                throw CParseError("unknown tray item " + k);
        }
        writer.AddTray(U16(t[1]), FileByte(t[2]), U16(t[3]), std::move(tray));
    } else if (what == "font") {
        Need(t, 3);
        // A repeated key replaces the earlier setting, except value, which appends: value=1:1
        // value=10:5 gives two typed values in that order.
        DdFontSpec font;
        for (const auto& [k, v] : Pairs(t, 3)) {
            if (k == "name")
                font.name = Stored(v);
            else if (k == "text")
                font.text = Stored(v);
            else if (k == "list1")
                font.list1 = StringList(v);
            else if (k == "list2")
                font.list2 = StringList(v);
            else if (k == "skip")
                font.skipped = Hex(v);
            else if (k == "data")
                font.data = Hex(v);
            else if (k == "d")
                font.valueD = U16(v);
            else if (k == "value")
                font.values.push_back(Typed(v));
            else
                throw CParseError("unknown font item " + k);
        }
        writer.AddFont(FileByte(t[1]), U16(t[2]), std::move(font));
    } else if (what == "raw") {
        // The hexadecimal text is the body after the key, as Encode supplies the leading zero
        // bytes and the key.
        Need(t, 5);
        writer.AddRaw(U16(t[1]), FileByte(t[2]), U16(t[3]), {Hex(t[4])});
    } else {
        throw CParseError("unknown statement " + what);
    }
}

} // namespace

// Stops at the first bad statement; what earlier lines added stays in the writer, so after false
// it holds a partial source. The error text is set only on failure.
bool ParseDdSource(std::istream& in, CDdWriter& writer, std::string& error)
{
    std::string line;
    // Blank and comment lines are counted too, so the number in the message matches the line in
    // the source text.
    for (int number = 1; std::getline(in, line); ++number) {
        const std::vector<std::string> tokens = Tokens(line);
        if (tokens.empty())
            continue;
        try {
            ParseStatement(tokens, writer);
        } catch (const CParseError& e) {
            error = "line " + std::to_string(number) + ": " + e.What();
            return false;
        }
    }
    return true;
}

} // namespace QvTools
