// Chores of the breakable level objects' records and nodes: one value read
// exactly, an object handed to the saving pass, and a node's local position
// or matrix written with its frame marked, so that its world matrix and what
// hangs on it follow at the next scene update.
#pragma once

#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KCore/KGlobal.h"
#include "Commun/K/KMeca/Hook/KMecaNode.h"
#include "K/KModules/KGL/SceneGraph/CSGMovable.h"
#include "K/KServices/KServiceCollision/KCollisionMesh/CDynamicGround.h"
#include "SceneLib/src/plcore/LwMatrix.h"

namespace kmeca
{
template <class T>
bool ReadValue(IKFile* a_pFile, T& a_rValue)
{
    return KFileReadExact(a_pFile, &a_rValue, sizeof(T));
}

template <class T>
bool WriteValue(IKFile* a_pFile, T const& a_Value)
{
    return a_pFile->Write(&a_Value, sizeof(T)) == sizeof(T);
}

inline void RegisterForSaving(IKSerializable* a_pObject)
{
    if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
    {
        pSaving->RegisterSerializableObject(a_pObject, nullptr);
    }
}

// A moving ground bound to a node: the node's world matrix inverted into the
// ground's (identity without a node); a ground loaded without one gets one.
inline void BindGround(CDynamicGround* a_pGround, CSGLeaf* a_pNode)
{
    if (!a_pGround)
    {
        return;
    }
    a_pGround->m_pNode = a_pNode;
    if (!a_pGround->m_pInvertedWorldMatrix)
    {
        a_pGround->m_pInvertedWorldMatrix = CMatrix34::CreateMatrix();
    }
    if (CMatrix34* pInverse = a_pGround->m_pInvertedWorldMatrix)
    {
        if (a_pNode)
        {
            pInverse->GetInverseOfMatrix(CMatrix34(KMecaWorldMatrix(*a_pNode)));
        }
        else
        {
            LwMatrixSetIdentity(pInverse);
        }
    }
}
}  // namespace kmeca
