// The check of a colour-profile file typed or browsed for: its path fits the feature's length
// limit and its header describes an RGB monitor or scanner profile.
#pragma once

#include <cstdint>
#include <string>

namespace Qvpf {

class IDeviceModelMgr;

// Built on the stack for one check; the feature, path and manager are the caller's and must
// outlive it.
class CCommCheckICCProFile
{
public:
    // Result codes of the last check.
    static constexpr int32_t kAcsp = 1;           // accepted, signature "acsp"
    static constexpr int32_t kNicc = 2;           // accepted, signature "nicc"
    static constexpr int32_t kNotRead = 0;        // length accepted, file not yet read
    static constexpr int32_t kCannotOpen = -2;    // no plain file that can be opened for reading
    static constexpr int32_t kShortHeader = -3;   // fewer than 132 header bytes
    static constexpr int32_t kBadSignature = -5;  // neither "acsp" nor "nicc"
    static constexpr int32_t kNotRgbDisplay = -6; // not "RGB ", or class not "mntr" or "scnr"
    static constexpr int32_t kBadPcs = -7;        // connection space neither "XYZ " nor "Lab "
    static constexpr int32_t kBadLength = -10; // path empty, too long, or the feature has no limit

    CCommCheckICCProFile(const std::string& feature, const std::u16string& path,
                         IDeviceModelMgr& manager)
        : m_feature(feature), m_path(path), m_manager(manager)
    {}

    // True when the file is accepted; the code is left in Result().
    [[nodiscard]] bool CheckColorProfileFile();
    [[nodiscard]] int32_t Result() const { return m_result; }

private:
    const std::string& m_feature;
    const std::u16string& m_path;
    IDeviceModelMgr& m_manager;
    int32_t m_result = kNotRead;
};

} // namespace Qvpf
