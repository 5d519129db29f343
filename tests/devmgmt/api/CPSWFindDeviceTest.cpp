// Discovery through the PSW interface: broadcasts over the machine's datagram switch, the model
// table, the filters, the order of the results.
#include "devmgmt/api/internal/CPSWFindDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devmgmt/api/internal/PSWModelTable.h"
#include "devmgmt/snmp/IPmsValue.h"
#include "tests/devmgmt/api/PSWTestSupport.h"
#include "tests/devmgmt/snmp/SwitchAgentSupport.h"

using namespace NPswTest;
using NPmsTest::CMibRow;
using NPmsTest::CSwitchSnmpAgent;

namespace {

// One-row MIB for an agent: sysObjectID with the given OID as its value. It is the one object a
// find asks for, as the check of the heard names in the first test shows.
std::vector<CMibRow> Answering(const std::string& sys_object_id)
{
    return {{"1.3.6.1.2.1.1.2.0", kPmsObjectIdType, sys_object_id}};
}

// The defaulted comparison covers all three texts, so comparing two vectors of these also checks
// the order of the results.
struct CFound
{
    std::string address, model, oid;
    bool operator==(const CFound&) const = default;
};

// gtest finds this through the namespace of CFound and prints readable entries when a list
// differs.
std::ostream& operator<<(std::ostream& out, const CFound& found)
{
    return out << found.address << " " << found.model << " " << found.oid;
}

// What PSWGetDeviceNext hands out until it returns 0.
std::vector<CFound> Listed(PSWHandle handle)
{
    std::vector<CFound> out;
    char address[64], model[64], oid[64];
    // Starts at a value other than the expected 0, so the check below passes only if the call
    // really wrote the flag.
    uint8_t flag = 7;
    while (PSWGetDeviceNext(handle, address, model, &flag, oid) == 1) {
        EXPECT_EQ(flag, 0);
        out.push_back({address, model, oid});
        // Ends the loop at 101 entries, so an iteration that never returned 0 would fail the
        // comparison instead of hanging the test.
        if (out.size() > 100)
            break;
    }
    return out;
}

// Presets the count to -1, which no expectation here accepts, so a find that left it unwritten
// would be noticed. A null address is the broadcast case; a text asks that one address.
int32_t Find(PSWHandle handle, int32_t* count, const char* address = nullptr)
{
    *count = -1;
    return PSWFindDeviceSNMP(handle, address, kPSWProtocolIPv4, 100, 0, count);
}

const std::string kModel = kModelOid;

// Four agents: the model itself, a sub-model under it, a sibling whose last arc merely starts
// like the model's, and another arc of the maker. The third also answers twice per request.
class CFourAgents
{
public:
    CSwitchSnmpAgent same{"127.0.0.11", 161, Answering(kModel)};
    CSwitchSnmpAgent below{"127.0.0.12", 161, Answering(kModel + ".5.1")};
    CSwitchSnmpAgent sibling{"127.0.0.13",
                             161,
                             Answering(kModel + "5"),
                             {.before = [](size_t, const NPmsTest::Bytes& answer) {
                                 // Returns a copy of the answer whatever the request's index,
                                 // which gives the second datagram for each request.
                                 return std::vector<QvEmu::CSwitchReply>{{.bytes = answer}};
                             }}};
    CSwitchSnmpAgent other{"127.0.0.14", 161, Answering("1.3.6.1.4.1.32473.1.1")};
};

// Both expected entries carry the name of the same table row, while the OID stays the one the
// agent reported, including the .5.1 of the sub-model.
const CFound kSame{"127.0.0.11", "Selvane M2210 LX", kModel};
const CFound kBelow{"127.0.0.12", "Selvane M2210 LX", kModel + ".5.1"};

} // namespace

TEST(CPSWFindDeviceTest, KeepsTheModelsOfTheTableLastAnswerFirst)
{
    CFourAgents agents;
    CHandle handle;
    int32_t count = 0;
    ASSERT_EQ(Find(handle.get(), &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(Listed(handle.get()), (std::vector<CFound>{kBelow, kSame}));
    char buffer[64];
    uint8_t flag = 0;
    EXPECT_EQ(PSWGetDeviceNext(handle.get(), buffer, buffer, &flag, buffer), 0) << "none left";
    // Rewinds the list without a new search: after both listings the agent has still heard a
    // single request.
    PSWFindResetPosition(handle.get());
    EXPECT_EQ(Listed(handle.get()), (std::vector<CFound>{kBelow, kSame})) << "again";
    EXPECT_EQ(agents.same.heard().size(), 1u) << "one GET for one try";
    EXPECT_EQ(agents.same.heard()[0].names, std::vector<std::string>{"1.3.6.1.2.1.1.2.0"});
}

TEST(CPSWFindDeviceTest, FiltersArePlainPrefixesOfTheModelsKept)
{
    CFourAgents agents;
    const struct
    {
        std::vector<std::string> filters;
        std::vector<CFound> listed;
    } cases[] = {
        {{}, {kBelow, kSame}},
        {{"1.3.6.1.4.1.32473.2.1"}, {kBelow, kSame}},
        {{"1.3.6.1.4.1.32473.1"}, {}},
        {{"1.3.6.1.4.1.32473.1", kModel + ".5"}, {kBelow}},
        // No dot boundary: a filter ending inside an arc still matches.
        {{kModel.substr(0, kModel.size() - 1)}, {kBelow, kSame}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // A fresh handle for each case, because filters add up on a handle until they are cleared.
        CHandle handle;
        for (const std::string& filter : cases[i].filters)
            EXPECT_EQ(PSWFindAddFilter(handle.get(), filter.c_str()), 0);
        int32_t count = 0;
        ASSERT_EQ(Find(handle.get(), &count), 0);
        EXPECT_EQ(count, static_cast<int32_t>(cases[i].listed.size()));
        EXPECT_EQ(Listed(handle.get()), cases[i].listed);
        // Cleared, every model of the table is kept again.
        PSWFindClearFilter(handle.get());
        ASSERT_EQ(Find(handle.get(), &count), 0);
        EXPECT_EQ(count, 2);
    }
}

TEST(CPSWFindDeviceTest, FilterTableHoldsFiftyAndRefusesWhatItWouldCut)
{
    CPSWFindDevice finder;
    // Fills slots 0 to 49 with distinct texts, so slot 49 can show afterwards that the 51st filter
    // overwrote nothing.
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(finder.add_filter(("1.3.6.1.4.1." + std::to_string(i)).c_str()), 0);
    EXPECT_EQ(finder.add_filter("1.3.6.1.4.1.32473"), 0) << "a 51st is dropped silently";
    EXPECT_STREQ(finder.filter(49), "1.3.6.1.4.1.49");
    finder.clear_filter();
    // The limit is 63 characters: 64 give -2 and leave slot 0 empty rather than holding a cut
    // prefix, which would match more devices than asked for.
    const std::string longest(63, '1'), tooLong(64, '1');
    EXPECT_EQ(finder.add_filter(tooLong.c_str()), -2);
    EXPECT_STREQ(finder.filter(0), "");
    EXPECT_EQ(finder.add_filter(longest.c_str()), 0);
    EXPECT_EQ(finder.filter(0), longest);
}

TEST(CPSWFindDeviceTest, ASecondRunReplacesTheFirstAndAFailedOneListsNothing)
{
    CHandle handle;
    int32_t count = 0;
    {
        CSwitchSnmpAgent first("127.0.0.11", 161, Answering(kModel));
        ASSERT_EQ(Find(handle.get(), &count), 0);
        EXPECT_EQ(count, 1);
    }
    CSwitchSnmpAgent second("127.0.0.12", 161, Answering(kModel + ".5.1"));
    ASSERT_EQ(Find(handle.get(), &count), 0);
    EXPECT_EQ(Listed(handle.get()), std::vector<CFound>{kBelow});

    // An IPv6 text asked as IPv4 is refused before anything is sent, and the list is gone.
    PSWFindResetPosition(handle.get());
    // The position was reset just before, so the empty listing below means the entries are gone,
    // not merely read to the end.
    EXPECT_EQ(Find(handle.get(), &count, "fe80::12"), -2);
    EXPECT_TRUE(Listed(handle.get()).empty());
    EXPECT_EQ(second.heard().size(), 1u);
}

TEST(CPSWFindDeviceTest, OneAddressAndTheFindCommunity)
{
    CFourAgents agents;
    CHandle handle;
    int32_t count = 0;
    ASSERT_EQ(Find(handle.get(), &count, "127.0.0.12"), 0);
    EXPECT_EQ(Listed(handle.get()), std::vector<CFound>{kBelow});
    EXPECT_TRUE(agents.same.heard().empty());

    // The agents read "public" only: with another community nobody answers.
    ASSERT_EQ(PSWCommandString(handle.get(), "CmdSetCommunityFind", "secret"), 0);
    ASSERT_EQ(Find(handle.get(), &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(agents.same.heard().size(), 1u) << "heard, not answered";
}

TEST(CPSWFindDeviceTest, NothingIsListedBeforeARun)
{
    CPSWFindDevice finder;
    char buffer[64];
    uint8_t flag = 9;
    EXPECT_FALSE(finder.get_next(buffer, buffer, &flag, buffer));
    // A call that has nothing to hand out leaves the caller's flag as it was.
    EXPECT_EQ(flag, 9);
    int32_t count = 5;
    // The refused run still sets the count, from 5 to 0.
    EXPECT_EQ(finder.find(PSWModelTable, &count), -2) << "not prepared";
    EXPECT_EQ(count, 0);
}

TEST(CPSWFindDeviceTest, ModelRowsMatchWholeArcs)
{
    // The row's OID must be the whole start of the device's OID, ending at a dot or at the end.
    // Appending "5" changes the last arc and fails, and a shorter OID fails too, unlike the
    // filters, which compare plain characters.
    const struct
    {
        std::string oid;
        bool model;
    } cases[] = {
        {kModel, true},        {kModel + ".5.1", true},
        {kModel + "5", false}, {kModel.substr(0, kModel.size() - 2), false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(psw_is_model_oid(c.oid.c_str(), PSWModelTable[0].sys_object_id), c.model)
            << c.oid;
    EXPECT_EQ(PSWModelTable[1].model_name, nullptr) << "one row, then the end";
}
