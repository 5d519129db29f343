// The capability classes by index: each row's class runs its group's computation over the
// cache template of CDevCaps.
#include "ui/caps/CapsCompute.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/features/CFeature_PaperSize.h"
#include "core/manager/CDeviceModelMgr.h"
#include "core/model/CForm.h"
#include "core/util/HostInfo.h"
#include "ui/caps/CDevCaps.h"
#include "ui/caps/CDevCapsCache.h"
#include "ui/caps/CapsOther.h"
#include "ui/caps/CapsPaperBin.h"
#include "platform/WinGdi.h"

namespace Qvpf {

namespace {

// Widens char by char without any code page, which is right for ASCII names like the cache names
// used here. The text must be null-terminated.
std::u16string Widen(const char* text)
{
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

// One capability object over a computation it owns. `T` answers Handles and Compute; the cache
// name and item sizes come from the group's class below.
template <class T>
class CCapsOf : public CDevCaps
{
public:
    // The base gets manager, cache and success code; whatever the computation itself needs is
    // forwarded separately. Makers test the manager for null first, because derived constructors
    // dereference it.
    template <class... A>
    CCapsOf(const CCapsMakeArgs& args, A&&... computeArgs)
        : CDevCaps(args.manager, args.cache, args.successCode),
          m_compute(std::forward<A>(computeArgs)...)
    {}

    [[nodiscard]] bool Handles(WORD capability) const override { return T::Handles(capability); }

protected:
    bool Compute(WORD capability, void* output, DWORD, DWORD* result) override
    {
        // Chosen at compile time: a computation that can fill an array gets the output buffer, one
        // that yields a single value gets only the result. Both write through `result`, so it must
        // not be null here.
        if constexpr (requires { m_compute.Compute(capability, output, *result); })
            return m_compute.Compute(capability, output, *result);
        else
            return m_compute.Compute(capability, *result);
    }

    // A single value written as "Result" alone; it has no array to store.
    bool WriteValue(WORD capability, DWORD value, DWORD kind)
    {
        // The value travels in the place of the item count, with a null buffer and language 0.
        return WriteLongTime(capability, nullptr, value, kind, 0);
    }

    T m_compute;
};

// A single value kept under its platform name, written with "Result" only.
template <class T>
class CCapsValue : public CCapsOf<T>
{
public:
    // Both strings are kept as pointers, not copied, so callers must pass literals or other text
    // that outlives the object.
    CCapsValue(const CCapsMakeArgs& args, const char* name, const char* changedFlag)
        : CCapsOf<T>(args, *args.manager), m_name(name), m_changedFlag(changedFlag)
    {}

protected:
    bool GetCacheName(WORD, std::u16string& name) const override
    {
        name = Widen(m_name);
        return true;
    }
    bool BuildLongTimeCache(WORD capability, void* output, DWORD oldValue, DWORD* result,
                            DWORD kind) override
    {
        // The return value is that of the computation alone. A failed cache write is ignored,
        // since the caller already has its answer.
        const bool ok = this->Compute(capability, output, oldValue, result);
        if (ok && this->m_cache != nullptr)
            (void)this->WriteValue(capability, *result, kind);
        return ok;
    }
    [[nodiscard]] bool IsChangedFlagOn(WORD, DWORD) override
    {
        return this->IsSettingOn(m_changedFlag);
    }

private:
    const char* m_name;
    const char* m_changedFlag;
};

// Gives the list classes' kept entries back after the per-language names were written, so
// later answers stay in the user's language.
class CPaperList_Uni : public CDevCap_PaperCaps_Uni
{
public:
    using CDevCap_PaperCaps_Uni::CDevCap_PaperCaps_Uni;
    // Puts back the entries saved before LoadNamesOfLanguage replaced their names.
    void Restore(std::vector<CapsPaper> papers) { m_papers = std::move(papers); }
};

class CPaperList_PS : public CDevCap_PaperCaps_PS
{
public:
    using CDevCap_PaperCaps_PS::CDevCap_PaperCaps_PS;
    void Restore(std::vector<CapsPaper> papers) { m_papers = std::move(papers); }
};

class CBinList : public CDevCap_InputBinCaps
{
public:
    using CDevCap_InputBinCaps::CDevCap_InputBinCaps;
    void Restore(std::vector<CapsBin> bins) { m_bins = std::move(bins); }
};

// Multiplies in 64 bits so that a large count cannot wrap: 128 bytes times 40,000,000 items is
// 5,120,000,000, more than a DWORD holds.
uint64_t ListBytes(DWORD itemBytes, DWORD count)
{
    return uint64_t{itemBytes} * count;
}

bool RefreshesForms()
{
    // The version is asked once per process; 6.1 is Windows 7.
    static const bool windows7 = IsOsVersionAtLeast(6, 1);
    return windows7;
}

template <class T>
class CPaperCaps : public CCapsOf<T>
{
public:
    explicit CPaperCaps(const CCapsMakeArgs& args) : CCapsOf<T>(args, *args.manager, args.printer)
    {}

protected:
    bool GetCacheName(WORD capability, std::u16string& name) const override
    {
        name = Widen(T::GetCacheName(capability).c_str());
        // An empty name from the list class means that the index has no cache entry, reported as
        // false.
        return !name.empty();
    }
    [[nodiscard]] uint64_t GetItemBytes(WORD capability, DWORD count) const override
    {
        return ListBytes(T::GetItemBytes(capability, 1), count);
    }
    bool ReadLongTime(WORD capability, void* output, DWORD oldValue, DWORD* result,
                      bool force) override
    {
        // The stored list is not used for a printer that is not local, or while the forms clock is
        // ahead; returning false makes the read count as a miss.
        if (this->m_cache != nullptr &&
            (!this->m_cache->IsLocalPrinter() || this->m_cache->IsFormsClockAhead()))
            return false;
        const bool read = this->CDevCaps::ReadLongTime(capability, output, oldValue, result, force);
        // Even a successful read is turned down when the computation reports a form from the
        // DEVMODE. The test comes after the read, so `output` and `result` may already be filled
        // when this returns false.
        return read && !this->m_compute.HasDevmodeForm(force);
    }
    bool WriteShortLived(WORD capability, void* output, DWORD count) override
    {
        const bool written = this->CDevCaps::WriteShortLived(capability, output, count);
        // Paper names depend on the user's language, so the language is recorded with them. A call
        // without an output buffer stores no names and leaves the record alone. The result is
        // still that of the base write.
        if (capability == kDcPaperNames && output != nullptr && this->m_cache != nullptr)
            this->m_cache->WriteUserLanguage(capability);
        return written;
    }
    [[nodiscard]] bool IsChangedFlagOn(WORD, DWORD kind) override
    {
        // A printer-wide refresh compares the form stamp and ignores the flag; the other kinds go
        // by the papers flag. Without a cache there is no stamp to compare, and the printer-wide
        // case reports no change.
        if (kind == kCapsRefreshPrinter)
            return this->m_cache != nullptr && !this->m_cache->PrinterFormsUnchanged();
        return this->IsSettingOn(kCapsPapersChanged);
    }
    bool BuildLongTimeCache(WORD capability, void* output, DWORD oldValue, DWORD* result,
                            DWORD kind) override
    {
        // The custom forms may have changed behind this process: read their stores anew.
        if (RefreshesForms())
            if (CForm* forms = CForm::GetInstance(this->m_manager); forms != nullptr)
                (void)forms->RefreshAll();
        // Comes after the forms are re-read, so that the list includes them, and before the
        // writes, which take their entries from the list this call builds.
        const bool ok = this->Compute(capability, output, oldValue, result);
        if (!ok || this->m_cache == nullptr)
            return ok;
        (void)WriteAllLongTime(*result, kind);
        // Each kind leaves its own forms time. The printer-wide kind also stores the paper names
        // once per language in kPaperSizeLanguages, because its readers may use different
        // languages.
        if (kind == kCapsRefreshPrinter) {
            (void)WriteNamesAllLanguages(*result);
            (void)this->m_cache->WritePrinterFormsTime();
        } else if (kind == kCapsRefreshUser) {
            this->m_cache->WriteUserFormsTime();
        }
        // Recorded after the names, for either kind. Failed writes above do not change the answer,
        // which depends on the computation only.
        this->m_cache->WriteUserLanguage(capability);
        return ok;
    }

private:
    bool FillAndWriteLongTime(WORD capability, DWORD count, DWORD kind, LANGID language)
    {
        // Sized from the count the computation returned, so the list must not change between
        // Compute and this call. A count of zero gives an empty buffer, and nothing is written.
        std::vector<BYTE> buffer(T::GetItemBytes(capability, count));
        if (buffer.empty())
            return false;
        (void)this->m_compute.FillOutput(capability, buffer.data());
        return this->WriteLongTime(capability, buffer.data(), count, kind, language);
    }
    bool WriteAllLongTime(DWORD count, DWORD kind)
    {
        // One computation stores all three paper entries, whichever index was asked, so they
        // describe the same list in the same order. The first failure ends the loop and leaves the
        // later entries as they were.
        for (const WORD capability : {kDcPapers, kDcPaperSize, kDcPaperNames})
            if (!FillAndWriteLongTime(capability, count, kind, 0))
                return false;
        return true;
    }
    bool WriteNamesAllLanguages(DWORD count)
    {
        // A copy, because LoadNamesOfLanguage changes the entries in place. Without the restore
        // below, later answers would carry the names of the last language in the list.
        std::vector<CapsPaper> kept = this->m_compute.Papers();
        bool written = false;
        for (const LANGID language : kPaperSizeLanguages) {
            this->m_compute.LoadNamesOfLanguage(language);
            written = FillAndWriteLongTime(kDcPaperNames, count, kCapsRefreshPrinter, language);
        }
        this->m_compute.Restore(std::move(kept));
        return written;
    }
};

class CBinCaps : public CCapsOf<CBinList>
{
public:
    explicit CBinCaps(const CCapsMakeArgs& args) : CCapsOf(args, *args.manager) {}

protected:
    bool GetCacheName(WORD capability, std::u16string& name) const override
    {
        name = Widen(CBinList::GetCacheName(capability).c_str());
        return !name.empty();
    }
    [[nodiscard]] uint64_t GetItemBytes(WORD capability, DWORD count) const override
    {
        // Takes the size of one item and multiplies it in 64 bits, rather than letting the list
        // class multiply by the count.
        return ListBytes(CBinList::GetItemBytes(capability, 1), count);
    }
    [[nodiscard]] bool IsChangedFlagOn(WORD, DWORD) override
    {
        // Bins have a flag of their own and use it for each kind of refresh, unlike papers, which
        // check the form stamp for the printer-wide kind.
        return IsSettingOn(kCapsInputBinsChanged);
    }
    bool BuildLongTimeCache(WORD capability, void* output, DWORD oldValue, DWORD* result,
                            DWORD kind) override
    {
        const bool ok = Compute(capability, output, oldValue, result);
        if (!ok || m_cache == nullptr)
            return ok;
        // The count is saved once and used for each write below, as numbers and names must have
        // the same number of entries to be matched by position.
        const DWORD count = *result;
        // The chain stops at the first failure, so the names per language are written only after
        // both language-neutral entries were stored, and only for the printer-wide kind.
        if (FillAndWrite(kDcBins, count, kind, 0) && FillAndWrite(kDcBinNames, count, kind, 0) &&
            kind == kCapsRefreshPrinter) {
            std::vector<CapsBin> kept = m_compute.Bins();
            for (const LANGID language : kPaperSizeLanguages) {
                m_compute.LoadNamesOfLanguage(language);
                (void)FillAndWrite(kDcBinNames, count, kCapsRefreshPrinter, language);
            }
            // The user's own names go back before the object answers again; it is kept by the
            // handler and reused for later queries.
            m_compute.Restore(std::move(kept));
        }
        m_cache->WriteUserLanguage(capability);
        return ok;
    }

private:
    bool FillAndWrite(WORD capability, DWORD count, DWORD kind, LANGID language)
    {
        std::vector<BYTE> buffer(CBinList::GetItemBytes(capability, count));
        // No bins means an empty buffer: nothing is written and the chain in BuildLongTimeCache
        // ends.
        if (buffer.empty())
            return false;
        (void)m_compute.FillOutput(capability, buffer.data());
        return WriteLongTime(capability, buffer.data(), count, kind, language);
    }
};

class CExtentCaps : public CCapsOf<CDevCap_xxxExtentCaps>
{
public:
    explicit CExtentCaps(const CCapsMakeArgs& args) : CCapsOf(args, *args.manager) {}

protected:
    bool GetCacheName(WORD capability, std::u16string& name) const override
    {
        // Anything other than the maximum gets the minimum's name, so this must be called only for
        // the two extent indexes.
        name = capability == kDcMaxExtent ? u"DC_MAXEXTENT" : u"DC_MINEXTENT";
        return true;
    }
    [[nodiscard]] bool IsChangedFlagOn(WORD, DWORD) override
    {
        return IsSettingOn(kCapsExtentChanged);
    }
    bool BuildLongTimeCache(WORD capability, void* output, DWORD oldValue, DWORD* result,
                            DWORD kind) override
    {
        const bool ok = Compute(capability, output, oldValue, result);
        if (!ok || m_cache == nullptr)
            return ok;
        // One computation yields both extents, and both are stored whichever was asked: a query
        // for DC_MAXEXTENT also renews DC_MINEXTENT, so the stored pair belongs together.
        return WriteValue(kDcMaxExtent, m_compute.MaxExtent(), kind) &&
               WriteValue(kDcMinExtent, m_compute.MinExtent(), kind);
    }
};

// Kept printer-wide only: read without stamp or validation, rewritten by every refresh.
template <class T>
class CPrinterWideCaps : public CCapsOf<T>
{
public:
    // An item size of 0 marks a plain value: the entry then has no array and the answer sits in
    // the count alone.
    CPrinterWideCaps(const CCapsMakeArgs& args, const char16_t* name, DWORD itemBytes)
        : CCapsOf<T>(args, *args.manager), m_name(name), m_itemBytes(itemBytes)
    {}

    // Ignores the kind and the changed-only request: these entries exist once per printer and are
    // rewritten each time.
    bool Refresh(WORD capability, DWORD, bool) override
    {
        // A first pass without an output buffer gives the count that sizes the array.
        DWORD count = 0;
        if (!this->Compute(capability, nullptr, 0, &count))
            return false;
        if (this->m_cache == nullptr)
            return true;
        // Three resolutions of 8 bytes make a 24-byte buffer with count 3. For DC_COLORDEVICE the
        // item size is 0, so the buffer is empty, a null pointer is written and the count carries
        // the value.
        std::vector<BYTE> buffer(ListBytes(m_itemBytes, count));
        if constexpr (requires { this->m_compute.FillResolutions(buffer.data()); })
            this->m_compute.FillResolutions(buffer.data());
        (void)this->m_cache->WritePrinterEntry(std::u16string(m_name) + kLongTimeSuffix,
                                               buffer.empty() ? nullptr : buffer.data(),
                                               static_cast<DWORD>(buffer.size()), count, 0);
        return true;
    }

protected:
    bool GetCacheName(WORD, std::u16string& name) const override
    {
        name = m_name;
        return true;
    }
    [[nodiscard]] uint64_t GetItemBytes(WORD, DWORD count) const override
    {
        return ListBytes(m_itemBytes, count);
    }
    bool ReadLongTime(WORD, void* output, DWORD, DWORD* result, bool force) override
    {
        if (!this->UseCache(force))
            return false;
        // The entry name must be built exactly as in Refresh, or the stored answer is not found.
        // The lambda tells the cache how many bytes belong to the stored count.
        return this->m_cache->ReadPrinterEntry(
            std::u16string(m_name) + kLongTimeSuffix, output,
            [&](DWORD count) { return ListBytes(m_itemBytes, count); }, *result);
    }

private:
    const char16_t* m_name;
    DWORD m_itemBytes;
};

class CCollateCaps_PS : public CCapsOf<CDevCap_CollateCaps_PS>
{
public:
    explicit CCollateCaps_PS(const CCapsMakeArgs& args) : CCapsOf(args, *args.manager) {}

    // The settings decide the answer: only a query with them loaded gets one.
    bool GetCapability(WORD capability, bool force, void* output, DWORD oldValue,
                       DWORD* result) override
    {
        // Without force the answer is false before the cache is even looked at, so a stored value
        // cannot stand in for the current settings.
        return force && CDevCaps::GetCapability(capability, force, output, oldValue, result);
    }

protected:
    bool GetCacheName(WORD, std::u16string& name) const override
    {
        name = u"DC_COLLATE";
        return true;
    }
    bool BuildLongTimeCache(WORD capability, void* output, DWORD oldValue, DWORD* result,
                            DWORD kind) override
    {
        // A printer-wide refresh also stores the device's own collate answer, under a separate
        // name with the local-machine suffix. It goes into a local variable, so the caller's
        // `result` still comes from the normal computation below.
        if (kind == kCapsRefreshPrinter) {
            DWORD device = 0;
            if (m_compute.ComputeDeviceCollate(device) && m_cache != nullptr) {
                const std::u16string name = std::u16string(u"DC_COLLATE") + kLocalMachineSuffix;
                // The stamp follows only a successful write, so it cannot vouch for an entry that
                // was not stored.
                if (m_cache->WritePrinterEntry(name, nullptr, 0, device, 0))
                    (void)m_cache->WritePrinterStamp(name, 0);
            }
        }
        const bool ok = Compute(capability, output, oldValue, result);
        if (ok && m_cache != nullptr)
            (void)WriteValue(capability, *result, kind);
        return ok;
    }
};

// Constant answers without a cache.
template <class T>
class CFixedCaps : public CCapsOf<T>
{
public:
    // Passes no manager to the computation, which is default-constructed. The rows using this
    // class have `cached` set to false, so the object gets a null cache.
    explicit CFixedCaps(const CCapsMakeArgs& args) : CCapsOf<T>(args) {}
};

// Every class computes over the handler's manager; without one the core driver answers.
template <class C>
std::unique_ptr<CDevCaps> Make(const CCapsMakeArgs& args)
{
    if (args.manager == nullptr)
        return nullptr;
    return std::make_unique<C>(args);
}

// Duplex and staple need a cache name and a change flag besides the arguments, which the Make
// template cannot pass, so they have makers of their own. Both watch kCapsOtherChanged.
std::unique_ptr<CDevCaps> MakeDuplex(const CCapsMakeArgs& args)
{
    if (args.manager == nullptr)
        return nullptr;
    return std::make_unique<CCapsValue<CDevCap_Duplex>>(args, "DC_DUPLEX", kCapsOtherChanged);
}

std::unique_ptr<CDevCaps> MakeStaple(const CCapsMakeArgs& args)
{
    if (args.manager == nullptr)
        return nullptr;
    return std::make_unique<CCapsValue<CDevCap_Staple>>(args, "DC_STAPLE", kCapsOtherChanged);
}

std::unique_ptr<CDevCaps> MakeResolutions(const CCapsMakeArgs& args)
{
    if (args.manager == nullptr)
        return nullptr;
    // 8 is the size of one resolution: two LONG values, horizontal and vertical.
    return std::make_unique<CPrinterWideCaps<CDevCap_EnumResolutions>>(args, u"DC_ENUMRESOLUTIONS",
                                                                       8);
}

std::unique_ptr<CDevCaps> MakeColorDevice(const CCapsMakeArgs& args)
{
    if (args.manager == nullptr)
        return nullptr;
    return std::make_unique<CPrinterWideCaps<CDevCap_ColorDevice>>(args, u"DC_COLORDEVICE", 0);
}

using enum ECapsCore;

// Rows that name the same maker belong to one group and share the object it makes.
constexpr CapsMaker kPaperPs = Make<CPaperCaps<CPaperList_PS>>;
constexpr CapsMaker kPaperUni = Make<CPaperCaps<CPaperList_Uni>>;
constexpr CapsMaker kExtent = Make<CExtentCaps>;
constexpr CapsMaker kBins = Make<CBinCaps>;
constexpr CapsMaker kTrueType = Make<CFixedCaps<CDevCap_TrueType>>;
constexpr CapsMaker kOrientation = Make<CFixedCaps<CDevCap_OrientationCaps>>;
constexpr CapsMaker kCollatePs = Make<CCollateCaps_PS>;
constexpr CapsMaker kCollateUni = Make<CFixedCaps<CDevCap_CollateCaps>>;
constexpr CapsMaker kNup = Make<CFixedCaps<CDevCap_NupCaps>>;

// A row's class must accept the row's index in Handles. If it did not, FindCapability would miss
// the kept object and add a new one on each request. DC_COLLATE shows why the core matters: the
// PostScript row is cached and returns the list success code, while the Unidrv row is uncached and
// returns S_OK.
constexpr CCapsRow kCapsRows[] = {
    {DC_PAPERS, PostScript, "CDevCap_PaperCaps_PS", kCapsListSuccess, true, kPaperPs},
    {DC_PAPERS, Unidrv, "CDevCap_PaperCaps_Uni", kCapsListSuccess, true, kPaperUni},
    {DC_PAPERSIZE, PostScript, "CDevCap_PaperCaps_PS", kCapsListSuccess, true, kPaperPs},
    {DC_PAPERSIZE, Unidrv, "CDevCap_PaperCaps_Uni", kCapsListSuccess, true, kPaperUni},
    {DC_MINEXTENT, Either, "CDevCap_xxxExtentCaps", S_OK, true, kExtent},
    {DC_MAXEXTENT, Either, "CDevCap_xxxExtentCaps", S_OK, true, kExtent},
    {DC_BINS, Either, "CDevCap_InputBinCaps", kCapsListSuccess, true, kBins},
    {DC_DUPLEX, Either, "CDevCap_Duplex", S_OK, true, MakeDuplex},
    {DC_BINNAMES, Either, "CDevCap_InputBinCaps", kCapsListSuccess, true, kBins},
    {DC_ENUMRESOLUTIONS, Either, "CDevCap_EnumResolutions", kCapsListSuccess, true,
     MakeResolutions},
    {DC_TRUETYPE, Either, "CDevCap_TrueType", S_OK, false, kTrueType},
    {DC_PAPERNAMES, PostScript, "CDevCap_PaperCaps_PS", kCapsListSuccess, true, kPaperPs},
    {DC_PAPERNAMES, Unidrv, "CDevCap_PaperCaps_Uni", kCapsListSuccess, true, kPaperUni},
    {DC_ORIENTATION, Either, "CDevCap_OrientationCaps", S_OK, false, kOrientation},
    {DC_COLLATE, PostScript, "CDevCap_CollateCaps_PS", kCapsListSuccess, true, kCollatePs},
    {DC_COLLATE, Unidrv, "CDevCap_CollateCaps", S_OK, false, kCollateUni},
    {DC_STAPLE, Either, "CDevCap_Staple", S_OK, true, MakeStaple},
    {DC_COLORDEVICE, Unidrv, "CDevCap_ColorDevice", S_OK, true, MakeColorDevice},
    {DC_NUP, Either, "CDevCap_NupCaps", kCapsListSuccess, false, kNup},
};

} // namespace
// The table has static storage, so the span stays valid for handlers that keep it without copying
// the rows.
std::span<const CCapsRow> CapsRows()
{
    return kCapsRows;
}

const CCapsRow* FindCapsRow(std::span<const CCapsRow> rows, WORD capability, bool postScript)
{
    const ECapsCore core = postScript ? PostScript : Unidrv;
    // The first match wins. An `Either` row placed before a row for one core would hide it, so an
    // index has either one shared row or separate rows per core. DC_COLORDEVICE has only a Unidrv
    // row and gives null for PostScript.
    for (const CCapsRow& row : rows)
        if (row.capability == capability && (row.core == Either || row.core == core))
            return &row;
    return nullptr;
}

} // namespace Qvpf
