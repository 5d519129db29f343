// The Print Schema document helper: qualified names, features found and removed.
#include "ui/ticket/CPrintSchemaDom.h"

#include <new>

#include "platform/WinCom.h"
#include "platform/WinOleAuto.h"
#include "platform/WinPrintTicket.h"

namespace Qvpf {

namespace {

// A prefix longer than this is no prefix of a ticket the core made.
constexpr INT kMaxPrefixUnits = 9999;

// A BSTR owned for one call.
class CBstr
{
public:
    // The copy is made by length, so the view needs no terminating null. A failed allocation
    // throws, because COM reads a null BSTR as an empty string and a search would run with the
    // wrong name.
    explicit CBstr(std::u16string_view text)
        : m_text(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())))
    {
        if (m_text == nullptr)
            throw std::bad_alloc();
    }
    ~CBstr() { SysFreeString(m_text); }
    // A copy would free the same BSTR twice.
    CBstr(const CBstr&) = delete;
    CBstr& operator=(const CBstr&) = delete;
    [[nodiscard]] BSTR Get() const { return m_text; }

private:
    BSTR m_text;
};

// A VARIANT cleared when it goes.
struct CVariant
{
    // The destructor clears the variant even when no call filled it, so it must start as VT_EMPTY.
    CVariant() { VariantInit(&value); }
    ~CVariant() { (void)VariantClear(&value); }
    CVariant(const CVariant&) = delete;
    CVariant& operator=(const CVariant&) = delete;
    VARIANT value;
};

// The reference QueryInterface adds passes to the returned owner. A null object and an unsupported
// interface both give null.
template <class T>
CComOwner<T> Ask(IUnknown* object, REFIID iid)
{
    void* answer = nullptr;
    if (object == nullptr || FAILED(object->QueryInterface(iid, &answer)))
        return nullptr;
    return CComOwner<T>(static_cast<T*>(answer));
}

} // namespace

CPrintSchemaDom::CPrintSchemaDom(CComOwner<IXMLDOMDocument2> document,
                                 CComOwner<IMXNamespaceManager> manager,
                                 CComOwner<IXMLDOMElement> root)
    : m_document(std::move(document)), m_namespaces(std::move(manager)), m_root(std::move(root))
{}

std::unique_ptr<CPrintSchemaDom> CPrintSchemaDom::Open(IXMLDOMDocument2* document,
                                                       IPrintCoreHelper* helper)
{
    if (document == nullptr || helper == nullptr)
        return nullptr;
    // The owner releases what it holds without having added a reference itself, so the caller's
    // borrowed pointer needs one first.
    document->AddRef();
    CComOwner<IXMLDOMDocument2> held(document);
    void* made = nullptr;
    if (FAILED(helper->CreateInstanceOfMSXMLObject(CLSID_MXNamespaceManager60, nullptr,
                                                   CLSCTX_INPROC_SERVER, IID_IMXNamespaceManager,
                                                   &made)) ||
        made == nullptr)
        return nullptr;
    CComOwner<IMXNamespaceManager> manager(static_cast<IMXNamespaceManager*>(made));
    IXMLDOMElement* root = nullptr;
    // MSXML answers S_FALSE with a null element for a document without a root, which a FAILED test
    // would let through.
    if (held->get_documentElement(&root) != S_OK || root == nullptr)
        return nullptr;
    CComOwner<IXMLDOMElement> heldRoot(root);
    return std::make_unique<CPrintSchemaDom>(std::move(held), std::move(manager),
                                             std::move(heldRoot));
}

std::optional<std::u16string> CPrintSchemaDom::QualifiedName(std::u16string_view namespaceUri,
                                                             std::u16string_view local) const
{
    if (namespaceUri.empty())
        return std::u16string(local);
    // The root's declarations stay as they are while the helper lives: each namespace is looked
    // up once.
    auto known = m_prefixes.find(namespaceUri);
    if (known == m_prefixes.end()) {
        // Nothing is cached on this return, so the next call tries again. A namespace found to
        // have no prefix is cached as such and not asked for again.
        if (FAILED(m_namespaces->pushNodeContext(m_root.get(), VARIANT_TRUE)))
            return std::nullopt;
        // getPrefix needs a null-terminated string, which a view doesn't promise; the same copy
        // becomes the map key.
        const std::u16string uri(namespaceUri);
        std::optional<std::u16string> prefix;
        INT units = 0;
        // The first call passes no buffer and only asks for the size, which is bounded before it
        // is used to allocate.
        if (m_namespaces->getPrefix(uri.c_str(), 0, nullptr, &units) == S_OK && units > 0 &&
            units <= kMaxPrefixUnits) {
            std::u16string text(static_cast<size_t>(units), u'\0');
            // The second count must be smaller than the buffer, leaving room for the terminator.
            // If the calls report 4 and then 3, the text is cut to 3 units; 1 and then 0 give an
            // empty prefix, which is kept and differs from none.
            if (m_namespaces->getPrefix(uri.c_str(), 0, text.data(), &units) == S_OK &&
                units >= 0 && static_cast<size_t>(units) < text.size()) {
                text.resize(static_cast<size_t>(units));
                prefix = std::move(text);
            }
        }
        (void)m_namespaces->popContext();
        known = m_prefixes.emplace(uri, std::move(prefix)).first;
    }
    const std::optional<std::u16string>& prefix = known->second;
    if (!prefix)
        return std::nullopt;
    // An empty prefix marks the default namespace, where a leading colon would make the name
    // invalid.
    if (prefix->empty())
        return std::u16string(local);
    return *prefix + u":" + std::u16string(local);
}

HRESULT CPrintSchemaDom::FindFeature(IXMLDOMElement* parent, std::u16string_view namespaceUri,
                                     std::u16string_view name,
                                     CComOwner<IXMLDOMElement>& feature) const
{
    // Cleared first, so every return other than S_OK leaves the caller with no element.
    feature.reset();
    if (parent == nullptr)
        parent = m_root.get();
    // The name is compared as text, prefix included. If the root binds "psk" to the namespace,
    // "psk:X" matches, while another prefix for the same namespace, declared further down, does
    // not.
    const std::optional<std::u16string> wanted = QualifiedName(namespaceUri, name);
    const std::optional<std::u16string> tag = QualifiedName(kPrintSchemaFrameworkUri, u"Feature");
    if (!wanted || !tag)
        return E_FAIL;
    const CBstr tagText(*tag);
    IXMLDOMNodeList* list = nullptr;
    const HRESULT listed = parent->getElementsByTagName(tagText.Get(), &list);
    // Takes the list before the result is checked, so each return path releases it.
    CComOwner<IXMLDOMNodeList> features(list);
    if (FAILED(listed) || !features)
        return FAILED(listed) ? listed : E_FAIL;
    const CBstr attribute(u"name");
    for (;;) {
        IXMLDOMNode* node = nullptr;
        const HRESULT next = features->nextNode(&node);
        CComOwner<IXMLDOMNode> owned(node);
        // The end of the list comes as S_FALSE with a null node and means not found; a DOM failure
        // keeps its own code.
        if (next != S_OK || !owned)
            return FAILED(next) ? next : S_FALSE;
        auto element = Ask<IXMLDOMElement>(owned.get(), IID_IXMLDOMElement);
        if (!element)
            continue;
        CVariant value;
        // A missing attribute doesn't answer S_OK, and the type is checked before the union is
        // read as a string.
        if (element->getAttribute(attribute.Get(), &value.value) == S_OK &&
            value.value.vt == VT_BSTR && value.value.bstrVal != nullptr &&
            std::u16string_view(value.value.bstrVal, SysStringLen(value.value.bstrVal)) ==
                *wanted) {
            feature = std::move(element);
            return S_OK;
        }
    }
}

bool CPrintSchemaDom::RemoveFeature(std::u16string_view namespaceUri, std::u16string_view name)
{
    CComOwner<IXMLDOMElement> feature;
    // No match, an undeclared prefix and a DOM failure all end as false.
    if (FindFeature(nullptr, namespaceUri, name, feature) != S_OK)
        return false;
    // At most one feature goes per call, the first match; the null argument declines the removed
    // node, which `feature` still holds until return.
    return m_root->removeChild(feature.get(), nullptr) == S_OK;
}

std::unique_ptr<CPrintSchemaRoot> CPrintSchemaRoot::Open(IXMLDOMDocument2* document,
                                                         IPrintCoreHelper* helper)
{
    std::unique_ptr<CPrintSchemaDom> dom = CPrintSchemaDom::Open(document, helper);
    if (!dom)
        return nullptr;
    return std::make_unique<CPrintSchemaRoot>(std::move(dom));
}

bool CPrintSchemaRoot::RemoveNode(IXMLDOMNode* node)
{
    // The DOM refuses a node that is not a direct child of the root, which gives false. The caller
    // keeps its own reference to the node.
    return node != nullptr && m_dom->Root()->removeChild(node, nullptr) == S_OK;
}

} // namespace Qvpf
