// Descriptions edited in place: children made, deleted, moved to another
// parent or along their siblings, and the values an editor changes, each
// followed by a relayout from the first desktop when the tree is built.
#include "Common/Serialization/qSerializer.h"
#include "Common/Ui/q2dElementDesc.h"
#include "Common/Ui/qUIWindowMgr.h"

// Edits a description tree while keeping both directions of its links, m_vpChildren and m_pParent,
// in step. A refused edit returns without changing the tree. The setters store their value first
// and relayout only when this element has a window. That relayout starts from the rectangle of
// desktop 0 and covers this element and those below it, while its parent stays as it is.
qC2dElementDesc* qC2dElementDesc::NewChild(qIMetaClass const& a_roClass)
{
    if (!a_roClass.IsKindOf(*qCTRegisterClass<qC2dElementDesc>::MetaClass()))
        return nullptr;
    qC2dElementDesc* const pChild = static_cast<qC2dElementDesc*>(qISerializer::_CreateTableObject(&a_roClass));
    if (!pChild)
        return nullptr;
    pChild->m_pParent = this;
    pChild->OnGameRegister();
    m_vpChildren.AddParam(pChild);
    return pChild;
}

void qC2dElementDesc::DeleteChild(qC2dElementDesc& a_roChild)
{
    // Removal comes first and doubles as the ownership test: an element that is not a child here
    // is neither unregistered nor destroyed.
    if (!m_vpChildren.FindAndRemove(&a_roChild))
        return;
    a_roChild.OnGameUnregister();
    a_roChild.m_pParent = nullptr;
    // The windows and the element class go while the description still holds their pointers; the
    // description itself is destroyed last.
    a_roChild.Destroy(false);
    qISerializer::_DestroyObject(&a_roChild);
}

bool qC2dElementDesc::CanReparentChild(qC2dElementDesc const& a_roChild) const
{
    return a_roChild.m_pParent && !_IsSelfOrAncestor(a_roChild);
}

void qC2dElementDesc::ReparentChild(qC2dElementDesc& a_roChild)
{
    // Moving this one or an ancestor below itself would close a loop.
    if (!CanReparentChild(a_roChild))
        return;
    a_roChild.m_pParent->m_vpChildren.FindAndRemove(&a_roChild);
    m_vpChildren.AddParam(&a_roChild);
    a_roChild.m_pParent = this;
}

// a_rbBefore is written only when the result is true; after a refusal it keeps the caller's value.
bool qC2dElementDesc::CanDragMove(qC2dElementDesc const& a_roOther, bool& a_rbBefore) const
{
    if (&a_roOther == this || !m_pParent || a_roOther.m_pParent != m_pParent)
        return false;
    qCTVector<qC2dElementDesc*> const& rSiblings = m_pParent->m_vpChildren;
    unsigned int uThis = 0, uOther = 0;
    a_rbBefore = rSiblings.Find(const_cast<qC2dElementDesc*>(this), &uThis) &&
                 rSiblings.Find(const_cast<qC2dElementDesc*>(&a_roOther), &uOther) && uThis < uOther;
    return true;
}

void qC2dElementDesc::DragMove(qC2dElementDesc& a_roOther)
{
    if (m_pParent)
        m_pParent->DragMoveChild(a_roOther, *this);
}

void qC2dElementDesc::DragMoveChild(qC2dElementDesc& a_roMoved, qC2dElementDesc const& a_roTarget)
{
    unsigned int uTarget = 0, uMoved = 0;
    if (!m_vpChildren.Find(const_cast<qC2dElementDesc*>(&a_roTarget), &uTarget) ||
        !m_vpChildren.Find(&a_roMoved, &uMoved))
        return;
    // uTarget was found before this removal and is used unchanged. From "a b c d", moving d onto b
    // (3 to 1) gives "a d b c", just before the target. Moving a onto c (0 to 2) gives "b c a d",
    // just after it, because c has shifted down.
    m_vpChildren.Remove(uMoved);
    *m_vpChildren.Insert(uTarget) = &a_roMoved;
}

void qC2dElementDesc::SetGameOwner(qIGoPtrOwner* a_pOwner)
{
    m_pGameOwner = a_pOwner;
    for (unsigned int u = 0; u < m_vpChildren.GetLength(); ++u)
        m_vpChildren[u]->SetGameOwner(a_pOwner);
}

void qC2dElementDesc::_RelayoutFromDesktop()
{
    qCUIWindowMgr* const pMgr = qCUIWindowMgr::Get();
    // Without a window manager or a first desktop there is no root rectangle, and the windows keep
    // their places.
    qCUIDesktop* const pDesktop = pMgr ? pMgr->GetDesktop(0) : nullptr;
    if (pDesktop)
        UpdateWindowsRectRec(pDesktop->m_Rect);
}

void qC2dElementDesc::Update(qSTime const&)
{
    // Runs at each call, whatever the time passed in; elements without a window are skipped by
    // UpdateWindowsRect.
    _RelayoutFromDesktop();
}

void qC2dElementDesc::Ui_OnModified()
{
    _RelayoutWhenBuilt();
}

void qC2dElementDesc::_RelayoutWhenBuilt()
{
    if (m_pWindow)
        _RelayoutFromDesktop();
}

void qC2dElementDesc::SetRotation(float a_f)
{
    m_fRotation = a_f;
    _RelayoutWhenBuilt();
}

void qC2dElementDesc::SetPosX(float a_f)
{
    m_oPos.SetPosX(a_f);
    _RelayoutWhenBuilt();
}

void qC2dElementDesc::SetPosY(float a_f)
{
    m_oPos.SetPosY(a_f);
    _RelayoutWhenBuilt();
}

void qC2dElementDesc::SetSizeX(float a_f)
{
    m_fSizeX = a_f;
    _RelayoutWhenBuilt();
}

void qC2dElementDesc::SetSizeY(float a_f)
{
    m_fSizeY = a_f;
    _RelayoutWhenBuilt();
}

void qC2dElementDesc::SetPivotX(float a_f)
{
    m_oPivot.SetPosX(a_f);
    _RelayoutWhenBuilt();
}

void qC2dElementDesc::SetPivotY(float a_f)
{
    m_oPivot.SetPosY(a_f);
    _RelayoutWhenBuilt();
}
