// The renderable base: its load, its saving registration, its light set and
// its priority parent.
#include "K/KModules/KGL/Main/IRendableObject.h"

#include "K/KBasic/KNode.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/Main/CLightManager.h"

int IRendableObject::RecursiveRegistration(ESerializationType)
{
    if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    return 1;
}

int IRendableObject::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    m_pAccumulatorNext = nullptr;
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    return KReadTypedReference(a_pFile, m_pPriorityParent, c_uIdent) &&
                   KReadTypedReference(a_pFile, m_pLightSet, CLightSet::c_uIdent) &&
                   KFileReadExact(a_pFile, &m_ui32RenderingFlags, 4)
               ? 1
               : 0;
}

CLightSet* IRendableObject::ChangeLightSet(CLightSet* a_pLightSet)
{
    CLightSet* pOld = m_pLightSet;
    m_pLightSet = a_pLightSet;
    return pOld;
}

void IRendableObject::SetPriorityParent(IRendableObject* a_pParent)
{
    // A loaded chain may already loop without passing here: that is no cycle
    // through this object, and the walk stops when it comes round.
    bool bThroughThis = false;
    KListLoops(a_pParent, [this, &bThroughThis](IRendableObject* a_p) {
        bThroughThis = bThroughThis || a_p == this;
        return bThroughThis ? nullptr : a_p->m_pPriorityParent;
    });
    if (!bThroughThis)
    {
        m_pPriorityParent = a_pParent;
    }
}
