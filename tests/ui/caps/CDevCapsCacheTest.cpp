// The capability cache: freshness, the stored values byte for byte in both stores, the language
// keys and guards, printer-wide stamps and the form database's time.
#include "ui/caps/CDevCapsCache.h"

#include <gtest/gtest.h>

#include "core/util/HostInfo.h"
#include "core/util/LanguageHelpers.h"
#include "tests/ui/caps/CapsTestPrinter.h"
#include "platform/WinGdi.h"
#include "platform/emu/EmuNls.h"

namespace {

using namespace Qvpf;
using QvTest::CRawValue;

// Exercises the capability cache against the user's registry key and the printer's data, under a
// clock that the tests set. Entries are written through CDevCapsCache, then read back raw,
// altered, or aged, and the cache is asked whether it still accepts them. Tests that write user
// entries call MakeUserKey first; the last one leaves it out to show that such writes then fail.
// The lambda here gives the byte size of two-byte items, so a count of 3 needs 6 bytes.
constexpr auto kItems = [](DWORD count) { return uint64_t{count} * 2; };

class CDevCapsCacheTest : public QvTest::CCapsPrinterTest
{};

TEST_F(CDevCapsCacheTest, ShortLivedEntriesStayFreshTenSecondsWithinTheHour)
{
    MakeUserKey();
    // Ten seconds, from 10:20:05 to 10:20:15, is still fresh and eleven is not. The pair 10:59:58
    // and 11:00:01 is only three seconds apart but crosses the hour, so it is stale.
    const struct
    {
        uint64_t written, asked;
        bool fresh;
    } cases[] = {
        {At(10, 20, 5), At(10, 20, 5), true},      {At(10, 20, 5), At(10, 20, 15), true},
        {At(10, 20, 5), At(10, 20, 16), false},    {At(10, 59, 58), At(11, 0, 1), false},
        {At(10, 20, 15), At(10, 20, 5), false},    // written in the future
        {At(10, 20, 5), At(10, 20, 6, 17), false}, // another day
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // The clock is set before the cache is built, so the cache's creation time and the time of
        // the write agree.
        SetClock(cases[i].written);
        CDevCapsCache cache(m_printer, true);
        ASSERT_TRUE(cache.WriteUserEntry(u"DC_DUPLEX", nullptr, 0, 1, true));
        SetClock(cases[i].asked);
        // The same cache object is asked after the clock has moved, so the check must read the
        // current time and not the time the cache was created.
        EXPECT_EQ(cache.IsShortLivedFresh(u"DC_DUPLEX"), cases[i].fresh);
    }
}

TEST_F(CDevCapsCacheTest, EntriesAreStoredExactlyAsTheRegistryHoldsThem)
{
    MakeUserKey();
    SetClock(At(10, 20, 5));
    CDevCapsCache cache(m_printer, true);
    // Three little-endian words, 9, 1 and 0x0176, which is why the calls below pass 6 bytes and a
    // count of 3.
    const BYTE papers[] = {9, 0, 1, 0, 0x76, 0x01};
    ASSERT_TRUE(cache.WriteUserEntry(u"DC_PAPERS", papers, 6, 3, true));
    EXPECT_EQ(UserValue(u"DC_PAPERS", u"Data"), (CRawValue{REG_BINARY, {papers, papers + 6}}));
    EXPECT_EQ(UserValue(u"DC_PAPERS", u"Result"), (CRawValue{REG_DWORD, {3, 0, 0, 0}}));
    // SYSTEMTIME: 2026-12-16 (a Wednesday) 10:20:05.000 UTC, each field little-endian.
    EXPECT_EQ(UserValue(u"DC_PAPERS", u"UpdateTime"),
              (CRawValue{REG_BINARY, {0xEA, 0x07, 12, 0, 3, 0, 16, 0, 10, 0, 20, 0, 5, 0, 0, 0}}));

    // Printer-wide: "UpdateTime" is the cache's creation time as a FILETIME.
    SetClock(At(10, 21, 0));
    ASSERT_TRUE(cache.WritePrinterEntry(u"DC_PAPERS_LONGTIME", papers, 6, 3, 0));
    // The stamp is a separate call from the entry: WritePrinterEntry stores the data and the
    // count, and this adds the time that user copies are checked against.
    ASSERT_TRUE(cache.WritePrinterStamp(u"DC_PAPERS_LONGTIME", 0));
    const std::u16string key = u"DriverSettings\\Capabilities\\DC_PAPERS_LONGTIME";
    EXPECT_EQ(PrinterValue(key, u"Data"), (CRawValue{REG_BINARY, {papers, papers + 6}}));
    EXPECT_EQ(PrinterValue(key, u"Result"), (CRawValue{REG_DWORD, {3, 0, 0, 0}}));
    // The clock already stood at 10:21:00 when the stamp was written, so the expected 10:20:05 can
    // only be the cache's creation time.
    EXPECT_EQ(PrinterValue(key, u"UpdateTime"), (CRawValue{REG_BINARY, Le(At(10, 20, 5), 8)}));

    // A count-only answer writes "Result" alone, and without touch keeps the old time.
    ASSERT_TRUE(cache.WriteUserEntry(u"DC_PAPERS", nullptr, 0, 4, false));
    EXPECT_EQ(UserValue(u"DC_PAPERS", u"Result"), (CRawValue{REG_DWORD, {4, 0, 0, 0}}));
    // Byte 12 is the low byte of the seconds, after six two-byte fields. The clock now shows
    // 10:21:00, so a renewed time would put 0 here.
    EXPECT_EQ(UserValue(u"DC_PAPERS", u"UpdateTime")->bytes[12], 5) << "seconds unchanged";

    // Language and form-database values of the user.
    cache.WriteUserLanguage(DC_PAPERNAMES);
    const LANGID ui = CachedUiLanguage();
    // The language is stored as four little-endian bytes with the upper two zero; 1033 (0x0409)
    // becomes 09 04 00 00.
    EXPECT_EQ(UserValue(u"", u"FormDBPaperLangID"),
              (CRawValue{REG_BINARY, {BYTE(ui), BYTE(ui >> 8), 0, 0}}));
    // Papers and bins keep separate language values, and a paper capability writes only its own.
    EXPECT_FALSE(UserValue(u"", u"FormDBBinLangID"));
}

TEST_F(CDevCapsCacheTest, StoredDataIsUsedOnlyAsBinaryOfTheItemBytesTimesTheResult)
{
    MakeUserKey();
    CDevCapsCache cache(m_printer, true);
    // "Result" is 3 and kItems asks for two bytes each, so exactly six bytes of REG_BINARY count
    // as a hit. Four or eight bytes would belong to two or four items and must be refused.
    const struct
    {
        const char* what;
        DWORD dataType;
        size_t dataBytes; // 0: no "Data"
        DWORD resultType;
        size_t resultBytes;
        bool hit;
    } cases[] = {
        {"exact", REG_BINARY, 6, REG_DWORD, 4, true},
        {"short", REG_BINARY, 4, REG_DWORD, 4, false},
        {"long", REG_BINARY, 8, REG_DWORD, 4, false},
        {"text", REG_SZ, 6, REG_DWORD, 4, false},
        {"missing", 0, 0, REG_DWORD, 4, false},
        {"result as binary", REG_BINARY, 6, REG_BINARY, 4, false},
        {"result of two bytes", REG_BINARY, 6, REG_DWORD, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool user : {true, false}) {
            SCOPED_TRACE(user ? "per user" : "printer-wide");
            const std::u16string name = u"DC_BINS_LONGTIME";
            if (user) {
                // Clears what the previous case stored, or the "missing" case would find old data.
                // The result is ignored because there may be nothing to delete.
                RegDeleteTreeW(HKEY_CURRENT_USER, (m_userKey + u"\\DriverSettings").c_str());
                if (c.dataBytes != 0)
                    SetUserValue(name, u"Data", c.dataType, std::vector<BYTE>(c.dataBytes, 7));
                std::vector<BYTE> result = {3, 0, 0, 0};
                // The last case cuts the count to its two low bytes, which still read 3 but are
                // not a full DWORD.
                result.resize(c.resultBytes);
                SetUserValue(name, u"Result", c.resultType, result);
            } else {
                // Only "Data" has to be deleted, since "Result" is set again in each case. The
                // delete call needs the full path with its PrinterDriverData prefix, while
                // SetPrinterValue takes the key without it.
                const std::u16string key = u"DriverSettings\\Capabilities\\" + name;
                (void)DeletePrinterDataExW(m_printer, (u"PrinterDriverData\\" + key).c_str(),
                                           u"Data");
                if (c.dataBytes != 0)
                    SetPrinterValue(key, u"Data", c.dataType, std::vector<BYTE>(c.dataBytes, 7));
                std::vector<BYTE> result = {3, 0, 0, 0};
                result.resize(c.resultBytes);
                SetPrinterValue(key, u"Result", c.resultType, result);
            }
            BYTE output[10];
            // The filler bytes and the answer of 99 show whether a miss touched the caller's
            // output; it must leave both as they were.
            std::fill(std::begin(output), std::end(output), 0xEE);
            DWORD answer = 99;
            const bool hit = user ? cache.ReadUserEntry(name, output, kItems, answer)
                                  : cache.ReadPrinterEntry(name, output, kItems, answer);
            EXPECT_EQ(hit, c.hit);
            EXPECT_EQ(answer, c.hit ? 3u : 99u);
            EXPECT_EQ(output[0], c.hit ? 7 : 0xEE);
            // Three items fill bytes 0 to 5, so byte 6 is the first that must stay untouched.
            EXPECT_EQ(output[6], 0xEE) << "nothing past the items";
        }
    }
}

TEST_F(CDevCapsCacheTest, OnlyTheNameListsOfListedLanguagesHaveKeysOfTheirOwn)
{
    // A key of its own needs both a long-time name list and a listed language. Language 1041 is
    // not listed, DC_PAPERS holds no names, and DC_PAPERNAMES without the suffix is not a
    // long-time entry, so those three use the plain key.
    const struct
    {
        const char16_t* name;
        LANGID language;
        const char16_t* path;
    } cases[] = {
        {u"DC_PAPERNAMES_LONGTIME", 1028,
         u"DriverSettings\\Capabilities_1028\\DC_PAPERNAMES_LONGTIME"},
        // English is listed although it has no file-name suffix.
        {u"DC_PAPERNAMES_LONGTIME", 1033,
         u"DriverSettings\\Capabilities_1033\\DC_PAPERNAMES_LONGTIME"},
        // A language that shares a listed one's resources shares its key.
        {u"DC_PAPERNAMES_LONGTIME", 4100,
         u"DriverSettings\\Capabilities_2052\\DC_PAPERNAMES_LONGTIME"},
        {u"DC_BINNAMES_LONGTIME", 2052, u"DriverSettings\\Capabilities_2052\\DC_BINNAMES_LONGTIME"},
        {u"DC_PAPERNAMES_LONGTIME", 1041, u"DriverSettings\\Capabilities\\DC_PAPERNAMES_LONGTIME"},
        {u"DC_PAPERS_LONGTIME", 1028, u"DriverSettings\\Capabilities\\DC_PAPERS_LONGTIME"},
        {u"DC_PAPERNAMES", 1028, u"DriverSettings\\Capabilities\\DC_PAPERNAMES"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        EXPECT_EQ(CDevCapsCache::GetPrinterEntryPath(c.name, c.language), c.path);
    }
}

// A refresh writes the names of the user's language (language 0), then those of each listed
// language: under a language that is not listed, the English list must not take the user's place.
TEST_F(CDevCapsCacheTest, TheNamesOfAnUnlistedUserLanguageKeepThePlainKey)
{
    // Builds one name of 128 bytes whose first byte marks the write it came from, so a later read
    // shows which list it got.
    const auto names = [](char16_t mark) {
        std::vector<BYTE> bytes(128, 0);
        bytes[0] = static_cast<BYTE>(mark);
        return bytes;
    };
    const std::u16string name = u"DC_PAPERNAMES_LONGTIME";
    const auto item = [](DWORD count) { return uint64_t{count} * 128; };
    // 1041 is not a listed language and 1033 is, which covers both places the user's own list can
    // go.
    for (const LANGID user : {LANGID{1041}, LANGID{1033}}) {
        SCOPED_TRACE(user);
        ASSERT_TRUE(QvEmu::SetUiLanguage(user));
        // The UI language is cached, so the caches must be dropped before the new language takes
        // effect.
        ResetHostCaches();
        CDevCapsCache cache(m_printer, true);
        ASSERT_TRUE(cache.WritePrinterEntry(name, names(u'u').data(), 128, 1, 0));
        ASSERT_TRUE(cache.WritePrinterEntry(name, names(u'e').data(), 128, 1, 1033));
        ASSERT_TRUE(cache.WritePrinterEntry(name, names(u't').data(), 128, 1, 1028));
        std::vector<BYTE> read(128);
        DWORD count = 0;
        ASSERT_TRUE(cache.ReadPrinterEntry(name, read.data(), item, count));
        // Under 1041 the three writes go to three keys and the read finds the user's list. Under
        // 1033, language 0 and 1033 share one key, so the second write replaces the first and "e"
        // is read.
        EXPECT_EQ(read[0], user == 1033 ? u'e' : u'u');
    }
    EXPECT_EQ(PrinterValue(u"DriverSettings\\Capabilities\\DC_PAPERNAMES_LONGTIME", u"Data"),
              (CRawValue{REG_BINARY, names(u'u')}))
        << "written under Japanese only";
    // Undoes the language change for later tests; the caches are dropped again because they would
    // still hold 1033.
    ASSERT_TRUE(QvEmu::SetUiLanguage(0));
    ResetHostCaches();
}

TEST_F(CDevCapsCacheTest, AnotherUiLanguageRefusesPaperAndBinEntriesOnly)
{
    MakeUserKey();
    SetClock(At(9, 0, 0));
    CDevCapsCache cache(m_printer, true);
    for (const char16_t* name : {u"DC_PAPERS", u"DC_BINNAMES", u"DC_DUPLEX"})
        ASSERT_TRUE(cache.WriteUserEntry(name, nullptr, 0, 1, true));
    // Two calls are needed, because the paper and bin entries are each guarded by their own
    // language value.
    cache.WriteUserLanguage(DC_PAPERS);
    cache.WriteUserLanguage(DC_BINS);
    EXPECT_TRUE(cache.IsShortLivedFresh(u"DC_PAPERS"));
    EXPECT_TRUE(cache.IsShortLivedFresh(u"DC_BINNAMES"));

    // As written under another language than the user's now.
    const LANGID other = CachedUiLanguage() == 1041 ? 1033 : 1041;
    SetUserValue(u"", u"FormDBPaperLangID", REG_BINARY, Le(other, 4));
    SetUserValue(u"", u"FormDBBinLangID", REG_BINARY, Le(other, 4));
    EXPECT_FALSE(cache.IsShortLivedFresh(u"DC_PAPERS"));
    EXPECT_FALSE(cache.IsShortLivedFresh(u"DC_BINNAMES"));
    // The duplex entry has no language guard and stays fresh at the same clock time, so the two
    // refusals above come from the language alone.
    EXPECT_TRUE(cache.IsShortLivedFresh(u"DC_DUPLEX"));
}

TEST_F(CDevCapsCacheTest, APrinterWideRebuildInvalidatesUserCopiesUnlessStampsAreOff)
{
    MakeUserKey();
    const std::u16string name = u"DC_DUPLEX_LONGTIME";
    // Plays one printer-wide rebuild at the given time. With stamps off the stamp call still
    // succeeds but leaves the stored stamp as it was.
    const auto build = [&](uint64_t at, bool stamps) {
        SetClock(at);
        CDevCapsCache cache(m_printer, stamps);
        ASSERT_TRUE(cache.WritePrinterEntry(name, nullptr, 0, 1, 0));
        ASSERT_TRUE(cache.WritePrinterStamp(name, 0));
    };
    // A new cache is made for each check, so the answer comes from the stored values and not from
    // something an earlier object remembers.
    const auto userCopyValid = [&] {
        CDevCapsCache cache(m_printer, true);
        return cache.IsUserLongTimeValid(m_userKey, name, false);
    };
    build(At(8, 0, 0), true);
    {
        CDevCapsCache cache(m_printer, true);
        EXPECT_FALSE(cache.IsUserLongTimeValid(m_userKey, name, false)) << "no copy yet";
        ASSERT_TRUE(cache.WriteUserEntry(name, nullptr, 0, 1, false));
        cache.WriteUserStamp(name);
    }
    // The user's copy carries the time of the printer-wide build it belongs to, here 8:00. It
    // stays valid until a build at another time changes the printer's stamp, as the one at 9:30
    // does.
    EXPECT_EQ(UserValue(name, u"UpdateTime"), (CRawValue{REG_BINARY, Le(At(8, 0, 0), 8)}));
    EXPECT_TRUE(userCopyValid());

    build(At(9, 0, 0), false);
    EXPECT_TRUE(userCopyValid()) << "a build without stamps keeps the old one";
    build(At(9, 30, 0), true);
    EXPECT_FALSE(userCopyValid());
}

TEST_F(CDevCapsCacheTest, AFormAddedInvalidatesPaperEntriesUntilTheNextBuild)
{
    MakeUserKey();
    // The form is added at 7:00 and the cache works at 8:00, so the two times can be told apart in
    // the stored values.
    SetClock(At(7, 0, 0));
    AddForm(u"Board 1");
    SetClock(At(8, 0, 0));
    const std::u16string name = u"DC_PAPERS_LONGTIME";
    CDevCapsCache cache(m_printer, true);
    EXPECT_FALSE(cache.PrinterFormsUnchanged()) << "no printer-wide time yet";
    // Stores the time of the form database, 7:00, and not the current time.
    ASSERT_TRUE(cache.WritePrinterFormsTime());
    EXPECT_EQ(PrinterValue(u"DriverSettings\\Capabilities", u"FormDBTime"),
              (CRawValue{REG_BINARY, Le(At(7, 0, 0), 8)}));
    EXPECT_TRUE(cache.PrinterFormsUnchanged());
    ASSERT_TRUE(cache.WritePrinterEntry(name, nullptr, 0, 5, 0));
    ASSERT_TRUE(cache.WritePrinterStamp(name, 0));

    // The user's copy: stale until its form-database time is written.
    EXPECT_FALSE(cache.IsUserLongTimeValid(m_userKey, name, true));
    ASSERT_TRUE(cache.WriteUserEntry(name, nullptr, 0, 5, false));
    cache.WriteUserStamp(name);
    cache.WriteUserLanguage(DC_PAPERS);
    // Entry, stamp and language are all in place by now, so the refusal comes from the missing
    // form-database time alone.
    EXPECT_FALSE(cache.IsUserLongTimeValid(m_userKey, name, true));
    cache.WriteUserFormsTime();
    EXPECT_EQ(UserValue(u"", u"FormDBTime"), (CRawValue{REG_BINARY, Le(At(7, 0, 0), 8)}));
    EXPECT_TRUE(cache.IsUserLongTimeValid(m_userKey, name, true));

    SetClock(At(8, 30, 0));
    AddForm(u"Board 2");
    SetClock(At(8, 31, 0));
    // The database now dates from 8:30 while both stores still hold 7:00.
    EXPECT_FALSE(cache.PrinterFormsUnchanged());
    EXPECT_FALSE(cache.IsUserLongTimeValid(m_userKey, name, true));
    EXPECT_FALSE(cache.IsFormsClockAhead());

    // A form database written "later" than now: refused, and the flag stays until a check passes.
    SetClock(At(8, 0, 0));
    // With the clock back at 8:00, the database's 8:30 lies in the future, which sets the flag.
    EXPECT_FALSE(cache.PrinterFormsUnchanged());
    EXPECT_TRUE(cache.IsFormsClockAhead());
    EXPECT_FALSE(cache.IsUserLongTimeValid(m_userKey, u"DC_DUPLEX_LONGTIME", false));
    EXPECT_TRUE(cache.IsFormsClockAhead()) << "a check without forms leaves it";
    SetClock(At(9, 0, 0));
    // At 9:00 the database time lies in the past again, so the flag clears. The answer is still
    // false, because 8:30 does not match the stored 7:00.
    EXPECT_FALSE(cache.PrinterFormsUnchanged());
    EXPECT_FALSE(cache.IsFormsClockAhead());
}

TEST_F(CDevCapsCacheTest, WithoutTheUserKeyNothingIsWrittenForTheUser)
{
    CDevCapsCache cache(m_printer, true);
    std::u16string key;
    EXPECT_FALSE(cache.GetUserKey(key));
    EXPECT_FALSE(cache.WriteUserEntry(u"DC_DUPLEX", nullptr, 0, 1, true));
    // This call reports nothing, so the failed open below is what shows that it did not create the
    // key.
    cache.WriteUserLanguage(DC_PAPERS);
    HKEY open = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, m_userKey.c_str(), 0, KEY_READ, &open),
              ERROR_SUCCESS);
    EXPECT_TRUE(cache.IsLocalPrinter());
}

} // namespace
