// uiplug.dll's exports: the class factory of both classes, the server lock and live objects in
// DllCanUnloadNow, and the unload delay before 6.1 on the settable clock.
#include "ui/shell/UiModule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/base/ComObject.h"
#include "tests/ui/UiplugDriver.h"
#include "platform/WinModule.h"
#include "platform/WinOemUI.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuSystem.h"

namespace {

using PFN_GetClassObject = HRESULT(STDMETHODCALLTYPE*)(REFCLSID, REFIID, LPVOID*);
using PFN_CanUnloadNow = HRESULT(STDMETHODCALLTYPE*)();

// A fixed machine time; the unload thread's two seconds end once the clock is set past them.
constexpr uint64_t kClock = 134000000000000000ull;
// The clock counts in steps of 100 nanoseconds, so 30,000,000 steps are three seconds, one more
// than the delay the unload thread waits.
constexpr uint64_t kThreeSeconds = 30000000ull;

// Looks an export up by name. A missing one gives null, so callers check the pointer before
// calling; the step through a plain function pointer keeps compilers quiet about casts between
// unlike function types.
template <class T>
T Export(HMODULE module, const char* name)
{
    return reinterpret_cast<T>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Installs the sample printer for each test and loads its plug-in under a chosen Windows version.
// The tests free their own load reference and then look at whether the module is still mapped.
class UiModuleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QvSample::InstallSamplePrinter(), DWORD{ERROR_SUCCESS});
        m_file = QvTest::UiplugFile();
    }
    // The version is set before the load, so the module's code sees it from its first call on. The
    // caller owns the returned reference; a failed load returns null, which the tests assert on.
    HMODULE Load(DWORD major, DWORD minor)
    {
        QvEmu::COsVersion version;
        version.major = major;
        version.minor = minor;
        QvEmu::SetOsVersion(version);
        HMODULE module = LoadLibraryW(m_file.c_str());
        EXPECT_NE(module, nullptr);
        return module;
    }
    // GetModuleHandleW adds no reference, so asking does not change how long the module lives.
    [[nodiscard]] bool Mapped() const { return GetModuleHandleW(m_file.c_str()) != nullptr; }
    // The module goes once the unload thread has let its reference go; false when it stays.
    [[nodiscard]] bool WaitUnmapped() const
    {
        // At most 1000 rounds of 10 ms, so about ten seconds before the test gives up.
        for (int i = 0; i < 1000 && Mapped(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return !Mapped();
    }

    std::u16string m_file;
};

TEST_F(UiModuleTest, OneFactoryServesBothClasses)
{
    // With version 10.0 the unload queries below start no delay thread, so the module can go at
    // the final FreeLibrary.
    HMODULE module = Load(10, 0);
    ASSERT_NE(module, nullptr);
    auto* getClassObject = Export<PFN_GetClassObject>(module, "DllGetClassObject");
    auto* canUnloadNow = Export<PFN_CanUnloadNow>(module, "DllCanUnloadNow");
    ASSERT_TRUE(getClassObject && canUnloadNow);
    EXPECT_NE(GetProcAddress(module, "Pr_NotStealModule"), nullptr);

    EXPECT_EQ(getClassObject(CLSID_OEMUI, IID_IClassFactory, nullptr), E_POINTER);
    // A non-null junk value, so that a null afterwards proves the failing call cleared it.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(getClassObject(IID_IPrintOemUI2, IID_IClassFactory, &object),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(canUnloadNow(), S_OK);

    for (const CLSID* clsid : {&CLSID_OEMUI, &CLSID_OEMPTPROVIDER}) {
        SCOPED_TRACE(clsid == &CLSID_OEMUI ? "CLSID_OEMUI" : "CLSID_OEMPTPROVIDER");
        EXPECT_EQ(getClassObject(*clsid, IID_IPrintOemUI2, &object), E_NOINTERFACE);
        EXPECT_EQ(object, nullptr);
        EXPECT_EQ(canUnloadNow(), S_OK) << "the refused factory is gone";
        // The factory also answers IUnknown; its one reference is released at once so that it does
        // not count below.
        ASSERT_EQ(getClassObject(*clsid, IID_IUnknown, &object), S_OK);
        static_cast<IUnknown*>(object)->Release();
        ASSERT_EQ(getClassObject(*clsid, IID_IClassFactory, &object), S_OK);
        Qvpf::CComOwner<IClassFactory> factory(static_cast<IClassFactory*>(object));
        EXPECT_EQ(canUnloadNow(), S_FALSE) << "a live factory keeps the module";

        EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemUI2, nullptr), E_POINTER);
        // Any non-null outer object asks for aggregation; the factory itself serves as one here.
        // The old value of object may be overwritten, since the owner holds the reference.
        EXPECT_EQ(factory->CreateInstance(factory.get(), IID_IPrintOemUI2, &object),
                  CLASS_E_NOAGGREGATION);
        EXPECT_EQ(object, nullptr);
        // The provider is made only for what the UI object does not answer.
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemPrintTicketProvider, &object),
                  S_OK);
        ASSERT_NE(object, nullptr);
        static_cast<IUnknown*>(object)->Release();
        object = nullptr;
        for (const IID* iid : {&IID_IPrintOemUI2, &IID_IPrintOemUI, &IID_IUnknown}) {
            ASSERT_EQ(factory->CreateInstance(nullptr, *iid, &object), S_OK);
            Qvpf::CComOwner<IUnknown> ui(static_cast<IUnknown*>(object));
            // The factory goes first, so that only the created object can be what keeps the
            // module.
            factory.reset();
            EXPECT_EQ(canUnloadNow(), S_FALSE) << "a live object keeps the module";
            ui.reset();
            EXPECT_EQ(canUnloadNow(), S_OK);
            // A fresh factory for the next round, and after the last round for the lock test
            // below.
            ASSERT_EQ(getClassObject(*clsid, IID_IClassFactory, &object), S_OK);
            factory.reset(static_cast<IClassFactory*>(object));
        }

        // The lock belongs to the module, not to the factory that took it: it outlasts that
        // factory, and a second factory lifts it.
        EXPECT_EQ(factory->LockServer(TRUE), S_OK);
        factory.reset();
        EXPECT_EQ(canUnloadNow(), S_FALSE) << "locked";
        ASSERT_EQ(getClassObject(*clsid, IID_IClassFactory, &object), S_OK);
        factory.reset(static_cast<IClassFactory*>(object));
        EXPECT_EQ(factory->LockServer(FALSE), S_OK);
        factory.reset();
        EXPECT_EQ(canUnloadNow(), S_OK);
    }
    FreeLibrary(module);
    EXPECT_FALSE(Mapped());
}

TEST_F(UiModuleTest, FromVersion61TheModuleGoesWithItsLastReference)
{
    // 6.1 is the first version without the delay, the boundary to the 6.0 test below.
    HMODULE module = Load(6, 1);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(Export<PFN_CanUnloadNow>(module, "DllCanUnloadNow")(), S_OK);
    FreeLibrary(module);
    EXPECT_FALSE(Mapped());
}

TEST_F(UiModuleTest, BeforeVersion61TheModuleStaysTwoSeconds)
{
    QvEmu::SetClock(kClock);
    HMODULE module = Load(6, 0);
    ASSERT_NE(module, nullptr);
    // The query answers yes and also starts the unload thread, whose reference outlasts the
    // FreeLibrary below.
    EXPECT_EQ(Export<PFN_CanUnloadNow>(module, "DllCanUnloadNow")(), S_OK);
    FreeLibrary(module);
    EXPECT_TRUE(Mapped()) << "the unload thread holds a reference";
    // Without this step the machine clock stands still and the thread's two seconds would not end.
    QvEmu::SetClock(kClock + kThreeSeconds);
    EXPECT_TRUE(WaitUnmapped());
}

// The module's state in this process, over the loaded module as its own file.
TEST_F(UiModuleTest, OnePinAtATimeUntilTheThreadEnds)
{
    QvEmu::SetClock(kClock);
    HMODULE module = Load(6, 0);
    ASSERT_NE(module, nullptr);
    // Gives the module code linked into this test the handle of the loaded file, so its pins are
    // references on that file and can be seen through Mapped.
    Qvpf::UiProcessAttach(module);
    EXPECT_EQ(Qvpf::UiModuleHandle(), module);
    EXPECT_FALSE(Qvpf::IsUiUnloadPinned());
    EXPECT_EQ(Qvpf::UiCanUnloadNow(), S_OK);
    EXPECT_TRUE(Qvpf::IsUiUnloadPinned());
    EXPECT_EQ(Qvpf::UiCanUnloadNow(), S_OK) << "within the two seconds: no second pin";
    QvEmu::SetClock(kClock + kThreeSeconds);
    // The thread ends on its own time after the clock moves, so the pin is polled, again for about
    // ten seconds at most.
    for (int i = 0; i < 1000 && Qvpf::IsUiUnloadPinned(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(Qvpf::IsUiUnloadPinned());

    // After the thread a new query pins again.
    EXPECT_EQ(Qvpf::UiCanUnloadNow(), S_OK);
    EXPECT_TRUE(Qvpf::IsUiUnloadPinned());
    // The second pin was taken with the clock at plus three seconds, so its delay ends at plus
    // five; plus six is past it.
    QvEmu::SetClock(kClock + 2 * kThreeSeconds);
    FreeLibrary(module);
    // Each pin took one reference and its thread let it go.
    EXPECT_TRUE(WaitUnmapped());
    EXPECT_FALSE(Qvpf::IsUiUnloadPinned());

    // From 6.1 no reference is taken.
    Qvpf::ResetUiModuleCaches();
    module = Load(6, 1);
    Qvpf::UiProcessAttach(module);
    EXPECT_EQ(Qvpf::UiCanUnloadNow(), S_OK);
    EXPECT_FALSE(Qvpf::IsUiUnloadPinned());
    FreeLibrary(module);
    EXPECT_FALSE(Mapped());
}

} // namespace
