// The print-ticket provider's methods.
#include "ui/ticket/COemPTProvider.h"

#include "platform/base/BoundaryGuard.h"
#include "platform/WinCom.h"
#include "platform/WinOleAuto.h"
#include "ui/ticket/CPrintSchemaDom.h"

namespace Qvpf {

namespace {

// The longest namespace a provider may name.
constexpr size_t kMaxNamespaceUnits = 9999;
// Checked at compile time; the bound also means the cast to UINT in NewNamespaceString cannot
// truncate.
static_assert(kPrivateTicketNamespace.size() <= kMaxNamespaceUnits);

constexpr INT kTicketVersion = 1;

// A new BSTR of the private namespace; null when memory runs out.
BSTR NewNamespaceString()
{
    // The length is passed explicitly, so the source needs no terminator; SysAllocStringLen adds
    // one to the copy.
    return SysAllocStringLen(kPrivateTicketNamespace.data(),
                             static_cast<UINT>(kPrivateTicketNamespace.size()));
}

// Queries the object for one interface. The returned owner takes over the reference QueryInterface
// added; a failure, or a success that yields no pointer, gives null.
template <class T>
CComOwner<T> Ask(IUnknown* object, REFIID iid)
{
    void* answer = nullptr;
    if (FAILED(object->QueryInterface(iid, &answer)) || answer == nullptr)
        return nullptr;
    return CComOwner<T>(static_cast<T*>(answer));
}

} // namespace

HRESULT STDMETHODCALLTYPE COemPTProvider::GetSupportedVersions(HANDLE, INT* ppVersions[],
                                                               INT* cVersions)
{
    return GuardHr([&]() -> HRESULT {
        if (ppVersions == nullptr || cVersions == nullptr)
            return E_INVALIDARG;
        // The caller frees this array, so it comes from the COM task allocator. Both outputs are
        // written only once the allocation has worked.
        auto* versions = static_cast<INT*>(CoTaskMemAlloc(sizeof(INT)));
        if (versions == nullptr)
            return E_OUTOFMEMORY;
        versions[0] = kTicketVersion;
        *ppVersions = versions;
        *cVersions = 1;
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE COemPTProvider::BindPrinter(HANDLE hPrinter, INT version, DWORD* pOptions,
                                                      INT* cNamespaces, BSTR** ppNamespaces)
{
    return GuardHr([&]() -> HRESULT {
        // Checked before any output is touched. Past this point the list is null and the count 0
        // on every failure, so a caller has nothing to free.
        if (pOptions == nullptr || cNamespaces == nullptr || ppNamespaces == nullptr ||
            hPrinter == nullptr)
            return E_INVALIDARG;
        *ppNamespaces = nullptr;
        *cNamespaces = 0;
        if (version != kTicketVersion)
            return E_VERSION_NOT_SUPPORTED;
        // Stored only after the version check, so a call with an unsupported version keeps the
        // earlier handle.
        m_printer = hPrinter;
        *pOptions = 0;
        auto* list = static_cast<BSTR*>(CoTaskMemAlloc(sizeof(BSTR)));
        if (list == nullptr)
            return E_OUTOFMEMORY;
        list[0] = NewNamespaceString();
        if (list[0] == nullptr) {
            // The list has not been handed out yet, so it must be freed here or it would leak.
            CoTaskMemFree(list);
            return E_OUTOFMEMORY;
        }
        // The count follows the list: a caller never sees one entry without it.
        *ppNamespaces = list;
        *cNamespaces = 1;
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE COemPTProvider::PublishPrintTicketHelperInterface(IUnknown* pHelper)
{
    return GuardHr([&]() -> HRESULT {
        if (pHelper == nullptr)
            return E_INVALIDARG;
        // The first helper stays for the life of the object; later calls succeed without querying
        // what they are given.
        if (m_helper)
            return S_OK;
        // Unidrv is asked first and PostScript only if that fails. Releasing the local owner into
        // the member moves the one reference, with no extra AddRef. The flag set beside it decides
        // whether the conversions below strip features.
        if (auto uni = Ask<IPrintCoreHelperUni>(pHelper, IID_IPrintCoreHelperUni)) {
            m_helper.reset(uni.release());
            m_postScript = false;
            return S_OK;
        }
        if (auto ps = Ask<IPrintCoreHelperPS>(pHelper, IID_IPrintCoreHelperPS)) {
            m_helper.reset(ps.release());
            m_postScript = true;
            return S_OK;
        }
        // Neither interface answered: the member stays empty, so a later call can still publish a
        // helper.
        m_helper.reset();
        return E_FAIL;
    });
}

HRESULT STDMETHODCALLTYPE COemPTProvider::QueryDeviceDefaultNamespace(BSTR* pbstrNamespaceUri)
{
    return GuardHr([&]() -> HRESULT {
        if (pbstrNamespaceUri == nullptr)
            return E_INVALIDARG;
        *pbstrNamespaceUri = NewNamespaceString();
        // On success the caller owns the string and frees it with SysFreeString.
        return *pbstrNamespaceUri != nullptr ? S_OK : E_OUTOFMEMORY;
    });
}

HRESULT STDMETHODCALLTYPE COemPTProvider::ConvertPrintTicketToDevMode(
    IXMLDOMDocument2* pPrintTicket, ULONG cbDevmode, PDEVMODEW pDevmode, ULONG cbDrvPrivateSize,
    PVOID pPrivateDevMode)
{
    return GuardHr([&]() -> HRESULT {
        if (pPrintTicket == nullptr || cbDevmode == 0 || pDevmode == nullptr ||
            cbDrvPrivateSize == 0 || pPrivateDevMode == nullptr)
            return E_INVALIDARG;
        // Without a published helper there is nothing to set the option through; the DEVMODE stays
        // as it came and the call still succeeds.
        if (!m_helper)
            return S_OK;
        // The mark is all the plug-in adds; the core reports nothing the plug-in could act on.
        const PRINT_FEATURE_OPTION mark{"IsSetByPrintTicket", "True"};
        DWORD written = 0;
        DWORD result = 0;
        (void)m_helper->SetOptions(pDevmode, cbDevmode, TRUE, &mark, 1, &written, &result);
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE COemPTProvider::ConvertDevModeToPrintTicket(
    ULONG cbDevmode, PDEVMODEW pDevmode, ULONG cbDrvPrivateSize, PVOID pPrivateDevMode,
    IXMLDOMDocument2* pPrintTicket)
{
    return GuardHr([&]() -> HRESULT {
        if (cbDevmode == 0 || pDevmode == nullptr || cbDrvPrivateSize == 0 ||
            pPrivateDevMode == nullptr || pPrintTicket == nullptr)
            return E_INVALIDARG;
        // The ticket is edited in place, and for a PostScript core it is left as received. The
        // DEVMODE arguments are only checked for presence, not read.
        if (!m_postScript)
            RemoveUnidrvFeatures(pPrintTicket);
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE COemPTProvider::CompletePrintCapabilities(IXMLDOMDocument2*,
                                                                    IXMLDOMDocument2* pCapabilities)
{
    return GuardHr([&]() -> HRESULT {
        if (pCapabilities == nullptr)
            return E_INVALIDARG;
        // The same two features go from the capabilities as from the ticket, so the two documents
        // agree on them.
        if (!m_postScript)
            RemoveUnidrvFeatures(pCapabilities);
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE COemPTProvider::ExpandIntentOptions(IXMLDOMDocument2*)
{
    // Success with the ticket untouched: no intent is expanded here.
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COemPTProvider::ValidatePrintTicket(IXMLDOMDocument2* pBaseTicket)
{
    // S_NO_CONFLICT is a success code of its own, telling the caller that the ticket was not
    // changed to resolve a conflict.
    return pBaseTicket == nullptr ? E_INVALIDARG : S_NO_CONFLICT;
}

void COemPTProvider::RemoveUnidrvFeatures(IXMLDOMDocument2* document) const
{
    // A document that cannot be opened is left alone. The removals are independent and their
    // results dropped, so neither can fail the conversion that called.
    const std::unique_ptr<CPrintSchemaRoot> root = CPrintSchemaRoot::Open(document, m_helper.get());
    if (!root)
        return;
    (void)root->RemoveFeature(kPrintSchemaKeywordsUri, u"JobNUpAllDocumentsContiguously");
    (void)root->RemoveFeature(kPrivateTicketNamespace, u"JobIsSetByPrintTicket");
}

} // namespace Qvpf
