// Navigables and their zone: links, frames, the current navigable and the
// descriptors that build them from a UI level.
#include "Common/Game/qUINavigable.h"

#include "Common/Game/qUIGameButton.h"

// Keeps a menu's selection moving by keys, pad or mouse. Descriptors create the windows and hand
// over neighbour names, registration puts a navigable in its zone's list, and InitNavigables turns
// the names into links, binds the mouse handlers and selects the first current one. Any grid setup
// belongs before InitNavigables, since names resolved there overwrite grid links. After that both
// Navigate calls and mouse events end in _SetCurrent, the gate that swaps the selection and
// reports it. The pointers between zone and navigables are weak, so unregistering and both
// destructors must clear them.
qIMPLEMENT_CLASS(qCUINavigable);
qIMPLEMENT_CLASS(qCUINavigableZone);
qIMPLEMENT_CLASS(qCUINavigableDesc);
qIMPLEMENT_CLASS(qCUINavigableZoneDesc);

namespace qUINavigableLinks
{
// Checks the metaclass before the static_cast, so a plain navigable gives null; callers use that
// null to skip the button-only steps.
qCUIGameButton* AsButton(qCUINavigable& a_ro)
{
    return a_ro.GetMetaClass()->IsKindOf(*qCTRegisterClass<qCUIGameButton>::MetaClass())
               ? static_cast<qCUIGameButton*>(&a_ro)
               : nullptr;
}

// Follows one link kind from a_pStart. A chain that loops through skipped
// navigables is caught by a second walker moving at half speed (no memory
// taken): when the fast one meets it, the chain has come back on itself.
template <bool bSkipDisabled>
qCUINavigable* Follow(qCUINavigable* a_pStart, qCUINavigable* qCUINavigable::*a_pmLink)
{
    // Example: b, c and d link in a ring, all skipped, starting at b. The fast walker goes c, d,
    // b, c, d while the slow one moves to c on step 2 and d on step 4, so they meet at d on step 5
    // and the answer is null.
    qCUINavigable* pSlow = a_pStart;
    unsigned int uSteps = 0;
    for (qCUINavigable* p = a_pStart; p;)
    {
        if (p->IsVisible() && (!bSkipDisabled || p->IsNavEnabled()))
            return p;
        p = p->*a_pmLink;
        // The slow walker only treads links the fast one has already followed, so it cannot be
        // null here.
        if ((++uSteps & 1u) == 0)
            pSlow = pSlow->*a_pmLink;
        if (p && p == pSlow)
            return nullptr;
    }
    return nullptr;
}
} // namespace qUINavigableLinks

// ---------------------------------------------------------------- qCUINavigable

qCUINavigable::~qCUINavigable()
{
    // Runs while the members are still alive, because unregistering writes into this object as
    // well as into the zone's list and the other navigables' links.
    if (m_pRegisteredIn)
        m_pRegisteredIn->UnregisterNavigable(*this);
}

// Stores names only. The links change when InitFromNavigableZone looks the names up, so names set
// later have no effect until it runs again.
void qCUINavigable::SetNeighbourNames(qCTStr<char> const& a_rsUp, qCTStr<char> const& a_rsDown,
                                      qCTStr<char> const& a_rsLeft, qCTStr<char> const& a_rsRight)
{
    m_sUpNeighbourName = a_rsUp;
    m_sDownNeighbourName = a_rsDown;
    m_sLeftNeighbourName = a_rsLeft;
    m_sRightNeighbourName = a_rsRight;
}

void qCUINavigable::CopyNeighboursNamesFrom(qCUINavigable const& a_roOther)
{
    SetNeighbourNames(a_roOther.m_sUpNeighbourName, a_roOther.m_sDownNeighbourName, a_roOther.m_sLeftNeighbourName,
                      a_roOther.m_sRightNeighbourName);
}

// Can be run again: it resolves the names afresh and puts the frames back to enabled and
// unselected. The zone therefore selects its current navigable only after this has run for each
// one.
void qCUINavigable::InitFromNavigableZone(qCUINavigableZone& a_roZone)
{
    m_pNavigableZone = &a_roZone;
    struct
    {
        qCTString<char> const* m_psName;
        qCUINavigable** m_ppLink;
    } const aLinks[4] = {{&m_sUpNeighbourName, &m_pUpNeighbour},
                         {&m_sDownNeighbourName, &m_pDownNeighbour},
                         {&m_sLeftNeighbourName, &m_pLeftNeighbour},
                         {&m_sRightNeighbourName, &m_pRightNeighbour}};
    // An empty name leaves its link alone, so links from SetupAsGrid survive; a name that is set
    // replaces the link, with null if nothing in the zone's tree carries it.
    for (auto const& r : aLinks)
        if (r.m_psName->GetLength())
            *r.m_ppLink = a_roZone.FindChildByIdentifierRecT<qCUINavigable>(*r.m_psName);
    // The frames are optional: a navigable without them still navigates, and each later use checks
    // for null.
    m_pEnabledFrame = FindChildByIdentifier("ENABLED_FRAME"_qs);
    m_pDisabledFrame = FindChildByIdentifier("DISABLED_FRAME"_qs);
    m_pSelectedFrame = FindChildByIdentifier("SELECTED_FRAME"_qs);
    if (m_pEnabledFrame)
        m_pEnabledFrame->_SetVisible(true, true);
    if (m_pDisabledFrame)
        m_pDisabledFrame->_SetVisible(false, true);
    if (m_pSelectedFrame)
        m_pSelectedFrame->_SetVisible(false, true);
}

// The walk starts at the linked neighbour, not at this navigable, so its own state does not
// matter.
qCUINavigable* qCUINavigable::GetUpNeighbour() const
{
    return qUINavigableLinks::Follow<true>(m_pUpNeighbour, &qCUINavigable::m_pUpNeighbour);
}

qCUINavigable* qCUINavigable::GetDownNeighbour() const
{
    return qUINavigableLinks::Follow<true>(m_pDownNeighbour, &qCUINavigable::m_pDownNeighbour);
}

qCUINavigable* qCUINavigable::GetLeftNeighbour() const
{
    return qUINavigableLinks::Follow<true>(m_pLeftNeighbour, &qCUINavigable::m_pLeftNeighbour);
}

// Passing false makes a visible but disabled neighbour a valid answer. _NavigateTo relies on this
// to play a button's refused sound instead of jumping over it.
qCUINavigable* qCUINavigable::GetRightNeighbour() const
{
    return qUINavigableLinks::Follow<false>(m_pRightNeighbour, &qCUINavigable::m_pRightNeighbour);
}

// Tests all four links, since the same navigable may be the neighbour in more than one direction.
void qCUINavigable::_ForgetNeighbour(qCUINavigable const& a_roGone)
{
    for (qCUINavigable** pp : {&m_pUpNeighbour, &m_pDownNeighbour, &m_pLeftNeighbour, &m_pRightNeighbour})
        if (*pp == &a_roGone)
            *pp = nullptr;
}

// The selected frame takes the place of the enabled one; the disabled frame is not touched.
void qCUINavigable::SetNavSelected(bool a_bSelected)
{
    if (m_pSelectedFrame)
        m_pSelectedFrame->_SetVisible(a_bSelected, false);
    if (m_pEnabledFrame)
        m_pEnabledFrame->_SetVisible(!a_bSelected, false);
}

// The zone is not told, so a current navigable stays current when disabled. An unchanged value
// returns early and leaves the frames as they are.
void qCUINavigable::SetNavEnabled(bool a_bEnabled)
{
    if (a_bEnabled == m_bNavEnabled)
        return;
    m_bNavEnabled = a_bEnabled;
    if (m_pEnabledFrame)
        m_pEnabledFrame->_SetVisible(a_bEnabled, false);
    if (m_pDisabledFrame)
        m_pDisabledFrame->_SetVisible(!a_bEnabled, false);
}

void qCUINavigable::OnMouseOver(qCInt2 const& a_roPos, qCUIMouseBtnStatus const& a_roStatus)
{
    // Read before the base handler runs, so that the enter call depends on the state before this
    // event.
    bool const bWasOver = HasFlag(c_uFlagMouseOver);
    qCUIWindow::OnMouseOver(a_roPos, a_roStatus);
    qCUIEvent oEvent(*this);
    oEvent.m_i2MousePos = a_roPos;
    oEvent.m_MouseBtnStatus = a_roStatus;
    // Enter is raised before click, and one event can raise both when the pointer arrives with the
    // left button pressed.
    if (!bWasOver && m_oOnNavMouseEnter)
        m_oOnNavMouseEnter(oEvent);
    if (a_roStatus.m_Left.m_bPressed && m_oOnNavClick)
        m_oOnNavClick(oEvent);
}

// ---------------------------------------------------------------- qCUINavigableZone

qCUINavigableZone::~qCUINavigableZone()
{
    // Uses _Release rather than UnregisterNavigable, which would remove entries from the list
    // being walked. A navigable destroyed later finds m_pRegisteredIn null and skips
    // unregistering.
    for (qCUINavigable* p : m_vpNavigables)
        _Release(*p);
}

// The navigable no longer points at this zone, nor calls its handlers.
void qCUINavigableZone::_Release(qCUINavigable& a_roNavigable)
{
    // Each pointer is tested on its own: InitFromNavigableZone may have been called with a
    // different zone from the one that registered the navigable.
    if (a_roNavigable.m_pRegisteredIn == this)
        a_roNavigable.m_pRegisteredIn = nullptr;
    if (a_roNavigable.m_pNavigableZone == this)
        a_roNavigable.m_pNavigableZone = nullptr;
    // Built again just to compare: only a handler equal to the zone's own is dropped, and one
    // bound by other code stays.
    qCTCall1<qCUIEvent&> const oHandler(this, &qCUINavigableZone::_OnNavEvent);
    if (a_roNavigable.m_oOnNavMouseEnter == oHandler)
        a_roNavigable.m_oOnNavMouseEnter = qCTCall1<qCUIEvent&>();
    if (a_roNavigable.m_oOnNavClick == oHandler)
        a_roNavigable.m_oOnNavClick = qCTCall1<qCUIEvent&>();
}

// Registered once, in one zone: its destructor leaves only the zone it knows.
void qCUINavigableZone::RegisterNavigable(qCUINavigable& a_roNavigable)
{
    if (a_roNavigable.m_pRegisteredIn == this && HasRegisterNavigable(a_roNavigable))
        return;
    // Leaving the old zone first also drops its handlers, its links to this navigable and its
    // current pointer if it points here.
    if (a_roNavigable.m_pRegisteredIn)
        a_roNavigable.m_pRegisteredIn->UnregisterNavigable(a_roNavigable);
    // List order matters: SetupAsGrid fills rows in this order and InitNavigables falls back to
    // entry 0. Handlers are not bound here, so one added after InitNavigables gets them at the
    // next call.
    m_vpNavigables.AddParam(&a_roNavigable);
    a_roNavigable.m_pRegisteredIn = this;
}

// Does nothing for a navigable that is not in the list, so another zone's registration is never
// disturbed.
void qCUINavigableZone::UnregisterNavigable(qCUINavigable& a_roNavigable)
{
    if (!m_vpNavigables.FindAndRemove(&a_roNavigable))
        return;
    _Release(a_roNavigable);
    // No replacement is chosen and no change is reported; the Navigate calls do nothing until
    // _SetCurrent or InitNavigables sets a new current.
    if (m_pCurrent == &a_roNavigable)
        m_pCurrent = nullptr;
    for (qCUINavigable* p : m_vpNavigables)
        p->_ForgetNeighbour(a_roNavigable);
}

bool qCUINavigableZone::HasRegisterNavigable(qCUINavigable const& a_roNavigable) const
{
    for (qCUINavigable const* p : m_vpNavigables)
        if (p == &a_roNavigable)
            return true;
    return false;
}

// Fills row by row without wrapping. With 5 entries in 2 columns, entry 3 is row 1, column 1: its
// left is 2 and its up is 1, while down and right stay null.
void qCUINavigableZone::SetupAsGrid(unsigned int a_uColumns)
{
    unsigned int const uColumns = a_uColumns ? a_uColumns : 1;
    // The loop below never writes the links at the grid's edges, so those of an earlier layout
    // would survive without this.
    for (qCUINavigable* p : m_vpNavigables)
        p->_ClearLinks();
    unsigned int uColumn = 0, uRow = 0;
    for (unsigned int i = 0; i < m_vpNavigables.GetLength(); ++i)
    {
        qCUINavigable& r = *m_vpNavigables[i];
        if (uColumn != 0)
        {
            r.m_pLeftNeighbour = m_vpNavigables[i - 1];
            m_vpNavigables[i - 1]->m_pRightNeighbour = &r;
        }
        // From the second row on, i is at least uColumns, so the unsigned subtraction cannot wrap.
        if (uRow != 0)
        {
            r.m_pUpNeighbour = m_vpNavigables[i - uColumns];
            m_vpNavigables[i - uColumns]->m_pDownNeighbour = &r;
        }
        if (++uColumn == uColumns)
        {
            uColumn = 0;
            ++uRow;
        }
    }
}

// Makes the zone usable once its navigables are registered. In press-on-select mode a click
// selects; otherwise the mouse entering is enough.
void qCUINavigableZone::InitNavigables(bool a_bPressOnSelect, qCUINavigable* a_pFirst)
{
    // Set before anything is selected, because _Select reads it to decide whether to press the
    // button.
    m_bPressOnSelect = a_bPressOnSelect;
    for (qCUINavigable* p : m_vpNavigables)
    {
        p->InitFromNavigableZone(*this);
        if (a_bPressOnSelect)
        {
            if (qCUIGameButton* const pButton = qUINavigableLinks::AsButton(*p))
                pButton->m_eMode = qSUIGameButtonMode::Select;
            p->m_oOnNavClick = qCTCall1<qCUIEvent&>(this, &qCUINavigableZone::_OnNavEvent);
        }
        else
            p->m_oOnNavMouseEnter = qCTCall1<qCUIEvent&>(this, &qCUINavigableZone::_OnNavEvent);
    }
    // Entry 0 is read below, so an empty zone stops here with m_pCurrent unchanged.
    if (m_vpNavigables.GetLength() == 0)
        return;
    // One not registered here could go without the zone knowing.
    m_pCurrent = a_pFirst && HasRegisterNavigable(*a_pFirst) ? a_pFirst : m_vpNavigables[0];
    // Goes straight to _Select rather than through _SetCurrent, so the initial selection does not
    // raise m_oOnSelectionChanged.
    _Select(*m_pCurrent, true);
}

void qCUINavigableZone::_OnNavEvent(qCUIEvent& a_roEvent)
{
    qCUIWindow* const p = a_roEvent.m_pWindow;
    // The event carries a plain window, so its class is checked before the cast; _SetCurrent then
    // decides whether the selection may move.
    if (p && p->GetMetaClass()->IsKindOf(*qCTRegisterClass<qCUINavigable>::MetaClass()))
        _SetCurrent(*static_cast<qCUINavigable*>(p));
}

void qCUINavigableZone::_Select(qCUINavigable& a_roNavigable, bool a_bSelected)
{
    a_roNavigable.SetNavSelected(a_bSelected);
    if (!m_bPressOnSelect)
        return;
    if (qCUIGameButton* const pButton = qUINavigableLinks::AsButton(a_roNavigable))
        a_bSelected ? pButton->ManualPress() : pButton->ManualDeactivate();
}

// The registration test comes last because it searches the list. Repeated mouse events on the
// current navigable end at the first test.
bool qCUINavigableZone::_SetCurrent(qCUINavigable& a_roNavigable)
{
    if (m_pCurrent == &a_roNavigable || !a_roNavigable.IsNavEnabled() || !HasRegisterNavigable(a_roNavigable))
        return false;
    if (m_pCurrent)
        _Select(*m_pCurrent, false);
    // Stored before the callback, so a handler that asks GetCurrent gets the new navigable.
    m_pCurrent = &a_roNavigable;
    _Select(a_roNavigable, true);
    if (m_oOnSelectionChanged)
        m_oOnSelectionChanged(a_roNavigable);
    return true;
}

// A disabled target leaves the selection alone. Only NavigateRight can bring one here, since the
// other three getters pass over disabled navigables.
void qCUINavigableZone::_NavigateTo(qCUINavigable* a_pTarget)
{
    if (!a_pTarget)
        return;
    if (a_pTarget->IsNavEnabled())
        _SetCurrent(*a_pTarget);
    else if (qCUIGameButton* const pButton = qUINavigableLinks::AsButton(*a_pTarget))
        pButton->PlayRefusedSound();
}

void qCUINavigableZone::NavigateUp()
{
    if (m_pCurrent)
        _NavigateTo(m_pCurrent->GetUpNeighbour());
}

void qCUINavigableZone::NavigateDown()
{
    if (m_pCurrent)
        _NavigateTo(m_pCurrent->GetDownNeighbour());
}

void qCUINavigableZone::NavigateLeft()
{
    if (m_pCurrent)
        _NavigateTo(m_pCurrent->GetLeftNeighbour());
}

void qCUINavigableZone::NavigateRight()
{
    if (m_pCurrent)
        _NavigateTo(m_pCurrent->GetRightNeighbour());
}

// ---------------------------------------------------------------- descriptors

void qCUINavigableDesc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Ui Navigable"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
}

bool qCUINavigableDesc::Serialize(qISerializer& a_roSerializer)
{
    qISerializer& s = a_roSerializer;
    // The order is the stored format: base element, then up, down, left, right. Reordering these
    // would swap names in existing data; the first failure skips the rest.
    return qC2dElementDesc::Serialize(s) && s.Serialize(m_sUpNeighbourName, nullptr) &&
           s.Serialize(m_sDownNeighbourName, nullptr) && s.Serialize(m_sLeftNeighbourName, nullptr) &&
           s.Serialize(m_sRightNeighbourName, nullptr);
}

// Lets data stored under qCUISelectableDesc load as this class; any other change goes to the base.
bool qCUINavigableDesc::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    return a_roInfo.HandleClassNameChange("qCUISelectableDesc"_qs, "qCUINavigableDesc"_qs) ||
           qC2dElementDesc::OnLoadingChangedClassHierarchy(a_roInfo);
}

void qCUINavigableDesc::ClearNeighbourNames()
{
    m_sUpNeighbourName.Clear();
    m_sDownNeighbourName.Clear();
    m_sLeftNeighbourName.Clear();
    m_sRightNeighbourName.Clear();
}

void qCUINavigableDesc::_GiveNamesTo(qCUINavigable& a_roNavigable) const
{
    a_roNavigable.SetNeighbourNames(m_sUpNeighbourName, m_sDownNeighbourName, m_sLeftNeighbourName,
                                    m_sRightNeighbourName);
    // Only the direct parent counts: a navigable nested deeper in a zone keeps its names but is
    // not registered by this.
    if (a_roNavigable.m_pParent &&
        a_roNavigable.m_pParent->GetMetaClass()->IsKindOf(*qCTRegisterClass<qCUINavigableZone>::MetaClass()))
        static_cast<qCUINavigableZone*>(a_roNavigable.m_pParent)->RegisterNavigable(a_roNavigable);
}

qCUIWindow* qCUINavigableDesc::Create2dElement(qCUIWindow& a_roParent)
{
    qCUINavigable* const p = new qCUINavigable;
    // Must come before _GiveNamesTo, which reads m_pParent to find the zone. The names stay
    // unresolved for now, as a sibling they refer to may not have been created yet.
    a_roParent.AddChild(*p);
    _GiveNamesTo(*p);
    return p;
}

void qCUINavigableZoneDesc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Ui NavigableZone"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
}

// Attaches an empty zone; selection and handlers wait for a call to InitNavigables.
qCUIWindow* qCUINavigableZoneDesc::Create2dElement(qCUIWindow& a_roParent)
{
    qCUINavigableZone* const p = new qCUINavigableZone;
    a_roParent.AddChild(*p);
    return p;
}

// Appends without clearing a_rvpOut and looks at direct children only, skipping null entries;
// classes derived from qCUINavigableDesc count too.
void qCUINavigableZoneDesc::GetNavigableChildren(qCTVector<qCUINavigableDesc*>& a_rvpOut) const
{
    for (qC2dElementDesc* p : m_vpChildren)
        if (p && p->GetMetaClass()->IsKindOf(*qCTRegisterClass<qCUINavigableDesc>::MetaClass()))
            a_rvpOut.AddParam(static_cast<qCUINavigableDesc*>(p));
}

// The descriptor counterpart of SetupAsGrid: same layout, but written as names. For a, b, c in 2
// columns, a gets b on its right and c below, and c gets a above.
void qCUINavigableZoneDesc::_AutoSetupAsGrid(qCTVector<qCUINavigableDesc*> const& a_rvpList, unsigned int a_uColumns)
{
    unsigned int const uColumns = a_uColumns ? a_uColumns : 1;
    // Edge names are not written below, so old ones must go first or InitFromNavigableZone would
    // turn them into links.
    for (qCUINavigableDesc* p : a_rvpList)
        p->ClearNeighbourNames();
    unsigned int uColumn = 0, uRow = 0;
    for (unsigned int i = 0; i < a_rvpList.GetLength(); ++i)
    {
        qCUINavigableDesc& r = *a_rvpList[i];
        if (uColumn != 0)
        {
            r.m_sLeftNeighbourName = a_rvpList[i - 1]->m_sName;
            a_rvpList[i - 1]->m_sRightNeighbourName = r.m_sName;
        }
        if (uRow != 0)
        {
            r.m_sUpNeighbourName = a_rvpList[i - uColumns]->m_sName;
            a_rvpList[i - uColumns]->m_sDownNeighbourName = r.m_sName;
        }
        if (++uColumn == uColumns)
        {
            uColumn = 0;
            ++uRow;
        }
    }
}
