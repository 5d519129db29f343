// Fuzz target: arbitrary bytes read as a ticket or capabilities document, then handed to the
// print-ticket provider bound to a Unidrv core, as the core hands over the documents it made:
// the N-up feature and the private mark are taken out of the root. No input may crash, loop or
// leak; every answer is S_OK; at most two children of the root go, and the document reads again
// from its own text. The first byte picks the text form (odd UTF-16LE, even UTF-8) and the
// method (bit 1: capabilities).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/ComObject.h"
#include "platform/base/NoDestructor.h"
#include "fuzz/FuzzSetUp.h"
#include "fuzz/XmlInputText.h"
#include "platform/WinNls.h"
#include "platform/emu/EmuMsXml.h"
#include "platform/emu/EmuPrintCore.h"
#include "ui/ticket/COemPTProvider.h"
#include "ui/ticket/TicketProviderFactory.h"

namespace {

using Qvpf::CComOwner;

constexpr std::string_view kGpd = "*GPDSpecVersion: \"1.0\"\r\n"
                                  "*Feature: IsSetByPrintTicket\r\n{\r\n*DefaultOption: False\r\n"
                                  "*Option: False\r\n{\r\n}\r\n*Option: True\r\n{\r\n}\r\n}\r\n";

CComOwner<IXMLDOMDocument2> NewDocument()
{
    void* object = nullptr;
    if (QvEmu::CreateMsXmlObject(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IXMLDOMDocument2, &object) != S_OK)
        std::abort();
    return CComOwner<IXMLDOMDocument2>(static_cast<IXMLDOMDocument2*>(object));
}

bool Load(IXMLDOMDocument2* doc, std::u16string_view text)
{
    BSTR xml = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    VARIANT_BOOL ok = VARIANT_FALSE;
    const HRESULT hr = doc->loadXML(xml, &ok);
    SysFreeString(xml);
    return hr == S_OK;
}

LONG RootChildren(IXMLDOMDocument2* doc)
{
    IXMLDOMElement* root = nullptr;
    if (doc->get_documentElement(&root) != S_OK)
        return -1;
    CComOwner<IXMLDOMElement> owner(root);
    IXMLDOMNodeList* children = nullptr;
    if (root->get_childNodes(&children) != S_OK)
        std::abort();
    CComOwner<IXMLDOMNodeList> list(children);
    LONG length = 0;
    if (list->get_length(&length) != S_OK)
        std::abort();
    return length;
}

// One Unidrv core and a provider bound to its helper, for the whole run.
struct CBound
{
    CBound()
    {
        std::string error;
        core = QvEmu::CPrintCore::FromText(QvEmu::EPrintCoreKind::Unidrv, kGpd, error);
        QvFuzz::RequireSetUp(core != nullptr, error.c_str());
        helper = core->Helper(nullptr, 0);
        void* made = nullptr;
        QvFuzz::RequireSetUp(Qvpf::CreateTicketProvider(IID_IPrintOemPrintTicketProvider, &made) ==
                                 S_OK,
                             "the ticket provider cannot be made");
        provider.reset(static_cast<IPrintOemPrintTicketProvider*>(made));
        QvFuzz::RequireSetUp(provider->PublishPrintTicketHelperInterface(helper.get()) == S_OK,
                             "the ticket provider refuses the core's helper");
    }
    std::shared_ptr<QvEmu::CPrintCore> core;
    CComOwner<IPrintCoreHelper> helper;
    CComOwner<IPrintOemPrintTicketProvider> provider;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Qvpf::NoDestructor<CBound> bound; // for the process, as the core keeps its binding
    if (size == 0)
        return 0;
    const std::u16string text = XmlInputText(data, size);
    auto doc = NewDocument();
    (void)Load(doc.get(),
               text); // a refused text leaves an empty document, handed over all the same
    const LONG before = RootChildren(doc.get());

    std::vector<BYTE> devmode(512);
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    const HRESULT hr = (data[0] & 2) != 0
                           ? bound->provider->CompletePrintCapabilities(nullptr, doc.get())
                           : bound->provider->ConvertDevModeToPrintTicket(
                                 512, dm, 16, devmode.data() + 496, doc.get());
    if (hr != S_OK)
        std::abort();
    const LONG after = RootChildren(doc.get());
    if (after > before || after < before - 2)
        std::abort();

    BSTR xml = nullptr;
    if (doc->get_xml(&xml) != S_OK)
        std::abort();
    const std::u16string again(xml, SysStringLen(xml));
    SysFreeString(xml);
    auto second = NewDocument();
    if (before >= 0 && again.size() < (size_t{1} << 20) && !Load(second.get(), again))
        std::abort();
    return 0;
}
