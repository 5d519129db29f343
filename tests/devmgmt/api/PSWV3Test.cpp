// The PSW interface over SNMPv3 end to end: discovery by engine probe, the bind, every option and
// every table against snmpd agents with USM users, compared with the same calls over SNMPv1; the
// error codes; threads on agents of their own; no pass phrase in the log.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "devmgmt/api/PSW.h"
#include "tests/devmgmt/api/PSWTestSupport.h"
#include "tests/devmgmt/api/PSWV3TestSupport.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ByteDiff.h"

using namespace NPswTest;
using namespace NPswV3Test;

namespace {

constexpr int kAgents = 8;
// The agent after them serves the fully equipped data set.
constexpr int kFull = kAgents;
constexpr const char* kModelName = "Selvane M2210 LX";
constexpr const char* kColourOid = "1.3.6.1.4.1.32473.2.1.11.93.1.41.1.2.5.1";
constexpr int32_t kTimeoutMs = 2000;
constexpr int32_t kRetries = 1;

// The agents sit on addresses of their own, each on the printer's port 161 of the machine.
std::string AddressOf(int agent)
{
    return "127.0.0." + std::to_string(20 + agent);
}
// An address where nobody answers.
constexpr const char* kSilentAddress = "127.0.0.19";

// Each agent's own user: a protocol pair and pass phrases of its own.
CUsmUser OwnerOf(int agent)
{
    return {"owner",
            2,
            agent % 2 == 0 ? 2 : 1,
            (agent / 2) % 2 == 0 ? 2 : 1,
            "auth-of-agent-" + std::to_string(agent),
            "priv-of-agent-" + std::to_string(agent)};
}

// The deployment's default user, as PSWTestSupport.h configures it.
CUsmUser DeploymentUser()
{
    return {"Mdrivers", 2, 1, 1, kAuthPhrase, kPrivPhrase};
}

// Empty texts and codes out of range: everything from the deployment's defaults. (An all-zero
// record would ask for level 0, no authentication.)
PSWSnmpV3Param DeploymentRecord()
{
    PSWSnmpV3Param record{};
    record.security_level = -1;
    record.auth_protocol = -1;
    record.priv_protocol = -1;
    return record;
}

// What the caller can read of a bound device, one labelled entry per answer: the status and the
// bytes of the value or record (records pre-filled, so that untouched bytes compare too).
struct CEntry
{
    std::string label;
    std::string bytes;
};
using CSnapshot = std::vector<CEntry>;

template <typename Value>
std::string BytesOf(int32_t status, const Value& value)
{
    std::string bytes(reinterpret_cast<const char*>(&status), sizeof status);
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    return bytes;
}

template <typename Record>
Record Prefilled()
{
    Record record;
    std::memset(&record, 0xA5, sizeof record);
    return record;
}

const char* const kOptionNames[] = {
    "PrinterRomVersion",
    "SysName",
    "NetWareSAPUnitName",
    "InputTrayName",
    "InputTrayDescription",
    "InputTrayMediaType",
    "OutputTrayName",
    "MemorySizeInKByte",
    "MemorySizeInMByte",
    "FAXMaxSpeedDial",
    "FAXType",
    "NumberOfInputTray",
    "InputTrayIndex",
    "InputTrayType",
    "InputTrayMaxCapacityInSheets",
    "InputTrayCurrentLevelInPercent",
    "InputTrayMediaSize",
    "InputTrayMediaDirection",
    "InputTrayMediaDimFeedDirChosen",
    "InputTrayMediaDimXFeedDirChosen",
    "NumberOfOutputTray",
    "PrinterRomVersionMajor",
    "PrinterRomVersionMinor",
    "PrinterRomVersionRevision",
    "FAXSIPStatus",
    "PaperSizeGroupSetting",
    "PaperSize8KSetting",
    "PrintLimitedColorSetting",
    "UserPromptSetting",
    "MinPasswordLength",
    "MonochromeFreemodeSetting",
    "EmbeddedFAXServiceStatus",
    "CardifExtPDIInfo1",
    "CardifExtPDIInfo2",
    "CardifExtPDIInfo3",
    "CardifExtPDIInfo4",
    "CardifExtPDIInfo5",
    "Scanner",
    "Copier",
    "FAXUnit",
    "HardDisk",
    "DuplexModule",
    "OffsetCatch",
    "InTrayMSI",
    "InTrayExistHCF",
    "InTrayExistHCF2",
    "InTrayExistTTM",
    "InTrayExistHCFA3",
    "InTrayExistHCFPF35",
    "InTrayExistHCFPF32",
    "InTrayExistHCFPF31",
    "OutputOffsetStacking",
    "FAXISDNG4Kit",
    "FAXLineSwitchKit",
};

// Every option name at every tray index (one past the last too) through the three getters.
void AddOptions(PSWHandle handle, CSnapshot& snapshot)
{
    for (const char* name : kOptionNames) {
        for (uint16_t index = 0; index <= 20; ++index) {
            const std::string label = std::string(name) + "[" + std::to_string(index) + "]";
            char text[kPSWOptionTextSize];
            std::memset(text, 0xA5, sizeof text);
            int32_t status = PSWGetOptionValueString(handle, name, index, text);
            snapshot.push_back({label + " text", BytesOf(status, text)});
            int32_t number = -99;
            status = PSWGetOptionValueInteger(handle, name, index, &number);
            snapshot.push_back({label + " integer", BytesOf(status, number)});
            int16_t flag = 7;
            status = PSWGetOptionValueBoolean(handle, name, index, &flag);
            snapshot.push_back({label + " boolean", BytesOf(status, flag)});
        }
    }
}

// A count call and its records, one past the count too.
template <typename Record, typename Count, typename Get>
void AddTable(const std::string& name, CSnapshot& snapshot, Count count, Get get)
{
    int32_t records = -1;
    const int32_t status = count(&records);
    snapshot.push_back({name + " count", BytesOf(status, records)});
    for (int32_t i = 0; i <= records; ++i) {
        Record record = Prefilled<Record>();
        const int32_t got = get(i, &record);
        snapshot.push_back({name + "[" + std::to_string(i) + "]", BytesOf(got, record)});
    }
}

// Every read of a bound handle: the refresh, every option, every table.
CSnapshot Read(PSWHandle h)
{
    CSnapshot snapshot;
    snapshot.push_back({"refresh", BytesOf(PSWRefreshOptions(h), 0)});
    AddOptions(h, snapshot);
    snapshot.push_back({"model", BytesOf(PSWIsSupportedOID(h, kModelOid), 0)});
    AddTable<PSWStorageInfo>(
        "storage", snapshot, [h](int32_t* n) { return PSWGetNumberOfStorageInfo(h, n); },
        [h](int32_t i, PSWStorageInfo* r) { return PSWGetStorageInfo(h, i, r); });
    AddTable<PSWDeviceInfo>(
        "device", snapshot, [h](int32_t* n) { return PSWGetNumberOfDeviceInfo(h, n); },
        [h](int32_t i, PSWDeviceInfo* r) { return PSWGetDeviceInfo(h, i, r); });
    auto printer = Prefilled<PSWPrinterInfo>();
    snapshot.push_back({"printer", BytesOf(PSWGetPrinterInfo(h, &printer), printer)});
    AddTable<PSWInputTrayInfo>(
        "input tray", snapshot, [h](int32_t* n) { return PSWGetNumberOfInputTrayInfo(h, n); },
        [h](int32_t i, PSWInputTrayInfo* r) { return PSWGetInputTrayInfo(h, i, r); });
    AddTable<PSWInputTrayInfoEx>(
        "input tray ex", snapshot, [h](int32_t* n) { return PSWGetNumberOfInputTrayInfoEx(h, n); },
        [h](int32_t i, PSWInputTrayInfoEx* r) { return PSWGetInputTrayInfoEx(h, i, r); });
    AddTable<PSWOutputTrayInfo>(
        "output tray", snapshot, [h](int32_t* n) { return PSWGetNumberOfOutputTrayInfo(h, n); },
        [h](int32_t i, PSWOutputTrayInfo* r) { return PSWGetOutputTrayInfo(h, i, r); });
    AddTable<PSWTonerInfo>(
        "toner", snapshot, [h](int32_t* n) { return PSWGetNumberOfTonerInfo(h, n); },
        [h](int32_t i, PSWTonerInfo* r) { return PSWGetTonerInfo(h, i, r); });
    AddTable<PSWAlertInfo>(
        "alert", snapshot, [h](int32_t* n) { return PSWGetNumberOfAlertInfo(h, n); },
        [h](int32_t i, PSWAlertInfo* r) { return PSWGetAlertInfo(h, i, r); });
    for (uint32_t kind = 0; kind <= 2; ++kind)
        AddTable<PSWJobInfo>(
            "jobs of kind " + std::to_string(kind), snapshot,
            [h, kind](int32_t* n) { return PSWGetNumberOfJobInfo(h, kind, n); },
            [h](int32_t i, PSWJobInfo* r) { return PSWGetJobInfo(h, i, r); });
    for (uint32_t selector = 0; selector <= 1; ++selector) {
        int32_t value = -99;
        const int32_t status = PSWGetCharSet(h, selector, &value);
        snapshot.push_back({"character set " + std::to_string(selector), BytesOf(status, value)});
    }
    return snapshot;
}

// The first entry that differs, with the offset of its first differing byte.
void ExpectSame(const CSnapshot& expected, const CSnapshot& actual)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(expected[i].label, actual[i].label);
        const testing::AssertionResult same = QvTest::SameBytes(expected[i].bytes, actual[i].bytes);
        if (!same) {
            ADD_FAILURE() << expected[i].label << ": " << same.message();
            return;
        }
    }
}

// The entry of a label; empty when none has it.
std::string EntryOf(const CSnapshot& snapshot, const std::string& label)
{
    for (const CEntry& entry : snapshot)
        if (entry.label == label)
            return entry.bytes;
    return {};
}

std::string TextEntry(int32_t status, const std::string& text)
{
    char buffer[kPSWOptionTextSize];
    std::memset(buffer, 0xA5, sizeof buffer);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return BytesOf(status, buffer);
}

// Eight snmpd agents with the users of the deployment and of their own, forwarding to one
// snmpsim with a copy of the colour data set per agent; a ninth forwards to the fully equipped
// data set.
class PSWV3Test : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const std::string data = QVPF_SOURCE_DIR "/tests/devmgmt/data";
        s_has_full = std::filesystem::exists(data + "/fullcolour.snmprec");
        s_sim = std::make_unique<CColourSims>(
            data, kAgents,
            (std::filesystem::temp_directory_path() /
             ("qvpf-v3-colour-" + std::to_string(NPmsTest::free_port())))
                .string());
        for (int agent = 0; agent <= kFull; ++agent) {
            const std::vector<CUsmUser> users = {
                DeploymentUser(), OwnerOf(agent), {"plain", 0, 0, 0, "", ""}};
            const std::string community =
                agent == kFull ? "full" : "colour" + std::to_string(agent);
            s_agents.push_back(std::make_unique<CProxySnmpd>(AddressOf(agent),
                                                             "qvpfproxy" + std::to_string(agent),
                                                             community, s_sim->port(), users));
        }
        s_silent_port = NPmsTest::free_port();
    }
    static void TearDownTestSuite()
    {
        s_agents.clear();
        s_sim.reset();
    }
    void SetUp() override
    {
        if (!s_sim->started())
            GTEST_SKIP() << "snmpsim is not installed";
        for (const auto& agent : s_agents) {
            if (!agent->installed())
                GTEST_SKIP() << "snmpd is not installed";
            ASSERT_TRUE(agent->started()) << "snmpd did not start";
        }
        WriteUsualDeployment();
        for (int agent = 0; agent <= kFull; ++agent)
            ASSERT_TRUE(QvEmu::MapRemotePort(AddressOf(agent), 161, s_agents[agent]->port()));
        ASSERT_TRUE(QvEmu::MapRemotePort(kSilentAddress, 161, s_silent_port));
        // The agents and snmpsim take a moment to start, longer on a busy machine: the first test
        // waits up to a minute until each agent's data answers.
        if (!s_ready) {
            for (int agent = 0; agent < (s_has_full ? kFull + 1 : kFull); ++agent) {
                int32_t code = kPSWTimeout;
                for (int i = 0; i < 240 && code == kPSWTimeout; ++i) {
                    CHandle handle;
                    code = PSWInitDevice(handle.get(), AddressOf(agent).c_str(), kPSWProtocolIPv4,
                                         250, 0);
                }
                ASSERT_EQ(code, 0) << "agent " << agent;
            }
            s_ready = true;
        }
    }

    static CSnapshot ReadOverV1(int agent)
    {
        CHandle handle;
        EXPECT_EQ(PSWInitDevice(handle.get(), AddressOf(agent).c_str(), kPSWProtocolIPv4,
                                kTimeoutMs, kRetries),
                  0);
        return Read(handle.get());
    }

    static inline std::unique_ptr<CColourSims> s_sim;
    static inline std::vector<std::unique_ptr<CProxySnmpd>> s_agents;
    static inline uint16_t s_silent_port = 0;
    static inline bool s_ready = false;
    static inline bool s_has_full = false;
};

TEST_F(PSWV3Test, DiscoveryByEngineProbeFindsThePrinterAsSnmpV1Does)
{
    const PSWSnmpV3Param zero{};
    const PSWSnmpV3Param deployment = DeploymentRecord();
    const PSWSnmpV3Param owner = RecordOf(OwnerOf(1));
    const struct
    {
        const char* what;
        int32_t mode;
        const PSWSnmpV3Param* record;
    } cases[] = {
        {"SNMPv1", 0, &zero},
        {"the caller's user", 2, &owner},
        {"the deployment's user", 2, &deployment},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CHandle handle;
        int32_t count = -1;
        ASSERT_EQ(PSWFindDeviceSNMPEx(handle.get(), AddressOf(1).c_str(), kPSWProtocolIPv4, c.mode,
                                      c.record, 500, 0, &count),
                  0);
        ASSERT_EQ(count, 1);
        char address[kPSWDeviceTextSize] = {};
        char model[kPSWDeviceTextSize] = {};
        char oid[kPSWDeviceTextSize] = {};
        uint8_t flag = 9;
        ASSERT_EQ(PSWGetDeviceNext(handle.get(), address, model, &flag, oid), 1);
        EXPECT_EQ(address, AddressOf(1));
        EXPECT_STREQ(model, kModelName);
        EXPECT_STREQ(oid, kColourOid);
        EXPECT_EQ(flag, 0);
        EXPECT_EQ(PSWGetDeviceNext(handle.get(), address, model, &flag, oid), 0);
    }
}

TEST_F(PSWV3Test, EveryOptionAndTableReadsOverV3AsOverV1)
{
    const CSnapshot expected = ReadOverV1(0);
    // The data set's own answers, so that a snapshot of failures would not pass as equal.
    ASSERT_EQ(EntryOf(expected, "refresh"), BytesOf(0, 0));
    EXPECT_EQ(EntryOf(expected, "SysName[0] text"), TextEntry(0, SysNameOf(0)));
    EXPECT_EQ(EntryOf(expected, "InputTrayName[0] text"), TextEntry(0, FirstTrayOf(0)));
    EXPECT_EQ(EntryOf(expected, "NumberOfInputTray[0] integer"), BytesOf(0, int32_t{20}));
    EXPECT_EQ(EntryOf(expected, "input tray count"), BytesOf(0, int32_t{20}));
    EXPECT_EQ(EntryOf(expected, "output tray count"), BytesOf(0, int32_t{20}));

    const PSWSnmpV3Param deployment = DeploymentRecord();
    const CUsmUser users[] = {OwnerOf(0), {"plain", 0, 0, 0, "", ""}};
    for (const CUsmUser& user : users) {
        SCOPED_TRACE(user.name);
        const PSWSnmpV3Param record = RecordOf(user);
        CHandle handle;
        ASSERT_EQ(PSWInitDeviceEx(handle.get(), AddressOf(0).c_str(), kPSWProtocolIPv4, 2, &record,
                                  kTimeoutMs, kRetries),
                  0);
        ExpectSame(expected, Read(handle.get()));
    }
    SCOPED_TRACE("the deployment's user");
    CHandle handle;
    ASSERT_EQ(PSWInitDeviceEx(handle.get(), AddressOf(0).c_str(), kPSWProtocolIPv4, 2, &deployment,
                              kTimeoutMs, kRetries),
              0);
    ExpectSame(expected, Read(handle.get()));
}

// The same over IPv6: the engine probe, the bind and the reads of an agent on ::1.
TEST_F(PSWV3Test, AnIpv6PrinterReadsOverV3AsOverV1)
{
    CProxySnmpd agent("::1", "qvpfproxy6", "colour1", s_sim->port(), {OwnerOf(1)});
    ASSERT_TRUE(agent.started());
    ASSERT_TRUE(QvEmu::MapRemotePort("::1", 161, agent.port()));
    CHandle v1;
    int32_t code = kPSWTimeout;
    for (int i = 0; i < 240 && code == kPSWTimeout; ++i)
        code = PSWInitDevice(v1.get(), "::1", kPSWProtocolIPv6, 250, 0);
    ASSERT_EQ(code, 0);
    const CSnapshot expected = Read(v1.get());
    EXPECT_EQ(EntryOf(expected, "SysName[0] text"), TextEntry(0, SysNameOf(1)));

    const PSWSnmpV3Param record = RecordOf(OwnerOf(1));
    CHandle handle;
    int32_t count = -1;
    ASSERT_EQ(
        PSWFindDeviceSNMPEx(handle.get(), "::1", kPSWProtocolIPv6, 2, &record, 500, 0, &count), 0);
    ASSERT_EQ(count, 1);
    char address[kPSWDeviceTextSize] = {};
    char model[kPSWDeviceTextSize] = {};
    char oid[kPSWDeviceTextSize] = {};
    uint8_t flag = 9;
    ASSERT_EQ(PSWGetDeviceNext(handle.get(), address, model, &flag, oid), 1);
    EXPECT_STREQ(address, "::1");
    EXPECT_STREQ(model, kModelName);
    ASSERT_EQ(
        PSWInitDeviceEx(handle.get(), "::1", kPSWProtocolIPv6, 2, &record, kTimeoutMs, kRetries),
        0);
    ExpectSame(expected, Read(handle.get()));
}

// Storage, toner, alerts, the three job kinds and the character sets have rows only in the fully
// equipped data set.
TEST_F(PSWV3Test, TheFullyEquippedPrinterReadsOverV3AsOverV1)
{
    if (!s_has_full)
        GTEST_SKIP() << "no fully equipped data set";
    const CSnapshot expected = ReadOverV1(kFull);
    ASSERT_EQ(EntryOf(expected, "refresh"), BytesOf(0, 0));
    for (const char* table : {"storage count", "toner count", "alert count", "jobs of kind 1 count",
                              "jobs of kind 2 count"}) {
        SCOPED_TRACE(table);
        const std::string entry = EntryOf(expected, table);
        ASSERT_EQ(entry.size(), 8u);
        int32_t status = -1;
        int32_t count = 0;
        std::memcpy(&status, entry.data(), sizeof status);
        std::memcpy(&count, entry.data() + sizeof status, sizeof count);
        EXPECT_EQ(status, 0);
        EXPECT_GT(count, 0);
    }
    const PSWSnmpV3Param record = RecordOf(OwnerOf(kFull));
    CHandle handle;
    ASSERT_EQ(PSWInitDeviceEx(handle.get(), AddressOf(kFull).c_str(), kPSWProtocolIPv4, 2, &record,
                              kTimeoutMs, kRetries),
              0);
    ExpectSame(expected, Read(handle.get()));
}

TEST_F(PSWV3Test, SecurityFailuresAndSilenceGiveTheirCodes)
{
    const CUsmUser owner = OwnerOf(2);
    auto with = [&](auto change) {
        CUsmUser user = owner;
        change(user);
        return user;
    };
    const struct
    {
        const char* what;
        CUsmUser user;
        const char* address;
        int32_t bind;
        int32_t find; // its count is 0 whatever the code
    } cases[] = {
        {"wrong authentication pass phrase",
         with([](CUsmUser& u) { u.auth_phrase = "not-the-auth-phrase"; }), nullptr, -214, 0},
        {"unknown user", with([](CUsmUser& u) { u.name = "nobody"; }), nullptr, -214, 0},
        {"unknown user without authentication", {"nobody", 0, 0, 0, "", ""}, nullptr, -214, 0},
        // The agent drops what it cannot decrypt.
        {"wrong privacy pass phrase",
         with([](CUsmUser& u) { u.priv_phrase = "not-the-priv-phrase"; }), nullptr, -203, 0},
        {"silence", owner, kSilentAddress, -203, 0},
        // Key derivation refuses pass phrases of fewer than 8 characters.
        {"short authentication pass phrase", with([](CUsmUser& u) { u.auth_phrase = "Xq7#z"; }),
         nullptr, -200, -200},
        {"short privacy pass phrase", with([](CUsmUser& u) { u.priv_phrase = "Yw3%k"; }), nullptr,
         -200, -200},
        {"privacy without a protocol", with([](CUsmUser& u) { u.priv = 0; }), nullptr, -2, -2},
        {"authentication without a protocol", with([](CUsmUser& u) { u.auth = 0; }), nullptr, -2,
         -2},
        // An all-zero record: the deployment's user at level 0, which the agent grants nothing;
        // its empty answer is no model of the family.
        {"no security as the deployment's user", {"", 0, 0, 0, "", ""}, nullptr, -2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string address = c.address != nullptr ? c.address : AddressOf(2);
        const PSWSnmpV3Param record = RecordOf(c.user);
        CHandle handle;
        EXPECT_EQ(
            PSWInitDeviceEx(handle.get(), address.c_str(), kPSWProtocolIPv4, 2, &record, 300, 0),
            c.bind);
        int32_t count = -1;
        EXPECT_EQ(PSWFindDeviceSNMPEx(handle.get(), address.c_str(), kPSWProtocolIPv4, 2, &record,
                                      300, 0, &count),
                  c.find);
        EXPECT_EQ(count, 0);
    }

    // The deployment's pass phrases are refused alike.
    WriteDeployment("[SNMPv3]\r\nUserName=Mdrivers\r\nAuthPassPhrase=short\r\nPrivPassPhrase=" +
                    std::string(kPrivPhrase) + "\r\n");
    CHandle handle;
    const PSWSnmpV3Param deployment = DeploymentRecord();
    EXPECT_EQ(PSWInitDeviceEx(handle.get(), AddressOf(2).c_str(), kPSWProtocolIPv4, 2, &deployment,
                              300, 0),
              -200);
}

// Each thread binds its own handle to its own agent with that agent's credentials and reads
// everything at once with the others: each sees exactly what SNMPv1 shows of its agent alone.
TEST_F(PSWV3Test, ThreadsOnTheirOwnAgentsGetTheirOwnRecords)
{
    std::vector<CSnapshot> expected;
    for (int agent = 0; agent < kAgents; ++agent)
        expected.push_back(ReadOverV1(agent));
    for (const int threads : {2, 8}) {
        SCOPED_TRACE(threads);
        std::vector<int32_t> bound(threads, -1);
        std::vector<CSnapshot> read(threads);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                // Every fourth thread speaks as the deployment's user, the others as the owner.
                const PSWSnmpV3Param record =
                    t % 4 == 3 ? DeploymentRecord() : RecordOf(OwnerOf(t));
                CHandle handle;
                bound[t] = PSWInitDeviceEx(handle.get(), AddressOf(t).c_str(), kPSWProtocolIPv4, 2,
                                           &record, kTimeoutMs, kRetries);
                if (bound[t] == 0)
                    read[t] = Read(handle.get());
            });
        for (std::thread& worker : workers)
            worker.join();
        for (int t = 0; t < threads; ++t) {
            SCOPED_TRACE("thread " + std::to_string(t));
            ASSERT_EQ(bound[t], 0);
            EXPECT_EQ(EntryOf(read[t], "SysName[0] text"), TextEntry(0, SysNameOf(t)));
            ExpectSame(expected[t], read[t]);
        }
    }
}

// The log switched on at every level into a file, as an embedding program configures it, while
// discovery, binds and reads run with the caller's and the deployment's pass phrases, good and
// refused: the file holds the library's lines and no pass phrase.
TEST_F(PSWV3Test, PassPhrasesNeverReachTheLogFile)
{
    const char16_t* kLogPath = u"C:\\ProgramData\\Qvpf\\psw-v3.log";
    const std::string host = QvTest::HostPath(kLogPath).string();
    CPmcLogManager::instance().reset();
    QvTest::CPropertyMap properties;
    properties.values["ExtentionName"] = "C:\\ProgramData\\Qvpf\\psw-v3.log";
    IPmcLogSink* sink = CPmcLogManager::instance().create_sink("file", "v3-file", &properties);
    ASSERT_NE(sink, nullptr);
    ASSERT_STREQ(sink->kind_name(), "file");
    CPmcLogManager::instance().root()->set_level_mask(kPmcLogAll);
    CPmcLogManager::instance().root()->add_sink(sink);

    CUsmUser owner = OwnerOf(0);
    CUsmUser wrong = owner;
    wrong.auth_phrase = "wrong-auth-phrase-1";
    wrong.priv_phrase = "wrong-priv-phrase-1";
    CUsmUser shortened = owner;
    shortened.auth_phrase = "Xq7#z";
    for (const PSWSnmpV3Param& record :
         {RecordOf(owner), DeploymentRecord(), RecordOf(wrong), RecordOf(shortened)}) {
        CHandle handle;
        int32_t count = 0;
        (void)PSWFindDeviceSNMPEx(handle.get(), AddressOf(0).c_str(), kPSWProtocolIPv4, 2, &record,
                                  300, 0, &count);
        if (PSWInitDeviceEx(handle.get(), AddressOf(0).c_str(), kPSWProtocolIPv4, 2, &record, 300,
                            0) == 0) {
            (void)PSWRefreshOptions(handle.get());
            (void)PSWGetNumberOfInputTrayInfo(handle.get(), &count);
        }
    }
    CPmcLogManager::instance().reset();

    const std::string log = QvTest::ReadHostFile(kLogPath);
    EXPECT_NE(log.find("v3RequestSession::send_sync"), std::string::npos) << host;
    EXPECT_NE(log.find("generate_Ku"), std::string::npos) << "the refused key is logged";
    for (const std::string& secret :
         {owner.auth_phrase, owner.priv_phrase, wrong.auth_phrase, wrong.priv_phrase,
          shortened.auth_phrase, std::string(kAuthPhrase), std::string(kPrivPhrase)})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

} // namespace
