// Typographic fixing of displayed wide texts in place (spaces before marks,
// dots to ellipsis, ending and repeated spaces, quotation marks), the file
// wildcard to regular-expression conversion, and the regular-expression class
// (which matches nothing in this system). Characters are whole code points;
// every change goes through the owning string, so constant text is copied
// before it is written and a text with nothing to change stays shared.
#pragma once

#include <cstdint>

#include "Common/Kernel/qString.h"

// Scans downward from the end; a mark at position 0 is not looked at.
// space != 0: a different space before the mark becomes space, a character
// that is neither a space nor punctuation gets space inserted after it.
// space == 0: every space directly before the mark is removed.
void _qFixTextPunctuationPrefix(qCTString<wchar_t>& a_rsText, uint32_t a_uMark, uint32_t a_uSpace);
void _qFixTextTwoDotsToEllipsis(qCTString<wchar_t>& a_rsText);     // runs of exactly two dots
void _qFixTextThreeDotsToEllipsis(qCTString<wchar_t>& a_rsText);   // runs of exactly three dots
void _qFixTextRemoveEndingSpaces(qCTString<wchar_t>& a_rsText);
void _qFixTextRemoveDuplicateSpaces(qCTString<wchar_t>& a_rsText); // a run keeps its first space
// Fixes the spacing at position i; answers the characters added there (+1, -1 or 0).
int _qFixSpace(qCTString<wchar_t>& a_rsText, wchar_t a_cSpace, uint32_t a_uIndex, bool (*a_pfKeep)(wchar_t));
// Alternating opening and closing marks; space 0xFFFFFFFF leaves spaces alone.
void _qFixTextQuotation(qCTString<wchar_t>& a_rsText, uint32_t a_uOpen, uint32_t a_uClose, uint32_t a_uSpace);

// Every "*." becomes ".*\." in the output (appended).
void _qFixFileSearchRegexp(qCTStr<char> const& a_rsWildcard, qCTString<char>& a_rsOut);

// No regular-expression engine serves this system: nothing is valid and
// nothing matches.
class qCRegExp
{
public:
    explicit qCRegExp(char const*) {}
    void Clear() {}
    bool IsValid() const { return false; }
    bool Match(char const*) const { return false; }
    static bool Match(char const*, char const*) { return false; }
};
