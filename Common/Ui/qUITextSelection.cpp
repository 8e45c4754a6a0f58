// The caret moves, replacement and deletion of the text selection.
#include "Common/Ui/qUITextSelection.h"

// Reads and edits a byte text through m_psText, with the caret in m_iPos and the anchor held as a
// signed distance from it. The edits and caret moves first run _ClampToText, so their arithmetic
// works on offsets inside the text; GetSelection clamps local copies instead and leaves the stored
// state alone. Edits write into the owner's string, and one that changes a selection ends with it
// empty at the edit point. A null m_psText counts as a text of length 0.
qCTString<char> qCUITextSelection::GetSelection() const
{
    if (!m_iExtent || !m_psText)
        return qCTString<char>();
    int const iFirst = _Clamp(GetSelectionFirst()), iLast = _Clamp(GetSelectionLast());
    return m_psText->SubStr(static_cast<unsigned int>(iFirst), static_cast<unsigned int>(iLast - iFirst));
}

qCTString<char> qCUITextSelection::GetLine(int a_iLine) const
{
    if (!m_psText)
        return qCTString<char>();
    char const* const sz = m_psText->m_sz;
    int const iLength = _Length();
    int iStart = 0;
    for (int n = 0; n < a_iLine; ++n)
    {
        int i = iStart;
        while (i < iLength && sz[i] != '\n')
            ++i;
        if (i >= iLength)
        {
            iStart = 0;                                   // fewer line feeds: line 0
            break;
        }
        iStart = i + 1;
    }
    int iEnd = iStart;
    while (iEnd < iLength && sz[iEnd] != '\n')
        ++iEnd;
    return m_psText->SubStr(static_cast<unsigned int>(iStart), static_cast<unsigned int>(iEnd - iStart));
}

void qCUITextSelection::_ClampToText()
{
    // The sum of caret and extent can exceed an int, so it is formed and clamped in 64 bits before
    // being narrowed.
    long long const lLength = _Length();
    auto const Clamp = [lLength](long long a_l) { return a_l < 0 ? 0 : (a_l > lLength ? lLength : a_l); };
    long long const lCaret = Clamp(m_iPos), lAnchor = Clamp(static_cast<long long>(m_iPos) + m_iExtent);
    m_iPos = static_cast<int>(lCaret);
    m_iExtent = static_cast<int>(lAnchor - lCaret);
}

void qCUITextSelection::SelectAll()
{
    m_iPos = _Length();
    m_iExtent = -m_iPos;
}

void qCUITextSelection::ReplaceSelection(qCTStr<char> const& a_rsText)
{
    if (!m_psText)
        return;
    _ClampToText();
    int const iLength = _Length();
    // An empty text also lands here, as its selection size 0 equals its length 0.
    if (GetSelectionSize() == iLength)
    {
        // The copy keeps the new characters and their length usable while *m_psText is assigned,
        // in case a_rsText refers to that same text.
        qCTString<char> const sCopy(a_rsText);
        *m_psText = sCopy;
        m_iPos = static_cast<int>(sCopy.GetLength());
        m_iExtent = 0;
        return;
    }
    int const iFirst = _Clamp(GetSelectionFirst()), iLast = _Clamp(GetSelectionLast());
    // "abcd" with caret 1, extent 2 and "XY" joins "a", "XY" and "d"; the caret ends at 1 + 2 = 3.
    qCTString<char> s = m_psText->SubStr(0, static_cast<unsigned int>(iFirst));
    s._AddStr(a_rsText);
    s._AddStr(m_psText->SubStr(static_cast<unsigned int>(iLast), static_cast<unsigned int>(iLength - iLast)));
    *m_psText = s;
    m_iPos = iFirst + static_cast<int>(a_rsText.GetLength());
    m_iExtent = 0;
}

void qCUITextSelection::ReplaceSelection(char a_c)
{
    char const ac[2] = {a_c, 0};
    // A zero character is passed with length 0, so it removes the selection and inserts nothing.
    ReplaceSelection(qCTStr<char>(ac, a_c ? 1u : 0u));
}

bool qCUITextSelection::_Delete(bool a_bBackwards)
{
    int const iLength = _Length();
    if (iLength == 0)
        return false;
    _ClampToText();
    if (m_iExtent == 0)
    {
        // Stepping the caret back first lets both directions remove the byte at m_iPos.
        if (a_bBackwards)
        {
            if (m_iPos < 1)
                return false;
            --m_iPos;
        }
        else if (m_iPos >= iLength)
            return false;
        m_psText->RemoveRange(static_cast<unsigned int>(m_iPos), 1);
        return true;
    }
    if (GetSelectionSize() >= iLength)
    {
        m_iPos = m_iExtent = 0;
        *m_psText = qCTStr<char>();
        return true;
    }
    int const iFirst = _Clamp(GetSelectionFirst()), iLast = _Clamp(GetSelectionLast());
    m_psText->RemoveRange(static_cast<unsigned int>(iFirst), static_cast<unsigned int>(iLast - iFirst));
    m_iPos = iFirst;
    m_iExtent = 0;
    return iLast > iFirst;
}

void qCUITextSelection::MoveCaretBegin(bool a_bExtend)
{
    _ClampToText();
    // Extending moves the anchor to 0 and keeps the caret: caret 3 gives extent -3, whatever was
    // selected before.
    if (a_bExtend)
        m_iExtent = -m_iPos;
    else
        m_iPos = m_iExtent = 0;
}

void qCUITextSelection::MoveCaretEnd(bool a_bExtend)
{
    _ClampToText();
    if (a_bExtend)
        m_iExtent = _Length() - m_iPos;
    else
    {
        m_iPos = _Length();
        m_iExtent = 0;
    }
}

void qCUITextSelection::MoveCaretLeft(bool a_bExtend)
{
    _ClampToText();
    if (a_bExtend)
    {
        if (m_iPos > 0)
        {
            // The extent changes opposite to the caret, so their sum, the anchor, stays put: 3 and
            // -3 become 2 and -2.
            --m_iPos;
            ++m_iExtent;
        }
        return;
    }
    // A plain move with a selection only collapses it to its left edge, without a further step.
    if (m_iExtent)
        m_iPos = GetSelectionFirst();
    else if (m_iPos > 0)
        --m_iPos;
    m_iExtent = 0;
}

void qCUITextSelection::MoveCaretRight(bool a_bExtend)
{
    _ClampToText();
    if (a_bExtend)
    {
        if (m_iPos < _Length())
        {
            ++m_iPos;
            --m_iExtent;
        }
        return;
    }
    // The mirror case: the selection collapses to its right edge, and only an empty one lets the
    // caret step.
    if (m_iExtent)
        m_iPos = GetSelectionLast();
    else if (m_iPos < _Length())
        ++m_iPos;
    m_iExtent = 0;
}
