// Descriptions turned into windows: building, laying out, detaching an
// instance, destroying, and the element-class objects tied to the windows.
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Ui/q2dElementAnim.h"
#include "Common/Ui/q2dElementDesc.h"
#include "Common/Ui/qUIDeferredRenderWindow.h"
#include "Common/Ui/qUILayouter.h"
#include "Common/Ui/qUIWindowMgr.h"
#include "Common/Ui/qUIWindow.h"

#include <algorithm>

// Turns a tree of descriptions into a matching tree of windows, parents first, and ties a node to
// its window through m_pWindow. Build leaves the windows unplaced; UpdateWindowsRectRec has to
// follow with the root rectangle to give them positions and sizes. Destroy takes the windows and
// element-class objects down again, while BuildInstance hands both to the caller's window and
// leaves the descriptions unbuilt, ready for another build.
qIMPLEMENT_CLASS(qI2dElementClass);

qI2dElementClass::~qI2dElementClass() = default;

// Build calls this for the window alone. An override must return a non-null window already added
// under a_roParent, because Build uses the result at once.
qCUIWindow* qC2dElementDesc::Create2dElement(qCUIWindow& a_roParent)
{
    qCUIWindow* const pWindow = a_roParent.AddLayoutWindow(qIUILayouter::Null);
    pWindow->m_fAngle = m_fRotation;
    // A plain layout node neither clips nor takes the mouse.
    pWindow->SetFlag(qCUIWindow::c_uFlagClip, false);
    pWindow->SetFlag(qCUIWindow::c_uFlagReceiveMouse, false);
    pWindow->SetFlag(qCUIWindow::c_uFlagFocusOnClick, false);
    return pWindow;
}

void qC2dElementDesc::Build(qCUIWindow& a_roParent)
{
    qCUIWindow* const pWindow = Create2dElement(a_roParent);
    pWindow->SetAutoWidth(false);
    pWindow->SetAutoHeight(false);
    // Set before the children and the element class are handled, because Attach receives this
    // description and may look at its window.
    m_pWindow = pWindow;
    pWindow->SetIdentifier(m_sName);
    pWindow->_SetVisible(m_bVisible, true);
    pWindow->SetFlag(qCUIWindow::c_uFlagClip, m_bClipChildren);
    pWindow->m_fFadeDuration = m_fShowHideTime;
    // The target is looked up by identifier in the desktop's tree, so it has to stand there before
    // this node is built.
    if (m_sDeferredRenderWindow.GetLength() != 0 && a_roParent.m_pDesktop)
        pWindow->_SetDeferredRenderWindow(
            a_roParent.m_pDesktop->FindChildByIdentifierRecT<qCUIDeferredRenderWindow>(m_sDeferredRenderWindow));
    // Children are built before the element class is made, so that Attach finds their windows in
    // place.
    for (unsigned int u = 0; u < m_vpChildren.GetLength(); ++u)
        m_vpChildren[u]->Build(*pWindow);
    if (m_uElementClassId != 0)
    {
        // Only a constructible element class is made: another class of that
        // id, or an abstract one, makes nothing.
        qIMetaClass const* const pClass = qCMetaClassLister::GrabInstance().TryFindMetaClass(m_uElementClassId);
        if (pClass && pClass->IsKindOf(*qCTRegisterClass<qI2dElementClass>::MetaClass()))
        {
            // An object left from an earlier build goes first, together with the calls it set. If
            // Attach then refuses the new one, the window stays built without a class object.
            _DestroyElementClass();
            m_pElementClass = static_cast<qI2dElementClass*>(qISerializer::_CreateTableObject(pClass));
            if (m_pElementClass && !m_pElementClass->Attach(*this))
                _DestroyElementClass();
        }
    }
    if (m_sShowHideAnim.GetLength() != 0)
    {
        qC2dElementAnimMgr* const pMgr = GetAnimManager();
        pWindow->_SetShowAnim(pMgr ? pMgr->FindAnim(m_sShowHideAnim) : nullptr);
    }
}

qCUIWindow* qC2dElementDesc::BuildInstance(qCUIWindow& a_roParent, qCIntRect const& a_roRoot)
{
    Build(a_roParent);
    // The layout must come before DetachWindowsRec, since UpdateWindowsRect does nothing once
    // m_pWindow is null.
    UpdateWindowsRectRec(a_roRoot);
    qCUIWindow* const pWindow = m_pWindow;
    // The element classes act on the instance's windows: they go with them.
    _GiveElementClassesRec(*pWindow);
    DetachWindowsRec();
    return pWindow;
}

void qC2dElementDesc::_GiveElementClassesRec(qCUIWindow& a_roOwner)
{
    if (m_pElementClass)
    {
        // The calls it set would outlive it here and win over the next
        // build's own (the first call set stays).
        _ReleaseCallsRec(dynamic_cast<void const*>(m_pElementClass));
        // Objects from the whole subtree go to the one root window, whichever node made them, and
        // live as long as it does.
        a_roOwner.m_vpOwnedObjects.AddParam(m_pElementClass);
        m_pElementClass = nullptr;
    }
    for (unsigned int u = 0; u < m_vpChildren.GetLength(); ++u)
        m_vpChildren[u]->_GiveElementClassesRec(a_roOwner);
}

void qC2dElementDesc::DetachWindowsRec()
{
    m_pWindow = nullptr;
    for (unsigned int u = 0; u < m_vpChildren.GetLength(); ++u)
        m_vpChildren[u]->DetachWindowsRec();
}

void qC2dElementDesc::Destroy(bool a_bDelayed)
{
    // Children go first, so that no child is left pointing at a window already torn down with its
    // parent.
    for (unsigned int u = 0; u < m_vpChildren.GetLength(); ++u)
        m_vpChildren[u]->Destroy(a_bDelayed);
    _DestroyElementClass();
    if (qCUIWindow* const pWindow = m_pWindow)
    {
        m_pWindow = nullptr;
        if (a_bDelayed)
            pWindow->DestroyAndDelayDelete();
        else
            pWindow->DestroyAndDelete();
    }
}

void qC2dElementDesc::_DestroyElementClass()
{
    qI2dElementClass* const p = m_pElementClass;
    if (!p)
        return;
    m_pElementClass = nullptr;
    // The cast to void gives the address of the complete object, which is what the stored calls
    // are compared with. It reads the object's type, so it must run before the destruction.
    _ReleaseCallsRec(dynamic_cast<void const*>(p));
    qISerializer::_DestroyObject(p);
}

void qC2dElementDesc::_ReleaseCallsRec(void const* a_pObject)
{
    if (m_oCall.m_pObject == a_pObject)
        m_oCall = qCTCall1<qC2dElementEvent&, void>();
    for (unsigned int u = 0; u < m_vpChildren.GetLength(); ++u)
        m_vpChildren[u]->_ReleaseCallsRec(a_pObject);
}

void qC2dElementDesc::UpdateWindowsRect(qCIntRect const& a_roRoot)
{
    if (!m_pWindow)
        return;
    qCUIWindow& roWindow = *m_pWindow;
    qCIntRect const oParent = roWindow.m_pParent ? roWindow.m_pParent->m_Rect : a_roRoot;
    // Starts from the window's size, which both factors 0 keep.
    qCIntRect oLocal = roWindow.m_Rect;
    ComputeLocalRect(a_roRoot, oParent, oLocal);
    // The layouters add positions, sizes and their moves as ints: a window is
    // held where those sums cannot overflow, whatever the stored factors.
    auto const Held = [](int a_i) { return std::clamp(a_i, -268435456, 268435456); };
    roWindow._SetPosition(qCInt2(Held(oLocal.m_i2TopLeft.m_iX), Held(oLocal.m_i2TopLeft.m_iY)));
    roWindow.SetSize(Held(oLocal.m_i2Size.m_iX), Held(oLocal.m_i2Size.m_iY), true);
    roWindow.m_fAngle = m_fRotation;
}

void qC2dElementDesc::UpdateWindowsRectRec(qCIntRect const& a_roRoot)
{
    // Top down, because a child is placed inside its parent window's new rectangle. The element
    // class is told last, when the subtree is in place.
    UpdateWindowsRect(a_roRoot);
    for (unsigned int u = 0; u < m_vpChildren.GetLength(); ++u)
        m_vpChildren[u]->UpdateWindowsRectRec(a_roRoot);
    if (m_pElementClass)
        m_pElementClass->OnWindowReplaced();
}

// The copy takes the original's index and pushes the original back by one: duplicating index 2
// leaves the copy at 2 and the original at 3.
qC2dElementDesc* qC2dElementDesc::DuplicateChild(qC2dElementDesc& a_roChild)
{
    unsigned int uIndex = 0;
    if (!m_vpChildren.Find(&a_roChild, &uIndex))
        return nullptr;
    qISerializable* pCopy = nullptr;
    if (!qISerializable::CloneObject(a_roChild, pCopy))
        return nullptr;
    qC2dElementDesc* const pClone = dynamic_cast<qC2dElementDesc*>(pCopy);
    if (!pClone)
    {
        qISerializer::_DestroyObject(pCopy);
        return nullptr;
    }
    *m_vpChildren.Insert(uIndex) = pClone;
    pClone->m_pParent = this;
    pClone->OnGameRegister();
    return pClone;
}

void qC2dElementDesc::OnGameRegister()
{
    for (unsigned int u = 0; u < m_vpChildren.GetLength(); ++u)
        m_vpChildren[u]->OnGameRegister();
    m_bRegistered = true;
}

void qC2dElementDesc::OnGameUnregister()
{
    m_bRegistered = false;
    for (unsigned int u = 0; u < m_vpChildren.GetLength(); ++u)
        m_vpChildren[u]->OnGameUnregister();
}
