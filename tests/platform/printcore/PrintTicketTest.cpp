// The core's print-ticket side driving a probe provider that edits tickets as a plug-in does:
// through the core helper's namespace manager, getElementsByTagName and removeChild.
#include "platform/emu/EmuPrintTicket.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/ComObject.h"
#include "platform/kernel/internal/Machine.h"

namespace {

using QvEmu::CPrintCore;
using QvEmu::CPrintTicketSide;
using QvEmu::EPrintCoreKind;
using QvPlatform::CComOwner;
using QvPlatform::Utf16ToUtf8;

// BindPrinter and QueryDeviceDefaultNamespace both hand this URI to the core, RemoveBoth looks its
// prefix up, and the hand-written ticket declares it. They must agree, since a private feature is
// matched through the prefix bound to exactly this text.
constexpr std::u16string_view kPrivate =
    u"http://schemas.probe.example/printing/2005/08/printticket";

// The tests lean on the default options here: PORTRAIT, NONE, False and Off are what the default
// DEVMODE's ticket is expected to name. Staple and IsSetByPrintTicket turn up in the ticket as
// private features, Orientation and Duplex under print-schema keywords.
constexpr std::string_view kGpd =
    "*GPDSpecVersion: \"1.0\"\r\n"
    "*Feature: Orientation\r\n{\r\n*DefaultOption: PORTRAIT\r\n"
    "*Option: PORTRAIT\r\n{\r\n}\r\n*Option: LANDSCAPE_CC90\r\n{\r\n}\r\n}\r\n"
    "*Feature: Duplex\r\n{\r\n*DefaultOption: NONE\r\n"
    "*Option: NONE\r\n{\r\n}\r\n*Option: VERTICAL\r\n{\r\n}\r\n}\r\n"
    "*Feature: IsSetByPrintTicket\r\n{\r\n*DefaultOption: False\r\n"
    "*Option: False\r\n{\r\n}\r\n*Option: True\r\n{\r\n}\r\n}\r\n"
    "*Feature: Staple\r\n{\r\n*DefaultOption: Off\r\n"
    "*Option: Off\r\n{\r\n}\r\n*Option: On\r\n{\r\n}\r\n}\r\n";

// Unlike kGpd this description has no IsSetByPrintTicket feature, so the probe's mark has nothing
// to set under the PostScript core.
constexpr std::string_view kPpd = "*PPD-Adobe: \"4.3\"\r\n"
                                  "*OpenUI *Duplex/Duplex: PickOne\r\n*DefaultDuplex: None\r\n"
                                  "*Duplex None: \"\"\r\n*Duplex DuplexNoTumble: \"\"\r\n"
                                  "*CloseUI: *Duplex\r\n";

// Gives null when the object refuses the interface, so callers test the owner rather than an
// HRESULT. The compiler cannot check that iid belongs to T; a mismatched pair would cast the
// pointer to the wrong interface.
template <class T>
CComOwner<T> Ask(IUnknown* object, REFIID iid)
{
    void* answer = nullptr;
    return SUCCEEDED(object->QueryInterface(iid, &answer)) ? CComOwner<T>(static_cast<T*>(answer))
                                                           : nullptr;
}

// A probe provider: binds with one private namespace, marks a DEVMODE read from a ticket, and
// takes the N-up feature and its own "JobIsSetByPrintTicket" out of the root of each ticket and
// capabilities document the Unidrv core makes.
class CProbeProvider final : public QvPlatform::CUnknownImpl<IPrintOemPrintTicketProvider,
                                                             IID_IPrintOemPrintTicketProvider>
{
public:
    // The array comes from CoTaskMemAlloc because the caller has to free it, as COM does with
    // memory returned through an out parameter. Version 1 is the one BindPrinter accepts, so the
    // two must change together.
    HRESULT STDMETHODCALLTYPE GetSupportedVersions(HANDLE, INT* ppVersions[],
                                                   INT* cVersions) override
    {
        *ppVersions = static_cast<INT*>(CoTaskMemAlloc(sizeof(INT)));
        **ppVersions = 1;
        *cVersions = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE BindPrinter(HANDLE, INT version, DWORD* pOptions, INT* cNamespaces,
                                          BSTR** ppNamespaces) override
    {
        *ppNamespaces = nullptr;
        *cNamespaces = 0;
        // The namespace outputs are cleared before this check, so a refused version leaves a null
        // list and a count of 0 for the caller. *pOptions is written only once the version is
        // accepted.
        if (version != 1)
            return E_VERSION_NOT_SUPPORTED;
        *pOptions = 0;
        *ppNamespaces = static_cast<BSTR*>(CoTaskMemAlloc(sizeof(BSTR)));
        (*ppNamespaces)[0] = SysAllocStringLen(kPrivate.data(), static_cast<UINT>(kPrivate.size()));
        *cNamespaces = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PublishPrintTicketHelperInterface(IUnknown* pHelper) override
    {
        // Unidrv is tried first and PostScript only after a refusal, so at most one of m_uni and
        // m_ps gets set here. The later calls use a set m_uni as their sign that the Unidrv core
        // is the host.
        m_uni = Ask<IPrintCoreHelperUni>(pHelper, IID_IPrintCoreHelperUni);
        if (m_uni)
            return S_OK;
        // A helper that answers neither id fails the publishing step, and Helper() would then
        // return null.
        m_ps = Ask<IPrintCoreHelperPS>(pHelper, IID_IPrintCoreHelperPS);
        return m_ps ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE QueryDeviceDefaultNamespace(BSTR* pbstrNamespaceUri) override
    {
        *pbstrNamespaceUri = SysAllocStringLen(kPrivate.data(), static_cast<UINT>(kPrivate.size()));
        return S_OK;
    }
    // The ticket itself is not read here. The provider only adds its mark to the DEVMODE through
    // the core's helper, and the mark is what the test looks for next to the options taken from
    // the ticket.
    HRESULT STDMETHODCALLTYPE ConvertPrintTicketToDevMode(IXMLDOMDocument2*, ULONG cbDevmode,
                                                          PDEVMODEW pDevmode, ULONG cbPrivate,
                                                          PVOID pPrivate) override
    {
        if (cbDevmode == 0 || pDevmode == nullptr || cbPrivate == 0 || pPrivate == nullptr)
            return E_INVALIDARG;
        IPrintCoreHelper* helper = Helper();
        // Without a published helper there is no way to set the mark, and the conversion still
        // succeeds.
        if (helper == nullptr)
            return S_OK;
        const PRINT_FEATURE_OPTION pair{"IsSetByPrintTicket", "True"};
        DWORD written = 0;
        DWORD result = 0;
        (void)helper->SetOptions(pDevmode, cbDevmode, TRUE, &pair, 1, &written, &result);
        // The outcome of SetOptions is dropped, so a description without the IsSetByPrintTicket
        // feature does not turn the conversion into a failure.
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ConvertDevModeToPrintTicket(ULONG cbDevmode, PDEVMODEW pDevmode,
                                                          ULONG cbPrivate, PVOID pPrivate,
                                                          IXMLDOMDocument2* pPrintTicket) override
    {
        if (cbDevmode == 0 || pDevmode == nullptr || cbPrivate == 0 || pPrivate == nullptr ||
            pPrintTicket == nullptr)
            return E_INVALIDARG;
        // The PostScript core's ticket goes back unedited, which is why its N-up feature survives
        // in PostScriptTicketsKeepBoth.
        if (!m_uni)
            return S_OK;
        RemoveBoth(pPrintTicket);
        return S_OK;
    }
    // Only the capabilities document is checked and edited; the ticket that comes with it is left
    // unnamed and may be null as far as this method goes.
    HRESULT STDMETHODCALLTYPE CompletePrintCapabilities(IXMLDOMDocument2*,
                                                        IXMLDOMDocument2* pCapabilities) override
    {
        if (pCapabilities == nullptr)
            return E_INVALIDARG;
        if (m_uni)
            RemoveBoth(pCapabilities);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ExpandIntentOptions(IXMLDOMDocument2*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ValidatePrintTicket(IXMLDOMDocument2* ticket) override
    {
        // S_NO_CONFLICT is a success code distinct from S_OK, and the test compares Validate's
        // result with it exactly.
        return ticket == nullptr ? E_INVALIDARG : S_NO_CONFLICT;
    }

    // What the removals found, for the tests: one line per step that failed.
    std::vector<std::string> trouble;

private:
    // Both helper interfaces are used through their common base here. The result is null until
    // PublishPrintTicketHelperInterface has succeeded.
    IPrintCoreHelper* Helper() const
    {
        return m_uni ? static_cast<IPrintCoreHelper*>(m_uni.get()) : m_ps.get();
    }

    // Works on the root's own declarations, because the prefix of a namespace is chosen by whoever
    // wrote the document. Failures go to trouble and not to the caller: the conversion answers
    // S_OK either way, so the tests must look at that list.
    void RemoveBoth(IXMLDOMDocument2* doc)
    {
        IXMLDOMElement* rootPointer = nullptr;
        if (doc->get_documentElement(&rootPointer) != S_OK) {
            trouble.push_back("no root");
            return;
        }
        CComOwner<IXMLDOMElement> root(rootPointer);
        void* made = nullptr;
        // The manager is asked of the core's helper and not of CoCreateInstance, so this also
        // exercises the helper's object creation. Helper() is not null here, since both callers
        // check m_uni first.
        if (FAILED(Helper()->CreateInstanceOfMSXMLObject(CLSID_MXNamespaceManager60, nullptr,
                                                         CLSCTX_INPROC_SERVER,
                                                         IID_IMXNamespaceManager, &made))) {
            trouble.push_back("no namespace manager");
            return;
        }
        CComOwner<IMXNamespaceManager> manager(static_cast<IMXNamespaceManager*>(made));
        // This loads the root's namespace declarations into the manager. It has to come before
        // Remove, whose getPrefix calls would otherwise find no prefix for either URI.
        manager->pushNodeContext(root.get(), VARIANT_TRUE);
        Remove(root.get(), manager.get(), kPrintSchemaKeywordsUri,
               u"JobNUpAllDocumentsContiguously");
        Remove(root.get(), manager.get(), kPrivate, u"JobIsSetByPrintTicket");
    }

    // Turns a URI and a local name into the text the document uses. With xmlns:ns0000 bound to
    // kPrivate, JobIsSetByPrintTicket becomes ns0000:JobIsSetByPrintTicket; under an empty prefix
    // the local name stands alone. An undeclared URI gives nullopt.
    std::optional<std::u16string> Qualified(IMXNamespaceManager* manager, std::u16string_view uri,
                                            std::u16string_view local)
    {
        const std::u16string text(uri);
        INT units = 0;
        // The first call passes no buffer and only learns the prefix's length, which sizes the
        // string for the second call.
        if (manager->getPrefix(text.c_str(), 0, nullptr, &units) != S_OK)
            return std::nullopt;
        std::u16string prefix(static_cast<size_t>(units), u'\0');
        if (manager->getPrefix(text.c_str(), 0, prefix.data(), &units) != S_OK)
            return std::nullopt;
        // Cuts the string to the count the second call reported, so no unused zero units end up
        // between the prefix and the colon.
        prefix.resize(static_cast<size_t>(units));
        return prefix.empty() ? std::u16string(local) : prefix + u":" + std::u16string(local);
    }

    // Compares the name attribute as plain text with the qualified name, which works only because
    // both use the document's own prefixes. A feature that is simply not there is no trouble: the
    // loop runs out and nothing is recorded.
    void Remove(IXMLDOMElement* root, IMXNamespaceManager* manager, std::u16string_view uri,
                std::u16string_view local)
    {
        const auto name = Qualified(manager, uri, local);
        const auto tag = Qualified(manager, kPrintSchemaFrameworkUri, u"Feature");
        // Both prefixes are needed: one for the value of the name attribute, the other for the
        // Feature tag the search goes by.
        if (!name || !tag) {
            trouble.push_back("undeclared namespace for " + Utf16ToUtf8(local));
            return;
        }
        BSTR tagText = SysAllocString(tag->c_str());
        IXMLDOMNodeList* list = nullptr;
        root->getElementsByTagName(tagText, &list);
        SysFreeString(tagText);
        CComOwner<IXMLDOMNodeList> features(list);
        BSTR attribute = SysAllocString(u"name");
        IXMLDOMNode* node = nullptr;
        // nextNode answers something other than S_OK at the end of the list, which ends the loop.
        // Each node it hands out goes into an owner, so leaving by break releases it too.
        while (features && features->nextNode(&node) == S_OK) {
            CComOwner<IXMLDOMNode> owned(node);
            auto element = Ask<IXMLDOMElement>(node, IID_IXMLDOMElement);
            VARIANT value;
            VariantInit(&value);
            // The order of the tests matters: bstrVal is read only after getAttribute answered
            // S_OK, and the comparison is finished before VariantClear frees the string it looks
            // at.
            const bool match = element && element->getAttribute(attribute, &value) == S_OK &&
                               std::u16string_view(value.bstrVal) == *name;
            VariantClear(&value);
            if (match) {
                // getElementsByTagName finds descendants at any depth, but removeChild takes only
                // a direct child. A feature nested deeper is therefore reported as trouble and
                // stays.
                if (root->removeChild(node, nullptr) != S_OK)
                    trouble.push_back("not the root's child: " + Utf16ToUtf8(local));
                // Stopping at the first match also means the list is not walked on after the tree
                // beneath it has changed.
                break;
            }
        }
        SysFreeString(attribute);
    }

    // m_uni doubles as the flag that the Unidrv core is the host, so it must stay empty under
    // PostScript.
    CComOwner<IPrintCoreHelperUni> m_uni;
    CComOwner<IPrintCoreHelperPS> m_ps;
};

struct CTicketFixture
{
    // The checks here are EXPECT and not ASSERT, because ASSERT returns from the function and
    // cannot be used in a constructor. Tests that need the side check it themselves.
    explicit CTicketFixture(EPrintCoreKind kind = EPrintCoreKind::Unidrv)
    {
        std::string error;
        core = CPrintCore::FromText(kind, kind == EPrintCoreKind::Unidrv ? kGpd : kPpd, error);
        EXPECT_TRUE(core) << error;
        devmode = core->DefaultDevmode(16);
        probe = new CProbeProvider();
        // This extra reference belongs to the fixture. It keeps the probe alive for reading its
        // trouble list, whatever the side does with the reference passed to it.
        probe->AddRef();
        // The probe leaves its HANDLE parameters unnamed, so the value 1 plays no part in its
        // answers.
        side = CPrintTicketSide::Bind(CComOwner<IPrintOemPrintTicketProvider>(probe), core,
                                      reinterpret_cast<HANDLE>(1), error);
        EXPECT_TRUE(side) << error;
    }
    ~CTicketFixture()
    {
        // The side goes first, while the fixture's own reference still holds the probe; only then
        // is that reference given up.
        side.reset();
        probe->Release();
    }
    DEVMODEW* Devmode() { return reinterpret_cast<DEVMODEW*>(devmode.data()); }
    DWORD Size() const { return static_cast<DWORD>(devmode.size()); }
    std::string Option(const char* feature)
    {
        PCSTR option = nullptr;
        auto helper = core->Helper(Devmode(), Size());
        return helper->GetOption(nullptr, 0, feature, &option) == S_OK ? option : "<none>";
    }

    std::shared_ptr<CPrintCore> core;
    std::vector<BYTE> devmode;
    CProbeProvider* probe = nullptr;
    std::unique_ptr<CPrintTicketSide> side;
};

bool Has(const std::u16string& xml, std::string_view text)
{
    return Utf16ToUtf8(xml).find(text) != std::string::npos;
}

TEST(PrintTicketTest, BindsWithTheProvidersNamespace)
{
    CTicketFixture f;
    ASSERT_TRUE(f.side);
    EXPECT_EQ(f.side->PrivateNamespace(), kPrivate);
    // The whole list is compared, so an added, dropped or reordered call during binding fails the
    // test.
    EXPECT_EQ(f.side->Calls(), (std::vector<std::string>{
                                   "GetSupportedVersions -> 0x00000000",
                                   "BindPrinter 1 -> 0x00000000",
                                   "PublishPrintTicketHelperInterface -> 0x00000000",
                                   "QueryDeviceDefaultNamespace -> 0x00000000",
                               }));
}

TEST(PrintTicketTest, TicketOfTheDevmodeNamesItsFeatures)
{
    CTicketFixture f;
    // TicketOf shows the ticket before the provider edits it: the N-up and IsSetByPrintTicket
    // features expected below are the very ones DevmodeToTicket loses.
    const auto ticket = f.side->TicketOf(f.Devmode(), f.Size());
    ASSERT_EQ(ticket.result, S_OK) << ticket.error;
    const struct
    {
        std::string_view text;
    } expected[] = {
        {R"(<psf:Feature name="psk:PageOrientation"><psf:Option name="psk:Portrait"/>)"},
        {R"(<psf:Feature name="psk:JobDuplexAllDocumentsContiguously"><psf:Option name="psk:OneSided"/>)"},
        {R"(<psf:Feature name="ns0000:JobIsSetByPrintTicket"><psf:Option name="ns0000:False"/>)"},
        {R"(<psf:Feature name="ns0000:JobStaple"><psf:Option name="ns0000:Off"/>)"},
        {R"(<psf:Feature name="psk:JobNUpAllDocumentsContiguously">)"},
        {R"(xmlns:ns0000="http://schemas.probe.example/printing/2005/08/printticket")"},
    };
    for (const auto& e : expected)
        EXPECT_TRUE(Has(ticket.xml, e.text)) << e.text << "\n" << Utf16ToUtf8(ticket.xml);
    EXPECT_FALSE(Has(ticket.xml, "MetafileSpooling"));
}

TEST(PrintTicketTest, UnidrvTicketsAndCapabilitiesLoseTheTwoFeatures)
{
    CTicketFixture f;
    const auto ticket = f.side->DevmodeToTicket(f.Devmode(), f.Size());
    ASSERT_EQ(ticket.result, S_OK) << ticket.error;
    EXPECT_FALSE(Has(ticket.xml, "JobNUpAllDocumentsContiguously"));
    EXPECT_FALSE(Has(ticket.xml, "JobIsSetByPrintTicket"));
    // The other private feature must stay, which shows that the removal goes by the full name and
    // not by the namespace.
    EXPECT_TRUE(Has(ticket.xml, "ns0000:JobStaple"));

    const auto capabilities = f.side->Capabilities(f.Devmode(), f.Size());
    ASSERT_EQ(capabilities.result, S_OK) << capabilities.error;
    EXPECT_TRUE(Has(capabilities.xml, "<psf:PrintCapabilities"));
    EXPECT_FALSE(Has(capabilities.xml, "JobIsSetByPrintTicket"));
    EXPECT_TRUE(
        Has(capabilities.xml,
            R"(<psf:Option name="psk:OneSided"/><psf:Option name="psk:TwoSidedLongEdge"/>)"));
    // A removal that failed still returned S_OK to the core, so this list is where a missing root,
    // manager or prefix would show.
    EXPECT_TRUE(f.probe->trouble.empty());
}

TEST(PrintTicketTest, PostScriptTicketsKeepBoth)
{
    CTicketFixture f(EPrintCoreKind::PostScript);
    ASSERT_TRUE(f.side);
    const auto ticket = f.side->DevmodeToTicket(f.Devmode(), f.Size());
    ASSERT_EQ(ticket.result, S_OK) << ticket.error;
    EXPECT_TRUE(Has(ticket.xml, "psk:JobNUpAllDocumentsContiguously"));
}

TEST(PrintTicketTest, TicketReadIntoTheDevmodeSetsItsOptionsAndTheMark)
{
    CTicketFixture f;
    // The prefixes p, k and mine differ from the psf, psk and ns0000 the core writes, so the
    // reading can succeed only by namespace URI.
    const std::u16string ticket =
        u"<p:PrintTicket xmlns:p=\"" + std::u16string(kPrintSchemaFrameworkUri) + u"\" xmlns:k=\"" +
        std::u16string(kPrintSchemaKeywordsUri) + u"\" xmlns:mine=\"" + std::u16string(kPrivate) +
        u"\">"
        u"<p:Feature name=\"k:JobDuplexAllDocumentsContiguously\"><p:Option "
        u"name=\"k:TwoSidedLongEdge\"/></p:Feature>"
        u"<p:Feature name=\"mine:JobStaple\"><p:Option name=\"mine:On\"/></p:Feature>"
        u"<p:Feature name=\"k:PageOrientation\"><p:Option name=\"k:Unheard\"/></p:Feature>"
        u"</p:PrintTicket>";
    const auto answer = f.side->TicketToDevmode(ticket, f.Devmode(), f.Size());
    ASSERT_EQ(answer.result, S_OK) << answer.error;
    EXPECT_EQ(f.Option("Duplex"), "VERTICAL");
    EXPECT_EQ(f.Option("Staple"), "On");
    EXPECT_EQ(f.Option("Orientation"), "PORTRAIT");    // an option the core does not name
    EXPECT_EQ(f.Option("IsSetByPrintTicket"), "True"); // the provider's mark

    EXPECT_EQ(f.side->Validate(ticket).result, S_NO_CONFLICT);
}

TEST(PrintTicketTest, RefusedTicketsAndShortDevmodesNeverReachTheProvider)
{
    CTicketFixture f;
    // The binding calls are already in the list, so the count is taken first and compared at the
    // end.
    const size_t calls = f.side->Calls().size();
    const auto refused = f.side->TicketToDevmode(u"<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",
                                                 f.Devmode(), f.Size());
    EXPECT_EQ(refused.result, E_FAIL);
    EXPECT_NE(refused.error.find("document type declaration"), std::string::npos) << refused.error;
    // One byte less than the DEVMODE needs is enough for the refusal, and it comes before the
    // provider is called.
    const auto shortDevmode = f.side->DevmodeToTicket(f.Devmode(), f.Size() - 1);
    EXPECT_EQ(shortDevmode.result, E_INVALIDARG);
    EXPECT_EQ(f.side->Calls().size(), calls);
}

TEST(PrintTicketTest, KeywordRowsAreSorted)
{
    // Strictly less, so a repeated feature fails as well as one out of order. The loop starts at 1
    // because each row is compared with the one before it.
    for (size_t i = 1; i < std::size(QvEmu::kTicketKeywordRows); ++i)
        EXPECT_LT(QvEmu::kTicketKeywordRows[i - 1].feature, QvEmu::kTicketKeywordRows[i].feature)
            << QvEmu::kTicketKeywordRows[i].feature;
}

} // namespace
