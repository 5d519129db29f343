// Stand-in of the credentials prompt component: an in-process COM server of the newer and the
// older prompt class, each object answering its own interface with SetLanguage, one operation
// the driver does not call, AddField and ShowDialog, recorded and answered from the script (0 by
// default). ShowDialog's text is the user's answer, pairs "name=value" separated by line feeds,
// written as NUL-separated strings ended by an empty one (bounded by the buffer). With
// QV_CRED_OLDER_ONLY the newer class is not served. The accounting tool the prompt comes with is
// served as well, for its probe: the driver only asks for its interface and lets it go.
#define QV_OUTSIDE_LIBRARY
#include "OutsideRecorder.h"

#include <atomic>
#include <cstring>
#include <new>

#include "core/features/CFeature_AccountingSystem.h"
#include "tools/outside/CredentialsPrompt.h"

namespace {

#ifdef QV_CRED_OLDER_ONLY
constexpr bool kServesNewer = false;
#else
constexpr bool kServesNewer = true;
#endif

std::atomic<int> g_objects{0}; // live objects and server locks, for DllCanUnloadNow

// A NUL-separated list ended by an empty string, joined with ';' for the record.
void JoinList(char* out, size_t size, const char* list)
{
    size_t used = 0;
    out[0] = 0;
    for (const char* p = list; p != nullptr && *p != 0 && used + 1 < size; p += strlen(p) + 1) {
        if (used > 0)
            out[used++] = ';';
        QvOutsideCopy(out + used, size - used, p);
        used += strlen(out + used);
    }
}

class CPrompt final : public ICredentialsPrompt
{
public:
    explicit CPrompt(const IID& iid) : m_iid(iid) { ++g_objects; }
    ~CPrompt() { --g_objects; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, m_iid))
            return E_NOINTERFACE;
        *object = static_cast<ICredentialsPrompt*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

    int32_t STDMETHODCALLTYPE SetLanguage(int32_t language) override
    {
        const intptr_t args[] = {QV_ARG(this), language};
        return static_cast<int32_t>(QvOutsideCall("SetLanguage", args, 2, 0, 0, 0, 0, 0).value);
    }
    int32_t STDMETHODCALLTYPE Reserved() override
    {
        const intptr_t args[] = {QV_ARG(this)};
        return static_cast<int32_t>(QvOutsideCall("Reserved", args, 1, 0, 0, 0, 0, 0).value);
    }
    int32_t STDMETHODCALLTYPE AddField(const char* name, const char* rules) override
    {
        const intptr_t args[] = {QV_ARG(this), QV_ARG(name), QV_ARG(rules)};
        char joined[QV_OUTSIDE_TEXT];
        JoinList(joined, sizeof(joined), rules);
        return static_cast<int32_t>(
            QvOutsideCall("AddField", args, 3, name, joined, 0, 0, 0).value);
    }
    int32_t STDMETHODCALLTYPE ShowDialog(HWND parent, const char* order, char* answer,
                                         uint32_t size) override
    {
        const intptr_t args[] = {QV_ARG(this), QV_ARG(parent), QV_ARG(order), QV_ARG(answer), size};
        char joined[QV_OUTSIDE_TEXT];
        JoinList(joined, sizeof(joined), order);
        const QvAnswer result = QvOutsideCall("ShowDialog", args, 5, joined, 0, 0, 0, 0);
        if (answer != nullptr && size >= 2 && result.value == 0) {
            // Line feeds become NULs; the list ends with two NULs, always inside the buffer.
            QvOutsideCopy(answer, size - 1, result.text != nullptr ? result.text : "");
            const size_t n = strlen(answer);
            for (size_t i = 0; i < n; ++i)
                if (answer[i] == '\n')
                    answer[i] = 0;
            answer[n + 1] = 0;
        }
        return static_cast<int32_t>(result.value);
    }

private:
    const IID m_iid;
    std::atomic<ULONG> m_references{1};
};

// One static factory a class.
class CFactory final : public IClassFactory
{
public:
    explicit CFactory(const IID& iid) : m_iid(iid) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory))
            return E_NOINTERFACE;
        *object = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        CPrompt* prompt = new (std::nothrow) CPrompt(m_iid);
        if (prompt == nullptr)
            return E_OUTOFMEMORY;
        const HRESULT hr = prompt->QueryInterface(riid, object);
        prompt->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override
    {
        g_objects += lock ? 1 : -1;
        return S_OK;
    }

private:
    const IID m_iid;
};

CFactory g_newerFactory(kCredentialsPromptInterface);
CFactory g_olderFactory(kOlderCredentialsPromptInterface);
CFactory g_accountingFactory(Qvpf::kAccountingComponentIid);

} // namespace

extern "C" QV_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    CFactory* factory = nullptr;
    if (kServesNewer && IsEqualCLSID(clsid, kCredentialsPromptClass))
        factory = &g_newerFactory;
    if (IsEqualCLSID(clsid, kOlderCredentialsPromptClass))
        factory = &g_olderFactory;
    if (IsEqualCLSID(clsid, Qvpf::kAccountingComponentClsid))
        factory = &g_accountingFactory;
    if (factory == nullptr)
        return CLASS_E_CLASSNOTAVAILABLE;
    return factory->QueryInterface(riid, object);
}

extern "C" QV_EXPORT HRESULT DllCanUnloadNow()
{
    return g_objects.load() == 0 ? S_OK : S_FALSE;
}
