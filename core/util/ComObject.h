// COM written once for the plug-ins: the IUnknown implementation and the COM owner (both from the
// platform layer, which hands out COM objects of its own) and the class factory.
#pragma once

#include <new>

#include "platform/base/ComObject.h"
#include "platform/WinCom.h"

namespace Qvpf {

using QvPlatform::CComOwner;
using QvPlatform::CUnknownImpl;

// A new TObject (reference count 1) asked for the id, then released once, so a refused id frees
// it again: the object's answer, or E_OUTOFMEMORY when it cannot be made.
template <class TObject>
[[nodiscard]] HRESULT CreateAndQuery(REFIID riid, void** object)
{
    auto* made = new (std::nothrow) TObject;
    if (made == nullptr)
        return E_OUTOFMEMORY;
    const HRESULT hr = made->QueryInterface(riid, object);
    made->Release();
    return hr;
}

// The class factory of both plug-ins. CreateInstance refuses a null out-pointer and aggregation,
// then leaves the making to TModule::CreateInstance(riid, object) (which may use
// CreateAndQuery); LockServer goes to TModule::LockServer(lock). The factory holds a
// TModule::CObjectToken for its life, so a module may count it among its live objects. TModule
// keeps what DllCanUnloadNow answers.
template <class TModule>
class CClassFactory final : public CUnknownImpl<IClassFactory, IID_IClassFactory>
{
public:
    // DllGetClassObject's answer once the class is known: a new factory queried for the id.
    [[nodiscard]] static HRESULT Serve(REFIID riid, void** object)
    {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        return CreateAndQuery<CClassFactory>(riid, object);
    }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        return TModule::CreateInstance(riid, object);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override
    {
        TModule::LockServer(lock != FALSE);
        return S_OK;
    }

private:
    template <class T>
    friend HRESULT CreateAndQuery(REFIID riid, void** object);

    CClassFactory() = default;
    ~CClassFactory() override = default;

    [[no_unique_address]] typename TModule::CObjectToken m_live;
};

} // namespace Qvpf
