// COM apartments, object creation through the class registry, GUID text and task memory.
#include "platform/WinCom.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "platform/emu/EmuCom.h"
#include "platform/emu/EmuMachine.h"

namespace {

constexpr CLSID kSampleClass = {
    0x6A1D4E7B, 0x39C2, 0x4F0A, {0x9E, 0x51, 0x2B, 0x7D, 0x10, 0xC4, 0x88, 0x3F}};
constexpr IID kSampleInterface = {
    0x0C55E0A1, 0x7F2B, 0x4D63, {0xA9, 0x14, 0x5E, 0x02, 0x3B, 0x9D, 0xC7, 0x61}};

struct ISample : public IUnknown
{
    virtual int STDMETHODCALLTYPE Answer() = 0;
};

// Samples and factories both count here, because both derive from CCounted; a count back at zero
// means no reference was left behind.
std::atomic<int> g_liveObjects{0};

// A reference-counted object of the sample class, and its factory.
template <class Interface>
class CCounted : public Interface
{
public:
    CCounted() { ++g_liveObjects; }
    // Virtual because Release deletes through the CCounted pointer, and the derived object has to
    // be destroyed whole.
    virtual ~CCounted() { --g_liveObjects; }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The result is kept in a local, since m_references is gone once the object has deleted
        // itself.
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    // The shared body of both QueryInterface methods. It accepts IUnknown and the one interface
    // given as own, and a success adds a reference that the caller must release. Callers cast the
    // void pointer straight to the interface, which works because the interface is the single base
    // of CCounted.
    HRESULT Answer(REFIID riid, const IID& own, void** object)
    {
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, own)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = this;
        AddRef();
        return S_OK;
    }

private:
    // Starts at one, the reference of whoever called new. That is why the creators below call
    // Release after QueryInterface.
    std::atomic<ULONG> m_references{1};
};

class CSample : public CCounted<ISample>
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        return Answer(riid, kSampleInterface, object);
    }
    // This override hides the three-argument Answer of the base, which QueryInterface needs; the
    // using declaration below brings it back into view.
    int STDMETHODCALLTYPE Answer() override { return 42; }
    using CCounted<ISample>::Answer;
};

class CSampleFactory : public CCounted<IClassFactory>
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        return Answer(riid, IID_IClassFactory, object);
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override
    {
        *object = nullptr;
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        auto* sample = new CSample;
        // On success the count goes from 1 to 2 and the Release below leaves the caller's one. On
        // a refused interface it goes from 1 to 0 and the sample is deleted, with object already
        // null.
        const HRESULT hr = sample->QueryInterface(riid, object);
        sample->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

void RegisterSample()
{
    // Follows the same pattern as CreateInstance: after the Release, the factory lives just as
    // long as the caller's reference to it.
    QvEmu::RegisterComClass(kSampleClass, [](REFIID riid, void** object) {
        auto* factory = new CSampleFactory;
        const HRESULT hr = factory->QueryInterface(riid, object);
        factory->Release();
        return hr;
    });
}

} // namespace

TEST(ComTest, InitializationCountsPerThreadAndModel)
{
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    // A refused call does not count, so this thread still owes two calls of CoUninitialize, not
    // three.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    HRESULT other = E_FAIL;
    // The apartment model belongs to the thread, so a new thread may choose the other one while
    // this thread keeps its own.
    std::thread([&] {
        other = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        CoUninitialize();
    }).join();
    EXPECT_EQ(other, S_OK);
    CoUninitialize();
    // One of the two initializations is still open, so the model is still fixed. After the next
    // CoUninitialize the thread can change it.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    CoUninitialize();
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    EXPECT_EQ(CoInitializeEx(reinterpret_cast<LPVOID>(1), COINIT_MULTITHREADED), E_INVALIDARG);

    // A new machine starts every thread without COM.
    QvEmu::UseFreshMachine();
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
}

TEST(ComTest, CreateInstanceGoesThroughTheRegisteredFactory)
{
    RegisterSample();
    // A non-null start value proves that the failing call itself writes null.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(
        CoCreateInstance(kSampleClass, nullptr, CLSCTX_INPROC_SERVER, kSampleInterface, &object),
        CO_E_NOTINITIALIZED);
    EXPECT_EQ(object, nullptr);

    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ASSERT_EQ(
        CoCreateInstance(kSampleClass, nullptr, CLSCTX_INPROC_SERVER, kSampleInterface, &object),
        S_OK);
    auto* sample = static_cast<ISample*>(object);
    EXPECT_EQ(sample->Answer(), 42);
    EXPECT_EQ(g_liveObjects, 1); // the factory is gone again
    EXPECT_EQ(sample->Release(), 0u);
    EXPECT_EQ(g_liveObjects, 0);

    const IID unknownInterface = {1, 2, 3, {4}};
    const CLSID unknownClass = {5, 6, 7, {8}};
    // The first two rows find the factory and fail inside it. The last two fail at the lookup: one
    // class is unknown, the other is registered but asked for as a local server.
    const struct
    {
        const CLSID* clsid;
        IUnknown* outer;
        DWORD context;
        const IID* iid;
        HRESULT result;
    } cases[] = {
        {&kSampleClass, nullptr, CLSCTX_INPROC_SERVER, &unknownInterface, E_NOINTERFACE},
        {&kSampleClass, sample, CLSCTX_INPROC_SERVER, &IID_IUnknown, CLASS_E_NOAGGREGATION},
        {&unknownClass, nullptr, CLSCTX_ALL, &IID_IUnknown, REGDB_E_CLASSNOTREG},
        {&kSampleClass, nullptr, CLSCTX_LOCAL_SERVER, &IID_IUnknown, REGDB_E_CLASSNOTREG},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        object = reinterpret_cast<void*>(1);
        EXPECT_EQ(CoCreateInstance(*cases[i].clsid, cases[i].outer, cases[i].context, *cases[i].iid,
                                   &object),
                  cases[i].result);
        EXPECT_EQ(object, nullptr);
    }
    // The refused creations left neither a sample nor a factory alive.
    EXPECT_EQ(g_liveObjects, 0);

    ASSERT_EQ(
        CoGetClassObject(kSampleClass, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, &object),
        S_OK);
    static_cast<IClassFactory*>(object)->Release();

    QvEmu::UnregisterComClass(kSampleClass);
    EXPECT_EQ(CoCreateInstance(kSampleClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
              REGDB_E_CLASSNOTREG);
    RegisterSample();
    // A fresh machine drops the class registration as well as the thread's COM state, so
    // CoInitialize is needed again before the lookup can answer.
    QvEmu::UseFreshMachine();
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoCreateInstance(kSampleClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
              REGDB_E_CLASSNOTREG);
    CoUninitialize();
}

TEST(ComTest, GuidTextRoundTrips)
{
    // Room for 32 hex digits, 4 dashes, 2 braces and the terminator: 39 units. With 38 the call
    // below writes no text and returns 0.
    WCHAR text[39];
    EXPECT_EQ(StringFromGUID2(IID_IClassFactory, text, 39), 39);
    EXPECT_EQ(std::u16string(text), u"{00000001-0000-0000-C000-000000000046}");
    EXPECT_EQ(StringFromGUID2(IID_IClassFactory, text, 38), 0);

    CLSID parsed{};
    ASSERT_EQ(StringFromGUID2(kSampleClass, text, 39), 39);
    ASSERT_EQ(CLSIDFromString(text, &parsed), S_OK);
    EXPECT_TRUE(parsed == kSampleClass);
    ASSERT_EQ(CLSIDFromString(u"{6a1d4e7b-39c2-4f0a-9e51-2b7d10c4883f}", &parsed), S_OK);
    EXPECT_TRUE(parsed == kSampleClass);
    // Null text is no error: it reads as CLSID_NULL.
    ASSERT_EQ(CLSIDFromString(nullptr, &parsed), S_OK);
    EXPECT_TRUE(parsed == CLSID_NULL);

    // In turn: no braces, one digit short, a name instead of a GUID, and a plus sign where the
    // last dash belongs.
    for (const char16_t* bad :
         {u"6a1d4e7b-39c2-4f0a-9e51-2b7d10c4883f", u"{6a1d4e7b-39c2-4f0a-9e51-2b7d10c4883}",
          u"Qvpf.Accounting.1", u"{6a1d4e7b-39c2-4f0a-9e51+2b7d10c4883f}"})
        EXPECT_EQ(CLSIDFromString(bad, &parsed), CO_E_CLASSSTRING);
}

TEST(ComTest, TaskMemoryKeepsItsContent)
{
    auto* block = static_cast<char*>(CoTaskMemAlloc(4));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "abcd", 4);
    // Growing may move the block, so the old pointer is replaced by the returned one.
    block = static_cast<char*>(CoTaskMemRealloc(block, 4096));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::memcmp(block, "abcd", 4), 0);
    CoTaskMemFree(block);
    CoTaskMemFree(nullptr);
}
