// The plug-in's print-ticket provider: marks DEVMODEs read from tickets, takes two features out
// of the Unidrv core's tickets and capabilities, declares every ticket valid and names the
// plug-in's private namespace.
#pragma once

#include <string_view>

#include "platform/base/ComObject.h"
#include "ui/process/UiLiveObject.h"
#include "platform/WinPrintCore.h"
#include "platform/WinPrintTicket.h"

namespace Qvpf {

// The namespace of the plug-in's own Print Schema features ("JobIsSetByPrintTicket").
inline constexpr std::u16string_view kPrivateTicketNamespace =
    u"http://schemas.haldenmorvik.example/printing/2005/08/printticket";

// Made by the class factory; keeps no process-wide state and takes no lock. Every method is
// guarded: an exception becomes E_OUTOFMEMORY or E_FAIL.
class COemPTProvider final
    : public CUnknownImpl<IPrintOemPrintTicketProvider, IID_IPrintOemPrintTicketProvider>
{
public:
    COemPTProvider() = default;

    HRESULT STDMETHODCALLTYPE GetSupportedVersions(HANDLE hPrinter, INT* ppVersions[],
                                                   INT* cVersions) override;
    // Version 1 only; one namespace, the private one, and no options. The count is 1 only when
    // the list could be made.
    HRESULT STDMETHODCALLTYPE BindPrinter(HANDLE hPrinter, INT version, DWORD* pOptions,
                                          INT* cNamespaces, BSTR** ppNamespaces) override;
    // The first helper given is kept (the Unidrv one, else the PostScript one); later ones are
    // ignored.
    HRESULT STDMETHODCALLTYPE PublishPrintTicketHelperInterface(IUnknown* pHelper) override;
    HRESULT STDMETHODCALLTYPE QueryDeviceDefaultNamespace(BSTR* pbstrNamespaceUri) override;
    // Sets "IsSetByPrintTicket" to "True" in the DEVMODE through the helper, when one is held.
    HRESULT STDMETHODCALLTYPE ConvertPrintTicketToDevMode(IXMLDOMDocument2* pPrintTicket,
                                                          ULONG cbDevmode, PDEVMODEW pDevmode,
                                                          ULONG cbDrvPrivateSize,
                                                          PVOID pPrivateDevMode) override;
    // Unidrv only: the ticket loses psk:JobNUpAllDocumentsContiguously and the private
    // JobIsSetByPrintTicket where they are children of its root. S_OK whatever the DOM did.
    HRESULT STDMETHODCALLTYPE ConvertDevModeToPrintTicket(ULONG cbDevmode, PDEVMODEW pDevmode,
                                                          ULONG cbDrvPrivateSize,
                                                          PVOID pPrivateDevMode,
                                                          IXMLDOMDocument2* pPrintTicket) override;
    // The same two removals on the capabilities document.
    HRESULT STDMETHODCALLTYPE CompletePrintCapabilities(IXMLDOMDocument2* pPrintTicket,
                                                        IXMLDOMDocument2* pCapabilities) override;
    HRESULT STDMETHODCALLTYPE ExpandIntentOptions(IXMLDOMDocument2* pPrintTicket) override;
    // S_NO_CONFLICT for any ticket.
    HRESULT STDMETHODCALLTYPE ValidatePrintTicket(IXMLDOMDocument2* pBaseTicket) override;

private:
    ~COemPTProvider() override = default;

    // The Unidrv core's removals on one document; DOM failures leave it as it was.
    void RemoveUnidrvFeatures(IXMLDOMDocument2* document) const;

    HANDLE m_printer = nullptr; // the last one bound; not owned
    CComOwner<IPrintCoreHelper> m_helper;
    bool m_postScript = false; // the helper held is the PostScript core's
    CUiLiveObject m_live;
};

} // namespace Qvpf
