// Menus moved by keys, pad and mouse alike: a navigable zone keeps one of its
// registered navigables current and moves it along their up, down, left and
// right links. Links and the zone pointer are weak: each side clears the other
// when it is destroyed, so nothing is left pointing at freed windows.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qString.h"
#include "Common/Ui/q2dElementDesc.h"
#include "Common/Ui/qUIWindow.h"

class qCUINavigableZone;

class qCUINavigable : public qCUIWindow
{
    qDECLARE_CLASS(qCUINavigable, qCUIWindow, 256136032)

public:
    qCUINavigable() = default;
    ~qCUINavigable() override;                             // leaves its zone; the zone's links to it cleared
    unsigned int GetClassId() const override { return c_uClassId; }
    void OnMouseOver(qCInt2 const& a_roPos, qCUIMouseBtnStatus const& a_roStatus) override;
    virtual void SetNavSelected(bool a_bSelected);
    virtual void SetNavEnabled(bool a_bEnabled);

    void SetNeighbourNames(qCTStr<char> const& a_rsUp, qCTStr<char> const& a_rsDown, qCTStr<char> const& a_rsLeft,
                           qCTStr<char> const& a_rsRight);
    void SetUpNeighbourName(qCTStr<char> const& a_rs) { m_sUpNeighbourName = a_rs; }
    void SetDownNeighbourName(qCTStr<char> const& a_rs) { m_sDownNeighbourName = a_rs; }
    void SetLeftNeighbourName(qCTStr<char> const& a_rs) { m_sLeftNeighbourName = a_rs; }
    void SetRightNeighbourName(qCTStr<char> const& a_rs) { m_sRightNeighbourName = a_rs; }
    void CopyNeighboursNamesFrom(qCUINavigable const& a_roOther);
    // Named links resolved in the zone's tree (an unknown name: null), frames found.
    void InitFromNavigableZone(qCUINavigableZone& a_roZone);
    // Past invisible and not nav-enabled ones; right skips only invisible
    // ones. A chain that comes back to one already passed answers null.
    qCUINavigable* GetUpNeighbour() const;
    qCUINavigable* GetDownNeighbour() const;
    qCUINavigable* GetLeftNeighbour() const;
    qCUINavigable* GetRightNeighbour() const;
    bool IsNavEnabled() const { return m_bNavEnabled; }
    void _ClearLinks() { m_pUpNeighbour = m_pDownNeighbour = m_pLeftNeighbour = m_pRightNeighbour = nullptr; }
    void _ForgetNeighbour(qCUINavigable const& a_roGone);

    bool m_bNavEnabled = true;
    qCUINavigableZone* m_pNavigableZone = nullptr;
    qCUINavigable* m_pUpNeighbour = nullptr;
    qCUINavigable* m_pDownNeighbour = nullptr;
    qCUINavigable* m_pLeftNeighbour = nullptr;
    qCUINavigable* m_pRightNeighbour = nullptr;
    qCUIWindow* m_pEnabledFrame = nullptr;
    qCUIWindow* m_pDisabledFrame = nullptr;
    qCUIWindow* m_pSelectedFrame = nullptr;
    qCTString<char> m_sUpNeighbourName, m_sDownNeighbourName, m_sLeftNeighbourName, m_sRightNeighbourName;
    qCTCall1<qCUIEvent&> m_oOnNavMouseEnter;
    qCTCall1<qCUIEvent&> m_oOnNavClick;
    // The zone that registered it (cleared by either side's destructor).
    qCUINavigableZone* m_pRegisteredIn = nullptr;
};

class qCUINavigableZone : public qCUIWindow
{
    qDECLARE_CLASS(qCUINavigableZone, qCUIWindow, 257004346)

public:
    qCUINavigableZone() = default;
    ~qCUINavigableZone() override;                         // those still registered forget the zone
    unsigned int GetClassId() const override { return c_uClassId; }
    void Draw(qCUiDrawer&) override {}

    void RegisterNavigable(qCUINavigable& a_roNavigable);
    void UnregisterNavigable(qCUINavigable& a_roNavigable);   // its links elsewhere and the current cleared
    bool HasRegisterNavigable(qCUINavigable const& a_roNavigable) const;
    void SetupAsGrid(unsigned int a_uColumns);             // 0 columns counts as 1
    void SetupAsVerticalList() { SetupAsGrid(1); }
    void SetupAsHorizontalList() { SetupAsGrid(m_vpNavigables.GetLength()); }
    void InitNavigables(bool a_bPressOnSelect, qCUINavigable* a_pFirst);   // a_pFirst not registered: the first one
    bool CanNavigateUp() const { return m_pCurrent && m_pCurrent->GetUpNeighbour(); }
    bool CanNavigateDown() const { return m_pCurrent && m_pCurrent->GetDownNeighbour(); }
    bool CanNavigateLeft() const { return m_pCurrent && m_pCurrent->GetLeftNeighbour(); }
    bool CanNavigateRight() const { return m_pCurrent && m_pCurrent->GetRightNeighbour(); }
    void NavigateUp();
    void NavigateDown();
    void NavigateLeft();
    void NavigateRight();
    // False: already current, not nav-enabled or not registered here.
    bool _SetCurrent(qCUINavigable& a_roNavigable);
    qCUINavigable* GetCurrent() const { return m_pCurrent; }

    qCUINavigable* m_pCurrent = nullptr;
    qCTVector<qCUINavigable*> m_vpNavigables;
    qCTCall1<qCUINavigable const&> m_oOnSelectionChanged;
    bool m_bPressOnSelect = false;

private:
    void _NavigateTo(qCUINavigable* a_pTarget);
    void _Select(qCUINavigable& a_roNavigable, bool a_bSelected);
    void _OnNavEvent(qCUIEvent& a_roEvent);
    void _Release(qCUINavigable& a_roNavigable);
};

class qCUINavigableDesc : public qC2dElementDesc
{
    qDECLARE_CLASS(qCUINavigableDesc, qC2dElementDesc, 256136835)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;  // the element, then up, down, left, right
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;
    qCUIWindow* Create2dElement(qCUIWindow& a_roParent) override;
    void ClearNeighbourNames();
    void _GiveNamesTo(qCUINavigable& a_roNavigable) const;

    qCTString<char> m_sUpNeighbourName, m_sDownNeighbourName, m_sLeftNeighbourName, m_sRightNeighbourName;
};

class qCUINavigableZoneDesc : public qC2dElementDesc
{
    qDECLARE_CLASS(qCUINavigableZoneDesc, qC2dElementDesc, 257004353)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    qCUIWindow* Create2dElement(qCUIWindow& a_roParent) override;
    void GetNavigableChildren(qCTVector<qCUINavigableDesc*>& a_rvpOut) const;
    static void _AutoSetupAsGrid(qCTVector<qCUINavigableDesc*> const& a_rvpList, unsigned int a_uColumns);
};
