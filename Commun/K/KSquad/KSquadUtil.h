// Shared steps of the squad classes' loading and registration.
#pragma once


#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKBaseClass.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLoadingInterfaces.h"

namespace ksquad
{
// The game-state saving passes (4 to 6), which register nothing of their own.
inline bool SavePass(ESerializationType a_eType)
{
    return a_eType == eSerializationActivePlayer || a_eType == eSerializationSaveSlots ||
           a_eType == eSerializationOptions;
}
inline void RegisterForSaving(IKSerializable* a_pObject, ESerializationType a_eType)
{
    if (SavePass(a_eType))
    {
        return;
    }
    if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
    {
        pSaving->RegisterSerializableObject(a_pObject, nullptr);
    }
}
template <class T>
bool Read(IKFile* a_pFile, T& a_rValue)
{
    return KFileReadExact(a_pFile, &a_rValue, sizeof(T));
}
}  // namespace ksquad
