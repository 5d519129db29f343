// COM written once: the IUnknown of every object the machine and the plug-ins hand out, the
// owner that releases a reference, and the plug-ins' class factory.
#pragma once

#include <atomic>
#include <memory>
#include <new>

#include "platform/WinCom.h"

namespace QvPlatform {

// IUnknown over one interface. QueryInterface answers the object itself (as TInterface) for
// IID_IUnknown and for each of kIids, E_NOINTERFACE with a null out-pointer for any other id,
// E_POINTER for a null out-pointer. An object starts with the one reference its maker holds and
// deletes itself when the last goes; derived classes may keep their destructors private.
template <class TInterface, const IID&... kIids>
class CUnknownImpl : public TInterface
{
public:
    CUnknownImpl(const CUnknownImpl&) = delete;
    CUnknownImpl& operator=(const CUnknownImpl&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !(IsEqualIID(riid, kIids) || ...))
            return E_NOINTERFACE;
        *object = static_cast<TInterface*>(this);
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

protected:
    CUnknownImpl() = default;
    virtual ~CUnknownImpl() = default;

private:
    std::atomic<ULONG> m_references{1};
};

// Releases the COM object it owns, once.
struct CComRelease
{
    void operator()(IUnknown* object) const
    {
        if (object != nullptr)
            object->Release();
    }
};
// The owner of one reference to a COM object; nothing is released by hand.
template <class T>
using CComOwner = std::unique_ptr<T, CComRelease>;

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

} // namespace QvPlatform

// The plug-ins' COM objects are written with the same pieces.
namespace Qvpf {

using QvPlatform::CClassFactory;
using QvPlatform::CComOwner;
using QvPlatform::CreateAndQuery;
using QvPlatform::CUnknownImpl;

} // namespace Qvpf
