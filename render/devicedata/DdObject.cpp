// The device-data objects: the kind directory and tables of the .DDD file, and the readers of
// each kind.
#include "render/devicedata/DdObject.h"

#include <cstring>

#include "platform/WinNls.h"

namespace Qvpf {

namespace {

// Turns a position or key in a kind's table into a parsed object. The .DDD file holds the
// directory and the tables, and a table entry says which of the two files holds the object and at
// what offset. The lookups by index and by key both open the table and end in one reader, which
// picks the layout by kind. Tray and paper objects name their geometry by key, so that reader
// calls the key lookup again for each one. Each read goes through a cursor, and a failed read or
// count check ends the lookup with a status.
std::u16string AnsiField(std::span<const uint8_t> field)
{
    size_t length = 0;
    while (length < field.size() && field[length] != 0)
        ++length;
    std::u16string out;
    if (length == 0)
        return out;
    const auto* ansi = reinterpret_cast<const char*>(field.data());
    // The first call only measures; the second fills a string of that size. The length is passed
    // explicitly, so a field filled to its last byte needs no NUL.
    const int wide = MultiByteToWideChar(CP_ACP, 0, ansi, static_cast<int>(length), nullptr, 0);
    if (wide > 0) {
        out.resize(static_cast<size_t>(wide));
        MultiByteToWideChar(CP_ACP, 0, ansi, static_cast<int>(length), out.data(), wide);
    }
    return out;
}

// "<text>:<major><sep><minor><sep><build>".
bool ParseDataVersion(std::span<const uint8_t> field, DdHeaderObject& header)
{
    // For "X:3.10.1200" the scan stops at the colon, and the loop then reads 3, 10 and 1200 as
    // major, minor and build. A part without digits stays 0, so "X:3" followed by NULs gives 3, 0,
    // 0.
    size_t at = 0;
    while (at < field.size() && field[at] != 0 && field[at] != ':')
        ++at;
    if (at >= field.size() || field[at] != ':')
        return false;
    ++at;
    uint32_t numbers[3] = {};
    const uint32_t limits[3] = {255, 255, 65535};
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            ++at; // one separator character
        while (at < field.size() && field[at] >= '0' && field[at] <= '9') {
            numbers[i] = numbers[i] * 10 + (field[at] - '0');
            // Checking after each digit keeps the sum from overflowing: a part is at most 65535
            // before the next digit, so it never passes 655359 here.
            if (numbers[i] > limits[i])
                return false;
            ++at;
        }
    }
    header.major = static_cast<uint16_t>(numbers[0]);
    header.minor = static_cast<uint16_t>(numbers[1]);
    header.build = static_cast<uint16_t>(numbers[2]);
    return true;
}

// The offset of the kind's table in the .DDD file.
uint32_t FindKindTable(const DdFile* ddd, uint16_t kind, size_t& table)
{
    // The directory has no kind numbers to search for: a kind's position in kDdDirectoryOrder is
    // the position of its entry. Reordering that array would make lookups open the wrong tables.
    size_t place = 0;
    while (place < std::size(kDdDirectoryOrder) && kDdDirectoryOrder[place] != kind)
        ++place;
    if (place == std::size(kDdDirectoryOrder))
        return kDdNotFound;
    CDdCursor cursor(*ddd, kDdInfoBlockOffset);
    uint32_t infoLength = 0;
    uint32_t offset = 0;
    // The directory starts after an info block of variable length, so its place depends on a
    // length read from the file. This test covers the start of the offset field; ReadU32 below
    // covers its four bytes.
    if (!cursor.ReadU32(infoLength) ||
        kDdDirectoryBase + static_cast<size_t>(infoLength) + kDdEntryBytes * place + 3 >
            ddd->bytes.size())
        return kDdBadRead;
    // The 3 passes the bytes in front of the entry's offset, the same width as the u8 and u16 that
    // precede the offset in a TableEntry.
    CDdCursor entry(*ddd, kDdDirectoryBase + infoLength + kDdEntryBytes * place + 3);
    if (!entry.ReadU32(offset))
        return kDdBadRead;
    table = offset;
    return kDdOk;
}

// One row of a kind's table: which file holds the object, its key, and the offset of the object in
// that file.
struct TableEntry
{
    uint8_t file = 0;
    uint16_t key = 0;
    uint32_t offset = 0;
};

// Fields are read one by one in file order, seven bytes in all, so padding in the struct does not
// matter.
bool ReadEntry(CDdCursor& cursor, TableEntry& entry)
{
    return cursor.ReadU8(entry.file) && cursor.ReadU16(entry.key) && cursor.ReadU32(entry.offset);
}

// The table's count with the cursor at its first entry.
uint32_t OpenKindTable(const DdFile* ddd, uint16_t kind, CDdCursor& cursor, uint16_t& count)
{
    size_t table = 0;
    if (const uint32_t status = FindKindTable(ddd, kind, table); status != kDdOk)
        return status;
    // Four bytes stand between the table's start and its count. Testing the count against the
    // bytes left means a damaged count is refused before any entry is walked.
    if (!cursor.Skip(table) || !cursor.Skip(4) || !cursor.ReadU16(count) ||
        kDdEntryBytes * count > cursor.Remaining())
        return kDdBadRead;
    return kDdOk;
}

// A list is four bytes that are passed over, a u16 count and that many u16 items. The count is
// checked before the resize, so the vector never grows beyond what the file can hold.
uint32_t ReadList(CDdCursor& cursor, std::vector<uint16_t>& items)
{
    uint16_t count = 0;
    if (!cursor.Skip(4) || !cursor.ReadU16(count) ||
        static_cast<size_t>(count) * 2 > cursor.Remaining())
        return kDdBadRead;
    items.resize(count);
    for (uint16_t& item : items)
        if (!cursor.ReadU16(item))
            return kDdBadRead;
    return kDdOk;
}

// Looks up a geometry object by key and copies its body out. This re-enters the key lookup, but a
// geometry object refers to no other object, so the nesting ends after one level.
uint32_t ReadGeometry(DdFile* ddd, DdFile* cdd, uint16_t key, DdGeometry& out)
{
    std::unique_ptr<DdObject> geometry;
    const uint32_t status = ReadDdObjectByKey(false, ddd, cdd, kDdKindGeometry, key, geometry);
    if (status != kDdOk)
        return status;
    // The get cannot throw: with status kDdOk, the reader has stored a DdGeometry for this kind.
    out = std::get<DdGeometry>(geometry->body);
    return kDdOk;
}

// Reads the tray's own fields and hands the geometry key back instead of resolving it, because
// that lookup needs both files and this function has just the one holding the tray.
uint32_t ReadTrayObject(DdFile* file, CDdCursor& c, uint16_t& geometryKey, DdTrayObject& tray)
{
    if (const uint32_t s = ReadDdStringAt(file, c, tray.name); s != kDdOk)
        return s;
    if (!c.ReadU16(geometryKey) || !c.ReadU16(tray.valueA))
        return kDdBadRead;
    if (const uint32_t s = ReadList(c, tray.papers); s != kDdOk)
        return s;
    if (const uint32_t s = ReadList(c, tray.values); s != kDdOk)
        return s;
    // Later formats append fields at the end, so older files simply stop earlier. The tests must
    // stay in file order, and a field the format lacks keeps its default.
    if (file->formatVersion >= kDdFormatFlags && !c.ReadU8(tray.flag))
        return kDdBadRead;
    if (file->formatVersion >= kDdFormatTexts)
        return ReadDdStringAt(file, c, tray.text);
    return kDdOk;
}

// Collects up to four geometry keys for the caller to resolve. The caller must pass them zeroed:
// formats before kDdFormatFlags leave keys[3] alone, and 0 there means no fourth slot.
uint32_t ReadPaper(DdFile* file, CDdCursor& c, uint16_t keys[4], DdPaperObject& paper)
{
    if (const uint32_t s = ReadDdStringAt(file, c, paper.name); s != kDdOk)
        return s;
    // The second key of the file fills slot 3, the third slot 2.
    if (!c.ReadU8(paper.flag) || !c.ReadU16(keys[0]) || !c.ReadU16(keys[2]) ||
        !c.ReadU16(keys[1]) || !c.ReadU16(paper.mediaCode) || !c.ReadU16(paper.valueB))
        return kDdBadRead;
    if (file->formatVersion >= kDdFormatFlags && (!c.ReadU8(paper.flag2) || !c.ReadU16(keys[3])))
        return kDdBadRead;
    if (file->formatVersion >= kDdFormatValueC && !c.ReadU16(paper.valueC))
        return kDdBadRead;
    return kDdOk;
}

// All lengths are stored first and the strings follow, so the lengths are gathered before any text
// is read. With lengths 4, 0, 6 the strings take 4 and then 6 bytes, and item 1 stays empty.
uint32_t ReadStringList(DdFile* file, CDdCursor& c, std::vector<std::u16string>& list)
{
    uint16_t count = 0;
    if (!c.ReadU16(count) || static_cast<size_t>(count) * 2 > c.Remaining())
        return kDdBadRead;
    std::vector<uint16_t> lengths(count);
    for (uint16_t& length : lengths)
        if (!c.ReadU16(length))
            return kDdBadRead;
    list.resize(count);
    for (uint16_t i = 0; i < count; ++i) {
        std::span<const uint8_t> stored;
        if (!c.Take(lengths[i], stored))
            return kDdBadRead;
        // An empty item keeps its place in the list but is not passed to the string reader.
        if (lengths[i] == 0)
            continue;
        if (const uint32_t s = ReadDdString(file, stored, list[i]); s != kDdOk)
            return s;
    }
    return kDdOk;
}

// Reads a font object in file order; `load` decides only whether the data block is copied.
uint32_t ReadFont(bool load, DdFile* file, CDdCursor& c, DdFontObject& font)
{
    if (const uint32_t s = ReadDdStringAt(file, c, font.name); s != kDdOk)
        return s;
    if (const uint32_t s = ReadDdStringAt(file, c, font.text); s != kDdOk)
        return s;
    if (const uint32_t s = ReadStringList(file, c, font.list1); s != kDdOk)
        return s;
    if (const uint32_t s = ReadStringList(file, c, font.list2); s != kDdOk)
        return s;
    uint16_t skip = 0;
    if (!c.ReadU16(skip) || !c.Skip(skip) || !c.ReadU32(font.dataLength))
        return kDdBadRead;
    std::span<const uint8_t> data;
    // The block is taken even when it is not wanted, because the cursor must move past it to reach
    // valueD. Taking it also checks dataLength against the file before anything is copied.
    if (!c.Take(font.dataLength, data))
        return kDdBadRead;
    if (load) {
        font.data.assign(data.begin(), data.end());
        font.hasData = true;
    }
    if (!c.ReadU16(font.valueD))
        return kDdBadRead;
    if (file->formatVersion < kDdFormatTexts)
        return kDdOk;
    uint16_t count = 0;
    // Each typed value takes at least three bytes.
    if (!c.ReadU16(count) || static_cast<size_t>(count) * 3 > c.Remaining())
        return kDdBadRead;
    font.values.resize(count);
    for (DdTypedValue& value : font.values)
        if (const uint32_t s = ReadDdTypedValue(file, c, value); s != kDdOk)
            return s;
    return kDdOk;
}

// Reads the object a table entry points to and resolves its geometry. `out` is set only after
// every part succeeded, so a caller never receives a half-read object.
uint32_t ReadDdObjectAt(bool load, DdFile* ddd, DdFile* cdd, uint16_t kind, const TableEntry& entry,
                        std::unique_ptr<DdObject>& out)
{
    // The object may lie in either file, but geometry keys are always looked up through the .DDD
    // directory, which is why both files are passed on.
    DdFile* file = entry.file == kDdInDdd ? ddd : cdd;
    if (file == nullptr || !file->open)
        return kDdBadRead;
    auto object = std::make_unique<DdObject>();
    object->kind = kind;
    object->file = entry.file;
    object->source = file;
    CDdCursor c(*file, 0);
    // An object begins with four bytes that are passed over and then its key. The key stored here
    // is the object's own and is not compared with the one in the table entry.
    if (!c.Skip(entry.offset) || !c.Skip(4) || !c.ReadU16(object->key))
        return kDdBadRead;

    uint32_t status = kDdOk;
    switch (kind) {
    case kDdKindTrayByNumber:
    case kDdKindTrayBySetting: {
        DdTrayObject tray;
        uint16_t geometryKey = 0;
        status = ReadTrayObject(file, c, geometryKey, tray);
        if (status == kDdOk)
            status = ReadGeometry(ddd, cdd, geometryKey, tray.geometry);
        object->body = std::move(tray);
        break;
    }
    case kDdKindPaper: {
        DdPaperObject paper;
        uint16_t keys[4] = {};
        status = ReadPaper(file, c, keys, paper);
        // Stops at the first geometry that fails, keeping that status for the check at the end.
        for (int slot = 0; slot < 3 && status == kDdOk; ++slot)
            status = ReadGeometry(ddd, cdd, keys[slot], paper.slots[slot]);
        // The first three slots are required, while the fourth is read only for a nonzero key.
        if (status == kDdOk && keys[3] != 0) {
            status = ReadGeometry(ddd, cdd, keys[3], paper.slots[3]);
            paper.hasSlot4 = true;
        }
        object->body = std::move(paper);
        break;
    }
    case kDdKindFont: {
        DdFontObject font;
        status = ReadFont(load, file, c, font);
        object->body = std::move(font);
        break;
    }
    case kDdKindGeometry: {
        DdGeometry g;
        uint16_t v[4] = {};
        // A failed word sets the status but does not leave the loop; the body is still built and
        // then dropped by the status check.
        for (uint16_t& word : v)
            if (!c.ReadU16(word))
                status = kDdBadRead;
        // The words are stored unsigned and reinterpreted as signed, so 0xFFFF becomes -1.
        g.first = {static_cast<int16_t>(v[0]), static_cast<int16_t>(v[1])};
        g.second = {static_cast<int16_t>(v[2]), static_cast<int16_t>(v[3])};
        object->body = g;
        break;
    }
    default:
        return kDdNotFound; // a kind this module does not read
    }
    if (status != kDdOk)
        return status;
    out = std::move(object);
    return kDdOk;
}

// The companion has to exist but need not be open here; ReadDdObjectAt checks that when an entry
// points into it.
bool ValidPair(const DdFile* ddd, const DdFile* cdd)
{
    return ddd != nullptr && ddd->open && cdd != nullptr;
}

} // namespace

uint32_t ReadDdHeader(DdFile* file, DdObject* out)
{
    if (file == nullptr || !file->open || out == nullptr)
        return kDdBadRead;
    // The parts add up to the header's size: 64 + 24 + 4 + 4 + 64 = 160 bytes.
    CDdCursor c(*file, 0);
    std::span<const uint8_t> ident, version, device;
    uint8_t format[4] = {};
    std::span<const uint8_t> formatBytes;
    if (!c.Take(64, ident) || !c.Take(24, version) || !c.Skip(4) || !c.Take(4, formatBytes) ||
        !c.Take(64, device))
        return kDdBadRead;
    std::memcpy(format, formatBytes.data(), 4);
    DdHeaderObject header;
    if (!ParseDataVersion(version, header))
        return kDdBadRead;
    header.identification = AnsiField(ident);
    header.deviceName = AnsiField(device);
    header.fileName = file->companionName;
    // The format version is stored with its high byte first: bytes 1, 2, 3, 4 give 0x01020304.
    header.formatVersion = (static_cast<uint32_t>(format[0]) << 24) |
                           (static_cast<uint32_t>(format[1]) << 16) |
                           (static_cast<uint32_t>(format[2]) << 8) | format[3];
    out->key = 0;
    out->kind = kDdKindHeader;
    // A file without a link to a .DDD file is taken to be the .DDD file itself.
    out->file = file->ddd == nullptr ? kDdInDdd : 0;
    out->source = file;
    out->body = std::move(header);
    return kDdOk;
}

uint32_t ReadDdObject(bool load, DdFile* ddd, DdFile* cdd, uint16_t kind, uint16_t index,
                      std::unique_ptr<DdObject>& out)
{
    out.reset();
    if (!ValidPair(ddd, cdd) || index == 0)
        return kDdBadRead;
    CDdCursor c(*ddd, 0);
    uint16_t count = 0;
    if (const uint32_t status = OpenKindTable(ddd, kind, c, count); status != kDdOk)
        return status;
    if (index > count)
        return kDdNotFound;
    TableEntry entry;
    // Entries have a fixed size, so index 3 skips two of them. Index 0 was refused above, which
    // keeps the subtraction from wrapping.
    if (!c.Skip(kDdEntryBytes * (index - 1u)) || !ReadEntry(c, entry))
        return kDdBadRead;
    return ReadDdObjectAt(load, ddd, cdd, kind, entry, out);
}

uint32_t ReadDdObjectByKey(bool load, DdFile* ddd, DdFile* cdd, uint16_t kind, uint16_t key,
                           std::unique_ptr<DdObject>& out)
{
    out.reset();
    if (!ValidPair(ddd, cdd))
        return kDdBadRead;
    CDdCursor c(*ddd, 0);
    uint16_t count = 0;
    if (const uint32_t status = OpenKindTable(ddd, kind, c, count); status != kDdOk)
        return status;
    // The entries are scanned in table order, so with duplicate keys the first one wins.
    for (uint16_t i = 0; i < count; ++i) {
        TableEntry entry;
        if (!ReadEntry(c, entry))
            return kDdBadRead;
        if (entry.key == key)
            return ReadDdObjectAt(load, ddd, cdd, kind, entry, out);
    }
    return kDdNotFound;
}

uint32_t GetDdValue(bool load, DdFile* ddd, DdFile* cdd, uint16_t valueId, const uint16_t* key,
                    uint16_t* kind, std::unique_ptr<DdObject>& out)
{
    out.reset();
    uint16_t objectKind = 0;
    switch (valueId) {
    case kDdValuePaper:
        objectKind = kDdKindPaper;
        break;
    case kDdValueTrayByNumber:
        objectKind = kDdKindTrayByNumber;
        break;
    case kDdValueTrayBySetting:
        objectKind = kDdKindTrayBySetting;
        break;
    default:
        return kDdNotFound;
    }
    // The kind is reported before the read, so it is set even when no object is found; for an
    // unknown value ID it is left as it was.
    if (kind != nullptr)
        *kind = objectKind;
    return ReadDdObjectByKey(load, ddd, cdd, objectKind, key != nullptr ? *key : 0, out);
}

uint16_t CountDdObjects(const DdFile* ddd, uint16_t kind)
{
    if (ddd == nullptr || !ddd->open)
        return 0;
    CDdCursor c(*ddd, 0);
    uint16_t count = 0;
    // The count may already be filled when the table turns out too short, so it is used only with
    // a good status; a damaged table counts as 0.
    return OpenKindTable(ddd, kind, c, count) == kDdOk ? count : 0;
}

// A kind that does not match leaves the object with its owner. `kind` is an int so that -1 can
// stand for any kind.
uint32_t FreeDdObject(std::unique_ptr<DdObject>& object, int kind)
{
    if (!object || (kind != -1 && kind != object->kind))
        return 1;
    object.reset();
    return 0;
}

uint32_t GetDdAreaPair(const DdObject* paper, DdPair* first, DdPair* second)
{
    const auto* body = paper != nullptr ? std::get_if<DdPaperObject>(&paper->body) : nullptr;
    if (body == nullptr) {
        if (first != nullptr)
            *first = {};
        if (second != nullptr)
            *second = {};
        return 1;
    }
    // Slot index 1 holds the geometry of the third key in the file, because ReadPaper swaps the
    // second and third.
    if (first != nullptr)
        *first = body->slots[1].first;
    if (second != nullptr)
        *second = body->slots[1].second;
    return 0;
}

uint32_t GetDdListItem(const DdObject* font, uint16_t index, uint16_t* length, uint16_t* type,
                       const void** value)
{
    const auto* body = font != nullptr ? std::get_if<DdFontObject>(&font->body) : nullptr;
    if (body == nullptr)
        return 1;
    if (index == 0 || index > body->values.size())
        return 0;
    const DdTypedValue& entry = body->values[index - 1u];
    if (length != nullptr)
        *length = entry.length;
    if (type != nullptr)
        *type = entry.type;
    // The pointer leads into the font object itself, so it is valid only while that object lives.
    // Type 6 gives the NUL-ended string; for the other types a non-empty long value goes before
    // the inline bytes.
    if (value != nullptr)
        *value = entry.type == 6            ? static_cast<const void*>(entry.text.c_str())
                 : !entry.longValue.empty() ? static_cast<const void*>(entry.longValue.data())
                                            : static_cast<const void*>(entry.inlineValue);
    return 0;
}

} // namespace Qvpf
