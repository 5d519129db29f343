// "SysDateTimePick32": a date or time shown by a format of picture fields ("M/d/yyyy" by
// default), the one field with the focus changed by the arrow keys or typed digits, Left and
// Right moving between fields. Each change a user makes is told by DTN_DATETIMECHANGE; setting
// the time by message notifies nobody.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/WinCommCtrl.h"
#include "platform/WinTime.h"
#include "platform/emu/EmuWindows.h"
#include "platform/user/internal/ControlParts.h"
#include "platform/user/internal/Theme.h"
#include "platform/user/internal/WindowStates.h"

using namespace QvPlatform;

namespace {

constexpr char16_t kDatePicker[] = u"SysDateTimePick32";
constexpr size_t kMaxFormat = 256;

// What a piece of the format shows. A day name is kept apart from the day number because it cannot
// be edited; 12-hour and 24-hour fields both work on the same wHour.
enum EPart
{
    kLiteral,
    kDay,
    kDayName,
    kMonth,
    kYear,
    kHour12,
    kHour24,
    kMinute,
    kSecond,
    kAmPm,
};

// One piece of the format: a field (its letter repeated count times) or literal text.
struct CPiece
{
    EPart part = kLiteral;
    // Length of the letter run, which picks the form: M is 3, MM is 03, MMM is Mar and MMMM is
    // March. It stays 0 for literal text.
    int count = 0;
    std::u16string text;
};

// State of one picker. The format is kept as text and parsed anew for each use, so there is no
// parsed copy to keep in step with it.
struct CPicker
{
    SYSTEMTIME time{};
    // False means that no date is chosen. The time is kept, but it is drawn grey and keys do not
    // change it.
    bool valid = true;
    std::u16string format; // empty: the style's default
    // Index among the editable fields, not among all pieces. A new format can have fewer fields,
    // so Key and Char clamp it before use.
    int field = 0;
    // The number those digits form, not how many there are: 1 and then 2 make 12. It returns to 0
    // when the field changes, an arrow or page key steps it, or the focus moves.
    int typed = 0; // digits typed into the field so far
    bool started = false;
};

// Runs f on the picker's state. The first access fills in the local time, so every access in this
// file goes through here and a new picker shows the current time without any message.
template <class F>
auto WithPicker(HWND w, F&& f)
{
    return WindowStates<CPicker>().With(w, [&](CPicker& picker) {
        if (!picker.started) {
            picker.started = true;
            GetLocalTime(&picker.time);
            // The milliseconds are dropped because no field shows or edits them.
            picker.time.wMilliseconds = 0;
        }
        return f(picker);
    });
}

// English names, index 0 for January; callers subtract 1 from wMonth.
constexpr const char16_t* kMonths[] = {u"January", u"February", u"March",     u"April",
                                       u"May",     u"June",     u"July",      u"August",
                                       u"September", u"October", u"November", u"December"};
// Indexed by DayOfWeek's result, so Sunday must stay first.
constexpr const char16_t* kDays[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                     u"Thursday", u"Friday", u"Saturday"};

bool Leap(int y)
{
    // Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must be 1 to 12, since it indexes the table without a check; ValidTime tests it first.
int DaysIn(int y, int m)
{
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && Leap(y) ? 29 : days[m - 1];
}

// Sunday 0 .. Saturday 6.
int DayOfWeek(int y, int m, int d)
{
    // Each entry is the shift of the month's start within a week. January and February count with
    // the year before, so that a leap day falls at the end of the counted year. For 29 February
    // 2024: 2023 + 505 - 20 + 5 + 3 + 29 = 2545, and 2545 % 7 = 4, a Thursday.
    constexpr int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (m < 3)
        --y;
    return (y + y / 4 - y / 100 + y / 400 + offsets[m - 1] + d) % 7;
}

bool ValidTime(const SYSTEMTIME& t)
{
    // The order matters: the month is checked before DaysIn uses it as an index. wDayOfWeek is not
    // looked at, because it is computed when a time is set.
    return t.wYear >= 1601 && t.wYear <= 30827 && t.wMonth >= 1 && t.wMonth <= 12 &&
           t.wDay >= 1 && t.wDay <= DaysIn(t.wYear, t.wMonth) && t.wHour < 24 &&
           t.wMinute < 60 && t.wSecond < 60 && t.wMilliseconds < 1000;
}

// The format in force: the one set by message, or the style's default if that is empty.
std::u16string FormatOf(HWND w, const CPicker& p)
{
    if (!p.format.empty())
        return p.format;
    const DWORD style = ControlStyle(w);
    // Compared with the whole mask, because DTS_TIMEFORMAT includes the bit of DTS_UPDOWN; a plain
    // bit test would turn a date picker with up-down arrows into a time picker.
    if ((style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT)
        return u"h:mm:ss tt";
    if ((style & DTS_LONGDATEFORMAT) != 0)
        return u"dddd, MMMM d, yyyy";
    return u"M/d/yyyy";
}

// Splits a format into fields and literal text, in order. M/d/yyyy gives month, slash, day, slash,
// year: five pieces, three of them editable.
std::vector<CPiece> Parse(const std::u16string& format)
{
    std::vector<CPiece> out;
    // Adjacent literal characters, quoted or not, join into one piece.
    auto literal = [&](char16_t c) {
        if (out.empty() || out.back().part != kLiteral)
            out.push_back(CPiece{});
        out.back().text += c;
    };
    for (size_t i = 0; i < format.size();) {
        const char16_t c = format[i];
        // Text between quotes is literal even if it contains field letters. A missing closing
        // quote makes the rest literal, and i then lies past the end, which ends the loop.
        if (c == u'\'') {
            size_t j = i + 1;
            for (; j < format.size() && format[j] != u'\''; ++j)
                literal(format[j]);
            i = j + 1;
            continue;
        }
        // The run of equal letters forms one field, so dd is a single day and not two.
        size_t n = 1;
        while (i + n < format.size() && format[i + n] == c)
            ++n;
        EPart part = kLiteral;
        switch (c) {
        case u'd':
            // d and dd are the day number; three or more letters are the day's name.
            part = n >= 3 ? kDayName : kDay;
            break;
        case u'M':
            part = kMonth;
            break;
        case u'y':
            part = kYear;
            break;
        case u'h':
            part = kHour12;
            break;
        case u'H':
            part = kHour24;
            break;
        case u'm':
            part = kMinute;
            break;
        case u's':
            part = kSecond;
            break;
        case u't':
            part = kAmPm;
            break;
        default:
            break;
        }
        // A letter with no meaning here stands for itself and keeps its repeats.
        if (part == kLiteral) {
            for (size_t k = 0; k < n; ++k)
                literal(c);
        } else {
            out.push_back(CPiece{part, static_cast<int>(n), {}});
        }
        i += n;
    }
    return out;
}

// Decimal digits of a non-negative value, padded with zeros to at least width: 5 at width 2 gives
// 05. A longer number is not cut.
std::u16string Number(int value, int width)
{
    std::u16string s;
    do {
        s.insert(s.begin(), static_cast<char16_t>(u'0' + value % 10));
        value /= 10;
    } while (value != 0);
    while (static_cast<int>(s.size()) < width)
        s.insert(s.begin(), u'0');
    return s;
}

// Text of one piece for a time. The month and weekday tables are indexed without a check, so the
// time must be valid, as ValidTime and the editing functions keep it.
std::u16string Show(const CPiece& piece, const SYSTEMTIME& t)
{
    const int n = piece.count;
    switch (piece.part) {
    case kLiteral:
        return piece.text;
    case kDay:
        return Number(t.wDay, n >= 2 ? 2 : 1);
    case kDayName: {
        const std::u16string name = kDays[DayOfWeek(t.wYear, t.wMonth, t.wDay)];
        // Three letters give the short name, Thu; four or more the full one.
        return n == 3 ? name.substr(0, 3) : name;
    }
    case kMonth: {
        if (n <= 2)
            return Number(t.wMonth, n);
        const std::u16string name = kMonths[t.wMonth - 1];
        return n == 3 ? name.substr(0, 3) : name;
    }
    case kYear:
        // One y gives the last digit, two give 25 for 2025, and three or more give at least four
        // digits.
        return n == 1 ? Number(t.wYear % 10, 1) : n == 2 ? Number(t.wYear % 100, 2) : Number(t.wYear, 4);
    case kHour12:
        // Hours 0 and 12 both show as 12; 15 shows as 3.
        return Number(t.wHour % 12 == 0 ? 12 : t.wHour % 12, n >= 2 ? 2 : 1);
    case kHour24:
        return Number(t.wHour, n >= 2 ? 2 : 1);
    case kMinute:
        return Number(t.wMinute, n >= 2 ? 2 : 1);
    case kSecond:
        return Number(t.wSecond, n >= 2 ? 2 : 1);
    case kAmPm: {
        const std::u16string s = t.wHour < 12 ? u"AM" : u"PM";
        return n == 1 ? s.substr(0, 1) : s;
    }
    }
    return {};
}

// The pieces that take keys (day names follow the day and are not changed themselves).
std::vector<size_t> Fields(const std::vector<CPiece>& pieces)
{
    std::vector<size_t> out;
    // This test must match the one in TextOf: p.field indexes both this list and the spans made
    // there.
    for (size_t i = 0; i < pieces.size(); ++i)
        if (pieces[i].part != kLiteral && pieces[i].part != kDayName)
            out.push_back(i);
    return out;
}

// Changes a field by delta, wrapping within its range; the day stays within the month.
void Bump(SYSTEMTIME& t, EPart part, int delta)
{
    // The remainder is made non-negative by adding span, since % keeps the sign in C++. Day 1
    // minus 5 in a month of 30 days: -4 becomes 26.
    auto wrap = [](int value, int low, int high) {
        const int span = high - low + 1;
        return low + ((value - low) % span + span) % span;
    };
    switch (part) {
    case kDay:
        // Wrapping stays inside the field: one up from 31 January is 1 January, and the month is
        // left alone.
        t.wDay = static_cast<WORD>(wrap(t.wDay + delta, 1, DaysIn(t.wYear, t.wMonth)));
        break;
    case kMonth:
        t.wMonth = static_cast<WORD>(wrap(t.wMonth + delta, 1, 12));
        break;
    case kYear:
        // The year stops at its bounds instead of wrapping.
        t.wYear = static_cast<WORD>(std::clamp(t.wYear + delta, 1601, 9999));
        break;
    case kHour12:
    case kHour24:
        // The 12-hour field also runs through all 24 hours, so going up from 11 AM gives 12 PM.
        t.wHour = static_cast<WORD>(wrap(t.wHour + delta, 0, 23));
        break;
    case kMinute:
        t.wMinute = static_cast<WORD>(wrap(t.wMinute + delta, 0, 59));
        break;
    case kSecond:
        t.wSecond = static_cast<WORD>(wrap(t.wSecond + delta, 0, 59));
        break;
    case kAmPm:
        // Either direction switches between AM and PM and leaves the shown hour alone; the size of
        // delta does not matter.
        t.wHour = static_cast<WORD>((t.wHour + 12) % 24);
        break;
    default:
        break;
    }
    // Needed after a month or year change: 31 March one month down becomes 28 or 29 February. The
    // weekday is computed last, from the final date.
    t.wDay = static_cast<WORD>(std::min<int>(t.wDay, DaysIn(t.wYear, t.wMonth)));
    t.wDayOfWeek = static_cast<WORD>(DayOfWeek(t.wYear, t.wMonth, t.wDay));
}

// A typed digit: the field takes the digits typed so far while they make a value in range.
bool TypeDigit(SYSTEMTIME& t, EPart part, int& typed, int digit)
{
    // The digit is appended to the number typed so far. In the month field, 1 and then 2 give 12.
    const int value = typed * 10 + digit;
    auto fits = [&](int v) {
        switch (part) {
        case kDay:
            return v >= 1 && v <= DaysIn(t.wYear, t.wMonth);
        case kMonth:
            return v >= 1 && v <= 12;
        case kYear:
            return v <= 9999;
        case kHour12:
            return v >= 1 && v <= 12;
        case kHour24:
            return v <= 23;
        case kMinute:
        case kSecond:
            return v <= 59;
        default:
            return false;
        }
    };
    // If the longer number does not fit, the digit starts a new one: in the month field, 1 and
    // then 3 give March.
    const int v = fits(value) ? value : digit;
    // A digit that fits neither way, such as a first 0 in the month field, is refused; the time
    // and the digits typed so far stay as they were.
    if (!fits(v) && !(part == kYear))
        return false;
    typed = v;
    switch (part) {
    case kDay:
        t.wDay = static_cast<WORD>(v);
        break;
    case kMonth:
        t.wMonth = static_cast<WORD>(v);
        break;
    case kYear:
        // The first digits of a year are too small to be one: 2, 20 and 202 are only remembered in
        // typed, and 2024 is then stored.
        if (v >= 1601)
            t.wYear = static_cast<WORD>(v);
        break;
    case kHour12:
        // The typed hour keeps the current half of the day: 4 typed at 15:00 gives 16:00, and 12
        // typed in the morning gives hour 0.
        t.wHour = static_cast<WORD>((v % 12) + (t.wHour >= 12 ? 12 : 0));
        break;
    case kHour24:
        t.wHour = static_cast<WORD>(v);
        break;
    case kMinute:
        t.wMinute = static_cast<WORD>(v);
        break;
    case kSecond:
        t.wSecond = static_cast<WORD>(v);
        break;
    default:
        break;
    }
    // A new month or year can be shorter than the current day allows, as in Bump, so the day is
    // cut before the weekday is computed.
    t.wDay = static_cast<WORD>(std::min<int>(t.wDay, DaysIn(t.wYear, t.wMonth)));
    t.wDayOfWeek = static_cast<WORD>(DayOfWeek(t.wYear, t.wMonth, t.wDay));
    return true;
}

// Tells the parent about a change made by the user, then repaints. The note is filled inside
// WithPicker but sent after it, so a parent that answers with a picker message does not re-enter
// an access still in progress.
void NotifyChange(HWND w)
{
    NMDATETIMECHANGE note{};
    WithPicker(w, [&](CPicker& p) {
        note.dwFlags = p.valid ? GDT_VALID : GDT_NONE;
        note.st = p.time;
    });
    (void)NotifyParentOf(w, DTN_DATETIMECHANGE, note.hdr);
    (void)InvalidateRect(w, nullptr, TRUE);
}

// The whole shown text. If spans is given, it receives the start and the end, one past the last
// character, of each editable field, in the order of Fields. For 3/14/2025 these are 0-1, 2-4 and
// 5-9.
std::u16string TextOf(HWND w, const CPicker& p, std::vector<std::pair<size_t, size_t>>* spans)
{
    const std::vector<CPiece> pieces = Parse(FormatOf(w, p));
    std::u16string text;
    for (const CPiece& piece : pieces) {
        const size_t from = text.size();
        text += Show(piece, p.time);
        if (spans != nullptr && piece.part != kLiteral && piece.part != kDayName)
            spans->emplace_back(from, text.size());
    }
    return text;
}

void PaintPicker(HWND w, HDC dc)
{
    RECT r{};
    (void)GetClientRect(w, &r);
    const bool enabled = IsWindowEnabled(w) != FALSE;
    (void)FillRect(dc, &r, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    // Drawing works on a copy, so text, spans and focused field belong to the same state.
    const CPicker p = WithPicker(w, [](CPicker& x) { return x; });
    std::vector<std::pair<size_t, size_t>> spans;
    const std::u16string text = TextOf(w, p, &spans);
    CControlFont font(w, dc);
    (void)SetBkMode(dc, TRANSPARENT);
    const int button = GetSystemMetrics(SM_CXVSCROLL);
    const int x0 = ScaledPixels(3);
    const bool focused = GetFocus() == w;
    // The focused field stands on the highlight.
    if (focused && p.valid && p.field >= 0 && static_cast<size_t>(p.field) < spans.size()) {
        const auto [from, to] = spans[static_cast<size_t>(p.field)];
        // Positions come from measuring the text before the field; Click measures the same way
        // with the same left margin, so a click matches what is drawn.
        const int left = x0 + ControlTextWidth(w, std::u16string_view(text).substr(0, from));
        const int right = x0 + ControlTextWidth(w, std::u16string_view(text).substr(0, to));
        RECT lit{left, r.top + ScaledPixels(2), right, r.bottom - ScaledPixels(2)};
        (void)FillRect(dc, &lit, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
    (void)SetTextColor(dc, GetSysColor(enabled && p.valid ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    RECT area{x0, r.top, r.right - button, r.bottom};
    int x = x0;
    // One pass more than there are fields: each pass draws the text before a field and then the
    // field, and the last one draws only what follows the final field.
    for (size_t i = 0; i <= spans.size(); ++i) {
        // Text between fields, then the field, each in its colour.
        const size_t from = i == 0 ? 0 : spans[i - 1].second;
        const size_t to = i < spans.size() ? spans[i].first : text.size();
        const std::u16string_view between = std::u16string_view(text).substr(from, to - from);
        RECT part{x, area.top, area.right, area.bottom};
        (void)DrawTextW(dc, between.data(), static_cast<int>(between.size()), &part,
                        DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        x += ControlTextWidth(w, between);
        if (i == spans.size())
            break;
        const std::u16string_view field =
            std::u16string_view(text).substr(spans[i].first, spans[i].second - spans[i].first);
        // The same conditions as for the highlight above, so the highlight text colour appears
        // only on the highlight.
        const bool lit = focused && p.valid && static_cast<int>(i) == p.field;
        (void)SetTextColor(dc, GetSysColor(lit ? COLOR_HIGHLIGHTTEXT
                                           : enabled && p.valid ? COLOR_WINDOWTEXT
                                                                : COLOR_GRAYTEXT));
        RECT fieldBox{x, area.top, area.right, area.bottom};
        (void)DrawTextW(dc, field.data(), static_cast<int>(field.size()), &fieldBox,
                        DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        (void)SetTextColor(dc, GetSysColor(enabled && p.valid ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        x += ControlTextWidth(w, field);
    }
    RECT drop{r.right - button, r.top, r.right, r.bottom};
    if ((ControlStyle(w) & DTS_UPDOWN) != 0) {
        const int mid = (drop.top + drop.bottom) / 2;
        DrawScrollArrow(dc, RECT{drop.left, drop.top, drop.right, mid}, true, false, enabled);
        DrawScrollArrow(dc, RECT{drop.left, mid, drop.right, drop.bottom}, true, true, enabled);
    } else {
        DrawScrollArrow(dc, drop, true, true, enabled);
    }
}

// Arrow and page keys. Left and Right move between fields and stop at the ends; Up and Down change
// the value by 1, Page Up and Page Down by 5. An empty picker or a format without fields ignores
// them.
void Key(HWND w, WPARAM key)
{
    bool changed = false;
    WithPicker(w, [&](CPicker& p) {
        const std::vector<CPiece> pieces = Parse(FormatOf(w, p));
        const std::vector<size_t> fields = Fields(pieces);
        if (fields.empty() || !p.valid)
            return;
        p.field = std::clamp(p.field, 0, static_cast<int>(fields.size()) - 1);
        const EPart part = pieces[fields[static_cast<size_t>(p.field)]].part;
        switch (key) {
        case VK_LEFT:
            p.field = std::max(0, p.field - 1);
            p.typed = 0;
            break;
        case VK_RIGHT:
            p.field = std::min(static_cast<int>(fields.size()) - 1, p.field + 1);
            p.typed = 0;
            break;
        case VK_UP:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT: {
            const int delta = key == VK_UP ? 1 : key == VK_DOWN ? -1 : key == VK_PRIOR ? 5 : -5;
            Bump(p.time, part, delta);
            p.typed = 0;
            changed = true;
            break;
        }
        default:
            break;
        }
    });
    // Done after the state access has ended. Only a changed value tells the parent; a move between
    // fields just repaints.
    if (changed)
        NotifyChange(w);
    else
        (void)InvalidateRect(w, nullptr, TRUE);
}

// Takes digits only; other characters do nothing. The field stays selected after its last digit,
// so moving on is left to the Right key or the mouse.
void Char(HWND w, WPARAM c)
{
    if (c < u'0' || c > u'9')
        return;
    const bool changed = WithPicker(w, [&](CPicker& p) {
        const std::vector<CPiece> pieces = Parse(FormatOf(w, p));
        const std::vector<size_t> fields = Fields(pieces);
        if (fields.empty() || !p.valid)
            return false;
        p.field = std::clamp(p.field, 0, static_cast<int>(fields.size()) - 1);
        const EPart part = pieces[fields[static_cast<size_t>(p.field)]].part;
        return TypeDigit(p.time, part, p.typed, static_cast<int>(c - u'0'));
    });
    if (changed)
        NotifyChange(w);
}

// The field under a click.
void Click(HWND w, int x)
{
    WithPicker(w, [&](CPicker& p) {
        std::vector<std::pair<size_t, size_t>> spans;
        const std::u16string text = TextOf(w, p, &spans);
        const int x0 = ScaledPixels(3);
        for (size_t i = 0; i < spans.size(); ++i) {
            const int right = x0 + ControlTextWidth(w, std::u16string_view(text).substr(0, spans[i].second));
            // The first field whose right edge lies beyond x wins, so a click on the text before a
            // field selects that field: in 3/14/2025 the first slash selects the day. A click past
            // the end selects the last field.
            if (x < right || i + 1 == spans.size()) {
                p.field = static_cast<int>(i);
                p.typed = 0;
                return;
            }
        }
    });
}

// Handles the picker's messages, with nullopt for those it leaves to its caller. DTM_SETSYSTEMTIME
// and DTM_SETFORMATW only repaint, while Key and Char go on to NotifyChange.
std::optional<LRESULT> PickerProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case DTM_GETSYSTEMTIME: {
        auto* out = reinterpret_cast<SYSTEMTIME*>(lParam);
        if (out == nullptr)
            return GDT_ERROR;
        return WithPicker(w, [&](CPicker& p) -> LRESULT {
            // With no date chosen, the caller's structure is left untouched.
            if (!p.valid)
                return GDT_NONE;
            *out = p.time;
            return GDT_VALID;
        });
    }
    case DTM_SETSYSTEMTIME: {
        if (wParam == GDT_NONE) {
            // No date can be set only if the style DTS_SHOWNONE allows it; otherwise the message
            // fails and the old time stays.
            if ((ControlStyle(w) & DTS_SHOWNONE) == 0)
                return FALSE;
            WithPicker(w, [](CPicker& p) { p.valid = false; });
            (void)InvalidateRect(w, nullptr, TRUE);
            return TRUE;
        }
        const auto* in = reinterpret_cast<const SYSTEMTIME*>(lParam);
        // An invalid time is refused as a whole, which keeps the table lookups in Show and DaysIn
        // within bounds.
        if (wParam != GDT_VALID || in == nullptr || !ValidTime(*in))
            return FALSE;
        WithPicker(w, [&](CPicker& p) {
            p.time = *in;
            // The caller's weekday is ignored and computed from the date, so the day name cannot
            // contradict it.
            p.time.wDayOfWeek = static_cast<WORD>(DayOfWeek(in->wYear, in->wMonth, in->wDay));
            p.valid = true;
            p.typed = 0;
        });
        (void)InvalidateRect(w, nullptr, TRUE);
        return TRUE;
    }
    case DTM_SETFORMATW: {
        const std::u16string format = CallerText(reinterpret_cast<LPCWSTR>(lParam), kMaxFormat);
        WithPicker(w, [&](CPicker& p) {
            // An empty format brings back the style's default through FormatOf. The field index
            // starts again at 0, because the old one belonged to the old format.
            p.format = format;
            p.field = 0;
            p.typed = 0;
        });
        (void)InvalidateRect(w, nullptr, TRUE);
        return TRUE;
    }
    case WM_KEYDOWN:
        Key(w, wParam);
        return 0;
    case WM_CHAR:
        Char(w, wParam);
        return 0;
    case WM_LBUTTONDOWN:
        (void)SetFocus(w);
        Click(w, GET_X_LPARAM(lParam));
        (void)InvalidateRect(w, nullptr, TRUE);
        return 0;
    case WM_GETDLGCODE:
        // Asks a dialog to pass on arrows, needed for moving between fields, and characters,
        // needed for typing digits.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_PAINT:
        return PaintControl(w, PaintPicker);
    case WM_ERASEBKGND:
        return 1;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        // Digits typed before a change of focus must not join those typed after it.
        WithPicker(w, [](CPicker& p) { p.typed = 0; });
        NMHDR head{};
        (void)NotifyParentOf(w, message == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS, head);
        (void)InvalidateRect(w, nullptr, TRUE);
        return 0;
    }
    case WM_ENABLE:
        (void)InvalidateRect(w, nullptr, TRUE);
        break;
    }
    return std::nullopt;
}

} // namespace

namespace QvPlatform {

bool RegisterDatePickerClass()
{
    return RegisterControl<CPicker, PickerProc>(kDatePicker, IDC_ARROW);
}

} // namespace QvPlatform

namespace QvEmu {

// A snapshot of the picker: the text as painted, the time, whether a date is chosen, and the
// selected field. Another window or a dead handle gives the default view.
CDateView ReadDatePicker(HWND picker)
{
    CDateView v;
    if (!IsWindow(picker) || !IsClass(picker, kDatePicker))
        return v;
    const CPicker p = WithPicker(picker, [](CPicker& x) { return x; });
    v.text = TextOf(picker, p, nullptr);
    v.time = p.time;
    v.valid = p.valid;
    v.field = p.field;
    return v;
}

} // namespace QvEmu
