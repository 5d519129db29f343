// The accounting feature's default and its COM probe: component present, absent, and a thread
// already in the other apartment model.
#include "core/features/CFeature_AccountingSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/WinCom.h"
#include "platform/emu/EmuCom.h"
#include "tests/core/features/SpecialFeatureTestSupport.h"

namespace {

using namespace Qvpf;
using QvSample::ESampleCore;

// Counts the CComponent objects alive. The probe test expects 0 after probing, so a reference the
// probe failed to give back shows up as a leftover object. It is atomic because one probe creates
// and destroys its objects on a second thread.
std::atomic<int> g_live{0};

// The stand-in component: one object type answering its factory and its interface.
class CComponent : public IClassFactory
{
public:
    CComponent() { ++g_live; }
    virtual ~CComponent() { --g_live; }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        // One pointer answers all three interface ids, so the same class can act as factory and as
        // component. A caller holding it under the component's id can rely on the IUnknown methods
        // only, since the methods after them are those of IClassFactory.
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory) &&
            !IsEqualIID(riid, kAccountingComponentIid)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The new count is kept in a local because the object may be gone after the delete;
        // reading m_references for the return value would touch freed memory.
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override
    {
        *object = nullptr;
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        // The new object starts with one reference. A successful QueryInterface makes it two and
        // the Release below leaves the caller's one; a refused interface leaves it at one, so the
        // same Release destroys it.
        auto* component = new CComponent;
        const HRESULT hr = component->QueryInterface(riid, object);
        component->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    // Starts at one, the creator's own reference, which each creator here drops after
    // QueryInterface.
    std::atomic<ULONG> m_references{1};
};

void InstallComponent()
{
    // The callback makes a new factory for each request and hands over its reference as
    // CreateInstance does, so nothing outlives the caller's last Release.
    QvEmu::RegisterComClass(kAccountingComponentClsid, [](REFIID riid, void** object) {
        auto* factory = new CComponent;
        const HRESULT hr = factory->QueryInterface(riid, object);
        factory->Release();
        return hr;
    });
}

TEST(CFeature_AccountingSystemTest, ProbeFindsTheComponentInEitherApartmentModel)
{
    EXPECT_FALSE(CFeature_AccountingSystem::IsAccountingComponentInstalled());
    InstallComponent();
    EXPECT_TRUE(CFeature_AccountingSystem::IsAccountingComponentInstalled());
    EXPECT_EQ(g_live, 0); // the interface went back at once

    // The thread's own COM set-up stays as it was: still initialised afterwards.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_TRUE(CFeature_AccountingSystem::IsAccountingComponentInstalled());
    // S_FALSE means that COM was still initialised on this thread in the same model; had the probe
    // undone the set-up, this would be S_OK. S_FALSE also counts as a successful call, hence the
    // two CoUninitialize calls.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    CoUninitialize();
    CoUninitialize();

    // A thread in the multithreaded model: the probe runs there instead of giving up.
    bool found = false;
    bool stillMultithreaded = false;
    // The thread writes the two flags by reference, and they are read only after the join. If COM
    // cannot be set up there, both stay false and the expectations below fail.
    std::thread([&] {
        if (CoInitializeEx(nullptr, COINIT_MULTITHREADED) != S_OK)
            return;
        found = CFeature_AccountingSystem::IsAccountingComponentInstalled();
        stillMultithreaded = CoInitializeEx(nullptr, COINIT_MULTITHREADED) == S_FALSE;
        CoUninitialize();
        CoUninitialize();
    }).join();
    EXPECT_TRUE(found);
    EXPECT_TRUE(stillMultithreaded);
    EXPECT_EQ(g_live, 0);

    QvEmu::UnregisterComClass(kAccountingComponentClsid);
    EXPECT_FALSE(CFeature_AccountingSystem::IsAccountingComponentInstalled());
}

TEST(CFeature_AccountingSystemTest, DefaultIsStandardUnlessTheQvSetHasTheComponent)
{
    const struct
    {
        bool installed;
        const char* featureSet;
        const char* expected;
    } cases[] = {
        {false, "QV", "Standard"},
        {true, "QV", "DepartmentCode"}, // the description's own default
        {true, "Basic", "Standard"},
        {false, "Basic", "Standard"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.installed << " " << c.featureSet);
        // The registration outlasts a single case, so each case sets it one way or the other
        // before the manager is made. The last case leaves the class unregistered.
        if (c.installed)
            InstallComponent();
        else
            QvEmu::UnregisterComClass(kAccountingComponentClsid);
        QvTest::CSpecialMgr mgr(ESampleCore::Unidrv);
        ASSERT_TRUE(mgr.Ready());
        mgr.Set("pfsst_FeatureSet", c.featureSet);
        EXPECT_EQ(mgr.Default("AccountingSystem"), c.expected);
        // Only DefaultOption changes.
        DWORD type = 0;
        const BYTE* data = nullptr;
        DWORD size = 0;
        EXPECT_EQ(mgr.Feature("AccountingSystem")->GetAttribute("*DataType:", &type, &data, &size),
                  S_OK);
        EXPECT_EQ(QvTest::TypedText(type, data, size), "BYTE");
    }
}

} // namespace
