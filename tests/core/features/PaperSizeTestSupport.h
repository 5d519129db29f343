// A device model manager with its paper-size feature over the real models, a printer of its own
// for the forms database, and a forms manager of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/features/CFeature_PaperSize_PS.h"
#include "core/features/CFeature_PaperSize_Uni.h"
#include "core/manager/CDeviceModelMgr.h"
#include "core/model/CForm.h"
#include "core/util/TextConvert.h"
#include "platform/WinSpool.h"
#include "tests/core/model/ModelTestSupport.h"

namespace QvTest {

// The variant with the forms manager and, per option, the display names the test gives.
template <class Variant>
class CPaperUnderTest : public Variant
{
public:
    using Variant::Variant;

    Qvpf::CForm* forms = nullptr;
    // option -> language -> name; an option listed here has no other names.
    std::map<std::string, std::map<LANGID, std::u16string>> names;

    bool GetSizeDisplayName(const char* option, std::u16string& name, LANGID language) override
    {
        const auto found = names.find(option != nullptr ? option : "");
        if (found == names.end())
            return Variant::GetSizeDisplayName(option, name, language);
        const auto text = found->second.find(language);
        if (text == found->second.end())
            return false;
        name = text->second;
        return true;
    }

protected:
    Qvpf::CForm* GetFormsManager() override { return forms; }
};

// Builds the paper-size feature of the test; margin-entry features stay plain description
// features so that the test sets their values directly.
class CPaperMgr : public Qvpf::CDeviceModelMgr
{
public:
    Qvpf::CFeature_PaperSize* Paper() const
    {
        return dynamic_cast<Qvpf::CFeature_PaperSize*>(FindFeature("PaperSize"));
    }

protected:
    std::unique_ptr<Qvpf::CFeature> CreateFeature(const char* keyword,
                                                  const Qvpf::DxdNodeRef& entry) override
    {
        if (std::strcmp(keyword, "PaperSize") == 0) {
            if (Container().IsUnidrvCore())
                return std::make_unique<CPaperUnderTest<Qvpf::CFeature_PaperSize_Uni>>(
                    this, &Container(), keyword, entry);
            return std::make_unique<CPaperUnderTest<Qvpf::CFeature_PaperSize_PS>>(
                this, &Container(), keyword, entry);
        }
        if (std::string_view(keyword).starts_with("MarginsEntry"))
            return std::make_unique<Qvpf::CFeature_PlugIn>(this, &Container(), keyword, entry,
                                                           false);
        return Qvpf::CDeviceModelMgr::CreateFeature(keyword, entry);
    }
};

// The user interface's set-up (init mode 1, settings of store kind 4) over the context. Over
// description texts the sample printer of the core is installed for its handle only.
class CPaperContext
{
public:
    explicit CPaperContext(QvSample::ESampleCore core) : m_context(core)
    {
        Start(m_context.Printer());
    }
    CPaperContext(QvEmu::EPrintCoreKind kind, std::string_view description,
                  std::string_view coreDescription)
        : m_context(kind, description, coreDescription)
    {
        const QvSample::ESampleCore core = kind == QvEmu::EPrintCoreKind::Unidrv
                                               ? QvSample::ESampleCore::Unidrv
                                               : QvSample::ESampleCore::PostScript;
        if (QvSample::InstallSamplePrinter(QvSample::DefaultSamplesDir(),
                                           QvSample::DefaultModulesDir(), core) != ERROR_SUCCESS) {
            ADD_FAILURE() << "the sample printer does not install";
            return;
        }
        std::u16string name(QvSample::PrinterNameOf(core));
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        if (!OpenPrinterW(name.data(), &m_ownPrinter, &defaults)) {
            ADD_FAILURE() << "the sample printer does not open";
            return;
        }
        Start(m_ownPrinter);
    }
    ~CPaperContext()
    {
        if (m_ownPrinter != nullptr)
            ClosePrinter(m_ownPrinter);
    }
    CPaperContext(const CPaperContext&) = delete;
    CPaperContext& operator=(const CPaperContext&) = delete;

    [[nodiscard]] bool Ready() const { return m_ready; }
    CPaperMgr& Manager() { return m_manager; }
    CModelContext& Context() { return m_context; }
    HANDLE Printer() const { return m_printer; }
    Qvpf::CFeature_PaperSize& Paper() { return *m_manager.Paper(); }
    Qvpf::CForm& Forms() { return m_forms; }

    // The test's display names for the options; set before the size list is first built.
    void SetNames(std::map<std::string, std::map<LANGID, std::u16string>> names)
    {
        if (auto* uni = dynamic_cast<CPaperUnderTest<Qvpf::CFeature_PaperSize_Uni>*>(&Paper()))
            uni->names = std::move(names);
        else if (auto* ps = dynamic_cast<CPaperUnderTest<Qvpf::CFeature_PaperSize_PS>*>(&Paper()))
            ps->names = std::move(names);
    }

    // Binds the test's forms manager, after the size list is built so that the common store can
    // tell the description's sizes from custom forms.
    void UseForms()
    {
        const char* const* names = nullptr;
        DWORD count = 0;
        (void)Paper().GetOptions(&names, &count, 1);
        ASSERT_TRUE(m_forms.Initialize(&m_manager));
        if (auto* uni = dynamic_cast<CPaperUnderTest<Qvpf::CFeature_PaperSize_Uni>*>(&Paper()))
            uni->forms = &m_forms;
        else if (auto* ps = dynamic_cast<CPaperUnderTest<Qvpf::CFeature_PaperSize_PS>*>(&Paper()))
            ps->forms = &m_forms;
    }

    // A user form in the spooler's forms database; micrometres.
    void AddSpoolerForm(const std::u16string& name, int32_t width, int32_t length)
    {
        std::u16string copy = name;
        FORM_INFO_1W info{FORM_USER, copy.data(), {width, length}, {0, 0, width, length}};
        ASSERT_TRUE(AddFormW(m_printer, 1, reinterpret_cast<LPBYTE>(&info)));
    }

    std::vector<std::string> Options(DWORD selector)
    {
        const char* const* names = nullptr;
        DWORD count = 0;
        if (Paper().GetOptions(&names, &count, selector) != S_OK)
            return {"<failed>"};
        return std::vector<std::string>(names, names + count);
    }

    std::string Current()
    {
        const char* option = nullptr;
        return m_manager.GetCurrentOption("PaperSize", &option) == S_OK && option != nullptr
                   ? option
                   : "<failed>";
    }

    HRESULT Set(const char* option)
    {
        DWORD result = 0;
        return m_manager.SetCurrentOption("PaperSize", option, &result);
    }

    std::string Text(const char* feature)
    {
        std::string value;
        return m_manager.GetCurrentOptionString(feature, value) == S_OK ? value : "<failed>";
    }

    // A typed option attribute of PaperSize as 32-bit values (texts as UTF-8 in `text`).
    HRESULT Attribute(const char* option, const char* name, std::vector<int32_t>& values,
                      std::string* text = nullptr, LANGID language = 0)
    {
        DWORD type = 0;
        const BYTE* data = nullptr;
        DWORD size = 0;
        const HRESULT status =
            Paper().GetOptionAttribute(option, name, &type, &data, &size, language);
        values.clear();
        if (status != S_OK || data == nullptr)
            return status;
        if (type == kADT_UNICODE || type == kADT_ASCII) {
            if (text != nullptr)
                *text = TypedText(type, data, size);
            return status;
        }
        for (DWORD i = 0; i + 4 <= size; i += 4) {
            int32_t value = 0;
            std::memcpy(&value, data + i, 4);
            values.push_back(value);
        }
        return status;
    }

private:
    void Start(HANDLE printer)
    {
        if (!m_context.Ready() || printer == nullptr)
            return;
        m_printer = printer;
        if (m_context.IsUnidrv())
            m_manager.SetCoreHelperUni(m_context.HelperUni());
        else
            m_manager.SetCoreHelperPS(m_context.HelperPS());
        m_manager.SetDeviceDescription(&m_context.Description());
        m_manager.SetPublicDevmode(m_context.Devmode());
        m_manager.SetPrivateDevmode(m_context.PrivatePart());
        m_manager.SetPrinter(printer);
        if (m_manager.Initialize(Qvpf::kInitModeUserInterface) != S_OK) {
            ADD_FAILURE() << "the manager does not initialise";
            return;
        }
        m_manager.LoadSettings(printer, 4, true, false);
        m_ready = m_manager.Paper() != nullptr;
        if (!m_ready)
            ADD_FAILURE() << "no paper-size feature";
    }

    CModelContext m_context;
    HANDLE m_ownPrinter = nullptr;
    HANDLE m_printer = nullptr;
    CPaperMgr m_manager;
    Qvpf::CForm m_forms;
    bool m_ready = false;
};

} // namespace QvTest
