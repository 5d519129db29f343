// COM written once: the IUnknown of every object the machine and the plug-ins hand out, and the
// owner that releases a reference.
#pragma once

#include <atomic>
#include <memory>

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

} // namespace QvPlatform
