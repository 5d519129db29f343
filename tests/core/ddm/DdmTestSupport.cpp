// Helpers of the data-item tests.
#include "tests/core/ddm/DdmTestSupport.h"

namespace QvTest {

std::string PickOneFeature(std::string_view keyword, const OptionList& options,
                           std::string_view attributes)
{
    std::string text = "*Feature: " + std::string(keyword) + "\n{\n*OEMDataType: TEMPORARY\n" +
                       "*DataType: BYTE\n*InputType: PickOne\n" + std::string(attributes);
    if (!attributes.empty() && attributes.back() != '\n')
        text += "\n";
    int value = 1;
    for (const std::string& option : options) {
        const size_t equals = option.find('=');
        const std::string name = option.substr(0, equals);
        if (value == 1)
            text += "*DefaultOption: " + name + "\n";
        text += "*Option: " + name + "\n{\n*Value: " + std::to_string(value++) + "\n";
        if (equals != std::string::npos)
            text += "*DdmMap: " + option.substr(equals + 1) + "\n";
        text += "}\n";
    }
    return text + "}\n";
}

std::string PlainFeature(std::string_view keyword, std::string_view lines)
{
    return "*Feature: " + std::string(keyword) + "\n{\n*OEMDataType: TEMPORARY\n" +
           std::string(lines) + "\n}\n";
}

CDdmContext::CDdmContext(std::string_view description)
    : m_context(std::make_unique<CModelContext>(
          QvEmu::EPrintCoreKind::Unidrv, "*ModelID: 0x7C5\n" + std::string(description), kTestGpd))
{
    Load();
}

CDdmContext::CDdmContext(QvSample::ESampleCore core)
    : m_context(std::make_unique<CModelContext>(core))
{
    Load();
}

void CDdmContext::Load()
{
    if (!m_context->Ready())
        return;
    m_manager.SetPublicDevmode(m_context->Devmode());
    m_manager.SetPrivateDevmode(m_context->PrivatePart());
    m_manager.SetDeviceDescription(&m_context->Description());
    if (m_context->IsUnidrv())
        m_manager.SetCoreHelperUni(m_context->HelperUni());
    else
        m_manager.SetCoreHelperPS(m_context->HelperPS());
    m_manager.SetPrinter(m_context->Printer());
    if (m_manager.Initialize(Qvpf::kInitModeRender) != S_OK) {
        ADD_FAILURE() << "the manager does not initialise";
        return;
    }
    m_manager.LoadSettings(m_context->Printer(), 4, false, false);
    m_ready = true;
}

std::optional<int32_t> CDdmContext::Get(Qvpf::DdmItemId item)
{
    int32_t value = 0;
    if (m_manager.GetDdmItemInt(nullptr, 0, item, &value) != S_OK)
        return std::nullopt;
    return value;
}

HRESULT CDdmContext::Set(Qvpf::DdmItemId item, int32_t value)
{
    return m_manager.SetDdmItemInt(nullptr, 0, item, value);
}

std::string CDdmContext::Option(const char* feature)
{
    std::string option;
    return m_manager.GetCurrentOptionString(feature, option) == S_OK ? option : "<none>";
}

void CDdmContext::Select(const char* feature, const char* option)
{
    ASSERT_EQ(m_manager.SetCurrentOptionString(feature, option), S_OK) << feature << "=" << option;
}

std::vector<int32_t> CDdmContext::Values(Qvpf::DdmItemId item)
{
    std::vector<int32_t> values;
    (void)m_manager.GetDdmItemValues(item, values);
    return values;
}

std::string CDdmContext::ServedBy(Qvpf::DdmItemId item)
{
    const Qvpf::CDdmAdapter* adapter = m_manager.FindDdmAdapter(item);
    return adapter != nullptr ? std::string(adapter->ClassName()) : "-";
}

} // namespace QvTest
