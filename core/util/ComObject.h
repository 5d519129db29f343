// COM written once for the plug-ins: the IUnknown implementation and the COM owner (both from the
// platform layer, which hands out COM objects of its own) and the class factory.
#pragma once

#include <new>

#include "platform/ComObject.h"
#include "platform/WinCom.h"

namespace Qvpf {

using QvPlatform::CComOwner;
using QvPlatform::CUnknownImpl;

// The class object of one class. CreateInstance makes a TObject (reference count 1, no
// aggregation), tells TModule::ObjectMade() and answers the object's QueryInterface for the id;
// LockServer goes to TModule::LockServer(lock). TModule keeps what DllCanUnloadNow answers.
template <class TObject, class TModule>
class CClassFactory final : public CUnknownImpl<IClassFactory, IID_IClassFactory>
{
public:
    // DllGetClassObject's answer once the class is known: a new factory queried for the id.
    [[nodiscard]] static HRESULT Serve(REFIID riid, void** object)
    {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        auto* factory = new (std::nothrow) CClassFactory;
        if (factory == nullptr)
            return E_OUTOFMEMORY;
        const HRESULT hr = factory->QueryInterface(riid, object);
        factory->Release();
        return hr;
    }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        auto* made = new (std::nothrow) TObject;
        if (made == nullptr)
            return E_OUTOFMEMORY;
        TModule::ObjectMade();
        const HRESULT hr = made->QueryInterface(riid, object);
        made->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override
    {
        TModule::LockServer(lock != FALSE);
        return S_OK;
    }

private:
    CClassFactory() = default;
    ~CClassFactory() override = default;
};

} // namespace Qvpf
