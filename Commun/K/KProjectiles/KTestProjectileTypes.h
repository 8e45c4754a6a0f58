// Test helpers of the projectile types: an owner and a target that log the
// messages they get, a collision record made by hand, and writers of each
// type's level data (references written raw, or through the file's saving
// interface when it has one). Tests, the benchmark and the malformed-input
// harness only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "Commun/K/KProjectiles/CKBomb.h"
#include "Commun/K/KProjectiles/CKProjectileTypeBallisticPFX.h"
#include "Commun/K/KProjectiles/CKProjectileTypeScrap.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKSrvFx.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKHook.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServiceFx/KTestFxPools.h"

namespace kproj
{
inline std::vector<std::string>& Log()
{
    static std::vector<std::string> s_Log;
    return s_Log;
}

inline std::string Format(CVector3 const& a_v)
{
    char sz[96];
    std::snprintf(sz, sizeof sz, "(%.4f %.4f %.4f)", double(a_v.x), double(a_v.y), double(a_v.z));
    return sz;
}

inline std::string MessageName(unsigned short a_u16Message)
{
    char sz[8];
    std::snprintf(sz, sizeof sz, "%04x", a_u16Message);
    return sz;
}

// A target hook: answers 0x0402 with m_uLockAnswer and may move the aim of 0x0400.
class CTarget : public TKTestClass<2, 1951, IKHook>
{
public:
    explicit CTarget(std::string a_sName = "target") : m_sName(std::move(a_sName)) { m_apRefs[1] = &m_Leaf; }
    ~CTarget() override { m_apRefs[1] = nullptr; }
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override
    {
        Log().push_back(m_sName + " " + MessageName(a_u16Message));
        if (a_u16Message == CKProjectileTypeTargetLock::c_u16LockableMessage)
        {
            return m_uLockAnswer;
        }
        if (a_u16Message == CKProjectileTypeTargetLock::c_u16AimMessage && m_bRaiseAim && a_pData)
        {
            static_cast<CKProjectileTypeTargetLock::SAim*>(a_pData)->m_vAim.y += 1.0f;
        }
        return 1;
    }
    std::string Name() const { return m_sName; }

    std::string m_sName;
    CSGLeaf m_Leaf;
    unsigned m_uLockAnswer = 0;
    bool m_bRaiseAim = false;
};

// An owner: logs "name msg data", the data read as the message carries it.
class COwner : public TKTestClass<13, 1951, IKSerializable>
{
public:
    explicit COwner(std::string a_sName = "owner") : m_sName(std::move(a_sName)) {}
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override
    {
        std::string s = m_sName + " " + MessageName(a_u16Message);
        if (a_u16Message >= 0x2800 && a_u16Message <= 0x2802)
        {
            s += " " + (a_pData ? Format(*static_cast<CVector3 const*>(a_pData)) : std::string("null"));
        }
        else if (a_u16Message == 0x2896 || a_u16Message == 0x2897)
        {
            auto const* pTarget = static_cast<IKHook*>(a_pData);
            auto const* pNamed = dynamic_cast<CTarget const*>(pTarget);
            s += " " + (pNamed ? pNamed->Name() : pTarget ? std::string("?") : std::string("null"));
        }
        Log().push_back(s);
        return 1;
    }
    std::string m_sName;
};

// A contact of a projectile volume, made by hand and hung on its list.
class CHandCollision final : public ICollision
{
public:
    IKBoundingVolume* GetBoundingVolume1() const override { return m_pVolume1; }
    IKBoundingVolume* GetBoundingVolume2() const override { return m_pVolume2; }
    bool HasContactSet() const override { return m_bContact; }
    bool AreResponseParamsActive(uint32_t) const override { return false; }
    bool IsResponseParamsMaskEqualTo(uint32_t) const override { return false; }
    float GetUDeltaTime() const override { return 0.0f; }
    float GetdInterpenetration() const override { return 0.0f; }
    CVector3 const* GetNormale12() const override { return &m_vNormal; }
    CVector3 const* GetWorldContactPoint() const override { return &m_vPoint; }
    int GetCollisionType() const override { return 1; }

    IKBoundingVolume* m_pVolume1 = nullptr;
    IKBoundingVolume* m_pVolume2 = nullptr;
    bool m_bContact = true;
    CVector3 m_vNormal;
    CVector3 m_vPoint;
};

using kfx::CFxPools;

template <class T>
bool Put(IKFile* a_pFile, T const& a_Value)
{
    return a_pFile->Write(&a_Value, sizeof a_Value) == sizeof a_Value;
}

inline bool PutReferences(IKFile* a_pFile, std::vector<IKSerializable*> const& a_Refs)
{
    for (IKSerializable* p : a_Refs)
    {
        if (!KWriteReference(a_pFile, p))
        {
            return false;
        }
    }
    return true;
}

struct SBallisticData
{
    uint8_t m_u8Capacity = 2;
    uint32_t m_u32Flags = 0;
    float m_afTuning[7] = {10.0f, 0.5f, 0.0f, 5.0f, 0.25f, 1.0f, 0.1f};  // g, e, drag, life, radius, threshold, trail
    std::vector<IKSerializable*> m_Effects = std::vector<IKSerializable*>(6, nullptr);
    uint16_t m_u16Properties = 0x0102;
    uint8_t m_u8Kind = 3;
    std::vector<IKSerializable*> m_Nodes;  // as many as the capacity, written as they are
    uint32_t m_u32HitIndex = 1;
    float m_afTurn[3] = {1.0f, 4.0f, 2.0f};  // the target lock's: far rate, near rate, near distance
};

inline bool WriteBallistic(IKFile* a_pFile, SBallisticData const& a_D, bool a_bTargetLock)
{
    bool bOk = Put(a_pFile, a_D.m_u8Capacity) && Put(a_pFile, a_D.m_u32Flags) && Put(a_pFile, a_D.m_afTuning) &&
               PutReferences(a_pFile, a_D.m_Effects) && Put(a_pFile, a_D.m_u16Properties) &&
               Put(a_pFile, a_D.m_u8Kind) && PutReferences(a_pFile, a_D.m_Nodes) && Put(a_pFile, a_D.m_u32HitIndex);
    return bOk && (!a_bTargetLock || Put(a_pFile, a_D.m_afTurn));
}

struct SBombData
{
    uint8_t m_u8Capacity = 2;
    uint32_t m_u32Flags = 0;
    float m_afTuning[8] = {10.0f, 0.5f, 0.0f, 0.25f, 3.0f, 1.0f, 0.0f, 0.0f};  // g, e, drag, radius, trail, fuse
    std::vector<IKSerializable*> m_Effects = std::vector<IKSerializable*>(5, nullptr);
    CKExplosionFxData* m_pExplosion = nullptr;  // its record written in place
    IKSerializable* m_pShadow = nullptr;
    std::vector<IKSerializable*> m_Nodes;
    uint32_t m_u32HitIndex = 0;
};

inline bool WriteBomb(IKFile* a_pFile, SBombData const& a_D)
{
    CKExplosionFxData none;
    CKExplosionFxData* pExplosion = a_D.m_pExplosion ? a_D.m_pExplosion : &none;
    return Put(a_pFile, a_D.m_u8Capacity) && Put(a_pFile, a_D.m_u32Flags) && Put(a_pFile, a_D.m_afTuning) &&
           PutReferences(a_pFile, a_D.m_Effects) && pExplosion->Save(a_pFile, eSerializationLevel) == 1 &&
           KWriteReference(a_pFile, a_D.m_pShadow) && PutReferences(a_pFile, a_D.m_Nodes) &&
           Put(a_pFile, a_D.m_u32HitIndex);
}

struct SScrapData
{
    uint8_t m_u8Capacity = 2;
    uint32_t m_u32Flags = 0;
    // g, e, lifetime, tumble rate, radius, variation, fade, drag, min and max scale
    float m_af[10] = {10.0f, 0.5f, 2.0f, 3.0f, 0.1f, 0.5f, 0.5f, 0.0f, 1.0f, 1.0f};
    std::vector<IKSerializable*> m_Nodes;
    IKSerializable* m_pDeath = nullptr;
    IKSerializable* m_pTrail = nullptr;
};

inline bool WriteScrap(IKFile* a_pFile, SScrapData const& a_D)
{
    return Put(a_pFile, a_D.m_u8Capacity) && Put(a_pFile, a_D.m_u32Flags) && Put(a_pFile, a_D.m_af) &&
           PutReferences(a_pFile, a_D.m_Nodes) && KWriteReference(a_pFile, a_D.m_pDeath) &&
           KWriteReference(a_pFile, a_D.m_pTrail);
}

struct SSandalData
{
    uint8_t m_u8Capacity = 2;
    uint32_t m_u32Flags = 0;
    float m_af[2] = {1.0f, 0.5f};  // lifetime, fade time
    IKSerializable* m_pDeath = nullptr;
    std::vector<IKSerializable*> m_Nodes;
    IKSerializable* m_pAnimations = nullptr;
};

inline bool WriteSandal(IKFile* a_pFile, SSandalData const& a_D)
{
    return Put(a_pFile, a_D.m_u8Capacity) && Put(a_pFile, a_D.m_u32Flags) && Put(a_pFile, a_D.m_af) &&
           KWriteReference(a_pFile, a_D.m_pDeath) && PutReferences(a_pFile, a_D.m_Nodes) &&
           KWriteReference(a_pFile, a_D.m_pAnimations);
}
}  // namespace kproj
