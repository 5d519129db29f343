// The PSW C interface: handles, communities, argument checks and the codes before any bind.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "devmgmt/api/PSW.h"
#include "devmgmt/api/internal/CPSWContext.h"

namespace {

// Exercises the C interface with no device behind it. The tests pass good and bad arguments and
// compare the status codes: -2 for a refused argument or a null handle, -5 for an unknown command
// or an unserved protocol, -8 when no device is bound. Tests that need a handle make their own, so
// none depends on what another left behind. CHandle pairs PSWInit with PSWUnInit and opens the
// context behind the opaque handle, which lets a test see what a call stored or left alone.
class CHandle
{
public:
    CHandle() { EXPECT_EQ(PSWInit(&m_handle), 0); }
    ~CHandle() { PSWUnInit(m_handle); }
    PSWHandle get() const { return m_handle; }
    CPSWContext& context() const { return *static_cast<CPSWContext*>(m_handle); }

private:
    PSWHandle m_handle = nullptr;
};

TEST(PSWTest, InitAndUnInit)
{
    // With nowhere to store the handle, the call must refuse before it creates anything for the
    // caller.
    EXPECT_EQ(PSWInit(nullptr), -2);
    PSWHandle handle = nullptr;
    // This is fatal on failure because the context behind the handle is dereferenced below.
    ASSERT_EQ(PSWInit(&handle), 0);
    ASSERT_NE(handle, nullptr);
    const CPSWContext& context = *static_cast<CPSWContext*>(handle);
    // A new handle holds empty communities, not null ones: EXPECT_STREQ tells a null pointer from
    // an empty text.
    EXPECT_STREQ(context.find_community(), "");
    EXPECT_STREQ(context.get_option_community(), "");
    EXPECT_STREQ(context.write_community(), "");
    PSWUnInit(handle);
    // The call returns nothing, so the check is that the process survives a null handle.
    PSWUnInit(nullptr);
}

TEST(PSWTest, FailedAllocationAnswersThreeAndNullsTheHandle)
{
    // The made-up non-null value shows whether psw_init writes the handle on failure; left alone,
    // it would still read 0x1234.
    PSWHandle handle = reinterpret_cast<PSWHandle>(0x1234);
    // psw_init takes the maker of the context as an argument, so a test can play a failed
    // allocation without using up memory. This maker returns null.
    EXPECT_EQ(psw_init(&handle, [] { return std::unique_ptr<CPSWContext>(); }), 3);
    EXPECT_EQ(handle, nullptr);
    handle = reinterpret_cast<PSWHandle>(0x1234);
    // This maker throws instead; the exception must end as code 3 and not leave the call. The
    // return type is spelled out because a lambda that only throws would be deduced as void.
    EXPECT_EQ(psw_init(&handle, []() -> std::unique_ptr<CPSWContext> { throw std::bad_alloc(); }),
              3);
    EXPECT_EQ(handle, nullptr);
    // Every later call with it is refused.
    EXPECT_EQ(PSWCommandString(handle, "CmdSetCommunityFind", "x"), -2);
    EXPECT_EQ(PSWRefreshOptions(handle), -2);
}

TEST(PSWTest, CommandStringSetsTheNamedCommunity)
{
    // Each row gives the call's status and then all three communities, so a value stored in the
    // wrong place shows as well as a missing one. The trailing space and the lower-case name get
    // -5: names are compared exactly.
    const struct
    {
        const char* name;
        int32_t status;
        const char* find;
        const char* get_option;
        const char* write;
    } cases[] = {
        {"CmdSetCommunityFind", 0, "v", "", ""},  {"CmdSetCommunityGetOption", 0, "", "v", ""},
        {"CmdSetCommunityWrite", 0, "", "", "v"}, {"CmdSetCommunityFind ", -5, "", "", ""},
        {"cmdsetcommunityfind", -5, "", "", ""},  {"", -5, "", "", ""},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // A new handle for each row keeps the value of an earlier row from satisfying a later one.
        CHandle handle;
        EXPECT_EQ(PSWCommandString(handle.get(), cases[i].name, "v"), cases[i].status);
        EXPECT_STREQ(handle.context().find_community(), cases[i].find);
        EXPECT_STREQ(handle.context().get_option_community(), cases[i].get_option);
        EXPECT_STREQ(handle.context().write_community(), cases[i].write);
    }
}

TEST(PSWTest, CommunityOfMaximumLengthIsKeptWholeAndLongerIsRefused)
{
    CHandle handle;
    // The limit is 255 characters: 255 are stored whole, 256 are refused with -2 and not cut to
    // fit.
    const std::string longest(255, 'c');
    EXPECT_EQ(PSWCommandString(handle.get(), "CmdSetCommunityWrite", longest.c_str()), 0);
    EXPECT_EQ(handle.context().write_community(), longest);
    const std::string tooLong(256, 'd');
    EXPECT_EQ(PSWCommandString(handle.get(), "CmdSetCommunityWrite", tooLong.c_str()), -2);
    // A refused value leaves the earlier one in force.
    EXPECT_EQ(handle.context().write_community(), longest);
    // An empty text is a valid value, and is how a community is cleared.
    EXPECT_EQ(PSWCommandString(handle.get(), "CmdSetCommunityWrite", ""), 0);
    EXPECT_STREQ(handle.context().write_community(), "");

    EXPECT_EQ(PSWCommandString(nullptr, "CmdSetCommunityWrite", "x"), -2);
    EXPECT_EQ(PSWCommandString(handle.get(), nullptr, "x"), -2);
    EXPECT_EQ(PSWCommandString(handle.get(), "CmdSetCommunityWrite", nullptr), -2);
}

TEST(PSWTest, CommandIntegerKnowsNoCommand)
{
    CHandle handle;
    int32_t value = 5;
    // A name that PSWCommandString accepts is still unknown here.
    EXPECT_EQ(PSWCommandInteger(handle.get(), "CmdSetCommunityFind", &value), -5);
    // A null name counts as an unknown command, -5, whereas PSWCommandString answers -2 to it.
    EXPECT_EQ(PSWCommandInteger(handle.get(), nullptr, &value), -5);
    // The name is unknown too, so -2 instead of -5 shows that the pointer is checked first.
    EXPECT_EQ(PSWCommandInteger(handle.get(), "CmdSetCommunityFind", nullptr), -2);
    EXPECT_EQ(PSWCommandInteger(nullptr, "CmdSetCommunityFind", &value), -2);
    EXPECT_EQ(value, 5);
}

TEST(PSWTest, OptionAndInformationCallsNeedABoundDevice)
{
    CHandle handle;
    PSWHandle h = handle.get();
    int16_t flag = 0;
    int32_t value = 0;
    uint32_t unsignedValue = 0;
    char text[256] = {};
    PSWStorageInfo storage{};
    PSWDeviceInfo device{};
    PSWPrinterInfo printer{};
    PSWInputTrayInfo tray{};
    PSWInputTrayInfoEx trayEx{};
    PSWOutputTrayInfo output{};
    PSWTonerInfo toner{};
    PSWAlertInfo alert{};
    PSWJobInfo job{};

    // The calls run while the array is being filled, each once on the unbound handle and once on
    // null with the same other arguments. The loop below only compares the stored codes, and its
    // trace gives the row, counted from 0.
    const struct
    {
        int32_t unbound, null_handle;
    } cases[] = {
        {PSWRefreshOptions(h), PSWRefreshOptions(nullptr)},
        {PSWGetOptionValueBoolean(h, "x", 0, &flag),
         PSWGetOptionValueBoolean(nullptr, "x", 0, &flag)},
        {PSWGetOptionValueInteger(h, "MemorySizeInKByte", 0, &value),
         PSWGetOptionValueInteger(nullptr, "MemorySizeInKByte", 0, &value)},
        {PSWGetOptionValueUInteger(h, "x", 0, &unsignedValue),
         PSWGetOptionValueUInteger(nullptr, "x", 0, &unsignedValue)},
        {PSWGetOptionValueString(h, "x", 0, text), PSWGetOptionValueString(nullptr, "x", 0, text)},
        {PSWGetNumberOfStorageInfo(h, &value), PSWGetNumberOfStorageInfo(nullptr, &value)},
        {PSWGetStorageInfo(h, 0, &storage), PSWGetStorageInfo(nullptr, 0, &storage)},
        {PSWGetNumberOfDeviceInfo(h, &value), PSWGetNumberOfDeviceInfo(nullptr, &value)},
        {PSWGetDeviceInfo(h, 0, &device), PSWGetDeviceInfo(nullptr, 0, &device)},
        {PSWGetPrinterInfo(h, &printer), PSWGetPrinterInfo(nullptr, &printer)},
        {PSWGetNumberOfInputTrayInfo(h, &value), PSWGetNumberOfInputTrayInfo(nullptr, &value)},
        {PSWGetNumberOfInputTrayInfoEx(h, &value), PSWGetNumberOfInputTrayInfoEx(nullptr, &value)},
        {PSWGetInputTrayInfo(h, 0, &tray), PSWGetInputTrayInfo(nullptr, 0, &tray)},
        {PSWGetInputTrayInfoEx(h, 0, &trayEx), PSWGetInputTrayInfoEx(nullptr, 0, &trayEx)},
        {PSWGetNumberOfOutputTrayInfo(h, &value), PSWGetNumberOfOutputTrayInfo(nullptr, &value)},
        {PSWGetOutputTrayInfo(h, 0, &output), PSWGetOutputTrayInfo(nullptr, 0, &output)},
        {PSWGetNumberOfTonerInfo(h, &value), PSWGetNumberOfTonerInfo(nullptr, &value)},
        {PSWGetTonerInfo(h, 0, &toner), PSWGetTonerInfo(nullptr, 0, &toner)},
        {PSWGetNumberOfAlertInfo(h, &value), PSWGetNumberOfAlertInfo(nullptr, &value)},
        {PSWGetAlertInfo(h, 0, &alert), PSWGetAlertInfo(nullptr, 0, &alert)},
        {PSWGetNumberOfJobInfo(h, 2, &value), PSWGetNumberOfJobInfo(nullptr, 2, &value)},
        {PSWGetJobInfo(h, 0, &job), PSWGetJobInfo(nullptr, 0, &job)},
        {PSWCancelJob(h, "1"), PSWCancelJob(nullptr, "1")},
        {PSWGetCharSet(h, 1, &value), PSWGetCharSet(nullptr, 1, &value)},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].unbound, -8);
        EXPECT_EQ(cases[i].null_handle, -2);
    }

    // A missing out-pointer is refused before the missing device.
    EXPECT_EQ(PSWGetOptionValueInteger(h, "MemorySizeInKByte", 0, nullptr), -2);
    EXPECT_EQ(PSWGetOptionValueString(h, nullptr, 0, text), -2);
    EXPECT_EQ(PSWGetNumberOfStorageInfo(h, nullptr), -2);
    EXPECT_EQ(PSWGetJobInfo(h, 0, nullptr), -2);
    EXPECT_EQ(PSWCancelJob(h, nullptr), -2);
}

TEST(PSWTest, SelectorsOutOfRangeAreRefusedWithoutTouchingTheResult)
{
    CHandle handle;
    int32_t value = 77;
    // The handle is unbound, so -2 instead of -8 shows that the selector is checked before the
    // device. Job kind 2 and character set selector 1 pass that check in the test above; 3 and 2
    // are the first values past them.
    EXPECT_EQ(PSWGetNumberOfJobInfo(handle.get(), 3, &value), -2);
    EXPECT_EQ(PSWGetCharSet(handle.get(), 2, &value), -2);
    EXPECT_EQ(value, 77);
}

TEST(PSWTest, IsSupportedOIDBeforeABind)
{
    CHandle handle;
    // An empty or null identifier is answered with 0, not supported, and is no error; only the
    // null handle gives -2.
    EXPECT_EQ(PSWIsSupportedOID(handle.get(), ""), 0);
    EXPECT_EQ(PSWIsSupportedOID(handle.get(), nullptr), 0);
    EXPECT_EQ(PSWIsSupportedOID(handle.get(), "1.3.6.1.4.1"), 0);
    EXPECT_EQ(PSWIsSupportedOID(nullptr, "1.3.6.1.4.1"), -2);
}

TEST(PSWTest, DiscoveryArgumentChecks)
{
    CHandle handle;
    int32_t count = 9;
    const PSWSnmpV3Param param{};
    const std::string longAddress(64, '1');
    // Protocol 3 is a known code that discovery does not serve, hence -5; 4 and 0 are no protocol
    // codes at all, hence -2.
    EXPECT_EQ(PSWFindDeviceSNMP(handle.get(), nullptr, 3, 1000, 1, &count), -5);
    EXPECT_EQ(PSWFindDeviceSNMP(handle.get(), nullptr, 4, 1000, 1, &count), -2);
    EXPECT_EQ(PSWFindDeviceSNMP(handle.get(), nullptr, 0, 1000, 1, &count), -2);
    EXPECT_EQ(PSWFindDeviceSNMP(handle.get(), nullptr, 1, 1000, 1, nullptr), -2);
    EXPECT_EQ(PSWFindDeviceSNMP(nullptr, nullptr, 1, 1000, 1, &count), -2);
    EXPECT_EQ(PSWFindDeviceSNMP(handle.get(), longAddress.c_str(), 1, 1000, 1, &count), -2);
    // Mode 2 needs a parameter record, so a null one is refused; the next call has the record but
    // an unknown protocol.
    EXPECT_EQ(PSWFindDeviceSNMPEx(handle.get(), nullptr, 1, 2, nullptr, 1000, 1, &count), -2);
    EXPECT_EQ(PSWFindDeviceSNMPEx(handle.get(), nullptr, 6, 2, &param, 1000, 1, &count), -2);
    // No refused call may write the count, which still holds its starting 9.
    EXPECT_EQ(count, 9);
}

TEST(PSWTest, BindArgumentChecks)
{
    CHandle handle;
    const std::string longAddress(64, '1');
    // Unlike discovery, a bind has no default address to fall back on.
    EXPECT_EQ(PSWInitDevice(handle.get(), nullptr, 1, 1000, 1), -2);
    EXPECT_EQ(PSWInitDevice(nullptr, "127.0.0.1", 1, 1000, 1), -2);
    EXPECT_EQ(PSWInitDevice(handle.get(), "127.0.0.1", 4, 1000, 1), -2);
    EXPECT_EQ(PSWInitDevice(handle.get(), longAddress.c_str(), 1, 1000, 1), -2);
    EXPECT_EQ(PSWInitDeviceEx(handle.get(), "127.0.0.1", 1, 2, nullptr, 1000, 1), -2);
    // Still unbound afterwards.
    EXPECT_EQ(PSWRefreshOptions(handle.get()), -8);
}

TEST(PSWTest, DiscoveryAddressDefaultsToTheBroadcastOfTheProtocol)
{
    EXPECT_STREQ(psw_find_address(1, nullptr), "255.255.255.255");
    EXPECT_STREQ(psw_find_address(2, nullptr), "255.255.255.255");
    EXPECT_STREQ(psw_find_address(5, nullptr), "ff02::1");
    EXPECT_STREQ(psw_find_address(5, "fe80::1"), "fe80::1");
    // Codes and kinds are numbered differently: code 5 gives kind 4, while code 4 itself is
    // refused.
    const struct
    {
        int32_t code;
        int32_t kind; // 0: refused
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {5, 4}, {6, 0}, {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // A refused code comes back as an empty optional, which value_or turns into the table's 0.
        EXPECT_EQ(psw_address_kind(c.code).value_or(0), c.kind);
    }
}

TEST(PSWTest, NoDeviceIsListedBeforeADiscovery)
{
    CHandle handle;
    char address[64], model[64], oid[64];
    // The flag starts at 7 so that the 0 expected below must have been written by the call.
    uint8_t flag = 7;
    EXPECT_EQ(PSWFindAddFilter(handle.get(), "1.3.6.1.4.1"), 0);
    EXPECT_EQ(PSWFindAddFilter(handle.get(), nullptr), -2);
    PSWFindClearFilter(handle.get());
    PSWFindResetPosition(handle.get());
    PSWFindClearFilter(nullptr);
    PSWFindResetPosition(nullptr);
    // Here 0 means that no device is left, not success; a listed device would give 1.
    EXPECT_EQ(PSWGetDeviceNext(handle.get(), address, model, &flag, oid), 0);
    EXPECT_EQ(flag, 0);
    // Null arguments also answer 0, not -2, so a caller's loop over the devices simply ends.
    EXPECT_EQ(PSWGetDeviceNext(handle.get(), nullptr, model, &flag, oid), 0);
    EXPECT_EQ(PSWGetDeviceNext(nullptr, address, model, &flag, oid), 0);
}

TEST(PSWTest, TransportOfUnservedOrUnknownCodesIsUnavailable)
{
    // Code 3 is known to psw_address_kind yet has no transport; the others are refused there as
    // well.
    for (int32_t code : {0, 3, 4, 6, -1})
        EXPECT_EQ(PSWTransportAvailable(code), 0) << code;
}

} // namespace
