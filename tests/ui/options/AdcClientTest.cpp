// The device-configuration library client: the path fixed by the first session, each wrapper
// forwarding to its entry point, the missing library and entry, and the session's reference.
#include "ui/options/AdcClient.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <new>
#include <string>

#include "tests/ui/options/AdcStandIn.h"

namespace {

using Qvpf::CAdcClient;
using QvpfTest::AdcStandInPath;
using QvpfTest::CAdcStandIn;

// The cases build a new client each, because a client stays with the first path it accepts and
// would carry it into the next case. A second call answers TRUE for the same path and FALSE for
// another, and AdcLibraryPath shows the first path after both.
TEST(AdcClientTest, TheFirstPathStaysAndAPathWithoutRoomIsRefused)
{
    const std::string first = AdcStandInPath("driver/QVZADC.dll");
    const std::string other = AdcStandInPath("variants/QvAdcNoEx.dll");
    const std::string tooLong = "C:\\" + std::string(296, 'a') + ".dll"; // 300 characters
    // Three characters of root, 252 letters and four of extension make 259, which with the
    // terminator fills the 260 characters of MAX_PATH. The path above is 44 characters longer and
    // is refused.
    const std::string fits = "C:\\" + std::string(252, 'a') + ".dll";    // 259 characters
    const struct
    {
        const char* setFirst; // null: nothing set before
        const char* path;
        BOOL result;
        // An empty string, not null, when no path was kept: EXPECT_STREQ tells the two apart.
        const char* kept;
    } cases[] = {
        {nullptr, nullptr, FALSE, ""},
        {nullptr, first.c_str(), TRUE, first.c_str()},
        {first.c_str(), first.c_str(), TRUE, first.c_str()},
        // A printer whose driver lives in another folder.
        {first.c_str(), other.c_str(), FALSE, first.c_str()},
        {nullptr, tooLong.c_str(), FALSE, ""},
        {nullptr, fits.c_str(), TRUE, fits.c_str()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path != nullptr ? c.path : "(null)");
        CAdcClient client;
        if (c.setFirst != nullptr) {
            // An ASSERT, because a setup call that failed would leave the second call to act as
            // the first one.
            ASSERT_EQ(client.SetAdcLibraryPath(c.setFirst), TRUE);
        }
        EXPECT_EQ(client.SetAdcLibraryPath(c.path), c.result);
        EXPECT_STREQ(client.AdcLibraryPath(), c.kept);
    }
}

// Runs once with no path set and once with a path that names no library. Setting that path still
// answers TRUE, so the failure shows first in the calls: null from AdcOpenDevice and 1 from the
// other wrappers.
TEST(AdcClientTest, EveryWrapperAnswersOneWithoutTheLibraryAndOpenAnswersNull)
{
    const std::string absent = AdcStandInPath("driver/QVZADC_absent.dll");
    // The cast gives both list elements the type const char*; a bare nullptr beside a const char*
    // would not let the compiler deduce the list's element type.
    for (const char* path : {static_cast<const char*>(nullptr), absent.c_str()}) {
        CAdcClient client;
        if (path != nullptr) {
            ASSERT_EQ(client.SetAdcLibraryPath(path), TRUE);
        }
        // Its address serves as a non-null handle, so the 1 expected below does not come from a
        // null device. With no library loaded, no entry receives it.
        int device = 0;
        uint16_t flag = 0;
        int32_t number = 0;
        // The calls pass no length for the text or the tray record, so both buffers are given
        // their full size.
        char text[Qvpf::kAdcTextBytes] = {};
        unsigned char record[Qvpf::kAdcTrayRecordBytes] = {};
        EXPECT_EQ(client.AdcOpenDevice("res.dll", "dev.dll"), nullptr);
        EXPECT_EQ(client.AdcCloseDevice(&device), 1);
        EXPECT_EQ(client.AdcSelectDevice(&device, nullptr, "port", "driver", "1.3"), 1);
        EXPECT_EQ(client.AdcSetAttribute(&device, "_QVZADC_Mode", &flag), 1);
        EXPECT_EQ(client.AdcGetValueBoolean(&device, "HardDisk", 0, &flag), 1);
        EXPECT_EQ(client.AdcGetValueInteger(&device, "FinisherType", 0, &number), 1);
        EXPECT_EQ(client.AdcGetValueString(&device, "OutputTrayName", 0, text), 1);
        EXPECT_EQ(client.AdcGetNumberOfInputTrayInfo(&device, &number), 1);
        EXPECT_EQ(client.AdcGetInputTrayInfo(&device, 0, record), 1);
        EXPECT_EQ(client.AdcGetNumberOfInputTrayInfoEx(&device, &number), 1);
        EXPECT_EQ(client.AdcGetInputTrayInfoEx(&device, 0, record), 1);
        EXPECT_EQ(client.AdcGetCharSet(&device, 0, &number), 1);
    }
}

// Works in two halves. The first scripts an entry, calls its wrapper and checks the result and the
// value that came back; the second reads the library's call record to check which entry ran and
// what reached it. The order of the client calls is therefore part of the expectation: a call
// added above needs its row at the same place in the table.
TEST(AdcClientTest, EachWrapperCallsItsEntryWithItsArgumentsAndPassesTheResultUp)
{
    // Loads the library and resets its script and call record before the client uses it. The
    // client gets the same path below, so both work on one loaded module; that is how the scripts
    // reach the client's calls.
    CAdcStandIn adc;
    ASSERT_NE(adc.module, nullptr);
    CAdcClient client;
    ASSERT_EQ(client.SetAdcLibraryPath(adc.path.c_str()), TRUE);

    const Qvpf::AdcDevice device = client.AdcOpenDevice("QVZADCRes.dll", "QVZVantorC7.dll");
    ASSERT_NE(device, nullptr);
    // Results such as 8 and 30 differ from the wrapper's own 1, so they show that the entry's
    // answer is passed up unchanged.
    adc.Script("QVZADC_SelectDevice", 8);
    EXPECT_EQ(client.AdcSelectDevice(device, nullptr, "IP_192.0.2.7", "QV Vantor", "1.3.6"), 8);
    const int32_t timeout = 1;
    adc.Script("QVZADC_SetAttribute", 30);
    EXPECT_EQ(client.AdcSetAttribute(device, "_QVZADC_RetrTimeout", &timeout), 30);
    uint16_t flag = 0;
    // The script's text becomes the value the entry writes: "1" arrives as 1 in flag, while the 0
    // before it is the call's result.
    adc.Script("QVZADC_GetValueBoolean", 0, "1");
    EXPECT_EQ(client.AdcGetValueBoolean(device, "HardDisk", 7, &flag), 0);
    EXPECT_EQ(flag, 1);
    int32_t number = 0;
    // A negative number shows that the sign survives the way through the 32-bit output.
    adc.Script("QVZADC_GetValueInteger", 0, "-42");
    EXPECT_EQ(client.AdcGetValueInteger(device, "FinisherType", 3, &number), 0);
    EXPECT_EQ(number, -42);
    char text[Qvpf::kAdcTextBytes] = {};
    adc.Script("QVZADC_GetValueString", 0, "Right Top Tray");
    EXPECT_EQ(client.AdcGetValueString(device, "OutputTrayName", 2, text), 0);
    EXPECT_STREQ(text, "Right Top Tray");
    adc.Script("QVZADC_GetNumberOfInputTrayInfoEx", 0, "5");
    EXPECT_EQ(client.AdcGetNumberOfInputTrayInfoEx(device, &number), 0);
    EXPECT_EQ(number, 5);
    unsigned char record[Qvpf::kAdcTrayRecordBytes] = {};
    // The text holds the record's fields in order: width, length, type, colour and medium. Reading
    // the record back with ReadAdcTrayRecord checks the layout on both sides; its true selects the
    // Ex form, which has the medium.
    adc.Script("QVZADC_GetInputTrayInfoEx", 0, "2100 2970 Plain White 9");
    EXPECT_EQ(client.AdcGetInputTrayInfoEx(device, 4, record), 0);
    const Qvpf::AdcTray tray = Qvpf::ReadAdcTrayRecord(record, true);
    EXPECT_EQ(tray.width, 2100);
    EXPECT_EQ(tray.length, 2970);
    EXPECT_EQ(tray.type, "Plain");
    EXPECT_EQ(tray.colour, "White");
    EXPECT_EQ(tray.medium, 9);
    adc.Script("QVZADC_GetCharSet", 0, "106");
    EXPECT_EQ(client.AdcGetCharSet(device, 0, &number), 0);
    EXPECT_EQ(number, 106);
    EXPECT_EQ(client.AdcCloseDevice(device), 0);

    const struct
    {
        // The entry's exported name, as the library recorded it.
        const char* entry;
        // The string arguments of the call, joined with "|" in the order they were passed, without
        // the device or the index.
        const char* text;
        // The zero-based position of the one argument compared for this call. For the value
        // getters 0 is the device, 1 the name and 2 the index, so HardDisk read at index 7 is
        // expected as argument 2 with the value 7.
        int arg;
        intptr_t value;
    } calls[] = {
        {"QVZADC_OpenDevice", "QVZADCRes.dll|QVZVantorC7.dll", 2, 0},
        {"QVZADC_SelectDevice", "IP_192.0.2.7|QV Vantor|1.3.6", 1, 0},
        {"QVZADC_SetAttribute", "_QVZADC_RetrTimeout", 0, reinterpret_cast<intptr_t>(device)},
        {"QVZADC_GetValueBoolean", "HardDisk", 2, 7},
        {"QVZADC_GetValueInteger", "FinisherType", 2, 3},
        {"QVZADC_GetValueString", "OutputTrayName", 2, 2},
        {"QVZADC_GetNumberOfInputTrayInfoEx", "", 0, reinterpret_cast<intptr_t>(device)},
        {"QVZADC_GetInputTrayInfoEx", "", 1, 4},
        {"QVZADC_GetCharSet", "", 1, 0},
        {"QVZADC_CloseDevice", "", 0, reinterpret_cast<intptr_t>(device)},
    };
    // An ASSERT, because the loop runs to the recorded count and indexes the table with it; more
    // calls than rows would read past its end.
    ASSERT_EQ(adc.Count(), static_cast<int>(std::size(calls)));
    for (int i = 0; i < adc.Count(); ++i) {
        SCOPED_TRACE(calls[i].entry);
        EXPECT_EQ(adc.EntryOf(i), calls[i].entry);
        EXPECT_EQ(adc.TextOf(i), calls[i].text);
        EXPECT_EQ(adc.ArgOf(i, calls[i].arg), calls[i].value);
    }
}

// An entry the library does not export gives the same 1 as an absent library. The open session
// survives that: the plain count after it still delivers its scripted result 0 and the number 3.
TEST(AdcClientTest, AMissingExEntryAnswersOneAndThePlainFormStillAnswers)
{
    CAdcStandIn adc("variants/QvAdcNoEx.dll");
    ASSERT_NE(adc.module, nullptr);
    CAdcClient client;
    ASSERT_EQ(client.SetAdcLibraryPath(adc.path.c_str()), TRUE);
    const Qvpf::AdcDevice device = client.AdcOpenDevice("r.dll", "d.dll");
    ASSERT_NE(device, nullptr);
    int32_t count = 0;
    EXPECT_EQ(client.AdcGetNumberOfInputTrayInfoEx(device, &count), 1);
    adc.Script("QVZADC_GetNumberOfInputTrayInfo", 0, "3");
    EXPECT_EQ(client.AdcGetNumberOfInputTrayInfo(device, &count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(client.AdcCloseDevice(device), 0);
}

// Uses no CAdcStandIn, since that object holds a reference of its own to the module and would keep
// it loaded whatever the client did.
TEST(AdcClientTest, AnOpenHandleKeepsItsLibraryLoadedUntilItIsClosed)
{
    const std::string path = AdcStandInPath("driver/QVZADC.dll");
    CAdcClient client;
    ASSERT_EQ(client.SetAdcLibraryPath(path.c_str()), TRUE);
    // Setting the path must not load the library yet. GetModuleHandleA takes no reference, so
    // asking does not change what is tested; it also fails here if an earlier test left the module
    // loaded.
    ASSERT_EQ(GetModuleHandleA(path.c_str()), nullptr);
    const Qvpf::AdcDevice device = client.AdcOpenDevice("r.dll", "d.dll");
    ASSERT_NE(device, nullptr);
    EXPECT_NE(GetModuleHandleA(path.c_str()), nullptr);
    EXPECT_EQ(client.AdcCloseDevice(device), 0);
    // Closing the one open session has to release the last reference to the module.
    EXPECT_EQ(GetModuleHandleA(path.c_str()), nullptr);
}

// The plug-in's client is never destroyed, and the plug-in is unloaded and loaded again within a
// process: once its sessions are closed, its storage may go without it (the leak check at exit
// finds what it kept).
TEST(AdcClientTest, AClientWithEverySessionClosedHoldsNoMemory)
{
    const std::string path = AdcStandInPath("driver/QVZADC.dll");
    // Raw storage, so no destructor runs when the test ends; alignas is needed because a byte
    // array alone need not be aligned for the client.
    alignas(CAdcClient) std::byte storage[sizeof(CAdcClient)];
    auto* client = new (storage) CAdcClient;
    ASSERT_EQ(client->SetAdcLibraryPath(path.c_str()), TRUE);
    const Qvpf::AdcDevice first = client->AdcOpenDevice("r.dll", "d.dll");
    // A second session while the first is open, so the client has to track two handles. They are
    // closed in the order they were opened, the first while the second still lives.
    const Qvpf::AdcDevice second = client->AdcOpenDevice("r.dll", "d.dll");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(client->AdcCloseDevice(first), 0);
    EXPECT_EQ(client->AdcCloseDevice(second), 0);
}

// Both scripted answers report success but carry no text, so the filled buffers come back with no
// terminator from the library. The text must then be ended by the client, and the tray's strings
// by ReadAdcTrayRecord.
TEST(AdcClientTest, DeviceTextsEndAtTheirFieldsWhateverTheLibraryWrote)
{
    CAdcStandIn adc;
    CAdcClient client;
    ASSERT_EQ(client.SetAdcLibraryPath(adc.path.c_str()), TRUE);
    const Qvpf::AdcDevice device = client.AdcOpenDevice("r.dll", "d.dll");
    ASSERT_NE(device, nullptr);
    // Answers that write nothing leave the buffers as they were: full, unterminated.
    char text[Qvpf::kAdcTextBytes];
    std::memset(text, 'x', sizeof(text));
    adc.Script("QVZADC_GetValueString", 0);
    EXPECT_EQ(client.AdcGetValueString(device, "OutputTrayName", 0, text), 0);
    // The terminator stands in the last byte, and the bytes before it keep their fill.
    EXPECT_EQ(std::strlen(text), Qvpf::kAdcTextBytes - 1);
    unsigned char record[Qvpf::kAdcTrayRecordBytes];
    for (const bool ex : {false, true}) {
        std::memset(record, 'y', sizeof(record));
        adc.Script(ex ? "QVZADC_GetInputTrayInfoEx" : "QVZADC_GetInputTrayInfo", 0);
        EXPECT_EQ(ex ? client.AdcGetInputTrayInfoEx(device, 0, record)
                     : client.AdcGetInputTrayInfo(device, 0, record),
                  0);
        const Qvpf::AdcTray tray = Qvpf::ReadAdcTrayRecord(record, ex);
        // 63 characters are the most a type or colour can give; without that limit the type would
        // run on into the fields behind it, as they hold the same fill.
        EXPECT_EQ(tray.type, std::string(63, 'y'));
        EXPECT_EQ(tray.colour, std::string(63, 'y'));
        // 'y' is 0x79, so four bytes of fill read as 0x79797979 in either byte order. The plain
        // form has no medium and gives 0.
        EXPECT_EQ(tray.medium, ex ? 0x79797979 : 0);
    }
    EXPECT_EQ(client.AdcCloseDevice(device), 0);
}

// Checks the scripted device itself, on which the query tests rest: an answer is found by name and
// index, a value that was not given answers 2, and a script for the entry goes before the device's
// answer.
TEST(AdcClientTest, TheScriptedDeviceAnswersByNameAndIndexAndTheScriptComesFirst)
{
    CAdcStandIn adc;
    CAdcClient client;
    ASSERT_EQ(client.SetAdcLibraryPath(adc.path.c_str()), TRUE);
    adc.Device("OutputTrayName", 0, 0, "Center Tray");
    adc.Device("OutputTrayName", 1, 0, "Right Top Tray");
    // The result and the value are independent: this one answers 8 and still delivers 13.
    adc.Device("FinisherType", 0, 8, "13");
    adc.Device("QVZADC_GetNumberOfInputTrayInfo", 0, 0, "4");
    adc.Device("QVZADC_GetInputTrayInfo", 3, 0, "2970 2100 customPaper(Name) white");
    const Qvpf::AdcDevice device = client.AdcOpenDevice("r.dll", "d.dll");
    ASSERT_NE(device, nullptr);
    char text[Qvpf::kAdcTextBytes] = {};
    EXPECT_EQ(client.AdcGetValueString(device, "OutputTrayName", 1, text), 0);
    EXPECT_STREQ(text, "Right Top Tray");
    EXPECT_EQ(client.AdcGetValueString(device, "OutputTrayName", 0, text), 0);
    EXPECT_STREQ(text, "Center Tray");
    // A value the device lacks, and an index it lacks.
    EXPECT_EQ(client.AdcGetValueString(device, "OutputTrayName", 2, text), 2);
    int32_t number = 0;
    EXPECT_EQ(client.AdcGetValueInteger(device, "MinPasswordLength", 0, &number), 2);
    EXPECT_EQ(client.AdcGetValueInteger(device, "FinisherType", 0, &number), 8);
    EXPECT_EQ(number, 13);
    // The device holds 8 for this very value, so the 5 below can come from the script alone.
    adc.Script("QVZADC_GetValueInteger", 5);
    EXPECT_EQ(client.AdcGetValueInteger(device, "FinisherType", 0, &number), 5);
    EXPECT_EQ(client.AdcGetNumberOfInputTrayInfo(device, &number), 0);
    EXPECT_EQ(number, 4);
    // The entry exists here but the device was given no answer for it, hence 2 and not the
    // wrapper's 1.
    EXPECT_EQ(client.AdcGetNumberOfInputTrayInfoEx(device, &number), 2);
    unsigned char record[Qvpf::kAdcTrayRecordBytes] = {};
    EXPECT_EQ(client.AdcGetInputTrayInfo(device, 3, record), 0);
    const Qvpf::AdcTray tray = Qvpf::ReadAdcTrayRecord(record, false);
    EXPECT_EQ(tray.width, 2970);
    EXPECT_EQ(tray.type, "customPaper(Name)");
    EXPECT_EQ(tray.colour, "white");
    // Tray 3 was given and tray 2 was not; the index is part of the key for trays too.
    EXPECT_EQ(client.AdcGetInputTrayInfo(device, 2, record), 2);
    EXPECT_EQ(client.AdcCloseDevice(device), 0);
}

} // namespace
