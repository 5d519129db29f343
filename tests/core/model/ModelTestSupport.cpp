// Helpers of the model and feature tests.
#include "tests/core/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include "core/description/CDXDSingleton.h"
#include "core/storage/CPrinterDriverSettings.h"
#include "core/util/CoreDriverKind.h"
#include "core/util/TextConvert.h"
#include "platform/WinSpool.h"
#include "tests/core/storage/StorageTestSupport.h"

namespace QvTest {

// Both constructors obtain a description and a print core, one from the installed sample printer
// and the other from texts, and then run Build, which lays out the DEVMODE and creates the helper
// and the models over that one buffer. A step that fails records a test failure and returns early,
// so the object still exists but Ready() stays false. Check Ready() before using Core(),
// Description() or Model(), which dereference what Build needs or makes. The destructor takes the
// parts down in reverse order and clears the process-wide core kind.
CModelContext::CModelContext(QvSample::ESampleCore core, const std::filesystem::path& samples)
    : m_kind(core == QvSample::ESampleCore::Unidrv ? QvEmu::EPrintCoreKind::Unidrv
                                                   : QvEmu::EPrintCoreKind::PostScript)
{
    if (QvSample::InstallSamplePrinter(samples, QvSample::DefaultModulesDir(), core) !=
        ERROR_SUCCESS) {
        ADD_FAILURE() << "the sample printer does not install";
        return;
    }
    // OpenPrinterW takes a non-const name, so it needs a mutable copy.
    std::u16string name(QvSample::PrinterNameOf(core));
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(name.data(), &m_printer, &defaults)) {
        ADD_FAILURE() << "the sample printer does not open";
        return;
    }
    (void)Qvpf::CDXDSingleton::GetInstance().Reload(m_printer);
    m_description = Qvpf::CDXDSingleton::GetInstance().Get(m_printer);
    std::string error;
    m_core = QvEmu::CPrintCore::Open(m_printer, error);
    if (!m_description || !m_core) {
        ADD_FAILURE() << "no description or core: " << error;
        return;
    }
    Build();
}

// No printer is opened on this route: m_printer stays null, and the storage and the plug-in model
// are given that null handle.
CModelContext::CModelContext(QvEmu::EPrintCoreKind kind, std::string_view description,
                             std::string_view coreDescription)
    : m_kind(kind)
{
    m_description = MakeTextDescription(description);
    std::string error;
    m_core = QvEmu::CPrintCore::FromText(kind, coreDescription, error);
    if (!m_core) {
        ADD_FAILURE() << "the core description is refused: " << error;
        return;
    }
    Build();
}

CModelContext::~CModelContext()
{
    // The models were created with raw helper pointers, so they go before the helpers are
    // released.
    m_container.DeleteAllModels();
    m_helperUni.reset();
    m_helperPS.reset();
    // Null for a context built from texts and after a failed open.
    if (m_printer != nullptr)
        ClosePrinter(m_printer);
    Qvpf::SetIsPostScriptCore(Qvpf::kCoreNotKnown);
}

void CModelContext::Build()
{
    // The storage classes lay out their features for the core kind of the process, which the
    // manager sets from its helper.
    Qvpf::SetIsPostScriptCore(IsUnidrv() ? Qvpf::kUnidrvCore : Qvpf::kPostScriptCore);
    m_devmode = m_core->DefaultDevmode(kTestPrivateSize);
    // The private part is the tail of the buffer: in a DEVMODE of 10000 bytes it would start at
    // 10000 - 8192 = 1808.
    const size_t privateStart = m_devmode.size() - kTestPrivateSize;
    Qvpf::SettingsBlob privatePart(m_devmode.data() + privateStart, kTestPrivateSize);
    m_manager.description = m_description.get();
    FillPrivatePartDefaults(*m_description, m_printer, privatePart);

    m_container.CreatePublicModel(Devmode());
    // Just one of the two helpers is created, which Helper() relies on when it picks.
    if (IsUnidrv()) {
        m_helperUni = m_core->HelperUni(Devmode(), DevmodeSize());
        m_container.CreateGpdModel(m_helperUni.get());
    } else {
        m_helperPS = m_core->HelperPS(Devmode(), DevmodeSize());
        m_container.CreatePpdModel(m_helperPS.get());
    }
    m_container.CreatePlugInModel(m_description.get(), privatePart, m_printer);
    m_ready = true;
}

IPrintCoreHelper* CModelContext::Helper()
{
    if (m_helperUni)
        return m_helperUni.get();
    return m_helperPS.get();
}

std::string CModelContext::CoreOption(const char* feature)
{
    const char* option = nullptr;
    // Anything but S_OK counts as a failure, including other success codes.
    if (Helper() == nullptr || Helper()->GetOption(nullptr, 0, feature, &option) != S_OK ||
        option == nullptr)
        return "<none>";
    return option;
}

void FillPrivatePartDefaults(const Qvpf::CDeviceDescription_PlugIn& description, HANDLE printer,
                             Qvpf::SettingsBlob privatePart)
{
    Qvpf::CPrinterDriverSettings settings(&description, printer, privatePart);
    Qvpf::CPreservation& part = settings.Storage(0);
    std::vector<Qvpf::DxdNodeRef> features;
    (void)description.FindNodes(nullptr, "*Feature:", features);
    for (const Qvpf::DxdNodeRef& feature : features) {
        const char* keyword = description.GetNodeValue(&feature);
        std::string text;
        // A feature without a default text is skipped and keeps what the private part already
        // holds.
        if (keyword != nullptr && part.GetDefaultText(keyword, text))
            (void)part.SetValue({}, keyword, text);
    }
}

std::string TypedText(DWORD type, const BYTE* data, DWORD size)
{
    if (data == nullptr)
        return "<null>";
    // The size is in bytes, so it is halved for 16-bit units. Passing c_str() ends the text at the
    // first terminator: the 6 bytes of "A4" with its null give "A4".
    if (type == kADT_UNICODE)
        return Qvpf::WideToUtf8(
            std::u16string(reinterpret_cast<const char16_t*>(data), size / 2).c_str());
    return std::string(reinterpret_cast<const char*>(data), size).c_str();
}

} // namespace QvTest
