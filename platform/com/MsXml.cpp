// The machine's MSXML 6 DOM subset and namespace manager over libxml2.
#include "platform/emu/EmuMsXml.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include "platform/base/BoundaryGuard.h"
#include "platform/base/ComObject.h"
#include "platform/kernel/internal/Machine.h"

namespace QvPlatform {

namespace {

// Puts COM objects over libxml2 trees. CreateMsXmlObject makes a document or a namespace manager;
// loadXML sends its text through Read, which bounds and parses it, and then starts a new CXmlTree,
// empty if the text was refused, with the error kept for get_parseError. Node objects and lists
// are made on demand and share ownership of their tree, which keeps their raw node pointers valid.
// The namespace manager is a separate stack of scopes that can copy declarations from an element
// of this DOM, recognised through CoreOf.
constexpr HRESULT kXmlRefused = E_FAIL;

// One parsed tree and the nodes taken out of it, freed together when the last document or node
// object of the tree goes; a removed node stays valid for the lists that still hold it.
struct CXmlTree
{
    xmlDocPtr doc = nullptr;
    // Unlinked nodes are out of xmlFreeDoc's reach, so the tree owns them here; a node may stand
    // in this list only once or it would be freed twice.
    std::vector<xmlNodePtr> detached;

    CXmlTree() = default;
    CXmlTree(const CXmlTree&) = delete;
    CXmlTree& operator=(const CXmlTree&) = delete;
    ~CXmlTree()
    {
        // Detached nodes take their names from the document's dictionary: free them first.
        for (xmlNodePtr node : detached)
            xmlFreeNode(node);
        if (doc != nullptr)
            xmlFreeDoc(doc);
    }
};
using CTreeRef = std::shared_ptr<CXmlTree>;

std::u16string Wide(const xmlChar* text)
{
    return text == nullptr ? std::u16string() : Utf8ToUtf16(reinterpret_cast<const char*>(text));
}

// The length comes from the caller's SysStringLen rather than from a terminator. A null BSTR,
// which has length 0, becomes empty text.
std::string Narrow(BSTR text, UINT units)
{
    return text == nullptr ? std::string() : Utf16ToUtf8(std::u16string_view(text, units));
}

// The caller owns the new BSTR. A failed allocation leaves null in the out-pointer, which must not
// be null itself.
HRESULT ReturnText(std::u16string_view text, BSTR* out)
{
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Gives the name as written, such as "p:item" for the name "item" with prefix "p", or the bare
// name without a prefix.
std::string QualifiedName(const xmlNode* node)
{
    std::string name = node->name == nullptr ? "" : reinterpret_cast<const char*>(node->name);
    if (node->ns != nullptr && node->ns->prefix != nullptr)
        return reinterpret_cast<const char*>(node->ns->prefix) + (":" + name);
    return name;
}

// What every node object shares; found behind an interface pointer of this DOM by dynamic_cast,
// so a node of someone else's DOM is told apart.
class CNodeCore
{
public:
    CNodeCore(CTreeRef tree, xmlNodePtr node) : m_tree(std::move(tree)), m_node(node) {}
    virtual ~CNodeCore() = default;

    const CTreeRef& Tree() const { return m_tree; }
    // Virtual because a document's node changes with each load: CDocument passes null for m_node
    // and answers from its current tree. Code shared by all node classes must therefore call this
    // and not read m_node.
    virtual xmlNodePtr Node() const { return m_node; }

protected:
    CTreeRef m_tree;
    // Borrowed from m_tree, which must be held as long as this pointer is used.
    xmlNodePtr m_node;
};

CNodeCore* CoreOf(IUnknown* object)
{
    return object == nullptr ? nullptr : dynamic_cast<CNodeCore*>(object);
}

IXMLDOMNode* NewNode(const CTreeRef& tree, xmlNodePtr node);

// A snapshot: the nodes are fixed when the list is made, so a later removeChild does not shorten
// it. A removed node can still be fetched, since the list holds the tree that frees it.
class CNodeList final : public CUnknownImpl<IXMLDOMNodeList, IID_IXMLDOMNodeList>
{
public:
    CNodeList(CTreeRef tree, std::vector<xmlNodePtr> nodes)
        : m_tree(std::move(tree)), m_nodes(std::move(nodes))
    {}

    HRESULT STDMETHODCALLTYPE get_item(LONG index, IXMLDOMNode** node) override
    {
        return GuardHr([&]() -> HRESULT {
            if (node == nullptr)
                return E_INVALIDARG;
            *node = nullptr;
            // The sign is tested before the cast. An index outside the list is not an error: it
            // gives S_FALSE and a null node.
            if (index < 0 || static_cast<size_t>(index) >= m_nodes.size())
                return S_FALSE;
            *node = NewNode(m_tree, m_nodes[static_cast<size_t>(index)]);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_length(LONG* length) override
    {
        if (length == nullptr)
            return E_INVALIDARG;
        *length = static_cast<LONG>(m_nodes.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE nextNode(IXMLDOMNode** node) override
    {
        const HRESULT hr = get_item(static_cast<LONG>(m_next), node);
        // The place moves only when a node was handed out, so a failed call skips nothing. A list
        // of two nodes answers S_OK twice, then S_FALSE until reset; get_item by index does not
        // touch the place.
        if (hr == S_OK)
            ++m_next;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE reset() override
    {
        m_next = 0;
        return S_OK;
    }

private:
    CTreeRef m_tree;
    std::vector<xmlNodePtr> m_nodes;
    size_t m_next = 0;
};

// IXMLDOMNode written once over the interface a node class answers.
template <class TBase>
class CNodeImpl : public TBase, public CNodeCore
{
public:
    using CNodeCore::CNodeCore;

    HRESULT STDMETHODCALLTYPE get_nodeName(BSTR* name) override
    {
        return Text(name, [](xmlNodePtr node) -> std::u16string {
            switch (node->type) {
            case XML_ELEMENT_NODE:
            case XML_PI_NODE:
                return Utf8ToUtf16(QualifiedName(node));
            case XML_TEXT_NODE:
                return u"#text";
            case XML_CDATA_SECTION_NODE:
                return u"#cdata-section";
            case XML_COMMENT_NODE:
                return u"#comment";
            default:
                return u"#document";
            }
        });
    }
    HRESULT STDMETHODCALLTYPE get_nodeType(DOMNodeType* type) override
    {
        if (type == nullptr)
            return E_INVALIDARG;
        switch (Node()->type) {
        case XML_ELEMENT_NODE:
            *type = NODE_ELEMENT;
            break;
        case XML_TEXT_NODE:
            *type = NODE_TEXT;
            break;
        case XML_CDATA_SECTION_NODE:
            *type = NODE_CDATA_SECTION;
            break;
        case XML_PI_NODE:
            *type = NODE_PROCESSING_INSTRUCTION;
            break;
        case XML_COMMENT_NODE:
            *type = NODE_COMMENT;
            break;
        case XML_DOCUMENT_NODE:
            *type = NODE_DOCUMENT;
            break;
        default:
            *type = NODE_INVALID;
            break;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_parentNode(IXMLDOMNode** parent) override
    {
        return GuardHr([&]() -> HRESULT {
            if (parent == nullptr)
                return E_INVALIDARG;
            *parent = nullptr;
            xmlNodePtr node = Node();
            // A removed node has no parent any more and answers S_FALSE as the document does. The
            // root element's parent is the document node, which NewNode wraps as a COtherNode.
            if (node->type == XML_DOCUMENT_NODE || node->parent == nullptr)
                return S_FALSE;
            *parent = NewNode(m_tree, node->parent);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_childNodes(IXMLDOMNodeList** children) override
    {
        return GuardHr([&]() -> HRESULT {
            if (children == nullptr)
                return E_INVALIDARG;
            *children = nullptr;
            std::vector<xmlNodePtr> nodes;
            for (xmlNodePtr child = Node()->children; child != nullptr; child = child->next)
                if (IsShown(child))
                    nodes.push_back(child);
            *children = new CNodeList(m_tree, std::move(nodes));
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_namespaceURI(BSTR* uri) override
    {
        return Text(uri, [](xmlNodePtr node) {
            return Wide(node->type == XML_ELEMENT_NODE && node->ns != nullptr ? node->ns->href
                                                                              : nullptr);
        });
    }
    HRESULT STDMETHODCALLTYPE get_prefix(BSTR* prefix) override
    {
        return Text(prefix, [](xmlNodePtr node) {
            return Wide(node->type == XML_ELEMENT_NODE && node->ns != nullptr ? node->ns->prefix
                                                                              : nullptr);
        });
    }
    HRESULT STDMETHODCALLTYPE get_baseName(BSTR* name) override
    {
        return Text(name, [](xmlNodePtr node) {
            return node->type == XML_ELEMENT_NODE || node->type == XML_PI_NODE ? Wide(node->name)
                                                                               : u"";
        });
    }
    HRESULT STDMETHODCALLTYPE get_text(BSTR* text) override
    {
        return Text(text, [](xmlNodePtr node) {
            // libxml2 returns an allocated copy, for an element the joined text of its
            // descendants; it must go back through xmlFree.
            xmlChar* content = xmlNodeGetContent(node);
            std::u16string result = Wide(content);
            xmlFree(content);
            return result;
        });
    }
    HRESULT STDMETHODCALLTYPE get_xml(BSTR* xml) override
    {
        return Text(xml, [this](xmlNodePtr node) {
            std::string text;
            if (node->type == XML_DOCUMENT_NODE) {
                // Each top-level node ends with a line break, so a comment before the root gives
                // two lines. The XML declaration is no child node in libxml2 and does not appear.
                // A single node is dumped without a line break.
                for (xmlNodePtr child = node->children; child != nullptr; child = child->next)
                    text += Dump(child) + "\r\n";
            } else {
                text = Dump(node);
            }
            return Utf8ToUtf16(text);
        });
    }
    HRESULT STDMETHODCALLTYPE removeChild(IXMLDOMNode* child, IXMLDOMNode** oldChild) override
    {
        return GuardHr([&]() -> HRESULT {
            if (oldChild != nullptr)
                *oldChild = nullptr;
            const CNodeCore* core = CoreOf(child);
            // Takes only a direct child from this very tree. Unlinking clears the node's parent,
            // so a second removal of the same node fails here, which keeps it from entering the
            // detached list twice.
            if (core == nullptr || core->Tree() != m_tree || core->Node()->parent != Node())
                return E_INVALIDARG;
            // Room first, so a full memory leaves the tree whole.
            m_tree->detached.reserve(m_tree->detached.size() + 1);
            xmlNodePtr node = core->Node();
            xmlUnlinkNode(node);
            // Cannot throw after the reserve above; a throw here would leave an unlinked node that
            // nobody frees.
            m_tree->detached.push_back(node);
            if (oldChild != nullptr) {
                // The caller gets back the same object it passed in, with a reference of its own.
                child->AddRef();
                *oldChild = child;
            }
            return S_OK;
        });
    }

protected:
    // Nodes the DOM shows; libxml2's own (entity, DTD) are left out.
    static bool IsShown(xmlNodePtr node)
    {
        switch (node->type) {
        case XML_ELEMENT_NODE:
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_PI_NODE:
        case XML_COMMENT_NODE:
            return true;
        default:
            return false;
        }
    }

    // The frame of the text getters: it checks and clears the out-pointer, then runs make on the
    // current node inside the guard, so running out of memory in a conversion becomes
    // E_OUTOFMEMORY with a null result. Make may throw but must not return null text.
    template <class TMake>
    HRESULT Text(BSTR* out, TMake make)
    {
        return GuardHr([&]() -> HRESULT {
            if (out == nullptr)
                return E_INVALIDARG;
            *out = nullptr;
            return ReturnText(make(Node()), out);
        });
    }

    // Throws on failure, so it must be called under a guard, as get_xml does through Text. The
    // zeros passed for level and format keep libxml2 from adding indentation; the text is copied
    // out before the buffer is freed.
    std::string Dump(xmlNodePtr node) const
    {
        std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer(xmlBufferCreate(),
                                                                    &xmlBufferFree);
        if (!buffer)
            throw std::bad_alloc();
        if (xmlNodeDump(buffer.get(), m_tree->doc, node, 0, 0) < 0)
            throw std::bad_alloc();
        return {reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                static_cast<size_t>(xmlBufferLength(buffer.get()))};
    }
};

// Stands for any node that is not an element: text, CDATA, comment, processing instruction, or the
// document reached as a parent. Besides IUnknown it answers only IXMLDOMNode, even for the
// document.
class COtherNode final : public CNodeImpl<CUnknownImpl<IXMLDOMNode, IID_IXMLDOMNode>>
{
public:
    using CNodeImpl::CNodeImpl;
};

class CElement final
    : public CNodeImpl<CUnknownImpl<IXMLDOMElement, IID_IXMLDOMNode, IID_IXMLDOMElement>>
{
public:
    using CNodeImpl::CNodeImpl;

    HRESULT STDMETHODCALLTYPE get_tagName(BSTR* name) override { return get_nodeName(name); }

    HRESULT STDMETHODCALLTYPE getAttribute(BSTR name, VARIANT* value) override
    {
        return GuardHr([&]() -> HRESULT {
            if (value == nullptr)
                return E_INVALIDARG;
            // Sets the VARIANT to empty without freeing what it held, so the caller passes one
            // that owns nothing.
            VariantInit(value);
            if (name == nullptr)
                return E_INVALIDARG;
            const std::string wanted = Narrow(name, SysStringLen(name));
            std::optional<std::u16string> found;
            for (xmlAttrPtr attribute = m_node->properties; attribute != nullptr && !found;
                 attribute = attribute->next) {
                // The cast works because xmlAttr begins with the same fields as xmlNode, up to and
                // including ns, and QualifiedName reads no further than that.
                if (QualifiedName(reinterpret_cast<xmlNodePtr>(attribute)) != wanted)
                    continue;
                xmlChar* content = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(attribute));
                found = Wide(content);
                xmlFree(content);
            }
            // Declarations read as the attributes they are written as.
            for (xmlNsPtr ns = m_node->nsDef; ns != nullptr && !found; ns = ns->next) {
                // libxml2 keeps declarations in nsDef, apart from the attributes: prefix "p" is
                // compared as "xmlns:p" and the default namespace as "xmlns".
                const std::string written =
                    ns->prefix == nullptr
                        ? std::string("xmlns")
                        : "xmlns:" + std::string(reinterpret_cast<const char*>(ns->prefix));
                if (written == wanted)
                    found = Wide(ns->href);
            }
            // The optional tells a missing attribute, VT_NULL with S_FALSE, from one written with
            // an empty value, which gives an empty BSTR.
            if (!found) {
                value->vt = VT_NULL;
                return S_FALSE;
            }
            const HRESULT hr = ReturnText(*found, &value->bstrVal);
            // Set only once the string exists, so a failed allocation leaves the VARIANT empty
            // instead of typed as a string.
            if (SUCCEEDED(hr))
                value->vt = VT_BSTR;
            return hr;
        });
    }

    HRESULT STDMETHODCALLTYPE getElementsByTagName(BSTR name, IXMLDOMNodeList** elements) override
    {
        return GuardHr([&]() -> HRESULT {
            if (elements == nullptr)
                return E_INVALIDARG;
            *elements = nullptr;
            if (name == nullptr)
                return E_INVALIDARG;
            // Names are compared as written, prefix included, without looking at namespace URIs.
            const std::string wanted = Narrow(name, SysStringLen(name));
            const bool any = wanted == "*";
            std::vector<xmlNodePtr> found;
            // Document order without recursion: down first, then along, then back up.
            xmlNodePtr node = m_node->children;
            // For an element holding a, which holds b, and then c: a, then down to b; b has no
            // next, so up to a and along to c; c has no next, so up to m_node, where the walk
            // ends. The element itself is not listed.
            while (node != nullptr) {
                if (node->type == XML_ELEMENT_NODE && (any || QualifiedName(node) == wanted))
                    found.push_back(node);
                // Only elements are entered: the children of an entity reference belong to the
                // entity's declaration, and following them would lead out of this subtree.
                if (node->type == XML_ELEMENT_NODE && node->children != nullptr) {
                    node = node->children;
                    continue;
                }
                while (node != nullptr && node != m_node && node->next == nullptr)
                    node = node->parent;
                node = node == nullptr || node == m_node ? nullptr : node->next;
            }
            *elements = new CNodeList(m_tree, std::move(found));
            return S_OK;
        });
    }
};

// Gives a new object with one reference, which the caller owns. Two calls for one node give two
// objects, so sameness has to be judged by Node(), not by interface pointers.
IXMLDOMNode* NewNode(const CTreeRef& tree, xmlNodePtr node)
{
    if (node->type == XML_ELEMENT_NODE)
        return new CElement(tree, node);
    return new COtherNode(tree, node);
}

// Holds a copy of the document's error from the moment it was asked for; a later loadXML does not
// change it. A code of 0 means no error and makes get_errorCode answer S_FALSE.
class CParseError final : public CUnknownImpl<IXMLDOMParseError, IID_IXMLDOMParseError>
{
public:
    CParseError(LONG code, LONG line, std::u16string reason)
        : m_code(code), m_line(line), m_reason(std::move(reason))
    {}
    HRESULT STDMETHODCALLTYPE get_errorCode(LONG* code) override
    {
        if (code == nullptr)
            return E_INVALIDARG;
        *code = m_code;
        return m_code == 0 ? S_FALSE : S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_line(LONG* line) override
    {
        if (line == nullptr)
            return E_INVALIDARG;
        *line = m_line;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_reason(BSTR* reason) override
    {
        return GuardHr([&]() -> HRESULT {
            if (reason == nullptr)
                return E_INVALIDARG;
            *reason = nullptr;
            return ReturnText(m_reason, reason);
        });
    }

private:
    LONG m_code;
    LONG m_line;
    std::u16string m_reason;
};

// What one read found wrong; an empty reason after a good read.
struct CReadResult
{
    // Set only when reason is empty; whoever receives the result must then free it or give it to a
    // tree.
    xmlDocPtr doc = nullptr;
    LONG line = 0;
    std::string reason;
};

// Set while this thread reads: whether a document type declaration was met.
thread_local bool* t_sawDoctype = nullptr;

// Stops the read at the declaration, before any of its entities is parsed.
void RefuseSubset(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
{
    if (t_sawDoctype != nullptr)
        *t_sawDoctype = true;
    // libxml2 passes the parser itself as the context when no other user data is set, so the flag
    // has to travel through the thread-local pointer.
    xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
}

// Counts levels with the root as 1, and any child node makes a level, text too: an element b
// holding text inside a root a gives 3. The walk uses a loop and no recursion, so deep input
// cannot exhaust the stack.
int DepthOf(xmlNodePtr root)
{
    int depth = 1;
    int deepest = 1;
    xmlNodePtr node = root;
    for (;;) {
        if (node->type == XML_ELEMENT_NODE && node->children != nullptr) {
            node = node->children;
            deepest = std::max(deepest, ++depth);
            continue;
        }
        for (;;) {
            // Tested before next, so comments or instructions that follow the root are not walked.
            if (node == root)
                return deepest;
            if (node->next != nullptr) {
                node = node->next;
                break;
            }
            node = node->parent;
            --depth;
        }
    }
}

// The most attributes one start tag of the text carries, counted by their "=" outside quoted
// values, in one pass that skips comments, CDATA sections, processing instructions, declarations
// and end tags: the parser checks each attribute against the element's others, so their count is
// bounded before it runs.
size_t MostAttributesOnAnElement(std::string_view text)
{
    size_t most = 0;
    size_t at = 0;
    // An unclosed construct moves the scan to the end of the text, which finishes the outer loop.
    const auto skipPast = [&](std::string_view end) {
        const size_t found = text.find(end, at);
        at = found == std::string_view::npos ? text.size() : found + end.size();
    };
    while ((at = text.find('<', at)) != std::string_view::npos) {
        const std::string_view rest = text.substr(at);
        if (rest.starts_with("<!--")) {
            skipPast("-->");
        } else if (rest.starts_with("<![CDATA[")) {
            skipPast("]]>");
        } else if (rest.starts_with("<?")) {
            skipPast("?>");
        } else if (rest.starts_with("<!") || rest.starts_with("</")) {
            skipPast(">");
        } else {
            size_t attributes = 0;
            char quote = 0;
            // In a tag such as <a x="1=2" y='3>4'> the count is 2: inside quotes neither "=" nor
            // ">" means anything, and only the quote that opened a value closes it. The outer
            // search then goes on from the closing bracket.
            for (++at; at < text.size() && (quote != 0 || text[at] != '>'); ++at) {
                const char c = text[at];
                if (quote != 0)
                    quote = c == quote ? 0 : quote;
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '=')
                    ++attributes;
            }
            most = std::max(most, attributes);
        }
    }
    return most;
}

// Checks in order of cost and need: size, attribute count, the parse itself, then root and depth,
// which want a finished tree. A refusal comes back as a reason without a document; only running
// out of memory is thrown.
CReadResult Read(const std::string& utf8)
{
    CReadResult result;
    if (utf8.size() > kMaxXmlBytes) {
        result.reason = "the document is larger than " + std::to_string(kMaxXmlBytes) + " bytes";
        return result;
    }
    if (MostAttributesOnAnElement(utf8) > kMaxXmlAttributes) {
        result.reason = "an element has more than " + std::to_string(kMaxXmlAttributes) +
                        " attributes (namespace declarations included)";
        return result;
    }
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> parser(xmlNewParserCtxt(),
                                                                        &xmlFreeParserCtxt);
    if (!parser)
        throw std::bad_alloc();
    bool sawDoctype = false;
    // Points at a local variable, so it must be cleared as soon as the parse returns.
    t_sawDoctype = &sawDoctype;
    parser->sax->internalSubset = &RefuseSubset;
    parser->sax->externalSubset = &RefuseSubset;
    // The text is already Unicode, so an encoding declaration in it is not followed; nothing is
    // fetched and no entity of a DTD is substituted.
    constexpr int kOptions =
        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOXINCNODE;
    xmlDocPtr doc = xmlCtxtReadMemory(parser.get(), utf8.data(), static_cast<int>(utf8.size()),
                                      nullptr, "UTF-8", kOptions);
    t_sawDoctype = nullptr;
    // Belongs to the parser, so the message and line are copied into the result before the parser
    // is freed on return.
    const xmlError* error = xmlCtxtGetLastError(parser.get());
    // Asked first: stopping the parser also spoils the parse, and the next branch would then
    // report a less telling reason.
    if (sawDoctype) {
        result.reason = "a document type declaration is not allowed";
        result.line = error != nullptr ? error->line : 0;
    } else if (doc == nullptr || !parser->wellFormed) {
        result.reason = error != nullptr && error->message != nullptr
                            ? std::string(error->message)
                            : std::string("the document is not well formed");
        // libxml2 ends its messages with a line break, which is taken off here.
        while (!result.reason.empty() && result.reason.back() == '\n')
            result.reason.pop_back();
        result.line = error != nullptr ? error->line : 0;
    } else if (xmlDocGetRootElement(doc) == nullptr) {
        result.reason = "the document has no element";
    } else if (DepthOf(xmlDocGetRootElement(doc)) > kMaxXmlDepth) {
        result.reason =
            "the document nests elements deeper than " + std::to_string(kMaxXmlDepth) + " levels";
    }
    if (!result.reason.empty()) {
        // A document can be well formed and still be refused, for its depth for instance; its tree
        // is freed here because the caller gets only the reason.
        if (doc != nullptr)
            xmlFreeDoc(doc);
        return result;
    }
    result.doc = doc;
    return result;
}

// A document whose tree is replaced by each load. It starts with an empty tree, so its node calls
// work before any load and get_documentElement answers S_FALSE until one succeeds.
class CDocument final : public CNodeImpl<CUnknownImpl<IXMLDOMDocument2, IID_IXMLDOMNode,
                                                      IID_IXMLDOMDocument, IID_IXMLDOMDocument2>>
{
public:
    CDocument() : CNodeImpl(Empty(), nullptr) {}

    // xmlDoc begins with the same fields as xmlNode, so the shared node code can read its type and
    // children. It is read afresh on each call and so follows a change of m_tree.
    xmlNodePtr Node() const override { return reinterpret_cast<xmlNodePtr>(m_tree->doc); }

    HRESULT STDMETHODCALLTYPE get_documentElement(IXMLDOMElement** root) override
    {
        return GuardHr([&]() -> HRESULT {
            if (root == nullptr)
                return E_INVALIDARG;
            *root = nullptr;
            xmlNodePtr element = xmlDocGetRootElement(m_tree->doc);
            if (element == nullptr)
                return S_FALSE;
            *root = new CElement(m_tree, element);
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE loadXML(BSTR xml, VARIANT_BOOL* ok) override
    {
        return GuardHr([&]() -> HRESULT {
            if (ok != nullptr)
                *ok = VARIANT_FALSE;
            // Reading comes before the tree is replaced, so if the parser cannot be made the old
            // content stays. A null text reads as an empty one.
            CReadResult read = Read(Narrow(xml, SysStringLen(xml)));
            // Objects of the old tree keep it; the document starts a new one.
            m_tree = Empty();
            // Refused text is S_FALSE and not a failure code: the document is left empty and the
            // reason waits in the error fields.
            if (read.doc == nullptr) {
                m_errorCode = kXmlRefused;
                m_errorLine = read.line;
                m_errorReason = Utf8ToUtf16(read.reason);
                return S_FALSE;
            }
            // The placeholder from Empty is freed before the parsed document takes its place; the
            // tree would otherwise lose track of it.
            xmlFreeDoc(m_tree->doc);
            m_tree->doc = read.doc;
            m_errorCode = 0;
            m_errorLine = 0;
            m_errorReason.clear();
            if (ok != nullptr)
                *ok = VARIANT_TRUE;
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE get_parseError(IXMLDOMParseError** error) override
    {
        return GuardHr([&]() -> HRESULT {
            if (error == nullptr)
                return E_INVALIDARG;
            *error = new CParseError(m_errorCode, m_errorLine, m_errorReason);
            return S_OK;
        });
    }

private:
    // Gives a tree whose document is never null; Node() and the calls that use it rely on that
    // without a test.
    static CTreeRef Empty()
    {
        auto tree = std::make_shared<CXmlTree>();
        tree->doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
        if (tree->doc == nullptr)
            throw std::bad_alloc();
        return tree;
    }

    LONG m_errorCode = 0;
    LONG m_errorLine = 0;
    std::u16string m_errorReason;
};

// A stack of scopes with the innermost last. The bottom scope holds the xml prefix and is never
// popped, so there is always a scope for declarePrefix to write to.
class CNamespaceManager final : public CUnknownImpl<IMXNamespaceManager, IID_IMXNamespaceManager>
{
public:
    CNamespaceManager() { Fresh(); }

    HRESULT STDMETHODCALLTYPE reset() override
    {
        return GuardHr([&] {
            Fresh();
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE pushContext() override
    {
        return GuardHr([&] {
            m_scopes.emplace_back();
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE pushNodeContext(IXMLDOMNode* contextNode, VARIANT_BOOL fDeep) override
    {
        return GuardHr([&]() -> HRESULT {
            const CNodeCore* core = CoreOf(contextNode);
            if (core == nullptr || core->Node()->type != XML_ELEMENT_NODE)
                return E_INVALIDARG;
            // Built aside and pushed only when complete, so a failure on the way leaves the stack
            // as it was.
            CScope scope;
            // With fDeep the climb goes from the element outwards and stops at the document, which
            // is not an element; without it only the element's own declarations are taken.
            for (xmlNodePtr node = core->Node(); node != nullptr && node->type == XML_ELEMENT_NODE;
                 node = fDeep != VARIANT_FALSE ? node->parent : nullptr)
                for (xmlNsPtr ns = node->nsDef; ns != nullptr; ns = ns->next) {
                    std::u16string prefix = Wide(ns->prefix);
                    // The nearer element comes first and must win: if b declares p as u2 inside a,
                    // which declares p as u1, p stays u2. Declare alone would overwrite it with
                    // u1.
                    if (scope.Find(prefix) == nullptr)
                        scope.Declare(std::move(prefix), Wide(ns->href));
                }
            m_scopes.push_back(std::move(scope));
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE popContext() override
    {
        if (m_scopes.size() <= 1)
            return E_FAIL;
        m_scopes.pop_back();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE declarePrefix(const WCHAR* prefix, const WCHAR* namespaceURI) override
    {
        return GuardHr([&]() -> HRESULT {
            if (namespaceURI == nullptr)
                return E_INVALIDARG;
            // A null prefix declares the default namespace, kept under the empty prefix.
            m_scopes.back().Declare(prefix == nullptr ? u"" : prefix, namespaceURI);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE getPrefix(const WCHAR* pwszNamespaceURI, LONG nIndex,
                                        WCHAR* pwchPrefix, INT* pcchPrefix) override
    {
        return GuardHr([&]() -> HRESULT {
            if (pwszNamespaceURI == nullptr || pcchPrefix == nullptr || nIndex < 0)
                return E_INVALIDARG;
            const std::u16string_view uri(pwszNamespaceURI);
            // A prefix counts once, in its nearest scope, and only there if it names the URI.
            std::set<std::u16string_view> seen;
            LONG index = 0;
            for (auto scope = m_scopes.rbegin(); scope != m_scopes.rend(); ++scope)
                for (const CDeclaration& declaration : scope->declarations) {
                    if (!seen.insert(declaration.prefix).second)
                        continue;
                    // The index rises only for a matching URI. With p and q both bound to u and an
                    // inner scope binding p to v, index 0 for u gives q, since the inner p hides
                    // the outer one; index 1 finds nothing.
                    if (declaration.uri != uri || index++ != nIndex)
                        continue;
                    return Answer(declaration.prefix, pwchPrefix, pcchPrefix);
                }
            return E_INVALIDARG;
        });
    }
    HRESULT STDMETHODCALLTYPE getURI(const WCHAR* pwchPrefix, VARIANT* pUri) override
    {
        return GuardHr([&]() -> HRESULT {
            if (pUri == nullptr)
                return E_INVALIDARG;
            VariantInit(pUri);
            const std::u16string prefix = pwchPrefix == nullptr ? u"" : pwchPrefix;
            // Searches from the innermost scope outwards, so the nearest declaration of a prefix
            // answers. An undeclared one gives VT_NULL with S_FALSE.
            for (auto scope = m_scopes.rbegin(); scope != m_scopes.rend(); ++scope)
                if (const CDeclaration* found = scope->Find(prefix)) {
                    const HRESULT hr = ReturnText(found->uri, &pUri->bstrVal);
                    if (SUCCEEDED(hr))
                        pUri->vt = VT_BSTR;
                    return hr;
                }
            pUri->vt = VT_NULL;
            return S_FALSE;
        });
    }

private:
    struct CDeclaration
    {
        std::u16string prefix;
        std::u16string uri;
    };
    // The declarations in the order made, found by prefix through an index.
    struct CScope
    {
        std::vector<CDeclaration> declarations;
        // Maps a prefix to its position in declarations. Positions stay true because a scope never
        // drops a single declaration; removing one would need the index rebuilt.
        std::map<std::u16string, size_t, std::less<>> byPrefix;

        [[nodiscard]] const CDeclaration* Find(std::u16string_view prefix) const
        {
            const auto at = byPrefix.find(prefix);
            return at != byPrefix.end() ? &declarations[at->second] : nullptr;
        }
        // A prefix declared again in the scope takes the new URI in its old place.
        void Declare(std::u16string prefix, std::u16string uri)
        {
            // The prefix is copied into the index, so it can still be moved into the list below.
            // Declaring p as u1, q as u2, then p as u3 leaves p with u3 first and q second, the
            // order getPrefix counts in.
            const auto [at, fresh] = byPrefix.try_emplace(prefix, declarations.size());
            if (fresh)
                declarations.push_back({std::move(prefix), std::move(uri)});
            else
                declarations[at->second].uri = std::move(uri);
        }
    };

    // On entry units is the buffer's room, terminator included. For the prefix "abc" a null buffer
    // gives 4 and S_OK, a room of 3 gives 4 and E_XML_BUFFERTOOSMALL, and a room of 10 copies the
    // text and gives 3, without the terminator.
    static HRESULT Answer(std::u16string_view prefix, WCHAR* buffer, INT* units)
    {
        const INT needed = static_cast<INT>(prefix.size() + 1);
        if (buffer == nullptr) {
            *units = needed;
            return S_OK;
        }
        if (*units < needed) {
            *units = needed;
            return E_XML_BUFFERTOOSMALL;
        }
        std::copy(prefix.begin(), prefix.end(), buffer);
        buffer[prefix.size()] = 0;
        *units = needed - 1;
        return S_OK;
    }

    void Fresh()
    {
        // Drops whatever scopes there were and leaves a single one, in which xml is bound from the
        // start.
        m_scopes.assign(1, {});
        m_scopes.back().Declare(u"xml", u"http://www.w3.org/XML/1998/namespace");
    }

    std::vector<CScope> m_scopes;
};

} // namespace

} // namespace QvPlatform

namespace QvEmu {

using QvPlatform::CComOwner;
using QvPlatform::GuardHr;

HRESULT CreateMsXmlObject(REFCLSID clsid, LPUNKNOWN outer, DWORD clsContext, REFIID riid,
                          LPVOID* object)
{
    return GuardHr([&]() -> HRESULT {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        const bool document = IsEqualGUID(clsid, CLSID_DOMDocument60);
        if ((!document && !IsEqualGUID(clsid, CLSID_MXNamespaceManager60)) ||
            (clsContext & CLSCTX_INPROC_SERVER) == 0)
            return REGDB_E_CLASSNOTREG;
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        // The owner gives up the maker's reference on leaving: if QueryInterface refuses the id
        // the object is destroyed, otherwise the caller's reference is the only one left. The
        // casts give both branches one type.
        CComOwner<IUnknown> made(document
                                     ? static_cast<IUnknown*>(new QvPlatform::CDocument())
                                     : static_cast<IUnknown*>(new QvPlatform::CNamespaceManager()));
        return made->QueryInterface(riid, object);
    });
}

} // namespace QvEmu
