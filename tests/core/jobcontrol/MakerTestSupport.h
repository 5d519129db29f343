// Running command makers as the composer runs them, the expected lines in either terminator, and
// the records the makers read: the account record and an application's JobOwnerInfo.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/jobcontrol/CJclCommandMaker.h"
#include "core/jobcontrol/JobInfoBlock.h"
#include "tests/core/jobcontrol/JobSettingsMgr.h"

namespace QvTest {

// One maker's text, run as the composer runs it.
template <class Maker>
std::string RunMaker(CJobSettingsMgr& settings, const Qvpf::JobInfoBlock& record, int32_t pdlKind)
{
    Maker maker(&settings, &record);
    return maker.Run(Qvpf::kJclModePjl, pdlKind);
}

// The makers' texts one after the other, each run with the PDL kind.
template <class... Makers>
std::string RunMakers(CJobSettingsMgr& settings, const Qvpf::JobInfoBlock& record,
                      int32_t pdlKind = Qvpf::kPdlPclXl)
{
    std::string out;
    ((out += RunMaker<Makers>(settings, record, pdlKind)), ...);
    return out;
}

// Lines written with "\n" as PostScript ends them.
inline std::string WithCrLf(std::string_view lines)
{
    std::string out;
    for (const char c : lines) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Runs the makers for PCL XL and PostScript and compares with `lines` in each terminator.
template <class... Makers>
void ExpectLines(CJobSettingsMgr& settings, const Qvpf::JobInfoBlock& record,
                 std::string_view lines)
{
    EXPECT_EQ(RunMakers<Makers...>(settings, record, Qvpf::kPdlPclXl), lines);
    EXPECT_EQ(RunMakers<Makers...>(settings, record, Qvpf::kPdlPostScript), WithCrLf(lines));
}

// An account record (entry 16) of UTF-16 fields at their offsets.
class CAccountRecord
{
public:
    CAccountRecord& Flags(uint32_t flags)
    {
        std::memcpy(m_bytes.data(), &flags, 4);
        return *this;
    }
    CAccountRecord& Field(size_t offset, std::u16string_view text)
    {
        for (size_t i = 0; i < text.size(); ++i) {
            m_bytes[offset + 2 * i] = static_cast<BYTE>(text[i]);
            m_bytes[offset + 2 * i + 1] = static_cast<BYTE>(text[i] >> 8);
        }
        return *this;
    }
    void StoreInto(Qvpf::JobInfoBlock& record) const
    {
        ASSERT_TRUE(record.SetBytes(Qvpf::JobInfoId::kAccountRecord, m_bytes));
    }

private:
    std::vector<BYTE> m_bytes = std::vector<BYTE>(Qvpf::kAccountRecordSize, 0);
};

// A JobOwnerInfo record as an application sends it: flags and the six texts, then the document.
inline std::vector<BYTE> JobOwnerInfo(uint16_t flags, const std::vector<std::string>& texts,
                                      std::string_view document = {})
{
    std::vector<BYTE> info(Qvpf::kJobOwnerInfoSize, 0);
    std::memcpy(info.data(), &flags, 2);
    for (size_t i = 0; i < texts.size() && i < 6; ++i)
        std::copy_n(texts[i].begin(), std::min(texts[i].size(), Qvpf::kJobOwnerInfoTextSize - 1),
                    info.begin() + Qvpf::kJobOwnerInfoTextOffsets[i]);
    std::copy_n(document.begin(),
                std::min(document.size(), info.size() - Qvpf::kJobOwnerInfoDocumentOffset - 1),
                info.begin() + Qvpf::kJobOwnerInfoDocumentOffset);
    return info;
}

} // namespace QvTest
