// qCUIDropDown: a single-line selector showing the selected entry with an
// arrow; a left press opens a menu of all entries just below it. Optionally
// an embedded edit field takes a free value instead.
#pragma once

#include "Common/Render/qTexture.h"
#include "Common/Ui/qUIDropDownValues.h"
#include "Common/Ui/qUIWindow.h"

class qCUIEdit;
class qCUIMenu;
class qCUIMenuEvent;

struct qSUiDropDownEntry
{
    qSUiDropDownEntry() = default;
    qSUiDropDownEntry(int a_iValue, qCTStr<char> const& a_rsLabel, qCTStr<char> const& a_rsSecondText);
    qSUiDropDownEntry(int a_iValue, qCTStr<char> const& a_rsLabel, qCTStr<char> const& a_rsSecondText,
                      qCTResourcePtr<qCTexture> const& a_roIcon);
    void Set(int a_iValue, qCTStr<char> const& a_rsLabel, qCTStr<char> const& a_rsSecondText);   // icon released
    void Set(int a_iValue, qCTStr<char> const& a_rsLabel, qCTStr<char> const& a_rsSecondText,
             qCTResourcePtr<qCTexture> const& a_roIcon);
    void Set(int a_iValue, qSDropDownValuesUiHandlerEntry const& a_roEntry);

    qCTString<char> m_sLabel;
    qCColor m_cTextColor = qColors::Black;
    qCTString<char> m_sSecondText;
    qCTResourcePtr<qCTexture> m_pIcon;
    qCColor m_cIconColor = qColors::White;
    unsigned int m_uIndent = 0;
    int m_iValue = 0;
    bool m_bEnabled = true;
};

class qCUIDropDown : public qCUIWindow
{
    qDECLARE_CLASS(qCUIDropDown, qCUIWindow, 5760)

public:
    static constexpr unsigned int c_uNoSelection = 4294967280u;
    static constexpr unsigned int c_uNotFound = 4294967295u;

    qCUIDropDown();                                        // margins 1
    ~qCUIDropDown() override;
    unsigned int GetClassId() const override { return c_uClassId; }
    void RecalcMinClientSize() override;
    void SetTitle(qCTStr<char> const& a_rsTitle) override; // the embedded edit's too
    void OnMouseOver(qCInt2 const& a_roPos, qCUIMouseBtnStatus const& a_roStatus) override;
    void Draw(qCUiDrawer& a_roDrawer) override;

    unsigned int AddEntry(int a_iValue, qCTResourcePtr<qCTexture> const& a_roIcon, unsigned int a_uIndent,
                          qCTStr<char> const& a_rsSecondText);   // labelled with the value
    unsigned int AddEntry(qCTStr<char> const& a_rsLabel, int a_iValue, qCTResourcePtr<qCTexture> const& a_roIcon,
                          unsigned int a_uIndent, qCTStr<char> const& a_rsSecondText);
    unsigned int AddEntry(qSUiDropDownEntry const& a_roEntry);
    unsigned int AddEntry(int a_iValue, qSDropDownValuesUiHandlerEntry const& a_roEntry);
    unsigned int AddEntries(qCTBuffer<qSUiDropDownEntry> const& a_roEntries);   // the first's index
    void ClearEntries();                                   // the title stays
    void SortItemsByLabel();                               // the selected value stays selected
    unsigned int GetEntryCount() const { return m_vEntries.GetLength(); }
    qSUiDropDownEntry const& GetEntry(unsigned int a_uIndex) const { return m_vEntries[a_uIndex]; }

    void SetSelectedIndex(unsigned int a_uIndex);          // past the end: ignored
    void SetSelectedValue(int a_iValue);                   // the first with that value
    void SetSelectedLabel(qCTStr<char> const& a_rsLabel);
    void ClearSelectedValue();
    unsigned int GetSelectedIndex() const { return m_uSelected; }
    bool ContainsLabel(qCTStr<char> const& a_rsLabel) const { return FindLabelIndex(a_rsLabel) != c_uNotFound; }
    unsigned int FindLabelIndex(qCTStr<char> const& a_rsLabel) const;
    void SetAllowFreeEdition(bool a_bAllow);

    void DropDown();
    void OnOptionPressed(qCUIMenuEvent& a_roEvent);
    void OnMenuClosed(qCUIEvent& a_roEvent);
    void OnEmbedEditValueChanged(qCUIValueEvent& a_roEvent);
    void OnEmbedEditPaint(qCUIPaintEvent& a_roEvent);

    unsigned int m_uSelected = c_uNoSelection;
    bool m_bDropped = false;
    qCTVector<qSUiDropDownEntry> m_vEntries;
    qCTResourcePtr<qCTexture> m_pArrowIcon;
    qCTCall1<qCUIEvent&> m_OnBeforeDrop;
    bool m_bAllowFreeEdition = false;
    qCUIEdit* m_pEdit = nullptr;

private:
    void _EntriesChanged() { ++m_uEntriesGeneration; }

    // Menu item tags are entry indices: a menu opened before the entries
    // changed names entries that may no longer exist.
    unsigned int m_uEntriesGeneration = 0;
    unsigned int m_uDropGeneration = 0;
    // The open menu was opened from the embedded edit: it closes unheard
    // when the edit goes, so the list clears its dropped state itself.
    bool m_bDroppedFromEdit = false;
};
