// The whole PSW call sequence against snmpsim serving the full colour model: every call with
// its code and the records it gives, byte for byte, built from the data set's values.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "devmgmt/api/PSW.h"
#include "platform/emu/EmuSock.h"
#include "tests/devmgmt/api/PSWEndToEndSupport.h"
#include "tests/devmgmt/api/PSWTestSupport.h"

namespace {

using namespace NPswEndToEnd;

// The agent serves this folder, and the tests read their expected values from the same files.
// QVPF_SOURCE_DIR must expand to a string literal, as it is joined to the path by literal
// concatenation.
const std::string kDataFolder = QVPF_SOURCE_DIR "/tests/devmgmt/data";
// snmpsim picks the data set by community name, so this must stay equal to the file name
// fullcolour.snmprec without its ending.
constexpr const char* kCommunity = "fullcolour";
// Kept apart from the read community so that the log can show which of the two the SET used.
constexpr const char* kWriteCommunity = "fullcolour-cancel";
constexpr const char* kAddress = "127.0.0.1";
constexpr int32_t kTimeoutMs = 2000;

// Roots of the Host Resources MIB and, below it, the Printer MIB. The constants that follow are
// built from these at start-up in the order written, so a root has to stand above the strings that
// use it.
const std::string kHr = "1.3.6.1.2.1.25";
const std::string kPrt = "1.3.6.1.2.1.43";
const std::string kPriv = "1.3.6.1.4.1.32473.1.8";
const std::string kStorage = kHr + ".2.3.1";
const std::string kDevice = kHr + ".3.2.1";
const std::string kPrinter = kHr + ".3.5.1";
const std::string kInput = kPrt + ".8.2.1";
const std::string kPrivateTray = "1.3.6.1.4.1.32473.2.2.9999.43.8.2.1.2";
const std::string kOutput = kPrt + ".9.2.1";
const std::string kSupply = kPrt + ".11.1.1";
const std::string kAlert = kPrt + ".18.1.1";
const std::string kJob6 = kPriv + ".59.6.1.1";
const std::string kJob10 = kPriv + ".59.10.1.1";
const std::string kJob16 = kPriv + ".59.16.1.1";
const std::string kDeviceText = kPriv + ".51.5.1.1.4";
const std::string kCancel = kPriv + ".76.3.2.1.1";

// The OID of one table cell: Cell(kStorage, 2, "8") gives 1.3.6.1.2.1.25.2.3.1.2.8. The index may
// have several parts, such as "1.7" for a tray.
std::string Cell(const std::string& column, int c, const std::string& index)
{
    return column + "." + std::to_string(c) + "." + index;
}

// n when the text is the prefix and then a number of the codes; else 0.
int64_t CodeAfter(const std::string& text, const std::string& prefix,
                  const std::vector<int64_t>& codes)
{
    // A text shorter than the prefix also compares unequal, so substr below starts within the
    // text. Callers end the prefix with a dot, or else "2.1" would also match the start of "2.10".
    if (text.compare(0, prefix.size(), prefix) != 0)
        return 0;
    const std::string rest = text.substr(prefix.size());
    // An OID that goes deeper, such as a rest of "4.1", is rejected here because of its dot. The
    // test also keeps stoll from throwing on a rest without digits.
    if (rest.empty() || rest.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    const int64_t n = std::stoll(rest);
    for (const int64_t code : codes)
        if (code == n)
            return n;
    return 0;
}

// Both ends are included: Range(1, 8) has eight numbers. When from is above to the result is
// empty.
std::vector<int64_t> Range(int64_t from, int64_t to)
{
    std::vector<int64_t> out;
    for (int64_t n = from; n <= to; ++n)
        out.push_back(n);
    return out;
}

// The last number of a storage type OID: one ending in .2.1.4 gives 4, while .2.1.9 lies outside
// the range and gives 0.
int64_t StorageType(const std::string& oid)
{
    return CodeAfter(oid, kHr + ".2.1.", Range(1, 8));
}

// Two families of type OIDs share one field. Their code ranges do not overlap (1 to 6 and 10 to 21
// against 101 and up), so the number alone still tells which family it came from.
int64_t DeviceType(const std::string& oid)
{
    std::vector<int64_t> standard = Range(1, 6);
    for (const int64_t n : Range(10, 21))
        standard.push_back(n);
    std::vector<int64_t> own = Range(101, 109);
    for (const auto& range : {Range(151, 154), Range(201, 207)})
        own.insert(own.end(), range.begin(), range.end());
    // 0 is not a code in either list, so it can mean "not this family" and let the private prefix
    // be tried. A type in neither family ends as 0.
    if (const int64_t code = CodeAfter(oid, kHr + ".3.1.", standard); code != 0)
        return code;
    return CodeAfter(oid, kPriv + ".52.2.", own);
}

// The expected records, from the data set.
class CExpected
{
public:
    // Keeps a reference, so the data set must outlive this object and whatever still calls its
    // methods.
    explicit CExpected(const CDataSet& data) : d(data) {}

    // The fields follow the record's order, not the table's: the description, column 3, comes
    // after columns 4 and 5. The number given to text is the width of the field in bytes.
    CBytes Storage(const std::string& i) const
    {
        return CBytes()
            .i32(StorageType(d.text(Cell(kStorage, 2, i))))
            .i32(d.number(Cell(kStorage, 4, i)))
            .i32(d.number(Cell(kStorage, 5, i)))
            .text(d.text(Cell(kStorage, 3, i)), 256);
    }
    CBytes Device(const std::string& i) const
    {
        return CBytes()
            .i32(DeviceType(d.text(Cell(kDevice, 2, i))))
            .i32(d.number(Cell(kDevice, 5, i)))
            .text(d.text(Cell(kDevice, 3, i)), 256);
    }
    // Columns 2 to 11 become ten integers, 40 bytes, followed by five texts of 64, 64, 256, 64 and
    // 64 bytes, so the record takes 552 bytes. The extended tray record starts with these same
    // bytes.
    CBytes InputTray(const std::string& i) const
    {
        CBytes out;
        for (int c = 2; c <= 11; ++c)
            out.i32(d.number(Cell(kInput, c, i)));
        return out.text(d.text(Cell(kInput, 12, i)), 64)
            .text(d.text(Cell(kInput, 13, i)), 64)
            .text(d.text(Cell(kInput, 18, i)), 256)
            .text(d.text(Cell(kInput, 21, i)), 64)
            .text(d.text(Cell(kInput, 22, i)), 64);
    }
    CBytes OutputTray(const std::string& i) const
    {
        return CBytes()
            .i32(d.number(Cell(kOutput, 2, i)))
            .i32(d.number(Cell(kOutput, 6, i)))
            .text(d.text(Cell(kOutput, 7, i)), 64)
            .text(d.text(Cell(kOutput, 12, i)), 256);
    }
    // Takes the row as given and does not look at the supply's type. The caller passes the rows
    // whose type column is 3.
    CBytes Toner(const std::string& i) const
    {
        return CBytes()
            .i32(d.number(Cell(kSupply, 7, i)))
            .i32(d.number(Cell(kSupply, 8, i)))
            .i32(d.number(Cell(kSupply, 9, i)))
            .text(d.text(Cell(kSupply, 6, i)), 256);
    }
    // Column 3 has no field in the record, hence the list of columns instead of a range.
    CBytes Alert(const std::string& i) const
    {
        CBytes out;
        for (const int c : {2, 4, 5, 6, 7})
            out.i32(d.number(Cell(kAlert, c, i)));
        return out.text(d.text(Cell(kAlert, 8, i)), 256);
    }
    // The character set of a localization column's last row, looked up in its set column.
    int64_t CharSet(const std::string& localization, const std::string& sets) const
    {
        // The localization column needs at least one row, since back() on an empty vector is
        // undefined.
        const std::string row = d.rows(localization).back();
        // The row's first part is the device index and the cell's value is the second index of the
        // set column. Row "1" holding 2 reads sets.1.2. For a row without a dot, find gives npos
        // and substr keeps the whole row.
        return d.number(sets + "." + row.substr(0, row.find('.')) + "." +
                        std::to_string(d.number(localization + "." + row)));
    }
    int64_t PrivateCharSet() const { return CharSet(kPriv + ".51.3.1.1.1", kPriv + ".51.4.1.1.7"); }
    CBytes Job(const std::string& i) const
    {
        const std::string device = i.substr(0, i.find('.'));
        // The job's cell holds a number, not the text itself. The text sits in another table under
        // device index, that number and the private character set, so three lookups are made for
        // one field.
        const auto deviceText = [&](const std::string& cell) {
            return d.text(kDeviceText + "." + device + "." + std::to_string(d.number(cell)) + "." +
                          std::to_string(PrivateCharSet()));
        };
        // The index after the device index and the length: at most eight octets.
        std::string id;
        std::stringstream parts(i);
        std::string part;
        // Parts 0 and 1 are the device index and the length and are skipped; the others are
        // character codes. An index going on as 8.74.66.50.54.48.48.48.49 after the device index
        // gives "JB260001".
        for (int n = 0; std::getline(parts, part, '.'); ++n)
            if (n >= 2 && id.size() < 8)
                id += static_cast<char>(std::stoi(part));
        CBytes out;
        out.i32(CodeAfter(d.text(Cell(kJob6, 4, i)), kPriv + ".58.2.", Range(1, 12)))
            .i32(d.number(Cell(kJob6, 9, i)))
            .i32(d.number(Cell(kJob6, 10, i)))
            .i32(d.number(Cell(kJob16, 5, i)))
            .i32(d.number(Cell(kJob16, 6, i)))
            .text(deviceText(Cell(kJob6, 5, i)), 256)
            .text(deviceText(Cell(kJob6, 6, i)), 256)
            .text(deviceText(Cell(kJob10, 7, i)), 256)
            .text(id, 256)
            .text(d.text(Cell(kJob6, 3, i)), 256);
        for (const std::string& cell :
             {Cell(kJob10, 10, i), Cell(kJob16, 4, i), Cell(kJob16, 7, i)}) {
            // These octets follow SNMP's DateAndTime: a two-octet year with the high octet first,
            // then month, day, hour, minute and second. Octets 7 and 234 make the year 7 * 256 +
            // 234 = 2026.
            std::vector<uint8_t> o = d.octets(cell);
            // Padding to seven octets keeps the reads below in range. An empty value therefore
            // becomes six zero fields; octets after the seventh are ignored.
            o.resize(o.size() < 7 ? 7 : o.size(), 0);
            out.i16(o[0] * 256 + o[1]);
            // The octets are widened as signed bytes, so 200 would come out as -56 and not 200.
            for (size_t k = 2; k < 7; ++k)
                out.i16(static_cast<int8_t>(o[k]));
        }
        return out;
    }
    // Count, each record, then the copy past the end: -11 and the record untouched.
    template <typename Record, typename Build>
    CBytes Table(const std::vector<std::string>& rows, Build build) const
    {
        CBytes out;
        out.i32(static_cast<int64_t>(rows.size()));
        for (const std::string& row : rows)
            out.append(build(row));
        out.i32(kPSWIndexOutOfRange);
        // The fill must be the same 0xCC that CountAndCopy puts into its record before the call,
        // and as long as the whole struct. With two rows the layout is 2, record, record, the
        // code, then the fill.
        std::vector<uint8_t> untouched(sizeof(Record), 0xCC);
        return out.raw(untouched.data(), untouched.size());
    }

private:
    const CDataSet& d;
};

// Count and copy calls of one table into bytes, as CExpected::Table lays them out.
template <typename Record>
int32_t CountAndCopy(const std::function<int32_t(int32_t*)>& count,
                     const std::function<int32_t(int32_t, Record*)>& get, CBytes& out)
{
    // If the count call reports success without writing, -1 goes into the bytes and shows as a
    // difference, and the loop below makes no copy call.
    int32_t n = -1;
    if (const int32_t code = count(&n); code != 0)
        return code;
    out.i32(n);
    // Runs one step beyond the last record on purpose, to make the call past the end. An empty
    // table still gets that one call, with index 0.
    for (int32_t i = 0; i <= n; ++i) {
        Record record;
        // Filled anew for each index, so that bytes a call leaves unwritten show as 0xCC and not
        // as the previous record's values.
        std::memset(&record, 0xCC, sizeof record);
        const int32_t code = get(i, &record);
        // Past the end the code is part of the expected bytes, so it is recorded and not returned.
        // A failure at a valid index is returned instead, and then the call's own code check
        // reports it.
        if (i == n)
            out.i32(code);
        else if (code != 0)
            return code;
        out.raw(&record, sizeof record);
    }
    return 0;
}

// The count and copy calls of a table of the handle.
template <typename Record>
std::function<int32_t(CBytes&)> TableCalls(const PSWHandle& handle,
                                           int32_t (*count)(PSWHandle, int32_t*),
                                           int32_t (*get)(PSWHandle, int32_t, Record*))
{
    // The handle is held by reference because the list of calls is built while it is still null;
    // PSWInit sets it when the list runs. A copy would pass null to the table calls. The variable
    // given here must therefore outlive the returned function.
    return [&handle, count, get](CBytes& out) {
        return CountAndCopy<Record>([&](int32_t* n) { return count(handle, n); },
                                    [&](int32_t i, Record* r) { return get(handle, i, r); }, out);
    };
}

class PSWEndToEndTest : public testing::Test
{
protected:
    // One agent serves the whole suite, since starting it and letting it index its data is slow
    // compared with the calls.
    static void SetUpTestSuite()
    {
        s_data = std::make_unique<CDataSet>(kDataFolder + "/fullcolour.snmprec");
        // Every job's cancel object, under the write community.
        std::vector<std::string> cancels;
        // The first part of the job's row is dropped and 101 takes its place; the rest, the length
        // and the characters of the job's id, is kept. This is the same form of OID that the log
        // check at the end of the sequence looks for.
        for (const std::string& row : s_data->rows(kJob10 + ".7"))
            cancels.push_back(kCancel + ".101." + row.substr(row.find('.') + 1));
        s_agent = std::make_unique<CLoggedSnmpSim>(kDataFolder, kWriteCommunity, cancels);
        // A repeated run of the suite starts a new agent, which has to be waited for again.
        s_ready = false;
    }
    static void TearDownTestSuite()
    {
        s_agent.reset();
        s_data.reset();
    }
    void SetUp() override
    {
        // A skip raised in SetUp also keeps the test body from running, so the tests need no check
        // of their own.
        if (!s_agent->started())
            GTEST_SKIP() << "snmpsim is not installed";
        ASSERT_FALSE(s_data->empty());
        // The calls under test take an address but no port. SNMP's standard port 161 is mapped to
        // the one the agent listens on.
        ASSERT_TRUE(QvEmu::MapRemotePort(kAddress, 161, s_agent->port()));
        NPswTest::WriteDeployment(std::string("[SNMP]\r\nWriteCommunity=") + kWriteCommunity +
                                  "\r\n");
        // The agent indexes its data sets before it answers.
        for (int i = 0; !s_ready && i < 60; ++i) {
            // A fresh handle for each try, so no state of a failed try carries over. At 500 ms a
            // try, 60 tries wait about 30 seconds if each one runs into its timeout.
            NPswTest::CHandle probe;
            (void)PSWCommandString(probe.get(), "CmdSetCommunityGetOption", kCommunity);
            // Any code but a timeout counts as ready, even an error, since it shows that something
            // came back. The flag is static, so later tests of the suite skip the loop.
            s_ready = PSWInitDevice(probe.get(), kAddress, kPSWProtocolIPv4, 500, 0) != kPSWTimeout;
        }
        ASSERT_TRUE(s_ready) << "snmpsim does not answer";
    }

    static inline std::unique_ptr<CDataSet> s_data;
    static inline std::unique_ptr<CLoggedSnmpSim> s_agent;
    static inline bool s_ready = false;
};

// One call of the sequence: what it gives as bytes, and its code.
struct CCall
{
    std::string name;
    // Appends what the call wrote to its argument, and returns the call's code. It runs long after
    // the list is built, so what it captures by reference must live until then.
    std::function<int32_t(CBytes&)> run;
    int32_t code;
    CBytes expected;
};

// Builds the list of calls with their expected bytes first, then runs it in order on one handle,
// and finally reads the agent's log to see what was sent.
TEST_F(PSWEndToEndTest, TheWholeCallSequenceGivesTheDataSetsRecords)
{
    const CDataSet& d = *s_data;
    const CExpected e(d);
    // The fixture shows the cut: these device texts are longer than their fields.
    ASSERT_GT(d.text(Cell(kStorage, 3, "8")).size(), 255u);
    ASSERT_GT(d.text(Cell(kDevice, 3, "20")).size(), 255u);
    ASSERT_GT(d.text(Cell(kInput, 13, "1.7")).size(), 63u);
    ASSERT_GT(d.text(Cell(kOutput, 7, "1.12")).size(), 63u);
    ASSERT_GT(d.text(Cell(kAlert, 8, "1.5")).size(), 255u);
    ASSERT_GT(d.text(Cell(kJob6, 3, d.rows(kJob6 + ".3")[41])).size(), 255u);

    const std::vector<std::string> jobs = d.rows(kJob6 + ".4");
    ASSERT_EQ(jobs.size(), 100u);
    // Kind 0 holds every job, kind 2 those whose column 9 is 17, and kind 1 the rest.
    std::vector<std::string> jobsOfKind[3];
    for (const std::string& job : jobs) {
        jobsOfKind[0].push_back(job);
        jobsOfKind[d.number(Cell(kJob6, 9, job)) == 17 ? 2 : 1].push_back(job);
    }
    // With either group empty, the other would equal kind 0, and the comparison could not tell a
    // working filter from none.
    ASSERT_FALSE(jobsOfKind[1].empty());
    ASSERT_FALSE(jobsOfKind[2].empty());
    // Supply type 3 is toner in the Printer MIB; supplies of other types must not be counted in
    // the toner table.
    std::vector<std::string> toners;
    for (const std::string& row : d.rows(kSupply + ".5"))
        if (d.number(Cell(kSupply, 5, row)) == 3)
            toners.push_back(row);
    const std::vector<std::string> trays = d.rows(kInput + ".2");
    const std::vector<std::string> privateTrays = d.rows(kPrivateTray);
    // With several printer rows, the printer record is expected to come from the last one.
    const std::string lastPrinter = d.rows(kPrinter + ".1").back();
    const std::string sysObjectId = d.text("1.3.6.1.2.1.1.2.0");

    PSWHandle handle = nullptr;
    // Used for several calls, whose results depend on how far the handle's list of found devices
    // has been read. The texts start as zeros so that whole buffers can be compared, and the flag
    // as 0xFF so that writing 0 is visible.
    const auto deviceNext = [&](CBytes& out) {
        char address[kPSWDeviceTextSize] = {};
        char model[kPSWDeviceTextSize] = {};
        char oid[kPSWDeviceTextSize] = {};
        uint8_t flag = 0xFF;
        const int16_t found = PSWGetDeviceNext(handle, address, model, &flag, oid);
        out.raw(address, sizeof address).raw(model, sizeof model).u8(flag).raw(oid, sizeof oid);
        return static_cast<int32_t>(found);
    };

    // The order matters: the handle comes first, discovery needs its community, the reads need a
    // bound device, and the handle is released last. The expected values are worked out here,
    // before the first call has run.
    std::vector<CCall> calls = {
        {"PSWInit", [&](CBytes&) { return PSWInit(&handle); }, 0, {}},
        {"community for discovery",
         [&](CBytes&) { return PSWCommandString(handle, "CmdSetCommunityFind", kCommunity); },
         0,
         {}},
        {"community for reads",
         [&](CBytes&) { return PSWCommandString(handle, "CmdSetCommunityGetOption", kCommunity); },
         0,
         {}},
        {"PSWFindDeviceSNMP on the agent's address",
         [&](CBytes& out) {
             int32_t count = -1;
             const int32_t code =
                 PSWFindDeviceSNMP(handle, kAddress, kPSWProtocolIPv4, 500, 0, &count);
             out.i32(count);
             return code;
         },
         0, CBytes().i32(1)},
        {"PSWGetDeviceNext", deviceNext, 1,
         CBytes().text(kAddress, 64).text("Selvane M2210 LX", 64).u8(0).text(sysObjectId, 64)},
        {"PSWGetDeviceNext past the last (the flag is set to 0 all the same)", deviceNext, 0,
         CBytes().zeros(64).zeros(64).u8(0).zeros(64)},
        {"PSWFindResetPosition",
         [&](CBytes&) {
             PSWFindResetPosition(handle);
             return 0;
         },
         0,
         {}},
        {"PSWGetDeviceNext from the start again", deviceNext, 1,
         CBytes().text(kAddress, 64).text("Selvane M2210 LX", 64).u8(0).text(sysObjectId, 64)},
        {"PSWInitDevice",
         [&](CBytes&) { return PSWInitDevice(handle, kAddress, kPSWProtocolIPv4, kTimeoutMs, 1); },
         0,
         {}},
        {"PSWIsSupportedOID",
         [&](CBytes&) { return int32_t{PSWIsSupportedOID(handle, NPswTest::kModelOid)}; },
         1,
         {}},
        {"PSWRefreshOptions", [&](CBytes&) { return PSWRefreshOptions(handle); }, 0, {}},
    };

    // Every option name, with the value the data set gives.
    const auto text = [&](const char* name, uint16_t index, const std::string& value) {
        // The name is captured as a pointer, which is fine for the string literals passed here but
        // not for the buffer of a temporary string. The handle is captured by reference as in
        // TableCalls.
        calls.push_back({std::string("string ") + name + " " + std::to_string(index),
                         [&handle, name, index](CBytes& out) {
                             char buffer[kPSWOptionTextSize] = {};
                             const int32_t code =
                                 PSWGetOptionValueString(handle, name, index, buffer);
                             out.text(buffer, sizeof buffer);
                             return code;
                         },
                         0, CBytes().text(value, kPSWOptionTextSize)});
    };
    const auto integer = [&](const char* name, uint16_t index, int64_t value) {
        calls.push_back({std::string("integer ") + name + " " + std::to_string(index),
                         [&handle, name, index](CBytes& out) {
                             // -99 differs from 0 and -1, which are both real answers below, so a
                             // value left unwritten is not mistaken for one.
                             int32_t value = -99;
                             const int32_t code =
                                 PSWGetOptionValueInteger(handle, name, index, &value);
                             out.i32(value);
                             return code;
                         },
                         0, CBytes().i32(value)});
    };
    const auto boolean = [&](const char* name, uint16_t index, bool value) {
        calls.push_back({std::string("boolean ") + name + " " + std::to_string(index),
                         [&handle, name, index](CBytes& out) {
                             // 7 is neither of the two expected results, so an unwritten value
                             // shows.
                             int16_t value = 7;
                             const int32_t code =
                                 PSWGetOptionValueBoolean(handle, name, index, &value);
                             out.i16(value);
                             return code;
                         },
                         0, CBytes().i16(value ? 1 : 0)});
    };
    text("PrinterRomVersion", 0, d.text(Cell(kDevice, 3, "10")));
    text("SysName", 0, d.text("1.3.6.1.2.1.1.5.0"));
    text("NetWareSAPUnitName", 0, d.text(kPriv + ".64.4.2.1.7.10.19159104"));
    text("InputTrayName", 0, d.text(Cell(kInput, 13, "1.1")));
    // Option indexes count from 0 while the tray rows count from 1, so index 6 reads row 1.7. The
    // name is cut to 63 characters, as in the tray record's 64-byte field.
    text("InputTrayName", 6, d.text(Cell(kInput, 13, "1.7")).substr(0, 63));
    text("InputTrayName", 19, d.text(Cell(kInput, 13, "1.20")));
    text("InputTrayDescription", 5, d.text(Cell(kInput, 18, "1.6")).substr(0, 255));
    text("InputTrayMediaType", 8, d.text(Cell(kInput, 21, "1.9")));
    text("OutputTrayName", 11, d.text(Cell(kOutput, 7, "1.12")).substr(0, 63));
    text("OutputTrayName", 19, d.text(Cell(kOutput, 7, "1.20")));
    integer("MemorySizeInKByte", 0, d.number(kHr + ".2.2.0"));
    // Whole megabytes: the division drops the remainder, so 2047 KB would give 1.
    integer("MemorySizeInMByte", 0, d.number(kHr + ".2.2.0") / 1024);
    integer("FAXMaxSpeedDial", 0, d.number(kPriv + ".64.4.2.1.5.10.13124143"));
    integer("FAXType", 0, d.number(kPriv + ".53.13.2.1.6.104.1.1"));
    integer("NumberOfInputTray", 0, 20);
    integer("NumberOfOutputTray", 0, 20);
    integer("InputTrayIndex", 0, 1);
    integer("InputTrayIndex", 19, 20);
    integer("InputTrayType", 19, 5);
    integer("InputTrayMaxCapacityInSheets", 0, 500);
    integer("InputTrayMaxCapacityInSheets", 4, -1); // capacity in another unit
    integer("InputTrayCurrentLevelInPercent", 0, 50);
    integer("InputTrayCurrentLevelInPercent", 2, -1); // some remaining
    // A level above the capacity is passed on as it is, not held at 100.
    integer("InputTrayCurrentLevelInPercent", 3, 150);
    integer("InputTrayMediaSize", 0, 25);    // A4
    integer("InputTrayMediaSize", 3, 10000); // not in micrometres
    integer("InputTrayMediaSize", 4, 24);    // A3
    integer("InputTrayMediaDirection", 0, 3);
    integer("InputTrayMediaDirection", 1, 2);
    integer("InputTrayMediaDirection", 3, 1);
    integer("InputTrayMediaDimFeedDirChosen", 3, d.number(Cell(kInput, 6, "1.4")));
    integer("InputTrayMediaDimXFeedDirChosen", 3, d.number(Cell(kInput, 7, "1.4")));
    integer("PrinterRomVersionMajor", 0, 3);
    integer("PrinterRomVersionMinor", 0, 4);
    integer("PrinterRomVersionRevision", 0, 17);
    integer("FAXSIPStatus", 0, d.number(Cell(kDevice, 5, "141")));
    integer("PaperSizeGroupSetting", 0, d.number(kPriv + ".53.13.2.1.6.1.1.1"));
    integer("PaperSize8KSetting", 0, d.number(kPriv + ".53.13.2.1.6.1.1.2"));
    integer("PrintLimitedColorSetting", 0, d.number(kPriv + ".53.13.2.1.6.1.1.4"));
    integer("MinPasswordLength", 0, d.number(kPriv + ".53.13.2.1.6.1.1.5"));
    integer("UserPromptSetting", 0, d.number(kPriv + ".53.13.2.1.6.1.1.6"));
    integer("MonochromeFreemodeSetting", 0, d.number(kPriv + ".74.6.2.1.7.2.101.143.48"));
    integer("EmbeddedFAXServiceStatus", 0, d.number(kPriv + ".74.5.2.1.4.11"));
    for (uint16_t n = 1; n <= 5; ++n) {
        static const char* const kNames[] = {"CardifExtPDIInfo1", "CardifExtPDIInfo2",
                                             "CardifExtPDIInfo3", "CardifExtPDIInfo4",
                                             "CardifExtPDIInfo5"};
        // The names count from index 0 and the OIDs from 1, hence n - 1 for the name and n for the
        // cell.
        const int64_t value =
            d.number("1.3.6.1.4.1.32473.2.2.9999.960.101." + std::to_string(n) + ".0");
        integer(kNames[n - 1], 0, value < 0 ? 0 : value); // a negative value is none
    }
    for (const auto& [name, present] : std::vector<std::pair<const char*, bool>>{
             {"Scanner", true},
             {"Copier", true},
             {"FAXUnit", true},
             {"HardDisk", true},
             {"DuplexModule", true},
             {"OffsetCatch", true},
             {"InTrayMSI", true},
             {"InTrayExistHCF", true},
             {"InTrayExistHCF2", true},
             {"InTrayExistTTM", true},
             {"InTrayExistHCFA3", true},
             {"InTrayExistHCFPF35", false},
             {"InTrayExistHCFPF32", true},
             {"InTrayExistHCFPF31", true},
             {"FAXISDNG4Kit", d.number(kPriv + ".64.4.2.1.5.10.13124141") == 1},
             {"FAXLineSwitchKit", d.number(kPriv + ".64.4.2.1.5.10.13124142") == 1},
         })
        boolean(name, 0, present);
    // Two indexes with different answers show that the index is used and not ignored.
    boolean("OutputOffsetStacking", 0, false);
    boolean("OutputOffsetStacking", 1, true);

    // The information tables.
    calls.push_back({"storage", TableCalls(handle, &PSWGetNumberOfStorageInfo, &PSWGetStorageInfo),
                     0, e.Table<PSWStorageInfo>(d.rows(kStorage + ".2"), [&](const std::string& i) {
                         return e.Storage(i);
                     })});
    calls.push_back({"devices", TableCalls(handle, &PSWGetNumberOfDeviceInfo, &PSWGetDeviceInfo), 0,
                     e.Table<PSWDeviceInfo>(d.rows(kDevice + ".2"),
                                            [&](const std::string& i) { return e.Device(i); })});
    // This call has no count and no index, so it stands outside CountAndCopy. The expected record
    // is the status as an integer and then the error state octets in a field of four bytes.
    calls.push_back({"printer",
                     [&](CBytes& out) {
                         PSWPrinterInfo info;
                         std::memset(&info, 0xCC, sizeof info);
                         const int32_t code = PSWGetPrinterInfo(handle, &info);
                         out.raw(&info, sizeof info);
                         return code;
                     },
                     0,
                     CBytes()
                         .i32(d.number(Cell(kPrinter, 1, lastPrinter)))
                         .octets(d.octets(Cell(kPrinter, 2, lastPrinter)), 4)});
    calls.push_back(
        {"input trays", TableCalls(handle, &PSWGetNumberOfInputTrayInfo, &PSWGetInputTrayInfo), 0,
         e.Table<PSWInputTrayInfo>(trays, [&](const std::string& i) { return e.InputTray(i); })});
    calls.push_back(
        {"input trays with the private column",
         TableCalls(handle, &PSWGetNumberOfInputTrayInfoEx, &PSWGetInputTrayInfoEx), 0,
         e.Table<PSWInputTrayInfoEx>(trays, [&](const std::string& i) {
             // By position: the n-th private row to the n-th tray.
             size_t n = 0;
             // The loop ends because i is itself taken from trays. Trays and private rows are
             // paired by their place in the table and not by index, so with 3 private rows the
             // fourth tray gets -1.
             while (trays[n] != i)
                 ++n;
             return e.InputTray(i)
                 .i32(n < privateTrays.size() ? d.number(kPrivateTray + "." + privateTrays[n]) : -1)
                 .zeros(8);
         })});
    calls.push_back({"output trays",
                     TableCalls(handle, &PSWGetNumberOfOutputTrayInfo, &PSWGetOutputTrayInfo), 0,
                     e.Table<PSWOutputTrayInfo>(d.rows(kOutput + ".2"), [&](const std::string& i) {
                         return e.OutputTray(i);
                     })});
    calls.push_back(
        {"toner", TableCalls(handle, &PSWGetNumberOfTonerInfo, &PSWGetTonerInfo), 0,
         e.Table<PSWTonerInfo>(toners, [&](const std::string& i) { return e.Toner(i); })});
    calls.push_back({"alerts", TableCalls(handle, &PSWGetNumberOfAlertInfo, &PSWGetAlertInfo), 0,
                     e.Table<PSWAlertInfo>(d.rows(kAlert + ".2"),
                                           [&](const std::string& i) { return e.Alert(i); })});
    // PSWGetJobInfo takes no kind: the count call before it chooses which jobs its indexes refer
    // to. A count call of another kind in between would change the records.
    for (uint32_t kind = 0; kind <= 2; ++kind)
        calls.push_back(
            {"jobs of kind " + std::to_string(kind),
             [&, kind](CBytes& out) {
                 // The kind is captured by value, since the loop variable is gone by the time the
                 // call runs.
                 return CountAndCopy<PSWJobInfo>(
                     [&](int32_t* n) { return PSWGetNumberOfJobInfo(handle, kind, n); },
                     [&](int32_t i, PSWJobInfo* r) { return PSWGetJobInfo(handle, i, r); }, out);
             },
             0, e.Table<PSWJobInfo>(jobsOfKind[kind], [&](const std::string& i) {
                 return e.Job(i);
             })});
    for (uint32_t selector = 0; selector <= 1; ++selector)
        calls.push_back(
            {"character set " + std::to_string(selector),
             [&, selector](CBytes& out) {
                 int32_t value = -99;
                 const int32_t code = PSWGetCharSet(handle, selector, &value);
                 out.i32(value);
                 return code;
             },
             0,
             CBytes().i32(selector == 0 ? e.CharSet(kPrt + ".5.1.1.2", kPrt + ".7.1.1.4")
                                        : e.PrivateCharSet())});
    // The id is the text form of the job's index. The agent must see it turned back into length
    // and character codes in the OID of the SET checked below.
    calls.push_back(
        {"PSWCancelJob", [&](CBytes&) { return PSWCancelJob(handle, "JB260001"); }, 0, {}});
    calls.push_back({"PSWUnInit",
                     [&](CBytes&) {
                         // PSWUnInit gives no code, so 0 stands in for it. The handle is cleared
                         // so that the released value is not used again.
                         PSWUnInit(handle);
                         handle = nullptr;
                         return 0;
                     },
                     0,
                     {}});

    for (const CCall& call : calls) {
        SCOPED_TRACE(call.name);
        CBytes actual;
        // A wrong code ends the test, because the following calls build on the state this one
        // leaves. A difference in the bytes is reported and the sequence goes on.
        ASSERT_EQ(call.run(actual), call.code);
        EXPECT_TRUE(SameBytes(call.expected, actual));
    }

    // The agent got exactly one SET: the job's cancel object, INTEGER 1414, under the write
    // community of the configuration.
    const std::vector<std::string> log = s_agent->log_lines();
    // Positions are kept, not lines, because the community is looked up backwards from the SET's
    // place in the log.
    std::vector<size_t> sets;
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].find("flags: EXACT, SET") != std::string::npos)
            sets.push_back(i);
    ASSERT_EQ(sets.size(), 1u);
    // After 101 come the length 8 and the characters of JB260001: 74 is J, 66 is B, 50 is 2, 54 is
    // 6, 48 is 0 and 49 is 1.
    EXPECT_NE(log[sets[0]].find("Request var-binds: " + kCancel +
                                ".101.8.74.66.50.54.48.48.48.49=<1414>, flags"),
              std::string::npos)
        << log[sets[0]];
    // The agent names the community of each request on the line of its data set before it.
    size_t at = sets[0];
    // Stopping at 0 keeps the unsigned index from wrapping round. If no line names a community,
    // the first line of the log is checked and the expectation below fails.
    while (at > 0 && log[at].find("community name \"") == std::string::npos)
        --at;
    EXPECT_NE(log[at].find(std::string("community name \"") + kWriteCommunity + "\""),
              std::string::npos)
        << log[at];
}

// Compares the two tray calls with each other instead of with the data set: the extended record
// must be the plain one followed by -1 and eight zero bytes.
TEST_F(PSWEndToEndTest, TraysOfADeviceWithoutThePrivateColumnCarryMinusOne)
{
    const CDataSet colour(kDataFolder + "/colour.snmprec");
    // The test means something only while this data set has no private column. If one were added,
    // -1 would no longer be the right answer.
    ASSERT_TRUE(colour.rows(kPrivateTray).empty());
    NPswTest::CHandle handle;
    ASSERT_EQ(PSWCommandString(handle.get(), "CmdSetCommunityGetOption", "colour"), 0);
    ASSERT_EQ(PSWInitDevice(handle.get(), kAddress, kPSWProtocolIPv4, kTimeoutMs, 1), 0);
    int32_t plain = -1;
    int32_t extended = -1;
    ASSERT_EQ(PSWGetNumberOfInputTrayInfo(handle.get(), &plain), 0);
    ASSERT_EQ(PSWGetNumberOfInputTrayInfoEx(handle.get(), &extended), 0);
    ASSERT_EQ(extended, plain);
    ASSERT_EQ(plain, static_cast<int32_t>(colour.rows(kInput + ".2").size()));
    for (int32_t i = 0; i < plain; ++i) {
        SCOPED_TRACE(i);
        PSWInputTrayInfo basic;
        PSWInputTrayInfoEx ex;
        // The fill makes sure that the eight zero bytes at the end were written by the call and
        // were not there by chance.
        std::memset(&ex, 0xCC, sizeof ex);
        ASSERT_EQ(PSWGetInputTrayInfo(handle.get(), i, &basic), 0);
        ASSERT_EQ(PSWGetInputTrayInfoEx(handle.get(), i, &ex), 0);
        EXPECT_TRUE(SameBytes(CBytes().raw(&basic, sizeof basic).i32(-1).zeros(8),
                              CBytes().raw(&ex, sizeof ex)));
    }
}

// The same agent answers here with a data set of another model, chosen by the community. The
// device can be reached, so what is tested is the refusal and not a timeout.
TEST_F(PSWEndToEndTest, AnotherModelIsNeitherFoundNorBound)
{
    NPswTest::CHandle handle;
    ASSERT_EQ(PSWCommandString(handle.get(), "CmdSetCommunityFind", "othermodel"), 0);
    int32_t count = -1;
    // Finding nothing is a success with a count of 0, not an error. The count starts at -1 to show
    // that the 0 was written.
    ASSERT_EQ(PSWFindDeviceSNMP(handle.get(), kAddress, kPSWProtocolIPv4, 500, 0, &count), 0);
    EXPECT_EQ(count, 0);
    // Discovery and reads have a community each, so the data set has to be chosen a second time
    // before the device is bound.
    ASSERT_EQ(PSWCommandString(handle.get(), "CmdSetCommunityGetOption", "othermodel"), 0);
    EXPECT_EQ(PSWInitDevice(handle.get(), kAddress, kPSWProtocolIPv4, kTimeoutMs, 1), -2);
    int32_t trays = -1;
    // After the refused bind the handle has no device, and a table call must say so instead of
    // reading from the address just tried.
    EXPECT_EQ(PSWGetNumberOfInputTrayInfo(handle.get(), &trays), kPSWNoDevice);
}

} // namespace
