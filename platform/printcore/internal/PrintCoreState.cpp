// The core driver's block in the DEVMODE driver extra, its font table, failures and call record.
#include "platform/printcore/internal/PrintCoreState.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/kernel/internal/Machine.h"

namespace QvPlatform {

namespace {

// Block header. Unidrv: signature, stamp, size word at 8, feature count at 10, 4 reserved bytes.
// PostScript: signature, stamp, reserved bytes up to the size word at 114, feature count at 116,
// 2 reserved bytes. Then a 16-bit option index per feature, then one text slot per free-text
// feature; the whole rounded up to 4 bytes.
constexpr CCoreBlockLayout kUnidrvLayout = {8, 16, 0x43555651};        // "QVUC"
constexpr CCoreBlockLayout kPostScriptLayout = {114, 120, 0x43505651}; // "QVPC"
// The same in both layouts, unlike the size word and header size.
constexpr uint32_t kStampOffset = 4;

// Goes byte by byte because the block follows a public part of any length and may be unaligned;
// this also fixes the byte order.
uint16_t ReadU16(const BYTE* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t ReadU32(const BYTE* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void WriteU16(BYTE* p, uint16_t v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}
void WriteU32(BYTE* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * i));
}

// Identifies the description a block was written for (FNV-1a over the names).
uint32_t StampOf(const CCoreDescription& description)
{
    uint32_t hash = 2166136261u;
    const auto add = [&](std::string_view text) {
        for (unsigned char c : text)
            hash = (hash ^ c) * 16777619u;
        // Closes each name with a separator, so that "AB", "C" and "A", "BC" hash differently.
        hash = (hash ^ 0xFFu) * 16777619u;
    };
    add(description.kind == QvEmu::EPrintCoreKind::Unidrv ? "U" : "P");
    // Only keywords and their order count. A block stores option indexes, which mean the same
    // thing only while these are unchanged; display names, defaults and constraints may change
    // without making old blocks unreadable.
    for (const CCoreFeature& feature : description.features) {
        add(feature.keyword);
        for (const CCoreOption& option : feature.options)
            add(option.keyword);
    }
    return hash;
}

constexpr size_t kDmSizeOffset = offsetof(DEVMODEW, dmSize);
constexpr size_t kDmDriverExtraOffset = offsetof(DEVMODEW, dmDriverExtra);
// Reaches through dmFields, and so covers the two size fields read in BlockStart.
constexpr size_t kMinPublicSize = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);

// Where the block starts, when the public part and driver extra leave room for it.
std::optional<size_t> BlockStart(const BYTE* bytes, DWORD size, uint16_t blockSize)
{
    // Must precede the reads below, which touch the size fields.
    if (bytes == nullptr || size < kMinPublicSize)
        return std::nullopt;
    const uint16_t publicSize = ReadU16(bytes + kDmSizeOffset);
    const uint16_t driverExtra = ReadU16(bytes + kDmDriverExtraOffset);
    // The sizes stored in the structure are not enough by themselves; the sum is held against the
    // caller's byte count. With dmSize 220 and a 20-byte block, a size of 240 fits and 239 does
    // not.
    if (publicSize < kMinPublicSize || driverExtra < blockSize ||
        size_t{publicSize} + blockSize > size)
        return std::nullopt;
    return size_t{publicSize};
}

} // namespace

// Strict, so names that compare equal are less in neither direction, as an ordered container
// requires.
bool CPrintCoreState::CNoCaseLess::operator()(const std::u16string& a,
                                              const std::u16string& b) const
{
    return CompareNoCase(a, b) < 0;
}

// The description is moved on, not copied: its name arrays point into the feature and option
// strings, which stay in place when their vectors are moved.
CPrintCoreState::CPrintCoreState(CCoreDescription description)
    : m_description(std::move(description))
{
    m_stamp = StampOf(m_description);
    size_t slots = 0;
    // Text features are numbered in order and the others marked SIZE_MAX: Text, PickOne, Text
    // gives 0, SIZE_MAX, 1.
    for (const CCoreFeature& feature : m_description.features)
        m_textSlot.push_back(feature.kind == ECoreValueKind::Text ? slots++ : SIZE_MAX);
    // Five PostScript features, two of them text, need 120 + 10 + 128 = 258 bytes, rounded up to
    // 260.
    size_t size =
        Layout().headerSize + 2 * m_description.features.size() + kCoreTextSlotBytes * slots;
    size = (size + 3) & ~size_t{3};
    // kMaxCoreFeatures keeps this far below the 16-bit size word's reach.
    m_blockSize = static_cast<uint16_t>(size);
    // If a font is listed twice, the first entry stays, because emplace does not overwrite.
    for (const auto& [trueType, device] : m_description.fontSubstitutions)
        m_fonts.emplace(trueType, device);
}

const CCoreBlockLayout& CPrintCoreState::Layout() const
{
    return m_description.kind == QvEmu::EPrintCoreKind::Unidrv ? kUnidrvLayout : kPostScriptLayout;
}

// Valid only for a Text feature. Text features have an index word as well, so the slots begin
// after two bytes for every feature.
size_t CPrintCoreState::TextSlotOffset(size_t feature) const
{
    return Layout().headerSize + 2 * m_description.features.size() +
           kCoreTextSlotBytes * m_textSlot[feature];
}

// Both lists get one entry per feature, whatever its kind, so a feature index works in either.
CCoreSelections CPrintCoreState::Defaults() const
{
    CCoreSelections selections;
    for (const CCoreFeature& feature : m_description.features) {
        selections.options.push_back(static_cast<uint16_t>(feature.defaultIndex));
        selections.texts.push_back(feature.defaultText);
    }
    return selections;
}

// Gives nothing when there is no room for a block or its header is not of this description; damage
// to a single selection does not reject the rest.
std::optional<CCoreSelections> CPrintCoreState::Read(const DEVMODEW* devmode, DWORD size) const
{
    const BYTE* bytes = reinterpret_cast<const BYTE*>(devmode);
    const auto start = BlockStart(bytes, size, m_blockSize);
    if (!start)
        return std::nullopt;
    const BYTE* block = bytes + *start;
    const CCoreBlockLayout& layout = Layout();
    // Checked before any selection is used: with another stamp, the stored indexes could select
    // different options.
    if (ReadU32(block) != layout.signature || ReadU32(block + kStampOffset) != m_stamp ||
        ReadU16(block + layout.sizeWordOffset) != m_blockSize ||
        ReadU16(block + layout.sizeWordOffset + 2) != m_description.features.size())
        return std::nullopt;

    // A damaged selection reads as the feature's default, as the core drivers repair them.
    CCoreSelections selections = Defaults();
    for (size_t i = 0; i < m_description.features.size(); ++i) {
        const CCoreFeature& feature = m_description.features[i];
        if (feature.kind == ECoreValueKind::Text) {
            const char* slot = reinterpret_cast<const char*>(block + TextSlotOffset(i));
            // The bounded search keeps a slot without a terminator from being read past its end;
            // its length comes out as 64 and the default stays.
            const size_t length = strnlen(slot, kCoreTextSlotBytes);
            const std::string_view text(slot, length);
            if (length < kCoreTextSlotBytes && IsValidText(i, text))
                selections.texts[i] = std::string(text);
            continue;
        }
        const uint16_t index = ReadU16(block + layout.headerSize + 2 * i);
        // An index past the option list leaves the default in place.
        if (index < feature.options.size())
            selections.options[i] = index;
    }
    return selections;
}

// Changes nothing when it returns false. The caller must already have set dmSize and
// dmDriverExtra, and the selections need an entry for every feature.
bool CPrintCoreState::Write(DEVMODEW* devmode, DWORD size, const CCoreSelections& selections) const
{
    BYTE* bytes = reinterpret_cast<BYTE*>(devmode);
    const auto start = BlockStart(bytes, size, m_blockSize);
    if (!start)
        return false;
    WriteBlock(bytes + *start, selections);
    return true;
}

void CPrintCoreState::WriteBlock(BYTE* block, const CCoreSelections& selections) const
{
    const CCoreBlockLayout& layout = Layout();
    // Clears the reserved bytes, the padding and the unused index words of text features, and
    // supplies the terminator of each text copied below.
    std::memset(block, 0, m_blockSize);
    WriteU32(block, layout.signature);
    WriteU32(block + kStampOffset, m_stamp);
    WriteU16(block + layout.sizeWordOffset, m_blockSize);
    WriteU16(block + layout.sizeWordOffset + 2,
             static_cast<uint16_t>(m_description.features.size()));
    for (size_t i = 0; i < m_description.features.size(); ++i) {
        if (m_description.features[i].kind == ECoreValueKind::Text) {
            const std::string& text = selections.texts[i];
            // Longer text is cut to 63 bytes, leaving the last byte of the slot zero.
            std::memcpy(block + TextSlotOffset(i), text.data(),
                        std::min(text.size(), kCoreTextSlotBytes - 1));
        } else {
            WriteU16(block + layout.headerSize + 2 * i, selections.options[i]);
        }
    }
}

bool CPrintCoreState::IsValidText(size_t feature, std::string_view text) const
{
    // Text of exactly 64 bytes is refused too, as the slot needs a terminator.
    if (text.size() >= kCoreTextSlotBytes)
        return false;
    const std::string& keyword = m_description.features[feature].keyword;
    const auto words = SplitCoreWords(text);
    if (keyword == "%PSMemory") {
        // One whole number from 1 to 4194304: "4096" passes, "4096.5" and "1 2" do not.
        const auto kilobytes = words.size() == 1 ? ParseCoreNumber(words[0]) : std::nullopt;
        return kilobytes && *kilobytes >= 1 && *kilobytes <= 4194304 &&
               *kilobytes == static_cast<double>(static_cast<int64_t>(*kilobytes));
    }
    if (keyword == "%CustomPageSize") {
        // "width height widthOffset heightOffset feed", points; the feed a word or 0 to 3.
        if (words.size() != 5)
            return false;
        const std::string_view feed = words[4];
        if (feed != "ShortEdge" && feed != "LongEdge" && feed != "0" && feed != "1" &&
            feed != "2" && feed != "3")
            return false;
        for (size_t i = 0; i < 4; ++i) {
            const auto points = ParseCoreNumber(words[i]);
            if (!points || *points < 0)
                return false;
            // Without custom size limits, a number that is not negative is enough.
            if (!m_description.customSizeParams)
                continue;
            // Half a point either way: callers round their lengths to whole points.
            const CUSTOMSIZEPARAM& param = (*m_description.customSizeParams)[i];
            // 612 points are 215900 micrometres and half a point is about 176.4, hence the 177.
            // With a maximum of 215900, 612.5 passes and 613 does not.
            const double microns = *points * 25400.0 / 72.0;
            if (microns < param.lMinVal - 177.0 || microns > param.lMaxVal + 177.0)
                return false;
            // The tolerance could let a zero through when the minimum is small, so width and
            // height must be above zero; the offsets may be zero.
            if (i < 2 && *points <= 0)
                return false;
        }
        return true;
    }
    // For any other text feature, fitting the slot is the only condition.
    return true;
}

// The pointer leads into the stored string, so it must not be used after SetFontSubstitution
// changes or removes that name.
std::optional<const char16_t*> CPrintCoreState::FontSubstitution(std::u16string_view trueType)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_fonts.find(std::u16string(trueType));
    if (found == m_fonts.end())
        return std::nullopt;
    return found->second.c_str();
}

void CPrintCoreState::SetFontSubstitution(std::u16string_view trueType, std::u16string_view device)
{
    std::lock_guard lock(m_mutex);
    // An empty device name removes the entry, so a later lookup finds nothing instead of an empty
    // name.
    if (device.empty())
        m_fonts.erase(std::u16string(trueType));
    else
        m_fonts.insert_or_assign(std::u16string(trueType), std::u16string(device));
}

// Each call uses up one of the failures set by FailCalls. With a count of 2, two calls get the
// result and the third gets nothing.
std::optional<HRESULT> CPrintCoreState::TakeFailure(QvEmu::EPrintCoreMethod method)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_failures.find(method);
    if (found == m_failures.end())
        return std::nullopt;
    // Copied first, because the erase below ends the entry's life.
    const HRESULT result = found->second.result;
    // A count of 0 is left alone and fails calls until it is replaced or cleared.
    if (found->second.remaining > 0 && --found->second.remaining == 0)
        m_failures.erase(found);
    return result;
}

void CPrintCoreState::FailCalls(QvEmu::EPrintCoreMethod method, HRESULT result, uint32_t times)
{
    std::lock_guard lock(m_mutex);
    // Replaces an earlier setting for the method, along with what was left of its count.
    m_failures.insert_or_assign(method, CFailure{result, times});
}

void CPrintCoreState::ClearFailures()
{
    std::lock_guard lock(m_mutex);
    m_failures.clear();
}

void CPrintCoreState::Record(QvEmu::CPrintCoreCall call)
{
    // A long-running host keeps only the latest calls.
    constexpr size_t kMaxRecordedCalls = 1 << 16;
    std::lock_guard lock(m_mutex);
    // Drops the older half at once, so that a full list does not shift its elements on every new
    // call: at 65536 entries the oldest 32768 go.
    if (m_calls.size() >= kMaxRecordedCalls)
        m_calls.erase(m_calls.begin(), m_calls.begin() + kMaxRecordedCalls / 2);
    m_calls.push_back(std::move(call));
}

// Returns a copy made under the lock, so the caller can walk it while other threads go on
// recording.
std::vector<QvEmu::CPrintCoreCall> CPrintCoreState::Calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

void CPrintCoreState::ClearCalls()
{
    std::lock_guard lock(m_mutex);
    m_calls.clear();
}

} // namespace QvPlatform
