// What the working blocs share: the actor's node and animations, the ground
// request of the moving blocs, the shadow record they feed, beacon lookups
// and the heading convention of a walking actor.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "K/KBasic/CVector3.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKSrvBeacon.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKHook.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KServices/KServiceCinematic/CKCinematicScene.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServiceShadow/CKSrvShadow.h"

namespace kbloc
{
constexpr float c_fPi = 3.14159265358979f;
constexpr float c_fDegreesPerRadian = 57.29578f;
constexpr unsigned c_uMovingGroundClassID = 19;

// The frame's time: the one handed over, else the game's; none reads 0.
inline IKTime* FrameTime(IKTime* a_pTime)
{
    if (a_pTime)
    {
        return a_pTime;
    }
    CTimeManager* pManager = g_pYellowPages ? g_pYellowPages->GetTimeManager() : nullptr;
    return pManager ? pManager->GetTime() : nullptr;
}
inline float Delta(IKTime* a_pTime)
{
    IKTime* pTime = FrameTime(a_pTime);
    return pTime ? pTime->GetDelta(IKTime::eGame) : 0.0f;
}
inline float GameTime(IKTime* a_pTime)
{
    IKTime* pTime = FrameTime(a_pTime);
    return pTime ? pTime->GetTotal(IKTime::eGame) : 0.0f;
}

// The moving blocs' request: on the ground below or just above the point.
inline CGroundContactDatasIn GroundRequest()
{
    return CGroundContactDatasIn{0.5f, 1.2f, 1, 8};
}

// A contact a bloc may snap to: a face found, not on a moving ground.
inline bool IsUsableContact(CGroundContactDatasInOut const& a_Contact)
{
    return a_Contact.m_i32State != CGroundContactDatasInOut::eStateNoGround &&
           !(a_Contact.m_pMesh && a_Contact.m_pMesh->GetClassID() == c_uMovingGroundClassID);
}

inline CGroundContactDatasInOut GroundContactAt(CVector3 const& a_vPos)
{
    CGroundContactDatasInOut contact;
    CVector3 vPoint = a_vPos;
    CKSrvCollision::GetGroundContact(GroundRequest(), &contact, &vPoint, 1);
    return contact;
}

inline CAnimatedNode* ActorNode(CKCinematicSceneData const* a_pActor)
{
    IKHook* pHook = a_pActor ? a_pActor->m_pHook : nullptr;
    CAnimatedNode* pNode = pHook ? pHook->GetSceneLeaf<CAnimatedNode>() : nullptr;
    return pNode && pNode->m_pFrame ? pNode : nullptr;
}

// The actor's animation a_u32Index; null outside its dictionary.
inline CAnimation* ActorAnimation(CKCinematicSceneData const* a_pActor, uint32_t a_u32Index)
{
    auto* pDictionary = a_pActor ? dynamic_cast<CAnimationDictionary*>(a_pActor->m_pAnimationDictionary) : nullptr;
    if (!pDictionary || pDictionary->m_bHoldsIndices || !pDictionary->m_ppAnimations ||
        a_u32Index >= pDictionary->m_u32Count)
    {
        return nullptr;
    }
    return pDictionary->m_ppAnimations[a_u32Index];
}

// Switched at once without a blend or to the animation already playing.
inline void SetAnimation(CAnimatedNode* a_pNode, CAnimation* a_pAnimation, float a_fBlend)
{
    if (!a_pNode || !a_pAnimation)
    {
        return;
    }
    if (a_fBlend == 0.0f || a_pNode->m_pNextAnimation == a_pAnimation)
    {
        a_pNode->SetNextAnimation(a_pAnimation, 0.0f);
    }
    else
    {
        a_pNode->BlendNextAnimation(a_pAnimation, CAnimatedNode::EAnimationBlendingType(1), a_fBlend, 0.0f);
    }
}

// The actor's shadow record (the shadow service's ground record layout).
inline void FeedShadow(CKCinematicSceneData const* a_pActor, CVector3 const& a_vPos, CVector3 const& a_vNormal,
                       float a_fValue)
{
    if (!a_pActor || !a_pActor->m_pShadow)
    {
        return;
    }
    auto* pRecord = reinterpret_cast<CKShadowGround*>(a_pActor->m_pShadow);
    pRecord->m_vPoint = a_vPos;
    pRecord->m_vNormal = a_vNormal;
    pRecord->m_fHeight = a_fValue;
}

// The contact's normal and value when usable, else the unit Y and 0.2.
inline void FeedShadowFromContact(CKCinematicSceneData const* a_pActor, CVector3 const& a_vPos,
                                  CGroundContactDatasInOut const* a_pContact)
{
    if (a_pContact && IsUsableContact(*a_pContact))
    {
        FeedShadow(a_pActor, a_vPos, a_pContact->m_v3Normal, a_pContact->m_fDistance);
    }
    else
    {
        FeedShadow(a_pActor, a_vPos, CVector3(0.0f, 1.0f, 0.0f), 0.2f);
    }
}

// A beacon's position (tenths of a unit) and heading byte (a 256th of a
// turn); false for an address the beacon service does not know.
inline bool Beacon(uint8_t const (&a_au8Address)[4], CVector3& a_rvPos, float& a_rfHeading)
{
    CKSrvBeacon* pBeacons = g_pYellowPages ? g_pYellowPages->GetServiceBeacon() : nullptr;
    uint8_t au8Record[8];
    if (!pBeacons || !pBeacons->GetBeaconRecord(a_au8Address, au8Record))
    {
        return false;
    }
    int16_t ai16[3];
    std::memcpy(ai16, au8Record, 6);
    a_rvPos = CVector3(ai16[0] * 0.1f, ai16[1] * 0.1f, ai16[2] * 0.1f);
    a_rfHeading = float(int8_t(au8Record[6])) * c_fPi / 128.0f;
    return true;
}

// The heading of a direction about Y, within [0, 2pi]; applied as
// (heading + pi/2) about Y it turns the unit Z onto the direction. Straight
// along -Z it is pi/2: 3pi/2 there would face the actor the other way.
inline float HeadingOf(CVector3 const& a_v)
{
    if (a_v.x == 0.0f)
    {
        return a_v.z < 0.0f ? c_fPi / 2.0f : 3.0f * c_fPi / 2.0f;
    }
    float a = std::atan(-a_v.z / a_v.x);
    if (a_v.x <= 0.0f)
    {
        a += c_fPi;
    }
    while (a < 0.0f)
    {
        a += 2.0f * c_fPi;
    }
    while (a > 2.0f * c_fPi)
    {
        a -= 2.0f * c_fPi;
    }
    return a;
}

inline float Length(CVector3 const& a_v)
{
    return std::sqrt(a_v.x * a_v.x + a_v.y * a_v.y + a_v.z * a_v.z);
}
inline CVector3 Normalised(CVector3 const& a_v)
{
    float const f = Length(a_v);
    return f != 0.0f ? CVector3(a_v.x / f, a_v.y / f, a_v.z / f) : a_v;
}
inline CVector3 Cross(CVector3 const& a_a, CVector3 const& a_b)
{
    return CVector3(a_a.y * a_b.z - a_a.z * a_b.y, a_a.z * a_b.x - a_a.x * a_b.z, a_a.x * a_b.y - a_a.y * a_b.x);
}
inline float Dot(CVector3 const& a_a, CVector3 const& a_b)
{
    return a_a.x * a_b.x + a_a.y * a_b.y + a_a.z * a_b.z;
}

// Registered with the saving interface outside the passes 4 to 6.
inline void RegisterBloc(IKSerializable* a_pObject, ESerializationType a_eType, bool a_bEveryPass = false)
{
    if (!a_bEveryPass && a_eType >= eSerializationActivePlayer && a_eType <= eSerializationOptions)
    {
        return;
    }
    if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
    {
        pSaving->RegisterSerializableObject(a_pObject, nullptr);
    }
}
}  // namespace kbloc
