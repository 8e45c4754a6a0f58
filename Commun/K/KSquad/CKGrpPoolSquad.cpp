// The squad pool's level data and registration.
#include "Commun/K/KSquad/CKGrpPoolSquad.h"

#include "Commun/K/KEnemy/CKEnemyCpnt.h"
#include "Commun/K/KSquad/KSquadUtil.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"

void CKGrpPoolSquad::Destroy()
{
    IKGroup<IKHook>::Destroy();
    m_Components.Free();
}

// The component walk runs only when ksquad::SavePass is false for this type. The base class's
// result is returned unchanged, whatever the walk does.
int CKGrpPoolSquad::RecursiveRegistration(ESerializationType a_eType)
{
    int const iResult = IKGroup<IKHook>::RecursiveRegistration(a_eType);
    if (!ksquad::SavePass(a_eType))
    {
        ksquad::RegisterForSaving(this, a_eType);
        for (uint32_t i = 0; i < m_Components.m_u32Count; ++i)
        {
            RecursiveRegisterObject(a_eType, m_Components[i]);
        }
    }
    return iResult;
}

int CKGrpPoolSquad::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (IKGroup<IKHook>::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    // The pool's own data belongs to the level pass alone. Other types succeed here without
    // reading past the group's part.
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Dropping the old array first makes a second load replace the components instead of adding to
    // them.
    m_Components.Free();
    uint32_t u32Count = 0;
    // The count is tested against the file before it sizes the array, so a damaged count fails
    // here and not in the loop.
    if (!ksquad::Read(a_pFile, u32Count) || !KReferencesFit(a_pFile, u32Count) ||
        !m_Components.AllocateForRead(u32Count))
    {
        return 0;
    }
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        CKEnemyCpnt* pCpnt = nullptr;
        if (!KReadReferenceOfKind(a_pFile, pCpnt, CKEnemyCpnt::c_uIdent, true))
        {
            // A failure part way leaves no half-filled list behind for EntryComponent to serve.
            m_Components.Free();
            return 0;
        }
        m_Components.Add(pCpnt);
    }
    if (!ksquad::Read(a_pFile, m_u8PoolByte))
    {
        m_Components.Free();
        return 0;
    }
    return 1;
}

K_REGISTER_CLASS(CKGrpPoolSquad, CKGrpPoolSquad::c_uClassType, CKGrpPoolSquad::c_uClassID, 1);
