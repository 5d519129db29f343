// The capability dispatcher: the answered indexes, the factory's table, one object per group,
// the answer template over the cache, refreshes with their change flags, and the handler for the
// device over the printer's default DEVMODE.
#include "ui/caps/CDevCapsHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <span>
#include <vector>

#include "core/manager/CDeviceModelMgr.h"
#include "core/storage/PerPrinterUserKey.h"
#include "tests/core/features/SpecialFeatureTestSupport.h"
#include "tests/ui/PrinterValue.h"
#include "tests/ui/caps/CapsTestPrinter.h"
#include "platform/WinGdi.h"
#include "platform/emu/EmuSpooler.h"

namespace {

using namespace Qvpf;
using QvTest::CRawValue;

// Tests the dispatcher that answers device capability queries from a table of rows, a cache and
// change flags. The handler finds the row for an index, creates one object per group, and either
// reads stored entries (an unforced query) or computes and stores them (a forced one). A refresh
// walks a list of indexes and rebuilds their groups, guided by flags kept in the manager. The
// template tests use a plain flag manager and a counting list capability, so each computation can
// be seen; the later ones run the real rows on the sample printer of both cores.
TEST(CDevCapsHandlerTest, AnswersFifteenUnidrvAndSixPostScriptIndexes)
{
    const std::set<WORD> unidrv = {2, 3, 4, 5, 6, 7, 12, 13, 15, 16, 17, 22, 30, 32, 33};
    const std::set<WORD> postScript = {2, 3, 7, 16, 22, 30};
    // After 40 the index jumps to 0xFFF0 to probe the top of the range. The counter is a DWORD
    // because a WORD would wrap from 0xFFFF to 0 and the loop would not end.
    for (DWORD index = 0; index <= 0xFFFF; index = index == 40 ? 0xFFF0 : index + 1) {
        const auto capability = static_cast<WORD>(index);
        SCOPED_TRACE(index);
        EXPECT_EQ(IsCapabilityAnswered(capability, false), unidrv.contains(capability));
        EXPECT_EQ(IsCapabilityAnswered(capability, true), postScript.contains(capability));
    }
}

TEST(CDevCapsHandlerTest, FactoryTableIsSortedAndHasARowForEachAnsweredIndex)
{
    const auto rows = CapsRows();
    // Rows are ordered by capability and then by core, so the two DC_COLLATE rows, one for each
    // core, stand next to each other in a fixed order.
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](const CCapsRow& a, const CCapsRow& b) {
        return a.capability != b.capability ? a.capability < b.capability : a.core < b.core;
    }));
    for (const bool postScript : {false, true}) {
        SCOPED_TRACE(postScript ? "PostScript" : "Unidrv");
        for (WORD capability = 1; capability <= 35; ++capability) {
            SCOPED_TRACE(capability);
            const CCapsRow* row = FindCapsRow(rows, capability, postScript);
            // For Unidrv a row must exist exactly when the index is answered. For PostScript only
            // the answered indexes are checked, so a row for an index left to the core is allowed
            // there.
            if (IsCapabilityAnswered(capability, postScript) || !postScript) {
                EXPECT_EQ(row != nullptr, IsCapabilityAnswered(capability, postScript));
            }
        }
    }
    const struct
    {
        WORD capability;
        bool postScript;
        std::string className;
        HRESULT code;
        bool cached;
    } cases[] = {
        {DC_PAPERS, true, "CDevCap_PaperCaps_PS", kCapsListSuccess, true},
        {DC_PAPERNAMES, false, "CDevCap_PaperCaps_Uni", kCapsListSuccess, true},
        {DC_MINEXTENT, false, "CDevCap_xxxExtentCaps", S_OK, true},
        {DC_BINNAMES, false, "CDevCap_InputBinCaps", kCapsListSuccess, true},
        {DC_TRUETYPE, false, "CDevCap_TrueType", S_OK, false},
        {DC_COLLATE, true, "CDevCap_CollateCaps_PS", kCapsListSuccess, true},
        {DC_COLLATE, false, "CDevCap_CollateCaps", S_OK, false},
        {DC_COLORDEVICE, false, "CDevCap_ColorDevice", S_OK, true},
        {DC_NUP, false, "CDevCap_NupCaps", kCapsListSuccess, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        const CCapsRow* row = FindCapsRow(rows, c.capability, c.postScript);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->className, c.className);
        EXPECT_EQ(row->successCode, c.code);
        EXPECT_EQ(row->cached, c.cached);
    }
    // Colour is answered for Unidrv only, so the lookup must not hand its row to the PostScript
    // core.
    EXPECT_EQ(FindCapsRow(rows, DC_COLORDEVICE, true), nullptr);
}

// A manager whose four change flags are plain values, and whose flag writes are recorded.
class CFlagManager final : public CDeviceModelMgr
{
public:
    HRESULT GetCurrentOptionString(const std::string& keyword, std::string& option) override
    {
        // A flag missing from the map fails like an unknown keyword, which differs from one that
        // is "Off".
        const auto it = flags.find(keyword);
        if (it == flags.end())
            return E_FAIL;
        option = it->second;
        return S_OK;
    }
    HRESULT SetCurrentOptionString(const std::string& keyword, const std::string& option) override
    {
        flags[keyword] = option;
        // Each write is recorded in order, even when the value does not change, so a test can see
        // which flags a refresh reset.
        written.push_back(keyword);
        return S_OK;
    }
    std::map<std::string, std::string> flags;
    std::vector<std::string> written;
};

// A list capability of two-byte items over the base template: a paper group (2, 16) kept as
// long-time entries, and a duplex-like single value (7) kept likewise; its computations count.
class CListCaps final : public CDevCaps
{
public:
    explicit CListCaps(const CCapsMakeArgs& args)
        : CDevCaps(args.manager, args.cache, args.successCode)
    {}
    // These are static because the handler creates the object itself through MakeCaps, and a test
    // has no instance to set up beforehand. SetUp must put them back for each test.
    static inline int computed = 0;
    static inline DWORD items = 3;
    static inline bool fails = false;

    // Claims both indexes, which lets the handler reuse one object for the two.
    bool Handles(WORD capability) const override
    {
        return capability == DC_PAPERS || capability == DC_PAPERNAMES;
    }

protected:
    bool Compute(WORD, void* output, DWORD, DWORD* result) override
    {
        // Counts before the failure check, so a failed attempt is counted as well.
        ++computed;
        if (fails)
            return false;
        // A null buffer asks for the count alone; the result is still set.
        if (output != nullptr)
            Fill(static_cast<WORD*>(output));
        *result = items;
        return true;
    }
    bool BuildLongTimeCache(WORD capability, void* output, DWORD oldValue, DWORD* result,
                            DWORD kind) override
    {
        // Long-time entries only on a local printer, as the papers keep them.
        if (m_cache == nullptr || !m_cache->IsLocalPrinter())
            return false;
        // A printer that is not local has already returned false above without computing, so its
        // forced query is counted once, on the path that stores the short-lived entry.
        const bool ok = Compute(capability, output, oldValue, result);
        // The items go with the count, as the lists store them.
        std::vector<WORD> stored(items);
        // The caller's buffer may be null, so the items to store are built in a buffer of their
        // own. A count-only query therefore still leaves a complete long-time entry.
        Fill(stored.data());
        if (ok)
            (void)WriteLongTime(capability, stored.data(), *result, kind, 0);
        // Reports only whether the answer was computed. A failed store does not spoil an answer
        // the caller can already use.
        return ok;
    }
    bool GetCacheName(WORD capability, std::u16string& name) const override
    {
        name = capability == DC_PAPERS ? u"DC_PAPERS" : u"DC_PAPERNAMES";
        return true;
    }
    // The cache compares this size with the stored data: a count of 3 needs 6 bytes, and other
    // lengths are a miss.
    uint64_t GetItemBytes(WORD, DWORD count) const override { return uint64_t{count} * 2; }
    // Paper entries are guarded by the language they were written under.
    bool WriteShortLived(WORD capability, void* output, DWORD count) override
    {
        const bool written = CDevCaps::WriteShortLived(capability, output, count);
        // The language is written only along with data; a count-only answer leaves the stored one
        // alone.
        if (output != nullptr)
            m_cache->WriteUserLanguage(capability);
        return written;
    }
    // Both indexes depend on the paper flag, so the arguments are not needed.
    bool IsChangedFlagOn(WORD, DWORD) override { return IsSettingOn(kCapsPapersChanged); }

private:
    static void Fill(WORD* out)
    {
        // Three items come out as 100, 101 and 102, values that are easy to find in the stored
        // bytes.
        for (DWORD i = 0; i < items; ++i)
            out[i] = static_cast<WORD>(100 + i);
    }
};

// The rows follow the order of the real table: 2, 7, 16. The duplex row has no maker, which stands
// for an index that is known but left to the core.
constexpr CCapsRow kTestRows[] = {
    {DC_PAPERS, ECapsCore::Either, "CListCaps", kCapsListSuccess, true, MakeCaps<CListCaps>},
    {DC_DUPLEX, ECapsCore::Either, "none", S_OK, true, nullptr},
    {DC_PAPERNAMES, ECapsCore::Either, "CListCaps", kCapsListSuccess, true, MakeCaps<CListCaps>},
};

class CDevCapsTemplateTest : public QvTest::CCapsPrinterTest
{
protected:
    void SetUp() override
    {
        CCapsPrinterTest::SetUp();
        CListCaps::computed = 0;
        CListCaps::items = 3;
        CListCaps::fails = false;
        // All four flags start "Off", so a rebuild happens only when a test turns one on or asks
        // for a refresh that ignores them.
        m_manager.flags = {{kCapsOtherChanged, "Off"},
                           {kCapsInputBinsChanged, "Off"},
                           {kCapsExtentChanged, "Off"},
                           {kCapsPapersChanged, "Off"}};
    }
    // A connection to a printer elsewhere (of the same driver) takes the place of the sample's:
    // it keeps no long-time entries.
    void MakeRemote()
    {
        // The strings in the returned structure point into this buffer, so it must live until the
        // new printer has been added.
        std::vector<BYTE> two(4096);
        DWORD needed = 0;
        ASSERT_TRUE(GetPrinterW(m_printer, 2, two.data(), 4096, &needed));
        const auto& info = *reinterpret_cast<const PRINTER_INFO_2W*>(two.data());
        ASSERT_EQ(QvEmu::AddPrinter({.name = u"QV Remote",
                                     .driverName = info.pDriverName,
                                     .port = info.pPortName,
                                     .attributes = PRINTER_ATTRIBUTE_NETWORK}),
                  ERROR_SUCCESS);
        ClosePrinter(m_printer);
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"QV Remote"), &m_printer, &defaults));
        // The user key depends on the printer, so it is looked up again for the new handle before
        // MakeUserKey creates it.
        ASSERT_TRUE(GetPerPrinterUserKey(m_printer, m_userKey));
        MakeUserKey();
    }
    CFlagManager m_manager;
};

TEST_F(CDevCapsTemplateTest, OneObjectServesEveryIndexOfItsGroup)
{
    CDevCaps_Handler handler(&m_manager, false, m_printer, true, kTestRows);
    CDevCaps* papers = handler.FindCapability(DC_PAPERS);
    ASSERT_NE(papers, nullptr);
    EXPECT_EQ(handler.FindCapability(DC_PAPERNAMES), papers);
    EXPECT_EQ(handler.FindCapability(DC_PAPERS), papers);
    EXPECT_EQ(handler.CapabilityCount(), 1u);
    EXPECT_EQ(papers->GetSuccessCode(), kCapsListSuccess);
    EXPECT_EQ(handler.FindCapability(DC_DUPLEX), nullptr) << "a row left to the core";
    EXPECT_EQ(handler.FindCapability(DC_BINS), nullptr) << "no row";
    DWORD result = 0;
    // A query for an index without a row fails and must not leave an object behind; the count
    // stays at 1.
    EXPECT_FALSE(handler.Query(true, DC_BINS, nullptr, 0, &result));
    EXPECT_EQ(handler.CapabilityCount(), 1u);
}

TEST_F(CDevCapsTemplateTest, ANonLocalPrintersAnswersLiveTenSecondsAsShortLivedEntries)
{
    MakeRemote();
    SetClock(At(10, 20, 5));
    CDevCaps_Handler handler(&m_manager, false, m_printer, true, kTestRows);
    WORD output[8] = {};
    DWORD result = 0;
    // An unforced query only reads what is stored and never computes, so the first one fails.
    EXPECT_FALSE(handler.Query(false, DC_PAPERS, output, 0, &result)) << "nothing stored";
    ASSERT_TRUE(handler.Query(true, DC_PAPERS, output, 0, &result));
    EXPECT_EQ(result, 3u);
    EXPECT_EQ(CListCaps::computed, 1);
    EXPECT_EQ(UserValue(u"DC_PAPERS", u"Data"), (CRawValue{REG_BINARY, {100, 0, 101, 0, 102, 0}}));
    const auto stamp = UserValue(u"DC_PAPERS", u"UpdateTime");
    ASSERT_TRUE(stamp);

    // Within ten seconds: count-only and with a buffer, from the stored entry.
    SetClock(At(10, 20, 15));
    WORD again[8] = {};
    result = 0;
    // The count-only form also reads the stored entry; the result was cleared above so that an old
    // 3 cannot pass.
    ASSERT_TRUE(handler.Query(false, DC_PAPERS, nullptr, 0, &result));
    EXPECT_EQ(result, 3u);
    ASSERT_TRUE(handler.Query(false, DC_PAPERS, again, 0, &result));
    EXPECT_EQ(again[2], 102);
    EXPECT_EQ(CListCaps::computed, 1);

    // A computed count-only answer stores its "Result" but keeps the entry's time.
    SetClock(At(10, 20, 16));
    // Eleven seconds after the write the entry is stale, and the unforced query fails instead of
    // computing.
    EXPECT_FALSE(handler.Query(false, DC_PAPERS, nullptr, 0, &result));
    CListCaps::items = 4;
    ASSERT_TRUE(handler.Query(true, DC_PAPERS, nullptr, 0, &result));
    EXPECT_EQ(UserValue(u"DC_PAPERS", u"Result"), (CRawValue{REG_DWORD, {4, 0, 0, 0}}));
    EXPECT_EQ(UserValue(u"DC_PAPERS", u"UpdateTime"), stamp);
    // The stored "Data" no longer matches "Result": a miss, not three items read as four.
    SetClock(At(10, 20, 5));
    // The clock is back inside the entry's ten seconds, so age is not the reason for the miss: a
    // "Result" of 4 needs 8 bytes and "Data" still holds 6.
    EXPECT_FALSE(handler.Query(false, DC_PAPERS, again, 0, &result));
}

TEST_F(CDevCapsTemplateTest, LongTimeEntriesServeUsersWithAndWithoutTheirOwnKey)
{
    SetClock(At(7, 0, 0));
    AddForm(u"Board 1");
    SetClock(At(8, 0, 0));
    {
        CDevCaps_Handler printerWide(&m_manager, false, m_printer, true, kTestRows);
        ASSERT_TRUE(printerWide.Cache()->WritePrinterFormsTime());
        // The refresh below is told to follow the flags, so without this one set it would build
        // nothing.
        m_manager.flags[kCapsPapersChanged] = "On";
        printerWide.RefreshCapabilities(kCapsPrinterRefresh, kCapsRefreshPrinter, true);
    }
    EXPECT_EQ(CListCaps::computed, 1) << "index 2 only: the others have no row";
    EXPECT_EQ(PrinterValue(u"DriverSettings\\Capabilities\\DC_PAPERS_LONGTIME", u"Result"),
              (CRawValue{REG_DWORD, {3, 0, 0, 0}}));
    EXPECT_EQ(m_manager.flags[kCapsPapersChanged], "Off");

    // No per-user key: the printer's entry, while the form database stands still.
    SetClock(At(9, 0, 0));
    CDevCaps_Handler handler(&m_manager, false, m_printer, true, kTestRows);
    DWORD result = 0;
    // The entry is an hour old and still serves: long-time entries do not expire after ten seconds
    // but are checked against the form database.
    ASSERT_TRUE(handler.Query(false, DC_PAPERS, nullptr, 0, &result));
    EXPECT_EQ(result, 3u);
    EXPECT_EQ(CListCaps::computed, 1);

    // With the key: refused until a forced query builds the user's copy, and no short-lived
    // entry is written.
    MakeUserKey();
    // Once the user has a key, the printer's entry no longer answers directly; a copy of the
    // user's own must exist first.
    EXPECT_FALSE(handler.Query(false, DC_PAPERS, nullptr, 0, &result));
    ASSERT_TRUE(handler.Query(true, DC_PAPERS, nullptr, 0, &result));
    EXPECT_EQ(CListCaps::computed, 2);
    EXPECT_FALSE(UserValue(u"DC_PAPERS", u"Result"));
    // The copy was built at 9:00 but carries 8:00, the stamp of the printer-wide build, which is
    // what later checks compare.
    EXPECT_EQ(UserValue(u"DC_PAPERS_LONGTIME", u"UpdateTime"),
              (CRawValue{REG_BINARY, Le(At(8, 0, 0), 8)}));
}

TEST_F(CDevCapsTemplateTest, ResetFlagsGoOffAfterAFailedRefreshAndOnlyChangedGroupsRebuild)
{
    CListCaps::fails = true;
    CDevCaps_Handler handler(&m_manager, false, m_printer, true, kTestRows);
    m_manager.flags[kCapsPapersChanged] = "On";
    m_manager.flags[kCapsOtherChanged] = "On";
    handler.RefreshCapabilities(kCapsApplyRefresh, kCapsRefreshPrinter, true);
    // The attempt was made and failed, and only the paper index has a usable row, so the count is
    // 1.
    EXPECT_EQ(CListCaps::computed, 1);
    // All four flags are written, including the two that were already "Off", and in this order.
    // They are reset even though the rebuild failed, so the next refresh does not try again.
    EXPECT_EQ(m_manager.written,
              (std::vector<std::string>{kCapsOtherChanged, kCapsInputBinsChanged,
                                        kCapsExtentChanged, kCapsPapersChanged}));
    for (const auto& [flag, value] : m_manager.flags)
        EXPECT_EQ(value, "Off") << flag;
    handler.RefreshCapabilities(kCapsApplyRefresh, kCapsRefreshPrinter, true);
    EXPECT_EQ(CListCaps::computed, 1) << "no group changed";
    handler.RefreshCapabilities(kCapsPrinterRefresh, kCapsRefreshPrinter, false);
    // With the last argument false the flags are ignored: all are "Off" by now and the papers are
    // still computed.
    EXPECT_EQ(CListCaps::computed, 2) << "without the reset, every answered index";
}

TEST_F(CDevCapsTemplateTest, RebuildIsNeededForAnyFlagOrAFormDatabaseNotMatched)
{
    // All flags are "Off" here, so the missing form-database time is enough by itself to ask for a
    // rebuild.
    EXPECT_TRUE(NeedsCapabilityCacheRebuild(m_printer, m_manager)) << "no stored forms time";
    SetClock(At(7, 0, 0));
    AddForm(u"Board 1");
    SetClock(At(8, 0, 0));
    CDevCapsCache cache(m_printer, true);
    ASSERT_TRUE(cache.WritePrinterFormsTime());
    // With a matching time and no flag set nothing is needed; this is the baseline that the single
    // flag below must change.
    EXPECT_FALSE(NeedsCapabilityCacheRebuild(m_printer, m_manager));
    m_manager.flags[kCapsExtentChanged] = "On";
    EXPECT_TRUE(NeedsCapabilityCacheRebuild(m_printer, m_manager));
}

// The printer-wide entries a refresh of each caller's list writes on the sample printer: the
// sheets' list leaves the resolutions and the colour alone, the upgrade's rebuilds them too, and
// the PostScript core skips every index it leaves to the core.
TEST(CDevCapsHandlerTest, EachCallersRefreshListRebuildsItsGroups)
{
    // The name lists go under the keys of the listed languages, English among them.
    const std::set<std::u16string> shared = {u"DC_PAPERS_LONGTIME", u"DC_PAPERSIZE_LONGTIME",
                                             u"DC_DUPLEX_LONGTIME", u"DC_STAPLE_LONGTIME"};
    std::set<std::u16string> unidrv = shared;
    unidrv.insert({u"DC_BINS_LONGTIME", u"DC_MAXEXTENT_LONGTIME", u"DC_MINEXTENT_LONGTIME"});
    // The PostScript core answers neither bins nor extents, so those entries are absent, and
    // collation adds two of its own.
    std::set<std::u16string> postScript = shared;
    postScript.insert({u"DC_COLLATE_LONGTIME", u"DC_COLLATE_LOCALMACHINE"});
    std::set<std::u16string> upgrade = unidrv;
    upgrade.insert({u"DC_ENUMRESOLUTIONS_LONGTIME", u"DC_COLORDEVICE_LONGTIME"});
    const struct
    {
        QvSample::ESampleCore core;
        std::span<const WORD> list;
        std::set<std::u16string> entries;
    } cases[] = {
        {QvSample::ESampleCore::Unidrv, kCapsApplyRefresh, unidrv},
        {QvSample::ESampleCore::Unidrv, kCapsPrinterRefresh, upgrade},
        {QvSample::ESampleCore::PostScript, kCapsApplyRefresh, postScript},
        {QvSample::ESampleCore::PostScript, kCapsPrinterRefresh, postScript},
    };
    for (const auto& c : cases) {
        const bool ps = c.core == QvSample::ESampleCore::PostScript;
        SCOPED_TRACE(std::string(ps ? "PostScript " : "Unidrv ") +
                     (c.list.size() == std::size(kCapsApplyRefresh) ? "apply" : "upgrade"));
        QvTest::CSpecialMgr sample(c.core);
        ASSERT_TRUE(sample.Ready());
        const HANDLE printer = sample.Context().Printer();
        {
            CDevCaps_Handler handler(&sample.Manager(), ps, printer, true);
            // Passing false rebuilds each index of the list whatever the change flags say, so the
            // entries depend on the list and the core alone.
            handler.RefreshCapabilities(c.list, kCapsRefreshPrinter, false);
        }
        const std::u16string base = u"PrinterDriverData\\DriverSettings\\Capabilities";
        DWORD needed = 0;
        // The first call has no buffer and only asks for the size. It comes back in bytes, hence
        // the division by 2 for the character count.
        ASSERT_EQ(EnumPrinterKeyW(printer, base.c_str(), nullptr, 0, &needed),
                  DWORD{ERROR_MORE_DATA});
        std::u16string keys(needed / 2, u'\0');
        ASSERT_EQ(EnumPrinterKeyW(printer, base.c_str(), keys.data(), needed, &needed),
                  DWORD{ERROR_SUCCESS});
        std::set<std::u16string> written;
        // The names follow one another, each ended by a zero, with an empty name at the end: "A",
        // 0, "BC", 0, 0 gives A and BC.
        for (const char16_t* key = keys.c_str(); *key != 0;
             key += std::char_traits<char16_t>::length(key) + 1)
            written.insert(key);
        // The sets must be equal, so an unexpected entry fails the test just as a missing one
        // does.
        EXPECT_EQ(written, c.entries);
    }
}

// A value of the printer-wide entry; empty when it is missing.
std::vector<BYTE> EntryValue(HANDLE printer, const std::u16string& entry, const char16_t* name)
{
    return QvTest::PrinterValue(printer,
                                u"PrinterDriverData\\DriverSettings\\Capabilities\\" + entry, name);
}

// Resolutions and colour live printer-wide only, without stamp, and serve without validation even
// to a user with a key of their own; PostScript collation is always computed, and only a
// printer-wide refresh writes the entry the renderer reads.
TEST(CDevCapsHandlerTest, PrinterWideAnswersAndTheAlwaysComputedCollation)
{
    {
        QvTest::CSpecialMgr sample(QvSample::ESampleCore::Unidrv);
        ASSERT_TRUE(sample.Ready());
        const HANDLE printer = sample.Context().Printer();
        std::u16string key;
        ASSERT_TRUE(GetPerPrinterUserKey(printer, key));
        // The user gets a key but no copies of these two entries. For a validated entry such as
        // the papers that would mean a refusal.
        ASSERT_TRUE(EnsurePerPrinterUserKey(printer, key));
        CDevCaps_Handler handler(&sample.Manager(), false, printer, true);
        handler.RefreshCapabilities(kCapsPrinterRefresh, kCapsRefreshPrinter, false);
        // The sample's resolutions name none of the keywords: an empty list, stored as such.
        EXPECT_EQ(EntryValue(printer, u"DC_ENUMRESOLUTIONS_LONGTIME", u"Result"),
                  (std::vector<BYTE>{0, 0, 0, 0}));
        EXPECT_EQ(EntryValue(printer, u"DC_COLORDEVICE_LONGTIME", u"Result"),
                  (std::vector<BYTE>{1, 0, 0, 0}));
        for (const char16_t* entry : {u"DC_ENUMRESOLUTIONS_LONGTIME", u"DC_COLORDEVICE_LONGTIME"})
            EXPECT_TRUE(EntryValue(printer, entry, u"UpdateTime").empty()) << "no stamp";
        // The duplex entry is shown for contrast: it is checked against user copies and so has a
        // stamp of eight bytes.
        EXPECT_EQ(EntryValue(printer, u"DC_DUPLEX_LONGTIME", u"UpdateTime").size(), 8u);

        // The refresh stored 1, so planting 0 proves where the answer comes from: only a read of
        // the stored entry can return it.
        DWORD mono = 0;
        const std::u16string colour =
            u"PrinterDriverData\\DriverSettings\\Capabilities\\DC_COLORDEVICE_LONGTIME";
        ASSERT_EQ(SetPrinterDataExW(printer, colour.c_str(), u"Result", REG_DWORD,
                                    reinterpret_cast<BYTE*>(&mono), 4),
                  DWORD{ERROR_SUCCESS});
        // 7 is neither the planted nor the computed value, so a query that leaves the result unset
        // would be noticed.
        DWORD result = 7;
        ASSERT_TRUE(handler.Query(false, DC_COLORDEVICE, nullptr, 0, &result));
        EXPECT_EQ(result, 0u) << "the stored value, with no user copy to check it against";
        result = 7;
        ASSERT_TRUE(handler.Query(false, DC_ENUMRESOLUTIONS, nullptr, 0, &result));
        EXPECT_EQ(result, 0u);
    }
    {
        QvTest::CSpecialMgr sample(QvSample::ESampleCore::PostScript);
        ASSERT_TRUE(sample.Ready());
        const HANDLE printer = sample.Context().Printer();
        CDevCaps_Handler handler(&sample.Manager(), true, printer, true);
        // The per-user refresh has to come first, since the printer-wide one creates the entry
        // whose absence is checked here.
        handler.RefreshCapabilities(kCapsApplyRefresh, kCapsRefreshUser, false);
        EXPECT_TRUE(EntryValue(printer, u"DC_COLLATE_LOCALMACHINE", u"Result").empty());
        handler.RefreshCapabilities(kCapsApplyRefresh, kCapsRefreshPrinter, false);
        // The device collates only with a disk: the sample's has none (the PPD's "HardDisk"
        // False, no RAM disk), while the answer also counts metafile spooling.
        EXPECT_EQ(EntryValue(printer, u"DC_COLLATE_LOCALMACHINE", u"Result"),
                  (std::vector<BYTE>{0, 0, 0, 0}));
        EXPECT_EQ(EntryValue(printer, u"DC_COLLATE_LOCALMACHINE", u"UpdateTime").size(), 8u);
        DWORD result = 7;
        EXPECT_FALSE(handler.Query(false, DC_COLLATE, nullptr, 0, &result))
            << "never from the stored entries";
        // The forced answer is 1 while the entry for the renderer holds 0, so the two values are
        // worked out separately and must not be swapped.
        ASSERT_TRUE(handler.Query(true, DC_COLLATE, nullptr, 0, &result));
        EXPECT_EQ(result, 1u);
    }
}

TEST(CDevCapsHandlerTest, ThePlugInPartIsFoundInsideTheCopyOnly)
{
    const auto devmode = [](WORD extra, size_t offset, WORD coreSize) {
        std::vector<BYTE> bytes(sizeof(DEVMODEW) + extra, 0);
        auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
        dm->dmSize = sizeof(DEVMODEW);
        dm->dmDriverExtra = extra;
        // The size word is written only when both of its bytes fit in the private area; otherwise
        // the write would run past the buffer.
        if (offset + 2 <= extra) {
            bytes[sizeof(DEVMODEW) + offset] = static_cast<BYTE>(coreSize);
            bytes[sizeof(DEVMODEW) + offset + 1] = static_cast<BYTE>(coreSize >> 8);
        }
        return bytes;
    };
    // The structure takes 220 bytes, and the plug-in part follows the core's. With 40 extra bytes
    // and a core size of 16 it starts at 236 and has 24 bytes. A core size of 41 runs past the
    // area and gives an empty part. An area too short to be read for a size counts wholly as the
    // plug-in's, as with the 10 bytes at 220.
    const struct
    {
        const char* what;
        bool postScript;
        WORD extra;
        WORD coreSize;
        size_t offset, size; // of the plug-in part from the start of the copy
    } cases[] = {
        {"Unidrv", false, 40, 16, 220 + 16, 24},
        {"Unidrv, area too small for the size word", false, 10, 4, 220, 10},
        {"Unidrv, size past the area", false, 40, 41, 0, 0},
        {"PostScript", true, 200, 150, 220 + 150, 50},
        {"PostScript, area too small", true, 116, 0, 220, 116},
        {"PostScript, size of the whole area", true, 200, 200, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The core's size word sits 8 bytes into the private area for Unidrv and 114 bytes in for
        // PostScript.
        auto bytes = devmode(c.extra, c.postScript ? 114 : 8, c.coreSize);
        const std::span<BYTE> part = LocatePlugInPart(bytes, c.postScript);
        EXPECT_EQ(part.size(), c.size);
        // An empty part has no meaningful start, so its offset is not compared.
        if (c.size != 0) {
            EXPECT_EQ(part.data() - bytes.data(), static_cast<ptrdiff_t>(c.offset));
        }
    }
    std::vector<BYTE> lying(sizeof(DEVMODEW), 0);
    reinterpret_cast<DEVMODEW*>(lying.data())->dmSize = sizeof(DEVMODEW);
    // The header claims 64 extra bytes but the buffer ends right after the structure, so the
    // length of the copy must win over the header.
    reinterpret_cast<DEVMODEW*>(lying.data())->dmDriverExtra = 64;
    EXPECT_TRUE(LocatePlugInPart(lying, false).empty()) << "extra bytes past the copy";
}

} // namespace
