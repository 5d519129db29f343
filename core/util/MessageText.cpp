// Clean-up of captions, resource messages and user-entered text before people see them.
#include "core/util/MessageText.h"

#include <algorithm>
#include <utility>

#include "core/util/TextConvert.h"

namespace Qvpf {

namespace {

// Separates the default text, the keys and the variants in the messages SelectMessageVariant
// reads.
constexpr char16_t kCarriageReturn = u'\r';
constexpr char16_t kVariationLead = 0xDB40; // plane 14: variation selectors and tags

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

// Whole groups must go first: the second pass removes the lone '&' and would leave "(P)" behind.
std::u16string StripAccelerator(std::u16string_view label)
{
    std::u16string text(label);

    // Groups such as "(&P)" that languages without Latin letters append to a label.
    for (size_t i = 0; i < text.size();) {
        if (text[i] == u'(' && i + 3 < text.size() && text[i + 1] == u'&' && text[i + 3] == u')')
            text.erase(i, 4);
        else
            ++i;
    }

    for (size_t i = 0; i < text.size();) {
        if (text[i] != u'&') {
            ++i;
        } else if (i + 1 < text.size() && text[i + 1] == u'&') {
            // "&&" stands for a visible ampersand: "R&&D" becomes "R&D". One is kept and stepped
            // over, so that it isn't taken for a marker next.
            text.erase(i + 1, 1);
            ++i;
        } else {
            // `i` stays, as the next unit has moved into this place. A '&' at the very end is
            // removed here too.
            text.erase(i, 1);
        }
    }
    return text;
}

// An empty text is blank. U+3000 is the ideographic space; tabs and line breaks don't count as
// blank.
bool IsBlankText(std::u16string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char16_t unit) { return unit == u' ' || unit == u'\u3000'; });
}

std::u16string CutTextAtPlaceholder(std::u16string_view message)
{
    std::u16string_view text = message.substr(0, message.find(u"%s"));
    text = text.substr(0, text.find(u'\n'));
    // Cutting back to the last space also drops what was attached to the placeholder: from 'The
    // file "%s" is' the opening quote goes too, leaving "The file " with its space.
    const size_t lastSpace = text.rfind(u' ');
    if (lastSpace != std::u16string_view::npos)
        text = text.substr(0, lastSpace + 1);
    return std::u16string(text);
}

// The layout is default, key, variant, key, variant and so on. With "Error\rA\rPaper\rB\rInk", key
// "B" gives "Ink" and an unknown key gives "Error". The first matching key wins.
std::u16string SelectMessageVariant(std::string_view key, std::u16string_view text)
{
    constexpr size_t npos = std::u16string_view::npos;
    const size_t defaultEnd = text.find(kCarriageReturn);
    if (defaultEnd == npos)
        return std::u16string(text);

    size_t pos = defaultEnd + 1;
    while (pos < text.size()) {
        const size_t keyEnd = text.find(kCarriageReturn, pos);
        // A key with nothing after it ends the search, and the default is returned.
        if (keyEnd == npos || keyEnd + 1 >= text.size())
            break;
        const size_t variantStart = keyEnd + 1;
        const size_t variantEnd = text.find(kCarriageReturn, variantStart);
        // For the last variant variantEnd is npos; the length is then huge and substr stops at the
        // end of the text.
        if (WideToUtf8(std::u16string(text.substr(pos, keyEnd - pos))) == key)
            return std::u16string(text.substr(variantStart, variantEnd - variantStart));
        if (variantEnd == npos)
            break;
        pos = variantEnd + 1;
    }
    return std::u16string(text.substr(0, defaultEnd));
}

// `limit` counts UTF-16 units, and 0 leaves the text alone. Unpaired surrogates are removed even
// from a text within the limit; the result is true only when something was removed.
bool TruncateWideString(std::u16string& text, size_t limit)
{
    if (limit == 0 || text.empty())
        return false;
    const size_t original = text.size();
    std::u16string kept = text.substr(0, std::min(limit, original));

    // From the end backwards, so that a removal never moves a unit still to be looked at.
    for (size_t i = kept.size(); i-- > 0;) {
        const char16_t unit = kept[i];
        if (IsHighSurrogate(unit)) {
            if (i + 1 < kept.size() && IsLowSurrogate(kept[i + 1]))
                continue;
            // Its low half was cut off or never there: "A" and a pair cut at 2 units leave "A" and
            // a lone high half, which goes.
            kept.erase(i, 1);
            // A base character without its selector would show another glyph: drop it too.
            if (unit == kVariationLead && i > 0) {
                // The base character may itself be a surrogate pair, so either one or two units go
                // with the selector.
                const bool pairBefore =
                    i >= 2 && IsHighSurrogate(kept[i - 2]) && IsLowSurrogate(kept[i - 1]);
                const size_t width = pairBefore ? 2 : 1;
                kept.erase(i - width, width);
                // Continues at the unit before the removed base character.
                i -= width;
            }
        } else if (IsLowSurrogate(unit) && (i == 0 || !IsHighSurrogate(kept[i - 1]))) {
            kept.erase(i, 1);
        }
    }

    if (kept.size() >= original)
        return false;
    text = std::move(kept);
    return true;
}

} // namespace Qvpf
