// The character-range check of job-control values.
#include "core/jobcontrol/CCheckStringCode.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "core/features/SettingSwitches.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "core/jobcontrol/internal/CodePageText.h"
#include "core/util/DeviceCodes.h"
#include "platform/WinNls.h"

namespace Qvpf {

// Decides whether a job-control text may be sent by comparing it with byte and UTF-16 ranges from
// the device description. Both constructors load all five lists at once and note whether one was
// present but gave no number; the checks then work from these stored lists. IsValid asks the model
// for the code page and the UTF-8 switch, which selects one of two paths: UTF-16 units plus ASCII
// bytes in IsValidUtf8, or a walk over the converted code-page bytes, where a lead and its trail
// are tested as a pair. The model pointer must stay valid for as long as IsValid is called.
CCheckStringCode::CCheckStringCode(IDeviceModelMgr* model, std::string_view feature,
                                   std::string_view option)
    : m_model(model), m_feature(feature), m_option(option)
{
    ReadLists();
}

// The level flag must be set before ReadLists runs, because ReadHexList chooses the feature query
// by it; `m_option` stays empty and is not passed on this path.
CCheckStringCode::CCheckStringCode(IDeviceModelMgr* model, std::string_view feature)
    : m_featureLevel(true), m_model(model), m_feature(feature)
{
    ReadLists();
}

void CCheckStringCode::ReadLists()
{
    // Limits that are named but unreadable must not switch their check off.
    const bool read[] = {
        ReadHexList("*MinMaxSb:", m_minMaxSb),
        ReadHexList("*MinMaxDb:", m_minMaxDb),
        ReadHexList("*MinMaxUnicode:", m_minMaxUnicode),
        ReadHexList("*InhibitCharsSb:", m_inhibitCharsSb),
        ReadHexList("*InhibitCharsDb:", m_inhibitCharsDb),
    };
    // All five reads have already run when the results are joined, so one bad list does not leave
    // the later ones unread.
    m_unreadable = std::find(std::begin(read), std::end(read), false) != std::end(read);
}

bool CCheckStringCode::ReadHexList(const char* attribute, std::vector<uint8_t>& list) const
{
    list.clear();
    std::vector<std::string> texts;
    if (m_model == nullptr)
        return true;
    const HRESULT status = m_featureLevel
                               ? m_model->GetFeatureAttribute(m_feature, attribute, texts)
                               : m_model->GetOptionAttribute(m_feature, m_option, attribute, texts);
    if (status != S_OK)
        return true;
    // As strtoul with base 16: white space and "0x" lead-ins pass; a piece without a number adds
    // nothing, and parsing goes on after the next comma.
    for (const std::string& text : texts) {
        const char* at = text.c_str();
        for (;;) {
            char* end = nullptr;
            // `end` equals `at` when no digits were converted. "20,,7E" gives 0x20 and 0x7E: the
            // second call stops on the comma at once, adds nothing, and the search below finds
            // that same comma.
            const unsigned long number = std::strtoul(at, &end, 16);
            if (end != at)
                list.push_back(static_cast<uint8_t>(number));
            if (*end == '\0')
                break;
            const char* comma = std::strchr(end, ',');
            if (comma == nullptr)
                break;
            at = comma + 1;
        }
    }
    return !list.empty();
}

// An empty range list allows nothing here. When only double-byte ranges are listed, IsValid
// therefore refuses every single byte.
bool CCheckStringCode::IsAllowedSingleByte(uint8_t byte) const
{
    bool inRange = false;
    for (size_t i = 0; i + 1 < m_minMaxSb.size(); i += 2)
        inRange = inRange || (byte >= m_minMaxSb[i] && byte <= m_minMaxSb[i + 1]);
    return inRange && std::find(m_inhibitCharsSb.begin(), m_inhibitCharsSb.end(), byte) ==
                          m_inhibitCharsSb.end();
}

bool CCheckStringCode::IsInDbcsRange(uint8_t lead, uint8_t trail) const
{
    if (m_minMaxDb.size() % 4 != 0)
        return false;
    // Lead and trail are compared as one 16-bit number, not each on its own: with the range
    // 81,40,9F,FC the pair 85 20 becomes 0x8520 and lies between 0x8140 and 0x9FFC.
    const unsigned code = lead * 256u + trail;
    for (size_t i = 0; i < m_minMaxDb.size(); i += 4) {
        const unsigned low = m_minMaxDb[i] * 256u + m_minMaxDb[i + 1];
        const unsigned high = m_minMaxDb[i + 2] * 256u + m_minMaxDb[i + 3];
        if (code >= low && code <= high)
            return true;
    }
    return false;
}

bool CCheckStringCode::IsValid(std::u16string_view value, bool singleByteOnly) const
{
    // Comes before the empty-value test, so even an empty text is refused.
    if (m_unreadable)
        return false;
    const UINT codePage = m_model != nullptr ? GetFeatureSetCodePage(*m_model) : GetACP();
    if (!singleByteOnly && IsPjlUtf8On(m_model))
        return IsValidUtf8(value);
    if (value.empty() || (!singleByteOnly && m_minMaxSb.empty() && m_minMaxDb.empty()))
        return true;
    bool usedDefault = false;
    const std::optional<std::string> bytes =
        ToCodePage(value, codePage, WC_NO_BEST_FIT_CHARS, &usedDefault);
    // The value is not empty here, so having no bytes means the conversion gave nothing to test;
    // only the single-byte check takes that as a refusal.
    if (!bytes || bytes->empty())
        return !singleByteOnly;
    // The replacement character could itself lie inside an allowed range, so the substitution has
    // to be caught before the bytes are looked at.
    if (usedDefault)
        return false;
    for (size_t i = 0; i < bytes->size(); ++i) {
        const auto byte = static_cast<uint8_t>((*bytes)[i]);
        if (singleByteOnly && IsDBCSLeadByteEx(codePage, byte))
            return false;
        // Only the double-byte refusal asked the bytes: without ranges each single byte passes.
        if (m_minMaxSb.empty() && m_minMaxDb.empty())
            continue;
        // A lead byte at the very end has no trail and is tested as a single byte below.
        if (IsDBCSLeadByteEx(codePage, byte) && i + 1 < bytes->size()) {
            const auto trail = static_cast<uint8_t>((*bytes)[i + 1]);
            if (!IsInDbcsRange(byte, trail))
                return false;
            for (size_t k = 0; k + 1 < m_inhibitCharsDb.size(); k += 2)
                if (m_inhibitCharsDb[k] == byte && m_inhibitCharsDb[k + 1] == trail)
                    return false;
            // Skips the trail, which would otherwise be tested again as a character of its own.
            ++i;
            continue;
        }
        if (!IsAllowedSingleByte(byte))
            return false;
    }
    return true;
}

bool CCheckStringCode::IsValidUtf8(std::u16string_view value) const
{
    if (!m_minMaxUnicode.empty() && !value.empty()) {
        if (m_minMaxUnicode.size() % 4 != 0)
            return false;
        // Units are tested one by one, so a character outside the basic plane needs both its
        // surrogates inside a listed range.
        for (const char16_t unit : value) {
            bool inRange = false;
            for (size_t i = 0; i < m_minMaxUnicode.size() && !inRange; i += 4) {
                const unsigned low = m_minMaxUnicode[i] * 256u + m_minMaxUnicode[i + 1];
                const unsigned high = m_minMaxUnicode[i + 2] * 256u + m_minMaxUnicode[i + 3];
                inRange = unit >= low && unit <= high;
            }
            if (!inRange)
                return false;
        }
    }
    if (m_minMaxSb.empty())
        return true;
    const std::optional<std::string> bytes = ToCodePage(value, CP_UTF8, 0, nullptr);
    if (!bytes)
        return true;
    return std::all_of(bytes->begin(), bytes->end(), [this](char c) {
        const auto byte = static_cast<uint8_t>(c);
        // Bytes from 0x80 up belong to multi-byte sequences and pass: "é" becomes C3 A9 and is not
        // tested here, while "A" (0x41) is.
        return byte >= 0x80 || IsAllowedSingleByte(byte);
    });
}

} // namespace Qvpf
