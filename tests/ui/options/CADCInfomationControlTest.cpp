// The installed-options query's session: the attributes in their fixed order for each mode, a
// failing step closing the device, and the device's code page by its character set.
#include "ui/options/CADCInfomationControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/datamgr/CDataMgr.h"
#include "platform/WinFile.h"
#include "platform/WinNls.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuSpooler.h"
#include "tests/ui/caps/CapsTestManager.h"
#include "tests/ui/options/AdcStandIn.h"

namespace {

using QvpfTest::CAdcStandIn;

// The stand-in copied beside the driver's files, where the query finds the library: every session
// of this process uses the one path, as the client keeps the first path for the process.
std::string DriverFolderLibrary()
{
    // The library sits inside the driver folder, so each session in this file opens this path.
    const std::u16string path = QvEmu::DriverFolder() + u"\\QVZADC.dll";
    // Each UTF-16 unit is cut down to one char with no code page conversion, so the folder's name
    // has to be plain ASCII to come through whole.
    return std::string(path.begin(), path.end());
}

std::string DriverFolderStandIn()
{
    // The call takes the buffer's size in bytes, not characters, which is why sizeof is passed and
    // not MAX_PATH.
    WCHAR spool[MAX_PATH] = {};
    DWORD needed = 0;
    EXPECT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(spool),
                                           sizeof(spool), &needed));
    // From the second case on the folder is already there and creating it fails, so that result is
    // dropped; a folder that is really missing shows up as a failed copy below.
    const std::u16string folder = QvEmu::DriverFolder();
    (void)CreateDirectoryW(folder.c_str(), nullptr);
    const std::string library = DriverFolderLibrary();
    // Widens the path again for the wide file call, the reverse of the narrowing in
    // DriverFolderLibrary.
    const std::u16string target(library.begin(), library.end());
    const std::u16string source =
        QvEmu::WindowsPathOf(std::string(QVPF_OUTSIDE_DIR) + "/driver/QVZADC.dll");
    // FALSE lets the copy replace a file that is already there; with TRUE the second case would
    // fail on the file left by the first.
    EXPECT_TRUE(CopyFileW(source.c_str(), target.c_str(), FALSE));
    return library;
}

// The session with what its preparation would have read.
class CPreparedSession : public Qvpf::CADCInfomationControl
{
public:
    // Fills the base class's members directly, so OpenSession can run without the preparation
    // step. The data manager may stay null for tests that write no settings; the address test
    // passes one.
    CPreparedSession(uint16_t mode, uint16_t language, const char* address, int32_t connectType,
                     Qvpf::IDataMgr* data = nullptr)
        : CADCInfomationControl(nullptr, data, connectType, true)
    {
        m_mode = mode;
        m_languageId = language;
        m_networkAddress = address;
        m_libraryPath = DriverFolderLibrary();
        m_resourceLibrary = "QVZADCRes.dll";
        m_deviceLibrary = "QVZVantorC7.dll";
        m_objectId = "1.3.6.1.4.1.32473.2";
        m_driverName = "QV Vantor C7";
        m_portName = "IP_192.0.2.7";
        m_communityName = "public";
    }
    // A null device means the session has closed it; otherwise the test still owns an open handle
    // and has to close it.
    Qvpf::AdcDevice Device() const { return m_device; }
    const std::string& Address() const { return m_networkAddress; }
    const std::string& Community() const { return m_communityName; }
};

std::vector<std::string> CallsOf(const CAdcStandIn& adc)
{
    std::vector<std::string> calls;
    for (int i = 0; i < adc.Count(); ++i) {
        const std::string entry = adc.EntryOf(i);
        calls.push_back(entry == "QVZADC_SetAttribute" ? adc.TextOf(i) : entry);
    }
    return calls;
}

// The rows show what adds an attribute: a language other than 0 adds the language first, modes 2
// and 3 with an address add the address to try, mode 3 adds the two retrieval settings, and a
// connect type other than 0 comes last.
TEST(CADCInfomationControlTest, OpenSessionSendsTheAttributesInTheirOrderForEachMode)
{
    const std::vector<std::string> open = {"QVZADC_OpenDevice"};
    const struct
    {
        uint16_t mode;
        uint16_t language;
        const char* address;
        int32_t connectType;
        std::vector<std::string> attributes;
    } cases[] = {
        {1, 1041, "192.0.2.7", 0, {"_QVZADC_LangId", "_QVZADC_Mode", "_QVZADC_CommunityName"}},
        {1, 0, "", 1, {"_QVZADC_Mode", "_QVZADC_CommunityName", "_QVZADC_ADCConnectType"}},
        {2, 0, "192.0.2.7", 0, {"_QVZADC_Mode", "_QVZADC_EWSTryAddress", "_QVZADC_CommunityName"}},
        {2, 0, "", 0, {"_QVZADC_Mode", "_QVZADC_CommunityName"}},
        {3,
         1033,
         "192.0.2.7",
         0,
         {"_QVZADC_LangId", "_QVZADC_Mode", "_QVZADC_EWSTryAddress", "_QVZADC_RetrTimeout",
          "_QVZADC_RetrRetries", "_QVZADC_CommunityName"}},
        {3,
         0,
         "",
         1,
         {"_QVZADC_Mode", "_QVZADC_RetrTimeout", "_QVZADC_RetrRetries", "_QVZADC_CommunityName",
          "_QVZADC_ADCConnectType"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " connect " << c.connectType);
        CAdcStandIn adc(DriverFolderStandIn());
        ASSERT_NE(adc.module, nullptr);
        CPreparedSession session(c.mode, c.language, c.address, c.connectType);
        // The connect type's own result is not checked.
        if (c.connectType != 0) {
            // Answers are used up in call order. With three attributes, two zeros are queued for
            // the first two, and the 5 then falls on the third, the connect type.
            for (size_t i = 0; i + 1 < c.attributes.size(); ++i)
                adc.Script("QVZADC_SetAttribute", 0);
            adc.Script("QVZADC_SetAttribute", 5);
        }
        // 8 is not 0, yet it counts as success here: it is handed back and the device stays open.
        adc.Script("QVZADC_SelectDevice", 8);
        EXPECT_EQ(session.OpenSession(), 8);
        EXPECT_NE(session.Device(), nullptr);
        std::vector<std::string> expected = open;
        expected.insert(expected.end(), c.attributes.begin(), c.attributes.end());
        expected.push_back("QVZADC_SelectDevice");
        EXPECT_EQ(CallsOf(adc), expected);
        // Selecting the device is the session's last call, so its entry is the last in the log.
        const int select = adc.Count() - 1;
        // The port, the driver name and the object id reach the library in this order, for each
        // mode and whether or not an address is set.
        EXPECT_EQ(adc.TextOf(select), "IP_192.0.2.7|QV Vantor C7|1.3.6.1.4.1.32473.2");
        // A successful session leaves the device open for its caller. Closing it after the
        // comparison keeps the close out of the expected calls.
        EXPECT_EQ(Qvpf::AdcCloseDevice(session.Device()), 0);
    }
}

// Mode 3 with an address and no language gives the longest run without a language or connect type,
// so a failure can be placed at its start, in its middle or at its end.
TEST(CADCInfomationControlTest, AFailingStepClosesTheDeviceAndIsReturned)
{
    const struct
    {
        int attributesBefore; // attributes answered 0 before the failing one; -1: select fails
        int32_t failure;
        std::vector<std::string> calls;
    } cases[] = {
        {0, 30, {"QVZADC_OpenDevice", "_QVZADC_Mode", "QVZADC_CloseDevice"}},
        {1,
         4,
         {"QVZADC_OpenDevice", "_QVZADC_Mode", "_QVZADC_EWSTryAddress", "QVZADC_CloseDevice"}},
        {-1,
         1,
         {"QVZADC_OpenDevice", "_QVZADC_Mode", "_QVZADC_EWSTryAddress", "_QVZADC_RetrTimeout",
          "_QVZADC_RetrRetries", "_QVZADC_CommunityName", "QVZADC_SelectDevice",
          "QVZADC_CloseDevice"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure);
        CAdcStandIn adc(DriverFolderStandIn());
        CPreparedSession session(3, 0, "192.0.2.7", 0);
        // For a failing select no attribute answer is queued, so the whole row of attributes goes
        // through first.
        if (c.attributesBefore < 0) {
            adc.Script("QVZADC_SelectDevice", c.failure);
        } else {
            // The attributes ahead of the failing one are answered 8, which shows that 8 lets the
            // session go on just as 0 does. In the second case the mode gets 8 and the address
            // gets 4, which stops it.
            for (int i = 0; i < c.attributesBefore; ++i)
                adc.Script("QVZADC_SetAttribute", 8);
            adc.Script("QVZADC_SetAttribute", c.failure);
        }
        // The code handed back is that of the failing step, not the result of the close that
        // follows it.
        EXPECT_EQ(session.OpenSession(), c.failure);
        // The handle is cleared along with the close, so nothing is left for the test to close.
        EXPECT_EQ(session.Device(), nullptr);
        EXPECT_EQ(CallsOf(adc), c.calls);
    }
}

// "106" gives UTF-8 and "17" gives 932, even with a result of 8. "3" gives the constant CP_ACP
// itself, while "4" and a failed query give the actual number from GetACP, so the two must not be
// merged.
TEST(CADCInfomationControlTest, TheDeviceCodePageFollowsItsCharacterSet)
{
    const struct
    {
        int32_t result;
        const char* charSet;
        UINT codePage;
    } cases[] = {
        {0, "106", CP_UTF8}, {8, "17", 932},         {0, "3", CP_ACP},
        {0, "4", GetACP()},  {2, nullptr, GetACP()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charSet != nullptr ? c.charSet : "(no answer)");
        CAdcStandIn adc(DriverFolderStandIn());
        CPreparedSession session(1, 0, "", 0);
        ASSERT_EQ(session.OpenSession(), 0);
        adc.Script("QVZADC_GetCharSet", c.result, c.charSet);
        EXPECT_EQ(session.GetDeviceCodePage(), c.codePage);
        EXPECT_EQ(Qvpf::AdcCloseDevice(session.Device()), 0);
    }
}

// Settings as the data manager writes them.
class CSettingsManager : public QvTest::CCapsTestManager
{
public:
    // Storing into the map lets the test tell a setting that was written from one that was not.
    HRESULT SetCurrentOptionString(const std::string& keyword, const std::string& option) override
    {
        settings[keyword] = option;
        return S_OK;
    }
};

// Mode 1 reads address and community and writes both as settings; modes 2 and 3 read the address
// alone and write none. A failed read in mode 1 closes the device and keeps the old address. With
// a session result of 8, mode 2 returns false without reading, while mode 3 still reads.
TEST(CADCInfomationControlTest, TheDevicesAddressIsReadAndKeptByMode)
{
    const struct
    {
        uint16_t mode;
        int32_t session;
        int32_t addressRead;   // -1: not read
        int32_t communityRead; // -1: not read
        bool result;
        const char* kept;
        const char* addressSetting;   // null: untouched
        const char* communitySetting; // null: untouched
        bool closed;
    } cases[] = {
        {1, 0, 0, 0, true, "192.0.2.9", "192.0.2.9", "private", false},
        {1, 8, 8, 0, true, "192.0.2.9", "192.0.2.9", "private", false},
        // A failed explicit query empties the address.
        {1, 5, -1, -1, true, "", "", nullptr, false},
        {1, 0, 4, -1, false, "192.0.2.7", nullptr, nullptr, true},
        {1, 0, 0, 4, false, "192.0.2.7", nullptr, nullptr, true},
        {2, 0, 0, -1, true, "192.0.2.9", nullptr, nullptr, false},
        {2, 8, -1, -1, false, "192.0.2.7", nullptr, nullptr, false},
        {3, 8, 0, -1, true, "192.0.2.9", nullptr, nullptr, false},
        {3, 5, -1, -1, true, "", nullptr, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " session " << c.session);
        CAdcStandIn adc(DriverFolderStandIn());
        CSettingsManager manager;
        // The manager, the data and the session are declared in the order they refer to one
        // another, so whatever is pointed at is destroyed last.
        Qvpf::CDataMgr data;
        data.SetDeviceModelMgr(&manager);
        CPreparedSession session(c.mode, 0, "192.0.2.7", 0, &data);
        // The real session opens with 0 in each case; the result under test is passed to
        // ReadDeviceAddress separately.
        ASSERT_EQ(session.OpenSession(), 0);
        // Both reads go through the same entry, so the address has to be queued before the
        // community name.
        if (c.addressRead >= 0)
            adc.Script("QVZADC_GetValueString", c.addressRead, "192.0.2.9");
        if (c.communityRead >= 0)
            adc.Script("QVZADC_GetValueString", c.communityRead, "private");
        // Counted after opening, so that the difference below covers ReadDeviceAddress alone.
        const int before = adc.Count();
        EXPECT_EQ(session.ReadDeviceAddress(c.session), c.result);
        EXPECT_EQ(session.Address(), c.kept);
        // Keeps a setting that was written empty, as after the failed explicit query, apart from
        // one that was not written.
        const auto setting = [&](const char* name) {
            const auto found = manager.settings.find(name);
            return found != manager.settings.end() ? found->second : std::string("(untouched)");
        };
        EXPECT_EQ(setting("NetworkAddress"),
                  c.addressSetting != nullptr ? c.addressSetting : "(untouched)");
        EXPECT_EQ(setting("CommunityName"),
                  c.communitySetting != nullptr ? c.communitySetting : "(untouched)");
        EXPECT_EQ(session.Device() == nullptr, c.closed);
        EXPECT_EQ(adc.EntryOf(adc.Count() - 1) == "QVZADC_CloseDevice", c.closed);
        const int reads = (c.addressRead >= 0 ? 1 : 0) + (c.communityRead >= 0 ? 1 : 0);
        // A community read failing with 4 makes three calls, two reads and the close; a session
        // result of 5 makes none.
        EXPECT_EQ(adc.Count() - before, reads + (c.closed ? 1 : 0));
        if (session.Device() != nullptr) {
            EXPECT_EQ(Qvpf::AdcCloseDevice(session.Device()), 0);
        }
    }
}

} // namespace
