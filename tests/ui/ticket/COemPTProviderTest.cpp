// The print-ticket provider under the machine's Unidrv and PostScript cores, and its document
// helper on tickets written by hand: features at the root, nested, under undeclared prefixes.
#include "ui/ticket/COemPTProvider.h"
#include "ui/ticket/TicketProviderFactory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/util/TextConvert.h"
#include "platform/WinCom.h"
#include "platform/WinOleAuto.h"
#include "platform/emu/EmuMsXml.h"
#include "platform/emu/EmuPrintTicket.h"
#include "ui/ticket/CPrintSchemaDom.h"

namespace {

using namespace Qvpf;
using QvEmu::CPrintCore;
using QvEmu::CPrintTicketSide;
using QvEmu::EPrintCoreKind;

// Describes a Unidrv printer with three features of two options each. Duplex comes out under the
// standard psk prefix, while Staple and IsSetByPrintTicket come out under the private namespace.
// Staple is the private feature that has to survive when the mark is removed, and the mark's
// default of False lets a test see it turn True.
constexpr std::string_view kGpd = "*GPDSpecVersion: \"1.0\"\r\n"
                                  "*Feature: Duplex\r\n{\r\n*DefaultOption: NONE\r\n"
                                  "*Option: NONE\r\n{\r\n}\r\n*Option: VERTICAL\r\n{\r\n}\r\n}\r\n"
                                  "*Feature: IsSetByPrintTicket\r\n{\r\n*DefaultOption: False\r\n"
                                  "*Option: False\r\n{\r\n}\r\n*Option: True\r\n{\r\n}\r\n}\r\n"
                                  "*Feature: Staple\r\n{\r\n*DefaultOption: Off\r\n"
                                  "*Option: Off\r\n{\r\n}\r\n*Option: On\r\n{\r\n}\r\n}\r\n";

// The PostScript counterpart, with the same Duplex and mark features but no Staple, so the Staple
// checks are made under Unidrv only.
constexpr std::string_view kPpd = "*PPD-Adobe: \"4.3\"\r\n"
                                  "*OpenUI *Duplex/Duplex: PickOne\r\n*DefaultDuplex: None\r\n"
                                  "*Duplex None: \"\"\r\n*Duplex DuplexNoTumble: \"\"\r\n"
                                  "*CloseUI: *Duplex\r\n"
                                  "*OpenUI *IsSetByPrintTicket/Mark: PickOne\r\n"
                                  "*DefaultIsSetByPrintTicket: False\r\n"
                                  "*IsSetByPrintTicket False: \"\"\r\n"
                                  "*IsSetByPrintTicket True: \"\"\r\n"
                                  "*CloseUI: *IsSetByPrintTicket\r\n";

// The module side of the class factory: the provider for every id.
struct CTestModule
{
    // The factory template takes its live-object token from the module type. Nothing is unloaded
    // here, so an empty one that counts nothing will do; LockServer is empty for the same reason.
    struct CObjectToken
    {
    };
    static HRESULT CreateInstance(REFIID riid, void** object)
    {
        return CreateTicketProvider(riid, object);
    }
    static void LockServer(bool) {}
};

// Makes a provider by way of a class factory, as a COM client would, instead of calling
// CreateTicketProvider directly. The factory is released on return and the provider lives on with
// the caller's reference.
CComOwner<IPrintOemPrintTicketProvider> NewProvider()
{
    void* factory = nullptr;
    EXPECT_EQ((CClassFactory<CTestModule>::Serve(IID_IClassFactory, &factory)),
              S_OK);
    CComOwner<IClassFactory> owner(static_cast<IClassFactory*>(factory));
    void* made = nullptr;
    EXPECT_EQ(owner->CreateInstance(nullptr, IID_IPrintOemPrintTicketProvider, &made), S_OK);
    return CComOwner<IPrintOemPrintTicketProvider>(
        static_cast<IPrintOemPrintTicketProvider*>(made));
}

// A plain text search, not a look at the XML tree. A text with a prefix checks the prefix too; one
// without, such as JobIsSetByPrintTicket, matches under whatever prefix the ticket uses.
bool Has(const std::u16string& xml, std::string_view text)
{
    return WideToUtf8(xml).find(text) != std::string::npos;
}

// One core and its default DEVMODE, the provider bound to it as the core binds it.
struct CBoundProvider
{
    // A constructor cannot use the ASSERT macros, as they return a value-less statement from a
    // function, so a failed bind is only recorded here and each test asserts on side before it
    // goes on.
    explicit CBoundProvider(EPrintCoreKind kind)
    {
        std::string error;
        core = CPrintCore::FromText(kind, kind == EPrintCoreKind::Unidrv ? kGpd : kPpd, error);
        EXPECT_TRUE(core) << error;
        devmode = core->DefaultDevmode(16);
        // The handle is a mere non-null value, since the provider refuses to bind a null printer.
        side = CPrintTicketSide::Bind(NewProvider(), core, reinterpret_cast<HANDLE>(1), error);
        EXPECT_TRUE(side) << error;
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
    // Ticket reads write into this buffer in place, and Option looks at the same bytes afterwards.
    std::vector<BYTE> devmode;
    std::unique_ptr<CPrintTicketSide> side;
};

// Compares the core's own ticket with the one that passed through the provider: the two features
// must be there before and gone after, and their neighbours must stay.
TEST(COemPTProviderTest, UnidrvTicketsAndCapabilitiesLoseTheTwoFeatures)
{
    CBoundProvider f(EPrintCoreKind::Unidrv);
    ASSERT_TRUE(f.side);
    EXPECT_EQ(f.side->PrivateNamespace(), kPrivateTicketNamespace);
    // This ticket has not been through the provider. It proves that the core writes both features,
    // without which their absence below would prove nothing.
    const auto before = f.side->TicketOf(f.Devmode(), f.Size());
    ASSERT_TRUE(Has(before.xml, "psk:JobNUpAllDocumentsContiguously"));
    ASSERT_TRUE(Has(before.xml, "ns0000:JobIsSetByPrintTicket"));

    const auto ticket = f.side->DevmodeToTicket(f.Devmode(), f.Size());
    ASSERT_EQ(ticket.result, S_OK) << ticket.error;
    // Searched without a prefix, so the feature may not remain under another one either.
    EXPECT_FALSE(Has(ticket.xml, "JobNUpAllDocumentsContiguously"));
    EXPECT_FALSE(Has(ticket.xml, "JobIsSetByPrintTicket"));
    // One standard and one private feature stay, so the provider removes by name and not by
    // namespace.
    EXPECT_TRUE(Has(ticket.xml, "psk:JobDuplexAllDocumentsContiguously"));
    EXPECT_TRUE(Has(ticket.xml, "ns0000:JobStaple"));

    const auto capabilities = f.side->Capabilities(f.Devmode(), f.Size());
    ASSERT_EQ(capabilities.result, S_OK) << capabilities.error;
    // The checks for absent text would also pass on an empty answer; this one shows that a real
    // capabilities document came back.
    EXPECT_TRUE(Has(capabilities.xml, "<psf:PrintCapabilities"));
    EXPECT_FALSE(Has(capabilities.xml, "JobIsSetByPrintTicket"));
    EXPECT_FALSE(Has(capabilities.xml, "JobNUpAllDocumentsContiguously"));
    EXPECT_TRUE(Has(capabilities.xml, "ns0000:JobStaple"));
}

// The same provider bound to the PostScript core: the removals belong to Unidrv only, so both
// features come through.
TEST(COemPTProviderTest, PostScriptTicketsAndCapabilitiesKeepBoth)
{
    CBoundProvider f(EPrintCoreKind::PostScript);
    ASSERT_TRUE(f.side);
    const auto ticket = f.side->DevmodeToTicket(f.Devmode(), f.Size());
    ASSERT_EQ(ticket.result, S_OK) << ticket.error;
    EXPECT_TRUE(Has(ticket.xml, "psk:JobNUpAllDocumentsContiguously"));
    EXPECT_TRUE(Has(ticket.xml, "JobIsSetByPrintTicket"));
    const auto capabilities = f.side->Capabilities(f.Devmode(), f.Size());
    ASSERT_EQ(capabilities.result, S_OK) << capabilities.error;
    EXPECT_TRUE(Has(capabilities.xml, "psk:JobNUpAllDocumentsContiguously"));
}

// The provider sets the IsSetByPrintTicket option itself when a ticket is read into the DEVMODE,
// under both cores.
TEST(COemPTProviderTest, ATicketReadIntoTheDevmodeMarksIt)
{
    for (const EPrintCoreKind kind : {EPrintCoreKind::Unidrv, EPrintCoreKind::PostScript}) {
        SCOPED_TRACE(kind == EPrintCoreKind::Unidrv ? "Unidrv" : "PostScript");
        CBoundProvider f(kind);
        ASSERT_TRUE(f.side);
        // The mark has to start at False, or finding True after the read would prove nothing.
        ASSERT_EQ(f.Option("IsSetByPrintTicket"), "False");
        // A root without a single feature, so the mark cannot have come from the ticket. The
        // prefix p in place of psf shows that the namespace counts and not its prefix.
        const std::u16string ticket = u"<p:PrintTicket xmlns:p=\"" +
                                      std::u16string(kPrintSchemaFrameworkUri) +
                                      u"\" version=\"1\"/>";
        const auto answer = f.side->TicketToDevmode(ticket, f.Devmode(), f.Size());
        ASSERT_EQ(answer.result, S_OK) << answer.error;
        EXPECT_EQ(f.Option("IsSetByPrintTicket"), "True");
        EXPECT_EQ(f.side->Validate(ticket).result, S_NO_CONFLICT);
    }
}

// Calls the provider directly, first with no core helper, then with a foreign object and two real
// helpers, to fix its answers to bad arguments and the order in which it takes helpers.
TEST(COemPTProviderTest, MethodsCheckTheirArgumentsAndBindVersionOneOnly)
{
    auto provider = NewProvider();
    INT* versions = nullptr;
    INT count = 0;
    EXPECT_EQ(provider->GetSupportedVersions(nullptr, nullptr, &count), E_INVALIDARG);
    // The provider allocates the version array and the caller frees it with CoTaskMemFree.
    ASSERT_EQ(provider->GetSupportedVersions(nullptr, &versions, &count), S_OK);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(versions[0], 1);
    CoTaskMemFree(versions);

    const HANDLE printer = reinterpret_cast<HANDLE>(7);
    // The outputs start with values the provider would not give, so the zeros and nulls below must
    // have been written by it.
    DWORD options = 99;
    BSTR* namespaces = reinterpret_cast<BSTR*>(1);
    count = 5;
    // A refused version still clears the namespace list and its count, so a caller finds nothing
    // to free.
    EXPECT_EQ(provider->BindPrinter(printer, 2, &options, &count, &namespaces),
              E_VERSION_NOT_SUPPORTED);
    EXPECT_EQ(namespaces, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(provider->BindPrinter(nullptr, 1, &options, &count, &namespaces), E_INVALIDARG);
    EXPECT_EQ(provider->BindPrinter(printer, 1, nullptr, &count, &namespaces), E_INVALIDARG);
    ASSERT_EQ(provider->BindPrinter(printer, 1, &options, &count, &namespaces), S_OK);
    EXPECT_EQ(options, 0u);
    ASSERT_EQ(count, 1);
    // The namespace is a BSTR, so its length comes from SysStringLen and not from a search for the
    // end.
    EXPECT_EQ(std::u16string_view(namespaces[0], SysStringLen(namespaces[0])),
              kPrivateTicketNamespace);
    // Each string is freed before the array that holds its pointer; the other way round the
    // pointer would be read from freed memory.
    SysFreeString(namespaces[0]);
    CoTaskMemFree(namespaces);

    BSTR uri = nullptr;
    EXPECT_EQ(provider->QueryDeviceDefaultNamespace(nullptr), E_INVALIDARG);
    ASSERT_EQ(provider->QueryDeviceDefaultNamespace(&uri), S_OK);
    EXPECT_EQ(std::u16string_view(uri, SysStringLen(uri)), kPrivateTicketNamespace);
    SysFreeString(uri);

    // No helper yet: a ticket read changes nothing.
    std::vector<BYTE> devmode(300, 0x5A);
    // Every byte starts as 0x5A, so a single write by the provider would show in the comparison
    // with this copy.
    const std::vector<BYTE> copy = devmode;
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    auto* ticket = reinterpret_cast<IXMLDOMDocument2*>(devmode.data()); // never touched
    // The private part is the last 16 bytes of the 300: it starts at offset 284, and 284 + 16 =
    // 300.
    EXPECT_EQ(provider->ConvertPrintTicketToDevMode(ticket, 300, dm, 16, devmode.data() + 284),
              S_OK);
    EXPECT_EQ(devmode, copy);
    // From here each call spoils one argument, a size of zero or a null pointer, and leaves the
    // rest usable, so that argument alone must cause the refusal.
    EXPECT_EQ(provider->ConvertPrintTicketToDevMode(ticket, 0, dm, 16, devmode.data()),
              E_INVALIDARG);
    EXPECT_EQ(provider->ConvertPrintTicketToDevMode(nullptr, 300, dm, 16, devmode.data()),
              E_INVALIDARG);
    EXPECT_EQ(provider->ConvertDevModeToPrintTicket(300, dm, 16, devmode.data(), nullptr),
              E_INVALIDARG);
    EXPECT_EQ(provider->ConvertDevModeToPrintTicket(300, dm, 0, devmode.data(), ticket),
              E_INVALIDARG);
    EXPECT_EQ(provider->CompletePrintCapabilities(nullptr, nullptr), E_INVALIDARG);
    // Unlike its neighbours this method accepts null and answers success.
    EXPECT_EQ(provider->ExpandIntentOptions(nullptr), S_OK);
    EXPECT_EQ(provider->ValidatePrintTicket(nullptr), E_INVALIDARG);
    EXPECT_EQ(provider->ValidatePrintTicket(ticket), S_NO_CONFLICT);

    // Something that is no core helper is refused; the first helper given is kept.
    EXPECT_EQ(provider->PublishPrintTicketHelperInterface(nullptr), E_INVALIDARG);
    // The provider is a valid COM object but offers no core helper interface, so it is turned down
    // and the place stays free for a real helper.
    EXPECT_EQ(provider->PublishPrintTicketHelperInterface(provider.get()), E_FAIL);
    std::string error;
    auto ps = CPrintCore::FromText(EPrintCoreKind::PostScript, kPpd, error);
    auto uni = CPrintCore::FromText(EPrintCoreKind::Unidrv, kGpd, error);
    ASSERT_TRUE(ps && uni);
    // Helpers made over no DEVMODE; they are needed only for what they tell the provider about
    // their core.
    auto psHelper = ps->Helper(nullptr, 0);
    auto uniHelper = uni->Helper(nullptr, 0);
    EXPECT_EQ(provider->PublishPrintTicketHelperInterface(psHelper.get()), S_OK);
    // The second helper is answered with success and yet not taken. The call after it passes the
    // pointer that is no real document: the Unidrv removals would have to open it, so success
    // shows they were not tried.
    EXPECT_EQ(provider->PublishPrintTicketHelperInterface(uniHelper.get()), S_OK);
    // Still the PostScript one: the Unidrv removals are not made.
    EXPECT_EQ(provider->CompletePrintCapabilities(nullptr, ticket), S_OK);
}

// Hand-written tickets through the document helper over a Unidrv core's helper.
class CTicketDocument
{
public:
    // Loads the given XML into a DOM document next to a Unidrv helper, so a test can hand both to
    // a provider without a core writing the ticket. Empty text leaves the document without a root
    // element.
    explicit CTicketDocument(std::u16string_view xml)
    {
        std::string error;
        core = CPrintCore::FromText(EPrintCoreKind::Unidrv, kGpd, error);
        helper = core->Helper(nullptr, 0);
        void* made = nullptr;
        EXPECT_EQ(QvEmu::CreateMsXmlObject(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER,
                                           IID_IXMLDOMDocument2, &made),
                  S_OK);
        document.reset(static_cast<IXMLDOMDocument2*>(made));
        if (xml.empty())
            return; // a document without a root
        BSTR text = SysAllocStringLen(xml.data(), static_cast<UINT>(xml.size()));
        VARIANT_BOOL ok = VARIANT_FALSE;
        EXPECT_EQ(document->loadXML(text, &ok), S_OK);
        SysFreeString(text);
    }
    // Serialises the document as it stands now, so calls before and after a conversion differ by
    // what the provider changed. The BSTR is copied by its stored length and then freed.
    std::string Xml() const
    {
        BSTR xml = nullptr;
        EXPECT_EQ(document->get_xml(&xml), S_OK);
        std::u16string text(xml, SysStringLen(xml));
        SysFreeString(xml);
        return WideToUtf8(text);
    }

    // Members are destroyed in reverse order, so the document and the helper are released before
    // this reference to their core.
    std::shared_ptr<CPrintCore> core;
    CComOwner<IPrintCoreHelper> helper;
    CComOwner<IXMLDOMDocument2> document;
};

// Wraps a body in a PrintTicket root that declares psf and psk by itself. Further namespaces, such
// as the private one, are declared only if the caller passes them, which is how the tests below
// leave one out.
std::u16string Ticket(std::u16string_view declarations, std::u16string_view body)
{
    return u"<psf:PrintTicket xmlns:psf=\"" + std::u16string(kPrintSchemaFrameworkUri) +
           u"\" xmlns:psk=\"" + std::u16string(kPrintSchemaKeywordsUri) + u"\" " +
           std::u16string(declarations) + u">" + std::u16string(body) + u"</psf:PrintTicket>";
}

// Each case is a ticket and the features that must still be in it after the conversion. A feature
// goes only if it is a direct child of the root and its namespace is declared there; the prefix
// used is the one the root gives that namespace.
TEST(COemPTProviderTest, OnlyTheRootsOwnDeclaredFeaturesAreRemoved)
{
    const std::u16string mine = u"xmlns:qv=\"" + std::u16string(kPrivateTicketNamespace) + u"\"";
    const struct
    {
        const char* what;
        std::u16string ticket;
        // What the text must still contain afterwards: true means the feature was left in place.
        // In the case of the undeclared private namespace psk is still declared, so the first goes
        // (false) and the mark stays (true).
        bool nUpLeft, markLeft;
    } cases[] = {
        {"both at the root",
         Ticket(mine, u"<psf:Feature name=\"psk:JobNUpAllDocumentsContiguously\"/>"
                      u"<psf:Feature name=\"qv:JobIsSetByPrintTicket\"/>"),
         false, false},
        {"nested: found, not removed",
         Ticket(mine, u"<psf:Feature name=\"psk:JobStaple\">"
                      u"<psf:Feature name=\"psk:JobNUpAllDocumentsContiguously\"/>"
                      u"<psf:Feature name=\"qv:JobIsSetByPrintTicket\"/></psf:Feature>"),
         true, true},
        {"the private namespace undeclared",
         Ticket(u"", u"<psf:Feature name=\"psk:JobNUpAllDocumentsContiguously\"/>"
                     u"<psf:Feature name=\"qv:JobIsSetByPrintTicket\"/>"),
         false, true},
        {"another prefix of the private namespace",
         Ticket(u"xmlns:other=\"" + std::u16string(kPrivateTicketNamespace) + u"\"",
                u"<psf:Feature name=\"qv:JobIsSetByPrintTicket\"/>"
                u"<psf:Feature name=\"other:JobIsSetByPrintTicket\"/>"),
         false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A prefix inside a name attribute is only text to the XML parser, so the tickets that use
        // qv without declaring it still load.
        CTicketDocument doc(c.ticket);
        auto provider = NewProvider();
        // The provider learns from this helper that the core is Unidrv; the removals depend on it.
        ASSERT_EQ(provider->PublishPrintTicketHelperInterface(doc.helper.get()), S_OK);
        std::vector<BYTE> devmode(300);
        auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
        EXPECT_EQ(
            provider->ConvertDevModeToPrintTicket(300, dm, 16, devmode.data(), doc.document.get()),
            S_OK);
        const std::string xml = doc.Xml();
        EXPECT_EQ(xml.find("JobNUpAllDocumentsContiguously") != std::string::npos, c.nUpLeft)
            << xml;
        // Searched with its qv prefix on purpose. In the last case the private namespace is
        // declared as other, so the qv feature is not recognised and has to stay, whatever becomes
        // of its twin.
        EXPECT_EQ(xml.find("qv:JobIsSetByPrintTicket") != std::string::npos, c.markLeft) << xml;
    }
}

// Tests the document helper alone, on a ticket with one feature nested in another and with a
// default namespace: finding looks at all depths, while removing takes only children of the root.
TEST(COemPTProviderTest, HelperFindsNestedFeaturesAndNamesByTheRootsDeclarations)
{
    CTicketDocument doc(Ticket(u"xmlns=\"urn:default\"",
                               u"<psf:Feature name=\"psk:JobStaple\">"
                               u"<psf:Feature name=\"psk:JobNUpAllDocumentsContiguously\"/>"
                               u"</psf:Feature>"));
    auto dom = CPrintSchemaDom::Open(doc.document.get(), doc.helper.get());
    ASSERT_TRUE(dom);
    // No namespace gives the bare name, and so does the default namespace below, which has no
    // prefix to put in front. A namespace the root does not declare gives no name at all, which
    // callers must tell apart from a bare one.
    EXPECT_EQ(dom->QualifiedName(u"", u"Local"), u"Local");
    EXPECT_EQ(dom->QualifiedName(kPrintSchemaKeywordsUri, u"X"), u"psk:X");
    EXPECT_EQ(dom->QualifiedName(u"urn:default", u"X"), u"X");
    EXPECT_EQ(dom->QualifiedName(u"urn:undeclared", u"X"), std::nullopt);
    CComOwner<IXMLDOMElement> feature;
    EXPECT_EQ(dom->FindFeature(nullptr, kPrintSchemaKeywordsUri, u"JobNUpAllDocumentsContiguously",
                               feature),
              S_OK);
    EXPECT_TRUE(feature);
    // A search without a match answers S_FALSE and empties the owner, which still held the element
    // found before.
    EXPECT_EQ(dom->FindFeature(nullptr, kPrintSchemaKeywordsUri, u"JobDuplex", feature), S_FALSE);
    EXPECT_FALSE(feature);
    // The nested feature was found above but is refused here. This has to come before JobStaple is
    // removed, since that takes its whole subtree along.
    EXPECT_FALSE(dom->RemoveFeature(kPrintSchemaKeywordsUri, u"JobNUpAllDocumentsContiguously"));
    EXPECT_TRUE(dom->RemoveFeature(kPrintSchemaKeywordsUri, u"JobStaple"));
}

// A ticket the provider cannot work on is no error to the core: the calls answer S_OK and the
// document keeps its content, even a feature that would otherwise be removed.
TEST(COemPTProviderTest, DomFailuresAnswerSuccessAndLeaveTheDocument)
{
    const std::u16string ticket =
        Ticket(u"", u"<psf:Feature name=\"psk:JobNUpAllDocumentsContiguously\"/>");
    CTicketDocument doc(ticket);
    auto provider = NewProvider();
    ASSERT_EQ(provider->PublishPrintTicketHelperInterface(doc.helper.get()), S_OK);
    // Set after the helper was published, so the provider has accepted a Unidrv helper and fails
    // only when it starts on the document.
    doc.core->FailCalls(QvEmu::EPrintCoreMethod::CreateInstanceOfMSXMLObject, E_OUTOFMEMORY);
    std::vector<BYTE> devmode(300);
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    EXPECT_EQ(
        provider->ConvertDevModeToPrintTicket(300, dm, 16, devmode.data(), doc.document.get()),
        S_OK);
    EXPECT_EQ(provider->CompletePrintCapabilities(nullptr, doc.document.get()), S_OK);
    // The feature sits at the root under a declared prefix, where the working path removes it, so
    // its presence shows the conversion gave up without a change.
    EXPECT_NE(doc.Xml().find("JobNUpAllDocumentsContiguously"), std::string::npos);

    // A document without a root.
    doc.core->ClearFailures();
    // The failures were cleared first, so here the missing root alone is what the provider has to
    // cope with. The provider still holds the helper of the first document, as only the document
    // is replaced.
    CTicketDocument empty(u"");
    EXPECT_EQ(provider->CompletePrintCapabilities(nullptr, empty.document.get()), S_OK);
}

} // namespace
