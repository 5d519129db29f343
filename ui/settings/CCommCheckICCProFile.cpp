// The colour-profile file check: length limit, then the ICC header's signature, colour spaces
// and device class.
#include "ui/settings/CCommCheckICCProFile.h"

#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "core/interfaces/IDeviceModelMgr.h"
#include "core/util/CQvFile.h"
#include "core/util/FileHelpers.h"
#include "core/util/TextConvert.h"

namespace Qvpf {

namespace {

constexpr size_t kHeaderSize = 132;
// Byte offsets of the four-character fields of the header.
constexpr size_t kDeviceClassAt = 12;
constexpr size_t kColourSpaceAt = 16;
constexpr size_t kConnectionSpaceAt = 20;
constexpr size_t kSignatureAt = 36;

// Devices and pipes of the "\\.\" namespace are never profiles, and opening one may wait.
bool IsDevicePath(std::u16string_view path)
{
    return path.size() >= 4 && path[0] == u'\\' && path[1] == u'\\' && path[2] == u'.' &&
           path[3] == u'\\';
}

// The longest path the feature allows in UTF-8 bytes; -1 when it names no limit.
int64_t LengthLimit(IDeviceModelMgr& manager, const std::string& feature)
{
    std::vector<std::string> values;
    if (manager.GetFeatureAttribute(feature, "*MaxLength:", values) != S_OK || values.empty())
        return -1;
    return std::strtol(values.front().c_str(), nullptr, 10);
}

bool FieldIs(const std::array<std::byte, kHeaderSize>& header, size_t at, const char (&tag)[5])
{
    return std::memcmp(header.data() + at, tag, 4) == 0;
}

} // namespace

bool CCommCheckICCProFile::CheckColorProfileFile()
{
    // A feature without a limit cannot vouch for any path.
    const int64_t limit = LengthLimit(m_manager, m_feature);
    const size_t length = WideToUtf8(m_path).size();
    if (limit < 0 || length < 1 || static_cast<uint64_t>(limit) < length) {
        m_result = kBadLength;
        return false;
    }

    m_result = kNotRead;
    CQvFile file;
    if (IsDevicePath(m_path) || !IsPlainFilePath(m_path) ||
        !file.Open(m_path, CQvFile::kModeRead)) {
        m_result = kCannotOpen;
        return false;
    }

    std::array<std::byte, kHeaderSize> header{};
    size_t filled = 0;
    while (filled < header.size()) {
        const uint32_t done = file.Read(std::span(header).subspan(filled));
        if (done == 0)
            break;
        filled += done;
    }
    if (filled < header.size()) {
        m_result = kShortHeader;
        return false;
    }

    if (FieldIs(header, kSignatureAt, "acsp")) {
        m_result = kAcsp;
    } else if (FieldIs(header, kSignatureAt, "nicc")) {
        m_result = kNicc;
    } else {
        m_result = kBadSignature;
        return false;
    }
    // In this order: colour space, connection space, device class.
    if (!FieldIs(header, kColourSpaceAt, "RGB ")) {
        m_result = kNotRgbDisplay;
        return false;
    }
    if (!FieldIs(header, kConnectionSpaceAt, "XYZ ") &&
        !FieldIs(header, kConnectionSpaceAt, "Lab ")) {
        m_result = kBadPcs;
        return false;
    }
    if (!FieldIs(header, kDeviceClassAt, "mntr") && !FieldIs(header, kDeviceClassAt, "scnr")) {
        m_result = kNotRgbDisplay;
        return false;
    }
    return true;
}

} // namespace Qvpf
