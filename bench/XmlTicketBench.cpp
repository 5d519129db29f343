// A 200 KB print ticket edited as a print-ticket provider does (read, the namespace manager over
// the root, two features found by name and removed, the text written back) through the machine's
// DOM subset, against the same edit in libxml2 directly on UTF-8 text; tickets of many namespace
// declarations, and as many in one scope of the namespace manager.
#include <benchmark/benchmark.h>

#include <string>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "platform/base/ComObject.h"
#include "platform/WinPrintTicket.h"
#include "platform/emu/EmuMsXml.h"

namespace {

using QvPlatform::CComOwner;

// The ticket is ASCII.
std::string Narrow(std::u16string_view text)
{
    // Each UTF-16 unit is cut to one char, which keeps the text intact only while it is ASCII.
    return {text.begin(), text.end()};
}
std::u16string Wide(std::string_view text)
{
    // Each byte becomes one UTF-16 unit, so a multi-byte UTF-8 character would come out as several
    // wrong ones.
    return {text.begin(), text.end()};
}

// The tickets bind this URI to ns0000 and EditTicket looks its prefix up again, so both must use
// the same constant.
constexpr std::u16string_view kProbeUri =
    u"http://schemas.probe.example/printing/2005/08/printticket";

// About 200 KB: the two features to remove sit at the end, behind 1,000 others.
std::string Ticket()
{
    // The root binds the three namespaces whose prefixes EditTicket asks for.
    std::string xml = "<psf:PrintTicket xmlns:psf=\"" + Narrow(kPrintSchemaFrameworkUri) +
                      "\" xmlns:psk=\"" + Narrow(kPrintSchemaKeywordsUri) + "\" xmlns:ns0000=\"" +
                      Narrow(kProbeUri) + "\" version=\"1\">";
    for (int i = 0; i < 1000; ++i)
        xml += "<psf:Feature name=\"ns0000:JobFeature" + std::to_string(i) +
               "\"><psf:Option name=\"ns0000:Option" + std::to_string(i) +
               "\"><psf:ScoredProperty name=\"psk:Score\"><psf:Value>" + std::to_string(i) +
               "</psf:Value></psf:ScoredProperty></psf:Option></psf:Feature>";
    // Both edits search for these two names, and each search passes the 1,000 features above
    // first.
    xml += "<psf:Feature name=\"psk:JobNUpAllDocumentsContiguously\"><psf:Option/></psf:Feature>"
           "<psf:Feature name=\"ns0000:JobIsSetByPrintTicket\"><psf:Option/></psf:Feature>"
           "</psf:PrintTicket>";
    return xml;
}

// The owner takes over the reference that creation returns. T must be the interface that iid
// names, since the pointer travels as void* and the cast cannot check it.
template <class T>
CComOwner<T> Make(REFCLSID clsid, REFIID iid)
{
    void* object = nullptr;
    (void)QvEmu::CreateMsXmlObject(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, &object);
    return CComOwner<T>(static_cast<T*>(object));
}

// Walks the elements of the given tag in document order and removes the first whose attribute
// equals the wanted text. The match must be a direct child of root, as removeChild requires;
// without a match the answer is false.
bool RemoveByName(IXMLDOMElement* root, BSTR tag, BSTR attribute, std::u16string_view wanted)
{
    IXMLDOMNodeList* list = nullptr;
    root->getElementsByTagName(tag, &list);
    CComOwner<IXMLDOMNodeList> features(list);
    IXMLDOMNode* node = nullptr;
    // At the end of the list nextNode answers S_FALSE, which ends the loop.
    while (features->nextNode(&node) == S_OK) {
        // Releases the node on each way out of the pass, the early return included; the element
        // interface is a second reference with an owner of its own.
        CComOwner<IXMLDOMNode> owned(node);
        void* asked = nullptr;
        node->QueryInterface(IID_IXMLDOMElement, &asked);
        CComOwner<IXMLDOMElement> element(static_cast<IXMLDOMElement*>(asked));
        VARIANT value;
        VariantInit(&value);
        // The string is read only after S_OK, because a missing attribute leaves no string in the
        // variant.
        const bool match = element->getAttribute(attribute, &value) == S_OK &&
                           std::u16string_view(value.bstrVal) == wanted;
        // The comparison must come first, as this frees the string that was compared.
        VariantClear(&value);
        // Returning with the removal means the list is not read again after the tree has changed.
        if (match)
            return root->removeChild(node, nullptr) == S_OK;
    }
    return false;
}

// The provider's edit of the ticket: false when the DOM refuses to read it.
bool EditTicket(benchmark::State& state, BSTR xml)
{
    // Allocated in the first call and kept for the later ones, so the repeated edits do not pay
    // for them.
    static BSTR tag = SysAllocString(u"psf:Feature");
    static BSTR name = SysAllocString(u"name");
    auto doc = Make<IXMLDOMDocument2>(CLSID_DOMDocument60, IID_IXMLDOMDocument2);
    VARIANT_BOOL ok = VARIANT_FALSE;
    doc->loadXML(xml, &ok);
    IXMLDOMElement* rootPointer = nullptr;
    // loadXML reports unreadable text through ok, and the root is asked for only when the text was
    // read.
    if (ok == VARIANT_FALSE || doc->get_documentElement(&rootPointer) != S_OK)
        return false;
    CComOwner<IXMLDOMElement> root(rootPointer);
    auto manager = Make<IMXNamespaceManager>(CLSID_MXNamespaceManager60, IID_IMXNamespaceManager);
    // Each feature's two qualified names, each looked up in the root's scope, size first.
    const auto lookUp = [&](std::u16string_view uri) {
        // getPrefix needs a terminated string, which a string_view does not promise.
        const std::u16string text(uri);
        // Each lookup pushes the root's scope and pops it again, so scopes do not pile up over the
        // edit.
        manager->pushNodeContext(root.get(), VARIANT_TRUE);
        WCHAR prefix[64];
        INT units = 0;
        // Without a buffer the call gives only the length.
        manager->getPrefix(text.c_str(), 0, nullptr, &units);
        // units is both input and output: the first call left the prefix length in it, so it must
        // hold the buffer's capacity again.
        units = 64;
        manager->getPrefix(text.c_str(), 0, prefix, &units);
        manager->popContext();
    };
    // Two passes of two lookups, each asking size and then text: eight getPrefix calls an edit,
    // with the framework URI looked up twice.
    for (std::u16string_view uri : {kPrintSchemaKeywordsUri, kProbeUri}) {
        lookUp(uri);
        lookUp(kPrintSchemaFrameworkUri);
    }
    if (!RemoveByName(root.get(), tag, name, u"psk:JobNUpAllDocumentsContiguously") ||
        !RemoveByName(root.get(), tag, name, u"ns0000:JobIsSetByPrintTicket"))
        state.SkipWithError("not removed");
    BSTR out = nullptr;
    // Writes the whole edited document into a new string, which the caller must free.
    doc->get_xml(&out);
    benchmark::DoNotOptimize(out);
    SysFreeString(out);
    return true;
}

void BM_DomSubsetEdit(benchmark::State& state)
{
    const std::u16string text = Wide(Ticket());
    BSTR xml = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    // Each pass reads the unchanged source text into a new document, so the two features are there
    // to remove every time.
    for (auto _ : state)
        if (!EditTicket(state, xml))
            state.SkipWithError("not read");
    // One UTF-16 unit stands for one ASCII character, so this is the byte count the libxml2
    // benchmark reports, although the string in memory is twice as large.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
    SysFreeString(xml);
}
BENCHMARK(BM_DomSubsetEdit)->Unit(benchmark::kMillisecond);

// A ticket whose root declares N namespaces (about 20 bytes each: 10,000 make 200 KB) before the
// two features, edited as above; the DOM refuses an element of more attributes than its bound, a
// refusal that costs a pass over the text. Counters: the ticket's bytes, whether it was refused.
std::string DeclaringTicket(int declarations)
{
    std::string xml = "<psf:PrintTicket xmlns:psf=\"" + Narrow(kPrintSchemaFrameworkUri) +
                      "\" xmlns:psk=\"" + Narrow(kPrintSchemaKeywordsUri) + "\" xmlns:ns0000=\"" +
                      Narrow(kProbeUri) + "\"";
    // Number 12 adds xmlns:d12="u:12", 17 characters with its leading space; four-digit numbers
    // take 21.
    for (int i = 0; i < declarations; ++i)
        xml += " xmlns:d" + std::to_string(i) + "=\"u:" + std::to_string(i) + "\"";
    xml += " version=\"1\">"
           "<psf:Feature name=\"psk:JobNUpAllDocumentsContiguously\"><psf:Option/></psf:Feature>"
           "<psf:Feature name=\"ns0000:JobIsSetByPrintTicket\"><psf:Option/></psf:Feature>"
           "</psf:PrintTicket>";
    return xml;
}

void BM_TicketOfManyDeclarations(benchmark::State& state)
{
    const std::u16string text = Wide(DeclaringTicket(static_cast<int>(state.range(0))));
    BSTR xml = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    bool read = false;
    // A refusal is a result here, not an error: the last answer is kept for the counter and the
    // loop goes on.
    for (auto _ : state)
        read = EditTicket(state, xml);
    state.counters["ticket_bytes"] = static_cast<double>(text.size());
    state.counters["refused"] = read ? 0 : 1;
    SysFreeString(xml);
}
// The counts double, so a time that also doubles shows linear growth and one that quadruples shows
// quadratic growth.
BENCHMARK(BM_TicketOfManyDeclarations)
    ->ArgName("declarations")
    ->Arg(1250)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

// N declarations, 250 on each of N / 250 nested elements, all in the innermost element's scope:
// the namespace manager pushes that scope and finds the prefix of the outermost one.
void BM_DeclarationsInScope(benchmark::State& state)
{
    const int declarations = static_cast<int>(state.range(0));
    std::string xml, close;
    // The count must be a multiple of 250, since each element gets a full 250. 1,250 makes five
    // nested elements, with d0 to d249 on the outermost.
    for (int i = 0; i < declarations; i += 250) {
        xml += "<e";
        for (int k = i; k < i + 250; ++k)
            xml += " xmlns:d" + std::to_string(k) + "=\"u:" + std::to_string(k) + "\"";
        xml += ">";
        close += "</e>";
    }
    const std::u16string text = Wide(xml + close);
    BSTR bstr = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    auto doc = Make<IXMLDOMDocument2>(CLSID_DOMDocument60, IID_IXMLDOMDocument2);
    VARIANT_BOOL ok = VARIANT_FALSE;
    doc->loadXML(bstr, &ok);
    BSTR tag = SysAllocString(u"e");
    IXMLDOMElement* rootPointer = nullptr;
    doc->get_documentElement(&rootPointer);
    CComOwner<IXMLDOMElement> root(rootPointer);
    IXMLDOMNodeList* list = nullptr;
    // With no root the list stays null, which the check below catches.
    if (root)
        root->getElementsByTagName(tag, &list);
    CComOwner<IXMLDOMNodeList> elements(list);
    LONG count = 0;
    IXMLDOMNode* innermost = nullptr;
    // Each element holds only the next one, so the last in document order is the innermost. The
    // index is valid only once the length was read, hence the order of the tests.
    if (ok == VARIANT_FALSE || !elements || elements->get_length(&count) != S_OK ||
        elements->get_item(count - 1, &innermost) != S_OK)
        state.SkipWithError("not read");
    CComOwner<IXMLDOMNode> held(innermost);
    for (auto _ : state) {
        // A new manager for each pass starts with no scopes; its creation is part of the time.
        auto manager =
            Make<IMXNamespaceManager>(CLSID_MXNamespaceManager60, IID_IMXNamespaceManager);
        // VARIANT_TRUE brings in the ancestors' declarations too; without them u:0, declared on
        // the outermost element, would not be found.
        manager->pushNodeContext(held.get(), VARIANT_TRUE);
        INT units = 0;
        if (manager->getPrefix(u"u:0", 0, nullptr, &units) != S_OK)
            state.SkipWithError("no prefix");
    }
    SysFreeString(tag);
    SysFreeString(bstr);
}
BENCHMARK(BM_DeclarationsInScope)
    ->ArgName("declarations")
    ->Arg(1250)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

void BM_Libxml2Edit(benchmark::State& state)
{
    const std::string text = Ticket();
    // Looks through the root's direct children for the first with the wanted name. It returns
    // right after freeing the node, so the loop does not read next from freed memory.
    const auto remove = [](xmlNodePtr root, const char* wanted) {
        for (xmlNodePtr node = root->children; node != nullptr; node = node->next) {
            // Returns a copy that must be freed, or null when there is no such attribute, so null
            // is tested before the comparison.
            xmlChar* value = xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>("name"));
            const bool match =
                value != nullptr && std::string_view(reinterpret_cast<char*>(value)) == wanted;
            xmlFree(value);
            if (match) {
                // Freeing a node does not take it out of the tree, so it is unlinked first.
                xmlUnlinkNode(node);
                xmlFreeNode(node);
                return true;
            }
        }
        return false;
    };
    for (auto _ : state) {
        // The document is parsed anew in each pass, since the edit changes it; XML_PARSE_NONET
        // forbids network access.
        xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                                      XML_PARSE_NONET);
        xmlNodePtr root = xmlDocGetRootElement(doc);
        if (!remove(root, "psk:JobNUpAllDocumentsContiguously") ||
            !remove(root, "ns0000:JobIsSetByPrintTicket"))
            state.SkipWithError("not removed");
        xmlChar* out = nullptr;
        int size = 0;
        // The dumped text is a separate allocation, so it is freed apart from the document.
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
