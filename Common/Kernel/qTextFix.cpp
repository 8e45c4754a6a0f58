// Typographic fixing steps and the wildcard conversion. The steps scan
// downward where they insert or remove, so positions below the one being
// changed never move and the scan stays valid.
#include "Common/Kernel/qTextFix.h"

#include <cstring>

#include "Common/Kernel/qUnicode.h"

namespace
{
constexpr wchar_t c_cEllipsis = 0x2026;
// Compared with the uncast 32-bit argument, before it is narrowed to a character.
constexpr uint32_t c_uLeaveSpaces = 0xFFFFFFFFu;

bool _qIsSpace(wchar_t a_c)
{
    return qSUnicode::IsSpaceCodepoint(static_cast<uint32_t>(a_c));
}

// A constant buffer is copied before the write. Callers compare first and call this only for a
// real change, which is what keeps unchanged text shared.
void _qSetAt(qCTString<wchar_t>& a_rsText, unsigned int a_uIndex, wchar_t a_c)
{
    a_rsText.UnConstBufferIfNeeded()[a_uIndex] = a_c;
}

// Inserts before a_uIndex, which may equal the length to append. Inserting at 1 in "ab" moves b
// from 1 to 2, writes the new character at 1 and the terminator at 3.
void _qInsertAt(qCTString<wchar_t>& a_rsText, unsigned int a_uIndex, wchar_t a_c)
{
    unsigned int const uLength = a_rsText.GetLength();
    a_rsText.UnConstBufferIfNeeded();
    // Resizing may move the text, so only the returned pointer is used from here on.
    wchar_t* const pBuffer = a_rsText.Resize(uLength + 1);
    // Source and destination overlap by all but one character, which memmove allows and memcpy
    // does not.
    std::memmove(pBuffer + a_uIndex + 1, pBuffer + a_uIndex, size_t(uLength - a_uIndex) * sizeof(wchar_t));
    pBuffer[a_uIndex] = a_c;
    pBuffer[uLength + 1] = 0;
    // The length shares its word with other bits, which are kept.
    a_rsText.m_uStrWord = (a_rsText.m_uStrWord & ~qCTStr<wchar_t>::c_uLengthMask) | (uLength + 1);
}
} // namespace

// Goes from the last character down to position 1, so there is always a character before the mark.
// In "a!b!" the mark at 3 is handled first; the insertion shifts only what lies at 3 and above, so
// the mark at 1 is still found in its place.
void _qFixTextPunctuationPrefix(qCTString<wchar_t>& a_rsText, uint32_t a_uMark, uint32_t a_uSpace)
{
    wchar_t const cMark = static_cast<wchar_t>(a_uMark);
    wchar_t const cSpace = static_cast<wchar_t>(a_uSpace);
    unsigned int k = a_rsText.GetLength();
    while (k > 1)
    {
        --k;
        if (a_rsText[k] != cMark)
            continue;
        wchar_t const cBefore = a_rsText[k - 1];
        if (a_uSpace != 0)
        {
            // Only the space next to the mark is replaced. Further spaces before it stay and are
            // left to the step that removes repeated ones.
            if (_qIsSpace(cBefore))
            {
                if (cBefore != cSpace)
                    _qSetAt(a_rsText, k - 1, cSpace);
            }
            else if (!qSUnicode::IsPunctuationCodepoint(static_cast<uint32_t>(cBefore)))
                _qInsertAt(a_rsText, k, cSpace);
        }
        else if (_qIsSpace(cBefore))
        {
            // The mark moves down to k - 1; k is left as it is so that the
            // loop's decrement looks at the mark again there.
            a_rsText.Remove(k - 1);
        }
    }
}

// Starts at the second last character, the last one with a right neighbour. "a..b.." changes at 4
// first and then at 1, which the removal at 5 did not move.
void _qFixTextTwoDotsToEllipsis(qCTString<wchar_t>& a_rsText)
{
    unsigned int const uLength = a_rsText.GetLength();
    if (uLength < 2)
        return;
    for (unsigned int k = uLength - 1; k-- > 0;)
    {
        // Read again on every pass, because each replacement shortens the text by one.
        unsigned int const uNow = a_rsText.GetLength();
        if (a_rsText[k] != L'.' || a_rsText[k + 1] != L'.')
            continue;
        // A dot on either side means a longer run, which stays as it is: "a...b" is turned down at
        // 2 by the dot before and at 1 by the dot after.
        if (k + 2 < uNow && a_rsText[k + 2] == L'.')
            continue;
        if (k > 0 && a_rsText[k - 1] == L'.')
            continue;
        _qSetAt(a_rsText, k, c_cEllipsis);
        a_rsText.Remove(k + 1);
    }
}

// Same scan with a window of three, so it starts at length - 3. In "a....b" both possible windows
// touch a fourth dot and nothing changes.
void _qFixTextThreeDotsToEllipsis(qCTString<wchar_t>& a_rsText)
{
    unsigned int const uLength = a_rsText.GetLength();
    if (uLength < 3)
        return;
    for (unsigned int k = uLength - 2; k-- > 0;)
    {
        unsigned int const uNow = a_rsText.GetLength();
        if (a_rsText[k] != L'.' || a_rsText[k + 1] != L'.' || a_rsText[k + 2] != L'.')
            continue;
        if (k + 3 < uNow && a_rsText[k + 3] == L'.')
            continue;
        if (k > 0 && a_rsText[k - 1] == L'.')
            continue;
        _qSetAt(a_rsText, k, c_cEllipsis);
        // The first dot became the ellipsis, so the two after it go.
        a_rsText.RemoveRange(k + 1, 2);
    }
}

void _qFixTextRemoveEndingSpaces(qCTString<wchar_t>& a_rsText)
{
    unsigned int uLength = a_rsText.GetLength();
    // The length is tested first, so a text made only of spaces ends at 0 without reading before
    // its start.
    while (uLength > 0 && _qIsSpace(a_rsText[uLength - 1]))
        --uLength;
    a_rsText.ReduceLength(uLength);
}

// Removes the right one of two neighbouring spaces, whatever kind each is. A run collapses from
// its end: a plain space, U+202F and U+00A0 in a row leave the plain space.
void _qFixTextRemoveDuplicateSpaces(qCTString<wchar_t>& a_rsText)
{
    unsigned int const uLength = a_rsText.GetLength();
    if (uLength < 2)
        return;
    for (unsigned int i = uLength - 1; i-- > 0;)
        if (_qIsSpace(a_rsText[i]) && _qIsSpace(a_rsText[i + 1]))
            a_rsText.Remove(i + 1);
}

// The result tells the caller how far the text after a_uIndex has shifted, so that it can correct
// its own position. A replaced space counts as 0. a_pfKeep may be null; when it answers true for
// the character found, no space is inserted.
int _qFixSpace(qCTString<wchar_t>& a_rsText, wchar_t a_cSpace, uint32_t a_uIndex, bool (*a_pfKeep)(wchar_t))
{
    if (a_uIndex > a_rsText.GetLength())
        return 0;
    wchar_t const c = a_rsText[a_uIndex];
    if (a_cSpace != 0)
    {
        if (_qIsSpace(c))
        {
            if (c != a_cSpace)
                _qSetAt(a_rsText, a_uIndex, a_cSpace);
            return 0;
        }
        if (a_pfKeep && a_pfKeep(c))
            return 0;
        _qInsertAt(a_rsText, a_uIndex, a_cSpace);
        return 1;
    }
    // With a_cSpace 0 a single space is removed, and at the length itself there is no character to
    // remove.
    if (a_uIndex < a_rsText.GetLength() && _qIsSpace(c))
    {
        a_rsText.Remove(a_uIndex);
        return -1;
    }
    return 0;
}

// The marks' own direction is ignored: the first becomes opening, the next closing, and so on. An
// unpaired last mark therefore stays an opening one.
void _qFixTextQuotation(qCTString<wchar_t>& a_rsText, uint32_t a_uOpen, uint32_t a_uClose, uint32_t a_uSpace)
{
    wchar_t const cSpace = static_cast<wchar_t>(a_uSpace);
    bool bInside = false;
    unsigned int i = 0;
    while (i < a_rsText.GetLength())
    {
        wchar_t const c = a_rsText[i];
        // Single quotes and apostrophes are part of words.
        if (c == 0x2018 || c == 0x2019 || c == 0x27 || !qSUnicode::IsQuotationCodepoint(static_cast<uint32_t>(c)))
        {
            ++i;
            continue;
        }
        if (!bInside)
        {
            if (static_cast<uint32_t>(c) != a_uOpen)
                _qSetAt(a_rsText, i, static_cast<wchar_t>(a_uOpen));
            ++i;
            // After an insertion i steps over the new space. After a removal it already stands on
            // the next character, which may itself be a mark. An opening mark at the very end gets
            // no space.
            if (a_uSpace != c_uLeaveSpaces && i < a_rsText.GetLength() && _qFixSpace(a_rsText, cSpace, i, nullptr) > 0)
                ++i;
        }
        else
        {
            if (static_cast<uint32_t>(c) != a_uClose)
                _qSetAt(a_rsText, i, static_cast<wchar_t>(a_uClose));
            // i follows the closing mark: +1 when a space was inserted before it, -1 when one was
            // removed. The step below then lands just behind the mark, and it is not read a second
            // time as an opening one.
            if (a_uSpace != c_uLeaveSpaces && i > 0)
            {
                // The space before the mark: fixed in place when there is
                // one, inserted between the word and the mark otherwise.
                if (_qIsSpace(a_rsText[i - 1]))
                    i = static_cast<unsigned int>(static_cast<int>(i) + _qFixSpace(a_rsText, cSpace, i - 1, nullptr));
                else if (cSpace != 0)
                    i = static_cast<unsigned int>(static_cast<int>(i) + _qFixSpace(a_rsText, cSpace, i, nullptr));
            }
            ++i;
        }
        bInside = !bInside;
    }
}

void _qFixFileSearchRegexp(qCTStr<char> const& a_rsWildcard, qCTString<char>& a_rsOut)
{
    // Only the pair "*." is rewritten; other characters pass unchanged, so "*.level.ot" becomes
    // ".*\.level.ot".
    a_rsWildcard.Replace("*."_qs, ".*\\."_qs, a_rsOut);
}
