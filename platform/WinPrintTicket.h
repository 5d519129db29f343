// The OEM print-ticket provider a user-interface plug-in offers to the core driver, with its
// result codes and the Print Schema namespaces the core's tickets use.
#pragma once

#include <string_view>

#include "platform/WinCom.h"
#include "platform/WinMsXml.h"
#include "platform/WinTypes.h"

// ValidatePrintTicket: the ticket is valid and without conflict.
constexpr HRESULT S_NO_CONFLICT = static_cast<HRESULT>(0x00040001);
// BindPrinter: a version the provider does not speak.
constexpr HRESULT E_VERSION_NOT_SUPPORTED = static_cast<HRESULT>(0x80040001u);

// Memory handed back (the versions, the namespace array) is the caller's: CoTaskMemFree, and
// SysFreeString for each namespace.
struct IPrintOemPrintTicketProvider : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetSupportedVersions(HANDLE hPrinter, INT* ppVersions[],
                                                           INT* cVersions) = 0;
    virtual HRESULT STDMETHODCALLTYPE BindPrinter(HANDLE hPrinter, INT version, DWORD* pOptions,
                                                  INT* cNamespaces, BSTR** ppNamespaces) = 0;
    virtual HRESULT STDMETHODCALLTYPE PublishPrintTicketHelperInterface(IUnknown* pHelper) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryDeviceDefaultNamespace(BSTR* pbstrNamespaceUri) = 0;
    virtual HRESULT STDMETHODCALLTYPE ConvertPrintTicketToDevMode(IXMLDOMDocument2* pPrintTicket,
                                                                  ULONG cbDevmode,
                                                                  PDEVMODEW pDevmode,
                                                                  ULONG cbDrvPrivateSize,
                                                                  PVOID pPrivateDevMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    ConvertDevModeToPrintTicket(ULONG cbDevmode, PDEVMODEW pDevmode, ULONG cbDrvPrivateSize,
                                PVOID pPrivateDevMode, IXMLDOMDocument2* pPrintTicket) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    CompletePrintCapabilities(IXMLDOMDocument2* pPrintTicket, IXMLDOMDocument2* pCapabilities) = 0;
    virtual HRESULT STDMETHODCALLTYPE ExpandIntentOptions(IXMLDOMDocument2* pPrintTicket) = 0;
    virtual HRESULT STDMETHODCALLTYPE ValidatePrintTicket(IXMLDOMDocument2* pBaseTicket) = 0;
};

inline constexpr IID IID_IPrintOemPrintTicketProvider = {
    0xBCF5E011, 0xF60A, 0x49FF, {0xAB, 0x2F, 0xE0, 0x6F, 0x4A, 0xBD, 0xF2, 0x81}};

// The Print Schema framework and keywords namespaces, and XML Schema's.
inline constexpr std::u16string_view kPrintSchemaFrameworkUri =
    u"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";
inline constexpr std::u16string_view kPrintSchemaKeywordsUri =
    u"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords";
inline constexpr std::u16string_view kXmlSchemaInstanceUri =
    u"http://www.w3.org/2001/XMLSchema-instance";
inline constexpr std::u16string_view kXmlSchemaUri = u"http://www.w3.org/2001/XMLSchema";
