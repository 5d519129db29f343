// Helpers of the data-item tests.
#include "tests/core/ddm/DdmTestSupport.h"

#include <fstream>
#include <functional>
#include <iterator>

#include "core/description/CDXDSingleton.h"
#include "core/model/CForm.h"
#include "tests/support/TestFiles.h"
#include "platform/WinReg.h"

namespace QvTest {

namespace {

// Prepares inputs for the data-item tests and runs a manager over them. The text functions compose
// feature blocks or edit a copy of the sample files; a CDdmContext turns either kind of input into
// a model context, and Load hands that context's devmode, description, core helper and printer to
// the manager. The item accessors then pass through to this manager. They do not look at m_ready,
// which Load sets as its last step, so a test has to check Ready() before it uses them.
void EditFile(const std::filesystem::path& file, const std::function<void(std::string&)>& edit)
{
    // Binary mode on both streams keeps CR LF pairs as they are. The input is closed before the
    // same path is opened again and truncated.
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    edit(text);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

std::string WithCrLf(const std::string& text)
{
    // Expects bare LF line ends: a CR goes in front of every LF without a look at the character
    // before it, so "a\r\n" would become "a\r\r\n".
    std::string converted;
    for (const char c : text) {
        if (c == '\n')
            converted += '\r';
        converted += c;
    }
    return converted;
}

} // namespace

std::filesystem::path
SamplesWith(std::u16string_view folder, std::string_view items,
            const std::vector<std::pair<std::string, std::string>>& replacements)
{
    // The folder's own path: HostPath makes the parents of the path it is given.
    const std::filesystem::path copy =
        HostPath(u"C:\\" + std::u16string(folder) + u"\\x").parent_path();
    // Overwriting puts the original sample files back when a folder is used twice, so appended
    // items and replacements do not pile up. Files that exist only in the copy stay.
    std::filesystem::copy(QvSample::DefaultSamplesDir(), copy,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    // The items go in before the replacements run, so a replacement can also match text inside
    // them.
    EditFile(copy / "QVVantorC7_Items.dxdi", [&](std::string& text) { text += items; });
    for (const auto& replacement : replacements) {
        const std::string& from = replacement.first;
        const std::string& to = replacement.second;
        // Shared by all files of the copy, so one pair changes one place in one file. The
        // directory is walked in no specified order: a text meant for a certain file must be long
        // enough to occur in that file alone.
        bool found = false;
        for (const auto& entry : std::filesystem::directory_iterator(copy)) {
            const std::string extension = entry.path().extension().string();
            if (extension != ".dxd" && extension != ".dxdi")
                continue;
            EditFile(entry.path(), [&](std::string& text) {
                // Some description files end their lines with CR LF.
                const bool crlf = text.find("\r\n") != std::string::npos;
                // Callers write both texts with LF. In a CR LF file "a\nb" is searched for as
                // "a\r\nb", and the replacement is converted likewise, so the file keeps one kind
                // of line end.
                const std::string lookedFor = crlf ? WithCrLf(from) : from;
                const size_t at = text.find(lookedFor);
                if (at != std::string::npos && !found) {
                    text.replace(at, lookedFor.size(), crlf ? WithCrLf(to) : to);
                    found = true;
                }
            });
        }
        // A text found nowhere fails the test, which would otherwise run on unchanged samples
        // without notice.
        EXPECT_TRUE(found) << from;
    }
    return copy;
}

// Numbers the options from 1 in list order. {"A=5", "B"} gives the default A, then A with value 1
// and map number 5, then B with value 2 and no map line.
std::string PickOneFeature(std::string_view keyword, const OptionList& options,
                           std::string_view attributes)
{
    std::string text = "*Feature: " + std::string(keyword) + "\n{\n*OEMDataType: TEMPORARY\n" +
                       "*DataType: BYTE\n*InputType: PickOne\n" + std::string(attributes);
    // Without this line end the last attribute would run into the *DefaultOption line.
    if (!attributes.empty() && attributes.back() != '\n')
        text += "\n";
    int value = 1;
    for (const std::string& option : options) {
        const size_t equals = option.find('=');
        // Without '=' the position is npos, and substr(0, npos) returns the whole string as the
        // name.
        const std::string name = option.substr(0, equals);
        // The value is still 1 in the first pass alone, since the *Option line below increments
        // it; an empty list gets no default.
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
    // Adds the line end after the block's lines itself, so the caller leaves it off the last one.
    return "*Feature: " + std::string(keyword) + "\n{\n*OEMDataType: TEMPORARY\n" +
           std::string(lines) + "\n}\n";
}

// The model id becomes the first line of the description, as in "*ModelID: 0x7C5"; an empty id
// leaves the line out, which gives a description without a model.
CDdmContext::CDdmContext(std::string_view description, std::string_view modelId)
    : m_context(std::make_unique<CModelContext>(
          QvEmu::EPrintCoreKind::Unidrv,
          (modelId.empty() ? std::string() : "*ModelID: " + std::string(modelId) + "\n") +
              std::string(description),
          kTestGpd))
{
    Load();
}

CDdmContext::CDdmContext(QvSample::ESampleCore core, const std::filesystem::path& samples)
    : m_context(std::make_unique<CModelContext>(core, samples))
{
    Load();
    // The process's forms manager still lists the forms of earlier tests' machines; this
    // machine's user has an empty local-forms key, which the refresh reads as no forms.
    if (!m_ready)
        return;
    // RegCreateKeyExW opens the key if it exists and creates it otherwise, so this also works when
    // the same user's key is already there.
    const std::u16string localForms =
        Qvpf::GetDriverRegistryKey(m_context->Printer()) + u"\\CustomForms";
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, localForms.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    Qvpf::CForm* forms = Qvpf::CForm::GetInstance(&m_manager);
    EXPECT_TRUE(forms != nullptr && forms->RefreshAll());
}

void CDdmContext::Load()
{
    // Records no failure here; the caller learns of it from Ready().
    if (!m_context->Ready())
        return;
    // The manager receives addresses that belong to m_context. Since m_context is declared before
    // m_manager, it is destroyed after it, and that order has to stay.
    m_manager.SetPublicDevmode(m_context->Devmode());
    m_manager.SetPrivateDevmode(m_context->PrivatePart());
    m_manager.SetDeviceDescription(&m_context->Description());
    if (m_context->IsUnidrv())
        m_manager.SetCoreHelperUni(m_context->HelperUni());
    else
        m_manager.SetCoreHelperPS(m_context->HelperPS());
    m_manager.SetPrinter(m_context->Printer());
    // A success code other than S_OK counts as a failure too.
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

// Returns a copy, so a test can keep the text while later calls change the manager's settings. A
// null text counts as none even with S_OK.
std::optional<std::u16string> CDdmContext::Text(Qvpf::DdmItemId item)
{
    const WCHAR* text = nullptr;
    if (m_manager.GetDdmItemStringPtr(nullptr, 0, item, &text) != S_OK || text == nullptr)
        return std::nullopt;
    return std::u16string(text);
}

HRESULT CDdmContext::SetText(Qvpf::DdmItemId item, const std::string& text)
{
    // The length leaves out the terminating NUL.
    return m_manager.SetDdmItemString(nullptr, 0, item, text.c_str(),
                                      static_cast<DWORD>(text.size()));
}

std::string CDdmContext::Option(const char* feature)
{
    std::string option;
    return m_manager.GetCurrentOptionString(feature, option) == S_OK ? option : "<none>";
}

void CDdmContext::Select(const char* feature, const char* option)
{
    // ASSERT_EQ returns from this helper alone: the failure is recorded, but the calling test goes
    // on.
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
