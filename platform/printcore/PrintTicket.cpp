// The core driver's print-ticket side of platform/emu/EmuPrintTicket.h.
#include "platform/emu/EmuPrintTicket.h"

#include <cstdio>
#include <optional>
#include <utility>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "platform/base/BoundaryGuard.h"
#include "platform/emu/EmuMsXml.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/printcore/internal/PrintCoreState.h"

namespace QvEmu {

using QvPlatform::CCoreFeature;
using QvPlatform::CCoreSelections;
using QvPlatform::ECoreValueKind;
using QvPlatform::Utf16ToUtf8;
using QvPlatform::Utf8ToUtf16;

namespace {

// The upper bound is inclusive and counts UTF-16 units: Bind accepts a private namespace of 9999
// units and refuses one of 10000.
constexpr size_t kMaxNamespaceUnits = 9999;
constexpr INT kMaxNamespaces = 64;
constexpr INT kMaxVersions = 64;
// This feature gets no element under its own keyword; its selected option becomes the number
// inside the element made by NUpFeature.
constexpr std::string_view kPagesPerSheetFeature = "%PagePerSheet";

// The cast to unsigned prints the bit pattern of a negative HRESULT, so E_FAIL becomes 0x80004005.
// Ten characters and the terminator fit the buffer.
std::string Hex(HRESULT result)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(result));
    return text;
}

// Works in one pass over the input, so the ampersands it inserts are not escaped again: a<b&c
// gives a&lt;b&amp;c. An apostrophe passes unchanged, which is enough because the attributes
// written here are delimited by double quotes.
std::string Escaped(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A name in the ticket: which namespace (true: the keywords one, false: the private one) and
// its local part.
struct CTicketName
{
    bool keyword = false;
    std::string local;

    // These prefixes hold just inside a document whose root declares them, as Document does. A
    // ticket from elsewhere may bind other prefixes to the same namespaces, so incoming names go
    // through Resolve instead of being compared as text.
    std::string Qualified() const { return (keyword ? "psk:" : "ns0000:") + local; }
    // Both members count, so the same local name in the keywords namespace and in the private one
    // are different names.
    bool operator==(const CTicketName&) const = default;
};

// Null means the feature has no standard keyword, which sends its name and its options to the
// private namespace.
const CTicketKeywordRow* KeywordRow(std::string_view feature)
{
    for (const CTicketKeywordRow& row : kTicketKeywordRows)
        if (row.feature == feature)
            return &row;
    return nullptr;
}

// Document writes with this mapping and PairsOf compares against it, so a change here alters what
// is written and what is recognised together. A feature without a row, say Quality, becomes
// ns0000:JobQuality.
CTicketName FeatureName(const CCoreFeature& feature)
{
    if (const CTicketKeywordRow* row = KeywordRow(feature.keyword))
        return {true, std::string(row->keyword)};
    return {false, "Job" + feature.keyword};
}

// Looks the option up in the row's blank-separated list of core=ticket pairs. With the list "A=X
// B=Y" and option B, the first pass drops "A=X" and the second returns psk:Y. An option the row
// does not list gets a private name even though its feature has a keyword name.
CTicketName OptionName(const CCoreFeature& feature, std::string_view option)
{
    if (const CTicketKeywordRow* row = KeywordRow(feature.keyword)) {
        std::string_view pairs = row->options;
        while (!pairs.empty()) {
            const size_t blank = pairs.find(' ');
            const std::string_view pair = pairs.substr(0, blank);
            // The last pair has no blank after it. Without this test npos + 1 would wrap to 0, the
            // list would stay as it was and the loop would not end.
            pairs = blank == std::string_view::npos ? std::string_view() : pairs.substr(blank + 1);
            const size_t equals = pair.find('=');
            // A pair without an equals sign stands for itself: substr up to npos takes it whole,
            // and npos + 1 wraps to 0 for the returned part.
            if (pair.substr(0, equals) == option)
                return {true, std::string(pair.substr(equals + 1))};
        }
    }
    return {false, std::string(option)};
}

// Document and PairsOf share this filter, so a feature kept out of the written ticket is also
// ignored when a ticket is read back.
bool IsWritten(const CCoreFeature& feature)
{
    return feature.kind == ECoreValueKind::PickOne && feature.keyword != kPagesPerSheetFeature &&
           feature.keyword != "%MetafileSpooling";
}

// The fragment relies on the psf, psk, xsi and xsd prefixes declared on the root by Document and
// is not well-formed by namespace without them. The number sits in a scored property of an unnamed
// option, not in an option name.
std::string NUpFeature(std::string_view pagesPerSheet)
{
    return "<psf:Feature name=\"psk:JobNUpAllDocumentsContiguously\"><psf:Option>"
           "<psf:ScoredProperty name=\"psk:PagesPerSheet\">"
           "<psf:Value xsi:type=\"xsd:integer\">" +
           Escaped(pagesPerSheet) + "</psf:Value></psf:ScoredProperty></psf:Option></psf:Feature>";
}

// The ticket (every feature with its selected option) or the capabilities document (every
// feature with all its options).
std::string Document(const QvPlatform::CCoreDescription& description,
                     const CCoreSelections& selections, std::u16string_view privateNamespace,
                     bool capabilities)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    xml += capabilities ? "<psf:PrintCapabilities" : "<psf:PrintTicket";
    // The prefixes must match the ones CTicketName::Qualified writes. The private namespace comes
    // from the provider, so it is escaped before it goes into the attribute.
    xml += " xmlns:psf=\"" + Utf16ToUtf8(kPrintSchemaFrameworkUri) + "\" xmlns:psk=\"" +
           Utf16ToUtf8(kPrintSchemaKeywordsUri) + "\" xmlns:xsi=\"" +
           Utf16ToUtf8(kXmlSchemaInstanceUri) + "\" xmlns:xsd=\"" + Utf16ToUtf8(kXmlSchemaUri) +
           "\" xmlns:ns0000=\"" + Escaped(Utf16ToUtf8(privateNamespace)) + "\" version=\"1\">";
    // Stands when the core has no pages-per-sheet feature or that feature has no options.
    std::string pagesPerSheet = "1";
    for (size_t f = 0; f < description.features.size(); ++f) {
        const CCoreFeature& feature = description.features[f];
        // selections.options runs parallel to description.features: entry f is the index of the
        // selected option of feature f. The capabilities document also carries the selected number
        // here, not the list of possible ones.
        if (feature.keyword == kPagesPerSheetFeature && !feature.options.empty())
            pagesPerSheet = feature.options[selections.options[f]].keyword;
        if (!IsWritten(feature))
            continue;
        xml += "<psf:Feature name=\"" + Escaped(FeatureName(feature).Qualified()) + "\">";
        // For a feature with three options and selection 1, the ticket gets the second option
        // alone and the capabilities get all three.
        for (size_t o = 0; o < feature.options.size(); ++o)
            if (capabilities || o == selections.options[f])
                xml += "<psf:Option name=\"" +
                       Escaped(OptionName(feature, feature.options[o].keyword).Qualified()) +
                       "\"/>";
        xml += "</psf:Feature>";
    }
    xml += NUpFeature(pagesPerSheet);
    xml += capabilities ? "</psf:PrintCapabilities>" : "</psf:PrintTicket>";
    return xml;
}

// A document of the machine's DOM holding the text; null with the reason when it is refused.
ComOwner<IXMLDOMDocument2> Load(std::u16string_view text, std::string& error)
{
    void* object = nullptr;
    if (FAILED(QvEmu::CreateMsXmlObject(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER,
                                             IID_IXMLDOMDocument2, &object))) {
        error = "no XML document could be made";
        return nullptr;
    }
    // From here the owner releases the document on every way out, including the throw below.
    ComOwner<IXMLDOMDocument2> doc(static_cast<IXMLDOMDocument2*>(object));
    BSTR xml = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    // A null string for non-empty text means memory ran out. That is thrown, while a refused text
    // is reported through error.
    if (xml == nullptr && !text.empty())
        throw std::bad_alloc();
    VARIANT_BOOL ok = VARIANT_FALSE;
    const HRESULT hr = doc->loadXML(xml, &ok);
    SysFreeString(xml);
    // loadXML answers a parse failure with S_FALSE, which SUCCEEDED would accept, so the exact
    // S_OK is required.
    if (hr == S_OK && ok == VARIANT_TRUE)
        return doc;
    IXMLDOMParseError* parseError = nullptr;
    BSTR reason = nullptr;
    if (SUCCEEDED(doc->get_parseError(&parseError))) {
        ComOwner<IXMLDOMParseError> owned(parseError);
        parseError->get_reason(&reason);
    }
    // If no reason was obtained, the pointer is still null; SysStringLen gives 0 for it and the
    // message ends after the colon.
    error = "the ticket is refused: " + Utf16ToUtf8({reason, SysStringLen(reason)});
    SysFreeString(reason);
    return nullptr;
}

// Serialises the DOM's present content, so callers that want the provider's changes must call it
// after the provider has run. A failure yields an empty string.
std::u16string XmlOf(IXMLDOMDocument2* doc)
{
    BSTR xml = nullptr;
    if (FAILED(doc->get_xml(&xml)))
        return {};
    std::u16string text(xml, SysStringLen(xml));
    SysFreeString(xml);
    return text;
}

// The private part of a DEVMODE behind the public part and the core's block, within size.
struct CDevmodeParts
{
    ULONG privateSize = 0;
    // Points into the caller's DEVMODE and owns nothing; it stays null when privateSize is 0.
    PVOID privatePart = nullptr;
};

// The layout is dmSize bytes of public part, then the core's block, then the private part. With
// dmSize 220, dmDriverExtra 300, a block of 100 and size 520, the private part has 200 bytes and
// starts at offset 320.
std::optional<CDevmodeParts> PartsOf(DEVMODEW* devmode, DWORD size, WORD blockSize)
{
    // dmSize and dmDriverExtra lie before dmFields, so this much must be present before either can
    // be read.
    if (devmode == nullptr || size < offsetof(DEVMODEW, dmFields))
        return std::nullopt;
    const DWORD publicSize = devmode->dmSize;
    const DWORD extra = devmode->dmDriverExtra;
    // Both sizes are 16-bit values widened to DWORD, so their sum cannot wrap. The last test keeps
    // the subtraction below from going under zero.
    if (publicSize < offsetof(DEVMODEW, dmFields) || publicSize + extra > size || extra < blockSize)
        return std::nullopt;
    CDevmodeParts parts;
    parts.privateSize = extra - blockSize;
    if (parts.privateSize != 0)
        parts.privatePart = reinterpret_cast<BYTE*>(devmode) + publicSize + blockSize;
    return parts;
}

// xmlGetNoNsProp returns an allocated copy that must be freed here. A missing attribute and an
// empty one both give an empty string, which Resolve turns into nothing because it has no colon.
std::string AttributeOf(const xmlNode* node, const char* name)
{
    xmlChar* value = xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>(name));
    std::string text = value == nullptr ? "" : reinterpret_cast<const char*>(value);
    xmlFree(value);
    return text;
}

// Compares the namespace URI, not the prefix, so a ticket may bind any prefix to the framework
// namespace. The element test comes first because children also include text and comments.
bool IsFramework(const xmlNode* node, std::string_view local)
{
    return node->type == XML_ELEMENT_NODE && node->ns != nullptr &&
           Utf8ToUtf16(reinterpret_cast<const char*>(node->ns->href)) == kPrintSchemaFrameworkUri &&
           reinterpret_cast<const char*>(node->name) == local;
}

// A qualified name written in a ticket, resolved in the element's scope; nothing when its prefix
// names another namespace or none.
std::optional<CTicketName> Resolve(xmlDocPtr doc, xmlNodePtr node, const std::string& qname,
                                   std::u16string_view privateNamespace)
{
    const size_t colon = qname.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    const std::string prefix = qname.substr(0, colon);
    // The search climbs from the node through its ancestors, so a prefix declared on the element
    // itself or on the root is found. If x is bound to the keywords URI, x:Foo resolves to the
    // keyword name Foo.
    const xmlNs* ns = xmlSearchNs(doc, node, reinterpret_cast<const xmlChar*>(prefix.c_str()));
    if (ns == nullptr)
        return std::nullopt;
    const std::u16string uri = Utf8ToUtf16(reinterpret_cast<const char*>(ns->href));
    if (uri == kPrintSchemaKeywordsUri)
        return CTicketName{true, qname.substr(colon + 1)};
    if (uri == privateNamespace)
        return CTicketName{false, qname.substr(colon + 1)};
    return std::nullopt;
}

// The pairs a ticket asks for: each psf:Feature at the root naming a feature of the core, with
// its first psf:Option naming one of its options.
std::vector<std::pair<std::string, std::string>>
PairsOf(std::u16string_view ticket, const QvPlatform::CCoreDescription& description,
        std::u16string_view privateNamespace)
{
    // The pairs hold the core's own keywords, not the ticket's names, in the order of the ticket's
    // features.
    std::vector<std::pair<std::string, std::string>> pairs;
    const std::string utf8 = Utf16ToUtf8(ticket);
    // The text has passed the DOM's bounds; it holds no DTD.
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        &xmlFreeDoc);
    // An unreadable text gives the same empty list as a ticket that names nothing the core knows.
    if (!doc)
        return pairs;
    const xmlNodePtr root = xmlDocGetRootElement(doc.get());
    // Walks the root's direct children, so a feature nested in another feature is not picked up.
    for (xmlNodePtr node = root->children; node != nullptr; node = node->next) {
        if (!IsFramework(node, "Feature"))
            continue;
        const auto name = Resolve(doc.get(), node, AttributeOf(node, "name"), privateNamespace);
        if (!name)
            continue;
        for (const CCoreFeature& feature : description.features) {
            if (!IsWritten(feature) || !(FeatureName(feature) == *name))
                continue;
            for (xmlNodePtr option = node->children; option != nullptr; option = option->next) {
                if (!IsFramework(option, "Option"))
                    continue;
                const auto chosen =
                    Resolve(doc.get(), option, AttributeOf(option, "name"), privateNamespace);
                for (const auto& known : feature.options)
                    if (chosen && OptionName(feature, known.keyword) == *chosen)
                        pairs.emplace_back(feature.keyword, known.keyword);
                // Leaves after the first psf:Option whether or not it matched; an unknown first
                // option therefore yields no pair, and later ones are not tried.
                break;
            }
            break;
        }
    }
    return pairs;
}

} // namespace

CPrintTicketSide::CPrintTicketSide(ComOwner<IPrintOemPrintTicketProvider> provider,
                                   std::shared_ptr<CPrintCore> core,
                                   ComOwner<IPrintCoreHelper> helper)
    : m_provider(std::move(provider)), m_core(std::move(core)), m_helper(std::move(helper))
{}

CPrintTicketSide::~CPrintTicketSide() = default;

// Returns the result unchanged so that a provider call can be wrapped in place. A successful bind
// is logged as "BindPrinter 1 -> 0x00000000".
HRESULT CPrintTicketSide::Record(std::string call, HRESULT result)
{
    m_calls.push_back(std::move(call) + " -> " + Hex(result));
    return result;
}

// Runs the provider's start sequence: versions, bind, helper, default namespace. A null return
// destroys the half-built object along with its call log, so error is all the caller keeps.
std::unique_ptr<CPrintTicketSide>
CPrintTicketSide::Bind(ComOwner<IPrintOemPrintTicketProvider> provider,
                       std::shared_ptr<CPrintCore> core, HANDLE printer, std::string& error)
{
    if (!provider || !core) {
        error = "no provider or no core";
        return nullptr;
    }
    // The helper must be fetched before core is moved into the new object.
    auto helper = core->Helper(nullptr, 0);
    std::unique_ptr<CPrintTicketSide> side(
        new CPrintTicketSide(std::move(provider), std::move(core), std::move(helper)));
    IPrintOemPrintTicketProvider& p = *side->m_provider;

    INT* versions = nullptr;
    INT versionCount = 0;
    HRESULT hr = side->Record("GetSupportedVersions",
                              p.GetSupportedVersions(printer, &versions, &versionCount));
    bool speaksOne = false;
    if (SUCCEEDED(hr) && versions != nullptr)
        for (INT i = 0; i < versionCount && i < kMaxVersions; ++i)
            speaksOne = speaksOne || versions[i] == 1;
    // Freed whatever the call returned; the pointer starts as null, which CoTaskMemFree ignores.
    CoTaskMemFree(versions);
    if (!speaksOne) {
        error = "the provider does not speak version 1";
        return nullptr;
    }

    DWORD options = 0;
    INT namespaceCount = 0;
    BSTR* namespaces = nullptr;
    hr = side->Record("BindPrinter 1",
                      p.BindPrinter(printer, 1, &options, &namespaceCount, &namespaces));
    if (namespaces != nullptr) {
        // The count is the provider's; the array is read no further than it and the bound.
        for (INT i = 0; i < namespaceCount && i < kMaxNamespaces; ++i) {
            // The first namespace is a provisional choice, taken when the bind succeeded; the
            // default namespace queried below may replace it.
            if (i == 0 && SUCCEEDED(hr) && namespaces[i] != nullptr)
                side->m_namespace.assign(namespaces[i], SysStringLen(namespaces[i]));
            // Each string is freed on its own and the array afterwards, also when BindPrinter
            // failed but still handed them out.
            SysFreeString(namespaces[i]);
        }
        CoTaskMemFree(namespaces);
    }
    if (FAILED(hr)) {
        error = "BindPrinter failed with " + Hex(hr);
        return nullptr;
    }

    hr = side->Record("PublishPrintTicketHelperInterface",
                      p.PublishPrintTicketHelperInterface(side->m_helper.get()));
    if (FAILED(hr)) {
        error = "PublishPrintTicketHelperInterface failed with " + Hex(hr);
        return nullptr;
    }

    BSTR preferred = nullptr;
    hr = side->Record("QueryDeviceDefaultNamespace", p.QueryDeviceDefaultNamespace(&preferred));
    // A failure here does not end the bind. With namespaces A and B from BindPrinter, a default of
    // B selects B, while a failing query leaves A.
    if (SUCCEEDED(hr) && preferred != nullptr)
        side->m_namespace.assign(preferred, SysStringLen(preferred));
    SysFreeString(preferred);
    // A NUL inside would cut the namespace where the document is written.
    if (side->m_namespace.empty() || side->m_namespace.size() > kMaxNamespaceUnits ||
        side->m_namespace.find(u'\0') != std::u16string::npos) {
        error = "the provider gives no private namespace of 1 to 9999 characters";
        return nullptr;
    }
    return side;
}

// Builds the core's share of the ticket as plain text, before the provider has seen it. The three
// conversions differ in what follows: DevmodeToTicket and Capabilities start from this text,
// TicketToDevmode does not.
CTicketAnswer CPrintTicketSide::TicketOf(const DEVMODEW* devmode, DWORD size) const
{
    CTicketAnswer answer;
    const auto& state = m_core->State();
    const auto selections = state.Read(devmode, size);
    if (!selections) {
        answer.result = E_INVALIDARG;
        answer.error = "the DEVMODE holds no block of the core";
        return answer;
    }
    answer.xml = Utf8ToUtf16(Document(state.Description(), *selections, m_namespace, false));
    return answer;
}

CTicketAnswer CPrintTicketSide::DevmodeToTicket(DEVMODEW* devmode, DWORD size)
{
    CTicketAnswer answer = TicketOf(devmode, size);
    const auto parts = PartsOf(devmode, size, m_core->BlockSize());
    // Either failure ends as E_INVALIDARG, but a message already set by TicketOf is kept because
    // it names the earlier cause.
    if (FAILED(answer.result) || !parts) {
        answer.result = E_INVALIDARG;
        answer.error =
            answer.error.empty() ? "the DEVMODE is shorter than its sizes" : answer.error;
        return answer;
    }
    auto doc = Load(answer.xml, answer.error);
    if (!doc) {
        answer.result = E_FAIL;
        return answer;
    }
    // The provider edits the loaded document in place, so the text is read back from the DOM
    // afterwards, even when the provider reports failure.
    answer.result = Record("ConvertDevModeToPrintTicket",
                           m_provider->ConvertDevModeToPrintTicket(
                               size, devmode, parts->privateSize, parts->privatePart, doc.get()));
    answer.xml = XmlOf(doc.get());
    return answer;
}

CTicketAnswer CPrintTicketSide::Capabilities(DEVMODEW* devmode, DWORD size)
{
    CTicketAnswer answer = TicketOf(devmode, size);
    if (FAILED(answer.result))
        return answer;
    const auto& state = m_core->State();
    auto ticket = Load(answer.xml, answer.error);
    // The second document is loaded once the first has succeeded, which keeps the first refusal's
    // reason in error. Dereferencing Read relies on TicketOf having just read the same DEVMODE
    // successfully.
    auto capabilities =
        ticket ? Load(Utf8ToUtf16(Document(state.Description(), *state.Read(devmode, size),
                                           m_namespace, true)),
                      answer.error)
               : nullptr;
    if (!capabilities) {
        answer.result = E_FAIL;
        return answer;
    }
    // The ticket goes in as context and the capabilities document is the one returned.
    answer.result = Record("CompletePrintCapabilities",
                           m_provider->CompletePrintCapabilities(ticket.get(), capabilities.get()));
    answer.xml = XmlOf(capabilities.get());
    return answer;
}

CTicketAnswer CPrintTicketSide::TicketToDevmode(std::u16string_view ticket, DEVMODEW* devmode,
                                                DWORD size)
{
    CTicketAnswer answer;
    const auto parts = PartsOf(devmode, size, m_core->BlockSize());
    // Both checks come before the first write, so a DEVMODE refused here is left as it was.
    if (!parts || !m_core->State().Read(devmode, size)) {
        answer.result = E_INVALIDARG;
        answer.error = "the DEVMODE holds no block of the core";
        return answer;
    }
    auto doc = Load(ticket, answer.error);
    if (!doc) {
        answer.result = E_FAIL;
        return answer;
    }
    // Reads the DOM's serialisation instead of the caller's text, so libxml2 sees what the DOM
    // accepted.
    const auto pairs = PairsOf(XmlOf(doc.get()), m_core->State().Description(), m_namespace);
    if (!pairs.empty()) {
        std::vector<PRINT_FEATURE_OPTION> list;
        // The list borrows the characters of the strings in pairs, which must stay alive and
        // unchanged until SetOptions returns.
        for (const auto& [feature, option] : pairs)
            list.push_back({feature.c_str(), option.c_str()});
        DWORD written = 0;
        DWORD result = 0;
        // The core's options go in before the provider converts its private part, so the provider
        // receives a DEVMODE that already holds them. A failure returns without calling the
        // provider. When no pair was found, this step is skipped and the provider still runs.
        const HRESULT hr = m_helper->SetOptions(devmode, size, TRUE, list.data(),
                                                static_cast<DWORD>(list.size()), &written, &result);
        if (FAILED(hr)) {
            answer.result = hr;
            answer.error = "the ticket's options were not taken";
            return answer;
        }
    }
    answer.result = Record("ConvertPrintTicketToDevMode",
                           m_provider->ConvertPrintTicketToDevMode(
                               doc.get(), size, devmode, parts->privateSize, parts->privatePart));
    answer.xml = XmlOf(doc.get());
    return answer;
}

// Needs no DEVMODE and leaves the core out: the ticket is loaded, judged by the provider, and
// returned as the document stands after that call.
CTicketAnswer CPrintTicketSide::Validate(std::u16string_view ticket)
{
    CTicketAnswer answer;
    auto doc = Load(ticket, answer.error);
    if (!doc) {
        answer.result = E_FAIL;
        return answer;
    }
    answer.result = Record("ValidatePrintTicket", m_provider->ValidatePrintTicket(doc.get()));
    answer.xml = XmlOf(doc.get());
    return answer;
}

} // namespace QvEmu
