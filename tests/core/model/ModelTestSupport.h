// Helpers of the model and feature tests: a small device model manager of the tests' own, and a
// printer context (description, settings storage, core driver, DEVMODE) over the sample printer
// or over description and core-description texts.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/constraints/EvaluateConstraintMacro.h"
#include "core/description/CDeviceDescription_PlugIn.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "core/model/CDeviceModelContainer.h"
#include "platform/emu/EmuPrintCore.h"
#include "tools/sample/SamplePrinter.h"

namespace QvTest {

// Tests may wrap the engine to observe its evaluations through the managers below, or script
// them; null restores the engine itself.
using ConstraintMacroEvaluator = bool (*)(const Qvpf::CDeviceDescription_PlugIn* description,
                                          Qvpf::IDeviceModelMgr* manager, const std::string& macro,
                                          const std::string& feature,
                                          std::vector<std::string>& values);
inline std::atomic<ConstraintMacroEvaluator>& ConstraintMacroEvaluatorSlot()
{
    static std::atomic<ConstraintMacroEvaluator> evaluator{nullptr};
    return evaluator;
}
inline void SetConstraintMacroEvaluator(ConstraintMacroEvaluator evaluator)
{
    ConstraintMacroEvaluatorSlot().store(evaluator);
}

// Answers what the models and features ask of a manager (description, customised edition); the
// rest fails with E_NOTIMPL, false or a null.
class CTestModelMgr : public Qvpf::IDeviceModelMgr
{
public:
    const Qvpf::CDeviceDescription_PlugIn* description = nullptr;
    bool customized = false;

    bool IsCustomPaperSize(const std::u16string&, int32_t*) override { return false; }
    void SetCoreHelperPS(IPrintCoreHelperPS*) override {}
    void SetCoreHelperUni(IPrintCoreHelperUni*) override {}
    void SetDeviceDescription(const Qvpf::CDeviceDescription_PlugIn* value) override
    {
        description = value;
    }
    void SetPublicDevmode(DEVMODEW*) override {}
    void SetPrivateDevmode(Qvpf::SettingsBlob) override {}
    HRESULT Initialize(Qvpf::InitMode) override { return E_NOTIMPL; }
    HRESULT GetCurrentOptionBytes(const std::string&, BYTE*, DWORD*) override { return E_NOTIMPL; }
    HRESULT GetCurrentOptionW(const std::string&, std::u16string&) override { return E_NOTIMPL; }
    HRESULT GetCurrentOptionInt(const std::string&, int32_t&) override { return E_NOTIMPL; }
    HRESULT GetCurrentOptionString(const std::string&, std::string&) override { return E_NOTIMPL; }
    HRESULT GetCurrentOption(const char*, const char**) override { return E_NOTIMPL; }
    HRESULT GetCurrentOptionEx(const DEVMODEW*, DWORD, const char*, const char**) override
    {
        return E_NOTIMPL;
    }
    HRESULT SetCurrentOptionEx(DEVMODEW*, DWORD, BOOL, const PRINT_FEATURE_OPTION*, DWORD, DWORD*,
                               DWORD*) override
    {
        return E_NOTIMPL;
    }
    HRESULT SetCurrentOptionBytes(const std::string&, const BYTE*, DWORD) override
    {
        return E_NOTIMPL;
    }
    HRESULT SetCurrentOptionW(const std::string&, const std::u16string&) override
    {
        return E_NOTIMPL;
    }
    HRESULT SetCurrentOptionInt(const std::string&, int32_t) override { return E_NOTIMPL; }
    HRESULT SetCurrentOptionString(const std::string&, const std::string&) override
    {
        return E_NOTIMPL;
    }
    HRESULT SetCurrentOptionPair(const PRINT_FEATURE_OPTION*, DWORD*) override { return E_NOTIMPL; }
    HRESULT SetCurrentOption(const char*, const char*, DWORD*) override { return E_NOTIMPL; }
    HRESULT SetOneOptionEx(DEVMODEW*, DWORD, const char*, const char*) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetFeatureNames(std::vector<std::string>&) override { return E_NOTIMPL; }
    HRESULT GetFeatureNameList(std::list<std::string>&) override { return E_NOTIMPL; }
    HRESULT GetFeatureList(const char* const**, DWORD*) override { return E_NOTIMPL; }
    HRESULT GetOptionNames(const std::string&, std::vector<std::string>&, DWORD) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetOptionNameList(const std::string&, std::list<std::string>&, DWORD) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetOptionList(const char*, const char* const**, DWORD*, DWORD) override
    {
        return E_NOTIMPL;
    }
    // The first top-level entry of the keyword, as the macros' "$" subjects read it.
    HRESULT GetDescriptionValue(const std::string& keyword, std::string& value) override
    {
        std::vector<Qvpf::DxdNodeRef> nodes;
        if (description == nullptr ||
            FAILED(description->FindNodes(nullptr, keyword.c_str(), nodes)) || nodes.empty())
            return E_FAIL;
        const char* text = description->GetNodeValue(&nodes.front());
        value = text != nullptr ? text : "";
        return S_OK;
    }
    HRESULT GetDescriptionValueRaw(const char*, DWORD*, const BYTE**, DWORD*) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetDescriptionValues(const char*, std::vector<std::string>&) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetFeatureAttribute(const std::string&, const std::string&,
                                std::vector<std::string>&) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetFeatureAttributeRaw(const char*, const char*, DWORD*, const BYTE**, DWORD*) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetOptionAttribute(const std::string&, const std::string&, const std::string&,
                               std::vector<std::string>&) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetOptionAttributeRaw(const char*, const char*, const char*, DWORD*, const BYTE**,
                                  DWORD*, DWORD) override
    {
        return E_NOTIMPL;
    }
    int32_t GetFeatureTypeStr(const std::string&) override { return 0; }
    int32_t GetFeatureType(const char*) override { return 0; }
    uint8_t GetInputTypeStr(const std::string&) override { return 11; }
    uint8_t GetInputType(const char*) override { return 11; }
    uint32_t GetOptionIndexStr(const std::string&, const std::string&) override { return 0; }
    uint32_t GetOptionIndex(const char*, const char*) override { return 0; }
    bool GetDisplayNameStr(const std::string&, std::u16string&) override { return false; }
    HRESULT GetDisplayName(const char*, const WCHAR**) override { return E_NOTIMPL; }
    bool GetOptionDisplayNameStr(const std::string&, const std::string&, std::u16string&,
                                 DWORD) override
    {
        return false;
    }
    HRESULT GetOptionDisplayName(const char*, const char*, const WCHAR**, DWORD) override
    {
        return E_NOTIMPL;
    }
    bool IsFeatureEnabled(const std::string&) override { return true; }
    bool IsFeatureHidden(const std::string&) override { return false; }
    // The constraint engine's evaluation, or the evaluator the test set.
    bool EvaluateConstraintMacro(const std::string& macro, const std::string& feature,
                                 std::vector<std::string>& values) override
    {
        const ConstraintMacroEvaluator evaluator = ConstraintMacroEvaluatorSlot().load();
        if (evaluator != nullptr)
            return evaluator(GetDeviceDescription(), this, macro, feature, values);
        return Qvpf::EvaluateConstraintMacro(GetDeviceDescription(), this, macro, feature, values);
    }
    std::unique_ptr<Qvpf::SettingsSnapshot> SnapshotSettings() override { return nullptr; }
    void RestoreSettings(const Qvpf::SettingsSnapshot&) override {}
    bool SaveSettings(HANDLE, Qvpf::SettingsStoreKind) override { return false; }
    void LoadSettings(HANDLE, Qvpf::SettingsStoreKind, bool, bool) override {}
    void SetPrinter(HANDLE) override {}
    HANDLE GetPrinter() const override { return nullptr; }
    const Qvpf::CDeviceDescription_PlugIn* GetDeviceDescription() const override
    {
        return description;
    }
    bool IsSettingsLoaded() const override { return false; }
    HRESULT GetFontSubstitution(const WCHAR*, const WCHAR**) override { return E_NOTIMPL; }
    HRESULT SetFontSubstitution(const WCHAR*, const WCHAR*) override { return E_NOTIMPL; }
    DEVMODEW* GetPublicDevmode() const override { return nullptr; }
    HRESULT GetDeviceFontNames(std::vector<std::string>&) override { return E_NOTIMPL; }
    HRESULT GetFontSubstitutes(const std::string&, std::list<std::u16string>&) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetDeviceFontAttribute(const std::string&, const std::string&,
                                   std::vector<std::string>&) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetDeviceFontAttributeRaw(const char*, const char*, DWORD*, const BYTE**,
                                      DWORD*) override
    {
        return E_NOTIMPL;
    }
    Qvpf::SettingsStoreKind GetLastStoreKind() const override { return 10; }
    Qvpf::InitMode GetInitMode() const override { return Qvpf::kInitModeUserInterface; }
    bool IsDevmodeEmulationOn() override { return false; }
    Qvpf::CGmbInfo* GetGmbInfo() const override { return nullptr; }
    bool IsCustomizedDriver() const override { return customized; }
    bool CreateCstHandler() override { return false; }
    HRESULT SetDdmItemInt(DEVMODEW*, DWORD, Qvpf::DdmItemId, int32_t) override { return E_FAIL; }
    HRESULT GetDdmItemInt(DEVMODEW*, DWORD, Qvpf::DdmItemId, int32_t*) override { return E_FAIL; }
    HRESULT SetDdmItemString(DEVMODEW*, DWORD, Qvpf::DdmItemId, const char*, DWORD) override
    {
        return E_FAIL;
    }
    HRESULT GetDdmItemStringPtr(DEVMODEW*, DWORD, Qvpf::DdmItemId, const WCHAR**) override
    {
        return E_FAIL;
    }
    HRESULT GetDdmItemStringBuf(DEVMODEW*, DWORD, Qvpf::DdmItemId, char*, DWORD*) override
    {
        return E_FAIL;
    }
    HRESULT SetDdmItemFontW(Qvpf::DdmItemId, const LOGFONTW&) override { return E_FAIL; }
    HRESULT SetDdmItemFontA(Qvpf::DdmItemId, const LOGFONTA&) override { return E_FAIL; }
    HRESULT GetDdmItemFontW(Qvpf::DdmItemId, LOGFONTW*) override { return E_FAIL; }
    HRESULT GetDdmItemFontA(Qvpf::DdmItemId, LOGFONTA*) override { return E_FAIL; }
    void GetDdmItemList(std::vector<Qvpf::DdmItemId>&) override {}
    uint32_t GetDdmItemSize(Qvpf::DdmItemId, Qvpf::DdmValueType*) override { return 0; }
    bool GetDdmItemValues(Qvpf::DdmItemId, std::vector<int32_t>&) override { return false; }
};

// Tests may wrap the engine to observe its evaluations through the managers above, or script
// them; null restores the engine itself.
using ConstraintMacroEvaluator = bool (*)(const Qvpf::CDeviceDescription_PlugIn* description,
                                          Qvpf::IDeviceModelMgr* manager, const std::string& macro,
                                          const std::string& feature,
                                          std::vector<std::string>& values);
void SetConstraintMacroEvaluator(ConstraintMacroEvaluator evaluator);

// Bytes of the plug-in's private part the test DEVMODEs carry behind the core's block.
inline constexpr WORD kTestPrivateSize = 8192;

// One printer context as a manager builds it: a DEVMODE from the core (public part, the core's
// block, the private part), the core's helper bound to it, and the three models over them.
class CModelContext
{
public:
    // Over the sample printer of the core, installed on the current machine from the samples
    // folder.
    explicit CModelContext(QvSample::ESampleCore core,
                           const std::filesystem::path& samples = QvSample::DefaultSamplesDir());
    // Over texts: the description (written on the machine and compiled) and the core's GPD or PPD.
    CModelContext(QvEmu::EPrintCoreKind kind, std::string_view description,
                  std::string_view coreDescription);
    ~CModelContext();
    CModelContext(const CModelContext&) = delete;
    CModelContext& operator=(const CModelContext&) = delete;

    [[nodiscard]] bool Ready() const { return m_ready; }
    [[nodiscard]] bool IsUnidrv() const { return m_kind == QvEmu::EPrintCoreKind::Unidrv; }
    Qvpf::CDeviceModelContainer& Container() { return m_container; }
    Qvpf::CDeviceModel& Model(int32_t index) { return *m_container.GetModel(index); }
    CTestModelMgr& Manager() { return m_manager; }
    QvEmu::CPrintCore& Core() { return *m_core; }
    IPrintCoreHelper* Helper();
    IPrintCoreHelperUni* HelperUni() { return m_helperUni.get(); }
    IPrintCoreHelperPS* HelperPS() { return m_helperPS.get(); }
    // The private part inside Devmode(), header included.
    Qvpf::SettingsBlob PrivatePart()
    {
        return {m_devmode.data() + m_devmode.size() - kTestPrivateSize, kTestPrivateSize};
    }
    DEVMODEW* Devmode() { return reinterpret_cast<DEVMODEW*>(m_devmode.data()); }
    DWORD DevmodeSize() const { return static_cast<DWORD>(m_devmode.size()); }
    const Qvpf::CDeviceDescription_PlugIn& Description() const { return *m_description; }
    HANDLE Printer() const { return m_printer; }

    // The core's own current option of a core feature, through its helper; "<none>" on failure.
    std::string CoreOption(const char* feature);

private:
    void Build();

    QvEmu::EPrintCoreKind m_kind = QvEmu::EPrintCoreKind::Unidrv;
    HANDLE m_printer = nullptr;
    std::shared_ptr<const Qvpf::CDeviceDescription_PlugIn> m_description;
    std::shared_ptr<QvEmu::CPrintCore> m_core;
    std::vector<BYTE> m_devmode;
    QvEmu::ComOwner<IPrintCoreHelperUni> m_helperUni;
    QvEmu::ComOwner<IPrintCoreHelperPS> m_helperPS;
    CTestModelMgr m_manager;
    Qvpf::CDeviceModelContainer m_container;
    bool m_ready = false;
};

// Writes the description's defaults into the private part, as the DEVMODE handler does for a
// default DEVMODE.
void FillPrivatePartDefaults(const Qvpf::CDeviceDescription_PlugIn& description, HANDLE printer,
                             Qvpf::SettingsBlob privatePart);

// Text of the data of a typed answer: 8-bit text, or wide text converted to UTF-8.
std::string TypedText(DWORD type, const BYTE* data, DWORD size);

} // namespace QvTest
