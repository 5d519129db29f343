// The MSXML 6 DOM as far as the plug-ins call it: documents, elements, node lists, the parse error
// and the namespace manager, made through the core helper's CreateInstanceOfMSXMLObject.
//
// A document reads text only: no network, no DTD (a document type declaration is refused, as
// MSXML 6 prohibits DTDs by default), no entity but the five predefined ones and character
// references; at most kMaxXmlBytes of UTF-8, kMaxXmlDepth levels of elements and kMaxXmlAttributes
// attributes on one element, namespace declarations included.
#pragma once

#include <cstddef>

#include "platform/WinOleAuto.h"
#include "platform/WinTypes.h"

inline constexpr size_t kMaxXmlBytes = size_t{8} << 20;
inline constexpr int kMaxXmlDepth = 128;
inline constexpr size_t kMaxXmlAttributes = 256;

enum DOMNodeType : INT
{
    NODE_INVALID = 0,
    NODE_ELEMENT = 1,
    NODE_ATTRIBUTE = 2,
    NODE_TEXT = 3,
    NODE_CDATA_SECTION = 4,
    NODE_PROCESSING_INSTRUCTION = 7,
    NODE_COMMENT = 8,
    NODE_DOCUMENT = 9,
};

// A buffer too short for getPrefix's answer.
constexpr HRESULT E_XML_BUFFERTOOSMALL = static_cast<HRESULT>(0xC00CE226u);

struct IXMLDOMNodeList;
struct IXMLDOMElement;

// Every out-pointer is nulled first; E_INVALIDARG for null arguments. BSTR results belong to the
// caller (SysFreeString), node results hold one reference each.
struct IXMLDOMNode : public IUnknown
{
    // The qualified name as written ("psf:Feature"); "#text", "#comment", "#document" and so on
    // for other nodes.
    virtual HRESULT STDMETHODCALLTYPE get_nodeName(BSTR* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_nodeType(DOMNodeType* type) = 0;
    // S_FALSE with null for the document and for a removed node.
    virtual HRESULT STDMETHODCALLTYPE get_parentNode(IXMLDOMNode** parent) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_childNodes(IXMLDOMNodeList** children) = 0;
    // The namespace of an element (empty when none), its prefix and its local name.
    virtual HRESULT STDMETHODCALLTYPE get_namespaceURI(BSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_prefix(BSTR* prefix) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_baseName(BSTR* name) = 0;
    // The text of the node and all below it.
    virtual HRESULT STDMETHODCALLTYPE get_text(BSTR* text) = 0;
    // The node and all below it as XML text.
    virtual HRESULT STDMETHODCALLTYPE get_xml(BSTR* xml) = 0;
    // Takes a child of this node out of the tree; *oldChild (may be null) gets it. E_INVALIDARG
    // when child is no child of this node (or a node of another document).
    virtual HRESULT STDMETHODCALLTYPE removeChild(IXMLDOMNode* child, IXMLDOMNode** oldChild) = 0;
};

struct IXMLDOMNodeList : public IUnknown
{
    // S_FALSE with null beyond the end.
    virtual HRESULT STDMETHODCALLTYPE get_item(LONG index, IXMLDOMNode** node) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_length(LONG* length) = 0;
    // The next node of the walk (S_FALSE with null at the end) and back to the start.
    virtual HRESULT STDMETHODCALLTYPE nextNode(IXMLDOMNode** node) = 0;
    virtual HRESULT STDMETHODCALLTYPE reset() = 0;
};

struct IXMLDOMElement : public IXMLDOMNode
{
    virtual HRESULT STDMETHODCALLTYPE get_tagName(BSTR* name) = 0;
    // The attribute of that qualified name: S_OK with VT_BSTR, S_FALSE with VT_NULL when absent.
    virtual HRESULT STDMETHODCALLTYPE getAttribute(BSTR name, VARIANT* value) = 0;
    // Every element below this one (not itself) whose qualified name is `name`, "*" for all,
    // in document order. The list is taken when asked.
    virtual HRESULT STDMETHODCALLTYPE getElementsByTagName(BSTR name,
                                                           IXMLDOMNodeList** elements) = 0;
};

struct IXMLDOMParseError : public IUnknown
{
    // 0 after a good read; else the error's code (an HRESULT), its line and its reason.
    virtual HRESULT STDMETHODCALLTYPE get_errorCode(LONG* code) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_line(LONG* line) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_reason(BSTR* reason) = 0;
};

struct IXMLDOMDocument : public IXMLDOMNode
{
    // S_FALSE with null while the document is empty.
    virtual HRESULT STDMETHODCALLTYPE get_documentElement(IXMLDOMElement** root) = 0;
    // Replaces the document by the text: S_OK and VARIANT_TRUE, or S_FALSE and VARIANT_FALSE with
    // an empty document and the reason in the parse error.
    virtual HRESULT STDMETHODCALLTYPE loadXML(BSTR xml, VARIANT_BOOL* ok) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_parseError(IXMLDOMParseError** error) = 0;
};

// The document interface print tickets come in; nothing beyond IXMLDOMDocument here.
struct IXMLDOMDocument2 : public IXMLDOMDocument
{};

// Scopes of namespace declarations. A fresh manager knows only the prefix "xml".
struct IMXNamespaceManager : public IUnknown
{
    // Back to the fresh state.
    virtual HRESULT STDMETHODCALLTYPE reset() = 0;
    // A new empty scope on top.
    virtual HRESULT STDMETHODCALLTYPE pushContext() = 0;
    // A new scope with the declarations on an element (fDeep: and on its ancestors, nearer ones
    // winning). E_INVALIDARG for a node that is no element of this machine's DOM.
    virtual HRESULT STDMETHODCALLTYPE pushNodeContext(IXMLDOMNode* contextNode,
                                                      VARIANT_BOOL fDeep) = 0;
    // E_FAIL when only the first scope is left.
    virtual HRESULT STDMETHODCALLTYPE popContext() = 0;
    // Declares a prefix ("" for the default namespace) in the top scope.
    virtual HRESULT STDMETHODCALLTYPE declarePrefix(const WCHAR* prefix,
                                                    const WCHAR* namespaceURI) = 0;
    // The nIndex-th prefix (0 first) in scope for the namespace, the empty one for a default
    // namespace. With a null buffer *pcchPrefix gets the units the prefix needs with its zero;
    // else *pcchPrefix is the buffer's units on entry and the prefix's units (no zero) on return.
    // E_INVALIDARG when no such prefix is in scope, E_XML_BUFFERTOOSMALL for a short buffer.
    virtual HRESULT STDMETHODCALLTYPE getPrefix(const WCHAR* pwszNamespaceURI, LONG nIndex,
                                                WCHAR* pwchPrefix, INT* pcchPrefix) = 0;
    // The namespace of a prefix in scope: S_OK with VT_BSTR, S_FALSE with VT_NULL when none.
    virtual HRESULT STDMETHODCALLTYPE getURI(const WCHAR* pwchPrefix, VARIANT* pUri) = 0;
};

inline constexpr IID IID_IXMLDOMNode = {
    0x2933BF80, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_IXMLDOMDocument = {
    0x2933BF81, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_IXMLDOMNodeList = {
    0x2933BF82, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_IXMLDOMElement = {
    0x2933BF86, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_IXMLDOMDocument2 = {
    0x2933BF95, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_IXMLDOMParseError = {
    0x3EFAA426, 0x272F, 0x11D2, {0x83, 0x6F, 0x00, 0x00, 0xF8, 0x7A, 0x77, 0x82}};
inline constexpr IID IID_IMXNamespaceManager = {
    0xC90352F6, 0x643C, 0x4FBC, {0xBB, 0x23, 0xE9, 0x96, 0xEB, 0x2D, 0x51, 0xFD}};

inline constexpr CLSID CLSID_DOMDocument60 = {
    0x88D96A05, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}};
inline constexpr CLSID CLSID_MXNamespaceManager60 = {
    0x88D96A11, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}};
