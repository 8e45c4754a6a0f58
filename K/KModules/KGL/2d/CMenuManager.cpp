// The menu manager: its containers by index and name, and its file part.
#include "K/KModules/KGL/2d/CMenuManager.h"

#include <strings.h>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/2d/CContainer2d.h"
#include "K/KModules/KGL/2d/CFlashMessageBox2d.h"
#include "K/KModules/KGL/2d/CScene2d.h"

// Passes container calls on to one 2D scene and message-box calls on to one box, checking first
// that the target exists. Both pointers come from Load as typed references, and Save writes them
// in the same order. Without a target, calls return null, false or c_uNone, or do nothing, so
// callers need no check of their own.
K_REGISTER_CLASS(CMenuManager, 13, CMenuManager::c_uClassID, 1);

int CMenuManager::RecursiveRegistration(ESerializationType a_eType)
{
    // These three types do not take in the menus; returning 1 reports success with nothing
    // registered.
    if (a_eType == eSerializationActivePlayer || a_eType == eSerializationSaveSlots ||
        a_eType == eSerializationOptions)
    {
        return 1;
    }
    // Without yellow pages or a saving interface this object is not registered, but its children
    // are still visited.
    if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    if (m_pContainers)
    {
        m_pContainers->RecursiveRegistration(a_eType);
    }
    if (m_pMessageBox)
    {
        m_pMessageBox->RecursiveRegistration(a_eType);
    }
    return 1;
}

int CMenuManager::Save(IKFile* a_pFile, ESerializationType)
{
    // The chain stops at the first failed write. Load must read the same three items in this
    // order.
    return KWriteReference(a_pFile, m_pContainers) && KWriteReference(a_pFile, m_pMessageBox) &&
                   a_pFile->Write(&m_u8Enabled, 1) == 1
               ? 1
               : 0;
}

int CMenuManager::Load(IKFile* a_pFile, ESerializationType)
{
    // The idents make a reference to an object of another class fail the load.
    return KReadTypedReference(a_pFile, m_pContainers, CScene2d::c_uIdent) &&
                   KReadTypedReference(a_pFile, m_pMessageBox, c_uMessageBoxIdent) &&
                   KFileReadExact(a_pFile, &m_u8Enabled, 1)
               ? 1
               : 0;
}

void CMenuManager::ShowMessageBox()
{
    if (m_pMessageBox)
    {
        m_pMessageBox->ShowMessageBox();
    }
}

void CMenuManager::HideMessageBox()
{
    if (m_pMessageBox)
    {
        m_pMessageBox->HideMessageBox();
    }
}

bool CMenuManager::IsMessageBoxShown() const
{
    return m_pMessageBox && m_pMessageBox->IsMessageBoxShown();
}

bool CMenuManager::Render(IKTime* a_pTime)
{
    // False also covers a container scene that is itself disabled.
    return IsEnabled() && m_pContainers && m_pContainers->Render(a_pTime);
}

void CMenuManager::RecursiveNodeReach(unsigned char a_u8Code, void* a_pData)
{
    // Unlike Render, this ignores m_u8Enabled, so the nodes of a disabled menu are reached too.
    if (m_pContainers)
    {
        m_pContainers->RecursiveNodeReach(a_u8Code, a_pData);
    }
}

IKNode2d* CMenuManager::GetContainer(unsigned a_uIndex) const
{
    return m_pContainers ? m_pContainers->GetNode(a_uIndex) : nullptr;
}

IKNode2d* CMenuManager::GetContainer(char const* a_szName) const
{
    if (!m_pContainers || !a_szName)
    {
        return nullptr;
    }
    // Searches from the first node and ignores case, so of two containers named "Main" and "MAIN"
    // the earlier one is returned.
    for (IKNode2d* p = m_pContainers->GetRoot(); p; p = p->GetNext())
    {
        // A node without a name matches none.
        char const* szName = p->GetName();
        if (szName && strcasecmp(szName, a_szName) == 0)
        {
            return p;
        }
    }
    return nullptr;
}

unsigned CMenuManager::AddContainer(CContainer2d* a_pContainer)
{
    // The result is the container's position in the scene, and it can change when others are
    // removed.
    return m_pContainers ? m_pContainers->AddNode(a_pContainer) : CScene2d::c_uNone;
}

IKNode2d* CMenuManager::RemoveContainer(CContainer2d* a_pContainer)
{
    return m_pContainers ? m_pContainers->RemoveNode(a_pContainer) : nullptr;
}

IKNode2d* CMenuManager::RemoveContainer(unsigned a_uIndex)
{
    // Containers behind the removed one move down: after removing index 1, the old index 2 is 1.
    return m_pContainers ? m_pContainers->RemoveNode(a_uIndex) : nullptr;
}
