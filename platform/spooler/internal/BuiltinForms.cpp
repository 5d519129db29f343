// The built-in forms of the Windows forms database, in paper size order.
#include "platform/spooler/internal/BuiltinForms.h"

#include "platform/WinSpool.h"

namespace QvPlatform {
namespace {

// Exact micrometres of n/d inches and of n millimetres.
constexpr LONG Inch(LONG n, LONG d = 1)
{
    // An inch is 25400 micrometres. Multiplying before dividing keeps the fraction: Inch(17, 2) is
    // 431800 / 2 = 215900, while 17 / 2 first would give 8 inches, 203200. The result is exact for
    // the denominators in the table, as 2, 4, 8 and 100 all divide 25400; a denominator of 3 would
    // be cut off, with Inch(1, 3) giving 8466. The largest product, 1269 * 25400 = 32232600 for A4
    // Extra and Letter Plus, fits a 32-bit LONG.
    return n * 25400 / d;
}
// Takes whole millimetres only: Mm(210) is 210000, but a fractional argument would lose its
// fraction on conversion to LONG. The result must be in the same unit as that of Inch, since the
// rows mix the two and the forms calls copy width and height unchanged into the records they
// return.
constexpr LONG Mm(LONG n)
{
    return n * 1000;
}

// The two reserved numbers keep their places so that form i stays DMPAPER i; they have no
// sheet of their own and carry the size of Letter.
constexpr CBuiltinForm kForms[] = {
    {DMPAPER_LETTER, u"Letter", Inch(17, 2), Inch(11)},
    {DMPAPER_LETTERSMALL, u"Letter Small", Inch(17, 2), Inch(11)},
    {DMPAPER_TABLOID, u"Tabloid", Inch(11), Inch(17)},
    {DMPAPER_LEDGER, u"Ledger", Inch(17), Inch(11)},
    {DMPAPER_LEGAL, u"Legal", Inch(17, 2), Inch(14)},
    {DMPAPER_STATEMENT, u"Statement", Inch(11, 2), Inch(17, 2)},
    {DMPAPER_EXECUTIVE, u"Executive", Inch(29, 4), Inch(21, 2)},
    {DMPAPER_A3, u"A3", Mm(297), Mm(420)},
    {DMPAPER_A4, u"A4", Mm(210), Mm(297)},
    {DMPAPER_A4SMALL, u"A4 Small", Mm(210), Mm(297)},
    {DMPAPER_A5, u"A5", Mm(148), Mm(210)},
    {DMPAPER_B4, u"B4 (JIS)", Mm(257), Mm(364)},
    {DMPAPER_B5, u"B5 (JIS)", Mm(182), Mm(257)},
    {DMPAPER_FOLIO, u"Folio", Inch(17, 2), Inch(13)},
    {DMPAPER_QUARTO, u"Quarto", Mm(215), Mm(275)},
    {DMPAPER_10X14, u"10x14", Inch(10), Inch(14)},
    {DMPAPER_11X17, u"11x17", Inch(11), Inch(17)},
    {DMPAPER_NOTE, u"Note", Inch(17, 2), Inch(11)},
    {DMPAPER_ENV_9, u"Envelope #9", Inch(31, 8), Inch(71, 8)},
    {DMPAPER_ENV_10, u"Envelope #10", Inch(33, 8), Inch(19, 2)},
    {DMPAPER_ENV_11, u"Envelope #11", Inch(9, 2), Inch(83, 8)},
    {DMPAPER_ENV_12, u"Envelope #12", Inch(19, 4), Inch(11)},
    {DMPAPER_ENV_14, u"Envelope #14", Inch(5), Inch(23, 2)},
    {DMPAPER_CSHEET, u"C size sheet", Inch(17), Inch(22)},
    {DMPAPER_DSHEET, u"D size sheet", Inch(22), Inch(34)},
    {DMPAPER_ESHEET, u"E size sheet", Inch(34), Inch(44)},
    {DMPAPER_ENV_DL, u"Envelope DL", Mm(110), Mm(220)},
    {DMPAPER_ENV_C5, u"Envelope C5", Mm(162), Mm(229)},
    {DMPAPER_ENV_C3, u"Envelope C3", Mm(324), Mm(458)},
    {DMPAPER_ENV_C4, u"Envelope C4", Mm(229), Mm(324)},
    {DMPAPER_ENV_C6, u"Envelope C6", Mm(114), Mm(162)},
    {DMPAPER_ENV_C65, u"Envelope C65", Mm(114), Mm(229)},
    {DMPAPER_ENV_B4, u"Envelope B4", Mm(250), Mm(353)},
    {DMPAPER_ENV_B5, u"Envelope B5", Mm(176), Mm(250)},
    {DMPAPER_ENV_B6, u"Envelope B6", Mm(176), Mm(125)},
    {DMPAPER_ENV_ITALY, u"Envelope", Mm(110), Mm(230)},
    {DMPAPER_ENV_MONARCH, u"Envelope Monarch", Inch(31, 8), Inch(15, 2)},
    {DMPAPER_ENV_PERSONAL, u"6 3/4 Envelope", Inch(29, 8), Inch(13, 2)},
    {DMPAPER_FANFOLD_US, u"US Std Fanfold", Inch(119, 8), Inch(11)},
    {DMPAPER_FANFOLD_STD_GERMAN, u"German Std Fanfold", Inch(17, 2), Inch(12)},
    {DMPAPER_FANFOLD_LGL_GERMAN, u"German Legal Fanfold", Inch(17, 2), Inch(13)},
    {DMPAPER_ISO_B4, u"B4 (ISO)", Mm(250), Mm(353)},
    {DMPAPER_JAPANESE_POSTCARD, u"Japanese Postcard", Mm(100), Mm(148)},
    {DMPAPER_9X11, u"9x11", Inch(9), Inch(11)},
    {DMPAPER_10X11, u"10x11", Inch(10), Inch(11)},
    {DMPAPER_15X11, u"15x11", Inch(15), Inch(11)},
    {DMPAPER_ENV_INVITE, u"Envelope Invite", Mm(220), Mm(220)},
    {DMPAPER_RESERVED_48, u"Reserved48", Inch(17, 2), Inch(11)},
    {DMPAPER_RESERVED_49, u"Reserved49", Inch(17, 2), Inch(11)},
    {DMPAPER_LETTER_EXTRA, u"Letter Extra", Inch(19, 2), Inch(12)},
    {DMPAPER_LEGAL_EXTRA, u"Legal Extra", Inch(19, 2), Inch(15)},
    {DMPAPER_TABLOID_EXTRA, u"Tabloid Extra", Inch(1169, 100), Inch(18)},
    {DMPAPER_A4_EXTRA, u"A4 Extra", Inch(927, 100), Inch(1269, 100)},
    {DMPAPER_LETTER_TRANSVERSE, u"Letter Transverse", Inch(17, 2), Inch(11)},
    {DMPAPER_A4_TRANSVERSE, u"A4 Transverse", Mm(210), Mm(297)},
    {DMPAPER_LETTER_EXTRA_TRANSVERSE, u"Letter Extra Transverse", Inch(19, 2), Inch(12)},
    {DMPAPER_A_PLUS, u"Super A", Mm(227), Mm(356)},
    {DMPAPER_B_PLUS, u"Super B", Mm(305), Mm(487)},
    {DMPAPER_LETTER_PLUS, u"Letter Plus", Inch(17, 2), Inch(1269, 100)},
    {DMPAPER_A4_PLUS, u"A4 Plus", Mm(210), Mm(330)},
    {DMPAPER_A5_TRANSVERSE, u"A5 Transverse", Mm(148), Mm(210)},
    {DMPAPER_B5_TRANSVERSE, u"B5 (JIS) Transverse", Mm(182), Mm(257)},
    {DMPAPER_A3_EXTRA, u"A3 Extra", Mm(322), Mm(445)},
    {DMPAPER_A5_EXTRA, u"A5 Extra", Mm(174), Mm(235)},
    {DMPAPER_B5_EXTRA, u"B5 (ISO) Extra", Mm(201), Mm(276)},
    {DMPAPER_A2, u"A2", Mm(420), Mm(594)},
    {DMPAPER_A3_TRANSVERSE, u"A3 Transverse", Mm(297), Mm(420)},
    {DMPAPER_A3_EXTRA_TRANSVERSE, u"A3 Extra Transverse", Mm(322), Mm(445)},
    {DMPAPER_DBL_JAPANESE_POSTCARD, u"Japanese Double Postcard", Mm(200), Mm(148)},
    {DMPAPER_A6, u"A6", Mm(105), Mm(148)},
    {DMPAPER_JENV_KAKU2, u"Japanese Envelope Kaku #2", Mm(240), Mm(332)},
    {DMPAPER_JENV_KAKU3, u"Japanese Envelope Kaku #3", Mm(216), Mm(277)},
    {DMPAPER_JENV_CHOU3, u"Japanese Envelope Chou #3", Mm(120), Mm(235)},
    {DMPAPER_JENV_CHOU4, u"Japanese Envelope Chou #4", Mm(90), Mm(205)},
    {DMPAPER_LETTER_ROTATED, u"Letter Rotated", Inch(11), Inch(17, 2)},
    {DMPAPER_A3_ROTATED, u"A3 Rotated", Mm(420), Mm(297)},
    {DMPAPER_A4_ROTATED, u"A4 Rotated", Mm(297), Mm(210)},
    {DMPAPER_A5_ROTATED, u"A5 Rotated", Mm(210), Mm(148)},
    {DMPAPER_B4_JIS_ROTATED, u"B4 (JIS) Rotated", Mm(364), Mm(257)},
    {DMPAPER_B5_JIS_ROTATED, u"B5 (JIS) Rotated", Mm(257), Mm(182)},
    {DMPAPER_JAPANESE_POSTCARD_ROTATED, u"Japanese Postcard Rotated", Mm(148), Mm(100)},
    {DMPAPER_DBL_JAPANESE_POSTCARD_ROTATED, u"Double Japan Postcard Rotated", Mm(148), Mm(200)},
    {DMPAPER_A6_ROTATED, u"A6 Rotated", Mm(148), Mm(105)},
    {DMPAPER_JENV_KAKU2_ROTATED, u"Japan Envelope Kaku #2 Rotated", Mm(332), Mm(240)},
    {DMPAPER_JENV_KAKU3_ROTATED, u"Japan Envelope Kaku #3 Rotated", Mm(277), Mm(216)},
    {DMPAPER_JENV_CHOU3_ROTATED, u"Japan Envelope Chou #3 Rotated", Mm(235), Mm(120)},
    {DMPAPER_JENV_CHOU4_ROTATED, u"Japan Envelope Chou #4 Rotated", Mm(205), Mm(90)},
    {DMPAPER_B6_JIS, u"B6 (JIS)", Mm(128), Mm(182)},
    {DMPAPER_B6_JIS_ROTATED, u"B6 (JIS) Rotated", Mm(182), Mm(128)},
    {DMPAPER_12X11, u"12x11", Inch(12), Inch(11)},
    {DMPAPER_JENV_YOU4, u"Japan Envelope You #4", Mm(105), Mm(235)},
    {DMPAPER_JENV_YOU4_ROTATED, u"Japan Envelope You #4 Rotated", Mm(235), Mm(105)},
    {DMPAPER_P16K, u"PRC 16K", Mm(146), Mm(215)},
    {DMPAPER_P32K, u"PRC 32K", Mm(97), Mm(151)},
    {DMPAPER_P32KBIG, u"PRC 32K(Big)", Mm(97), Mm(151)},
    {DMPAPER_PENV_1, u"PRC Envelope #1", Mm(102), Mm(165)},
    {DMPAPER_PENV_2, u"PRC Envelope #2", Mm(102), Mm(176)},
    {DMPAPER_PENV_3, u"PRC Envelope #3", Mm(125), Mm(176)},
    {DMPAPER_PENV_4, u"PRC Envelope #4", Mm(110), Mm(208)},
    {DMPAPER_PENV_5, u"PRC Envelope #5", Mm(110), Mm(220)},
    {DMPAPER_PENV_6, u"PRC Envelope #6", Mm(120), Mm(230)},
    {DMPAPER_PENV_7, u"PRC Envelope #7", Mm(160), Mm(230)},
    {DMPAPER_PENV_8, u"PRC Envelope #8", Mm(120), Mm(309)},
    {DMPAPER_PENV_9, u"PRC Envelope #9", Mm(229), Mm(324)},
    {DMPAPER_PENV_10, u"PRC Envelope #10", Mm(324), Mm(458)},
    {DMPAPER_P16K_ROTATED, u"PRC 16K Rotated", Mm(215), Mm(146)},
    {DMPAPER_P32K_ROTATED, u"PRC 32K Rotated", Mm(151), Mm(97)},
    {DMPAPER_P32KBIG_ROTATED, u"PRC 32K(Big) Rotated", Mm(151), Mm(97)},
    {DMPAPER_PENV_1_ROTATED, u"PRC Envelope #1 Rotated", Mm(165), Mm(102)},
    {DMPAPER_PENV_2_ROTATED, u"PRC Envelope #2 Rotated", Mm(176), Mm(102)},
    {DMPAPER_PENV_3_ROTATED, u"PRC Envelope #3 Rotated", Mm(176), Mm(125)},
    {DMPAPER_PENV_4_ROTATED, u"PRC Envelope #4 Rotated", Mm(208), Mm(110)},
    {DMPAPER_PENV_5_ROTATED, u"PRC Envelope #5 Rotated", Mm(220), Mm(110)},
    {DMPAPER_PENV_6_ROTATED, u"PRC Envelope #6 Rotated", Mm(230), Mm(120)},
    {DMPAPER_PENV_7_ROTATED, u"PRC Envelope #7 Rotated", Mm(230), Mm(160)},
    {DMPAPER_PENV_8_ROTATED, u"PRC Envelope #8 Rotated", Mm(309), Mm(120)},
    {DMPAPER_PENV_9_ROTATED, u"PRC Envelope #9 Rotated", Mm(324), Mm(229)},
    {DMPAPER_PENV_10_ROTATED, u"PRC Envelope #10 Rotated", Mm(458), Mm(324)},
};

// Checks that the table's order matches the paper size numbers, which count from 1 while the rows
// count from 0. Row 0 must be DMPAPER_LETTER, which is 1, and row 8 must be DMPAPER_A4, which is
// 9. It is evaluated while compiling and costs nothing at run time.
constexpr bool InPaperSizeOrder()
{
    // Stops at the first row out of place, so a swapped pair, a repeated row or a gap is found.
    // Without the Reserved48 row, for instance, index 47 would hold paper size 49 where 48 is
    // expected. The index is cast to int so that the comparison is not made between a signed and
    // an unsigned number.
    for (size_t i = 0; i < std::size(kForms); ++i)
        if (kForms[i].paperSize != static_cast<int>(i) + 1)
            return false;
    // The loop alone would accept a table that is cut short at its end, because the rows still
    // there would be in order. Comparing the count with DMPAPER_LAST, 118, rules that out, and
    // also any row added behind the last paper size.
    return std::size(kForms) == DMPAPER_LAST;
}
// A row added, removed or moved wrongly stops the build here. To put in a new form, its paper size
// must follow the last one and DMPAPER_LAST must grow with it; a form without a DMPAPER number has
// no place in this table.
static_assert(InPaperSizeOrder(), "form i must be DMPAPER i");

} // namespace

// Gives a read-only view of the whole table without copying it. The table is a constant that lives
// as long as the program, so the view, and pointers to its rows such as the one FindBuiltinForm
// returns, stay valid. Callers may rely on the order: the row at index i is the form of paper size
// i + 1, and EnumFormsW lists the forms in just this order ahead of the added ones.
std::span<const CBuiltinForm> BuiltinForms()
{
    // The span takes its length from the array's type, so no separate count has to be kept in step
    // with the rows.
    return kForms;
}

} // namespace QvPlatform
