// Helpers of the command-maker tests: the real manager over a description holding only the
// settings a case names (so that every other feature is truly unknown), makers run as the composer
// runs them for a job language and job type, the expected lines in either terminator, and the
// records the makers read: the account record and an application's JobOwnerInfo.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/jobcontrol/CJclCommandMaker.h"
#include "core/jobcontrol/JobInfoBlock.h"
#include "core/manager/CDeviceModelMgr.h"
#include "tests/core/ddm/DdmTestSupport.h"
#include "tests/core/jobcontrol/JobSettingsMgr.h"
#include "tools/sample/SampleRenderDevice.h"

namespace QvTest {

// A feature of the case: a text feature whose current option is `value`, with more lines of its
// block when given (such as "*MinValue: -5").
struct MakerSetting
{
    std::string feature;
    std::string value;
    std::string lines = {};
};
using MakerSettings = std::vector<MakerSetting>;

// The base settings with `more` in place of those of the same feature, the others after them.
MakerSettings With(MakerSettings base, const MakerSettings& more);

// The description of the settings, one text feature each, kept in memory.
std::string SettingsDescription(const MakerSettings& settings);

// The manager as the rendering plug-in loads it, over SettingsDescription and `more`.
class CMakerContext
{
public:
    explicit CMakerContext(const MakerSettings& settings, std::string_view more = {})
        : m_context(SettingsDescription(settings) + std::string(more))
    {}
    [[nodiscard]] bool Ready() const { return m_context.Ready(); }
    Qvpf::IDeviceModelMgr& Manager() { return m_context.Manager(); }

private:
    CDdmContext m_context;
};

// The sample printer's render device over a copy of the samples whose description includes one
// more file, `include`; false with the reason in `error`.
using CSampleDevice = QvSample::CSampleRenderDevice<Qvpf::CDeviceModelMgr>;
[[nodiscard]] bool OpenSampleWith(std::string_view include, CSampleDevice& device,
                                  std::string& error);

// One maker's text, run as the composer runs it.
template <class Maker>
std::string RunMaker(Qvpf::IDeviceModelMgr& manager, const Qvpf::JobInfoBlock& record,
                     int32_t pdlKind, int32_t* sheetCount = nullptr)
{
    Maker maker(&manager, &record);
    return maker.RunWithSheetCount(Qvpf::kJclModePjl, pdlKind, sheetCount);
}

// The makers' texts, each maker run on its own in the order given, over the record.
template <class... Makers>
std::string RunMakers(Qvpf::IDeviceModelMgr& manager, const Qvpf::JobInfoBlock& record,
                      int32_t pdlKind = Qvpf::kPdlPclXl, int32_t* sheetCount = nullptr)
{
    std::string out;
    ((out += RunMaker<Makers>(manager, record, pdlKind, sheetCount)), ...);
    return out;
}

// The same over a fresh record holding only the job type text (none when empty).
template <class... Makers>
std::string RunMakers(Qvpf::IDeviceModelMgr& manager, int32_t pdlKind, std::string_view jobType,
                      int32_t* sheetCount = nullptr)
{
    Qvpf::JobInfoBlock record;
    if (!jobType.empty()) {
        EXPECT_TRUE(record.SetText(Qvpf::JobInfoId::kJobType, std::string(jobType)));
    }
    return RunMakers<Makers...>(manager, record, pdlKind, sheetCount);
}

// One case of a maker family: the job language and job type, the settings, and the lines the
// family writes, with "\n" for the terminator.
struct MakerCase
{
    int32_t pdl;
    const char* job;
    MakerSettings settings;
    std::string lines;
};
// The family's makers run in order for a language and job type text.
using MakerFamily = std::string (*)(Qvpf::IDeviceModelMgr& manager, int32_t pdlKind,
                                    std::string_view jobType);
// Runs the family over each case's own manager and compares its text in the case's terminator.
void ExpectFamilyLines(std::span<const MakerCase> cases, MakerFamily family);

// Lines written with "\n", in the job language's terminator.
std::string InTerminator(std::string_view lines, int32_t pdlKind);

// "@PJL SET JOBATTR=\"@key=value\"\n" and "@PJL SET key=value\n", for the tables.
std::string OwnKey(std::string_view key, std::string_view value);
std::string SetLine(std::string_view key, std::string_view value);

// Runs the makers for PCL XL and PostScript and compares with `lines` in each terminator.
template <class... Makers>
void ExpectLines(Qvpf::IDeviceModelMgr& manager, const Qvpf::JobInfoBlock& record,
                 std::string_view lines)
{
    EXPECT_EQ(RunMakers<Makers...>(manager, record, Qvpf::kPdlPclXl), lines);
    EXPECT_EQ(RunMakers<Makers...>(manager, record, Qvpf::kPdlPostScript),
              InTerminator(lines, Qvpf::kPdlPostScript));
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
