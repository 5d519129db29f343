// Tests of the storage class base's layouts: features of a class laid out from the description,
// the layout cache in printer data, and previous layouts in either stored format.
#include "core/storage/CPreservation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/description/CDeviceDescription_PlugIn.h"
#include "core/util/CoreDriverKind.h"
#include "core/util/HexText.h"
#include "core/util/PrinterData.h"
#include "platform/emu/EmuSpooler.h"
#include "tests/core/storage/StorageTestSupport.h"
#include "tests/core/util/PrinterFixture.h"

namespace {

using namespace Qvpf;
using Bytes = std::vector<BYTE>;

// Exposes the accessor maps.
class CLayoutProbe : public CPreservation
{
public:
    // Gives null for a keyword that has no place in the current layout, which is how the tests see
    // that a feature was left out.
    const CFeatureOnDevmode* Accessor(const char* keyword) const { return FindAccessor(keyword); }
    // Looks in the previous layout that BuildCachedLayout fills, which is kept apart from the
    // current one in m_accessors. The map keeps ownership, so the pointer is good only while this
    // probe holds the entry.
    const CFeatureOnDevmode* CachedAccessor(const std::string& keyword) const
    {
        const auto found = m_cachedAccessors.find(keyword);
        return found == m_cachedAccessors.end() ? nullptr : found->second.get();
    }
    // Keeps the order of m_accessors, which the keyword-order test depends on. Keywords() goes
    // through a set and can show only which keywords are there.
    std::vector<std::string> KeywordsInOrder() const
    {
        std::vector<std::string> keywords;
        for (const auto& entry : m_accessors)
            keywords.emplace_back(entry.keyword);
        return keywords;
    }
    std::set<std::string> Keywords() const
    {
        std::set<std::string> keywords;
        for (const auto& entry : m_accessors)
            keywords.insert(entry.keyword);
        return keywords;
    }
};

// OEMDM: a LONG, a BIT and a STR(32), then features left out for an unknown type and for having
// neither default nor options. TEMPORARY: a pick-one feature and an encrypted one.
const char kDescription[] = "*Feature: Copies\n{\n*OEMDataType: OEMDM\n*DataType: LONG\n"
                            "*DefaultOption: 1\n}\n"
                            "*Feature: Marker\n{\n*OEMDataType: OEMDM\n*DataType: BIT\n"
                            "*DefaultOption: 0\n}\n"
                            "*Feature: Title\n{\n*OEMDataType: OEMDM\n*DataType: STR(32)\n"
                            "*DefaultOption: none\n}\n"
                            "*Feature: Weight\n{\n*OEMDataType: OEMDM\n*DataType: INT\n"
                            "*DefaultOption: 3\n}\n"
                            "*Feature: Orphan\n{\n*OEMDataType: OEMDM\n*DataType: BYTE\n}\n"
                            "*Feature: Duplex\n{\n*OEMDataType: TEMPORARY\n*InputType: PickOne\n"
                            "*Option: Off\n*Option: On\n*DMOrder: 3\n}\n"
                            "*Feature: Pin\n{\n*OEMDataType: TEMPORARY\n*Security: Encrypt\n"
                            "*DataType: CHAR(8)\n*DefaultOption: 0000\n}\n";

// Shared by the description and the cache id. A stored layout counts as current only while the two
// are equal, so tests that want the cache used write this same number.
constexpr int32_t kStamp = 0x1234;

// Builds the keyword list BuildCachedLayout expects: scrambled Base64 text, one entry for each
// record and in the order of the records. Widening character by character is enough because Base64
// is plain ASCII.
std::vector<std::u16string> ScrambledKeywords(std::initializer_list<const char*> keywords)
{
    std::vector<std::u16string> list;
    for (const char* keyword : keywords) {
        const std::string scrambled = ScrambleToBase64(keyword);
        list.emplace_back(scrambled.begin(), scrambled.end());
    }
    return list;
}

// Appends the number low byte first, whatever the host's byte order: 0x1234 becomes 34 12 00 00.
void PutU32(Bytes& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

// A record in the current 12-byte form.
void PutRecord(Bytes& out, uint32_t node, uint16_t count, uint16_t offset, uint8_t defaultPosition,
               uint8_t orderPosition, uint8_t elementSize, uint8_t typeByte)
{
    // Four bytes of node, two of count, two of offset and four single bytes make the 12. Title in
    // the built layout has count 32 and offset 4, so after its node come 20 00 04 00 02 00 02 0A.
    PutU32(out, node);
    out.insert(out.end(), {static_cast<BYTE>(count), static_cast<BYTE>(count >> 8),
                           static_cast<BYTE>(offset), static_cast<BYTE>(offset >> 8),
                           defaultPosition, orderPosition, elementSize, typeByte});
}

// Eight bytes, with the header's own size in byte 6. The malformed-cache test changes that byte to
// make the header too short or too long.
const Bytes kHeader = {0, 0, 0, 0, 1, 0, 8, 0};

// Gives each test a printer and a freshly parsed, stamped description. The node numbers are looked
// up and not written down, because the expected cache records contain them and they depend on the
// description text.
class CPreservationLayoutTest : public QvTest::CPrinterTest
{
protected:
    void SetUp() override
    {
        // The base goes first here and last in TearDown, so the printer is there for as long as
        // the test's own state is.
        CPrinterTest::SetUp();
        m_description = QvTest::MakeTextDescription(kDescription);
        m_description->SetStamp(kStamp);
        m_copies = QvTest::FeatureNodeOf(*m_description, "Copies");
        m_marker = QvTest::FeatureNodeOf(*m_description, "Marker");
        m_title = QvTest::FeatureNodeOf(*m_description, "Title");
    }

    void TearDown() override
    {
        // The core kind is process-wide and one test below changes it; left set, it would change
        // which OEMDM features later tests get.
        SetIsPostScriptCore(kCoreNotKnown);
        CPrinterTest::TearDown();
    }

    // The cache value the OEMDM class's layout gives: header, then the three records.
    Bytes BuiltCache() const
    {
        // Default position 2 counts children from 0: *OEMDataType:, *DataType:, *DefaultOption:.
        // Order position 0 goes with having no *DMOrder:. Copies takes 1 x 4 bytes at 0, Marker
        // none at 4, and Title 32 x 2 bytes at 4, so the layout ends at 68.
        Bytes value = kHeader;
        PutRecord(value, m_copies, 1, 0, 2, 0, 4, 2);
        PutRecord(value, m_marker, 1, 4, 2, 0, 0, 6);
        PutRecord(value, m_title, 32, 4, 2, 0, 2, 10);
        return value;
    }

    // The id is a printer-data value separate from the layout caches, so a test can make a cache
    // current or stale without touching its records. ASSERT_TRUE needs a void function, and a
    // failure here ends only this helper.
    void WriteCacheId(uint32_t stamp)
    {
        Bytes id;
        PutU32(id, stamp);
        ASSERT_TRUE(SetPrinterDataBinaryTop(Printer(), u"FeatureDataCache_ID", id));
    }

    Bytes StoredCache(const char16_t* name = u"FeatureDataCache_NonDev")
    {
        // A value that is not there comes back as an empty vector, so a test can tell "nothing
        // written" from a cache of a bare header, which has 8 bytes.
        DWORD size = 0;
        const std::unique_ptr<BYTE[]> value = GetPrinterDataAlloc(Printer(), name, size);
        return value ? Bytes(value.get(), value.get() + size) : Bytes();
    }

    // The OEMDM class as the description lays it out.
    void ExpectBuiltLayout(const CLayoutProbe& object)
    {
        // 4 bytes of Copies, none of Marker and 64 of Title.
        EXPECT_EQ(object.GetLayoutSize(), 68u);
        EXPECT_EQ(object.Keywords(), (std::set<std::string>{"Copies", "Marker", "Title"}));
        const CFeatureOnDevmode* copies = object.Accessor("Copies");
        ASSERT_NE(copies, nullptr);
        EXPECT_EQ(copies->GetOffset(), 0u);
        EXPECT_EQ(object.Accessor("Title")->GetOffset(), 4u);
    }

    // Held here for the whole test, since Initialize and BuildCachedLayout are given a bare
    // pointer to it.
    std::shared_ptr<CDeviceDescription_PlugIn_bin> m_description;
    uint32_t m_copies = 0;
    uint32_t m_marker = 0;
    uint32_t m_title = 0;
};

TEST_F(CPreservationLayoutTest, LaysOutValuesInDescriptionOrderWithoutGaps)
{
    CLayoutProbe object;
    ASSERT_TRUE(object.Initialize(m_description.get(), nullptr, "OEMDM", nullptr, nullptr, false));
    ExpectBuiltLayout(object);
    // The BIT feature takes no bytes and shares its offset with the next value; an unknown type
    // (Weight) and a feature without default or options (Orphan) are left out.
    const FeatureLayoutRecord& marker = object.Accessor("Marker")->Record();
    // Copies ends at 4, and a BIT adds nothing, so Title starts at 4 as well. Two accessors with
    // one offset are therefore normal and do not mean an overlap.
    EXPECT_EQ(marker.offset, 4u);
    EXPECT_EQ(marker.ByteSize(), 0u);
    EXPECT_EQ(object.Accessor("Title")->GetByteSize(), 64u);
    EXPECT_EQ(object.GetValueState("Weight"), ValueState::NotLoaded);

    CLayoutProbe temporary;
    ASSERT_TRUE(
        temporary.Initialize(m_description.get(), nullptr, "TEMPORARY", nullptr, nullptr, false));
    // Duplex takes 4 bytes and Pin 8. Only features of the class asked for count, so nothing of
    // OEMDM shifts these offsets.
    EXPECT_EQ(temporary.GetLayoutSize(), 12u);
    const CFeatureOnDevmode* duplex = temporary.Accessor("Duplex");
    const CFeatureOnDevmode* pin = temporary.Accessor("Pin");
    ASSERT_NE(duplex, nullptr);
    ASSERT_NE(pin, nullptr);
    // Duplex: no `*DataType:` is a DWORD; default = its first option (child 2), order child 4.
    EXPECT_TRUE(duplex->IsPickOne());
    // The type byte carries the type code, 9 for a DWORD, together with flag bits. Comparing the
    // whole byte also shows that the encrypt bit is not set here.
    EXPECT_EQ(duplex->Record().typeByte, kTypePickOneBit | 9);
    EXPECT_EQ(duplex->Record().defaultPosition, 2u);
    EXPECT_EQ(duplex->Record().orderPosition, 4u);
    EXPECT_EQ(pin->Record().typeByte, kTypeEncryptBit | 0);
    EXPECT_TRUE(pin->IsEncrypted());
    EXPECT_EQ(pin->GetOffset(), 4u);
}

// A feature block of `before` filler children, then `tail` (the block's last entries).
std::string FeatureWithChildren(const char* name, const char* head, int before, const char* tail)
{
    // An entry's position in the block is the number of entries before it, so `head` and `before`
    // together choose where `tail` starts. With three entries in `head` and 300 fillers, the first
    // entry of `tail` is child 303.
    std::string text = std::string("*Feature: ") + name + "\n{\n" + head;
    for (int i = 0; i < before; ++i)
        text += "*Option: O" + std::to_string(i) + "\n";
    return text + tail + "}\n";
}

std::string Text(const char* name, const char* classKeyword, const char* dataType)
{
    // The default is there because a feature with neither default nor options is left out of the
    // layout, and then nothing would be measured against the limits.
    return std::string("*Feature: ") + name + "\n{\n*OEMDataType: " + classKeyword +
           "\n*DataType: " + dataType + "\n*DefaultOption: x\n}\n";
}

// Values past what the 12-byte record holds would be stored cut, so that one setting lands in
// another; such a description is refused, naming the feature, and the limits themselves fit.
// Layouts built from a description are shared across the process, but only between objects of
// one class (its own steps may lay out differently) over one description.
TEST_F(CPreservationLayoutTest, ALayoutIsSharedOnlyByObjectsOfOneClassOverOneDescription)
{
    // Reversing happens before offsets are given out, so the records move and do not just change
    // their listing: Title goes to 0, Marker and Copies to 64. The total stays 68.
    class CReversedProbe : public CLayoutProbe
    {
    public:
        void SortLayout(std::vector<FeatureLayoutRecord>& records) override
        {
            std::reverse(records.begin(), records.end());
        }
    };
    // The order of the three objects matters. The first makes a table for its class, the reversed
    // one must not be handed it, and the second, of the first one's class again, must not be
    // handed the reversed one.
    CLayoutProbe first;
    ASSERT_TRUE(first.Initialize(m_description.get(), Printer(), "OEMDM", nullptr, nullptr, false));
    ExpectBuiltLayout(first);

    CReversedProbe reversed;
    ASSERT_TRUE(
        reversed.Initialize(m_description.get(), Printer(), "OEMDM", nullptr, nullptr, false));
    EXPECT_EQ(reversed.GetLayoutSize(), 68u);
    EXPECT_EQ(reversed.Accessor("Title")->GetOffset(), 0u);
    EXPECT_EQ(reversed.Accessor("Copies")->GetOffset(), 64u);

    CLayoutProbe second;
    ASSERT_TRUE(
        second.Initialize(m_description.get(), Printer(), "OEMDM", nullptr, nullptr, false));
    ExpectBuiltLayout(second);

    // Another description with the same classes has a layout of its own.
    const auto other = QvTest::MakeTextDescription(
        "*Feature: Title\n{\n*OEMDataType: OEMDM\n*DataType: STR(8)\n*DefaultOption: none\n}\n");
    // Stamp, storage class and printer equal those of the objects above, so only the description
    // can tell the layouts apart. Its STR(8) takes 8 x 2 = 16 bytes; a table shared by mistake
    // would show 68.
    other->SetStamp(kStamp);
    CLayoutProbe third;
    ASSERT_TRUE(third.Initialize(other.get(), Printer(), "OEMDM", nullptr, nullptr, false));
    EXPECT_EQ(third.GetLayoutSize(), 16u);
    EXPECT_EQ(third.Keywords(), (std::set<std::string>{"Title"}));
}

// The accessors go in keyword order (byte by byte, a shorter keyword before those it begins),
// whatever their places in the layout.
TEST_F(CPreservationLayoutTest, AccessorsGoInKeywordOrderWhateverTheirPlaceInTheLayout)
{
    // The keywords go in unsorted. Sorted by byte, '9' (0x39) comes before 'A' (0x41), and "Pa~"
    // comes after the "Paper" names because '~' (0x7E) is above 'p' (0x70). A comparison by locale
    // or without case could order them differently.
    std::string text;
    for (const char* keyword : {"PaperSizeB", "PaperSize", "PaperSizeAB", "Paper", "PaperSizeA",
                                "Pa~", "PaperSize9", "B", "PaperSizeAA"})
        text += std::string("*Feature: ") + keyword +
                "\n{\n*OEMDataType: OEMDM\n*DataType: BYTE\n*DefaultOption: 1\n}\n";
    const auto description = QvTest::MakeTextDescription(text);
    description->SetStamp(kStamp);
    CLayoutProbe object;
    ASSERT_TRUE(object.Initialize(description.get(), Printer(), "OEMDM", nullptr, nullptr, false));
    EXPECT_EQ(object.KeywordsInOrder(),
              (std::vector<std::string>{"B", "Paper", "PaperSize", "PaperSize9", "PaperSizeA",
                                        "PaperSizeAA", "PaperSizeAB", "PaperSizeB", "Pa~"}));
}

// A second class laid out into a held description goes on behind the first, and the settings
// held keep their values and states.
TEST_F(CPreservationLayoutTest, ASecondLayoutGoesBehindTheFirstAndKeepsItsValues)
{
    CLayoutProbe object;
    ASSERT_TRUE(object.Initialize(m_description.get(), nullptr, "OEMDM", nullptr, nullptr, false));
    // Room for both layouts from the start, 68 bytes of OEMDM and 12 of TEMPORARY, so the blob
    // attached now still covers the settings that the second Initialize adds.
    Bytes blob(68 + 12, 0);
    ASSERT_TRUE(object.AttachBlob(blob));
    // Has to come before the second Initialize, as the value and its Changed state are what that
    // call must leave alone.
    ASSERT_EQ(object.SetValue({}, "Title", "Draft"), S_OK);

    ASSERT_TRUE(
        object.Initialize(m_description.get(), nullptr, "TEMPORARY", nullptr, nullptr, false));
    EXPECT_EQ(object.GetLayoutSize(), 80u);
    EXPECT_EQ(object.Keywords(),
              (std::set<std::string>{"Copies", "Duplex", "Marker", "Pin", "Title"}));
    // Duplex is at 0 in a layout of its own; here the 68 bytes already laid out are added to it.
    EXPECT_EQ(object.Accessor("Duplex")->GetOffset(), 68u);
    EXPECT_EQ(object.GetValueState("Title"), ValueState::Changed);
    std::string text;
    ASSERT_EQ(object.GetValue({}, "Title", text), S_OK);
    EXPECT_EQ(text, "Draft");

    // Another object laid out the same way shares the table, not the values.
    CLayoutProbe other;
    ASSERT_TRUE(other.Initialize(m_description.get(), nullptr, "OEMDM", nullptr, nullptr, false));
    // A state of Changed here would mean that values travel with the shared table, and an accessor
    // for Duplex that the second layout of `object` had been added to it.
    EXPECT_EQ(other.GetValueState("Title"), ValueState::NotLoaded);
    EXPECT_EQ(other.Accessor("Duplex"), nullptr);
}

// A pick-one setting kept from the first layout still finds its options once the process no
// longer keeps the table that layout was made with.
TEST_F(CPreservationLayoutTest, AKeptPickOneOutlivesTheTableOfItsFirstLayout)
{
    CLayoutProbe object;
    ASSERT_TRUE(
        object.Initialize(m_description.get(), nullptr, "TEMPORARY", nullptr, nullptr, false));
    // TEMPORARY comes first this time, so Duplex is a setting kept over a second layout, and the
    // OEMDM features go behind its 12 bytes.
    ASSERT_TRUE(object.Initialize(m_description.get(), nullptr, "OEMDM", nullptr, nullptr, false));
    Bytes blob(object.GetLayoutSize(), 0);
    ASSERT_TRUE(object.AttachBlob(blob));
    // More tables than the process keeps, each of a description of its own.
    for (int i = 0; i < 80; ++i) {
        // A new description in each pass is what makes a new table, even though the text is the
        // same; one description used 80 times would be served by a single shared table.
        const auto other = QvTest::MakeTextDescription(kDescription);
        CLayoutProbe probe;
        ASSERT_TRUE(probe.Initialize(other.get(), nullptr, "TEMPORARY", nullptr, nullptr, false));
    }
    std::string text;
    for (const char* option : {"On", "Off"}) {
        // Setting turns the option's name into a stored number and reading turns it back, so both
        // directions need the option list of the first layout.
        ASSERT_EQ(object.SetValue({}, "Duplex", option), S_OK);
        ASSERT_EQ(object.GetValue({}, "Duplex", text), S_OK);
        EXPECT_EQ(text, option);
    }
    // A name that is not among the options is refused, which shows that the list is really
    // consulted.
    EXPECT_EQ(object.SetValue({}, "Duplex", "Both"), E_FAIL);
}

// Initialize reports such a layout by throwing std::invalid_argument, not by returning false, and
// the message names the feature at fault. Each limit has a neighbour that still fits, so a check
// that is one too strict fails as well.
TEST_F(CPreservationLayoutTest, RefusesLayoutsTheRecordsCannotHold)
{
    // With the *OEMDataType: line that the cases put in front, this makes three entries, children
    // 0 to 2. The options that FeatureWithChildren adds behind them start at child 3.
    const std::string pick = "*InputType: PickOne\n*DataType: BYTE\n";
    // Offsets are limited where a value starts, not where it ends. BYTE(65535) fills 0 to 65534,
    // so a DWORD at 65535 fits although it ends at 65539, and the next value, at 65539, is
    // refused. Two STR(20000) take 40000 bytes each, which puts Pick at 80000. The count
    // 4294967297 is 2^32 + 1 and would pass as 1 if it were cut to 32 bits before the check.
    const struct
    {
        const char* what;
        std::string text;
        const char* classKeyword;
        const char* refused; // the feature the error names; null: laid out
    } cases[] = {
        {"an offset past 65535",
         Text("First", "OEMDM", "STR(20000)") + Text("Second", "OEMDM", "STR(20000)") +
             FeatureWithChildren("Pick", ("*OEMDataType: OEMDM\n" + pick).c_str(), 2, ""),
         "OEMDM", "Pick"},
        {"a value starting at 65535",
         Text("Fill", "OEMDM", "BYTE(65535)") + Text("Last", "OEMDM", "DWORD"), "OEMDM", nullptr},
        {"one starting at 65539",
         Text("Fill", "OEMDM", "BYTE(65535)") + Text("Word", "OEMDM", "DWORD") +
             Text("Last", "OEMDM", "BYTE"),
         "OEMDM", "Last"},
        {"a count past 65535", Text("Long", "OEMDM", "STR(65536)"), "OEMDM", "Long"},
        {"a count past 32 bits", Text("Long", "OEMDM", "BYTE(4294967297)"), "OEMDM", "Long"},
        {"a count of 65535", Text("Long", "OEMDM", "BYTE(65535)"), "OEMDM", nullptr},
        {"*DefaultOption: past the 255th child",
         FeatureWithChildren("Pick", ("*OEMDataType: OEMDM\n" + pick).c_str(), 300,
                             "*DefaultOption: O299\n"),
         "OEMDM", "Pick"},
        {"*DefaultOption: as child 255",
         FeatureWithChildren("Pick", "", 255,
                             ("*DefaultOption: O1\n*OEMDataType: OEMDM\n" + pick).c_str()),
         "OEMDM", nullptr},
        {"*DMOrder: past the 255th child",
         FeatureWithChildren("Pick", ("*OEMDataType: OEMDM\n" + pick).c_str(), 256,
                             "*DMOrder: 1\n"),
         "OEMDM", "Pick"},
        {"a private part of 65536 bytes", Text("Big", "OEMDM_MUST", "BYTE(65501)"), "OEMDM_MUST",
         "Big"},
        {"a private part of 65532 bytes", Text("Big", "OEMDM_MUST", "BYTE(65500)"), "OEMDM_MUST",
         nullptr},
    };
    // Positions are held in one byte. Behind three entries and 300 options *DefaultOption: is
    // child 303, and behind three and 256 *DMOrder: is child 259, both too far; with 255 options
    // and no head, *DefaultOption: is child 255 and fits. For OEMDM_MUST one byte more of data
    // takes the private part from 65532 to 65536, past 16 bits.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto description = QvTest::MakeTextDescription(c.text);
        CLayoutProbe object;
        if (c.refused == nullptr) {
            EXPECT_TRUE(object.Initialize(description.get(), nullptr, c.classKeyword, nullptr,
                                          nullptr, false));
            // A layout that fits ends its case here; what follows expects the exception.
            continue;
        }
        try {
            (void)object.Initialize(description.get(), nullptr, c.classKeyword, nullptr, nullptr,
                                    false);
            // Reached only when nothing was thrown, so a description that is wrongly accepted
            // fails its case.
            ADD_FAILURE() << "laid out";
        } catch (const std::invalid_argument& error) {
            // The colon is part of the search, so the name has to match to its end and a feature
            // whose name merely begins the same way would not do.
            EXPECT_NE(std::string(error.what()).find(std::string("feature ") + c.refused + ":"),
                      std::string::npos)
                << error.what();
        }
    }
}

// An object takes the features of one storage class, narrowed by *Featuretype: or
// *FeatureProperty: and, for OEMDM, by the keyword map of the running core. A choice that matches
// nothing is still a successful Initialize, with an empty layout.
TEST_F(CPreservationLayoutTest, SelectsFeaturesByTypePropertyAndCoreKeywordMap)
{
    const char text[] =
        "*Feature: DocDefault\n{\n*OEMDataType: EXTERNAL\n*DefaultOption: 0\n}\n"
        "*Feature: Popup\n{\n*OEMDataType: EXTERNAL\n*Featuretype: POPUP\n*DefaultOption: 0\n}\n"
        "*Feature: OptDefault\n{\n*OEMDataType: EXTERNAL_PRINTERDATA\n*DefaultOption: 0\n}\n"
        "*Feature: Comm\n{\n*OEMDataType: EXTERNAL_PRINTERDATA\n"
        "*FeatureProperty: DEVICE_COMMUNICATION\n*DefaultOption: 0\n}\n"
        "*Feature: Plain\n{\n*OEMDataType: OEMDM\n*DefaultOption: 0\n}\n"
        "*Feature: Gpd\n{\n*OEMDataType: OEMDM\n*GPDKeywordMap: Gpd\n*DefaultOption: 0\n}\n"
        "*Feature: Ppd\n{\n*OEMDataType: OEMDM\n*PPDKeywordMap: Ppd\n*DefaultOption: 0\n}\n"
        "*Feature: TempGpd\n{\n*OEMDataType: TEMPORARY\n*GPDKeywordMap: T\n*DefaultOption: 0\n}\n"
        "*Feature: TempPpd\n{\n*OEMDataType: TEMPORARY\n*PPDKeywordMap: T\n*DefaultOption: 0\n}\n";
    // DOC_PROPERTY finds the feature without a *Featuretype:, and DEVICE_OPTIONS the one without a
    // *FeatureProperty:. For OEMDM the Unidrv core leaves out features with a *GPDKeywordMap: and
    // the PostScript core those with a *PPDKeywordMap:; an unknown core gives the PostScript
    // result. TEMPORARY features are not filtered this way. The class name is compared exactly, so
    // a trailing space finds nothing.
    const struct
    {
        int32_t core;
        const char* classKeyword;
        const char* type;
        const char* property;
        std::set<std::string> expected;
    } cases[] = {
        {kUnidrvCore, "EXTERNAL", "DOC_PROPERTY", nullptr, {"DocDefault"}},
        {kUnidrvCore, "EXTERNAL", "POPUP", nullptr, {"Popup"}},
        {kUnidrvCore, "EXTERNAL", "PRINTER_PROPERTY", nullptr, {}},
        {kUnidrvCore, "EXTERNAL_PRINTERDATA", nullptr, "DEVICE_OPTIONS", {"OptDefault"}},
        {kUnidrvCore, "EXTERNAL_PRINTERDATA", nullptr, "DEVICE_COMMUNICATION", {"Comm"}},
        {kUnidrvCore, "OEMDM", nullptr, nullptr, {"Plain", "Ppd"}},
        {kPostScriptCore, "OEMDM", nullptr, nullptr, {"Plain", "Gpd"}},
        {kCoreNotKnown, "OEMDM", nullptr, nullptr, {"Plain", "Gpd"}},
        {kUnidrvCore, "TEMPORARY", nullptr, nullptr, {"TempGpd", "TempPpd"}},
        {kPostScriptCore, "TEMPORARY", nullptr, nullptr, {"TempGpd", "TempPpd"}},
        {kUnidrvCore, "OEMDM ", nullptr, nullptr, {}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // Set before Initialize, because the core decides which features are chosen while the
        // layout is made.
        SetIsPostScriptCore(cases[i].core);
        // A description of its own each time: the keyword-map attributes share one cache entry.
        const auto description = QvTest::MakeTextDescription(text);
        CLayoutProbe object;
        ASSERT_TRUE(object.Initialize(description.get(), nullptr, cases[i].classKeyword,
                                      cases[i].type, cases[i].property, false));
        EXPECT_EQ(object.Keywords(), cases[i].expected);
    }
}

TEST_F(CPreservationLayoutTest, WritesTheLayoutCacheAndReadsItWithoutSearchingTheDescription)
{
    CLayoutProbe first;
    ASSERT_TRUE(first.Initialize(m_description.get(), Printer(), "OEMDM", nullptr, nullptr, true));
    // Byte for byte, so the header, the record order and the node numbers are all fixed by this
    // comparison.
    EXPECT_EQ(StoredCache(), BuiltCache());
    // The second object takes the stored layout only if this id equals its description's stamp;
    // otherwise it would lay out anew and the search count would rise.
    WriteCacheId(kStamp);

    // Forwards every query and counts the searches, which is how attributes are read.
    class CCountingDescription : public CDeviceDescription_PlugIn
    {
    public:
        explicit CCountingDescription(const CDeviceDescription_PlugIn& inner) : m_inner(inner)
        {
            // The stamp is read from the description passed to Initialize, which is this wrapper,
            // so it must repeat the inner one or the cache would count as stale.
            SetStamp(inner.GetStamp());
        }
        HRESULT FindNodes(const DxdNodeRef* p, const char* k,
                          std::vector<DxdNodeRef>& n) const override
        {
            ++searches;
            return m_inner.FindNodes(p, k, n);
        }
        HRESULT GetChildValues(const DxdNodeRef* p, std::vector<std::string>& v, const char* k,
                               bool x) const override
        {
            ++searches;
            return m_inner.GetChildValues(p, v, k, x);
        }
        HRESULT GetValues(const DxdNodeRef* p, const char* const** v, DWORD* c, const char* k,
                          bool x) const override
        {
            ++searches;
            return m_inner.GetValues(p, v, c, k, x);
        }
        HRESULT FindNode(const DxdNodeRef* p, DxdNodeRef* n, const char* k,
                         const char* v) const override
        {
            ++searches;
            return m_inner.FindNode(p, n, k, v);
        }
        HRESULT FindNthNode(const DxdNodeRef* p, DxdNodeRef* n, const char* k,
                            uint32_t i) const override
        {
            ++searches;
            return m_inner.FindNthNode(p, n, k, i);
        }
        HRESULT GetNodeValueLen(const DxdNodeRef* n, const char** v, DWORD* l) const override
        {
            ++searches;
            return m_inner.GetNodeValueLen(n, v, l);
        }
        HRESULT GetValueOf(const DxdNodeRef* p, const char** v, DWORD* l, const char* k,
                           uint32_t i) const override
        {
            ++searches;
            return m_inner.GetValueOf(p, v, l, k, i);
        }
        // Forwarded without counting: it fetches a value by an index already known, as a cached
        // record's node provides, and does not search.
        const char* GetValueByIndex(uint32_t index) const override
        {
            return m_inner.GetValueByIndex(index);
        }
        // The queries are const, so the counter has to be mutable to be raised in them.
        mutable int searches = 0;

    private:
        // A reference, so the inner description must outlive the wrapper.
        const CDeviceDescription_PlugIn& m_inner;
    } counting(*m_description);

    CLayoutProbe second;
    ASSERT_TRUE(second.Initialize(&counting, Printer(), "OEMDM", nullptr, nullptr, true));
    // Checked before the layout itself: a rebuilt layout would look just the same, and only the
    // count shows that it came from the cache.
    EXPECT_EQ(counting.searches, 0);
    ExpectBuiltLayout(second);
}

TEST_F(CPreservationLayoutTest, UsesTheCacheOnlyWhileItsStampIsCurrent)
{
    // A valid layout the description would not give: Title first.
    Bytes swapped = kHeader;
    // Title fills 0 to 63 and Copies 64 to 67, so the records lie end to end and the cache is well
    // formed. Marker is missing from it, which a layout made from the description would not allow.
    PutRecord(swapped, m_title, 32, 0, 2, 0, 2, 10);
    PutRecord(swapped, m_copies, 1, 64, 2, 0, 4, 2);
    ASSERT_TRUE(SetPrinterDataBinaryTop(Printer(), u"FeatureDataCache_NonDev", swapped));
    WriteCacheId(kStamp);

    CLayoutProbe cached;
    ASSERT_TRUE(cached.Initialize(m_description.get(), Printer(), "OEMDM", nullptr, nullptr, true));
    EXPECT_EQ(cached.GetLayoutSize(), 68u);
    EXPECT_EQ(cached.Accessor("Copies")->GetOffset(), 64u);
    EXPECT_EQ(cached.Accessor("Marker"), nullptr);

    // The stored id stays at the old stamp, so the cache no longer belongs to this description.
    // The object must lay out again and also replace the swapped records in printer data.
    m_description->SetStamp(kStamp + 1);
    CLayoutProbe rebuilt;
    ASSERT_TRUE(
        rebuilt.Initialize(m_description.get(), Printer(), "OEMDM", nullptr, nullptr, true));
    ExpectBuiltLayout(rebuilt);
    EXPECT_EQ(StoredCache(), BuiltCache());
}

// A header with no records behind it is a valid cache of an empty layout. It is taken as it stands
// and not rebuilt, although the description has OEMDM features.
TEST_F(CPreservationLayoutTest, HeaderOnlyCacheGivesNoAccessors)
{
    ASSERT_TRUE(SetPrinterDataBinaryTop(Printer(), u"FeatureDataCache_NonDev", kHeader));
    WriteCacheId(kStamp);
    CLayoutProbe object;
    ASSERT_TRUE(object.Initialize(m_description.get(), Printer(), "OEMDM", nullptr, nullptr, true));
    EXPECT_EQ(object.GetLayoutSize(), 0u);
    EXPECT_TRUE(object.Keywords().empty());
}

TEST_F(CPreservationLayoutTest, MalformedCacheIsRebuiltAndRefusedAsPreviousLayout)
{
    const Bytes built = BuiltCache();
    Bytes shortHeader = built;
    shortHeader[6] = 4;
    Bytes longHeader = built;
    // The whole value has 8 + 3 x 12 = 44 bytes, so a header of 200 would put the records outside
    // it.
    longHeader[6] = 200;
    // One byte less leaves 35 bytes of records, which is not a multiple of 12.
    const Bytes cut(built.begin(), built.end() - 1);
    // Copies as 100 LONGs at 0 reaches past the end the last record gives (68).
    Bytes overlong = kHeader;
    // 100 x 4 = 400 bytes from offset 0, while the last record, Title, ends at 4 + 64 = 68.
    PutRecord(overlong, m_copies, 100, 0, 2, 0, 4, 2);
    PutRecord(overlong, m_marker, 1, 4, 2, 0, 0, 6);
    PutRecord(overlong, m_title, 32, 4, 2, 0, 2, 10);
    // Title back at 0, as a 16-bit offset stored cut would put it: over Copies.
    Bytes overlapping = kHeader;
    PutRecord(overlapping, m_copies, 1, 0, 2, 0, 4, 2);
    PutRecord(overlapping, m_marker, 1, 4, 2, 0, 0, 6);
    PutRecord(overlapping, m_title, 32, 0, 2, 0, 2, 10);
    const struct
    {
        const char* name;
        Bytes value;
    } cases[] = {
        {"shorter than a header", {0, 0, 0, 0, 1}},   {"header size below 8", shortHeader},
        {"header size beyond the value", longHeader}, {"records cut short", cut},
        {"record past the layout end", overlong},     {"records not end to end", overlapping},
    };
    // One keyword for each record of the built cache, so BuildCachedLayout has no mismatch in
    // number to refuse and must object to the bytes themselves.
    const auto keywords = ScrambledKeywords({"Copies", "Marker", "Title"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written again for each case, because the Initialize of the case before has replaced the
        // bad value with a good one.
        ASSERT_TRUE(SetPrinterDataBinaryTop(Printer(), u"FeatureDataCache_NonDev", c.value));
        // The id is current, so the cache can be turned down only for its form and not for its
        // age.
        WriteCacheId(kStamp);
        CLayoutProbe object;
        ASSERT_TRUE(
            object.Initialize(m_description.get(), Printer(), "OEMDM", nullptr, nullptr, true));
        ExpectBuiltLayout(object);
        EXPECT_EQ(StoredCache(), built);
        // The same bytes are no use as a previous layout either. There is nothing to rebuild that
        // from, so the call fails where Initialize recovers.
        EXPECT_FALSE(object.BuildCachedLayout(m_description.get(), keywords, c.value));
    }
}

// A previous layout says where old settings lie in an old blob. The five features are written in
// both formats from one table, and both must give the same accessors, which then read values from
// a blob of the old shape.
TEST_F(CPreservationLayoutTest, PreviousLayoutComesFromEitherStoredFormat)
{
    const uint32_t duplex = QvTest::FeatureNodeOf(*m_description, "Duplex");
    // The old layout: Title STR(32) at 0, Copies at 64, a feature the description no longer has
    // at 68, Duplex (pick-one) at 69 and Pin (encrypted CHAR(8)) at 73: 81 bytes.
    struct COld
    {
        const char* keyword;
        uint32_t type, elementSize, count, offset;
        bool pickOne, encrypt;
    };
    const COld old[] = {
        {"Title", 10, 2, 32, 0, false, false}, {"Copies", 2, 4, 1, 64, false, false},
        {"Gone", 7, 1, 1, 68, false, false},   {"Duplex", 9, 4, 1, 69, true, false},
        {"Pin", 0, 1, 8, 73, false, true},
    };
    Bytes legacy;
    Bytes current = kHeader;
    for (const COld& r : old) {
        // An older record has 32 bytes: 12 unread ones, four 32-bit numbers, two flag bytes and
        // two more of filler. Five of them make 160 bytes without a header, against 8 + 5 x 12 =
        // 68 in the current form.
        Bytes record(12, 0x77); // bytes 0-11 are not read
        PutU32(record, r.type);
        PutU32(record, r.elementSize);
        PutU32(record, r.count);
        PutU32(record, r.offset);
        record.insert(record.end(), {r.pickOne, r.encrypt, 0x77, 0x77});
        legacy.insert(legacy.end(), record.begin(), record.end());
        // The current form folds the two flags into the type byte, where the older one gives each
        // a byte of its own.
        const uint8_t typeByte = static_cast<uint8_t>(r.type | (r.pickOne ? kTypePickOneBit : 0) |
                                                      (r.encrypt ? kTypeEncryptBit : 0));
        // Node 999 and positions of 0 must not come back: the checks below want Duplex with its
        // node in the description and positions 2 and 4.
        PutRecord(current, 999, static_cast<uint16_t>(r.count), static_cast<uint16_t>(r.offset), 0,
                  0, static_cast<uint8_t>(r.elementSize), typeByte);
    }
    const auto keywords = ScrambledKeywords({"Title", "Copies", "Gone", "Duplex", "Pin"});

    for (const Bytes& value : {legacy, current}) {
        SCOPED_TRACE(value.size());
        CLayoutProbe object;
        ASSERT_TRUE(
            object.Initialize(m_description.get(), nullptr, "OEMDM", nullptr, nullptr, false));
        // The object is laid out for OEMDM alone, yet the previous layout also yields Duplex and
        // Pin of TEMPORARY; the keyword list decides what is in it, not the object's class.
        ASSERT_TRUE(object.BuildCachedLayout(m_description.get(), keywords, value));
        // Pin ends at 73 + 8 = 81. Gone has no accessor any more, but its byte at 68 still counts,
        // or Duplex and Pin would be read one byte too early.
        EXPECT_EQ(object.GetCachedLayoutSize(), 81u);
        EXPECT_EQ(object.CachedAccessor("Gone"), nullptr);
        const CFeatureOnDevmode* copies = object.CachedAccessor("Copies");
        const CFeatureOnDevmode* pick = object.CachedAccessor("Duplex");
        const CFeatureOnDevmode* pin = object.CachedAccessor("Pin");
        ASSERT_NE(copies, nullptr);
        ASSERT_NE(pick, nullptr);
        ASSERT_NE(pin, nullptr);
        EXPECT_EQ(object.CachedAccessor("Title")->GetByteSize(), 64u);
        EXPECT_EQ(copies->GetOffset(), 64u);
        EXPECT_TRUE(pick->IsPickOne());
        EXPECT_TRUE(pin->IsEncrypted());
        // Node and positions come from the current description, the place from the old layout.
        EXPECT_EQ(pick->Record().node, duplex);
        EXPECT_EQ(pick->Record().defaultPosition, 2u);
        EXPECT_EQ(pick->Record().orderPosition, 4u);
        EXPECT_EQ(pick->GetOffset(), 69u);

        Bytes oldBlob(81, 0);
        // The low byte of Copies, a LONG at 64, so it reads as 7. The 2 at offset 69 is the low
        // byte of Duplex and reads as On, its second option.
        oldBlob[64] = 7;
        oldBlob[69] = 2;
        const char* text = nullptr;
        // The probe hands out pointers to const while GetText is not a const method, hence the
        // cast.
        ASSERT_TRUE(const_cast<CFeatureOnDevmode*>(copies)->GetText(oldBlob, text));
        EXPECT_STREQ(text, "7");
        ASSERT_TRUE(const_cast<CFeatureOnDevmode*>(pick)->GetText(oldBlob, text));
        EXPECT_STREQ(text, "On");

        // Keywords and records are matched by place, so two names for five records cannot be
        // paired and the layout is refused, as it is with no names at all.
        EXPECT_FALSE(object.BuildCachedLayout(m_description.get(),
                                              ScrambledKeywords({"Title", "Copies"}), value));
        EXPECT_FALSE(object.BuildCachedLayout(m_description.get(), {}, value));
    }

    // An older record that reaches past the end the last one gives.
    Bytes overlong = legacy;
    // Byte 20 of the first record is the low byte of its count: 12 unread bytes, then type and
    // element size of 4 each. 200 characters of 2 bytes run from 0 to 400, past the 81 where Pin
    // ends.
    overlong[20] = 200; // Title's count: 400 bytes
    EXPECT_FALSE(CLayoutProbe().BuildCachedLayout(m_description.get(), keywords, overlong));
}

TEST_F(CPreservationLayoutTest, NormalUserBuildsTheLayoutWithoutWritingTheCache)
{
    // Takes away the right to change printer data, which writing the cache needs. Laying out must
    // not depend on it, as printing is done by such users too.
    QvEmu::SetAdministrator(false);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    HANDLE user = nullptr;
    // A handle of its own, opened for use only; the fixture's handle has the rights of the user
    // who opened it. The cast is there because OpenPrinterW takes a pointer to non-const text.
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterName), &user, &defaults));
    CLayoutProbe object;
    // The cache is asked for here, so a failed write must leave both the result and the layout as
    // they would be without it.
    EXPECT_TRUE(object.Initialize(m_description.get(), user, "OEMDM", nullptr, nullptr, true));
    ExpectBuiltLayout(object);
    EXPECT_TRUE(StoredCache().empty());
    ClosePrinter(user);
}

// Two names exist for a storage class: the current one, mostly with _Ex at its end, and an older
// one. EXTERNAL with POPUP uses the same name for both. Null means the combination has no cache
// value.
TEST_F(CPreservationLayoutTest, CacheValueNamesFollowTheStorageClass)
{
    // Never initialized: the names follow from the three arguments alone and need neither a
    // description nor a printer.
    const CPreservation object;
    const struct
    {
        const char* classKeyword;
        const char* type;
        const char* property;
        const char16_t* current;
        const char16_t* older;
    } cases[] = {
        {"PRINTERDATA", nullptr, nullptr, u"FeatureDataCache_PrinterData_Ex",
         u"FeatureDataCache_PrinterData"},
        {"EXTERNAL", "POPUP", nullptr, u"FeatureDataCache_UserInfoPopUp",
         u"FeatureDataCache_UserInfoPopUp"},
        {"EXTERNAL_PRINTERDATA", nullptr, "DEVICE_COMMUNICATION",
         u"FeatureDataCache_UserDeviceCommunication_Ex",
         u"FeatureDataCache_UserDeviceCommunication"},
        {"OEMDM_MUST", "DOC_PROPERTY", nullptr, nullptr, nullptr},
        {"EXTERNAL", nullptr, nullptr, nullptr, nullptr},
        {"oemdm", nullptr, nullptr, nullptr, nullptr},
    };
    // A std::u16string must not be made from a null pointer, so null becomes a text of its own
    // that matches no value name, and a mismatch prints readably.
    auto text = [](const char16_t* name) { return std::u16string(name ? name : u"(none)"); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.classKeyword);
        EXPECT_EQ(text(object.GetCacheValueNameEx(c.classKeyword, c.type, c.property)),
                  text(c.current));
        EXPECT_EQ(text(object.GetCacheValueName(c.classKeyword, c.type, c.property)),
                  text(c.older));
    }
}

} // namespace
