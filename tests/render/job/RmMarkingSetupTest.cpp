// The marking set-up: the built-in ID map, the ID list filled from the render settings, the
// library handle, the interaction test and the job-information record.
#include "render/job/RmMarkingSetup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/util/PrinterData.h"
#include "render/base/RmPdev.h"
#include "render/base/COemPDEV.h"
#include "render/shell/RmModule.h"
#include "tests/render/MarkingLibrary.h"
#include "tests/render/RendplugHarness.h"
#include "tests/render/RmJobFixture.h"
#include "platform/WinMemory.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuNls.h"
#include "platform/emu/EmuResources.h"

namespace {

using QvTest::CMarkingLibrary;

// Attaches the render module in this process before a test and detaches it afterwards, for tests
// that need the module's state, such as its resource DLL.
class RmMarkingSetupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(QvTest::AttachInProcess(u"C:\\Plugin\\rendplug.dll"), nullptr);
    }
    void TearDown() override { Qvpf::RmProcessDetach(); }
};

TEST(RmMarkingIdMapTest, IdsFindTheirSettingsInTheFirstRangeHoldingThem)
{
    // The lookup is a single step and its result is not looked up again: ID 449 gives setting
    // 1281, while 1281 taken as an ID gives 8201. Likewise 4097 gives 448, though 448 as an ID has
    // no setting.
    const struct
    {
        uint16_t id;
        int setting; // -1: no setting
    } cases[] = {
        {0, -1},      {1, 1},         {25, 25},    {26, -1},     {257, 257},   {288, 288},
        {289, 1832},  {290, 1833},    {291, 291},  {303, 303},   {336, 336},   {337, 1829},
        {346, 346},   {347, 1831},    {351, 351},  {377, 377},   {378, 1830},  {399, 399},
        {414, 414},   {415, 1834},    {434, 1853}, {435, 435},   {447, 447},   {448, -1},
        {4097, 448},  {4104, 455},    {4105, 458}, {4129, 482},  {4130, -1},   {4131, 484},
        {4132, 485},  {4133, 487},    {4137, 491}, {449, 1281},  {462, 1294},  {463, 4129},
        {464, 1296},  {499, 1331},    {500, 1335}, {512, 1347},  {961, 1348},  {974, 486},
        {980, 1367},  {981, -1},      {983, -1},   {984, 1371},  {986, -1},    {988, 1375},
        {2305, 2305}, {2560, 2560},   {2561, -1},  {897, 4609},  {928, 4640},  {1025, 5121},
        {1026, 1333}, {1027, 5123},   {1037, 456}, {1058, 4363}, {1119, 5215}, {1281, 8201},
        {1311, 5889}, {36869, 29185}, {8283, 492}, {836, -1},    {837, -1},    {65535, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const std::optional<uint16_t> setting = Qvpf::FindMarkingSettingId(c.id);
        // Settings are unsigned 16-bit numbers, so -1 as an int cannot be mistaken for one of
        // them.
        EXPECT_EQ(setting ? int{*setting} : -1, c.setting);
    }
}

// The ranges whose pairs follow from their rules hold as many pairs as the map says.
TEST(RmMarkingIdMapTest, RegularRangesHoldTheirPairCounts)
{
    // Most ranges are full, such as 257 to 303 with 47 IDs and 47 pairs. Two have gaps: 4097 to
    // 4137 spans 41 IDs but holds 40 pairs, as 4130 has none, and 961 to 988 spans 28 IDs but
    // holds 24.
    const struct
    {
        uint16_t low, high;
        int pairs;
    } ranges[] = {
        {1, 25, 25},       {257, 303, 47},   {304, 351, 48},   {352, 399, 48},
        {400, 447, 48},    {4097, 4137, 40}, {449, 512, 64},   {961, 988, 24},
        {2305, 2560, 256}, {897, 928, 32},   {1025, 1119, 95},
    };
    for (const auto& r : ranges) {
        SCOPED_TRACE(r.low);
        int pairs = 0;
        for (int id = r.low; id <= r.high; ++id)
            pairs += Qvpf::FindMarkingSettingId(static_cast<uint16_t>(id)) ? 1 : 0;
        EXPECT_EQ(pairs, r.pairs);
    }
}

// Builds entries as the library would leave them: the size of 12 set, the ID filled in, and the
// value 0, so that an entry the fill never reached can be told apart.
std::vector<Qvpf::MarkingIdEntry> Entries(std::initializer_list<uint16_t> ids)
{
    std::vector<Qvpf::MarkingIdEntry> entries;
    for (uint16_t id : ids)
        entries.push_back({12, 0, id, 0});
    return entries;
}

TEST(RmMarkingIdListTest, ValuesComeFromTheSettingsTheIdsMapTo)
{
    QvTest::CJobDevice device;
    // The fake device's integers are indexed by setting ID, not by library ID. ID 4097 maps to
    // setting 448 and so must give -3, while 1 and 2305 map to themselves.
    device.core.ints[1] = 7;
    device.core.ints[2305] = 5;
    device.core.ints[448] = -3;
    std::vector<Qvpf::MarkingIdEntry> entries = Entries({1, 2305, 4097});
    Qvpf::MarkingIdList list{3, entries.data()};
    ASSERT_EQ(Qvpf::FillMarkingIdValues(&device.pdev, &list), Qvpf::kMarkingOk);
    EXPECT_EQ(entries[0].value, 7);
    EXPECT_EQ(entries[1].value, 5);
    EXPECT_EQ(entries[2].value, -3);
    EXPECT_EQ(entries[2].size, 12u);

    // The walk stops at the first unknown ID; only the low 16 bits of the count are walked.
    entries = Entries({1, 4130, 289});
    // The low 16 bits of 0x10003 are 3. The walk fills ID 1 with 7 and stops at 4130, so the entry
    // for 289 keeps its 0 although that ID has a setting.
    list = {0x10003, entries.data()};
    EXPECT_EQ(Qvpf::FillMarkingIdValues(&device.pdev, &list), Qvpf::kMarkingUnknownId);
    EXPECT_EQ(entries[0].value, 7);
    EXPECT_EQ(entries[2].value, 0);
    // The low 16 bits are 0 here, so the null entry pointer is never followed and the empty walk
    // succeeds.
    list = {0x10000, nullptr};
    EXPECT_EQ(Qvpf::FillMarkingIdValues(&device.pdev, &list), Qvpf::kMarkingOk);
    EXPECT_EQ(Qvpf::FillMarkingIdValues(&device.pdev, nullptr), Qvpf::kMarkingMissingArgument);
}

// Builds ID lists against a fake library whose count comes from its answers and whose IDs come
// from the test, so each stage can be made to fail on its own.
class RmMarkingIdListBuildTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_library.Loaded());
        m_library.actions["QVTMB_GetIDList"] = [this](const intptr_t* args) -> intptr_t {
            auto* list = reinterpret_cast<Qvpf::MarkingIdList*>(args[1]);
            seenSizes.clear();
            // Bounded by both the list and the test's IDs, so a count larger than the IDs given
            // never reads past them.
            for (DWORD i = 0; i < list->count && i < ids.size(); ++i) {
                // The size is noted before the ID is written, which shows that the entries were
                // already prepared when the library got them.
                seenSizes.push_back(list->entries[i].size);
                list->entries[i].id = ids[i];
            }
            list->count = 0xFFFF; // a library that writes the record is not followed
            return listAnswer;
        };
        m_holder.library = Qvpf::GmbCreateHandle("P", "M", "PCLXL", 1);
        ASSERT_NE(m_holder.library, nullptr);
        m_device.core.ints[1] = 11;
        // ID 463 maps to setting 4129, so the 22 has to arrive under 463. Taken as an ID, 4129
        // would lead to setting 482 instead.
        m_device.core.ints[4129] = 22;
    }
    void TearDown() override
    {
        (void)Qvpf::GmbReleaseHandle(m_holder.library);
        Qvpf::ForgetMarkingLibrary();
    }
    // The addresses of m_a and m_b serve as the two arguments that must not be null; the tests
    // don't look at their contents.
    int Build(Qvpf::MarkingIdList** out)
    {
        return Qvpf::BuildMarkingIdList(&m_holder, &m_device.pdev, &m_a, &m_b, out);
    }

    CMarkingLibrary m_library;
    QvTest::CJobDevice m_device;
    Qvpf::GmbHandleHolder m_holder{};
    int m_a = 0;
    int m_b = 0;
    std::vector<uint16_t> ids = {1, 463};
    std::vector<DWORD> seenSizes;
    intptr_t listAnswer = 1;
};

TEST_F(RmMarkingIdListBuildTest, TheLibrarysIdsGetTheirSettingValues)
{
    m_library.answers["QVTMB_GetNumOfIDs"] = 2;
    Qvpf::MarkingIdList* list = nullptr;
    ASSERT_EQ(Build(&list), Qvpf::kMarkingOk);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(seenSizes, (std::vector<DWORD>{12, 12}));
    // The count is still 2 although the fake wrote 0xFFFF into the record, so a caller can walk
    // the list by its count without leaving the entries.
    ASSERT_EQ(list->count, 2u);
    EXPECT_EQ(list->entries[0].id, 1);
    EXPECT_EQ(list->entries[0].value, 11);
    EXPECT_EQ(list->entries[1].id, 463);
    EXPECT_EQ(list->entries[1].value, 22);
    Qvpf::FreeMarkingIdList(list);
    // The handle creation comes first because SetUp made it and this fixture doesn't clear the
    // recorded calls.
    EXPECT_EQ(
        m_library.Entries(),
        (std::vector<std::string>{"QVTMB_CreateHandle", "QVTMB_GetNumOfIDs", "QVTMB_GetIDList"}));

    // A count of 0 is a success and still hands out a list with no entries, which the caller has
    // to free like any other.
    m_library.answers["QVTMB_GetNumOfIDs"] = 0;
    ASSERT_EQ(Build(&list), Qvpf::kMarkingOk) << "a library that asks for nothing";
    EXPECT_EQ(list->count, 0u);
    Qvpf::FreeMarkingIdList(list);
}

TEST_F(RmMarkingIdListBuildTest, FailuresHandNothingOut)
{
    // The cases fail at successive stages: the count is negative, the count is one more than 16
    // bits can hold, the library refuses to fill the list, and the second ID has no setting.
    const struct
    {
        const char* name;
        intptr_t count;
        intptr_t listAnswer;
        std::vector<uint16_t> ids;
        int result;
    } cases[] = {
        {"count refused", -1, 1, {1}, Qvpf::kMarkingLibraryRefused},
        {"count past 16 bits", 0x10000, 1, {1}, Qvpf::kMarkingLibraryRefused},
        {"list refused", 1, 0, {1}, Qvpf::kMarkingLibraryRefused},
        {"unknown ID", 2, 1, {1, 4130}, Qvpf::kMarkingUnknownId},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_library.answers["QVTMB_GetNumOfIDs"] = c.count;
        listAnswer = c.listAnswer;
        ids = c.ids;
        // Starts as null in each turn, so the check below shows that a failed build leaves the
        // caller no list to free.
        Qvpf::MarkingIdList* list = nullptr;
        EXPECT_EQ(Build(&list), c.result);
        EXPECT_EQ(list, nullptr);
    }
    Qvpf::MarkingIdList* list = nullptr;
    int a = 0;
    // Each call leaves out one argument: the two inputs, the place for the result and the holder
    // in turn.
    EXPECT_EQ(Qvpf::BuildMarkingIdList(&m_holder, &m_device.pdev, nullptr, &a, &list), -1);
    EXPECT_EQ(Qvpf::BuildMarkingIdList(&m_holder, &m_device.pdev, &a, nullptr, &list), -1);
    EXPECT_EQ(Qvpf::BuildMarkingIdList(&m_holder, &m_device.pdev, &a, &a, nullptr), -1);
    EXPECT_EQ(Qvpf::BuildMarkingIdList(nullptr, &m_device.pdev, &a, &a, &list), -1);
}

// A device of the sample printer with the marking keyword and a resource DLL holding its number.
class RmMarkingDeviceTest : public RmMarkingSetupTest
{
protected:
    void SetUp() override
    {
        RmMarkingSetupTest::SetUp();
        // The replacement repeats the line it looks for and puts the marking keyword after it, so
        // the rest of the sample description stays as it is.
        m_plugin = std::make_unique<QvTest::CRendplug>(
            QvTest::EPluginSource::InProcess,
            QvTest::SampleVariant({{"*CapSupport_PCL_NEWSECTION_COMMAND: False",
                                    "*CapSupport_PCL_NEWSECTION_COMMAND: False\n"
                                    "*CapSupport_ENABLE_GMB_INTERACTION: " +
                                        keyword}}));
        ASSERT_TRUE(m_plugin->Loaded());
        m_device = m_plugin->NewDevice();
        ASSERT_TRUE(m_device);
        ASSERT_EQ(m_plugin->Enable(*m_device), S_OK);
        // The record is put together by hand from what the tested functions need: the printer, for
        // its stored data, and the enabled device's OEM part.
        m_record.printer = m_plugin->Printer();
        m_record.oemPdev = static_cast<Qvpf::COemPDEVUni*>(QvTest::CRendplug::OemPdev(*m_device));
    }
    void TearDown() override
    {
        // SetUp may have stopped at an assertion, so either pointer can still be null here.
        if (m_plugin && m_device)
            (void)m_plugin->Disable(*m_device);
        // The number of references depends on the test, since each LoadResourceNumber takes one.
        // The loop gives back as many as there are before the module is detached.
        while (Qvpf::ResourceModuleRefs() > 0)
            Qvpf::ReleaseResourceModule();
        Qvpf::ForgetMarkingLibrary();
        RmMarkingSetupTest::TearDown();
    }
    // The order matters: the DLL must exist and the printer data must name it before the module is
    // acquired. The reference taken here is given back in TearDown.
    void LoadResourceNumber(const char16_t* number)
    {
        QvEmu::CResourceModuleBuilder strings;
        ASSERT_TRUE(strings.AddString(0x0409, 8308, number));
        ASSERT_TRUE(strings.Save(u"C:\\Plugin\\QVRmStr.dll"));
        ASSERT_TRUE(Qvpf::SetPrinterDataString(m_plugin->Printer(), u"", u"ResourseStringdll",
                                               u"QVRmStr.dll"));
        ASSERT_TRUE(Qvpf::AcquireResourceModule(m_record.oemPdev));
    }

    // A member and not a constant, so that a derived fixture can change it before this SetUp
    // builds the printer description from it.
    std::string keyword = "True";
    std::unique_ptr<QvTest::CRendplug> m_plugin;
    std::unique_ptr<QvTest::CTestDevice> m_device;
    Qvpf::RmPdev m_record;
};

TEST_F(RmMarkingDeviceTest, InteractionNeedsTheKeywordTheLibraryAndTheRegisteredModel)
{
    // The conditions are added one at a time: first the keyword alone, then the installed library,
    // then the registered models. The answer turns to 1 at the last step and is 0 again for a
    // model outside the list.
    EXPECT_EQ(Qvpf::IsMarkingInteractionEnabled(&m_record, u"Office B"), 0) << "not installed";
    CMarkingLibrary library;
    ASSERT_TRUE(library.Loaded());
    EXPECT_EQ(Qvpf::IsMarkingInteractionEnabled(&m_record, u"Office B"), 0) << "not registered";
    ASSERT_TRUE(CMarkingLibrary::RegisterModels(u"TYPE_1", u"\"Office A\",\"Office B\""));
    EXPECT_EQ(Qvpf::IsMarkingInteractionEnabled(&m_record, u"Office B"), 1);
    EXPECT_EQ(Qvpf::IsMarkingInteractionEnabled(&m_record, u"Office C"), 0);
    EXPECT_EQ(Qvpf::IsMarkingInteractionEnabled(nullptr, u"Office B"), 0);
    // The installed library has recorded no call, so the answer came without asking it, even where
    // it was 1.
    EXPECT_TRUE(library.calls.empty()) << "the test loads nothing";
}

class RmMarkingLowerCaseKeywordTest : public RmMarkingDeviceTest
{
protected:
    void SetUp() override
    {
        // Must be set before the base SetUp, which writes the keyword into the description; a
        // later change would have no effect.
        keyword = "true";
        RmMarkingDeviceTest::SetUp();
    }
};

TEST_F(RmMarkingLowerCaseKeywordTest, LeavesTheInteractionOff)
{
    // Library and model are in place as in the case that gives 1, so the lower-case value alone
    // keeps the interaction off: the comparison minds the case.
    CMarkingLibrary library;
    ASSERT_TRUE(library.Loaded());
    ASSERT_TRUE(CMarkingLibrary::RegisterModels(u"TYPE_1", u"\"Office B\""));
    EXPECT_EQ(Qvpf::IsMarkingInteractionEnabled(&m_record, u"Office B"), 0);
}

TEST_F(RmMarkingDeviceTest, CreateMarkingHandleGivesTheLibrarysHandleInANewHolder)
{
    CMarkingLibrary library;
    ASSERT_TRUE(library.Loaded());
    Qvpf::GmbHandleHolder* holder = nullptr;
    // No resource DLL is loaded yet, so the number is missing and the attempt ends before the
    // library is called.
    EXPECT_EQ(Qvpf::CreateMarkingHandle(u"QV Vantor Color 7", u"QV Vantor C7", nullptr, &holder),
              Qvpf::kMarkingNoResourceNumber);
    EXPECT_EQ(Qvpf::CreateMarkingHandle(nullptr, u"M", nullptr, &holder), -1);
    EXPECT_EQ(Qvpf::CreateMarkingHandle(u"P", nullptr, nullptr, &holder), -1);
    EXPECT_EQ(Qvpf::CreateMarkingHandle(u"P", u"M", nullptr, nullptr), -1);
    EXPECT_TRUE(library.calls.empty());

    LoadResourceNumber(u"1234");
    // A handle of 0 from the library is a refusal, and the caller's holder pointer stays null.
    library.answers["QVTMB_CreateHandle"] = 0;
    EXPECT_EQ(Qvpf::CreateMarkingHandle(u"QV Vantor Color 7", u"QV Vantor C7", nullptr, &holder),
              Qvpf::kMarkingLibraryRefused);
    EXPECT_EQ(holder, nullptr);

    library.answers["QVTMB_CreateHandle"] = 0x5150;
    ASSERT_EQ(Qvpf::CreateMarkingHandle(u"QV Vantor Color 7", u"QV Vantor C7", nullptr, &holder),
              Qvpf::kMarkingOk);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->library, reinterpret_cast<HANDLE>(0x5150));
    // The holder is new, so the number of outputs is 0 until the set-up has asked the library for
    // it.
    EXPECT_EQ(holder->outputCount, 0u);
    // The refused attempt was the first call, so the successful one is at index 1.
    ASSERT_EQ(library.calls.size(), 2u);
    // Texts are keyed by argument position and arrive in ANSI. Position 3 is not among them,
    // because the resource string 1234 is passed there as a number.
    const std::map<int, std::string> texts = {
        {0, "QV Vantor Color 7"}, {1, "QV Vantor C7"}, {2, "PCLXL"}};
    EXPECT_EQ(library.calls[1].texts, texts);
    EXPECT_EQ(library.calls[1].args[3], 1234);
    (void)Qvpf::GmbReleaseHandle(holder->library);
    // The caller owns two things, the library's handle and the holder's memory. The handle is
    // released first, as it has to be read from the holder.
    GlobalFree(holder);
}

// The job-information record: its size, the time of the call, and each text cut to its field.
class RmMarkingJobInfoTest : public RmMarkingSetupTest
{
protected:
    void SetUp() override
    {
        RmMarkingSetupTest::SetUp();
        ASSERT_TRUE(m_library.Loaded());
        // Copies the record's bytes during the call, so the checks afterwards don't depend on how
        // long the sender keeps its buffer.
        m_library.actions["QVTMB_SetJobInfo"] = [this](const intptr_t* args) -> intptr_t {
            const auto* bytes = reinterpret_cast<const uint8_t*>(args[1]);
            record.assign(bytes, bytes + Qvpf::kMarkingJobInfoBytes);
            return jobInfoAnswer;
        };
        m_handle = Qvpf::GmbCreateHandle("P", "M", "PCLXL", 1);
        ASSERT_NE(m_handle, nullptr);
    }
    void TearDown() override
    {
        (void)Qvpf::GmbReleaseHandle(m_handle);
        Qvpf::ForgetMarkingLibrary();
        RmMarkingSetupTest::TearDown();
    }
    // Reads a text up to its NUL but never past the field. A field that lost its NUL comes back at
    // full length, 16 instead of 15 for the address, and fails the comparison.
    std::string Field(size_t offset, size_t size) const
    {
        const auto* start = reinterpret_cast<const char*>(record.data() + offset);
        return std::string(start, strnlen(start, size));
    }

    CMarkingLibrary m_library;
    HANDLE m_handle = nullptr;
    std::vector<uint8_t> record;
    intptr_t jobInfoAnswer = 1;
};

TEST_F(RmMarkingJobInfoTest, RecordHoldsItsSizeTimeAndFourCutTexts)
{
    constexpr uint64_t kSeconds = 1767225600; // 2026-01-01 00:00:00 UTC
    // The clock counts 100-nanosecond steps from 1601, so the seconds are multiplied by 10,000,000
    // and the distance from 1601 to 1970 is added. The record must hold plain seconds since 1970
    // again.
    QvEmu::SetClock(kSeconds * 10000000ULL + 116444736000000000ULL);
    const std::u16string longAddress = u"2001:db8:0:0:1:2:3:4"; // 20 characters
    const std::u16string longUser(300, u'u');
    ASSERT_EQ(Qvpf::SendMarkingJobInfo(m_handle, longAddress.c_str(), longUser.c_str(), u"WS-Zoë",
                                       u"Quarterly report.docx"),
              Qvpf::kMarkingOk);
    // The fields add up: 4 bytes of size, 4 of zero, 8 of time, then texts of 16, 256, 260 and 260
    // bytes. The texts therefore start at 16, 32, 288 and 548.
    ASSERT_EQ(record.size(), 808u);
    const uint8_t head[] = {
        0x28, 0x03, 0x00, 0x00,                         // size: 808
        0x00, 0x00, 0x00, 0x00,                         // zero
        0x00, 0xB9, 0x55, 0x69, 0x00, 0x00, 0x00, 0x00, // 1767225600 seconds
    };
    EXPECT_EQ(std::vector<uint8_t>(record.begin(), record.begin() + 16),
              std::vector<uint8_t>(std::begin(head), std::end(head)));
    // A field of 16 bytes has room for 15 characters and the NUL, so the 20 characters are cut
    // after the fifth colon.
    EXPECT_EQ(Field(16, 16), "2001:db8:0:0:1:");
    EXPECT_EQ(Field(32, 256), std::string(255, 'u'));
    EXPECT_EQ(Field(288, 260), "WS-Zo\xEB") << "in the ANSI code page, 1252";
    EXPECT_EQ(Field(548, 260), "Quarterly report.docx");
    // Byte 31 is the last of the address field and 287 the last of the user field, the two whose
    // texts were too long.
    EXPECT_EQ(record[31], 0) << "every field keeps its NUL";
    EXPECT_EQ(record[287], 0);

    jobInfoAnswer = 0;
    EXPECT_EQ(Qvpf::SendMarkingJobInfo(m_handle, u"a", u"u", u"h", u"d"),
              Qvpf::kMarkingLibraryRefused);
    // Counted after the library's own refusal, because the missing text gives the same result; the
    // unchanged number of calls tells the two apart.
    const size_t calls = m_library.calls.size();
    EXPECT_EQ(Qvpf::SendMarkingJobInfo(m_handle, u"a", nullptr, u"h", u"d"),
              Qvpf::kMarkingLibraryRefused);
    EXPECT_EQ(m_library.calls.size(), calls) << "a text that cannot be copied sends nothing";
}

// In code page 932 a cut never splits a double-byte character, also where a trail byte has the
// value of a lead byte.
TEST_F(RmMarkingJobInfoTest, CutsKeepWholeDoubleByteCharacters)
{
    ASSERT_TRUE(QvEmu::SetAnsiCodePage(932));
    // A field of 260 bytes has room for 259 bytes of text. After 258 letters one byte is left, too
    // little for a two-byte character, so the text ends at 258.
    const std::u16string leadAtEnd = std::u16string(258, u'a') + u"亜亜"; // 亜 = 88 9F
    // One letter and 129 two-byte characters make 259 bytes, a full field. The last byte, 0x9F,
    // could also be a lead byte, so looking at it alone would wrongly drop it; the characters have
    // to be followed from the start.
    const std::u16string trailAtEnd = u"a" + std::u16string(140, u'亜');
    const struct
    {
        std::u16string text;
        size_t kept;
        uint8_t last;
    } cases[] = {
        {leadAtEnd, 258, 'a'},   // byte 259 would be a lead byte without its trail
        {trailAtEnd, 259, 0x9F}, // byte 259 is the trail 0x9F of a whole character
        {u"亜", 2, 0x9F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept);
        char field[260];
        // Filled with a letter, not zeros, so a missing NUL shows up as a length that is too
        // great.
        std::memset(field, 'x', sizeof(field));
        ASSERT_EQ(Qvpf::CopyToAnsiField(c.text.c_str(), sizeof(field), field), 1);
        EXPECT_EQ(strnlen(field, sizeof(field)), c.kept);
        EXPECT_EQ(static_cast<uint8_t>(field[c.kept - 1]), c.last);
    }
    ASSERT_EQ(Qvpf::SendMarkingJobInfo(m_handle, u"h", u"u", u"h", leadAtEnd.c_str()), 1);
    // The same text sent through the whole record is cut in the same place, so the sender's fields
    // follow the same rule.
    EXPECT_EQ(Field(548, 260).size(), 258u);
    char one[1];
    // A field of one byte holds just the NUL: the text is cut to nothing and the copy still
    // succeeds. A size of 0 or no field at all leaves no place for the NUL and gives 0.
    EXPECT_EQ(Qvpf::CopyToAnsiField(u"abc", 1, one), 1);
    EXPECT_EQ(one[0], 0);
    EXPECT_EQ(Qvpf::CopyToAnsiField(u"abc", 0, one), 0);
    EXPECT_EQ(Qvpf::CopyToAnsiField(u"abc", 4, nullptr), 0);
}

} // namespace
