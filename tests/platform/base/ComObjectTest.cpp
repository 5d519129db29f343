// The one IUnknown, the class factory and the COM owner.
#include "platform/base/ComObject.h"

#include <gtest/gtest.h>

namespace Qvpf {
namespace {

struct ITestValue : IUnknown
{
    virtual int STDMETHODCALLTYPE Value() = 0;
};
// The interface CTestValue answers to. kIidTestOther belongs to no class here and serves for the
// refusals.
constexpr IID kIidTestValue = {
    0x5A17C0DE, 0x0001, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};
constexpr IID kIidTestOther = {
    0x5A17C0DE, 0x0002, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02}};

// Objects alive, counted by the constructor and destructor of CTestValue. It is shared by the
// tests, so those that read it set it to zero first.
int g_live = 0;

class CTestValue final : public CUnknownImpl<ITestValue, kIidTestValue>
{
public:
    CTestValue() { ++g_live; }
    int STDMETHODCALLTYPE Value() override { return 7; }

private:
    // Private, so outside code cannot delete the object directly; its life ends through Release.
    ~CTestValue() override { --g_live; }
};

int g_tokens = 0;

// The server that CClassFactory is built on: it supplies the token type, the creation call and the
// lock. Its members are static, so their counts outlive any one factory.
struct CTestServer
{
    // Counts the factories alive, as a module counting its live objects would.
    struct CObjectToken
    {
        CObjectToken() { ++g_tokens; }
        ~CObjectToken() { --g_tokens; }
    };
    static inline int made = 0;
    static inline int locks = 0;
    static HRESULT CreateInstance(REFIID riid, void** object)
    {
        // Counted before the query, so a request that ends in E_NOINTERFACE counts too.
        ++made;
        return CreateAndQuery<CTestValue>(riid, object);
    }
    static void LockServer(bool lock) { locks += lock ? 1 : -1; }
};
using CTestFactory = CClassFactory<CTestServer>;

TEST(ComObjectTest, CountsReferencesAndEndsWithTheLast)
{
    g_live = 0;
    // A new object already holds one reference, which is why the first AddRef answers 2.
    auto* object = new CTestValue;
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(g_live, 1);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(g_live, 0);
}

TEST(ComObjectTest, AnswersItsInterfacesOnly)
{
    CComOwner<ITestValue> object(new CTestValue);
    const struct
    {
        const IID* iid;
        HRESULT result;
    } cases[] = {
        {&IID_IUnknown, S_OK},
        {&kIidTestValue, S_OK},
        {&kIidTestOther, E_NOINTERFACE},
        {&IID_IClassFactory, E_NOINTERFACE},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // Starts as a non-null value, so the null seen after a refusal proves that QueryInterface
        // cleared it.
        void* answer = reinterpret_cast<void*>(1);
        EXPECT_EQ(object->QueryInterface(*cases[i].iid, &answer), cases[i].result);
        if (cases[i].result == S_OK) {
            EXPECT_EQ(answer, static_cast<ITestValue*>(object.get()));
            // The count went from 1 to 2 in the query; this gives back the extra reference and
            // leaves the owner's.
            EXPECT_EQ(object->Release(), 1u) << "the answer holds a reference";
        } else {
            EXPECT_EQ(answer, nullptr);
        }
    }
    EXPECT_EQ(object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
}

TEST(ComObjectTest, OwnerReleasesOnce)
{
    g_live = 0;
    {
        CComOwner<ITestValue> owner(new CTestValue);
        // The move hands over the reference without changing the count, so the end of the scope
        // releases it once.
        CComOwner<ITestValue> moved = std::move(owner);
        EXPECT_EQ(owner, nullptr);
        EXPECT_EQ(g_live, 1);
    }
    EXPECT_EQ(g_live, 0);
}

TEST(ComObjectTest, FactoryMakesCountsAndRefusesAggregation)
{
    g_live = 0;
    CTestServer::made = 0;
    CTestServer::locks = 0;
    void* served = nullptr;
    EXPECT_EQ(CTestFactory::Serve(kIidTestValue, &served), E_NOINTERFACE);
    EXPECT_EQ(served, nullptr);
    EXPECT_EQ(g_tokens, 0) << "a refused factory is gone";
    EXPECT_EQ(CTestFactory::Serve(IID_IClassFactory, nullptr), E_POINTER);
    ASSERT_EQ(CTestFactory::Serve(IID_IClassFactory, &served), S_OK);
    // Takes over the reference that Serve returned, without adding another.
    CComOwner<IClassFactory> factory(static_cast<IClassFactory*>(served));

    void* made = reinterpret_cast<void*>(1);
    // Any non-null outer object asks for aggregation; the factory passes itself because it is at
    // hand.
    EXPECT_EQ(factory->CreateInstance(factory.get(), kIidTestValue, &made), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(factory->CreateInstance(nullptr, kIidTestOther, &made), E_NOINTERFACE);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(g_live, 0) << "an object nobody took is gone";
    ASSERT_EQ(factory->CreateInstance(nullptr, kIidTestValue, &made), S_OK);
    CComOwner<ITestValue> object(static_cast<ITestValue*>(made));
    EXPECT_EQ(object->Value(), 7);
    EXPECT_EQ(g_live, 1);
    // The two calls without an outer object each reached CreateInstance: one refused the
    // interface, one succeeded.
    EXPECT_EQ(CTestServer::made, 2) << "aggregation never reaches the module";
    EXPECT_EQ(g_tokens, 1) << "the factory holds its token while it lives";

    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(CTestServer::locks, 1);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(CTestServer::locks, 0);
    // The token goes with the factory although the object it made is still alive.
    factory.reset();
    EXPECT_EQ(g_tokens, 0);
}

} // namespace
} // namespace Qvpf
