// qCUITextSelection: the caret and selection over a text it does not own.
// Positions are byte offsets; lines are split at line feeds. The owner sets
// the text pointer and keeps it valid; the selection never frees the text.
#pragma once

#include "Common/Kernel/qString.h"

class qCUITextSelection
{
public:
    void SetSelectionStartEnd(int a_iStart, int a_iEnd) { m_iPos = a_iStart; m_iExtent = a_iEnd - a_iStart; }
    void SetSelectionPosExtent(int a_iPos, int a_iExtent) { m_iPos = a_iPos; m_iExtent = a_iExtent; }
    int GetSelectionPos() const { return m_iPos; }
    int GetSelectionExtent() const { return m_iExtent; }
    int GetSelectionFirst() const { return m_iPos + (m_iExtent < 0 ? m_iExtent : 0); }
    int GetSelectionLast() const { return m_iPos + (m_iExtent > 0 ? m_iExtent : 0); }
    int GetSelectionSize() const { return m_iExtent < 0 ? -m_iExtent : m_iExtent; }
    qCTString<char> GetSelection() const;
    qCTString<char> GetLine(int a_iLine) const;           // without its line feed; line 0 past the last
    void SelectAll();                                     // anchor at 0, caret at the end
    void ReplaceSelection(qCTStr<char> const& a_rsText);
    void ReplaceSelection(char a_c);
    bool Delete() { return _Delete(false); }              // true when something was removed
    bool BackDelete() { return _Delete(true); }
    void MoveCaretBegin(bool a_bExtend);
    void MoveCaretEnd(bool a_bExtend);
    void MoveCaretLeft(bool a_bExtend);
    void MoveCaretRight(bool a_bExtend);

    int m_iPos = 0;
    int m_iExtent = 0;                                    // the anchor lies at m_iPos + m_iExtent
    qCTString<char>* m_psText = nullptr;

private:
    int _Length() const { return m_psText ? static_cast<int>(m_psText->GetLength()) : 0; }
    // Offsets clamped into the text, so a caret left behind by an outside
    // change of the text never reads past it.
    int _Clamp(int a_i) const { return a_i < 0 ? 0 : (a_i > _Length() ? _Length() : a_i); }
    // Caret and anchor brought back into the text: the owner may have
    // shortened it since the last operation.
    void _ClampToText();
    bool _Delete(bool a_bBackwards);
};
