// Tests of the device-options and device-communication storage: the blob in printer data and its
// per-user copy, their "UpdateTime" pairing, REG_SZ fallbacks, the tray rule and the carry-over of
// both copies to a new layout.
#include "core/storage/CPreservation_UserDriverSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/description/CDeviceDescription_PlugIn_bin.h"
#include "core/storage/CCurrentUserRegAccess.h"
#include "core/storage/PerPrinterUserKey.h"
#include "core/util/CHandleOwner.h"
#include "core/util/HexText.h"
#include "core/util/PrinterData.h"
#include "core/util/TextConvert.h"
#include "platform/WinSpool.h"
#include "platform/WinTime.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuSpooler.h"
#include "tests/core/storage/StorageTestSupport.h"
#include "tests/core/util/PrinterFixture.h"

namespace {

using namespace Qvpf;
using Bytes = std::vector<BYTE>;
using Description = std::shared_ptr<CDeviceDescription_PlugIn_bin>;

// The blob and the time use this sub key in printer data and in the per-user key alike. The
// keyword list and the cache value differ: printer data keeps them at its top level, read below
// with an empty sub key, while the per-user copy keeps them in the sub key beside the blob.
constexpr char16_t kOptions[] = u"DriverSettings\\DeviceOptions";
constexpr char16_t kBlob[] = u"PackageData_DeviceOptions_Ex";
constexpr char16_t kList[] = u"DeviceOptionsFeatureKeywordCache_Ex";
constexpr char16_t kCache[] = u"FeatureDataCache_UserDeviceOptions_Ex";
constexpr char16_t kTime[] = u"UpdateTime";
constexpr char16_t kId[] = u"FeatureDataCache_ID";

// Device options: a LONG, an encrypted STR(8), a STR(8) and a WORD; device communication: one
// STR(16). Copies lies at offset 0.
constexpr char kFeatures[] =
    "*Feature: Copies\n{\n*OEMDataType: EXTERNAL_PRINTERDATA\n*DataType: LONG\n"
    "*DefaultOption: 1\n}\n"
    "*Feature: Secret\n{\n*OEMDataType: EXTERNAL_PRINTERDATA\n*Security: Encrypt\n"
    "*DataType: STR(8)\n*DefaultOption: none\n}\n"
    "*Feature: Label\n{\n*OEMDataType: EXTERNAL_PRINTERDATA\n*DataType: STR(8)\n"
    "*DefaultOption: none\n}\n"
    "*Feature: Speed\n{\n*OEMDataType: EXTERNAL_PRINTERDATA\n*DataType: WORD\n"
    "*DefaultOption: 10\n}\n"
    "*Feature: Address\n{\n*OEMDataType: EXTERNAL_PRINTERDATA\n"
    "*FeatureProperty: DEVICE_COMMUNICATION\n*DataType: STR(16)\n*DefaultOption: 0.0.0.0\n}\n";

// The same options after an update that added a feature in front of them.
constexpr char kUpdatedFeatures[] =
    "*Feature: Finisher\n{\n*OEMDataType: EXTERNAL_PRINTERDATA\n*InputType: PickOne\n"
    "*DataType: BYTE\n*DefaultOption: NotInstalled\n*Option: NotInstalled\n*Option: Installed\n}\n";

// A FILETIME on 15 March 2024 at the hour.
uint64_t At(WORD hour)
{
    // SystemTimeToFileTime ignores the day of the week, so 0 will do even though the date is no
    // Sunday. GetSystemTime fills in the real day when StoredTime later reads the clock back.
    const SYSTEMTIME time{2024, 3, 0, 15, hour, 0, 0, 0};
    FILETIME fileTime{};
    EXPECT_TRUE(SystemTimeToFileTime(&time, &fileTime));
    // The high half is widened before the shift, since shifting a 32-bit DWORD by 32 would be
    // undefined.
    return (uint64_t{fileTime.dwHighDateTime} << 32) | fileTime.dwLowDateTime;
}

// "UpdateTime" as a save stores it with the clock at that time: the SYSTEMTIME's eight WORDs.
Bytes StoredTime(uint64_t fileTime)
{
    // The clock stays at this time after the return. Tests rely on that: a save that follows
    // stores exactly the bytes returned here, and a call made only to get bytes moves the clock
    // too.
    QvEmu::SetClock(fileTime);
    SYSTEMTIME now{};
    GetSystemTime(&now);
    Bytes bytes;
    for (WORD field : {now.wYear, now.wMonth, now.wDayOfWeek, now.wDay, now.wHour, now.wMinute,
                       now.wSecond, now.wMilliseconds}) {
        // Low byte first, so 2024 (0x07E8) becomes E8 07. Eight WORDs give 16 bytes, with the
        // month in bytes 2 and 3.
        bytes.push_back(static_cast<BYTE>(field));
        bytes.push_back(static_cast<BYTE>(field >> 8));
    }
    return bytes;
}

// The mask is an XOR, so applying it a second time restores the plain bytes. The parameter is a
// copy, which leaves the caller's masked blob as it was.
Bytes Unmasked(Bytes bytes)
{
    ApplyStoredBlobMask(bytes);
    return bytes;
}

// A storage object set up as the settings container does it: initialised over the description,
// the layout identifier confirmed in printer data, a blob of the layout size attached, and the
// carried-over values applied.
class CSettings : public QvTest::CStorageObject<CPreservation_UserDriverSettings>
{
public:
    // Constructing an object already has effects on the stores: with a description of another
    // stamp it carries stored values over to the new layout, with no Load or Save. Tests of the
    // carry-over therefore only construct one and look at the stores afterwards.
    CSettings(const Description& description, HANDLE printer, bool deviceOptions = true)
        : CStorageObject(description, deviceOptions)
    {
        // The class name picks the features the object handles. Features without a
        // "*FeatureProperty" line belong to DEVICE_OPTIONS, so with kFeatures this object has four
        // of them and the device-communication one has just Address.
        EXPECT_TRUE(
            m_object.Initialize(m_description.get(), printer, "EXTERNAL_PRINTERDATA", nullptr,
                                deviceOptions ? "DEVICE_OPTIONS" : "DEVICE_COMMUNICATION", true));
        // A use-only handle cannot confirm it; the tests that use one confirm it beforehand.
        static_cast<void>(
            QvTest::ConfirmLayoutId(printer, static_cast<uint32_t>(m_description->GetStamp())));
        // With a layout size of 0 there is no blob to attach. Otherwise the buffer has to be in
        // place before the carried-over values are applied.
        if (m_object.GetLayoutSize() != 0) {
            EXPECT_TRUE(AttachLayoutBlob());
        }
        m_object.ApplyMigratedValues();
    }

    // The kind goes both to the object and to the call. Kind 1 bars writing printer data; the
    // other kinds used here do not.
    void Load(HANDLE printer, StoreMode mode, int32_t storeKind = 0)
    {
        m_object.SetStoreKind(storeKind);
        m_object.Load(printer, mode, storeKind);
    }
    void Save(HANDLE printer, StoreMode mode, int32_t storeKind = 0)
    {
        // SaveAll takes no store kind, so the object must be told first; otherwise it would save
        // under the kind of the preceding Load or Save.
        m_object.SetStoreKind(storeKind);
        m_object.SaveAll(printer, mode);
    }
};

// Adds to the storage fixture checks for the mere presence of a value and a decoder for Copies.
// They look at the stores directly, so a test can tell what was written from what a reader object
// makes of it.
class CPreservation_UserDriverSettingsTest : public QvTest::CStoragePrinterTest
{
protected:
    // The stamp decides the layout identifier. Objects that should share stored blobs need the
    // same stamp, while a new stamp makes the stored layout an earlier one whose values are
    // carried over.
    static Description MakeDescription(const std::string& text, int32_t stamp)
    {
        Description description = QvTest::MakeTextDescription(text);
        description->SetStamp(stamp);
        return description;
    }

    // Whether a value of any type exists in the sub key of printer data.
    bool HasPrinterValue(const std::u16string& sub, const std::u16string& name)
    {
        // The spooler call wants the whole key path, whereas the helpers take a sub key below
        // PrinterDriverData. An empty sub key must give the top key without a trailing backslash.
        const std::u16string key =
            sub.empty() ? u"PrinterDriverData" : u"PrinterDriverData\\" + sub;
        DWORD type = 0, size = 0;
        // No buffer is passed, so a value with data answers ERROR_MORE_DATA and an empty one
        // ERROR_SUCCESS. Both mean that the value exists.
        const DWORD status =
            GetPrinterDataExW(Printer(), key.c_str(), name.c_str(), &type, nullptr, 0, &size);
        return status == ERROR_SUCCESS || status == ERROR_MORE_DATA;
    }
    // Whether a value of any type exists in the sub key of the per-user key.
    bool HasUserValue(const std::u16string& sub, const std::u16string& name)
    {
        // The names are enumerated because that works for a value of any type. The result of the
        // enumeration is dropped: a key that was not created yet yields no names, which is the
        // "absent" answer the callers want. The comparison is case-sensitive.
        std::u16string key;
        EXPECT_TRUE(GetPerPrinterUserKey(Printer(), key));
        std::vector<std::u16string> names;
        static_cast<void>(CCurrentUserRegAccess(key + u"\\" + sub).EnumValues(names));
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    // The value of Copies (offset 0) in a stored blob.
    static int32_t CopiesIn(const Bytes& masked)
    {
        // This fits blobs laid out from kFeatures only. In the updated layout Finisher comes first
        // and Copies no longer starts at offset 0.
        const Bytes bytes = Unmasked(masked);
        // A blob too short for a LONG gives -1, which no test saves as Copies, so a missing blob
        // cannot pass for a stored number.
        if (bytes.size() < 4)
            return -1;
        // The LONG is stored low byte first: 05 00 00 00 gives 5. The top byte is made unsigned
        // before its shift so that it cannot run into the sign bit of an int.
        return static_cast<int32_t>(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
                                    (uint32_t{bytes[3]} << 24));
    }
};

TEST_F(CPreservation_UserDriverSettingsTest, ModeZeroSaveWritesBlobAndTimeToPrinterDataOnly)
{
    const Description description = MakeDescription(kFeatures, 1);
    // This also sets the clock for the save below, which is why the stored time can be compared
    // byte for byte.
    const Bytes time = StoredTime(At(9));
    {
        CSettings settings(description, Printer());
        settings.Load(Printer(), StoreMode::PrinterData, 7);
        settings.Set("Copies", "3");
        settings.Save(Printer(), StoreMode::PrinterData, 7);
        const Bytes blob = PrinterBinary(kOptions, kBlob);
        ASSERT_EQ(blob.size(), settings.Object().GetLayoutSize());
        // Checks the raw byte without Unmasked, so the test would notice a blob stored in plain
        // form. Byte 0 is the low byte of Copies, here 3.
        EXPECT_EQ(blob[0], 3 ^ kStoredBlobMask);
    }
    EXPECT_EQ(PrinterBinary(kOptions, kTime), time);
    // Mode PrinterData must leave the per-user key alone, time included; a time without its blob
    // would make an absent copy look current.
    EXPECT_FALSE(HasUserValue(kOptions, kBlob));
    EXPECT_FALSE(HasUserValue(kOptions, kTime));

    // A second object over the same description shows that the values come from the store and not
    // from the writer's buffer.
    CSettings reader(description, Printer());
    reader.Load(Printer(), StoreMode::PrinterData);
    EXPECT_EQ(reader.Get("Label"), "none");
    // The state is checked before Copies is read for the first time, so it is the blob that loaded
    // it and not the read in the next line.
    EXPECT_EQ(reader.Object().GetValueState("Copies"), ValueState::Loaded);
    EXPECT_EQ(reader.Get("Copies"), "3");
}

TEST_F(CPreservation_UserDriverSettingsTest, EachClassStoresBothCopiesUnderItsOwnNames)
{
    const Description description = MakeDescription(kFeatures, 1);
    // The cases differ in names, sub key and feature set. The value "7" set below is valid for
    // both keywords, as a LONG and as a STR(16).
    const struct
    {
        bool deviceOptions;
        const char* keyword;
        std::u16string sub, blob, list, cache;
        std::vector<const char*> features;
    } cases[] = {
        {true, "Copies", kOptions, kBlob, kList, kCache, {"Copies", "Secret", "Label", "Speed"}},
        {false,
         "Address",
         u"DriverSettings\\DeviceCommunication",
         u"PackageData_DeviceCommunication_Ex",
         u"DeviceCommunicationFeatureKeywordCache_Ex",
         u"FeatureDataCache_UserDeviceCommunication_Ex",
         {"Address"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        CSettings settings(description, Printer(), c.deviceOptions);
        settings.Load(Printer(), StoreMode::PrinterDataMirrored);
        settings.Set(c.keyword, "7");
        settings.Save(Printer(), StoreMode::PrinterDataMirrored);

        // The list stores each feature name scrambled and in Base64, in the order of the
        // description, and covers only the features of the object's own class.
        std::vector<std::u16string> expectedList;
        for (const char* feature : c.features)
            expectedList.push_back(Utf8ToWide(ScrambleToBase64(feature)));
        std::vector<std::u16string> list;
        // In printer data the list lies at the top level, so the sub key is empty here; the
        // per-user list is read from the sub key further down.
        ASSERT_TRUE(GetPrinterDataMultiString(Printer(), u"", c.list, list));
        EXPECT_EQ(list, expectedList);
        EXPECT_EQ(PrinterBinary(c.sub, c.blob).size(), settings.Object().GetLayoutSize());
        // The two copies must match byte for byte, and so must their times: equal times are what
        // makes the per-user copy count as current on the next load.
        EXPECT_EQ(PrinterBinary(c.sub, c.blob), UserBinary(c.sub, c.blob));
        EXPECT_EQ(PrinterBinary(c.sub, kTime), UserBinary(c.sub, kTime));
        // The per-user copy carries its own layout identifier, here that of stamp 1, so its layout
        // can be told without asking printer data.
        EXPECT_EQ(UserBinary(c.sub, kId), QvTest::LayoutIdOf(1));
        std::vector<std::u16string> userList;
        EXPECT_TRUE(ReadPerPrinterUserMultiString(Printer(), c.sub, c.list, userList));
        EXPECT_EQ(userList, expectedList);
        DWORD size = 0;
        const std::unique_ptr<BYTE[]> cache = GetPrinterDataAlloc(Printer(), c.cache, size);
        // Must stop the test here, because the next line builds a vector from this pointer.
        ASSERT_NE(cache, nullptr);
        EXPECT_EQ(UserBinary(c.sub, c.cache), Bytes(cache.get(), cache.get() + size));
    }
}

TEST_F(CPreservation_UserDriverSettingsTest, ClassWithoutFeaturesWritesNoTime)
{
    // Copies is a device option, so for this description the device-communication object has
    // nothing to store.
    CSettings settings(MakeDescription("*Feature: Copies\n{\n*OEMDataType: EXTERNAL_PRINTERDATA\n"
                                       "*DefaultOption: 1\n}\n",
                                       1),
                       Printer(), false);
    // The mirrored mode would write to both stores, so both are checked. A time on its own would
    // claim a save of a blob that does not exist.
    settings.Save(Printer(), StoreMode::PrinterDataMirrored);
    EXPECT_FALSE(HasPrinterValue(u"DriverSettings\\DeviceCommunication", kTime));
    EXPECT_FALSE(HasUserValue(u"DriverSettings\\DeviceCommunication", kTime));
}

TEST_F(CPreservation_UserDriverSettingsTest, ModeSixWithoutPrinterDataRightsWritesOnlyTheUserCopy)
{
    const Description description = MakeDescription(kFeatures, 1);
    // Sets the clock to nine for the administrator's save. The user saves at ten, so the two
    // possible sources of the per-user time can be told apart below.
    const Bytes printerTime = StoredTime(At(9));
    {
        CSettings admin(description, Printer());
        admin.Load(Printer(), StoreMode::PrinterData);
        admin.Set("Copies", "2");
        admin.Save(Printer(), StoreMode::PrinterData);
    }

    // Store kind 1 may not write printer data: the per-user copy takes the printer data's time.
    QvEmu::SetClock(At(10));
    {
        CSettings user(description, Printer());
        user.Load(Printer(), StoreMode::PrinterDataMirrored, 1);
        // There is no per-user copy yet, so the mirrored load falls back to the blob in printer
        // data.
        EXPECT_EQ(user.Get("Copies"), "2");
        user.Set("Copies", "5");
        user.Save(Printer(), StoreMode::PrinterDataMirrored, 1);
    }
    EXPECT_EQ(CopiesIn(PrinterBinary(kOptions, kBlob)), 2);
    EXPECT_EQ(PrinterBinary(kOptions, kTime), printerTime);
    EXPECT_EQ(CopiesIn(UserBinary(kOptions, kBlob)), 5);
    // The per-user copy takes nine, the time of the printer data it belongs to, and not ten, the
    // time of its own save. With ten the pair would no longer match and the next load would pass
    // over the user's 5.
    EXPECT_EQ(UserBinary(kOptions, kTime), printerTime);

    // Equal times make the per-user copy current, so 5 is read although printer data still holds
    // 2.
    CSettings reader(description, Printer());
    reader.Load(Printer(), StoreMode::PrinterDataMirrored, 1);
    EXPECT_EQ(reader.Get("Copies"), "5");
}

TEST_F(CPreservation_UserDriverSettingsTest, FailedPrinterDataWriteKeepsItsTimeUntilAnotherHandle)
{
    const Description description = MakeDescription(kFeatures, 1);
    const Bytes first = StoredTime(At(9));
    {
        CSettings admin(description, Printer());
        admin.Load(Printer(), StoreMode::PrinterData);
        admin.Set("Copies", "2");
        admin.Save(Printer(), StoreMode::PrinterData);
    }

    // The rights are lowered before the handle is opened. The fixture's own handle stays open and
    // serves for the checks and for the last save.
    QvEmu::SetAdministrator(false);
    const HANDLE use = OpenHandle(PRINTER_ACCESS_USE);
    ASSERT_NE(use, nullptr);
    QvEmu::SetClock(At(10));
    // The store kind stays 0 here, so the write to printer data is attempted and refused by the
    // handle, unlike kind 1, where it is ruled out beforehand.
    CSettings user(description, use);
    user.Load(use, StoreMode::PrinterDataMirrored);
    user.Set("Copies", "5");
    user.Save(use, StoreMode::PrinterDataMirrored);
    EXPECT_EQ(CopiesIn(PrinterBinary(kOptions, kBlob)), 2);
    // The refused save must not move the time in printer data, and the per-user copy must take
    // that old time. Both then read nine and the user's 5 counts as current.
    EXPECT_EQ(PrinterBinary(kOptions, kTime), first);
    EXPECT_EQ(CopiesIn(UserBinary(kOptions, kBlob)), 5);
    EXPECT_EQ(UserBinary(kOptions, kTime), first);

    // A handle with the right to change printer data is tried again.
    const Bytes third = StoredTime(At(11));
    // The object still holds Copies 5 from before, so no new load is needed. This time both stores
    // are written, and both take the clock's eleven.
    user.Save(Printer(), StoreMode::PrinterDataMirrored);
    EXPECT_EQ(CopiesIn(PrinterBinary(kOptions, kBlob)), 5);
    EXPECT_EQ(PrinterBinary(kOptions, kTime), third);
    EXPECT_EQ(UserBinary(kOptions, kTime), third);
}

TEST_F(CPreservation_UserDriverSettingsTest, NewerPrinterDataMakesAnotherUsersCopyStale)
{
    const Description description = MakeDescription(kFeatures, 1);
    // Saves under whichever user is set at the moment of the call: printer data is shared between
    // users, the per-user copy is not.
    const auto save = [&](const char* copies) {
        CSettings settings(description, Printer());
        settings.Load(Printer(), StoreMode::PrinterDataMirrored);
        settings.Set("Copies", copies);
        settings.Save(Printer(), StoreMode::PrinterDataMirrored);
    };
    QvEmu::SetClock(At(9));
    save("2");
    // From here the per-user key is another one. The save writes 7 at ten to printer data and to
    // this user's copy, and leaves the first user's copy at 2 and nine.
    QvEmu::SetUserName(u"bob");
    QvEmu::SetClock(At(10));
    save("7");
    QvEmu::SetUserName(u"");

    // Back with the first user, whose copy says nine while printer data says ten. The times
    // differ, so the load takes 7 from printer data.
    CSettings reader(description, Printer());
    reader.Load(Printer(), StoreMode::PrinterDataMirrored);
    EXPECT_EQ(reader.Get("Copies"), "7");
    // Reading does not repair the stale copy; it is replaced by that user's next save.
    EXPECT_EQ(CopiesIn(UserBinary(kOptions, kBlob)), 2) << "the stale copy stays";
}

TEST_F(CPreservation_UserDriverSettingsTest, UserCopyIsReadOnlyWhileItsTimeMatchesPrinterData)
{
    const Description description = MakeDescription(kFeatures, 1);
    {
        // One object makes both saves: printer data gets 2, then mode PerUser writes 9 to the
        // per-user copy alone. The value a reader shows thus names the store it came from.
        CSettings settings(description, Printer());
        settings.Load(Printer(), StoreMode::PrinterData);
        settings.Set("Copies", "2");
        settings.Save(Printer(), StoreMode::PrinterData);
        settings.Set("Copies", "9");
        settings.Save(Printer(), StoreMode::PerUser);
    }
    ASSERT_EQ(CopiesIn(UserBinary(kOptions, kBlob)), 9);

    const Bytes nine = StoredTime(At(9));
    const Bytes ten = StoredTime(At(10));
    Bytes invalid = nine;
    // Byte 2 is the low byte of the month. The other fields stay valid, so the month alone makes
    // this no date.
    invalid[2] = 13; // month 13
    const Bytes none;
    // Sixteen zero bytes are a time of the right size that is no valid date, unlike "none", which
    // stands for no value at all.
    const Bytes zeros(16, 0);
    // The per-user copy counts as current only if its own time is a valid date and printer data
    // either has no time or has the same one. It is a test for equality, not for the newer of the
    // two: user time ten against printer time nine still reads 2 from printer data.
    const struct
    {
        const char* name;
        Bytes printerTime, userTime;
        const char* copies;
    } cases[] = {
        {"printer data without time", none, nine, "9"},
        {"user copy without time", nine, none, "2"},
        {"user copy saved while printer data had none", none, zeros, "2"},
        {"same time", nine, nine, "9"},
        {"printer data newer", ten, nine, "2"},
        {"printer data older", nine, ten, "2"},
        {"user time not a date", nine, invalid, "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty vector means that the value is to be absent, not empty. The result of the
        // deletion is dropped because it makes no difference whether there was anything to delete.
        if (c.printerTime.empty())
            static_cast<void>(DeletePrinterDataValue(Printer(), kOptions, kTime));
        else
            ASSERT_TRUE(SetPrinterDataBinary(Printer(), kOptions, kTime, c.printerTime));
        if (c.userTime.empty())
            static_cast<void>(DeletePerPrinterUserValue(Printer(), kOptions, kTime));
        else
            ASSERT_TRUE(WritePerPrinterUserBinary(Printer(), kOptions, kTime, c.userTime));
        // A new reader for each case, so nothing loaded under the previous pair of times can be
        // left over.
        CSettings reader(description, Printer());
        reader.Load(Printer(), StoreMode::PrinterDataMirrored);
        EXPECT_EQ(reader.Get("Copies"), c.copies);
    }
}

TEST_F(CPreservation_UserDriverSettingsTest, StoredBlobOfAnotherSizeIsIgnored)
{
    const Description description = MakeDescription(kFeatures, 1);
    uint32_t layoutSize = 0;
    {
        CSettings settings(description, Printer());
        layoutSize = settings.Object().GetLayoutSize();
        settings.Set("Copies", "2");
        settings.Save(Printer(), StoreMode::PrinterDataMirrored);
    }
    const Bytes good = PrinterBinary(kOptions, kBlob);
    // One byte too long here and one byte too short in the per-user copy below, so the size check
    // is tried from both sides.
    Bytes longer = good;
    longer.push_back(0);
    ASSERT_EQ(good.size(), layoutSize);

    // A current per-user copy of the wrong size falls back to printer data; a printer-data blob
    // of the wrong size falls back to the defaults.
    ASSERT_TRUE(
        WritePerPrinterUserBinary(Printer(), kOptions, kBlob, Bytes(good.begin() + 1, good.end())));
    // The times of the two copies still match, so only the size can turn the load away from the
    // per-user blob. The 2 comes from printer data.
    CSettings mirrored(description, Printer());
    mirrored.Load(Printer(), StoreMode::PrinterDataMirrored);
    EXPECT_EQ(mirrored.Get("Copies"), "2");

    ASSERT_TRUE(SetPrinterDataBinary(Printer(), kOptions, kBlob, longer));
    CSettings plain(description, Printer());
    plain.Load(Printer(), StoreMode::PrinterData);
    // 1 is the default of Copies. The stored 2 is still there in the first four bytes, but a blob
    // of the wrong size is not read in part.
    EXPECT_EQ(plain.Get("Copies"), "1");
    EXPECT_EQ(plain.Object().GetValueState("Copies"), ValueState::LoadedDefault);
}

TEST_F(CPreservation_UserDriverSettingsTest, ModesWithoutAStoreLeaveStoredValuesAlone)
{
    const Description description = MakeDescription(kFeatures, 1);
    {
        CSettings settings(description, Printer());
        settings.Set("Copies", "2");
        settings.Save(Printer(), StoreMode::PrinterData);
    }
    const Bytes stored = PrinterBinary(kOptions, kBlob);
    // Three values tell the outcomes apart: 2 would come from the stored blob, 1 is the default of
    // the feature, and 0 is the attached buffer as no load has touched it.
    const struct
    {
        StoreMode mode;
        const char* copies; // what the freshly attached (zeroed) blob shows
        ValueState state;
    } cases[] = {
        {StoreMode::Defaults, "1", ValueState::LoadedDefault},
        {StoreMode::None, "0", ValueState::NotLoaded},
        {StoreMode::PerUser, "0", ValueState::NotLoaded},
        {StoreMode::DocPropIni, "0", ValueState::NotLoaded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        CSettings settings(description, Printer());
        // Mode PerUser saves but does not load here: the value stays 0 and NotLoaded.
        settings.Load(Printer(), c.mode);
        EXPECT_EQ(settings.Get("Copies"), c.copies);
        EXPECT_EQ(settings.Object().GetValueState("Copies"), c.state);
        if (c.mode != StoreMode::PerUser) // which saves the per-user copy alone
            settings.Save(Printer(), c.mode);
    }
    // Checked after the whole loop, so a save in one of these modes that touched either store
    // would show here.
    EXPECT_EQ(PrinterBinary(kOptions, kBlob), stored);
    EXPECT_FALSE(HasUserValue(kOptions, kBlob));
}

TEST_F(CPreservation_UserDriverSettingsTest, SingleValuesFallBackFromSubKeyToDriverSettings)
{
    const Description description = MakeDescription(kFeatures, 1);
    // No blob is stored in this test, so these strings are the only source besides the defaults.
    // Copies is in both keys with different values to show which key wins, and the empty Label in
    // the sub key must give way to the one in DriverSettings.
    ASSERT_TRUE(SetPrinterDataString(Printer(), kOptions, u"Copies", u"4"));
    ASSERT_TRUE(SetPrinterDataString(Printer(), u"DriverSettings", u"Copies", u"5"));
    ASSERT_TRUE(SetPrinterDataString(Printer(), kOptions, u"Label", u""));
    ASSERT_TRUE(SetPrinterDataString(Printer(), u"DriverSettings", u"Label", u"front"));
    ASSERT_TRUE(WritePerPrinterUserString(Printer(), kOptions, u"Copies", u"8"));

    CSettings printerData(description, Printer());
    printerData.Load(Printer(), StoreMode::PrinterData);
    // Such values are fetched when they are read, and the outcome follows them, so the order of
    // the reads matters. Copies and Label are found and leave Loaded; Speed has no stored value,
    // takes its default 10 and turns the outcome to LoadedDefault. It must be read after the first
    // check.
    EXPECT_EQ(printerData.Get("Copies"), "4");
    EXPECT_EQ(printerData.Get("Label"), "front") << "an empty value counts as none";
    EXPECT_EQ(printerData.Object().GetLoadOutcome(), ValueState::Loaded);
    EXPECT_EQ(printerData.Get("Speed"), "10");
    EXPECT_EQ(printerData.Object().GetLoadOutcome(), ValueState::LoadedDefault);

    // Mode 6 takes the per-user value only while the per-user copy is current.
    CSettings stale(description, Printer());
    stale.Load(Printer(), StoreMode::PrinterDataMirrored);
    // Neither store has a time, and a per-user copy without one is not current, so its 8 is passed
    // over.
    EXPECT_EQ(stale.Get("Copies"), "4");
    // The time alone makes the per-user copy current, since printer data has none to contradict
    // it; no blob is needed.
    ASSERT_TRUE(WritePerPrinterUserBinary(Printer(), kOptions, kTime, StoredTime(At(9))));
    CSettings current(description, Printer());
    current.Load(Printer(), StoreMode::PrinterDataMirrored);
    EXPECT_EQ(current.Get("Copies"), "8");
    // The per-user key has no Label, so even with a current copy the search goes on to printer
    // data and ends in DriverSettings.
    EXPECT_EQ(current.Get("Label"), "front");
}

TEST_F(CPreservation_UserDriverSettingsTest, TrayKeywordsOfStorageFamiliesReadTheDeviceTrayNumber)
{
    // The model line is put in front of this text for each case, because the model decides whether
    // the tray rule applies.
    const std::string trays =
        "*Feature: TrayComposition\n{\n*OEMDataType: EXTERNAL_PRINTERDATA\n*InputType: PickOne\n"
        "*DefaultOption: 5Tray\n*Option: Standard\n*Option: 4TrayHC\n*Option: 5Tray\n}\n"
        "*Feature: PaperSize_Tray5\n{\n*OEMDataType: EXTERNAL_PRINTERDATA\n*DataType: STR(8)\n"
        "*DefaultOption: Auto\n}\n"
        "*Feature: PaperFeed5\n{\n*OEMDataType: EXTERNAL_PRINTERDATA\n*DataType: STR(8)\n"
        "*DefaultOption: Auto\n}\n";
    // These values lie under device tray numbers, each with its own text, so the paper size read
    // tells which tray number was looked up. PaperFeed9 is there only to be found if the rule were
    // wrongly applied to PaperFeed5.
    const struct
    {
        const char16_t* keyword;
        const char16_t* value;
    } driverSettings[] = {
        {u"PaperSize_Tray5", u"Letter"}, {u"PaperSize_Tray6", u"B5"}, {u"PaperSize_Tray9", u"A4"},
        {u"PaperFeed5", u"Long"},        {u"PaperFeed9", u"Short"},
    };
    for (const auto& v : driverSettings)
        ASSERT_TRUE(SetPrinterDataString(Printer(), u"DriverSettings", v.keyword, v.value));

    const struct
    {
        const char* modelId;
        const char16_t* composition; // REG_SZ in the sub key; null: the default 5Tray
        const char16_t* own;         // REG_SZ of PaperSize_Tray5 in the sub key
        const char* paperSize;
    } cases[] = {
        {"0x805", nullptr, nullptr, "A4"},     // 5Tray: tray 5 is device tray 9
        {"0x7C5", u"4TrayHC", nullptr, "B5"},  // 4TrayHC: tray 5 is device tray 6
        {"0x845", nullptr, nullptr, "Letter"}, // a family outside the rule
        {"0x805", nullptr, u"Legal", "Legal"}, // the sub key is read under the keyword itself
    };
    // Each case has a description of its own, so each gets a new stamp and with it a new layout
    // identifier.
    int32_t stamp = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.modelId);
        if (c.composition != nullptr) {
            ASSERT_TRUE(
                SetPrinterDataString(Printer(), kOptions, u"TrayComposition", c.composition));
        } else {
            // Needed for the case after 4TrayHC, which would otherwise still find that
            // composition. For the first case there is nothing to delete, hence the dropped
            // result.
            static_cast<void>(DeletePrinterDataValue(Printer(), kOptions, u"TrayComposition"));
        }
        // Unlike the composition, this value is not deleted again, so the case that sets it has to
        // stay last.
        if (c.own != nullptr) {
            ASSERT_TRUE(SetPrinterDataString(Printer(), kOptions, u"PaperSize_Tray5", c.own));
        }
        CSettings settings(
            MakeDescription(std::string("*ModelID: ") + c.modelId + "\n" + trays, stamp++),
            Printer());
        settings.Load(Printer(), StoreMode::PrinterData);
        EXPECT_EQ(settings.Get("PaperSize_Tray5"), c.paperSize);
        EXPECT_EQ(settings.Get("PaperFeed5"), "Long") << "not a tray keyword";
    }
}

// Every tray value of a load maps its tray by the composition as that load finds it stored, and
// the next load finds another program's change of it.
TEST_F(CPreservation_UserDriverSettingsTest, TrayValuesOfEachLoadFollowTheCompositionStoredThen)
{
    // Three tray keywords share one composition, so a mapping that changed between the reads of a
    // single load would show up as a mixture of both value sets.
    std::string text = "*ModelID: 0x805\n"
                       "*Feature: TrayComposition\n{\n*OEMDataType: EXTERNAL_PRINTERDATA\n"
                       "*InputType: PickOne\n*DefaultOption: 5Tray\n*Option: Standard\n"
                       "*Option: 4TrayHC\n*Option: 5Tray\n}\n";
    for (const char* tray : {"PaperSize_Tray5", "PaperType_Tray5", "PaperColor_Tray5"})
        text += std::string("*Feature: ") + tray +
                "\n{\n*OEMDataType: EXTERNAL_PRINTERDATA\n*DataType: STR(8)\n"
                "*DefaultOption: Auto\n}\n";
    // Tray 9 is where 5Tray sends tray 5, and tray 6 is where 4TrayHC sends it. The two sets have
    // no text in common.
    const struct
    {
        const char16_t* keyword;
        const char16_t* value;
    } driverSettings[] = {
        {u"PaperSize_Tray9", u"A4"},     {u"PaperType_Tray9", u"Plain"},
        {u"PaperColor_Tray9", u"White"}, {u"PaperSize_Tray6", u"B5"},
        {u"PaperType_Tray6", u"Thick"},  {u"PaperColor_Tray6", u"Blue"},
    };
    for (const auto& v : driverSettings)
        ASSERT_TRUE(SetPrinterDataString(Printer(), u"DriverSettings", v.keyword, v.value));
    // One object serves for all the loads below. A composition remembered from an earlier load
    // would therefore give the wrong tray in the next one.
    CSettings settings(MakeDescription(text, 1), Printer());

    // The composition goes from absent to 4TrayHC, to 5Tray and back to absent, so a change, an
    // addition and a removal are each followed by a load. The first and third rows read the same
    // values and differ only in the outcome.
    const struct
    {
        const char16_t* composition; // null: none stored, the default 5Tray
        const char* size;
        const char* type;
        const char* color;
        ValueState outcome;
    } loads[] = {
        {nullptr, "A4", "Plain", "White", ValueState::LoadedDefault},
        {u"4TrayHC", "B5", "Thick", "Blue", ValueState::Loaded},
        {u"5Tray", "A4", "Plain", "White", ValueState::Loaded},
        {nullptr, "A4", "Plain", "White", ValueState::LoadedDefault},
    };
    // OpenPrinterW takes a pointer to non-const text, so it gets a copy of the name. The second
    // handle acts as the other program: the changes do not pass through the handle used for
    // loading.
    std::u16string name = kPrinterName;
    CPrinterHandle other;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), other.Out(), &defaults));
    for (const auto& l : loads) {
        SCOPED_TRACE(l.size);
        if (l.composition != nullptr) {
            ASSERT_TRUE(
                SetPrinterDataString(other.Get(), kOptions, u"TrayComposition", l.composition));
        } else {
            static_cast<void>(DeletePrinterDataValue(other.Get(), kOptions, u"TrayComposition"));
        }
        settings.Load(Printer(), StoreMode::PrinterData, 8);
        EXPECT_EQ(settings.Get("PaperSize_Tray5"), l.size);
        EXPECT_EQ(settings.Get("PaperType_Tray5"), l.type);
        EXPECT_EQ(settings.Get("PaperColor_Tray5"), l.color);
        // A composition that came from the default makes the load's outcome a default one.
        EXPECT_EQ(settings.Object().GetLoadOutcome(), l.outcome);
    }
}

TEST_F(CPreservation_UserDriverSettingsTest, RemappedTrayKeywordKeepsItsPrefix)
{
    CSettings settings(MakeDescription("*ModelID: 0x805\n" + std::string(kFeatures), 1), Printer());
    // Stored after the object was set up and without a Load, so the mapping has to read the
    // composition at the time of the call.
    ASSERT_TRUE(SetPrinterDataString(Printer(), kOptions, u"TrayComposition", u"4TrayHC"));
    // The number after the prefix is parsed and written anew, so "03" loses its zero and "Left" is
    // dropped; without digits the keyword is returned as it is. Under 4TrayHC tray 3 becomes 5 and
    // tray 4 becomes 6, while the held UINT32_MAX goes up by one and wraps to 0.
    const struct
    {
        const char* keyword;
        const char* remapped;
    } cases[] = {
        {"PaperType_Tray3", "PaperType_Tray5"},           {"PaperType_Tray03", "PaperType_Tray5"},
        {"PaperType_Tray4Left", "PaperType_Tray6"},       {"PaperType_Tray", "PaperType_Tray"},
        {"PaperType_Tray99999999999", "PaperType_Tray0"}, // held at UINT32_MAX, which wraps
    };
    for (const auto& c : cases)
        EXPECT_EQ(settings.Object().RemapTrayKeyword(c.keyword), c.remapped) << c.keyword;

    // Without a composition in printer data the per-user value serves, current copy or not.
    ASSERT_TRUE(DeletePrinterDataValue(Printer(), kOptions, u"TrayComposition"));
    // This description has no TrayComposition feature, so there is no default to take either,
    // unlike in the load tests, where an absent value means 5Tray.
    EXPECT_EQ(settings.Object().RemapTrayKeyword("PaperType_Tray5"), "PaperType_Tray5")
        << "no composition: no mapping";
    // No time is written with it, so the per-user copy is not current, and yet the value is used:
    // 5Tray maps tray 5 to 9.
    ASSERT_TRUE(WritePerPrinterUserString(Printer(), kOptions, u"TrayComposition", u"5Tray"));
    EXPECT_EQ(settings.Object().RemapTrayKeyword("PaperType_Tray5"), "PaperType_Tray9");
}

TEST_F(CPreservation_UserDriverSettingsTest, DescriptionChangeCarriesEachCopyOverOnItsOwn)
{
    QvEmu::SetClock(At(9));
    {
        // The first save puts 2 into both copies. The second uses store kind 1 and so changes only
        // the per-user copy to 9, which keeps the time of printer data and stays current. The two
        // copies now differ and can be followed separately.
        CSettings settings(MakeDescription(kFeatures, 1), Printer());
        settings.Load(Printer(), StoreMode::PrinterDataMirrored);
        settings.Set("Copies", "2");
        settings.Set("Secret", "s3cr3t");
        settings.Save(Printer(), StoreMode::PrinterDataMirrored);
        settings.Set("Copies", "9");
        settings.Save(Printer(), StoreMode::PrinterDataMirrored, 1);
    }

    // A new stamp and one more feature in front, so every later value moves to another offset.
    const Description updated = MakeDescription(std::string(kUpdatedFeatures) + kFeatures, 2);
    uint32_t layoutSize = 0;
    {
        CSettings settings(updated, Printer());
        // Nothing is loaded or saved in this block; constructing the object must already have
        // rewritten both stored blobs in the new size.
        layoutSize = settings.Object().GetLayoutSize();
    }
    EXPECT_EQ(PrinterBinary(kOptions, kBlob).size(), layoutSize);
    EXPECT_EQ(UserBinary(kOptions, kBlob).size(), layoutSize);
    // The per-user copy now carries the new layout's identifier, keyword list and cache value.
    EXPECT_EQ(UserBinary(kOptions, kId), QvTest::LayoutIdOf(2));
    std::vector<std::u16string> printerList, userList;
    ASSERT_TRUE(GetPrinterDataMultiString(Printer(), u"", kList, printerList));
    ASSERT_TRUE(ReadPerPrinterUserMultiString(Printer(), kOptions, kList, userList));
    EXPECT_EQ(userList, printerList);
    // Finisher and the four device options of kFeatures. Address belongs to device communication
    // and has no place in this list.
    EXPECT_EQ(userList.size(), 5u);
    DWORD size = 0;
    const std::unique_ptr<BYTE[]> cache = GetPrinterDataAlloc(Printer(), kCache, size);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(UserBinary(kOptions, kCache), Bytes(cache.get(), cache.get() + size));

    // Each mode reads its own copy: 2 from printer data and 9 from the per-user key. A carry-over
    // that filled both from one source would give the same number twice.
    const struct
    {
        StoreMode mode;
        const char* copies;
    } cases[] = {{StoreMode::PrinterData, "2"}, {StoreMode::PrinterDataMirrored, "9"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        CSettings reader(updated, Printer());
        reader.Load(Printer(), c.mode);
        // Right only if the value was moved by keyword, as its offset has changed. Secret shows
        // the same for an encrypted value, and Finisher, which no earlier blob held, gets its
        // default.
        EXPECT_EQ(reader.Get("Copies"), c.copies);
        EXPECT_EQ(reader.Get("Secret"), "s3cr3t");
        EXPECT_EQ(reader.Get("Finisher"), "NotInstalled");
        EXPECT_EQ(reader.Object().GetValueState("Copies"), ValueState::Loaded);
    }
}

// Both copies saved under the first description and then moved to the names of the older
// generation; the description of the update.
class CPreservation_UserDriverSettingsOlderTest : public CPreservation_UserDriverSettingsTest
{
protected:
    // In the per-user key all three values lie in the sub key, so the flag concerns printer data
    // alone.
    struct CRename
    {
        const char16_t* current;
        const char16_t* older;
        bool inSubKey; // printer data: the blob lies in the sub key, list and cache at the top
    };
    // The time and the layout identifier keep their names in both generations and are not moved.
    static constexpr CRename kRenames[] = {
        {kBlob, u"PackageData_DeviceOptions", true},
        {kList, u"DeviceOptionsFeatureKeywordCache", false},
        {kCache, u"FeatureDataCache_UserDeviceOptions", false},
    };

    void SetUp() override
    {
        // The base has to run first, since it sets up the printer that the saves below need.
        CPreservation_UserDriverSettingsTest::SetUp();
        QvEmu::SetClock(At(9));
        {
            CSettings settings(MakeDescription(kFeatures, 1), Printer());
            settings.Set("Copies", "2");
            settings.Save(Printer(), StoreMode::PrinterDataMirrored);
        }
        for (const CRename& r : kRenames) {
            const std::u16string sub = r.inSubKey ? kOptions : u"";
            std::vector<std::u16string> list;
            // Reading as a multi-string also tells the type: it succeeds for the keyword list and
            // fails for the blob and the cache value, which are then copied as binary. The same
            // vector is filled again from the per-user key, so each store keeps its own data.
            if (GetPrinterDataMultiString(Printer(), sub, r.current, list)) {
                ASSERT_TRUE(SetPrinterDataMultiString(Printer(), sub, r.older, list));
                ASSERT_TRUE(ReadPerPrinterUserMultiString(Printer(), kOptions, r.current, list));
                ASSERT_TRUE(WritePerPrinterUserMultiString(Printer(), kOptions, r.older, list));
            } else {
                ASSERT_TRUE(
                    SetPrinterDataBinary(Printer(), sub, r.older, PrinterBinary(sub, r.current)));
                ASSERT_TRUE(WritePerPrinterUserBinary(Printer(), kOptions, r.older,
                                                      UserBinary(kOptions, r.current)));
            }
            // Deleted only after both copies were written under the older name. With a current
            // name left behind, the tests could pass without the older generation ever being read.
            ASSERT_TRUE(DeletePrinterDataValue(Printer(), sub, r.current));
            ASSERT_TRUE(DeletePerPrinterUserValue(Printer(), kOptions, r.current));
        }
        // Only the description is made here. The object is left to the tests, because constructing
        // it starts the carry-over and the handle used decides how far that gets.
        m_updated = MakeDescription(std::string(kUpdatedFeatures) + kFeatures, 2);
    }

    // Whether the older generation is still in printer data / in the per-user key.
    void ExpectOlderValues(bool inPrinterData)
    {
        // The per-user values are expected to be gone in either case, as a user may always change
        // that key; only printer data depends on the rights of the handle.
        for (const CRename& r : kRenames) {
            EXPECT_EQ(HasPrinterValue(r.inSubKey ? kOptions : u"", r.older), inPrinterData);
            EXPECT_FALSE(HasUserValue(kOptions, r.older));
        }
    }

    Description m_updated;
};

TEST_F(CPreservation_UserDriverSettingsOlderTest, IsCarriedOverAndDeletedWithFullAccess)
{
    {
        // Uses the fixture's handle, which may change printer data, so the older values can be
        // deleted there as well.
        CSettings settings(m_updated, Printer());
    }
    ExpectOlderValues(false);
    // The first mode reads the carried-over blob in printer data, the second the per-user one, so
    // both copies are covered.
    for (const StoreMode mode : {StoreMode::PrinterData, StoreMode::PrinterDataMirrored}) {
        CSettings reader(m_updated, Printer());
        reader.Load(Printer(), mode);
        EXPECT_EQ(reader.Get("Copies"), "2") << static_cast<int>(mode);
    }
}

TEST_F(CPreservation_UserDriverSettingsOlderTest, StaysInPrinterDataForANormalUser)
{
    // Lowered before the handle is opened, and only after SetUp has stored the older values with
    // full rights.
    QvEmu::SetAdministrator(false);
    const HANDLE use = OpenHandle(PRINTER_ACCESS_USE);
    ASSERT_NE(use, nullptr);
    {
        CSettings settings(m_updated, use);
    }
    // Without the right to write printer data, the older values there must stay, as they are still
    // the only form of that copy.
    ExpectOlderValues(true);
    CSettings reader(m_updated, use);
    reader.Load(use, StoreMode::PrinterDataMirrored);
    EXPECT_EQ(reader.Get("Copies"), "2") << "from the per-user copy";
}

TEST_F(CPreservation_UserDriverSettingsTest, NothingIsCarriedOverFromABlobOfAnotherSize)
{
    {
        CSettings settings(MakeDescription(kFeatures, 1), Printer());
        settings.Set("Copies", "2");
        // Written to printer data only, so there is no per-user copy that could supply the value
        // instead.
        settings.Save(Printer(), StoreMode::PrinterData);
    }
    Bytes damaged = PrinterBinary(kOptions, kBlob);
    ASSERT_FALSE(damaged.empty());
    damaged.pop_back(); // longer by one would be the new layout's size
    ASSERT_TRUE(SetPrinterDataBinary(Printer(), kOptions, kBlob, damaged));

    const Description updated = MakeDescription(std::string(kUpdatedFeatures) + kFeatures, 2);
    CSettings settings(updated, Printer());
    // The damaged blob fits neither the old layout nor the new one. It must stay as it is, not be
    // replaced by a blob of defaults in the new size.
    EXPECT_EQ(PrinterBinary(kOptions, kBlob), damaged) << "not rewritten";
    settings.Load(Printer(), StoreMode::PrinterData);
    // The default of Copies; the stored 2 is lost to the reader along with the rest of the blob.
    EXPECT_EQ(settings.Get("Copies"), "1");
}

} // namespace
