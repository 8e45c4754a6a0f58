// The dock manager: the list of docks, the registered tool-window types, the
// lookups tools use, and saving and restoring the arrangement.
#include "Common/Kernel/qStream.h"
#include "Common/Reflection/qEditorAccess.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Render/qRenderWindow.h"
#include "Common/Render/qScreenDevice.h"
#include "Common/Serialization/qTextLoader.h"
#include "Common/Serialization/qTextSaver.h"
#include "Common/Ui/qUIDockTabWindow.h"
#include "Common/Ui/qUIWindowMgr.h"

// Keeps two lists, the docks in creation order and the registered types in registration order, and
// answers lookups by walking them from the front, so the first match wins. Docks enter and leave
// through their own constructor and destructor. Clearing the types moves the records to a retired
// list instead of freeing them, because windows cache pointers to them. SaveLayout copies docks,
// tabs and each tab's state text into plain records; RestoreLayout finds or makes each dock, makes
// or moves its tabs and then feeds them their state. Types must be registered before either runs,
// since only they give a tab a class name and allow it to be made again.
qCUIDockTabWindowMgr g_oDockMgr;

qCUIDockTabWindowMgr::qCUIDockTabWindowMgr() : qCTSingleton<qCUIDockTabWindowMgr>(this) {}

qCUIDockTabWindowMgr::~qCUIDockTabWindowMgr()
{
    m_vpDocks.Clear();
    // This moves the live records to the retired list, so the one loop below frees both kinds. It
    // has to come before that loop.
    ClearRegistrations();
    for (unsigned int u = 0; u < m_vpRetiredTypes.GetLength(); ++u)
        delete m_vpRetiredTypes[u];
    m_vpRetiredTypes.Clear();
}

void qCUIDockTabWindowMgr::RegisterWindowType(qCTStr<char> const& a_rsTypeId, qCTStr<char> const& a_rsHomeDockId,
                                              qIMetaClass const* a_pMetaClass, qCTStr<char> const& a_rsIconPath)
{
    // Each record is allocated on its own, so growth of the vector moves pointers and never a
    // record. Nothing checks for duplicates: a second record with the same id is stored, but
    // lookups stop at the first.
    qSWndTypeInfo* const pInfo = new qSWndTypeInfo();
    pInfo->m_sTypeId = a_rsTypeId;
    pInfo->m_sHomeDockId = a_rsHomeDockId;
    pInfo->m_pMetaClass = a_pMetaClass;
    if (a_rsIconPath.GetLength() != 0)
        pInfo->m_oIcon = qCTexture::RequestFromFilePath(a_rsIconPath, qCRscRequest::Default);
    m_oWndTypes.AddParam(pInfo);
}

void qCUIDockTabWindowMgr::ClearRegistrations()
{
    for (unsigned int u = 0; u < m_oWndTypes.GetLength(); ++u)
    {
        // The texture reference is given up now; only the record itself waits for the manager's
        // end.
        m_oWndTypes[u]->m_oIcon._Set(nullptr);
        m_vpRetiredTypes.AddParam(m_oWndTypes[u]);
    }
    m_oWndTypes.Clear();
}

qCUIDockTabWindowMgr::qSWndTypeInfo* qCUIDockTabWindowMgr::FindTypeFromWindow(qCUIWindow& a_roWindow) const
{
    // The cached pointer is only compared with the live records, not read through, so one left
    // from before a ClearRegistrations simply fails to match. A hit does not compare the
    // identifier.
    if (a_roWindow.m_pDockType)
        for (unsigned int u = 0; u < m_oWndTypes.GetLength(); ++u)
            if (m_oWndTypes[u] == a_roWindow.m_pDockType)
                return m_oWndTypes[u];
    // A stale cache is emptied first, so each failing path below leaves the window without a type.
    a_roWindow.m_pDockType = nullptr;
    // Without this test a window with no identifier would match a type registered with an empty
    // id.
    if (a_roWindow.m_sIdentifier.GetLength() == 0)
        return nullptr;
    for (unsigned int u = 0; u < m_oWndTypes.GetLength(); ++u)
        if (m_oWndTypes[u]->m_sTypeId == a_roWindow.m_sIdentifier)
        {
            a_roWindow.m_pDockType = m_oWndTypes[u];
            return m_oWndTypes[u];
        }
    return nullptr;
}

qCUIDockTabWindowMgr::qSWndTypeInfo* qCUIDockTabWindowMgr::FindTypeFromWindowClass(qIMetaClass const& a_roClass) const
{
    // Types registered with a null metaclass are passed over, since no class has a null address.
    for (unsigned int u = 0; u < m_oWndTypes.GetLength(); ++u)
        if (m_oWndTypes[u]->m_pMetaClass == &a_roClass)
            return m_oWndTypes[u];
    return nullptr;
}

qCUIDockTabWindow* qCUIDockTabWindowMgr::FindDockById(qCTStr<char> const& a_rsId) const
{
    for (unsigned int u = 0; u < m_vpDocks.GetLength(); ++u)
        if (m_vpDocks[u]->m_sIdentifier == a_rsId)
            return m_vpDocks[u];
    return nullptr;
}

qCUIWindow* qCUIDockTabWindowMgr::FindDockedWindow(qIMetaClass const& a_roClass) const
{
    // Only direct children are looked at. A dock lying inside a tab is still covered, because it
    // has its own entry in the list.
    for (unsigned int u = 0; u < m_vpDocks.GetLength(); ++u)
        for (qCUIWindow* p = m_vpDocks[u]->GetFirstChild(); p; p = p->GetNextSibling())
            if (p->GetMetaClass()->IsKindOf(a_roClass))
                return p;
    return nullptr;
}

// Appends to a_rvOut without clearing it, so results of several calls can be gathered in one
// vector.
void qCUIDockTabWindowMgr::FindAllDockedWindow(qIMetaClass const& a_roClass, qCTVector<qCUIWindow*>& a_rvOut) const
{
    for (unsigned int u = 0; u < m_vpDocks.GetLength(); ++u)
        for (qCUIWindow* p = m_vpDocks[u]->GetFirstChild(); p; p = p->GetNextSibling())
            if (p->GetMetaClass()->IsKindOf(a_roClass))
                a_rvOut.AddParam(p);
}

qCUIWindow* qCUIDockTabWindowMgr::FindDockedWindowById(qCTStr<char> const& a_rsId) const
{
    for (unsigned int u = 0; u < m_vpDocks.GetLength(); ++u)
        for (qCUIWindow* p = m_vpDocks[u]->GetFirstChild(); p; p = p->GetNextSibling())
            if (p->m_sIdentifier == a_rsId)
                return p;
    return nullptr;
}

// Finds the dock by the window's parent; a window that is not a tab of a dock is ignored. A tab
// already visible is not shown again, and only a dock with a render window of its own is brought
// to the front.
void qCUIDockTabWindowMgr::FocusDockedWindow(qCUIWindow& a_roWindow) const
{
    for (unsigned int u = 0; u < m_vpDocks.GetLength(); ++u)
    {
        qCUIDockTabWindow& roDock = *m_vpDocks[u];
        if (a_roWindow.m_pParent != &roDock)
            continue;
        if (!a_roWindow.IsVisible())
            roDock.HideAllBut(a_roWindow);
        if (roDock.m_pRenderWindow)
            roDock.m_pRenderWindow->BringToFront();
        return;
    }
}

bool qCUIDockTabWindowMgr::ConfirmAllTabClose() const
{
    // Stops at the first refusal, so the tabs after it are not asked.
    for (unsigned int u = 0; u < m_vpDocks.GetLength(); ++u)
        for (qCUIWindow* p = m_vpDocks[u]->GetFirstChild(); p; p = p->GetNextSibling())
            if (!m_vpDocks[u]->ConfirmTabClose(*p))
                return false;
    return true;
}

namespace qDockTabWindowMgr
{
qISaveRestoreAccess const* FindSaveRestore(qCSubject const& a_roSubject)
{
    return static_cast<qISaveRestoreAccess const*>(
        a_roSubject.FindApi(*qCTRegisterClass<qISaveRestoreAccess>::MetaClass(), true));
}

qCSubject MakeSubject(qCUIWindow& a_roWindow)
{
    // The pointer is typed with the window's own metaclass, not that of qCUIWindow, so an access
    // registered on a derived class can be found.
    return qCSubject(qCVariant(qCTypedPtr(&a_roWindow, a_roWindow.GetMetaClass())), nullptr, 0);
}
} // namespace qDockTabWindowMgr

void qCUIDockTabWindowMgr::SaveLayout(qCUiDockLayout& a_roLayout) const
{
    a_roLayout.m_oDocks.Clear();
    for (unsigned int u = 0; u < m_vpDocks.GetLength(); ++u)
    {
        qCUIDockTabWindow& roDock = *m_vpDocks[u];
        qCUiDockLayoutDock& roRecord = a_roLayout.m_oDocks.AddParam();
        roRecord.m_sId = roDock.m_sIdentifier;
        // Judged by the render window, not by the identifier or m_bFloating. Without one the
        // rectangle keeps its default.
        roRecord.m_bFloating = roDock.m_pRenderWindow != nullptr;
        if (roDock.m_pRenderWindow)
        {
            qCUInt2 const& u2Size = roDock.m_pRenderWindow->GetPixelSize();
            roRecord.m_oRect.m_i2TopLeft = roDock.m_pRenderWindow->GetOuterScreenPos();
            roRecord.m_oRect.m_i2Size = qCInt2(static_cast<int>(u2Size.m_uX), static_cast<int>(u2Size.m_uY));
        }
        for (qCUIWindow* p = roDock.GetFirstChild(); p; p = p->GetNextSibling())
        {
            qCUiDockLayoutTab& roTab = roRecord.m_oTabs.AddParam();
            qSWndTypeInfo const* const pType = FindTypeFromWindow(*p);
            // A tab without a registered class is saved by id alone, and can later be found but
            // not made again.
            if (pType && pType->m_pMetaClass)
                roTab.m_sClassName = pType->m_pMetaClass->GetName();
            roTab.m_sId = p->m_sIdentifier;
            qCSubject const oSubject = qDockTabWindowMgr::MakeSubject(*p);
            qISaveRestoreAccess const* const pAccess = qDockTabWindowMgr::FindSaveRestore(oSubject);
            if (!pAccess)
                continue;
            qCMemoryTextStream oStream;
            qCTextSaver oSaver;
            if (!oSaver.Open(oStream))
                continue;
            // A failed save leaves the state empty, which RestoreLayout takes as nothing to load.
            if (pAccess->SaveRestore(qCRecSubject(oSubject, nullptr, 0xFFFFFFFFu), oSaver))
                roTab.m_sState = oStream.m_sContent;
            oSaver.Close();
        }
    }
}

void qCUIDockTabWindowMgr::RestoreLayout(qCUiDockLayout const& a_roLayout, qCUIWindowMgr& a_roMgr)
{
    qCTVector<qCScreenDevice> vDisplays;
    qCScreenDevice::Enum(vDisplays, true);
    for (unsigned int uDock = 0; uDock < a_roLayout.m_oDocks.GetLength(); ++uDock)
    {
        qCUiDockLayoutDock const& roRecord = a_roLayout.m_oDocks[uDock];
        // A dock that exists is used where it stands; the saved rectangle counts only for one made
        // here. The record's m_bFloating is not consulted: an id naming no dock opens a floating
        // one.
        qCUIDockTabWindow* pDock = FindDockById(roRecord.m_sId);
        if (!pDock)
        {
            pDock = qCUIDockTabWindow::CreateFloatingDock(a_roMgr, qCUInt2(800, 600));
            if (!pDock)
                continue;
            // Takes the saved id in place of the generated one, so later lookups and a further
            // restore find this dock.
            if (roRecord.m_sId.GetLength() != 0)
                pDock->SetIdentifier(roRecord.m_sId);
            // A stored size that is not positive would become a huge unsigned one.
            qCInt2 const& i2Size = roRecord.m_oRect.m_i2Size;
            if (pDock->m_pRenderWindow && i2Size.m_iX > 0 && i2Size.m_iY > 0 &&
                qCScreenDevice::AnyContainsPixelRect(vDisplays, roRecord.m_oRect))
            {
                pDock->m_pRenderWindow->SetOuterScreenPos(roRecord.m_oRect.m_i2TopLeft);
                pDock->m_pRenderWindow->SetPixelSize(qCUInt2(static_cast<unsigned int>(roRecord.m_oRect.m_i2Size.m_iX),
                                                             static_cast<unsigned int>(roRecord.m_oRect.m_i2Size.m_iY)));
            }
        }
        for (unsigned int uTab = 0; uTab < roRecord.m_oTabs.GetLength(); ++uTab)
        {
            qCUiDockLayoutTab const& roTab = roRecord.m_oTabs[uTab];
            qCUIWindow* pWindow = nullptr;
            if (roTab.m_sClassName.GetLength() != 0)
            {
                qIMetaClass const* const pClass =
                    qCMetaClassLister::GrabInstance().FindMetaClassByName(roTab.m_sClassName.m_sz);
                // Only a registered type's class is made, and only a window class.
                if (pClass && FindTypeFromWindowClass(*pClass) &&
                    pClass->IsKindOf(*qCTRegisterClass<qCUIWindow>::MetaClass()))
                    pWindow = pClass->CreateObjectPtrT<qCUIWindow>();
                if (pWindow)
                {
                    // A class name makes a new window even when one with that id is already
                    // docked.
                    pWindow->SetIdentifier(roTab.m_sId);
                    pDock->AddTab(*pWindow, true);
                }
            }
            else if (roTab.m_sId.GetLength() != 0)
            {
                pWindow = FindDockedWindowById(roTab.m_sId);
                // Clearing the pointer also skips the state below. A window already in this dock
                // passes both branches and keeps its place; it only gets its state.
                if (pWindow && !pDock->CanHoldTab(*pWindow))
                    pWindow = nullptr;
                else if (pWindow && pWindow->m_pParent != pDock)
                {
                    // The parent is not null here, since FindDockedWindowById only returns
                    // children of docks.
                    pWindow->m_pParent->RemoveChild(*pWindow);
                    pDock->AddTab(*pWindow, true);
                }
            }
            if (!pWindow || roTab.m_sState.GetLength() == 0)
                continue;
            qCSubject const oSubject = qDockTabWindowMgr::MakeSubject(*pWindow);
            qISaveRestoreAccess const* const pAccess = qDockTabWindowMgr::FindSaveRestore(oSubject);
            if (!pAccess)
                continue;
            qCMemoryTextStream oStream;
            oStream.m_sContent = roTab.m_sState;
            qCTextLoader oLoader;
            // A state the loader will not open is dropped; the tab stays.
            if (oLoader.Open(oStream))
                pAccess->SaveRestore(qCRecSubject(oSubject, nullptr, 0xFFFFFFFFu), oLoader);
        }
    }
}
