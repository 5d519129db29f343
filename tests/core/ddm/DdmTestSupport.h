// Helpers of the data-item tests: fixture descriptions written feature by feature, and a real
// manager with adapters loaded over them (or over the sample printer) on the Unidrv core.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ddm/CDeviceModelMgrDdm.h"
#include "tests/core/model/ModelTestSupport.h"

namespace QvTest {

// "Name" or "Name=number": an option and its `*DdmMap:` number.
using OptionList = std::vector<std::string>;

// A pick-one feature kept in memory, defaulting to its first option; `attributes` are extra
// lines of its block such as "*DdmMap: 331".
std::string PickOneFeature(std::string_view keyword, const OptionList& options,
                           std::string_view attributes = {});
// A feature of another input type kept in memory, with its whole block's lines.
std::string PlainFeature(std::string_view keyword, std::string_view lines);

// A copy of the sample printer's files in the machine's folder `folder`, with `items` appended to
// its data-item features and each (text, replacement) pair applied once, where the text first
// appears among its description files.
std::filesystem::path
SamplesWith(std::u16string_view folder, std::string_view items,
            const std::vector<std::pair<std::string, std::string>>& replacements = {});

inline constexpr std::string_view kTestGpd = "*GPDSpecVersion: \"1.0\"\r\n"
                                             "*Feature: Core\r\n{\r\n    *DefaultOption: X\r\n"
                                             "    *Option: X\r\n    {\r\n    }\r\n}\r\n";

// The manager as the rendering plug-in loads it (store kind 4) over a fixture description (with
// the model id given), or over the sample printer.
class CDdmContext
{
public:
    explicit CDdmContext(std::string_view description, std::string_view modelId = "0x7C5");
    explicit CDdmContext(QvSample::ESampleCore core,
                         const std::filesystem::path& samples = QvSample::DefaultSamplesDir());

    [[nodiscard]] bool Ready() const { return m_ready; }
    Qvpf::CDeviceModelMgrDdm& Manager() { return m_manager; }
    CModelContext& Context() { return *m_context; }

    // Through the item operations on the manager's own settings; none when they fail.
    std::optional<int32_t> Get(Qvpf::DdmItemId item);
    HRESULT Set(Qvpf::DdmItemId item, int32_t value);
    std::optional<std::u16string> Text(Qvpf::DdmItemId item);
    // The ANSI text with its own length.
    HRESULT SetText(Qvpf::DdmItemId item, const std::string& text);
    std::string Option(const char* feature);
    void Select(const char* feature, const char* option);
    std::vector<int32_t> Values(Qvpf::DdmItemId item);
    // The class of the adapter serving the item; "-" for none.
    std::string ServedBy(Qvpf::DdmItemId item);

private:
    void Load();

    std::unique_ptr<CModelContext> m_context;
    Qvpf::CDeviceModelMgrDdm m_manager;
    bool m_ready = false;
};

} // namespace QvTest
