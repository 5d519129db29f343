// rendplug.dll as a module: its class factory, unloading, the Unidrv stand-in's whole load and
// unload of it, the module folder and the shared resource DLL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/util/PrinterData.h"
#include "render/base/RmUtil.h"
#include "render/base/COemPDEV.h"
#include "render/shell/RmModule.h"
#include "tests/render/RendplugHarness.h"
#include "platform/WinGdi.h"
#include "platform/WinModule.h"
#include "platform/WinNls.h"
#include "platform/emu/EmuNls.h"
#include "platform/emu/EmuRender.h"
#include "platform/emu/EmuResources.h"
#include "platform/emu/EmuSpooler.h"
#include "tools/sample/SamplePrinter.h"

namespace {

// Tests the plug-in from two sides. The RmModuleTest cases load the installed DLL and go through
// its exports, or let CreateDCW and DeleteDC drive it and then compare the recorded calls as text.
// The fixture cases attach the module code in the test's own process, so they can call the Qvpf
// functions and read the shared resource module's count directly. Order matters: the printer is
// installed before the DLL is loaded, the call record is cleared before the device context is made
// and read after it is deleted, and an attach is paired with a detach.
constexpr CLSID kOtherClass = {0x12345678, 0x1, 0x2, {0, 1, 2, 3, 4, 5, 6, 7}};

// Holds one load of the DLL for the length of a test. Objects taken from it must be released
// before this goes out of scope, since the destructor gives the module back.
class RendplugDll
{
public:
    RendplugDll()
    {
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function and
        // cannot be used in a constructor. The tests therefore check the entry point they need
        // themselves.
        EXPECT_EQ(QvSample::InstallSamplePrinter(), DWORD{ERROR_SUCCESS});
        const std::u16string file = QvEmu::DriverFolder() + u"\\rendplug.dll";
        module = LoadLibraryW(file.c_str());
        // The step through void (*)() keeps compilers from warning about a cast between unrelated
        // function types.
        getClassObject = reinterpret_cast<PFN_DllGetClassObject>(
            reinterpret_cast<void (*)()>(GetProcAddress(module, "DllGetClassObject")));
        canUnloadNow = reinterpret_cast<PFN_DllCanUnloadNow>(
            reinterpret_cast<void (*)()>(GetProcAddress(module, "DllCanUnloadNow")));
    }
    ~RendplugDll() { FreeLibrary(module); }

    // The caller owns the reference returned and must release it. On failure the result is null,
    // so callers assert on it before use.
    IClassFactory* Factory()
    {
        IClassFactory* factory = nullptr;
        EXPECT_EQ(
            getClassObject(CLSID_OEMRENDER, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
            S_OK);
        return factory;
    }

    HMODULE module = nullptr;
    PFN_DllGetClassObject getClassObject = nullptr;
    PFN_DllCanUnloadNow canUnloadNow = nullptr;
};

TEST(RmModuleTest, ClassFactoryServesTheRenderingClassOnly)
{
    RendplugDll dll;
    ASSERT_NE(dll.getClassObject, nullptr);
    EXPECT_EQ(dll.getClassObject(CLSID_OEMRENDER, IID_IClassFactory, nullptr), E_POINTER);
    // Starts out non-null, so that null after the refused call proves the call cleared it.
    void* object = &dll;
    EXPECT_EQ(dll.getClassObject(kOtherClass, IID_IClassFactory, &object),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    // The class is right here, but the factory itself does not offer the plug-in interface; that
    // one is asked of CreateInstance.
    EXPECT_EQ(dll.getClassObject(CLSID_OEMRENDER, IID_IPrintOemUni3, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);

    IClassFactory* first = dll.Factory();
    IClassFactory* second = dll.Factory();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second) << "each call makes a factory of its own";
    IUnknown* unknown = nullptr;
    EXPECT_EQ(first->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    // QueryInterface added a second reference to the first one, so this release leaves 1 and the
    // last one below reaches 0.
    EXPECT_EQ(unknown->Release(), 1u);
    object = &dll;
    // Any non-null outer object asks for aggregation, which is refused before an object is made;
    // the factory merely serves as such a pointer.
    EXPECT_EQ(first->CreateInstance(reinterpret_cast<IUnknown*>(first), IID_IPrintOemUni3, &object),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(first->CreateInstance(nullptr, IID_IPrintOemUni3, nullptr), E_POINTER);
    EXPECT_EQ(first->CreateInstance(nullptr, IID_IClassFactory, &object), E_NOINTERFACE);
    EXPECT_EQ(first->Release(), 0u);
    EXPECT_EQ(second->Release(), 0u);
}

TEST(RmModuleTest, StaysLoadedOnceAnObjectWasMade)
{
    RendplugDll dll;
    ASSERT_NE(dll.canUnloadNow, nullptr);
    IClassFactory* factory = dll.Factory();
    ASSERT_NE(factory, nullptr);
    // A live factory alone does not keep the module loaded; a server lock does, until it is
    // undone.
    EXPECT_EQ(dll.canUnloadNow(), S_OK);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(dll.canUnloadNow(), S_FALSE);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(dll.canUnloadNow(), S_OK);
    IPrintOemUni3* oem = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemUni3, reinterpret_cast<void**>(&oem)),
              S_OK);
    // The object is gone at 0, yet the next answer is S_FALSE: what counts is that one was made,
    // not how many are alive.
    EXPECT_EQ(oem->Release(), 0u);
    EXPECT_EQ(dll.canUnloadNow(), S_FALSE) << "made once, the module stays";
    factory->Release();
}

// The stand-in loads the plug-in, composes the DEVMODE with it and enables a device; the device
// context is made over the render device, and when it is deleted the plug-in is disabled and
// unloaded in the core's order.
TEST(RmModuleTest, TheUnidrvStandInLoadsEnablesAndUnloadsIt)
{
    ASSERT_EQ(QvSample::InstallSamplePrinter(), DWORD{ERROR_SUCCESS});
    QvEmu::ClearRenderRecord();
    const std::u16string printer(QvSample::kPrinterName);
    HDC dc = CreateDCW(u"WINSPOOL", printer.c_str(), nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    // Deleting the context runs the disable and unload calls, so the record is read only after
    // this.
    EXPECT_TRUE(DeleteDC(dc));
    std::vector<std::string> calls;
    // Keeps the outermost calls and writes each as one line, such as "GetInfo(mode=1 size=4) ->
    // S_OK 0x51565046".
    for (const QvEmu::CPluginCall& call : QvEmu::PluginCalls())
        if (call.depth == 1 && call.name != "LoadLibrary")
            calls.push_back(call.name + "(" + call.arguments + ") -> " + call.result);
    const std::vector<std::string> expected = {
        "DllGetClassObject({6D6ABF26-9F38-11D1-882A-00C04FB961EC} "
        "{00000001-0000-0000-C000-000000000046}) -> S_OK",
        "CreateInstance({4E4A7747-BC76-4AED-ACC8-C76AF22AAD43}) -> S_OK",
        "IClassFactory::Release() -> 0",
        "PublishDriverInterface(IPrintOemDriverUni IPrintCoreHelperUni) -> S_OK",
        "GetInfo(mode=1 size=4) -> S_OK 0x51565046",
        "GetInfo(mode=3 size=4) -> S_OK 0x6D000000",
        "GetInfo(mode=5 size=4) -> S_OK 0x1",
        "PublishDriverInterface(IPrintOemDriverUni IPrintCoreHelperUni) -> S_OK",
    };
    // Must be fatal: the range below would run past the end of a shorter list, and so would the
    // last three entries taken at the end of the test.
    ASSERT_GE(calls.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + expected.size()), expected);
    // Index of the first call whose text begins with `start`. The failure is added here because -1
    // on the left of EXPECT_LT would otherwise pass as "earlier".
    auto position = [&](const std::string& start) {
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i].rfind(start, 0) == 0)
                return static_cast<int>(i);
        ADD_FAILURE() << "no call " << start;
        return -1;
    };
    auto call = [&](const std::string& start) {
        const int at = position(start);
        return at >= 0 ? calls[static_cast<size_t>(at)] : std::string();
    };
    EXPECT_LT(position("DevMode(OEMDM_SIZE"), position("EnableDriver("));
    EXPECT_LT(position("EnableDriver("), position("DevMode(OEMDM_DEFAULT"));
    EXPECT_EQ(call("EnableDriver("), "EnableDriver(version=0x30100) -> S_OK functions=21");
    EXPECT_LT(position("GetPDEVAdjustment(type=8"), position("EnablePDEV("));
    EXPECT_EQ(call("EnablePDEV("), "EnablePDEV(printer=\"QV Vantor Color 7\" patterns=6) -> S_OK");
    EXPECT_LT(position("EnablePDEV("), position("DisablePDEV("));
    EXPECT_EQ(call("DisablePDEV("), "DisablePDEV() -> S_OK");
    const std::vector<std::string> unload = {"DisableDriver() -> S_OK", "Release() -> 0",
                                             "DllCanUnloadNow() -> S_FALSE"};
    EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()), unload);
}

class RmModuleInProcessTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_module = QvTest::AttachInProcess(u"C:\\Plugin\\rendplug.dll");
        ASSERT_NE(m_module, nullptr);
    }
    // Runs even when the assertion in SetUp fails, so no attached state is left for the next test.
    void TearDown() override { Qvpf::RmProcessDetach(); }

    HMODULE m_module = nullptr;
};

TEST_F(RmModuleInProcessTest, ModuleFolderEndsWithItsBackslashAndFitsTheBuffer)
{
    WCHAR folder[MAX_PATH] = {};
    ASSERT_EQ(Qvpf::GetModuleFolder(folder, MAX_PATH), 1);
    EXPECT_EQ(std::u16string(folder), u"C:\\Plugin\\");
    // Filled with x so that the terminator has to come from the call. Five characters hold "C:\P"
    // and its null, and the cut result still returns 1.
    WCHAR shortBuffer[5] = {u'x', u'x', u'x', u'x', u'x'};
    ASSERT_EQ(Qvpf::GetModuleFolder(shortBuffer, 5), 1);
    EXPECT_EQ(std::u16string(shortBuffer), u"C:\\P");
    EXPECT_NE(Qvpf::GetPdevTlsSlot(), Qvpf::kNoTlsSlot);
}

// The resource DLL named in printer data, with the language suffix when that file exists, held
// once for every render PDEV; a name too long for the folder loads nothing.
TEST_F(RmModuleInProcessTest, ResourceModuleIsSharedAndCountedAndLongNamesLoadNothing)
{
    QvTest::CRendplug plugin(QvTest::EPluginSource::InProcess);
    ASSERT_TRUE(plugin.Loaded());
    auto device = plugin.NewDevice();
    ASSERT_TRUE(device);
    // Enabled before any resource DLL is named in printer data, which the reference counts below
    // rely on.
    ASSERT_EQ(plugin.Enable(*device), S_OK);
    auto* pdev = static_cast<Qvpf::COemPDEVUni*>(device->devobj.pdevOEM);

    // The name alone is 250 + 4 = 254 characters and would fit in MAX_PATH (260); with the 10 of
    // "C:\Plugin\" it is 264 and does not.
    const std::u16string longName(250, u'r');
    ASSERT_TRUE(Qvpf::SetPrinterDataString(plugin.Printer(), u"", u"ResourseStringdll",
                                           longName + u".dll"));
    Qvpf::AcquireResourceModule(pdev);
    EXPECT_EQ(Qvpf::GetResourceModule(), nullptr);
    EXPECT_EQ(Qvpf::ResourceModuleRefs(), 0u);

    QvEmu::CResourceModuleBuilder strings;
    // Both files get the same string, so the number read later cannot tell them apart; the
    // module's path does.
    ASSERT_TRUE(strings.AddString(0x0409, 8308, u"1234"));
    ASSERT_TRUE(strings.Save(u"C:\\Plugin\\QVRmStr.dll"));
    ASSERT_TRUE(strings.Save(u"C:\\Plugin\\QVRmStr_1041.dll"));
    ASSERT_TRUE(QvEmu::SetUiLanguage(1041));
    ASSERT_TRUE(
        Qvpf::SetPrinterDataString(plugin.Printer(), u"", u"ResourseStringdll", u"QVRmStr.dll"));
    // Two acquires give one module with a count of 2, so it takes two releases to unload it.
    Qvpf::AcquireResourceModule(pdev);
    Qvpf::AcquireResourceModule(pdev);
    const HMODULE resources = Qvpf::GetResourceModule();
    ASSERT_NE(resources, nullptr);
    EXPECT_EQ(Qvpf::ResourceModuleRefs(), 2u);
    WCHAR path[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(resources, path, MAX_PATH), 0u);
    EXPECT_EQ(std::u16string(path), u"C:\\Plugin\\QVRmStr_1041.dll");
    int32_t number = 0;
    EXPECT_EQ(Qvpf::GetResourceNumber(&number), 1);
    EXPECT_EQ(number, 1234);
    // The device's enable found no resource DLL and took no reference: its disable takes none
    // away from the holders.
    EXPECT_EQ(plugin.Disable(*device), S_OK);
    EXPECT_EQ(Qvpf::ResourceModuleRefs(), 2u);
    // Goes from 2 to 1 and the module stays; the next release reaches 0 and clears the handle.
    Qvpf::ReleaseResourceModule();
    EXPECT_NE(Qvpf::GetResourceModule(), nullptr);
    Qvpf::ReleaseResourceModule();
    EXPECT_EQ(Qvpf::GetResourceModule(), nullptr);
    EXPECT_EQ(Qvpf::ResourceModuleRefs(), 0u);
    Qvpf::ReleaseResourceModule();
    EXPECT_EQ(Qvpf::ResourceModuleRefs(), 0u) << "never below 0";
}

} // namespace
