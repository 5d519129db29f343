// One Print Schema document (ticket or capabilities) as the print-ticket provider edits it: its
// root, the qualified names its declarations give, and its features found and removed.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/ComObject.h"
#include "platform/WinMsXml.h"
#include "platform/WinPrintCore.h"

namespace Qvpf {

// Holds one reference to the document, its root element and a namespace manager made through the
// core helper, for the life of one conversion.
class CPrintSchemaDom
{
public:
    // Null when the namespace manager cannot be made or the document has no root; whatever was
    // taken is released.
    [[nodiscard]] static std::unique_ptr<CPrintSchemaDom> Open(IXMLDOMDocument2* document,
                                                               IPrintCoreHelper* helper);

    // "prefix:local" by the prefix the root's scope declares for the namespace; the local name
    // alone for no namespace or the default namespace. Nothing when the namespace has no prefix
    // in scope (or the manager fails).
    [[nodiscard]] std::optional<std::u16string> QualifiedName(std::u16string_view namespaceUri,
                                                              std::u16string_view local) const;

    // The first psf:Feature below `parent` (the root when null; nested ones count) whose "name"
    // is the feature's qualified name: S_OK and the element; S_FALSE when there is none; a
    // failure of the DOM or an undeclared namespace as a failure code.
    HRESULT FindFeature(IXMLDOMElement* parent, std::u16string_view namespaceUri,
                        std::u16string_view name, CComOwner<IXMLDOMElement>& feature) const;

    // Finds the feature under the root and removes it from the root: true when removed. A feature
    // nested deeper is found but stays (it is no child of the root).
    bool RemoveFeature(std::u16string_view namespaceUri, std::u16string_view name);

    [[nodiscard]] IXMLDOMElement* Root() const { return m_root.get(); }

    // Open builds it over what it took.
    CPrintSchemaDom(CComOwner<IXMLDOMDocument2> document, CComOwner<IMXNamespaceManager> manager,
                    CComOwner<IXMLDOMElement> root);

    CComOwner<IXMLDOMDocument2> m_document;
    CComOwner<IMXNamespaceManager> m_namespaces;
    CComOwner<IXMLDOMElement> m_root;
    // The prefix found for each namespace looked up; none for one the root does not declare.
    mutable std::map<std::u16string, std::optional<std::u16string>, std::less<>> m_prefixes;
};

// The element wrapper over the root: opens the document helper and offers the root's edits.
class CPrintSchemaRoot
{
public:
    // Null when the document helper cannot be opened.
    [[nodiscard]] static std::unique_ptr<CPrintSchemaRoot> Open(IXMLDOMDocument2* document,
                                                                IPrintCoreHelper* helper);

    bool RemoveFeature(std::u16string_view namespaceUri, std::u16string_view name)
    {
        return m_dom->RemoveFeature(namespaceUri, name);
    }
    HRESULT FindFeature(std::u16string_view namespaceUri, std::u16string_view name,
                        CComOwner<IXMLDOMElement>& feature) const
    {
        return m_dom->FindFeature(nullptr, namespaceUri, name, feature);
    }
    // Removes a child of the root; true when removed.
    bool RemoveNode(IXMLDOMNode* node);

    // Open builds it over an open document helper.
    explicit CPrintSchemaRoot(std::unique_ptr<CPrintSchemaDom> dom) : m_dom(std::move(dom)) {}

private:
    std::unique_ptr<CPrintSchemaDom> m_dom;
};

} // namespace Qvpf
