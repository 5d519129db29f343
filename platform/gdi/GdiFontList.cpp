// Font enumeration from the lists a test or host sets, and the graphics mode of a DC.
#include "platform/gdi/internal/GdiFontList.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/WinSpool.h"
#include "platform/emu/EmuFonts.h"
#include "platform/emu/EmuMachine.h"
#include "platform/gdi/internal/GdiContext.h"

namespace QvPlatform {

namespace {

char16_t Lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

std::u16string Key(std::u16string_view name)
{
    std::u16string key(name);
    for (char16_t& c : key)
        c = Lower(c);
    return key;
}

struct CListedDc
{
    std::weak_ptr<CDc> dc;
    std::u16string printer;
};

// A list with its families indexed: enumerations run on every page of a font dialog.
struct CFontSet
{
    explicit CFontSet(std::vector<QvEmu::CListedFont> list) : fonts(std::move(list))
    {
        for (size_t i = 0; i < fonts.size(); ++i) {
            auto& faces = byFamily[Key(fonts[i].family)];
            if (faces.empty())
                firstFaces.push_back(i);
            faces.push_back(i);
        }
    }
    std::vector<QvEmu::CListedFont> fonts;
    std::map<std::u16string, std::vector<size_t>> byFamily; // lower-case family -> faces
    std::vector<size_t> firstFaces;                         // the first face of each family
};
using CFontSetPtr = std::shared_ptr<const CFontSet>;

struct CLists
{
    std::mutex lock;
    CFontSetPtr installed;
    std::map<std::u16string, CFontSetPtr> printers; // by lower-case name
    std::map<HDC, CListedDc> printerDcs;
};

CLists& Lists()
{
    static CLists* lists = [] {
        auto* made = new CLists; // lives to the end of the process, past the exit handlers
        QvEmu::OnMachineReset([made] {
            const std::lock_guard hold(made->lock);
            made->installed.reset();
            made->printers.clear();
            made->printerDcs.clear();
        });
        return made;
    }();
    return *lists;
}

bool OfferOne(const QvEmu::CListedFont& font, FONTENUMPROCW proc, LPARAM lParam, int& answer)
{
    ENUMLOGFONTW elf{};
    NEWTEXTMETRICW tm{};
    LOGFONTW& lf = elf.elfLogFont;
    const std::u16string& full = font.fullName.empty() ? font.family : font.fullName;
    std::copy_n(font.family.begin(), std::min<size_t>(font.family.size(), LF_FACESIZE - 1),
                lf.lfFaceName);
    std::copy_n(full.begin(), std::min<size_t>(full.size(), LF_FULLFACESIZE - 1), elf.elfFullName);
    std::copy_n(font.style.begin(), std::min<size_t>(font.style.size(), LF_FACESIZE - 1),
                elf.elfStyle);
    const bool trueType = (font.fontType & TRUETYPE_FONTTYPE) != 0;
    lf.lfHeight = 16;
    lf.lfWeight = 400;
    lf.lfOutPrecision = trueType ? OUT_TT_PRECIS : OUT_DEVICE_PRECIS;
    tm.tmHeight = 16;
    tm.tmWeight = 400;
    tm.tmPitchAndFamily = static_cast<BYTE>(1 | (trueType ? 4 : 8));
    tm.ntmFlags = font.ntmFlags;
    answer = proc(&lf, &tm, font.fontType, lParam);
    return answer != 0;
}

// Offers each face the request selects: the first face of each family without a name, every face
// of the named family with one. False when the callback stopped.
bool Offer(const CFontSet& set, std::u16string_view wanted, FONTENUMPROCW proc, LPARAM lParam,
           int& answer, bool trueTypeOnly)
{
    auto offer = [&](size_t i) {
        const QvEmu::CListedFont& font = set.fonts[i];
        if (trueTypeOnly && (font.fontType & TRUETYPE_FONTTYPE) == 0)
            return true;
        return OfferOne(font, proc, lParam, answer);
    };
    if (wanted.empty()) {
        for (size_t i : set.firstFaces)
            if (!offer(i))
                return false;
        return true;
    }
    const auto found = set.byFamily.find(Key(wanted));
    if (found == set.byFamily.end())
        return true;
    for (size_t i : found->second)
        if (!offer(i))
            return false;
    return true;
}

} // namespace

bool EnumListedFonts(HDC hdc, const std::shared_ptr<CDc>& dc, LPCWSTR family, FONTENUMPROCW proc,
                     LPARAM lParam, int& answer)
{
    CLists& lists = Lists();
    CFontSetPtr installed;
    CFontSetPtr printerFonts;
    {
        const std::lock_guard hold(lists.lock);
        if (dc->kind == CDc::EKind::Printer) {
            const auto noted = lists.printerDcs.find(hdc);
            if (noted != lists.printerDcs.end() && noted->second.dc.lock() == dc) {
                const auto found = lists.printers.find(Key(noted->second.printer));
                if (found != lists.printers.end())
                    printerFonts = found->second;
            }
            if (!printerFonts)
                return false;
        } else if (!lists.installed) {
            return false;
        }
        installed = lists.installed;
    }
    const std::u16string_view wanted = family != nullptr ? std::u16string_view(family) : u"";
    answer = 1;
    // The sets are called without the lock: a callback may set the lists again. A printer offers
    // the installed TrueType fonts after its own.
    if (printerFonts && !Offer(*printerFonts, wanted, proc, lParam, answer, false))
        return true;
    if (installed)
        (void)Offer(*installed, wanted, proc, lParam, answer, printerFonts != nullptr);
    return true;
}

bool HasListedPrinterFonts(LPCWSTR printer)
{
    if (printer == nullptr)
        return false;
    {
        CLists& lists = Lists();
        const std::lock_guard hold(lists.lock);
        if (lists.printers.count(Key(printer)) == 0)
            return false;
    }
    // Only an installed printer has an information context.
    HANDLE opened = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(printer), &opened, nullptr))
        return false;
    (void)ClosePrinter(opened);
    return true;
}

void NoteListedPrinterDc(HDC hdc, const std::shared_ptr<CDc>& dc, LPCWSTR printer)
{
    if (printer == nullptr)
        return;
    CLists& lists = Lists();
    const std::lock_guard hold(lists.lock);
    std::erase_if(lists.printerDcs, [](const auto& entry) { return entry.second.dc.expired(); });
    lists.printerDcs[hdc] = CListedDc{dc, printer};
}

} // namespace QvPlatform

namespace QvEmu {

void SetInstalledFonts(std::optional<std::vector<CListedFont>> fonts)
{
    auto& lists = QvPlatform::Lists();
    const std::lock_guard hold(lists.lock);
    lists.installed =
        fonts ? std::make_shared<const QvPlatform::CFontSet>(std::move(*fonts)) : nullptr;
}

void SetPrinterFonts(const std::u16string& printer, std::vector<CListedFont> fonts)
{
    auto& lists = QvPlatform::Lists();
    const std::lock_guard hold(lists.lock);
    lists.printers[QvPlatform::Key(printer)] =
        std::make_shared<const QvPlatform::CFontSet>(std::move(fonts));
}

} // namespace QvEmu

extern "C" int WINAPI SetGraphicsMode(HDC hdc, int mode)
{
    using namespace QvPlatform;
    const auto dc = FindDc(hdc);
    // The compatible mode has no world transform: leaving one set would change its meaning.
    if (!dc || (mode != GM_COMPATIBLE && mode != GM_ADVANCED) ||
        (mode == GM_COMPATIBLE && dc->worldSet)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int previous = dc->graphicsMode;
    dc->graphicsMode = mode;
    return previous;
}

extern "C" int WINAPI GetGraphicsMode(HDC hdc)
{
    using namespace QvPlatform;
    const auto dc = FindDc(hdc);
    return dc ? dc->graphicsMode : 0;
}
