// Fuzz target: arbitrary bytes read as a document by the machine's DOM subset, then walked and
// edited as a print-ticket provider does: the namespace manager over the root, every element by
// name and its "name" attribute, the first named child of the root removed, a grandchild refused.
// No input may crash, loop or leak; a document read once reads again from its own text. The
// first byte picks the text form: odd for UTF-16LE unit pairs, even for UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/base/ComObject.h"
#include "fuzz/XmlInputText.h"
#include "platform/WinNls.h"
#include "platform/emu/EmuMsXml.h"

namespace {

using QvPlatform::CComOwner;

template <class T>
CComOwner<T> Make(REFCLSID clsid, REFIID iid)
{
    void* object = nullptr;
    if (QvEmu::CreateMsXmlObject(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, &object) != S_OK)
        std::abort();
    return CComOwner<T>(static_cast<T*>(object));
}

bool Load(IXMLDOMDocument2* doc, std::u16string_view text)
{
    BSTR xml = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    VARIANT_BOOL ok = VARIANT_FALSE;
    const HRESULT hr = doc->loadXML(xml, &ok);
    SysFreeString(xml);
    if ((hr == S_OK) != (ok == VARIANT_TRUE))
        std::abort();
    return hr == S_OK;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::u16string text = XmlInputText(data, size);
    auto doc = Make<IXMLDOMDocument2>(CLSID_DOMDocument60, IID_IXMLDOMDocument2);
    if (!Load(doc.get(), text)) {
        IXMLDOMElement* none = nullptr;
        if (doc->get_documentElement(&none) != S_FALSE || none != nullptr)
            std::abort();
        return 0;
    }
    IXMLDOMElement* rootPointer = nullptr;
    if (doc->get_documentElement(&rootPointer) != S_OK)
        std::abort();
    CComOwner<IXMLDOMElement> root(rootPointer);

    auto manager = Make<IMXNamespaceManager>(CLSID_MXNamespaceManager60, IID_IMXNamespaceManager);
    if (manager->pushNodeContext(root.get(), VARIANT_TRUE) != S_OK)
        std::abort();

    BSTR all = SysAllocString(u"*");
    BSTR name = SysAllocString(u"name");
    IXMLDOMNodeList* listPointer = nullptr;
    if (root->getElementsByTagName(all, &listPointer) != S_OK)
        std::abort();
    CComOwner<IXMLDOMNodeList> list(listPointer);
    IXMLDOMNode* node = nullptr;
    bool removed = false;
    while (list->nextNode(&node) == S_OK) {
        CComOwner<IXMLDOMNode> owned(node);
        void* asked = nullptr;
        if (node->QueryInterface(IID_IXMLDOMElement, &asked) != S_OK)
            std::abort();
        CComOwner<IXMLDOMElement> element(static_cast<IXMLDOMElement*>(asked));
        BSTR uri = nullptr;
        if (node->get_namespaceURI(&uri) != S_OK)
            std::abort();
        INT units = 0;
        if (manager->getPrefix(uri, 0, nullptr, &units) == S_OK) {
            std::u16string prefix(static_cast<size_t>(units), u'\0');
            if (manager->getPrefix(uri, 0, prefix.data(), &units) != S_OK)
                std::abort();
        }
        SysFreeString(uri);
        VARIANT value;
        VariantInit(&value);
        const HRESULT hr = element->getAttribute(name, &value);
        VariantClear(&value);
        IXMLDOMNode* parent = nullptr;
        if (node->get_parentNode(&parent) != S_OK)
            std::abort();
        CComOwner<IXMLDOMNode> owner(parent);
        if (removed || hr != S_OK)
            continue;
        // The root takes only its own children; a node it gave up is refused after.
        const HRESULT taken = root->removeChild(node, nullptr);
        if (taken != S_OK && taken != E_INVALIDARG)
            std::abort();
        if (taken == S_OK && root->removeChild(node, nullptr) != E_INVALIDARG)
            std::abort();
        removed = taken == S_OK;
    }
    SysFreeString(all);
    SysFreeString(name);

    BSTR xml = nullptr;
    if (doc->get_xml(&xml) != S_OK)
        std::abort();
    const std::u16string again(xml, SysStringLen(xml));
    SysFreeString(xml);
    auto second = Make<IXMLDOMDocument2>(CLSID_DOMDocument60, IID_IXMLDOMDocument2);
    if (again.size() < (size_t{1} << 20) && !Load(second.get(), again))
        std::abort();
    return 0;
}
