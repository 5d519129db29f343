// The device-information object against agents on the datagram switch: records byte for byte,
// hostile rows, job kinds, character sets and cancelling.
#include "devmgmt/api/CPSWDevInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "devmgmt/api/PSWStatus.h"
#include "devmgmt/api/internal/CPSWPluginUSM.h"
#include "tests/devmgmt/api/PSWTestSupport.h"
#include "tests/devmgmt/snmp/PmsTestSupport.h"
#include "tests/devmgmt/snmp/SwitchAgentSupport.h"
#include "tests/support/ByteDiff.h"

using namespace NPmsTest;

namespace {

using NPmsTest::CMibRow;
using NPmsTest::CSwitchSnmpAgent;
using EProtocol = IPmcNetworkAddress::EProtocol;

constexpr const char* kPrinter = "127.0.0.41";

// Reports the first differing offset of two records.
template <typename Record>
void ExpectSameBytes(const Record& expected, const Record& actual)
{
    // The comparison covers the whole record, including padding and the bytes behind a text's
    // terminator. Remains of an earlier, longer text would therefore fail here even though the
    // visible strings are equal.
    EXPECT_TRUE(
        QvTest::SameBytes(std::span(reinterpret_cast<const uint8_t*>(&expected), sizeof(Record)),
                          std::span(reinterpret_cast<const uint8_t*>(&actual), sizeof(Record))));
}

// Ties an information object to the printer address of this file. The security object is declared
// first, so it is initialised before init receives its address and is destroyed last.
class CBound
{
public:
    CBound()
    {
        m_usm.set_v3_param(0, nullptr);
        EXPECT_EQ(m_info.init(EProtocol::IPv4, kPrinter, &m_usm, 200, 0, 0), 0);
    }
    CPSWDevInfo& info() { return m_info; }

private:
    CPSWPluginUSM m_usm;
    CPSWDevInfo m_info;
};

// An SNMPv1 agent refuses a whole GETNEXT when one binding runs past its view: a last object
// keeps the columns of a short table inside it.
const CMibRow kEndOfView{"1.3.6.2.1", kPmsInteger, "0"};

const std::string kHr = "1.3.6.1.2.1.25.";
const std::string kPrt = "1.3.6.1.2.1.43.";

TEST(CPSWDevInfoTest, TablesGiveTheirRecordsByteForByte)
{
    // Longer than the description field, to show the cut in the second storage record.
    const std::string longText(300, 'x');
    CSwitchSnmpAgent agent(
        kPrinter, 161,
        {
            {kHr + "2.3.1.2.1", kPmsObjectIdType, "1.3.6.1.2.1.25.2.1.2"},
            {kHr + "2.3.1.2.2", kPmsObjectIdType, "1.3.6.1.2.1.25.2.1.4"},
            {kHr + "2.3.1.2.3", kPmsObjectIdType, "1.3.6.1.2.1.25.2.1.40"},
            {kHr + "2.3.1.3.1", kPmsOctetString, "RAM"},
            {kHr + "2.3.1.3.2", kPmsOctetString, longText},
            {kHr + "2.3.1.3.3", kPmsOctetString, "odd"},
            {kHr + "2.3.1.4.1", kPmsInteger, "1024"},
            {kHr + "2.3.1.4.2", kPmsInteger, "512"},
            {kHr + "2.3.1.4.3", kPmsGauge32Type, "9"}, // wrong type
            {kHr + "2.3.1.5.1", kPmsInteger, "65536"},
            {kHr + "2.3.1.5.2", kPmsInteger, "100"},
            {kHr + "2.3.1.5.3", kPmsInteger, "7"},
            {kHr + "3.2.1.2.1", kPmsObjectIdType, "1.3.6.1.4.1.32473.1.8.52.2.151"},
            {kHr + "3.2.1.2.2", kPmsObjectIdType, "1.3.6.1.2.1.25.3.1.7"},
            {kHr + "3.2.1.3.1", kPmsOctetString, "Finisher"},
            // Row 2 lacks its status: the hole is not filled from the next column.
            {kHr + "3.2.1.3.2", kPmsOctetString, "Fax"},
            {kHr + "3.2.1.5.1", kPmsInteger, "2"},
            {kHr + "3.5.1.1.1", kPmsInteger, "3"},
            {kHr + "3.5.1.2.1", kPmsOctetString, "\x01\x80\x02\x03\x04"},
            {kPrt + "11.1.1.5.1.1", kPmsInteger, "3"},
            {kPrt + "11.1.1.5.1.2", kPmsInteger, "4"},
            {kPrt + "11.1.1.6.1.1", kPmsOctetString, "Black toner"},
            {kPrt + "11.1.1.6.1.2", kPmsOctetString, "Waste toner"},
            {kPrt + "11.1.1.7.1.1", kPmsInteger, "13"},
            {kPrt + "11.1.1.7.1.2", kPmsInteger, "13"},
            {kPrt + "11.1.1.8.1.1", kPmsInteger, "100"},
            {kPrt + "11.1.1.8.1.2", kPmsInteger, "100"},
            {kPrt + "11.1.1.9.1.1", kPmsInteger, "55"},
            {kPrt + "11.1.1.9.1.2", kPmsInteger, "10"},
        });
    CBound bound;
    CPSWDevInfo& info = bound.info();

    int32_t count = -1;
    ASSERT_EQ(info.get_number_of_storage_info(&count), 0);
    ASSERT_EQ(count, 3);
    PSWStorageInfo storage[3] = {};
    for (int32_t i = 0; i < 3; ++i)
        ASSERT_EQ(info.get_storage_info(i, &storage[i]), 0);
    // The type is the last number of the type OID: 2 for the first row and 4 for the second.
    PSWStorageInfo expected{2, 1024, 65536, "RAM"};
    ExpectSameBytes(expected, storage[0]);
    expected = PSWStorageInfo{4, 512, 100, {}};
    // The last byte stays zero as the terminator, so the expected text fills the field completely.
    std::memset(expected.description, 'x', sizeof expected.description - 1);
    ExpectSameBytes(expected, storage[1]);
    // Two kinds of bad cell in one row: a type ending in 40 becomes 0, and an allocation unit sent
    // as a gauge instead of an integer becomes -1. The size and the text next to them are still
    // taken.
    expected = PSWStorageInfo{0, -1, 7, "odd"};
    ExpectSameBytes(expected, storage[2]);
    PSWStorageInfo untouched{};
    untouched.size = 99;
    // With three records, index 3 is the first one outside. A refused index leaves the caller's
    // record alone, as the 99 shows.
    EXPECT_EQ(info.get_storage_info(3, &untouched), kPSWIndexOutOfRange);
    EXPECT_EQ(info.get_storage_info(-1, &untouched), kPSWIndexOutOfRange);
    EXPECT_EQ(untouched.size, 99);

    ASSERT_EQ(info.get_number_of_device_info(&count), 0);
    ASSERT_EQ(count, 2);
    PSWDeviceInfo device{};
    ASSERT_EQ(info.get_device_info(0, &device), 0);
    // The device type 151 is the last number of the private OID. The second device has a standard
    // type OID and reports 0 instead of its final 7.
    ExpectSameBytes(PSWDeviceInfo{151, 2, "Finisher"}, device);
    ASSERT_EQ(info.get_device_info(1, &device), 0);
    ExpectSameBytes(PSWDeviceInfo{0, 0, "Fax"}, device);

    PSWPrinterInfo printer{};
    ASSERT_EQ(info.get_printer_info(&printer), 0);
    // The agent sends five octets; the record keeps the first four.
    ExpectSameBytes(PSWPrinterInfo{3, {0x01, 0x80, 0x02, 0x03}}, printer);

    ASSERT_EQ(info.get_number_of_toner_info(&count), 0);
    // Of the two supply rows, the one with 3 in column 5 is counted and the one with 4 is not. The
    // number of toners can therefore be smaller than the number of rows.
    ASSERT_EQ(count, 1) << "the waste toner is no toner";
    PSWTonerInfo toner{};
    ASSERT_EQ(info.get_toner_info(0, &toner), 0);
    ExpectSameBytes(PSWTonerInfo{13, 100, 55, "Black toner"}, toner);
}

// The trays have a type and a name but no other columns, and private values exist for two of the
// three. Missing cells must fall back to fixed values, and absent tables must count as 0 without
// an error.
TEST(CPSWDevInfoTest, EmptyTablesAndTheExtendedTrays)
{
    std::vector<CMibRow> mib;
    for (const char* tray : {"1", "2", "3"}) {
        mib.push_back({kPrt + "8.2.1.2.1." + tray, kPmsInteger, "4"});
        mib.push_back({kPrt + "8.2.1.13.1." + tray, kPmsOctetString, std::string("Tray ") + tray});
    }
    mib.push_back({"1.3.6.1.4.1.32473.2.2.9999.43.8.2.1.2.1.1", kPmsInteger, "21"});
    mib.push_back({"1.3.6.1.4.1.32473.2.2.9999.43.8.2.1.2.1.2", kPmsInteger, "22"});
    mib.push_back(kEndOfView);
    CSwitchSnmpAgent agent(kPrinter, 161, mib);
    CBound bound;
    CPSWDevInfo& info = bound.info();

    int32_t count = -1;
    ASSERT_EQ(info.get_number_of_input_tray_info_ex(&count), 0);
    ASSERT_EQ(count, 3);
    // The third tray has no private row and gets -1, which keeps it apart from a real value.
    const int32_t expected[] = {21, 22, -1};
    for (int32_t i = 0; i < 3; ++i) {
        PSWInputTrayInfoEx tray{};
        ASSERT_EQ(info.get_input_tray_info_ex(i, &tray), 0);
        EXPECT_EQ(tray.private_tray, expected[i]);
        EXPECT_EQ(tray.basic.type, 4);
        EXPECT_EQ(tray.basic.status, 0);
        EXPECT_STREQ(tray.basic.name, ("Tray " + std::to_string(i + 1)).c_str());
    }
    count = -1;
    EXPECT_EQ(info.get_number_of_alert_info(&count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(info.get_number_of_output_tray_info(&count), 0);
    EXPECT_EQ(count, 0);
    // Filled with nonzero values first: without a printer row the call succeeds and has to clear
    // the record, not leave it alone.
    PSWPrinterInfo printer{7, {1, 1, 1, 1}};
    ASSERT_EQ(info.get_printer_info(&printer), 0);
    ExpectSameBytes(PSWPrinterInfo{}, printer);
}

// The two counts treat a printer without trays differently. The extended one returns -1 and leaves
// the output at 5; the plain one returns 0 and writes 0. Callers of the extended count must look
// at the status first.
TEST(CPSWDevInfoTest, NoTraysGiveMinusOneForTheExtendedCount)
{
    CSwitchSnmpAgent agent(kPrinter, 161, {{kHr + "1.1.0", kPmsInteger, "1"}});
    CBound bound;
    int32_t count = 5;
    EXPECT_EQ(bound.info().get_number_of_input_tray_info_ex(&count), -1);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(bound.info().get_number_of_input_tray_info(&count), 0);
    EXPECT_EQ(count, 0);
}

// Decoding skips the first two numbers of the index and reads the rest as character codes. The
// announced length is not relied on: 7 with three codes gives "ABC". At most eight characters are
// taken, so the ten codes in the second row end at H.
TEST(CPSWDevInfoTest, JobIdentifiersAndInstances)
{
    const struct
    {
        const char* index;
        int32_t code;
        const char* id;
    } cases[] = {
        {"1.7.65.66.67", 0, "ABC"},
        {"1.12.65.66.67.68.69.70.71.72.73.74", 0, "ABCDEFGH"},
        {"1.2.65.256", kPSWConversionError, ""},
        {"1", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // The old text must be gone in every row, also when 256 does not fit an octet and the call
        // fails.
        char id[256] = "stale";
        EXPECT_EQ(CPSWDevInfo::decode_job_id(c.index, id, sizeof id), c.code);
        EXPECT_STREQ(id, c.id);
    }
    // Encoding writes 101, the length and the character codes, so "AB" becomes 101.2.65.66. The
    // leading 101 differs from the 1 in the decoded indexes above, so the two functions are not
    // inverses of each other.
    EXPECT_EQ(CPSWDevInfo::encode_job_id("AB"), "101.2.65.66");
    EXPECT_EQ(CPSWDevInfo::encode_job_id(""), "101.0");
}

const std::string kJob = "1.3.6.1.4.1.32473.1.8.59.";

std::vector<CMibRow> JobMib()
{
    // The rows form a chain. The first one points to localization 3, whose entry gives character
    // set 106, and the texts are stored under a text number followed by that 106. Without the
    // chain the job's text numbers cannot be resolved.
    std::vector<CMibRow> mib = {
        {"1.3.6.1.4.1.32473.1.8.51.3.1.1.1.1.1", kPmsInteger, "3"},
        {"1.3.6.1.4.1.32473.1.8.51.4.1.1.7.1.3", kPmsInteger, "106"},
        {"1.3.6.1.4.1.32473.1.8.51.5.1.1.4.1.5.106", kPmsOctetString, "Alice"},
        {"1.3.6.1.4.1.32473.1.8.51.5.1.1.4.1.6.106", kPmsOctetString, "Printing"},
        {"1.3.6.1.4.1.32473.1.8.51.5.1.1.4.1.9.106", kPmsOctetString, "Report.pdf"},
    };
    for (const char* row : {"1", "2"}) {
        const std::string r = row;
        mib.push_back({kJob + "6.1.1.4.1." + r, kPmsObjectIdType,
                       "1.3.6.1.4.1.32473.1.8.58.2." + std::string(r == "1" ? "3" : "13")});
        // The value that decides the job kind: 17 for the first job and 4 for the second.
        mib.push_back({kJob + "6.1.1.9.1." + r, kPmsInteger, r == "1" ? "17" : "4"});
        mib.push_back({kJob + "6.1.1.10.1." + r, kPmsInteger, "-2"});
        // Larger than an int32_t can hold, so the record field has to be unsigned.
        mib.push_back({kJob + "16.1.1.5.1." + r, kPmsGauge32Type, "4000000000"});
        mib.push_back({kJob + "16.1.1.6.1." + r, kPmsGauge32Type, "8"});
        // Not a value of its own but a text number: 5 leads to "Alice" and the 6 in the next
        // column to "Printing", both under character set 106.
        mib.push_back({kJob + "6.1.1.5.1." + r, kPmsInteger, "5"});
        mib.push_back({kJob + "6.1.1.6.1." + r, kPmsInteger, "6"});
        // The job identifier is hidden in the index of this cell: row 1 ends in 65.66, which
        // decodes to "AB", and row 2 gives "AC". The value 9 is the text number of "Report.pdf".
        mib.push_back(
            {kJob + "10.1.1.7.1.2.65." + std::to_string(65 + std::stoi(r)), kPmsInteger, "9"});
        mib.push_back({kJob + "6.1.1.3.1." + r, kPmsOctetString, "job " + r});
        // The year takes two octets, high one first: 07 d8 is 2008. Then come month 12, day 31 and
        // the time 23:59:58. The rows below carry a last octet of ff and a text cut off after the
        // year.
        mib.push_back({kJob + "10.1.1.10.1." + r, kPmsOctetString, "\x07\xd8\x0c\x1f\x17\x3b\x3a"});
        mib.push_back({kJob + "16.1.1.4.1." + r, kPmsOctetString, "\x07\xd9\x01\x02\x03\x04\xff"});
        mib.push_back({kJob + "16.1.1.7.1." + r, kPmsOctetString, "\x07\xd8"});
    }
    mib.push_back(kEndOfView);
    return mib;
}

TEST(CPSWDevInfoTest, JobKindsSplitAtSeventeen)
{
    CSwitchSnmpAgent agent(kPrinter, 161, JobMib());
    CBound bound;
    CPSWDevInfo& info = bound.info();
    // Kind 0 lists both jobs, kind 1 the one with the value 4, and kind 2 the one with 17.
    const struct
    {
        uint32_t kind;
        std::vector<std::string> ids;
    } cases[] = {{0, {"AB", "AC"}}, {1, {"AC"}}, {2, {"AB"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        int32_t count = -1;
        ASSERT_EQ(info.get_number_of_job_info(c.kind, &count), 0);
        ASSERT_EQ(count, static_cast<int32_t>(c.ids.size()));
        for (size_t i = 0; i < c.ids.size(); ++i) {
            PSWJobInfo job{};
            // The getter has no kind argument: its index refers to the list made by the last count
            // call, so the count must come first.
            ASSERT_EQ(info.get_job_info(static_cast<int32_t>(i), &job), 0);
            EXPECT_STREQ(job.job_id, c.ids[i].c_str());
        }
    }
    int32_t count = -1;
    // Read again with kind 2, so that index 0 is job "AB", whose full record is compared below.
    ASSERT_EQ(info.get_number_of_job_info(2, &count), 0);
    PSWJobInfo job{};
    ASSERT_EQ(info.get_job_info(0, &job), 0);
    PSWJobInfo expected{};
    expected.job_type = 3;
    expected.kind_value = 17;
    expected.value_10 = -2;
    expected.value_16_5 = 4000000000u;
    expected.value_16_6 = 8;
    std::strcpy(expected.text_6_5, "Alice");
    std::strcpy(expected.text_6_6, "Printing");
    std::strcpy(expected.text_10_7, "Report.pdf");
    std::strcpy(expected.job_id, "AB");
    std::strcpy(expected.text_6_3, "job 1");
    expected.date_time_1 = PSWDateTime{2008, 12, 31, 23, 59, 58};
    expected.date_time_2 = PSWDateTime{2009, 1, 2, 3, 4, -1}; // signed octets
    expected.date_time_3 = PSWDateTime{2008, 0, 0, 0, 0, 0};  // missing octets are 0
    ExpectSameBytes(expected, job);
    // The agent has two jobs, but the list of kind 2 holds one, so index 1 is already outside.
    EXPECT_EQ(info.get_job_info(1, &job), kPSWIndexOutOfRange);

    int32_t value = 0;
    EXPECT_EQ(info.get_char_set(1, &value), 0);
    EXPECT_EQ(value, 106);
    // The variable still holds 106 from the call before, so the 0 shows that this call wrote it.
    EXPECT_EQ(info.get_char_set(0, &value), 0);
    EXPECT_EQ(value, 0) << "no localization rows keep the previous value";
}

TEST(CPSWDevInfoTest, AFailingCharacterSetLeavesTheJobTable)
{
    CPSWDevInfo info;
    CPSWPluginUSM usm;
    usm.set_v3_param(0, nullptr);
    ASSERT_EQ(info.init(EProtocol::IPv4, "127.0.0.42", &usm, 50, 0, 0), 0);
    int32_t count = -1;
    // No agent is set up at this address, so the request runs into its 50 millisecond limit. The
    // count stays at -1 and cannot be mistaken for an empty job list.
    EXPECT_EQ(info.get_number_of_job_info(0, &count), kPSWTimeout);
    EXPECT_EQ(count, -1);
}

// Records every request with its community and answers it.
struct CHeardSet
{
    std::string community;
    int32_t type = 0;
    std::string name;
    std::string value;
};

TEST(CPSWDevInfoTest, CancelSendsOneSetUnderTheWriteCommunity)
{
    std::mutex lock;
    std::vector<CHeardSet> heard;
    // The handler uses the mutex and the list by reference, so the agent has to be removed before
    // this test's locals go out of scope.
    ASSERT_TRUE(QvEmu::AddSwitchAgent(kPrinter, 161, [&](const QvEmu::CSwitchDatagram& in) {
        Owned<IPmsPdu> request(pms_create_pdu(nullptr));
        Owned<CPmsCommunityTarget> target = community_target();
        Owned<CPmsRawPacket> raw = datagram(in.bytes);
        // A datagram that cannot be decoded gets an empty list of replies, which means no answer
        // at all.
        if (CPmsTranslator::instance().decode_pdu(raw.get(), request.get(), target.get(), 0) != 0)
            return std::vector<QvEmu::CSwitchReply>{};
        const CPmsVarBind* bind = request->get_var_binds()->at(0);
        {
            const std::lock_guard<std::mutex> guard(lock);
            heard.push_back({target->get_community(), request->get_type(), bind->get_oid()->text(),
                             text_of(*bind->get_value())});
        }
        // The request itself is turned into the response. Its identifier and bindings stay as they
        // were, which lets the sender match the answer to its request.
        request->set_type(kPmsPduResponse);
        request->set_error_status(0);
        Bytes bytes;
        EXPECT_EQ(encode(request.get(), target.get(), &bytes), 0);
        return std::vector<QvEmu::CSwitchReply>{QvEmu::CSwitchReply{.bytes = bytes}};
    }));
    NPswTest::WriteUsualDeployment();
    {
        CBound bound;
        ASSERT_EQ(bound.info().cancel_job("AB"), 0);
    }
    {
        CBound bound;
        // A community given by the caller takes precedence over the one from the deployment.
        bound.info().set_write_community("caller-community");
        ASSERT_EQ(bound.info().cancel_job("A"), 0);
    }
    // Two cancellations and exactly two requests: nothing is read beforehand and nothing is sent
    // twice.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].community, "cancel-community");
    EXPECT_EQ(heard[0].type, kPmsPduSet);
    EXPECT_EQ(heard[0].name, "1.3.6.1.4.1.32473.1.8.76.3.2.1.1.101.2.65.66");
    EXPECT_EQ(heard[0].value, "1414");
    EXPECT_EQ(heard[1].community, "caller-community");
    EXPECT_EQ(heard[1].name, "1.3.6.1.4.1.32473.1.8.76.3.2.1.1.101.1.65");

    // Without a configured or given write community nothing is sent.
    NPswTest::WriteDeployment("[SNMP]\r\n");
    CBound unconfigured;
    EXPECT_EQ(unconfigured.info().cancel_job("AB"), kPSWInvalidArgument);
    EXPECT_EQ(heard.size(), 2u);
    QvEmu::RemoveSwitchAgent(kPrinter, 161);
}

// The handle has not been bound to a printer, so valid calls report a missing device. A job kind
// of 3 or a character-set choice of 2 gives the argument error instead, which shows that arguments
// are checked first.
TEST(CPSWDevInfoTest, TheHandleBindsItsInformationObject)
{
    NPswTest::CHandle handle;
    int32_t count = 0;
    EXPECT_EQ(PSWGetNumberOfStorageInfo(handle.get(), &count), kPSWNoDevice);
    EXPECT_EQ(PSWGetNumberOfJobInfo(handle.get(), 3, &count), kPSWInvalidArgument);
    EXPECT_EQ(PSWGetCharSet(handle.get(), 2, &count), kPSWInvalidArgument);
    EXPECT_EQ(PSWCancelJob(handle.get(), "AB"), kPSWNoDevice);
}

} // namespace
