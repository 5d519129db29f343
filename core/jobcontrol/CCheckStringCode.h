// The character-range check of one free-text job-control value: the single-byte, double-byte and
// UTF-16 ranges and the forbidden characters the device description lists for its option.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Qvpf {

class IDeviceModelMgr;

// Built for one check and dropped after it; the manager is not owned.
class CCheckStringCode
{
public:
    // Reads "*MinMaxSb:", "*MinMaxDb:", "*MinMaxUnicode:", "*InhibitCharsSb:" and
    // "*InhibitCharsDb:" of the option as comma-separated hexadecimal byte lists; a missing
    // attribute leaves its list empty. One the description names but that gives no number
    // makes the check refuse every value.
    CCheckStringCode(IDeviceModelMgr* model, std::string_view feature, std::string_view option);
    // The same lists from the feature's own attributes, for a text entry of the user interface.
    CCheckStringCode(IDeviceModelMgr* model, std::string_view feature);
    virtual ~CCheckStringCode() = default;

    // True when every character is allowed; false for any value when a named list could not be
    // read. UTF-8 headers check UTF-16 units and ASCII bytes;
    // otherwise the value in the feature set's code page (without best fit: a character without a
    // form is refused) byte by byte. Without single- and double-byte ranges every value passes.
    // `singleByteOnly` checks in the code page whatever the header, and refuses every
    // double-byte character whatever the ranges allow.
    [[nodiscard]] bool IsValid(std::u16string_view value, bool singleByteOnly = false) const;

private:
    [[nodiscard]] bool IsValidUtf8(std::u16string_view value) const;
    [[nodiscard]] bool IsInDbcsRange(uint8_t lead, uint8_t trail) const;
    [[nodiscard]] bool IsAllowedSingleByte(uint8_t byte) const;
    // False when the description answers for the attribute but no number could be read from it.
    [[nodiscard]] bool ReadHexList(const char* attribute, std::vector<uint8_t>& list) const;

    std::vector<uint8_t> m_minMaxSb;       // pairs low, high
    std::vector<uint8_t> m_inhibitCharsSb; // single bytes
    std::vector<uint8_t> m_minMaxDb;       // low lead, low trail, high lead, high trail
    std::vector<uint8_t> m_minMaxUnicode;  // low high byte, low low byte, high high, high low
    std::vector<uint8_t> m_inhibitCharsDb; // pairs lead, trail
    void ReadLists();

    bool m_unreadable = false;
    bool m_featureLevel = false;
    IDeviceModelMgr* m_model;
    std::string m_feature;
    std::string m_option;
};

} // namespace Qvpf
