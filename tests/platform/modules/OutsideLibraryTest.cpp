// The outside libraries' stand-ins: their entry points and the variants that lack one, what they
// record, what they answer from their script and what they write for their callers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/WinCom.h"
#include "platform/WinModule.h"
#include "platform/emu/EmuCom.h"
#include "platform/emu/EmuMachine.h"
#include "tools/outside/CredentialsPrompt.h"
#include "tools/outside/OutsideRecorder.h"

namespace {

// A recorded argument a row does not check.
constexpr intptr_t kAnyArg = -1;

template <class F>
F ProcOf(HMODULE module, const char* name)
{
    // A missing entry stays null through both casts, so callers can test the result.
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// The Windows path of a stand-in of the build.
std::u16string OutsidePath(const char* relativePath)
{
    // The macro holds a host folder fixed by the build, while the loader takes Windows paths,
    // hence the conversion.
    return QvEmu::WindowsPathOf(std::string(QVPF_OUTSIDE_DIR) + "/" + relativePath);
}

// One stand-in loaded by its path, its record cleared; the call record read back.
class COutsideLibrary
{
public:
    explicit COutsideLibrary(const char* relativePath)
    {
        const std::u16string path = OutsidePath(relativePath);
        module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        // The same library may already be loaded and used by someone else, as in the credentials
        // prompt test where COM loads it first. Clearing the record makes call numbers start at 0
        // from here.
        if (module != nullptr)
            ProcOf<QvOutsideResetProc>(module, "QvOutsideReset")();
    }
    ~COutsideLibrary()
    {
        // Gives back just the reference taken by the constructor, so a library that COM also holds
        // stays loaded.
        if (module != nullptr)
            (void)FreeLibrary(module);
    }
    // A copy would release the same reference a second time.
    COutsideLibrary(const COutsideLibrary&) = delete;
    COutsideLibrary& operator=(const COutsideLibrary&) = delete;

    template <class F>
    F Entry(const char* name) const
    {
        // Does not check for a missing entry, so a caller that means to call the result must ask
        // for a name the library exports.
        return ProcOf<F>(module, name);
    }
    // Adds one prepared answer for an entry. Answers for the same entry are used up in the order
    // they were added, one for each call. The number becomes the return value, and the text, where
    // given, is what the entry writes to its outputs.
    void Script(const char* entry, intptr_t answer, const char* text = nullptr) const
    {
        // The library returns 1 when it took the answer and 0 when it refused it, for instance
        // because the script is full.
        EXPECT_EQ(Entry<QvOutsideScriptProc>("QvOutsideScript")(entry, answer, text), 1);
    }
    int Count() const { return Entry<QvOutsideCallCountProc>("QvOutsideCallCount")(); }
    std::string EntryOf(int call) const
    {
        const char* name = Entry<QvOutsideCallEntryProc>("QvOutsideCallEntry")(call);
        // Null becomes an empty string, since std::string must not be built from null. A wrong
        // call number then shows up as a failed comparison.
        return name != nullptr ? name : "";
    }
    std::string TextOf(int call) const
    {
        const char* text = Entry<QvOutsideCallTextProc>("QvOutsideCallText")(call);
        return text != nullptr ? text : "";
    }
    // Calls and arguments both count from 0: ArgOf(0, 3) is the fourth argument of the first call.
    intptr_t ArgOf(int call, int arg) const
    {
        return Entry<QvOutsideCallArgProc>("QvOutsideCallArg")(call, arg);
    }
    // Returns a copy of the recorded block, so the result does not depend on the library's memory
    // after later calls or unloading.
    std::vector<unsigned char> BytesOf(int call) const
    {
        const unsigned char* bytes = nullptr;
        const size_t n = Entry<QvOutsideCallBytesProc>("QvOutsideCallBytes")(call, &bytes);
        return n != 0 ? std::vector<unsigned char>(bytes, bytes + n) : std::vector<unsigned char>{};
    }

    // Null means that the load failed. It is public because tests pass it straight to loader
    // functions.
    HMODULE module = nullptr;
};

TEST(OutsideLibraryTest, EachLibraryHasItsEntryPointsAndEachVariantLacksOne)
{
    const struct
    {
        const char* file;
        std::vector<const char*> present, absent;
    } cases[] = {
        {"driver/QVZADC.dll",
         {"QVZADC_OpenDevice", "QVZADC_CloseDevice", "QVZADC_SelectDevice", "QVZADC_SetAttribute",
          "QVZADC_GetValueBoolean", "QVZADC_GetValueInteger", "QVZADC_GetValueString",
          "QVZADC_GetNumberOfInputTrayInfo", "QVZADC_GetInputTrayInfo",
          "QVZADC_GetNumberOfInputTrayInfoEx", "QVZADC_GetInputTrayInfoEx", "QVZADC_GetCharSet"},
         {}},
        {"variants/QvAdcNoEx.dll",
         {"QVZADC_GetNumberOfInputTrayInfo"},
         {"QVZADC_GetNumberOfInputTrayInfoEx", "QVZADC_GetInputTrayInfoEx"}},
        {"driver/QVDFax.dll",
         {"SetHelpFax", "uiPhonebook", "uiPhonebookEx", "StartDocFax", "StartDocFaxEx",
          "StartDocFaxEx3", "FreeAllocatedMemory_Fax"},
         {}},
        {"variants/QvFaxNoEx3.dll", {"StartDocFaxEx"}, {"StartDocFaxEx3"}},
        {"system/QvDocMon.dll",
         {"HdmSetGroupStyle", "HdmCreateJobId", "HdmSetJobId", "HdmUnInitializeDocMon",
          "HdmInitializeDocMon", "HdmSetDestinationCount", "HdmSetPortName", "HdmSetFriendlyName",
          "HdmSetParamStyle", "HdmCreateClientId", "HdmExecDocMon", "HdmExecDocMonPreferences",
          "HdmSetJobDestinations", "HdmSetHdmData", "HdmExecDocMonWithStatus",
          "HdmExecDocMonPreferencesWithStatus", "HdmSetHdmDataEx"},
         {}},
        {"variants/QvDocMonNoDataEx.dll", {"HdmSetHdmData"}, {"HdmSetHdmDataEx"}},
        {"variants/QvDocMonNoSetJobId.dll", {"HdmSetHdmDataEx"}, {"HdmSetJobId"}},
        {"system/ieframe.dll", {"IEIsProtectedModeProcess"}, {}},
        {"variants/ieframe/ieframe.dll", {}, {"IEIsProtectedModeProcess"}},
        {"driver/QVExt.fpl", {"OupmFunction"}, {}},
        {"variants/QVExtNoEntry.fpl", {}, {"OupmFunction"}},
        {"driver/QVOskIF.dll",
         {"OSK_LoadOSK32", "OSK_FreeOSK32", "OSK_CreateParam_Begin32", "OSK_CreateParam32",
          "OSK_CreateParam_End32", "OSK_DeleteParam32", "OSK_ColorConvert32",
          "OSK_CreateWOPAParam_Begin", "OSK_WOPADeleteHandle", "OSK_WOPAExtract", "OSK_WOPAJudge",
          "OSK_WOPADeNoise", "OSK_WOPAGetInfoSpLogo", "OSK_WOPAConvSpLogo", "OSK_WOPAGetInfoOor",
          "OSK_WOPAPkCorrect"},
         {}},
        {"variants/QvOskNoPkCorrect.dll", {"OSK_WOPAGetInfoOor"}, {"OSK_WOPAPkCorrect"}},
        {"driver/QVOsk.dll", {"OSK_EngineVersion"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Loaded and released again for each row, so the two files named ieframe.dll are not held
        // at the same time.
        COutsideLibrary library(c.file);
        ASSERT_NE(library.module, nullptr);
        for (const char* entry : c.present)
            EXPECT_NE(GetProcAddress(library.module, entry), nullptr) << entry;
        for (const char* entry : c.absent)
            EXPECT_EQ(GetProcAddress(library.module, entry), nullptr) << entry;
        // The control entries must be there in the variants as well, or a test could not script
        // them.
        EXPECT_NE(GetProcAddress(library.module, "QvOutsideScript"), nullptr);
        // The recorder's own helpers stay inside.
        EXPECT_EQ(GetProcAddress(library.module, "QvOutsideCall"), nullptr);
    }
}

TEST(OutsideLibraryTest, DeviceConfigurationAnswersFromItsScriptAndWritesItsOutputs)
{
    COutsideLibrary adc("driver/QVZADC.dll");
    ASSERT_NE(adc.module, nullptr);
    using Open = void* (*)(const char*, const char*, intptr_t);
    using Select = int (*)(void*, void*, const char*, const char*, const char*);
    using GetString = int (*)(void*, const char*, uint16_t, char*);
    using GetInteger = int (*)(void*, const char*, uint16_t, int32_t*);
    using GetTray = int (*)(void*, uint16_t, unsigned char*);
    const auto open = adc.Entry<Open>("QVZADC_OpenDevice");
    // Without a script the open succeeds. The scripted 0 below turns the next one into a failure.
    void* device = open("QVVC7Str.dll", "QVDevice.dll", 0);
    EXPECT_NE(device, nullptr);
    adc.Script("QVZADC_OpenDevice", 0);
    EXPECT_EQ(open("a", "b", 0), nullptr); // a device that does not open

    adc.Script("QVZADC_SelectDevice", 5);
    EXPECT_EQ(adc.Entry<Select>("QVZADC_SelectDevice")(device, nullptr, "IP_192.0.2.7", "QV Vantor",
                                                       "1.3.6.1.4.1"),
              5);
    // A scripted text longer than the 256-byte buffer is cut there.
    const std::string longText(300, 'a');
    // Two answers for one entry: the first call gets 0 and the address, the second gets 8 and the
    // long text.
    adc.Script("QVZADC_GetValueString", 0, "192.0.2.7");
    adc.Script("QVZADC_GetValueString", 8, longText.c_str());
    // Eight guard bytes follow the 256 that the entry may write.
    char text[256 + 8];
    std::memset(text, 'x', sizeof(text));
    const auto getString = adc.Entry<GetString>("QVZADC_GetValueString");
    EXPECT_EQ(getString(device, "IPAddress", 0, text), 0);
    EXPECT_STREQ(text, "192.0.2.7");
    EXPECT_EQ(getString(device, "IPAddress", 1, text), 8);
    // 255 characters and the terminator fill indexes 0 to 255, so the guard byte at 256 must still
    // be 'x'.
    EXPECT_EQ(std::strlen(text), 255u);
    EXPECT_EQ(text[256], 'x');
    // The scripted text is parsed into the integer output, while the scripted number stays the
    // return code.
    adc.Script("QVZADC_GetValueInteger", 0, "-42");
    int32_t number = 0;
    EXPECT_EQ(adc.Entry<GetInteger>("QVZADC_GetValueInteger")(device, "Trays", 3, &number), 0);
    EXPECT_EQ(number, -42);
    // The words of the text are spread over the tray record: the two sizes at bytes 8 and 12, the
    // two names at 424 and 488, the code at 552.
    adc.Script("QVZADC_GetInputTrayInfoEx", 0, "2100 2970 Plain White 9");
    unsigned char tray[576] = {};
    EXPECT_EQ(adc.Entry<GetTray>("QVZADC_GetInputTrayInfoEx")(device, 1, tray), 0);
    int32_t width = 0, length = 0, code = 0;
    // The record is a plain byte array, so its integers are copied out instead of being read
    // through a cast pointer.
    std::memcpy(&width, tray + 8, 4);
    std::memcpy(&length, tray + 12, 4);
    std::memcpy(&code, tray + 552, 4);
    EXPECT_EQ(width, 2100);
    EXPECT_EQ(length, 2970);
    EXPECT_STREQ(reinterpret_cast<const char*>(tray + 424), "Plain");
    EXPECT_STREQ(reinterpret_cast<const char*>(tray + 488), "White");
    EXPECT_EQ(code, 9);

    // The record joins the text arguments of a call with '|'. The third argument is not compared
    // where it is a pointer, whose value differs from run to run.
    const struct
    {
        const char* entry;
        const char* text;
        intptr_t arg2;
    } expected[] = {
        {"QVZADC_OpenDevice", "QVVC7Str.dll|QVDevice.dll", 0},
        {"QVZADC_OpenDevice", "a|b", 0},
        {"QVZADC_SelectDevice", "IP_192.0.2.7|QV Vantor|1.3.6.1.4.1", kAnyArg},
        {"QVZADC_GetValueString", "IPAddress", 0},
        {"QVZADC_GetValueString", "IPAddress", 1},
        {"QVZADC_GetValueInteger", "Trays", 3},
        {"QVZADC_GetInputTrayInfoEx", "", kAnyArg},
    };
    // The count must match before the loop, which would otherwise index past the expected rows.
    ASSERT_EQ(adc.Count(), static_cast<int>(std::size(expected)));
    for (int i = 0; i < adc.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(adc.EntryOf(i), expected[i].entry);
        EXPECT_EQ(adc.TextOf(i), expected[i].text);
        if (expected[i].arg2 != kAnyArg) {
            EXPECT_EQ(adc.ArgOf(i, 2), expected[i].arg2);
        }
    }
}

TEST(OutsideLibraryTest, FaxStartCallsHandBackTheDestinationOrACancel)
{
    COutsideLibrary fax("driver/QVDFax.dll");
    ASSERT_NE(fax.module, nullptr);
    using StartEx3 = int (*)(intptr_t, void*, char*, uint32_t, void*, unsigned char*,
                             const unsigned char*, int32_t);
    const auto start = fax.Entry<StartEx3>("StartDocFaxEx3");
    // The buffer works both ways: it carries the phone book key in and the chosen destination out.
    std::vector<char> buffer(25712, '\0');
    std::strcpy(buffer.data(), "Software\\Phonebook");
    unsigned char record[72] = {};
    unsigned char device[40] = {};
    // A mark at one byte, looked for again in the recorded copy of this block.
    device[4] = 1;
    fax.Script("StartDocFaxEx3", 1, "0312345678");
    EXPECT_EQ(start(0, nullptr, buffer.data(), 0x300024, nullptr, record, device, 2001), 1);
    EXPECT_STREQ(buffer.data(), "0312345678");
    EXPECT_EQ(record[5], 2); // one destination text
    const char16_t* destination = nullptr;
    // The address record holds a pointer to the destination at byte 16. It is copied out because
    // the record is a byte array, and it leads to the UTF-16 form of the number that the buffer
    // has in narrow characters.
    std::memcpy(&destination, record + 16, sizeof(destination));
    ASSERT_NE(destination, nullptr);
    EXPECT_EQ(std::u16string(destination), u"0312345678");

    fax.Script("StartDocFaxEx3", 0);
    std::strcpy(buffer.data(), "key");
    // The null address record is accepted here, and the record of the call below shows it as
    // argument 0.
    EXPECT_EQ(start(0, nullptr, buffer.data(), 0x300024, nullptr, nullptr, device, 0), 0);
    EXPECT_STREQ(buffer.data(), "key"); // a cancel writes nothing

    ASSERT_EQ(fax.Count(), 2);
    EXPECT_EQ(fax.TextOf(0), "Software\\Phonebook"); // the key as it came in
    EXPECT_EQ(fax.ArgOf(0, 3), 0x300024);
    EXPECT_EQ(fax.ArgOf(0, 7), 2001);
    // The device block is kept as a copy of its 40 bytes, so the test can inspect what the caller
    // passed.
    const std::vector<unsigned char> kept = fax.BytesOf(0);
    ASSERT_EQ(kept.size(), 40u);
    EXPECT_EQ(kept[4], 1);
    EXPECT_EQ(fax.ArgOf(1, 5), 0); // no address record
}

TEST(OutsideLibraryTest, DocumentMonitorKeepsTheJobRecordBoundedByItsSize)
{
    COutsideLibrary docmon("system/QvDocMon.dll");
    ASSERT_NE(docmon.module, nullptr);
    using Initialize = void* (*)(int32_t);
    using SetData = int32_t (*)(void*, const unsigned char*);
    void* session = docmon.Entry<Initialize>("HdmInitializeDocMon")(0);
    EXPECT_NE(session, nullptr);
    // The scripted 0 makes the next initialisation return no session.
    docmon.Script("HdmInitializeDocMon", 0);
    EXPECT_EQ(docmon.Entry<Initialize>("HdmInitializeDocMon")(0), nullptr);

    // Two destinations in the converted form; then a count far beyond the block, which is read
    // no further than eight destinations (the block holds them).
    std::vector<unsigned char> record(536 + 8 * 660, 0);
    // The destination count is a 32-bit integer at the start of the block. Setting its low byte is
    // enough for 2 on a little-endian host.
    record[0] = 2;
    record[536 + 4] = 1;
    const auto setData = docmon.Entry<SetData>("HdmSetHdmData");
    EXPECT_EQ(setData(session, record.data()), 0);
    const int32_t huge = 1000000;
    std::memcpy(record.data(), &huge, 4);
    EXPECT_EQ(setData(session, record.data()), 0);
    // Calls 0 and 1 are the two initialisations, so the two data calls are numbers 2 and 3.
    ASSERT_EQ(docmon.Count(), 4);
    // 536 + 2 * 660 = 1856 bytes: the kept size follows the count and not the size of the caller's
    // block.
    EXPECT_EQ(docmon.BytesOf(2).size(), 536u + 2 * 660);
    EXPECT_EQ(docmon.BytesOf(2)[536 + 4], 1);
    EXPECT_EQ(docmon.BytesOf(3).size(), 536u + 8 * 660);
}

TEST(OutsideLibraryTest, BrowserFrameAnswersTheProtectedModeFlagOrAFailure)
{
    COutsideLibrary ieframe("system/ieframe.dll");
    ASSERT_NE(ieframe.module, nullptr);
    using IsProtected = int32_t (*)(int32_t*);
    const auto isProtected = ieframe.Entry<IsProtected>("IEIsProtectedModeProcess");
    // Without a text the flag is 0, and a text supplies it. The failure code is cast to int32_t
    // first, so that it widens to the same negative number as the 32-bit value the entry returns.
    const struct
    {
        intptr_t result;
        const char* text;
        int32_t flag;
    } cases[] = {{0, nullptr, 0}, {0, "1", 1}, {static_cast<int32_t>(0x80004005u), nullptr, 0}};
    for (const auto& c : cases) {
        ieframe.Script("IEIsProtectedModeProcess", c.result, c.text);
        // Starts at 7, so both 0 and 1 must have been written by the call, in the failing row too.
        int32_t flag = 7;
        EXPECT_EQ(isProtected(&flag), c.result);
        EXPECT_EQ(flag, c.flag);
    }
}

TEST(OutsideLibraryTest, ImageLibraryCopiesPixelsRecordsThemAndFailsOnDemand)
{
    using Load = intptr_t (*)(const char16_t*);
    using Convert = int (*)(intptr_t, const unsigned char*, unsigned char*, int, int);
    using Info = int (*)(intptr_t, uint32_t*);
    using Correct = int (*)(intptr_t, uint16_t*, uint16_t*, uint16_t*);
    COutsideLibrary osk("driver/QVOskIF.dll");
    ASSERT_NE(osk.module, nullptr);
    const intptr_t context = osk.Entry<Load>("OSK_LoadOSK32")(u"C:\\Drivers\\QVOsk.dll");
    EXPECT_NE(context, 0);
    // The path came in as UTF-16 and is recorded as narrow text.
    EXPECT_EQ(osk.TextOf(0), "C:\\Drivers\\QVOsk.dll");
    const unsigned char pixels[] = {1, 2, 3, 4, 5, 6};
    unsigned char out[6] = {};
    // An image of 2 by 1 pixels at three bytes each, which makes the six bytes compared below. The
    // load was call 0, so this conversion is call 1.
    EXPECT_EQ(osk.Entry<Convert>("OSK_ColorConvert32")(context, pixels, out, 2, 1), 0);
    EXPECT_EQ(std::vector<unsigned char>(out, out + 6), osk.BytesOf(1)) << "copied as given";
    EXPECT_EQ(osk.BytesOf(1), std::vector<unsigned char>(pixels, pixels + 6));
    osk.Script("OSK_WOPAGetInfoOor", 0, "2");
    uint32_t value = 0;
    EXPECT_EQ(osk.Entry<Info>("OSK_WOPAGetInfoOor")(context, &value), 0);
    EXPECT_EQ(value, 2u);
    uint16_t v[3] = {10, 20, 30};
    osk.Script("OSK_WOPAPkCorrect", 1);
    EXPECT_EQ(osk.Entry<Correct>("OSK_WOPAPkCorrect")(context, &v[0], &v[1], &v[2]), 1);
    // The entry takes pointers, but the record holds the values they pointed to, so they can be
    // checked directly.
    EXPECT_EQ(osk.ArgOf(3, 1), 10);
    EXPECT_EQ(osk.ArgOf(3, 3), 30);
    EXPECT_EQ(v[1], 20) << "values handed back unchanged";
}

TEST(OutsideLibraryTest, TheRecordKeepsItsFirstCallsAndTheScriptIsBounded)
{
    COutsideLibrary extension("driver/QVExt.fpl");
    ASSERT_NE(extension.module, nullptr);
    using Entry = intptr_t (*)(intptr_t, intptr_t, intptr_t, intptr_t);
    const auto entry = extension.Entry<Entry>("OupmFunction");
    // The calls beyond the limit must still be answered normally; they just leave no trace in the
    // record.
    for (int i = 0; i < QV_OUTSIDE_MAX_CALLS + 44; ++i)
        EXPECT_EQ(entry(i, 0, 0, 0), 0);
    EXPECT_EQ(extension.Count(), QV_OUTSIDE_MAX_CALLS);
    // Each call passes its own number, so the last record shows that the first calls were kept and
    // the later ones dropped, not the other way round.
    EXPECT_EQ(extension.ArgOf(QV_OUTSIDE_MAX_CALLS - 1, 0), QV_OUTSIDE_MAX_CALLS - 1);
    const auto script = extension.Entry<QvOutsideScriptProc>("QvOutsideScript");
    // Fills the script to its limit; the next answer has to be refused with 0 and not replace an
    // earlier one.
    for (int i = 0; i < QV_OUTSIDE_MAX_SCRIPT; ++i)
        EXPECT_EQ(script("OupmFunction", i, nullptr), 1);
    EXPECT_EQ(script("OupmFunction", 99, nullptr), 0);
    EXPECT_EQ(script(nullptr, 1, nullptr), 0);
}

} // namespace

namespace {

TEST(OutsideLibraryTest, CredentialsPromptServesBothClassesAndAnswersTheDialog)
{
    // One library file serves both classes, so each class id is registered with the same path.
    QvEmu::RegisterComServer(kCredentialsPromptClass, OutsidePath("system/QvCredPrompt.dll"));
    QvEmu::RegisterComServer(kOlderCredentialsPromptClass, OutsidePath("system/QvCredPrompt.dll"));
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    ICredentialsPrompt* prompt = nullptr;
    ASSERT_EQ(CoCreateInstance(kCredentialsPromptClass, nullptr, CLSCTX_INPROC_SERVER,
                               kCredentialsPromptInterface, reinterpret_cast<void**>(&prompt)),
              S_OK);
    // The older class does not answer the newer interface.
    void* other = nullptr;
    EXPECT_EQ(CoCreateInstance(kOlderCredentialsPromptClass, nullptr, CLSCTX_INPROC_SERVER,
                               kCredentialsPromptInterface, &other),
              E_NOINTERFACE);
    // Opened after COM has loaded the same file, so this object and the prompt share one script
    // and one record. The reset here means the record begins with SetLanguage.
    COutsideLibrary library("system/QvCredPrompt.dll");
    ASSERT_NE(library.module, nullptr);

    EXPECT_EQ(prompt->SetLanguage(1041), 0);
    // A list of strings that each end in a zero, closed by an empty one. The literal's own
    // terminator supplies that last zero.
    const char rules[] = "CodeRange=0x20-0x7e\0ValidLength=1-32\0NullValid=False\0";
    EXPECT_EQ(prompt->AddField("UserID", rules), 0);
    library.Script("AddField", 3); // a refused declaration
    EXPECT_EQ(prompt->AddField("Domain", rules), 3);
    library.Script("ShowDialog", 0, "UserID=abc\nPassword=pw");
    char answer[1024];
    // The filler makes sure that the zeros that close the answer are written by the call.
    std::memset(answer, 'x', sizeof(answer));
    const char order[] = "UserID\0Password\0AccountID\0Domain\0";
    EXPECT_EQ(prompt->ShowDialog(nullptr, order, answer, sizeof(answer)), 0);
    // The script separates the fields with a line break, the dialog with zeros: 11 bytes for the
    // user, 12 for the password and one closing zero make 24.
    EXPECT_EQ(std::string(answer, 24), std::string("UserID=abc\0Password=pw\0\0", 24));
    library.Script("ShowDialog", 1); // cancelled
    EXPECT_EQ(prompt->ShowDialog(nullptr, order, answer, sizeof(answer)), 1);

    // In the record ';' separates the members of a zero-separated list and '|' separates the
    // arguments. The refused field and the cancelled dialog are recorded like the others.
    const struct
    {
        const char* entry;
        const char* text;
    } expected[] = {
        {"SetLanguage", ""},
        {"AddField", "UserID|CodeRange=0x20-0x7e;ValidLength=1-32;NullValid=False"},
        {"AddField", "Domain|CodeRange=0x20-0x7e;ValidLength=1-32;NullValid=False"},
        {"ShowDialog", "UserID;Password;AccountID;Domain"},
        {"ShowDialog", "UserID;Password;AccountID;Domain"},
    };
    ASSERT_EQ(library.Count(), static_cast<int>(std::size(expected)));
    for (int i = 0; i < library.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(library.EntryOf(i), expected[i].entry);
        EXPECT_EQ(library.TextOf(i), expected[i].text);
    }
    using CanUnload = HRESULT (*)();
    // The living prompt object keeps the library in use. Once its last reference is released the
    // answer turns to S_OK.
    EXPECT_EQ(library.Entry<CanUnload>("DllCanUnloadNow")(), S_FALSE);
    EXPECT_EQ(prompt->Release(), 0u);
    EXPECT_EQ(library.Entry<CanUnload>("DllCanUnloadNow")(), S_OK);
    CoUninitialize();
}

TEST(OutsideLibraryTest, OnlyTheOlderPromptOfTheOlderComponent)
{
    // Both classes point to the older component, so the failure of the newer one comes from the
    // library and not from a missing registration.
    QvEmu::RegisterComServer(kCredentialsPromptClass,
                             OutsidePath("variants/QvCredPromptOlder.dll"));
    QvEmu::RegisterComServer(kOlderCredentialsPromptClass,
                             OutsidePath("variants/QvCredPromptOlder.dll"));
    // The interface id serves here as a class id whose registered file does not exist. COM must
    // report that as a class not registered.
    QvEmu::RegisterComServer(kCredentialsPromptInterface, OutsidePath("variants/missing.dll"));
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    void* prompt = nullptr;
    EXPECT_TRUE(FAILED(CoCreateInstance(kCredentialsPromptClass, nullptr, CLSCTX_INPROC_SERVER,
                                        kCredentialsPromptInterface, &prompt)));
    // A failed creation must leave the output null, so a caller can go on to try the older class
    // with the same variable.
    EXPECT_EQ(prompt, nullptr);
    EXPECT_EQ(CoCreateInstance(kCredentialsPromptInterface, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IUnknown, &prompt),
              REGDB_E_CLASSNOTREG);
    ASSERT_EQ(CoCreateInstance(kOlderCredentialsPromptClass, nullptr, CLSCTX_INPROC_SERVER,
                               kOlderCredentialsPromptInterface, &prompt),
              S_OK);
    // Zero references left: the creation handed out exactly one, and the object is gone before COM
    // is shut down.
    EXPECT_EQ(static_cast<IUnknown*>(prompt)->Release(), 0u);
    CoUninitialize();
}

} // namespace

namespace {

// The printer extension carries its strings in both forms, as the prompt reads its language.
TEST(OutsideLibraryTest, PrinterExtensionServesItsStringsWithOrWithoutItsEntry)
{
    for (const char* file : {"driver/QVExt.fpl", "variants/QVExtNoEntry.fpl"}) {
        SCOPED_TRACE(file);
        COutsideLibrary extension(file);
        ASSERT_NE(extension.module, nullptr);
        WCHAR text[1024] = {};
        // LoadStringW returns the number of characters without the terminator, 4 for "1033". This
        // works in the variant without the entry point too, as strings do not depend on it.
        EXPECT_EQ(LoadStringW(extension.module, 8308, text, 1024), 4);
        EXPECT_EQ(std::u16string(text), u"1033");
        // A string id that the module does not have gives 0.
        EXPECT_EQ(LoadStringW(extension.module, 2, text, 1024), 0);
    }
}

} // namespace
