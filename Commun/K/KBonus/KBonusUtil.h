// Small helpers the bonus library's sources share: vector arithmetic on the
// engine's plain vectors, finite checks for level values, and registration
// with the saving interface. Internal to the library.
#pragma once

#include <cmath>

#include "K/KBasic/CVector3.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKLoadingInterfaces.h"

namespace kbonus
{
inline CVector3 Add(CVector3 const& a, CVector3 const& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline CVector3 Sub(CVector3 const& a, CVector3 const& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline CVector3 Mul(CVector3 const& a, float f) { return {a.x * f, a.y * f, a.z * f}; }
inline float Dot(CVector3 const& a, CVector3 const& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Length(CVector3 const& a) { return std::sqrt(Dot(a, a)); }
inline bool Finite(float const* a_pf, unsigned a_uCount)
{
    for (unsigned i = 0; i < a_uCount; ++i)
    {
        if (!std::isfinite(a_pf[i]))
        {
            return false;
        }
    }
    return true;
}
inline float Frac(float a_f) { return a_f - std::floor(a_f); }

// Registers an object with the saving interface, outside the save passes.
inline void RegisterForSaving(IKSerializable* a_pObject, ESerializationType a_eType)
{
    if (a_eType == eSerializationActivePlayer || a_eType == eSerializationSaveSlots ||
        a_eType == eSerializationOptions)
    {
        return;
    }
    if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
    {
        pSaving->RegisterSerializableObject(a_pObject, nullptr);
    }
}
inline bool SavePass(ESerializationType a_eType)
{
    return a_eType == eSerializationActivePlayer || a_eType == eSerializationSaveSlots ||
           a_eType == eSerializationOptions;
}
}  // namespace kbonus
