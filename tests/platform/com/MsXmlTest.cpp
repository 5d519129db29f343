// The MSXML DOM subset against libxml2's own reading, its bounds, node removal and the namespace
// manager; BSTR and VARIANT conversions.
#include "platform/emu/EmuMsXml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "platform/WinOleAuto.h"
#include "platform/base/ComObject.h"
#include "platform/emu/EmuPrintCore.h"
#include "platform/kernel/internal/Machine.h"

namespace {

using QvPlatform::CComOwner;
using QvPlatform::Utf16ToUtf8;
using QvPlatform::Utf8ToUtf16;

// A BSTR owned by the test.
struct CBstr
{
    // Starts as null because the helpers pass its address to getters, which overwrite it without
    // freeing an earlier string.
    BSTR text = nullptr;
    CBstr() = default;
    // Copies by length, so a zero inside the text does not cut it short.
    explicit CBstr(std::u16string_view value)
        : text(SysAllocStringLen(value.data(), static_cast<UINT>(value.size())))
    {}
    // The converted string is a temporary, but it lives until the delegated constructor has copied
    // it.
    explicit CBstr(std::string_view utf8) : CBstr(std::u16string_view(Utf8ToUtf16(utf8))) {}
    ~CBstr() { SysFreeString(text); }
    // A copy would hold the same BSTR and free it a second time.
    CBstr(const CBstr&) = delete;
    CBstr& operator=(const CBstr&) = delete;
    std::string Utf8() const { return Utf16ToUtf8({text, SysStringLen(text)}); }
};

// Creates an emulated MSXML object and hands its first reference to the owner. The cast from void
// pointer is unchecked, so T must be the interface that iid names.
template <class T>
CComOwner<T> Make(REFCLSID clsid, REFIID iid)
{
    void* object = nullptr;
    EXPECT_EQ(QvEmu::CreateMsXmlObject(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, &object),
              S_OK);
    return CComOwner<T>(static_cast<T*>(object));
}

// Returns the document even when the text was refused; a caller that cares passes ok. The HRESULT
// of loadXML is dropped here, so tests that need it call loadXML themselves.
CComOwner<IXMLDOMDocument2> Load(std::string_view xml, VARIANT_BOOL* ok = nullptr)
{
    auto doc = Make<IXMLDOMDocument2>(CLSID_DOMDocument60, IID_IXMLDOMDocument2);
    CBstr text{xml};
    VARIANT_BOOL loaded = VARIANT_FALSE;
    doc->loadXML(text.text, &loaded);
    if (ok != nullptr)
        *ok = loaded;
    return doc;
}

// The owner is empty when the document has no root element, which is why tests check it before
// use.
CComOwner<IXMLDOMElement> Root(IXMLDOMDocument* doc)
{
    IXMLDOMElement* root = nullptr;
    doc->get_documentElement(&root);
    return CComOwner<IXMLDOMElement>(root);
}

// Takes the getter as a member pointer, so one helper reads names, namespaces, text and XML alike
// and frees the BSTR through CBstr.
std::string NodeText(IXMLDOMNode* node, HRESULT (STDMETHODCALLTYPE IXMLDOMNode::*get)(BSTR*))
{
    CBstr text;
    EXPECT_EQ((node->*get)(&text.text), S_OK);
    return text.Utf8();
}

// The name is compared with its prefix as written; "*" lists the elements below the given one,
// which is itself left out.
CComOwner<IXMLDOMNodeList> ByTag(IXMLDOMElement* element, std::string_view name)
{
    CBstr tag{name};
    IXMLDOMNodeList* list = nullptr;
    EXPECT_EQ(element->getElementsByTagName(tag.text, &list), S_OK);
    return CComOwner<IXMLDOMNodeList>(list);
}

std::string Attribute(IXMLDOMElement* element, std::string_view name)
{
    CBstr attribute{name};
    VARIANT value;
    VariantInit(&value);
    const HRESULT hr = element->getAttribute(attribute.text, &value);
    std::string result = hr == S_FALSE && value.vt == VT_NULL ? "<none>" : "";
    if (hr == S_OK && value.vt == VT_BSTR)
        result = Utf16ToUtf8({value.bstrVal, SysStringLen(value.bstrVal)});
    EXPECT_EQ(VariantClear(&value), S_OK);
    return result;
}

// What libxml2 itself reads of each element below the root, in document order: qualified
// name, namespace and every attribute, written as one line each.
std::string QName(const xmlNode* node)
{
    std::string name = reinterpret_cast<const char*>(node->name);
    // An element in a default namespace has a namespace without a prefix, and so keeps its bare
    // name. The parentheses make ":" + name a std::string first, as two char pointers cannot be
    // added.
    return node->ns != nullptr && node->ns->prefix != nullptr
               ? reinterpret_cast<const char*>(node->ns->prefix) + (":" + name)
               : name;
}

// Writes the line of an element before going down into it, which gives document order, and leaves
// out the parent it was called with. For the case with urn:default the lines are "x:i {urn:x}
// x:a=v a=w" and "i {urn:default}". Namespace declarations do not appear, since libxml2 keeps them
// apart from the properties.
void LibxmlLines(const xmlNode* parent, std::vector<std::string>& lines)
{
    for (const xmlNode* node = parent->children; node != nullptr; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        std::string line =
            QName(node) + " {" +
            (node->ns != nullptr ? reinterpret_cast<const char*>(node->ns->href) : "") + "}";
        for (const xmlAttr* a = node->properties; a != nullptr; a = a->next) {
            // The attribute can be passed as a node because the two structs share their leading
            // fields, including name and ns. The returned text is a copy that has to go back
            // through xmlFree.
            xmlChar* value = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(a));
            line += " " + QName(reinterpret_cast<const xmlNode*>(a)) + "=" +
                    reinterpret_cast<const char*>(value);
            xmlFree(value);
        }
        lines.push_back(line);
        LibxmlLines(node, lines);
    }
}

// The same lines through the DOM subset: the elements of getElementsByTagName("*"), each
// attribute libxml2 names read back through getAttribute.
std::vector<std::string> DomLines(IXMLDOMElement* root, const xmlNode* libxmlRoot)
{
    std::vector<std::string> lines;
    auto all = ByTag(root, "*");
    LONG length = 0;
    EXPECT_EQ(all->get_length(&length), S_OK);
    // The attribute names come from libxml2's reading of the same element (same order).
    std::vector<const xmlNode*> order;
    // A lambda cannot name itself, so it receives itself as self. It walks in the same order as
    // LibxmlLines, which is what lets order[i] stand for item i of the DOM list.
    const auto walk = [&order](const auto& self, const xmlNode* parent) -> void {
        for (const xmlNode* n = parent->children; n != nullptr; n = n->next)
            if (n->type == XML_ELEMENT_NODE) {
                order.push_back(n);
                self(self, n);
            }
    };
    walk(walk, libxmlRoot);
    for (LONG i = 0; i < length; ++i) {
        IXMLDOMNode* node = nullptr;
        EXPECT_EQ(all->nextNode(&node), S_OK);
        // The list item and the element interface asked for next are two references, so each gets
        // its own owner.
        CComOwner<IXMLDOMNode> owned(node);
        IXMLDOMElement* element = nullptr;
        EXPECT_EQ(node->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(&element)),
                  S_OK);
        CComOwner<IXMLDOMElement> owner(element);
        std::string line = NodeText(node, &IXMLDOMNode::get_nodeName) + " {" +
                           NodeText(node, &IXMLDOMNode::get_namespaceURI) + "}";
        if (static_cast<size_t>(i) < order.size())
            for (const xmlAttr* a = order[i]->properties; a != nullptr; a = a->next) {
                const std::string name = QName(reinterpret_cast<const xmlNode*>(a));
                line += " " + name + "=" + Attribute(element, name);
            }
        lines.push_back(line);
    }
    IXMLDOMNode* end = nullptr;
    // After length items the list is at its end, which is answered by S_FALSE and null rather than
    // an error.
    EXPECT_EQ(all->nextNode(&end), S_FALSE);
    EXPECT_EQ(end, nullptr);
    return lines;
}

TEST(MsXmlTest, DocumentsReadAsLibxml2ReadsThem)
{
    // Among the cases are an encoding declaration that does not match the bytes, a prefix bound
    // again further down, character references, CDATA, names outside ASCII, and white space
    // between elements.
    const std::string_view cases[] = {
        R"(<a/>)",
        R"(<?xml version="1.0" encoding="UTF-16"?><a x="1"><b y="2"/><c><d/></c><b/></a>)",
        R"(<psf:PrintTicket xmlns:psf="http://schemas.example/pf" version="1">)"
        R"(<psf:Feature name="psk:JobDuplex"><psf:Option name="psk:OneSided"/></psf:Feature>)"
        R"(<psf:Feature name="ns0000:JobStaple"><psf:Feature name="ns0000:Nested"/></psf:Feature>)"
        R"(</psf:PrintTicket>)",
        R"(<r xmlns="urn:default"><x:i xmlns:x="urn:x" x:a="v" a="w"/><i/></r>)",
        R"(<r xmlns:p="urn:one"><p:e><p:e xmlns:p="urn:two"/></p:e></r>)",
        R"(<r t="&lt;&amp;&#x263A;&#65;">text<!-- c --><![CDATA[<raw>]]><?pi data?><k/></r>)",
        "<r \xC3\xA9=\"\xE6\x97\xA5\xE6\x9C\xAC\"><\xC3\xA9l/></r>",
        "<r>\n  <a>\n  </a>\n</r>\n<!-- after -->",
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i]);
        VARIANT_BOOL ok = VARIANT_FALSE;
        auto doc = Load(cases[i], &ok);
        ASSERT_EQ(ok, VARIANT_TRUE);
        // The encoding argument overrules the one declared in the text. The second case needs
        // this: it says UTF-16, but its bytes are UTF-8.
        xmlDocPtr reference = xmlReadMemory(cases[i].data(), static_cast<int>(cases[i].size()),
                                            nullptr, "UTF-8", XML_PARSE_NONET);
        ASSERT_NE(reference, nullptr);
        const xmlNode* libxmlRoot = xmlDocGetRootElement(reference);

        auto root = Root(doc.get());
        ASSERT_TRUE(root);
        // The root is compared here on its own, because both line lists start below it.
        EXPECT_EQ(NodeText(root.get(), &IXMLDOMNode::get_nodeName), QName(libxmlRoot));
        std::vector<std::string> expected;
        LibxmlLines(libxmlRoot, expected);
        EXPECT_EQ(DomLines(root.get(), libxmlRoot), expected);

        // The text of the whole subtree is compared too. In the sixth case that is "text<raw>":
        // the CDATA content counts, the comment and the processing instruction do not.
        xmlChar* content = xmlNodeGetContent(libxmlRoot);
        EXPECT_EQ(NodeText(root.get(), &IXMLDOMNode::get_text),
                  reinterpret_cast<const char*>(content));
        xmlFree(content);
        // libxmlRoot points into this document, so it is freed after the last comparison.
        xmlFreeDoc(reference);
    }
}

TEST(MsXmlTest, ElementsByQualifiedNameAndAttributes)
{
    auto doc = Load(R"(<psf:T xmlns:psf="urn:f" xmlns:k="urn:k">)"
                    R"(<psf:Feature name="k:A"/><Feature name="plain"/>)"
                    R"(<psf:Option><psf:Feature name="k:B" k:x="q"/></psf:Option></psf:T>)");
    auto root = Root(doc.get());
    ASSERT_TRUE(root);
    auto features = ByTag(root.get(), "psf:Feature");
    LONG length = 0;
    ASSERT_EQ(features->get_length(&length), S_OK);
    ASSERT_EQ(length, 2); // the unprefixed Feature is another name; the nested one counts
    IXMLDOMNode* node = nullptr;
    // Items count from 0 in document order, so item 1 is the Feature nested in psf:Option.
    ASSERT_EQ(features->get_item(1, &node), S_OK);
    CComOwner<IXMLDOMNode> second(node);
    IXMLDOMElement* element = nullptr;
    ASSERT_EQ(node->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(&element)), S_OK);
    CComOwner<IXMLDOMElement> feature(element);
    EXPECT_EQ(Attribute(feature.get(), "name"), "k:B");
    EXPECT_EQ(Attribute(feature.get(), "k:x"), "q");
    EXPECT_EQ(Attribute(feature.get(), "x"), "<none>"); // qualified names, as written
    // The DOM answers a namespace declaration as an attribute, although libxml2 does not list it
    // among the properties.
    EXPECT_EQ(Attribute(root.get(), "xmlns:k"), "urn:k");
    EXPECT_EQ(NodeText(feature.get(), &IXMLDOMNode::get_prefix), "psf");
    EXPECT_EQ(NodeText(feature.get(), &IXMLDOMNode::get_baseName), "Feature");
    // With two items, index 2 is the first past the end; node is overwritten with null, while
    // second still owns the earlier one.
    EXPECT_EQ(features->get_item(2, &node), S_FALSE);
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(ByTag(root.get(), "Feature")->get_length(&length), S_OK);
    EXPECT_EQ(length, 1);
}

TEST(MsXmlTest, RefusedDocumentsSayWhy)
{
    // Exactly kMaxXmlDepth nested elements, which is still read. The wrapper below adds the one
    // level too many.
    const std::string deep128 = [] {
        std::string text;
        for (int i = 0; i < kMaxXmlDepth; ++i)
            text += "<e>";
        for (int i = 0; i < kMaxXmlDepth; ++i)
            text += "</e>";
        return text;
    }();
    const std::string deep129 = "<r>" + deep128 + "</r>";
    // The text alone fills the limit, so the 7 characters of the two tags put the document over
    // it.
    const std::string large = "<r>" + std::string(kMaxXmlBytes, 'x') + "</r>";
    // Attributes and namespace declarations count together; an "=" or ">" in a value, a
    // comment, a CDATA section or text counts for nothing.
    const auto attributes = [](size_t declarations, size_t plain) {
        // With one of each kind the start tag is <r xmlns:n0='u=0>' a0="v=>">, so a counter that
        // merely looks for "=" or ">" would get the wrong number.
        std::string text = "<r";
        for (size_t i = 0; i < declarations; ++i)
            text += " xmlns:n" + std::to_string(i) + "='u=" + std::to_string(i) + ">'";
        for (size_t i = 0; i < plain; ++i)
            text += " a" + std::to_string(i) + "=\"v=>\"";
        return text + "><!-- = = --><![CDATA[<x a=1 b=2>]]>a = b</r>";
    };
    // 200 declarations and 56 plain attributes make 256, the most that is read; the next line
    // makes it 257.
    const std::string bounded = attributes(200, kMaxXmlAttributes - 200);
    const std::string oneMore = attributes(200, kMaxXmlAttributes - 199);
    // Here the crowded element sits inside another one, so the limit has to hold below the root as
    // well. Declarations alone reach it.
    const std::string declarations = "<r><e/>" + attributes(kMaxXmlAttributes + 1, 0) + "</r>";
    // The reasons spell out the limits as numbers, so a change to one of the kMaxXml constants
    // needs its text changed here too. Both DOCTYPE rows are refused for the declaration itself,
    // whether it defines entities or names an outside file.
    const struct
    {
        std::string_view xml;
        std::string_view reason; // empty: read
    } cases[] = {
        {deep128, ""},
        {deep129, "deeper than 128 levels"},
        {large, "larger than 8388608 bytes"},
        {bounded, ""},
        {oneMore, "more than 256 attributes"},
        {declarations, "more than 256 attributes"},
        {"", "Document is empty"},
        {"<a><b></a>", "Premature end of data"},
        {"<a>&undefined;</a>", "undefined"},
        {"<!DOCTYPE a [<!ENTITY x \"xx\"><!ENTITY y \"&x;&x;&x;&x;\">]><a>&y;</a>",
         "document type declaration is not allowed"},
        {R"(<!DOCTYPE a SYSTEM "http://127.0.0.1:9/a.dtd"><a/>)",
         "document type declaration is not allowed"},
        {"<!-- only a comment -->", "Start tag expected"},
        {"<a/><b/>", "Extra content"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // Starts as true, so a refusal has to write false itself.
        VARIANT_BOOL ok = VARIANT_TRUE;
        auto doc = Make<IXMLDOMDocument2>(CLSID_DOMDocument60, IID_IXMLDOMDocument2);
        CBstr text{c.xml};
        const HRESULT hr = doc->loadXML(text.text, &ok);
        IXMLDOMParseError* error = nullptr;
        // The error object is there after a successful load too, then with code 0.
        ASSERT_EQ(doc->get_parseError(&error), S_OK);
        CComOwner<IXMLDOMParseError> owned(error);
        LONG code = 0;
        error->get_errorCode(&code);
        CBstr reason;
        ASSERT_EQ(error->get_reason(&reason.text), S_OK);
        IXMLDOMElement* root = nullptr;
        if (c.reason.empty()) {
            EXPECT_EQ(hr, S_OK);
            EXPECT_EQ(ok, VARIANT_TRUE);
            EXPECT_EQ(code, 0);
            EXPECT_EQ(doc->get_documentElement(&root), S_OK);
            // Takes over the reference that get_documentElement handed out, so it is released at
            // the end of the block.
            CComOwner<IXMLDOMElement> release(root);
        } else {
            EXPECT_EQ(hr, S_FALSE);
            EXPECT_EQ(ok, VARIANT_FALSE);
            EXPECT_NE(code, 0);
            // Looks for a part of the message, as the parser may put more around it; the full text
            // is printed on a mismatch.
            EXPECT_NE(reason.Utf8().find(c.reason), std::string::npos) << reason.Utf8();
            EXPECT_EQ(doc->get_documentElement(&root), S_FALSE);
            EXPECT_EQ(root, nullptr);
        }
    }
}

TEST(MsXmlTest, RemoveChildTakesOnlyOwnChildren)
{
    auto doc = Load(R"(<r><a><n/></a><b/><c/></r>)");
    auto other = Load(R"(<r><a/></r>)");
    auto root = Root(doc.get());
    // Document order gives a, n, b, c, so items 0 to 2 are the nodes fetched below.
    auto all = ByTag(root.get(), "*");
    IXMLDOMNode* a = nullptr;
    IXMLDOMNode* n = nullptr;
    IXMLDOMNode* b = nullptr;
    ASSERT_EQ(all->get_item(0, &a), S_OK);
    ASSERT_EQ(all->get_item(1, &n), S_OK);
    ASSERT_EQ(all->get_item(2, &b), S_OK);
    CComOwner<IXMLDOMNode> ownA(a), ownN(n), ownB(b);
    auto foreignRoot = Root(other.get());
    auto foreign = ByTag(foreignRoot.get(), "a");
    IXMLDOMNode* f = nullptr;
    ASSERT_EQ(foreign->get_item(0, &f), S_OK);
    CComOwner<IXMLDOMNode> ownF(f);

    // A borrowed pointer without a reference of its own, so overwriting it with null leaks
    // nothing.
    IXMLDOMNode* old = &*ownA;                           // nulled on every answer
    EXPECT_EQ(root->removeChild(n, &old), E_INVALIDARG); // a grandchild
    EXPECT_EQ(old, nullptr);
    EXPECT_EQ(root->removeChild(f, nullptr), E_INVALIDARG); // another document's
    EXPECT_EQ(root->removeChild(nullptr, nullptr), E_INVALIDARG);
    ASSERT_EQ(root->removeChild(a, &old), S_OK);
    // The removed node comes back with its own reference, next to the one ownA holds. Both point
    // to the same object, as the next line checks.
    CComOwner<IXMLDOMNode> removed(old);
    EXPECT_EQ(old, a);
    EXPECT_EQ(root->removeChild(a, nullptr), E_INVALIDARG); // no longer its child
    // The caller may pass null when it does not want the removed node back.
    ASSERT_EQ(root->removeChild(b, nullptr), S_OK);
    // The XML of a document ends with a line break; that of a single node, further down, does not.
    EXPECT_EQ(NodeText(doc.get(), &IXMLDOMNode::get_xml), "<r><c/></r>\r\n");

    // Nodes and lists taken before stay readable; the removed node has no parent.
    EXPECT_EQ(NodeText(n, &IXMLDOMNode::get_nodeName), "n");
    IXMLDOMNode* parent = nullptr;
    EXPECT_EQ(a->get_parentNode(&parent), S_FALSE);
    EXPECT_EQ(parent, nullptr);
    // The removed node keeps its own subtree, so n is still inside it.
    EXPECT_EQ(NodeText(a, &IXMLDOMNode::get_xml), "<a><n/></a>");
    // A document read again leaves the old tree to the objects that hold it.
    VARIANT_BOOL ok = VARIANT_FALSE;
    CBstr text{std::string_view("<new/>")};
    ASSERT_EQ(doc->loadXML(text.text, &ok), S_OK);
    EXPECT_EQ(NodeText(root.get(), &IXMLDOMNode::get_xml), "<r><c/></r>");
    // n hangs below the removed a, so it is still no child of the old root.
    EXPECT_EQ(root->removeChild(n, nullptr), E_INVALIDARG);
}

TEST(MsXmlTest, NamespaceManagerAnswersPrefixesInScope)
{
    auto doc = Load(R"(<r xmlns="urn:d" xmlns:a="urn:a" xmlns:b="urn:a">)"
                    R"(<c xmlns:a="urn:other"><e/></c></r>)");
    auto root = Root(doc.get());
    auto inner = ByTag(root.get(), "e");
    IXMLDOMNode* e = nullptr;
    ASSERT_EQ(inner->get_item(0, &e), S_OK);
    CComOwner<IXMLDOMNode> ownE(e);
    auto manager = Make<IMXNamespaceManager>(CLSID_MXNamespaceManager60, IID_IMXNamespaceManager);

    const auto prefix = [&](std::u16string_view uri, LONG index) -> std::string {
        INT units = 0;
        const std::u16string text(uri);
        HRESULT hr = manager->getPrefix(text.c_str(), index, nullptr, &units);
        if (hr != S_OK)
            return hr == E_INVALIDARG ? "<none>" : "<error>";
        std::u16string buffer(static_cast<size_t>(units), u'?');
        // One unit less must be refused, and the call must put the needed size back into shorter.
        INT shorter = units - 1;
        if (manager->getPrefix(text.c_str(), index, buffer.data(), &shorter) !=
                E_XML_BUFFERTOOSMALL ||
            shorter != units)
            return "<short buffer taken>";
        hr = manager->getPrefix(text.c_str(), index, buffer.data(), &units);
        // After the last call units has to point at the terminator; the text before it is the
        // prefix.
        if (hr != S_OK || buffer[static_cast<size_t>(units)] != 0)
            return "<error>";
        return Utf16ToUtf8(buffer.substr(0, static_cast<size_t>(units)));
    };
    // The xml prefix is known before a context has been pushed.
    EXPECT_EQ(prefix(u"http://www.w3.org/XML/1998/namespace", 0), "xml");
    EXPECT_EQ(prefix(u"urn:a", 0), "<none>");

    ASSERT_EQ(manager->pushNodeContext(root.get(), VARIANT_FALSE), S_OK);
    EXPECT_EQ(prefix(u"urn:d", 0), "");
    // Two prefixes name urn:a, and the index picks between them in the order of declaration: a,
    // then b.
    EXPECT_EQ(prefix(u"urn:a", 0), "a");
    EXPECT_EQ(prefix(u"urn:a", 1), "b");
    EXPECT_EQ(prefix(u"urn:a", 2), "<none>");

    // Only the element's own declarations, then its ancestors' too, nearer ones first.
    ASSERT_EQ(manager->reset(), S_OK);
    ASSERT_EQ(manager->pushNodeContext(e, VARIANT_FALSE), S_OK);
    // The element e declares nothing itself, so without its ancestors the new context is empty.
    EXPECT_EQ(prefix(u"urn:d", 0), "<none>");
    ASSERT_EQ(manager->pushNodeContext(e, VARIANT_TRUE), S_OK);
    EXPECT_EQ(prefix(u"urn:other", 0), "a");
    // The walk goes from e over c to r. c binds a to urn:other, which hides the a of r and leaves
    // b as the one prefix for urn:a, at index 0.
    EXPECT_EQ(prefix(u"urn:a", 0), "b"); // "a" names urn:other here
    EXPECT_EQ(prefix(u"urn:a", 1), "<none>");
    // Two contexts were pushed since the reset, so two pops succeed and the third has nothing left
    // to take.
    ASSERT_EQ(manager->popContext(), S_OK);
    ASSERT_EQ(manager->popContext(), S_OK);
    EXPECT_EQ(manager->popContext(), E_FAIL);

    // A prefix declared again takes the new namespace in its old place.
    ASSERT_EQ(manager->declarePrefix(u"x", u"urn:y"), S_OK);
    ASSERT_EQ(manager->declarePrefix(u"w", u"urn:x"), S_OK);
    ASSERT_EQ(manager->declarePrefix(u"x", u"urn:x"), S_OK);
    // The list is now x, w, both for urn:x. x stays first although its last declaration came after
    // w, and urn:y has lost its one prefix.
    EXPECT_EQ(prefix(u"urn:x", 0), "x");
    EXPECT_EQ(prefix(u"urn:x", 1), "w");
    EXPECT_EQ(prefix(u"urn:y", 0), "<none>");
    VARIANT uri;
    VariantInit(&uri);
    ASSERT_EQ(manager->getURI(u"x", &uri), S_OK);
    EXPECT_EQ(std::u16string(uri.bstrVal), u"urn:x");
    // Frees the BSTR of the first answer before the variant is used again.
    VariantClear(&uri);
    EXPECT_EQ(manager->getURI(u"y", &uri), S_FALSE);
    EXPECT_EQ(uri.vt, VT_NULL);
    // A null node is refused, and so is the document node itself: contexts are pushed from
    // elements here.
    EXPECT_EQ(manager->pushNodeContext(nullptr, VARIANT_TRUE), E_INVALIDARG);
    EXPECT_EQ(manager->pushNodeContext(doc.get(), VARIANT_TRUE), E_INVALIDARG);
}

TEST(MsXmlTest, TheCoreHelperMakesTheTwoClassesOnly)
{
    std::string error;
    // The helper comes from a print core, and this core needs no more than one feature with one
    // option.
    auto core = QvEmu::CPrintCore::FromText(
        QvEmu::EPrintCoreKind::Unidrv, "*Feature: A\n{\n*DefaultOption: X\n*Option: X\n{\n}\n}\n",
        error);
    ASSERT_TRUE(core) << error;
    auto helper = core->Helper(nullptr, 0);
    // The document also answers to its base interface IXMLDOMNode, but not to the interface of the
    // other class. The helper serves as the outer object because the row just needs one that is
    // not null.
    const struct
    {
        CLSID clsid;
        IID iid;
        LPUNKNOWN outer;
        HRESULT expected;
    } cases[] = {
        {CLSID_MXNamespaceManager60, IID_IMXNamespaceManager, nullptr, S_OK},
        {CLSID_DOMDocument60, IID_IXMLDOMDocument2, nullptr, S_OK},
        {CLSID_DOMDocument60, IID_IXMLDOMNode, nullptr, S_OK},
        {CLSID_DOMDocument60, IID_IMXNamespaceManager, nullptr, E_NOINTERFACE},
        {CLSID_MXNamespaceManager60, IID_IMXNamespaceManager, helper.get(), CLASS_E_NOAGGREGATION},
        {GUID_NULL, IID_IUnknown, nullptr, REGDB_E_CLASSNOTREG},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // Some valid address, so that null after a failure must have been written by the call.
        void* object = &error;
        EXPECT_EQ(helper->CreateInstanceOfMSXMLObject(cases[i].clsid, cases[i].outer,
                                                      CLSCTX_INPROC_SERVER, cases[i].iid, &object),
                  cases[i].expected);
        EXPECT_EQ(object == nullptr, cases[i].expected != S_OK);
        if (object != nullptr)
            static_cast<IUnknown*>(object)->Release();
    }
}

TEST(OleAutoTest, StringsKeepTheirLength)
{
    // Three units with a zero in the middle. The length comes from the BSTR itself, so 3 units or
    // 6 bytes are reported, not 1 unit.
    const char16_t withZero[] = u"a\0b";
    BSTR text = SysAllocStringLen(withZero, 3);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 3u);
    EXPECT_EQ(SysStringByteLen(text), 6u);
    // A terminator follows the counted units, though it is not part of the length.
    EXPECT_EQ(text[3], 0);
    SysFreeString(text);
    // A null source reserves the length without copying, so the content is not checked here.
    BSTR blank = SysAllocStringLen(nullptr, 2);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(SysStringLen(blank), 2u);
    SysFreeString(blank);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    // 2 to the power of 30 units of 2 bytes would take 2 GiB; the answer is null, not a shorter
    // string.
    EXPECT_EQ(SysAllocStringLen(nullptr, 1u << 30), nullptr);
    SysFreeString(nullptr);
}

TEST(OleAutoTest, VariantChangeTypeConverts)
{
    // The value members of a VARIANT share storage. The 64-bit one is set first, then the member
    // that belongs to the type, so the right one was written last.
    const auto number = [](VARTYPE vt, LONGLONG value) {
        VARIANT v;
        VariantInit(&v);
        v.vt = vt;
        v.llVal = value;
        if (vt == VT_I4)
            v.lVal = static_cast<LONG>(value);
        if (vt == VT_BOOL)
            v.boolVal = static_cast<VARIANT_BOOL>(value);
        return v;
    };
    // VARIANT_TRUE is -1, hence the text "-1" unless VARIANT_ALPHABOOL asks for the word. 1LL <<
    // 40 is 1099511627776, far above the 2147483647 that VT_I4 can hold, and -1 has no unsigned
    // form. In the other direction 5 becomes VARIANT_TRUE, as a number other than zero counts as
    // true.
    const struct
    {
        VARIANT source;
        VARTYPE to;
        USHORT flags;
        HRESULT expected;
        std::u16string_view text; // VT_BSTR results
        LONGLONG value;           // other results
    } cases[] = {
        {number(VT_I4, 42), VT_BSTR, 0, S_OK, u"42", 0},
        {number(VT_I4, -7), VT_BSTR, 0, S_OK, u"-7", 0},
        {number(VT_I8, 1LL << 40), VT_BSTR, 0, S_OK, u"1099511627776", 0},
        {number(VT_BOOL, VARIANT_TRUE), VT_BSTR, 0, S_OK, u"-1", 0},
        {number(VT_BOOL, VARIANT_TRUE), VT_BSTR, VARIANT_ALPHABOOL, S_OK, u"True", 0},
        {number(VT_I8, 1LL << 40), VT_I4, 0, DISP_E_OVERFLOW, u"", 0},
        {number(VT_I4, -1), VT_UI4, 0, DISP_E_OVERFLOW, u"", 0},
        {number(VT_I4, 300), VT_I2, 0, S_OK, u"", 300},
        {number(VT_I4, 5), VT_BOOL, 0, S_OK, u"", VARIANT_TRUE},
        {number(VT_EMPTY, 0), VT_BSTR, 0, S_OK, u"", 0},
        {number(VT_NULL, 0), VT_I4, 0, DISP_E_TYPEMISMATCH, u"", 0},
        {number(VT_I4, 1), 0x4000, 0, DISP_E_BADVARTYPE, u"", 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        VARIANT result;
        VariantInit(&result);
        ASSERT_EQ(VariantChangeType(&result, &cases[i].source, cases[i].flags, cases[i].to),
                  cases[i].expected);
        if (cases[i].expected != S_OK) {
            // A failed conversion leaves the separate target as it was initialized.
            EXPECT_EQ(result.vt, VT_EMPTY);
            continue;
        }
        EXPECT_EQ(result.vt, cases[i].to);
        // The rows that succeed convert to these three types; a row with another target type would
        // need its own branch, or its value would go unchecked.
        if (cases[i].to == VT_BSTR) {
            EXPECT_EQ(std::u16string_view(result.bstrVal, SysStringLen(result.bstrVal)),
                      cases[i].text);
        } else if (cases[i].to == VT_I2) {
            EXPECT_EQ(result.iVal, cases[i].value);
        } else if (cases[i].to == VT_BOOL) {
            EXPECT_EQ(result.boolVal, cases[i].value);
        }
        VariantClear(&result);
    }

    // Text back to numbers, in place.
    const struct
    {
        std::u16string_view text;
        VARTYPE to;
        HRESULT expected;
        LONG value;
    } texts[] = {
        {u" 17 ", VT_I4, S_OK, 17},
        {u"-2147483648", VT_I4, S_OK, INT32_MIN},
        {u"2147483648", VT_I4, DISP_E_OVERFLOW, 0},
        {u"12a", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {u"", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {u"True", VT_BOOL, S_OK, VARIANT_TRUE},
        {u"99999999999999999999", VT_I4, DISP_E_OVERFLOW, 0},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(Utf16ToUtf8(t.text));
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        // Allocated by length, so the empty text becomes an empty BSTR rather than a null one.
        v.bstrVal = SysAllocStringLen(t.text.data(), static_cast<UINT>(t.text.size()));
        // Source and target are the same variant, so the text must be read before the number
        // replaces it. Outer blanks are accepted, a trailing letter or an empty text is a type
        // mismatch, and a number too large is an overflow even with 20 digits; 2147483648 is the
        // first value past the range.
        ASSERT_EQ(VariantChangeType(&v, &v, 0, t.to), t.expected);
        if (t.expected == S_OK) {
            // A boolean fills just 16 bits of the shared storage, so it is read through boolVal;
            // lVal would take in the bits beside it.
            EXPECT_EQ(t.to == VT_BOOL ? v.boolVal : v.lVal, t.value);
        }
        VariantClear(&v);
    }
}

} // namespace
