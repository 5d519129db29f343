// A device model manager set up as the user interface sets it up, over the sample printer or over
// description texts, for the tests of the special-purpose features.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "core/features/CFeature.h"
#include "core/manager/CDeviceModelMgr.h"
#include "core/model/CDeviceModel.h"
#include "tests/core/model/ModelTestSupport.h"

namespace QvTest {

// The manager with its own models in reach.
class CExposedMgr : public Qvpf::CDeviceModelMgr
{
public:
    using Qvpf::CDeviceModelMgr::Container;
};

class CSpecialMgr
{
public:
    explicit CSpecialMgr(QvSample::ESampleCore core)
        : m_context(std::make_unique<CModelContext>(core))
    {
        SetUp();
    }
    CSpecialMgr(QvEmu::EPrintCoreKind kind, std::string_view description,
                std::string_view coreDescription)
        : m_context(std::make_unique<CModelContext>(kind, description, coreDescription))
    {
        SetUp();
    }

    [[nodiscard]] bool Ready() const { return m_ready; }
    Qvpf::CDeviceModelMgr& Manager() { return m_manager; }
    // The manager's own description model (memory-kept values live only there).
    Qvpf::CDeviceModel& DescriptionModel()
    {
        return *m_manager.Container().GetModel(Qvpf::kDescriptionModel);
    }
    // The value the manager's description model holds, without the feature's own read.
    std::string Stored(const char* keyword)
    {
        const char* option = nullptr;
        return DescriptionModel().GetCurrentOption(keyword, &option) == S_OK && option != nullptr
                   ? option
                   : "<failed>";
    }
    CModelContext& Context() { return *m_context; }
    [[nodiscard]] Qvpf::CFeature* Feature(const char* keyword) const
    {
        return m_manager.FindFeature(keyword);
    }

    // The current option through the manager; "<failed>" when the read fails.
    std::string Current(const char* keyword)
    {
        std::string option;
        return m_manager.GetCurrentOptionString(keyword, option) == S_OK ? option : "<failed>";
    }
    // The feature's DefaultOption as text; "<failed>" when it cannot be read.
    std::string Default(const char* keyword)
    {
        Qvpf::CFeature* feature = Feature(keyword);
        DWORD type = 0;
        const BYTE* data = nullptr;
        DWORD size = 0;
        if (feature == nullptr ||
            feature->GetAttribute("DefaultOption", &type, &data, &size) != S_OK)
            return "<failed>";
        return TypedText(type, data, size);
    }
    void Set(const char* keyword, const char* option)
    {
        ASSERT_EQ(m_manager.SetCurrentOptionString(keyword, option), S_OK) << keyword;
    }

private:
    void SetUp()
    {
        if (!m_context->Ready())
            return;
        CModelContext& c = *m_context;
        if (c.IsUnidrv())
            m_manager.SetCoreHelperUni(c.HelperUni());
        else
            m_manager.SetCoreHelperPS(c.HelperPS());
        m_manager.SetDeviceDescription(&c.Description());
        m_manager.SetPublicDevmode(c.Devmode());
        m_manager.SetPrivateDevmode(c.PrivatePart());
        m_manager.SetPrinter(c.Printer());
        if (m_manager.Initialize(Qvpf::kInitModeUserInterface) != S_OK) {
            ADD_FAILURE() << "the manager does not initialise";
            return;
        }
        m_manager.LoadSettings(c.Printer(), 4, true, false);
        m_ready = true;
    }

    std::unique_ptr<CModelContext> m_context;
    CExposedMgr m_manager;
    bool m_ready = false;
};

} // namespace QvTest
