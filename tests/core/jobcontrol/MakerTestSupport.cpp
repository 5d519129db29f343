// Helpers of the command-maker tests.
#include "tests/core/jobcontrol/MakerTestSupport.h"

#include <algorithm>
#include <filesystem>

#include "tests/support/SampleWithInclude.h"
#include "tests/support/TestFiles.h"

namespace QvTest {

// Works on its own copy of the base, so the caller's list stays unchanged. A match replaces the
// whole setting, its extra lines included. If a feature stands twice in `more`, the later one
// wins, as the search also covers what was just added.
MakerSettings With(MakerSettings base, const MakerSettings& more)
{
    for (const MakerSetting& setting : more) {
        const auto same = std::find_if(base.begin(), base.end(), [&](const MakerSetting& known) {
            return known.feature == setting.feature;
        });
        if (same != base.end())
            *same = setting;
        else
            base.push_back(setting);
    }
    return base;
}

std::string SettingsDescription(const MakerSettings& settings)
{
    std::string text;
    for (const MakerSetting& setting : settings) {
        // The value goes between the quotes as it is, so a value containing a quote would end the
        // option early.
        std::string lines =
            "*DataType: STR(64)\n*InputType: Text\n*DefaultOption: \"" + setting.value + "\"";
        if (!setting.lines.empty())
            lines += "\n" + setting.lines;
        text += PlainFeature(setting.feature, lines);
    }
    return text;
}

bool OpenSampleWith(std::string_view include, CSampleDevice& device, std::string& error)
{
    const std::filesystem::path samples =
        SampleWithInclude(QvTest::HostPath(u"C:\\SampleWith\\samples"), include);
    return QvSample::OpenSampleRenderDevice(device, error, samples);
}

void ExpectFamilyLines(std::span<const MakerCase> cases, MakerFamily family)
{
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        // Each case gets its own manager, so a feature named by one case stays unknown to the
        // next. If one is not ready, the ASSERT leaves this function and the remaining cases do
        // not run.
        CMakerContext context(cases[i].settings);
        ASSERT_TRUE(context.Ready());
        EXPECT_EQ(family(context.Manager(), cases[i].pdl, cases[i].job),
                  InTerminator(cases[i].lines, cases[i].pdl));
    }
}

// Only PostScript changes the text. The input must use a bare "\n", since an existing "\r\n" would
// come out as "\r\r\n".
std::string InTerminator(std::string_view lines, int32_t pdlKind)
{
    if (pdlKind != Qvpf::kPdlPostScript)
        return std::string(lines);
    std::string text;
    for (const char c : lines) {
        if (c == '\n')
            text += '\r';
        text += c;
    }
    return text;
}

std::string OwnKey(std::string_view key, std::string_view value)
{
    return "@PJL SET JOBATTR=\"@" + std::string(key) + "=" + std::string(value) + "\"\n";
}

std::string SetLine(std::string_view key, std::string_view value)
{
    return "@PJL SET " + std::string(key) + "=" + std::string(value) + "\n";
}

} // namespace QvTest
