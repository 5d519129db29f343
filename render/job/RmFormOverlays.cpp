// The form file's reader and copier, the "MACRO" stream, the form paths and the form output.
#include "render/job/RmFormOverlays.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/util/CHandleOwner.h"
#include "core/util/FileHelpers.h"
#include "render/base/RmPdev.h"
#include "render/base/RmResourceModule.h"
#include "render/base/RmUtil.h"
#include "render/job/RmJobStream.h"
#include "render/job/RmSpool.h"
#include "render/job/RmSpoolReplay.h"
#include "render/settings/RmSettings.h"
#include "render/xl/XlEncoders.h"
#include "render/xl/XlJobFrame.h"
#include "render/xl/XlOperators.h"
#include "render/xl/XlOutputSink.h"
#include "render/xl/XlPageWriter.h"
#include "platform/WinFile.h"
#include "platform/WinMemory.h"
#include "platform/WinString.h"
#include "platform/WinSystem.h"

namespace Qvpf {

namespace {

// The folder setting serves both directions: reading an overlay form and writing a new one. The
// name below is used only for the form being created.
constexpr uint16_t kRmSettingFormFolder = 1829;
constexpr uint16_t kRmSettingNewFormName = 338;

// Comments this short are read for the form's own resolution and colour mode.
constexpr uint32_t kFormCommentMaxBytes = 32;
// This is also the most a source may return for one call; Fill takes a larger count as a failed
// read.
constexpr uint32_t kFormReadBytes = 4096;

// Element sizes of the data types by the low three bits of the tag (ubyte, uint16, uint32,
// sint16, sint32, real32).
constexpr uint8_t kElementBytes[6] = {1, 2, 4, 2, 4, 4};

// The form file, read in blocks; every byte taken is counted and, when copying, passed on.
class CFormReader
{
public:
    // The source and the sink are kept by reference and pointer, so both must outlive the reader.
    CFormReader(const FormByteSource& source, const FormByteSink* sink)
        : m_source(source), m_sink(sink)
    {}

    // The next byte without taking it; false at the end or after a failed read.
    bool Peek(uint8_t& byte)
    {
        // Equal positions mean that the block is used up, and only then is the source asked again.
        if (m_at == m_fill && !Fill())
            return false;
        byte = m_buffer[m_at];
        return true;
    }
    // Exactly `count` bytes, or false (a short file or a failed read).
    bool Take(uint8_t* out, uint32_t count)
    {
        // A request may run across several blocks. When it fails part way, the bytes already
        // copied stay in `out` and stay counted.
        while (count > 0) {
            if (m_at == m_fill && !Fill())
                return false;
            const uint32_t n = std::min(count, m_fill - m_at);
            std::memcpy(out, m_buffer + m_at, n);
            m_at += n;
            m_read += n;
            out += n;
            count -= n;
        }
        return true;
    }
    // `count` bytes passed on unchanged, without holding more than one block.
    bool Pass(uint64_t count)
    {
        // With an empty buffer, 10000 bytes go out as 4096, 4096 and 1808.
        while (count > 0) {
            if (m_at == m_fill && !Fill())
                return false;
            const auto n = static_cast<uint32_t>(std::min<uint64_t>(count, m_fill - m_at));
            // The position moves only after the sink has accepted the bytes, so a refused block is
            // not counted as read.
            if (!Emit(m_buffer + m_at, n))
                return false;
            m_at += n;
            m_read += n;
            count -= n;
        }
        return true;
    }
    // Without a sink this succeeds without doing anything, which lets the same walk measure a
    // file. An empty piece is not handed to the sink.
    bool Emit(const uint8_t* bytes, uint32_t count)
    {
        return m_sink == nullptr || count == 0 || (*m_sink)(bytes, count);
    }
    // Peek returns false both at the end and after a failed read; this tells the two apart.
    [[nodiscard]] bool Failed() const { return m_failed; }
    [[nodiscard]] uint64_t Read() const { return m_read; }

private:
    bool Fill()
    {
        // A failure is final: the source is not called again after it.
        if (m_failed)
            return false;
        const int64_t n = m_source(m_buffer, kFormReadBytes);
        // A count above the block size would let the positions run past the buffer, so it is
        // treated like a read error.
        if (n < 0 || n > static_cast<int64_t>(kFormReadBytes)) {
            m_failed = true;
            return false;
        }
        m_at = 0;
        m_fill = static_cast<uint32_t>(n);
        // At the end of the file both positions are 0, so the buffer counts as empty and the
        // answer is false.
        return n > 0;
    }

    const FormByteSource& m_source;
    const FormByteSink* m_sink;
    uint8_t m_buffer[kFormReadBytes] = {};
    // The unread bytes lie between m_at and m_fill, with m_at <= m_fill <= 4096.
    uint32_t m_fill = 0;
    uint32_t m_at = 0;
    uint64_t m_read = 0;
    bool m_failed = false;
};

// The bytes 2C 01 give 0x012C, which is 300. At most four bytes fit the result.
uint32_t LittleEndian(const uint8_t* at, uint32_t bytes)
{
    uint32_t v = 0;
    for (uint32_t i = 0; i < bytes; ++i)
        v |= static_cast<uint32_t>(at[i]) << (8 * i);
    return v;
}

// The reverse of LittleEndian: 300 in two bytes becomes 2C 01, and higher bytes of the value are
// dropped.
void PutLittleEndian(uint8_t* at, uint32_t v, uint32_t bytes)
{
    for (uint32_t i = 0; i < bytes; ++i)
        at[i] = static_cast<uint8_t>(v >> (8 * i));
}

// From 300 to 600 dpi an origin of 100 becomes 200. 20000 would become 40000 and is held at 32767
// instead of turning negative. When either resolution is 0 the value is left alone.
int16_t ScaleOrigin(int16_t value, uint16_t target, uint16_t source)
{
    if (target == 0 || source == 0)
        return value;
    const int scaled = MulDiv(value, target, source);
    return static_cast<int16_t>(std::clamp(scaled, -32768, 32767));
}

// The same ratio for a scale: 1.0 from 300 to 600 dpi becomes 2.0. A zero resolution leaves it
// unchanged, which also avoids a division by zero.
float ScaleFactor(float value, uint16_t target, uint16_t source)
{
    return target != 0 && source != 0 ? static_cast<float>(target) * value / source : value;
}

// "FormResoX=300" and its kin: the number after the name, when the text starts with it.
bool CommentNumber(std::string_view text, std::string_view name, uint16_t& value)
{
    if (!text.starts_with(name))
        return false;
    uint32_t number = 0;
    size_t digits = 0;
    for (const char c : text.substr(name.size())) {
        // The number ends at the first character that is no digit, so "300dpi" after the name
        // reads as 300.
        if (c < '0' || c > '9')
            break;
        number = number * 10 + static_cast<uint32_t>(c - '0');
        // Tested after each digit, so the sum stays below 655360 and cannot wrap. 70000 is refused
        // at its fifth digit.
        if (number > 0xFFFF)
            return false;
        ++digits;
    }
    // A name without a number is no match and leaves the value as it was.
    if (digits == 0)
        return false;
    value = static_cast<uint16_t>(number);
    return true;
}

void ReadFormComment(const uint8_t* data, uint32_t length, FormScale& scale)
{
    std::string_view text(reinterpret_cast<const char*>(data), length);
    // The text ends at its first null, or at its full length when there is none.
    text = text.substr(0, text.find('\0'));
    // A comment carries one number at most, so the first name that fits ends the search. The
    // source resolution applies only to origins and scales that come later in the stream.
    if (!CommentNumber(text, "FormResoX=", scale.sourceX) &&
        !CommentNumber(text, "FormResoY=", scale.sourceY))
        (void)CommentNumber(text, "ColorMode=", scale.colourMode);
}

// One value (its tag already peeked) with its attribute: the tag, any length and data, then
// F8 and the id; PageOrigin and PageScale rescaled, the form's comments read.
bool ScanValue(CFormReader& in, uint8_t tag, FormScale& scale)
{
    // Six bytes are the longest head: the array tag, the length tag and a four-byte count.
    uint8_t head[8] = {tag};
    uint32_t headLength = 1;
    if (!in.Take(head, 1))
        return false;
    uint64_t dataBytes = 0;
    if (tag >= 0xC8 && tag <= 0xCD) {
        // An array: its element count as a one-element unsigned or signed integer value.
        uint8_t lengthTag = 0;
        if (!in.Take(&lengthTag, 1))
            return false;
        head[headLength++] = lengthTag;
        // The length tag must be one of the five integer types; a real number cannot be a count.
        if (lengthTag < 0xC0 || lengthTag > 0xC4)
            return false;
        const uint32_t size = kElementBytes[lengthTag - 0xC0];
        if (!in.Take(head + headLength, size))
            return false;
        const uint32_t count = LittleEndian(head + headLength, size);
        headLength += size;
        // A signed count with its top bit set is negative, so the value is refused.
        if ((lengthTag == 0xC3 && (count & 0x8000) != 0) ||
            (lengthTag == 0xC4 && (count & 0x80000000u) != 0))
            return false;
        // The product is made in 64 bits, since a four-byte count times the element size can
        // exceed 32 bits.
        dataBytes = static_cast<uint64_t>(count) * kElementBytes[tag - 0xC8];
    } else {
        // The low digit gives the element type and the range gives one, two or four elements: D1
        // is two uint16 values, 4 bytes, and E3 is four sint16 values, 8 bytes. A low digit above
        // 5 carries no data.
        const uint8_t kind = tag & 0x0F;
        const uint32_t elements = tag < 0xD0 ? 1 : tag < 0xE0 ? 2 : 4;
        dataBytes = kind <= 5 ? elements * kElementBytes[kind] : 0;
    }
    // Short values are held until their attribute says what they are; long ones pass through.
    uint8_t data[kFormCommentMaxBytes] = {};
    const bool held = dataBytes <= kFormCommentMaxBytes;
    if (held) {
        if (!in.Take(data, static_cast<uint32_t>(dataBytes)))
            return false;
    } else if (!in.Emit(head, headLength) || !in.Pass(dataBytes)) {
        return false;
    }
    uint8_t attribute[2] = {};
    if (!in.Take(attribute, 2) || attribute[0] != kXlAttrUByte)
        return false;
    if (held) {
        const uint8_t id = attribute[1];
        // The tag and length are checked along with the attribute id, so the same attribute in
        // another data type is copied unchanged. Rescaling rewrites the bytes in place, so the
        // stream keeps its length.
        if (id == XlAttr::PageOrigin && tag == kXlSInt16Xy && dataBytes == 4) {
            const auto x = static_cast<int16_t>(LittleEndian(data, 2));
            const auto y = static_cast<int16_t>(LittleEndian(data + 2, 2));
            PutLittleEndian(data, static_cast<uint16_t>(ScaleOrigin(x, scale.targetX, scale.sourceX)), 2);
            PutLittleEndian(data + 2, static_cast<uint16_t>(ScaleOrigin(y, scale.targetY, scale.sourceY)), 2);
        } else if (id == XlAttr::PageScale && tag == kXlReal32Xy && dataBytes == 8) {
            const float x = std::bit_cast<float>(LittleEndian(data, 4));
            const float y = std::bit_cast<float>(LittleEndian(data + 4, 4));
            PutLittleEndian(data, std::bit_cast<uint32_t>(ScaleFactor(x, scale.targetX, scale.sourceX)), 4);
            PutLittleEndian(data + 4, std::bit_cast<uint32_t>(ScaleFactor(y, scale.targetY, scale.sourceY)), 4);
        } else if (id == XlAttr::CommentData && tag == kXlUByteArray) {
            ReadFormComment(data, static_cast<uint32_t>(dataBytes), scale);
        }
        // Head, data and attribute go out in the order they were read; the value was only held
        // back, not moved.
        if (!in.Emit(head, headLength) || !in.Emit(data, static_cast<uint32_t>(dataBytes)))
            return false;
    }
    return in.Emit(attribute, 2);
}

// The stream-header line: every byte up to and including its line feed.
bool ScanHeaderLine(CFormReader& in)
{
    uint8_t byte = 0;
    do {
        if (!in.Take(&byte, 1) || !in.Emit(&byte, 1))
            return false;
    } while (byte != '\n');
    return true;
}

// The length follows the tag in four bytes or in one. The data behind it is passed on unparsed,
// because its bytes may look like tags.
bool ScanEmbeddedData(CFormReader& in, uint8_t tag)
{
    uint8_t head[5] = {tag};
    const uint32_t size = tag == kXlDataLength ? 4 : 1;
    if (!in.Take(head, 1 + size) || !in.Emit(head, 1 + size))
        return false;
    return in.Pass(LittleEndian(head + 1, size));
}

bool IsValueTag(uint8_t tag)
{
    return tag >= 0xC0 && tag <= 0xEF;
}

const char16_t* StringSetting(RmPdev* pdev, uint16_t id)
{
    const auto* text = reinterpret_cast<const char16_t*>(
        static_cast<uintptr_t>(GetRmSettingValue(pdev, id, kRmTypeString)));
    // An unset string becomes an empty one, so callers can build a string from it directly.
    return text != nullptr ? text : u"";
}

// The folder of setting 1829 with its backslash; none past its limit (never cut).
std::optional<std::u16string> FormFolderSetting(RmPdev* pdev)
{
    std::u16string folder = StringSetting(pdev, kRmSettingFormFolder);
    // The limit applies to the setting as stored; the backslash added below is not counted. An
    // empty folder stays empty and gets no backslash.
    if (folder.size() > kFormFolderMaxChars)
        return std::nullopt;
    if (!folder.empty() && folder.back() != u'\\')
        folder += u'\\';
    return folder;
}

// From the job's resource module (the sink's), else the process's.
std::u16string FormExtension(const RmPdev* pdev)
{
    const HMODULE module = pdev != nullptr && pdev->outputSink != nullptr &&
                                   pdev->outputSink->resourceModule != nullptr
                               ? pdev->outputSink->resourceModule
                               : GetResourceModule();
    WCHAR text[8] = {};
    const int length = LoadStringW(module, kFormExtensionStringId, text, 8);
    // Only one to three characters are accepted. Anything else gives an empty string, and
    // ResolveFormFilePath then returns no path.
    return length > 0 && length <= 3 ? std::u16string(text, static_cast<size_t>(length))
                                     : std::u16string();
}

} // namespace

// Walks the stream token by token, looking one byte ahead to choose the reader for each token. An
// unknown tag stops it, so the walk does not guess where the next token begins. An empty stream is
// a success with 0 bytes.
bool ScanFormStream(const FormByteSource& source, const FormByteSink* sink, FormScale& scale,
                    uint64_t& bytes)
{
    CFormReader in(source, sink);
    bool ok = true;
    uint8_t tag = 0;
    while (ok && in.Peek(tag)) {
        // These three values open the stream-header line, which is text and runs to its line feed.
        if (tag >= 0x27 && tag <= 0x29) {
            ok = ScanHeaderLine(in);
        } else if ((tag >= 0x41 && tag <= 0xB9) || tag == 0xFF) {
            // These tokens are a single byte with nothing behind them.
            ok = in.Take(&tag, 1) && in.Emit(&tag, 1);
        } else if (IsValueTag(tag)) {
            ok = ScanValue(in, tag, scale);
        } else if (tag == kXlDataLength || tag == kXlDataLengthByte) {
            ok = ScanEmbeddedData(in, tag);
        } else {
            ok = false; // an attribute without its value, or no token at all
        }
    }
    // The count is set after a failure too and then covers the bytes taken so far.
    bytes = in.Read();
    // The loop also ends on a failed read, which must not pass for the end of the file.
    return ok && !in.Failed();
}

namespace {

// The form file walked once: measured without a sink, else copied to it. False when it does not
// open or does not read whole.
bool ScanFormFile(LPCWSTR path, const FormByteSink* sink, FormScale& scale, uint64_t& bytes)
{
    bytes = 0;
    if (path == nullptr || !IsPlainFilePath(path))
        return false;
    // Other processes may read the file meanwhile but not write to it. This holds for one walk;
    // between measuring and copying the file is closed.
    const CFileHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    const FormByteSource source = [&file](uint8_t* buffer, uint32_t count) -> int64_t {
        DWORD read = 0;
        // A read of 0 bytes means the end of the file, and -1 a failed read, as Fill expects.
        return ReadFile(file.Get(), buffer, count, &read, nullptr) ? int64_t{read} : -1;
    };
    return ScanFormStream(source, sink, scale, bytes);
}

} // namespace

// Without a record or sink the file is only measured; with them it is also copied into the sink.
// Unlike most functions here it returns 1 for a file read whole and 0 for a failure.
int CopyFormFile(RmPdev* pdev, LPCWSTR path, uint32_t* sizeOut, uint16_t* colourModeOut,
                 uint16_t targetX, uint16_t targetY)
{
    if (sizeOut != nullptr)
        *sizeOut = 0;
    if (colourModeOut != nullptr)
        *colourModeOut = 0;
    // The lambda uses the record without a test, so it is handed on only when `copying` has
    // confirmed both the record and its sink.
    const FormByteSink toSink = [pdev](const uint8_t* bytes, uint32_t count) {
        return WriteSinkBlock(pdev->outputSink.get(), count, bytes) == int64_t{count};
    };
    const bool copying = pdev != nullptr && pdev->outputSink != nullptr;
    FormScale scale;
    scale.targetX = targetX;
    scale.targetY = targetY;
    uint64_t bytes = 0;
    const bool whole = ScanFormFile(path, copying ? &toSink : nullptr, scale, bytes);
    // A size that does not fit 32 bits is refused, and both results stay 0.
    if (bytes > 0xFFFFFFFFu)
        return 0;
    if (sizeOut != nullptr)
        *sizeOut = static_cast<uint32_t>(bytes);
    if (colourModeOut != nullptr)
        *colourModeOut = scale.colourMode;
    return whole ? 1 : 0;
}

std::optional<std::u16string> ResolveFormFilePath(std::u16string_view name, RmPdev* pdev)
{
    if (name.empty())
        return std::nullopt;
    std::u16string path;
    const size_t slash = name.find(u'\\');
    // "C:\Forms\Logo" is taken as given, because its first backslash follows a colon; so is a name
    // with two backslashes in a row. "Sub\Logo" has neither and goes below the form folder.
    const bool asGiven = name.find(u"\\\\") != std::u16string_view::npos ||
                         (slash != std::u16string_view::npos && slash > 0 && name[slash - 1] == u':');
    if (asGiven) {
        path = name;
    } else {
        LPWSTR folder = GetFormFolderPath(pdev);
        if (folder == nullptr)
            return std::nullopt;
        // Folder and name are joined with nothing between them. The folder comes in global memory
        // and is freed once it has been copied.
        path = std::u16string(folder) + std::u16string(name);
        (void)GlobalFree(folder);
    }
    const std::u16string extension = FormExtension(pdev);
    if (extension.empty())
        return std::nullopt;
    // The extension is added to every name, even to one that already contains a dot.
    path += u'.';
    path += extension;
    // The limit is tested on the finished path, and a longer one is refused instead of cut.
    if (path.size() > kFormPathMaxChars)
        return std::nullopt;
    return path;
}

std::optional<std::u16string> GetFormFileShortPath(RmPdev* pdev)
{
    if (pdev == nullptr)
        return std::nullopt;
    const std::optional<std::u16string> folder = FormFolderSetting(pdev);
    const std::u16string name = StringSetting(pdev, kRmSettingOverlayFormName);
    // The length is checked before the parts are joined, without the extension that
    // ResolveFormFilePath adds.
    if (!folder || name.empty() || folder->size() + name.size() > kFormJoinedMaxChars)
        return std::nullopt;
    const std::optional<std::u16string> full = ResolveFormFilePath(*folder + name, pdev);
    if (!full || !IsPlainFilePath(*full))
        return std::nullopt;
    // A missing file has no short form: its path stays, and the page prints without the form.
    if (GetFileAttributesW(full->c_str()) == INVALID_FILE_ATTRIBUTES)
        return full;
    WCHAR shortPath[kFormPathMaxChars + 1] = {};
    const DWORD length = GetShortPathNameW(full->c_str(), shortPath, kFormPathMaxChars + 1);
    // GetShortPathNameW returns 0 on failure, and the size it needs when the buffer is too small.
    // The second test catches the latter.
    if (length == 0 || length > kFormPathMaxChars)
        return std::nullopt;
    return std::u16string(shortPath, length);
}

// The size must come from an earlier measuring walk, since the stream's length is announced before
// the file is copied.
int DefineFormStream(RmPdev* pdev, const std::u16string& path, uint32_t size)
{
    if (pdev == nullptr || size == 0)
        return -1;
    if (WriteXlBeginStream(pdev) != 0 || WriteXlReadStream(pdev, size) != 0 ||
        WriteXlDataLength(pdev, size) != 0)
        return -1;
    // The job's own resolutions are the target, so the form's origins and scales are converted
    // from the values in its comments.
    const auto x = static_cast<uint16_t>(GetRmSettingValue(pdev, kRmSettingResolution, kRmTypeInt16));
    const auto y =
        static_cast<uint16_t>(GetRmSettingValue(pdev, kRmSettingVerticalResolution, kRmTypeInt16));
    // A file that changed since it was measured must neither spill past the announced length
    // nor leave the printer inside the stream: the copy is held to `size`, a short one padded
    // and the stream ended, and the page start fails.
    uint64_t written = 0;
    bool sinkOk = true;
    const FormByteSink capped = [pdev, size, &written, &sinkOk](const uint8_t* bytes, uint32_t count) {
        // With a size of 100 and 90 bytes written, a block of 20 is cut to 10. As 10 is not 20 the
        // sink then answers false, and the walk stops.
        const auto n = static_cast<uint32_t>(std::min<uint64_t>(count, size - written));
        if (n > 0 && WriteSinkBlock(pdev->outputSink.get(), n, bytes) != int64_t{n})
            sinkOk = false;
        written += n;
        return sinkOk && n == count;
    };
    FormScale scale;
    scale.targetX = x;
    scale.targetY = y;
    uint64_t copied = 0;
    const bool whole = ScanFormFile(path.c_str(), &capped, scale, copied);
    static constexpr uint8_t kZeros[256] = {};
    while (sinkOk && written < size) {
        // Padding goes out in blocks: 600 missing bytes are written as 256, 256 and 88 zeros.
        const auto n = static_cast<uint32_t>(std::min<uint64_t>(sizeof(kZeros), size - written));
        sinkOk = WriteSinkBlock(pdev->outputSink.get(), n, kZeros) == int64_t{n};
        written += n;
    }
    if (!sinkOk || WriteXlByte(pdev, XlOp::EndStream) != 0)
        return -1;
    // Success needs a file that parsed to its end and gave exactly the announced number of bytes.
    return whole && copied == size ? 0 : -1;
}

// The graphics state is pushed before and popped after the form, so what the form sets does not
// reach the rest of the page.
int ExecuteFormStream(RmPdev* pdev)
{
    return StepResult(WriteXlByte(pdev, XlOp::PushGS) == 0 && WriteXlExecStream(pdev) == 0 &&
                      WriteXlByte(pdev, XlOp::PopGS) == 0);
}

int PrepareFormOverlay(RmPdev* pdev, bool define, uint32_t* size, uint16_t* colourMode)
{
    if (pdev == nullptr || size == nullptr || colourMode == nullptr)
        return -1;
    *size = 0;
    *colourMode = 0;
    const std::optional<std::u16string> path = GetFormFileShortPath(pdev);
    if (!path)
        return -1;
    // A form that does not read whole is neither defined nor executed: the page prints plain.
    uint32_t measured = 0;
    uint16_t mode = 0;
    // A null record makes this a pure measurement, and target resolutions of 0 switch the
    // rescaling off. The size still holds for the later copy, because rescaling does not change
    // the length.
    if (CopyFormFile(nullptr, path->c_str(), &measured, &mode, 0, 0) != 1)
        return 0;
    *size = measured;
    *colourMode = mode;
    // An empty file is no error but defines no stream. Without `define` only the size and the
    // colour mode are reported.
    if (define && measured != 0)
        return DefineFormStream(pdev, *path, measured);
    return 0;
}

// Writes the three comments that ReadFormComment looks for when the form is used later. Success is
// 1 here, not 0.
int WriteFormResolutionComments(RmPdev* pdev, uint32_t colourClass)
{
    if (pdev == nullptr)
        return -1;
    const uint32_t low = colourClass & 0xF;
    // Only the low four bits count: 0x12 gives 2, and a low digit other than 1 or 2 gives 0.
    const int values[3] = {pdev->layout.resolutionX, pdev->layout.resolutionY,
                           low == 1 ? 1 : low == 2 ? 2 : 0};
    const char* names[3] = {"FormResoX=", "FormResoY=", "ColorMode="};
    for (int i = 0; i < 3; ++i) {
        // The longest text is a name of 10 characters, an 11-character number and the null, 22
        // bytes in all. That is also within the 32 bytes ScanValue holds back to read a comment.
        char text[32];
        std::snprintf(text, sizeof(text), "%s%d", names[i], values[i]);
        if (WriteXlComment(pdev, text) != 0)
            return -1;
    }
    return 1;
}

// A return of 0 does not mean that a file is open: the user may have declined the folder, or the
// sink may not be in printer mode. The caller therefore tests the sink's file handle.
int OpenFormFileOutput(RmPdev* pdev)
{
    if (pdev == nullptr || pdev->outputSink == nullptr)
        return -1;
    const std::optional<std::u16string> folder = FormFolderSetting(pdev);
    const std::u16string name = StringSetting(pdev, kRmSettingNewFormName);
    if (!folder || name.empty())
        return -1;
    const std::optional<std::u16string> path = ResolveFormFilePath(*folder + name, pdev);
    if (!path || !IsPlainFilePath(*path))
        return -1;
    const size_t slash = path->rfind(u'\\');
    if (slash == std::u16string::npos)
        return -1;
    // The directory keeps its closing backslash; the file name is what follows it.
    const std::u16string directory = path->substr(0, slash + 1);
    XlOutputSink* sink = pdev->outputSink.get();
    const auto made = static_cast<int16_t>(CreateDirectoryPath(sink->resourceModule, directory.c_str()));
    // -2 is a failed creation, while -1 below ends without a file and without an error.
    if (made == -2)
        return -1;
    if (made == -1)
        return 0; // the user let the form go
    WCHAR shortFolder[kFormPathMaxChars + 1] = {};
    const DWORD length = GetShortPathNameW(directory.c_str(), shortFolder, kFormPathMaxChars + 1);
    // The short folder and the file name together must fit the path limit. For "C:\F\Logo.x" the
    // size is 11 and the last backslash is at 4, so the name counts 6. The short form is used for
    // this test only; the file is opened by its long path.
    if (length == 0 || length + (path->size() - slash - 1) > kFormPathMaxChars)
        return -1;
    sink->messageId = kFormFileWriteTextId;
    if (sink->mode == kSinkPrinter && OpenSinkFile(sink, path->c_str()) != 0)
        return -1;
    return 0;
}

// Writes a form job from its spooled pages. Steps that fail are collected in the result, and the
// spool is closed at the end in every case.
int EmitSpooledJob(RmPdev* pdev)
{
    if (pdev == nullptr || pdev->outputSink == nullptr)
        return -1;
    const RmJobOptions& o = pdev->jobOptions;
    // The last page must be closed in the spool before the pages are replayed from it.
    int result = EndSpooledPage(pdev);
    XlOutputSink* sink = pdev->outputSink.get();
    // A form the job may save goes to its file or nowhere; one it may not save goes to the
    // printer, which keeps it itself.
    const bool toFile = o.formFileDisabled == 0;
    if (toFile)
        result |= OpenFormFileOutput(pdev);
    // The handle decides, because OpenFormFileOutput also returns 0 when no file was opened. In
    // that case nothing is written, neither to a file nor to the printer.
    if (!toFile || sink->file != INVALID_HANDLE_VALUE) {
        result |= BeginXlJob(pdev, 0);
        // The flags are read after BeginXlJob, so pages are replayed only if the job is still open
        // and its spool still active.
        if ((pdev->pageFlags & kPageJobOpen) != 0 && (pdev->spoolFlags & kSpoolActive) != 0) {
            // Pages are numbered on from the first: a first page of 5 and a count of 3 replay 5, 6
            // and 7.
            const uint16_t first = sink->firstSpooledPage;
            for (uint16_t n = 0; n < sink->spooledPageCount; ++n)
                result |= ReplaySpooledSheet(pdev, static_cast<uint16_t>(first + n),
                                             kReplayPageBegins, nullptr, kNoSpooledPage, false, -1);
        }
        result |= EndXlJob(pdev);
        // The file is closed only after EndXlJob has written the end of the job into it.
        if (toFile)
            result |= CloseSinkFile(sink);
    }
    result |= CloseIntermediateSpool(pdev);
    return result != 0 ? -1 : 0;
}

} // namespace Qvpf
