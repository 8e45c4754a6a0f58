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
#include "K/KModules/KGL/SceneGraph/CSGMovable.h"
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

// The frame marked after a write of the local matrix: off the identity, and
// the hierarchy listed for its matrix update.
inline void MarkMoved(CSGMovable* a_pNode)
{
    if (a_pNode && a_pNode->m_pFrame)
    {
        a_pNode->LocalMatrix().flags &= ~uint32_t(lwMATRIXINTERNALIDENTITY);
        FrameUpdateObjects(a_pNode->m_pFrame);
    }
}

inline void SetLocalPosition(CSGMovable* a_pNode, CVector3 const& a_v)
{
    if (a_pNode)
    {
        a_pNode->LocalMatrix().pos = LwV3d{a_v.x, a_v.y, a_v.z};
        MarkMoved(a_pNode);
    }
}
}  // namespace kmeca
