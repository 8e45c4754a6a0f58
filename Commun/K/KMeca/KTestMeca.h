// Test helpers of the mechanism base: writers of the groups' and hooks' level
// data, a mechanism that counts its entry hooks and answers a lock matrix,
// a world whose game manager holds a mechanism group, and a collision pair
// made by hand. Tests and the
// ".KWN" harness only.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Commun/K/KMeca/Group/CKGrpMeca.h"
#include "Commun/K/KMeca/Hook/IKHkMeca.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/Path/KPath.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"

namespace kmeca
{
template <class T>
bool PutValue(IKFile* a_pFile, T const& a_Value)
{
    return a_pFile->Write(&a_Value, sizeof(T)) == sizeof(T);
}

// The hook's basic record: life flags, sector, next life; next hook, hook life, scene leaf.
inline bool WriteHookBasics(IKFile* a_pFile, IKSerializable* a_pLeaf = nullptr, uint32_t a_u32Flags = 0,
                            IKSerializable* a_pNextHook = nullptr, int32_t a_i32Sector = 0)
{
    return PutValue(a_pFile, a_u32Flags) && PutValue(a_pFile, a_i32Sector) && KWriteReference(a_pFile, nullptr) &&
           KWriteReference(a_pFile, a_pNextHook) && KWriteReference(a_pFile, nullptr) &&
           KWriteReference(a_pFile, a_pLeaf);
}

// The group's basic record with no tree around it.
inline bool WriteGroupBasics(IKFile* a_pFile, IKSerializable* a_pFirstHook = nullptr)
{
    bool bOk = PutValue(a_pFile, uint32_t(0)) && PutValue(a_pFile, int32_t(0)) && KWriteReference(a_pFile, nullptr) &&
               KWriteReference(a_pFile, nullptr);
    for (int i = 0; i < 3; ++i)
    {
        bOk = bOk && KWriteReference(a_pFile, nullptr);
    }
    return bOk && KWriteReference(a_pFile, nullptr) && KWriteReference(a_pFile, a_pFirstHook);
}

// The push component's level record: its count, then the values and the
// animation records given (one of each per hero index when they agree).
inline bool WritePushCpnt(IKFile* a_pFile, uint8_t a_u8Count, std::vector<uint32_t> const& a_Values,
                          std::vector<IKSerializable*> const& a_Anims)
{
    bool bOk = PutValue(a_pFile, a_u8Count);
    for (uint32_t u : a_Values)
    {
        bOk = bOk && PutValue(a_pFile, u);
    }
    for (IKSerializable* p : a_Anims)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    return bOk;
}

// The lock marker component's level record.
inline bool WriteTargetCpnt(IKFile* a_pFile, IKSerializable* a_pMarker, float a_fSpin, float a_fPeriod,
                            float a_fAmplitude)
{
    return KWriteReference(a_pFile, a_pMarker) && PutValue(a_pFile, a_fSpin) && PutValue(a_pFile, a_fPeriod) &&
           PutValue(a_pFile, a_fAmplitude);
}

// The mechanism group's record after the basic one: components (type 0) and keys.
struct SGrpMecaData
{
    std::vector<IKSerializable*> m_Components;
    std::vector<uint32_t> m_Keys;
    uint16_t m_u16ComponentCount = 0xFFFF;  // 0xFFFF: the list's size
    uint16_t m_u16KeyCount = 0xFFFF;
};

inline bool WriteGrpMecaTail(IKFile* a_pFile, SGrpMecaData const& a_D, ESerializationType a_eType)
{
    bool bOk = true;
    if (a_eType == eSerializationLevel)
    {
        uint16_t const u16Count =
            a_D.m_u16ComponentCount == 0xFFFF ? uint16_t(a_D.m_Components.size()) : a_D.m_u16ComponentCount;
        bOk = PutValue(a_pFile, u16Count);
        for (IKSerializable* p : a_D.m_Components)
        {
            bOk = bOk && KWriteReference(a_pFile, p);
        }
    }
    uint16_t const u16Keys = a_D.m_u16KeyCount == 0xFFFF ? uint16_t(a_D.m_Keys.size()) : a_D.m_u16KeyCount;
    bOk = bOk && PutValue(a_pFile, u16Keys);
    for (uint32_t u : a_D.m_Keys)
    {
        bOk = bOk && PutValue(a_pFile, u);
    }
    return bOk;
}

inline bool WriteGrpMeca(IKFile* a_pFile, SGrpMecaData const& a_D, ESerializationType a_eType = eSerializationLevel)
{
    // Other types carry no basic record.
    return (a_eType != eSerializationLevel || WriteGroupBasics(a_pFile)) && WriteGrpMecaTail(a_pFile, a_D, a_eType);
}

// A mechanism that counts its entry hooks and answers the lock matrix it is given.
template <class TBase = IKHkMeca, unsigned TId = 901>
class TTestMeca : public TBase
{
public:
    static constexpr unsigned c_uTestIdent = KMakeIdent(2, TId);
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uTestIdent || TBase::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return TId; }
    void EnterActivateState() override { ++m_iActivations; }
    void EnterDesactivateState() override { ++m_iDeactivations; }
    void ReleaseMemory() override { ++m_iReleases; }
    bool ExtFillLockMatrix(CMatrix34* a_pMatrix) const override
    {
        if (m_bHasMatrix)
        {
            *a_pMatrix = m_Matrix;
        }
        return m_bHasMatrix;
    }
    int m_iActivations = 0;
    int m_iDeactivations = 0;
    int m_iReleases = 0;
    bool m_bHasMatrix = false;
    CMatrix34 m_Matrix;
};
using CTestMeca = TTestMeca<>;
using CTestZonable = TTestMeca<IKHkMecaZonable, 902>;

// A test world whose game manager holds a mechanism group with its lockable list made.
struct SMecaWorld
{
    SMecaWorld()
    {
        m_Manager.m_apLevelObjects[2] = &m_Group;
        m_World.m_pPages->SetKGameManager(&m_Manager);
        m_Group.PostLoad(eSerializationLevel);
    }
    ~SMecaWorld()
    {
        m_World.m_pPages->SetKGameManager(nullptr);
        m_Group.Destroy();
    }
    CKTestWorld m_World;
    CDefaultGameManager m_Manager;
    CKGrpMeca m_Group;
};

// A flagged path's record over a_pPath, starting at 0: the flags at the
// distances given, none of them starting a trigger.
inline bool WriteTestFlaggedPath(IKFile* a_pFile, IKSerializable* a_pPath, std::vector<float> const& a_Flags = {})
{
    bool bOk = KWriteReference(a_pFile, a_pPath) && PutValue(a_pFile, int32_t(a_Flags.size())) &&
               PutValue(a_pFile, 0.0f);
    for (float f : a_Flags)
    {
        bOk = bOk && PutValue(a_pFile, f);
    }
    for (size_t i = 0; i < a_Flags.size(); ++i)
    {
        bOk = bOk && PutValue(a_pFile, uint32_t(0));
    }
    return bOk;
}

// A line path's record through the given points: segment count, total
// length, the points, each segment's length.
inline bool WriteTestLine(IKFile* a_pFile, std::vector<CVector3> const& a_Points)
{
    bool bOk = PutValue(a_pFile, uint8_t(a_Points.size() - 1));
    std::vector<float> lengths;
    float fTotal = 0.0f;
    for (size_t i = 1; i < a_Points.size(); ++i)
    {
        float const fX = a_Points[i].x - a_Points[i - 1].x;
        float const fY = a_Points[i].y - a_Points[i - 1].y;
        float const fZ = a_Points[i].z - a_Points[i - 1].z;
        lengths.push_back(std::sqrt(fX * fX + fY * fY + fZ * fZ));
        fTotal += lengths.back();
    }
    bOk = bOk && PutValue(a_pFile, fTotal);
    for (CVector3 const& v : a_Points)
    {
        bOk = bOk && PutValue(a_pFile, v);
    }
    for (float f : lengths)
    {
        bOk = bOk && PutValue(a_pFile, f);
    }
    return bOk;
}

// A line path through the given points, loaded from its record as a level reads it.
inline bool LoadTestLine(CKLine& a_rLine, std::vector<CVector3> const& a_Points)
{
    CKTestMemFile file;
    bool const bOk = WriteTestLine(&file, a_Points);
    CKTestMemFile in(file.m_Bytes);
    return bOk && a_rLine.Load(&in, eSerializationLevel) == 1;
}

// A number of a golden trace, appended in a_szFormat; a zero is a zero
// whichever side it was rounded from.
inline void PutTrace(std::string& a_rs, char const* a_szFormat, double a_d)
{
    char sz[32];
    std::snprintf(sz, sizeof sz, a_szFormat, a_d);
    std::string const sValue = sz;
    size_t const uMinus = sValue.find("-0.0000");
    bool const bZero = uMinus != std::string::npos && sValue.find_first_of("123456789", uMinus) == std::string::npos;
    a_rs += bZero ? sValue.substr(0, uMinus) + sValue.substr(uMinus + 1) : sValue;
}

// A node matrix of a golden trace to 1e-4: position, then the at and up rows.
inline void PutTraceMatrix(std::string& a_rs, LwMatrix const& a_m)
{
    for (float f : {a_m.pos.x, a_m.pos.y, a_m.pos.z, a_m.at.x, a_m.at.y, a_m.at.z, a_m.up.x, a_m.up.y, a_m.up.z})
    {
        PutTrace(a_rs, " %.4f", double(f));
    }
}

// A collision pair of two volumes, chained to the next one as the collision
// service hands them out, at a contact point or none.
class CTestPair final : public ICollision
{
public:
    CTestPair(IKBoundingVolume* a_pFirst, IKBoundingVolume* a_pSecond, ICollision* a_pNext = nullptr,
              CVector3 const* a_pPoint = nullptr)
        : m_pFirst(a_pFirst), m_pSecond(a_pSecond), m_vPoint(a_pPoint ? *a_pPoint : CVector3()), m_bPoint(a_pPoint)
    {
        m_pNext = a_pNext;
    }
    CTestPair(IKBoundingVolume* a_pFirst, IKBoundingVolume* a_pSecond, CVector3 const& a_vPoint)
        : CTestPair(a_pFirst, a_pSecond, nullptr, &a_vPoint)
    {
    }
    IKBoundingVolume* GetBoundingVolume1() const override { return m_pFirst; }
    IKBoundingVolume* GetBoundingVolume2() const override { return m_pSecond; }
    bool HasContactSet() const override { return true; }
    bool AreResponseParamsActive(uint32_t) const override { return false; }
    bool IsResponseParamsMaskEqualTo(uint32_t) const override { return false; }
    float GetUDeltaTime() const override { return 0.0f; }
    float GetdInterpenetration() const override { return 0.0f; }
    CVector3 const* GetNormale12() const override { return m_bPoint ? &m_vPoint : nullptr; }
    CVector3 const* GetWorldContactPoint() const override { return m_bPoint ? &m_vPoint : nullptr; }
    int GetCollisionType() const override { return 0; }

    IKBoundingVolume* m_pFirst;
    IKBoundingVolume* m_pSecond;
    CVector3 m_vPoint;
    bool m_bPoint;
};

// The lockable list as a vector, up to its first null entry.
inline std::vector<IKHkMeca*> LockableList(CKGrpMeca const& a_Group)
{
    std::vector<IKHkMeca*> list;
    for (uint32_t i = 0; a_Group.m_ppLockableMecas && i < CKGrpMeca::c_u32LockableSize && a_Group.m_ppLockableMecas[i];
         ++i)
    {
        list.push_back(a_Group.m_ppLockableMecas[i]);
    }
    return list;
}
}  // namespace kmeca
