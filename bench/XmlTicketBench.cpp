// A 200 KB print ticket edited as a print-ticket provider does (read, the namespace manager over
// the root, two features found by name and removed, the text written back) through the machine's
// DOM subset, against the same edit in libxml2 directly on UTF-8 text.
#include <benchmark/benchmark.h>

#include <string>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "platform/ComObject.h"
#include "platform/WinPrintTicket.h"
#include "platform/emu/EmuMsXml.h"

namespace {

using QvPlatform::CComOwner;

// The ticket is ASCII.
std::string Narrow(std::u16string_view text)
{
    return {text.begin(), text.end()};
}
std::u16string Wide(std::string_view text)
{
    return {text.begin(), text.end()};
}

// About 200 KB: the two features to remove sit at the end, behind 1,000 others.
std::string Ticket()
{
    std::string xml = "<psf:PrintTicket xmlns:psf=\"" + Narrow(kPrintSchemaFrameworkUri) +
                      "\" xmlns:psk=\"" + Narrow(kPrintSchemaKeywordsUri) +
                      "\" xmlns:ns0000=\"http://schemas.probe.example/printing/2005/08/"
                      "printticket\" version=\"1\">";
    for (int i = 0; i < 1000; ++i)
        xml += "<psf:Feature name=\"ns0000:JobFeature" + std::to_string(i) +
               "\"><psf:Option name=\"ns0000:Option" + std::to_string(i) +
               "\"><psf:ScoredProperty name=\"psk:Score\"><psf:Value>" + std::to_string(i) +
               "</psf:Value></psf:ScoredProperty></psf:Option></psf:Feature>";
    xml += "<psf:Feature name=\"psk:JobNUpAllDocumentsContiguously\"><psf:Option/></psf:Feature>"
           "<psf:Feature name=\"ns0000:JobIsSetByPrintTicket\"><psf:Option/></psf:Feature>"
           "</psf:PrintTicket>";
    return xml;
}

template <class T>
CComOwner<T> Make(REFCLSID clsid, REFIID iid)
{
    void* object = nullptr;
    (void)QvEmu::CreateMsXmlObject(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, &object);
    return CComOwner<T>(static_cast<T*>(object));
}

bool RemoveByName(IXMLDOMElement* root, BSTR tag, BSTR attribute, std::u16string_view wanted)
{
    IXMLDOMNodeList* list = nullptr;
    root->getElementsByTagName(tag, &list);
    CComOwner<IXMLDOMNodeList> features(list);
    IXMLDOMNode* node = nullptr;
    while (features->nextNode(&node) == S_OK) {
        CComOwner<IXMLDOMNode> owned(node);
        void* asked = nullptr;
        node->QueryInterface(IID_IXMLDOMElement, &asked);
        CComOwner<IXMLDOMElement> element(static_cast<IXMLDOMElement*>(asked));
        VARIANT value;
        VariantInit(&value);
        const bool match = element->getAttribute(attribute, &value) == S_OK &&
                           std::u16string_view(value.bstrVal) == wanted;
        VariantClear(&value);
        if (match)
            return root->removeChild(node, nullptr) == S_OK;
    }
    return false;
}

void BM_DomSubsetEdit(benchmark::State& state)
{
    const std::u16string text = Wide(Ticket());
    BSTR xml = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    BSTR tag = SysAllocString(u"psf:Feature");
    BSTR name = SysAllocString(u"name");
    for (auto _ : state) {
        auto doc = Make<IXMLDOMDocument2>(CLSID_DOMDocument60, IID_IXMLDOMDocument2);
        VARIANT_BOOL ok = VARIANT_FALSE;
        doc->loadXML(xml, &ok);
        IXMLDOMElement* rootPointer = nullptr;
        doc->get_documentElement(&rootPointer);
        CComOwner<IXMLDOMElement> root(rootPointer);
        auto manager =
            Make<IMXNamespaceManager>(CLSID_MXNamespaceManager60, IID_IMXNamespaceManager);
        manager->pushNodeContext(root.get(), VARIANT_TRUE);
        INT units = 0;
        manager->getPrefix(kPrintSchemaKeywordsUri.data(), 0, nullptr, &units);
        if (!RemoveByName(root.get(), tag, name, u"psk:JobNUpAllDocumentsContiguously") ||
            !RemoveByName(root.get(), tag, name, u"ns0000:JobIsSetByPrintTicket"))
            state.SkipWithError("not removed");
        BSTR out = nullptr;
        doc->get_xml(&out);
        benchmark::DoNotOptimize(out);
        SysFreeString(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
    SysFreeString(xml);
    SysFreeString(tag);
    SysFreeString(name);
}
BENCHMARK(BM_DomSubsetEdit)->Unit(benchmark::kMillisecond);

void BM_Libxml2Edit(benchmark::State& state)
{
    const std::string text = Ticket();
    const auto remove = [](xmlNodePtr root, const char* wanted) {
        for (xmlNodePtr node = root->children; node != nullptr; node = node->next) {
            xmlChar* value = xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>("name"));
            const bool match =
                value != nullptr && std::string_view(reinterpret_cast<char*>(value)) == wanted;
            xmlFree(value);
            if (match) {
                xmlUnlinkNode(node);
                xmlFreeNode(node);
                return true;
            }
        }
        return false;
    };
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                                      XML_PARSE_NONET);
        xmlNodePtr root = xmlDocGetRootElement(doc);
        if (!remove(root, "psk:JobNUpAllDocumentsContiguously") ||
            !remove(root, "ns0000:JobIsSetByPrintTicket"))
            state.SkipWithError("not removed");
        xmlChar* out = nullptr;
        int size = 0;
        xmlDocDumpMemory(doc, &out, &size);
        benchmark::DoNotOptimize(out);
        xmlFree(out);
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Libxml2Edit)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
