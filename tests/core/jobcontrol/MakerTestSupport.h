// Helpers of the command-maker tests: the real manager over a description holding only the
// settings a case names (so that every other feature is truly unknown), the makers of a family
// run in order for a job language and job type, and the expected lines in either terminator.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/jobcontrol/CJclCommandMaker.h"
#include "core/jobcontrol/JobInfoBlock.h"
#include "core/manager/CDeviceModelMgr.h"
#include "tests/core/ddm/DdmTestSupport.h"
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

// The makers' texts, each maker run on its own in the order given, for the job language and the
// job type text of the record (none when empty).
template <class... Makers>
std::string RunMakers(Qvpf::IDeviceModelMgr& manager, int32_t pdlKind, std::string_view jobType,
                      int32_t* sheetCount = nullptr)
{
    Qvpf::JobInfoBlock record;
    if (!jobType.empty()) {
        EXPECT_TRUE(record.SetText(Qvpf::JobInfoId::kJobType, std::string(jobType)));
    }
    std::string out;
    ((out += Makers(&manager, &record).RunWithSheetCount(Qvpf::kJclModePjl, pdlKind, sheetCount)),
     ...);
    return out;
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

} // namespace QvTest
