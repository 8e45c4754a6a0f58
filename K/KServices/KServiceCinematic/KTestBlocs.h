// Test fixtures of the working blocs: a game clock the test steps, actors
// whose hooks stand on animated nodes with a dictionary of animations and a
// shadow record, beacons in a beacon service's memory, a camera service that
// records its target, and the bloc-base bytes of a bloc's level data.
// Tests only.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "K/KCore/CKKluster.h"
#include "K/KCore/CKSrvBeacon.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/IKHook.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KServices/KServiceCamera/IKCamera.h"
#include "K/KServices/KServiceCinematic/KTestCinematic.h"
#include "K/KServices/KServiceShadow/CKSrvShadow.h"

namespace kbloctest
{
// The game clock: each step adds to the scaled and unscaled totals.
class CBlocClock : public IKTime
{
public:
    double KGetExactTime() const override { return 0.0; }
    int Initialize() override { return 1; }
    void Destroy() override {}
    void Step(float a_fDelta)
    {
        for (int i = 0; i < 3; ++i)
        {
            m_afDeltas[i] = a_fDelta;
            m_afTotals[i] += a_fDelta;
        }
    }
};

// A hook standing on its scene node, answering its shadow record.
class CBlocHook : public TKTestClass<2, 1531, IKHook>
{
public:
    IKComponent* GetComponent(unsigned a_uIdent) override
    {
        return a_uIdent == CKCinematicSceneData::c_uShadowIdent ? reinterpret_cast<IKComponent*>(m_pShadow) : nullptr;
    }
    CKShadowGround* m_pShadow = nullptr;
};

// A camera track that counts its resets.
class CBlocCamera : public TKTestClass<7, 1531, IKCamera>
{
public:
    void Start(CVector3 const*) override {}
    void Pause() override {}
    void Stop() override {}
    void Resume() override {}
    void Update(float) override {}
    void ResetCameraData() override { ++m_iResets; }
    int m_iResets = 0;
};

// A camera service that records its target settings.
class CBlocCameraService : public CKSrvCamera
{
public:
    CSGLeaf* GetTarget() override { return m_pTarget; }
    void SetTarget(CSGLeaf* a_pLeaf, float, bool) override
    {
        m_pTarget = a_pLeaf;
        ++m_iTargetSets;
    }
    void SetInputConfig(uint8_t) override {}
    CSGLeaf* m_pTarget = nullptr;
    int m_iTargetSets = 0;
};

// Beacons (sector 0, kluster 0, set kind 0, index i) in a beacon service's
// memory: position in tenths, heading byte.
class CBlocBeacons
{
public:
    struct SBeacon
    {
        int16_t m_i16X, m_i16Y, m_i16Z;
        int8_t m_i8Heading;
    };
    explicit CBlocBeacons(std::vector<SBeacon> const& a_Beacons) : m_Bytes(a_Beacons.size() * 8 + 8, 0)
    {
        for (size_t i = 0; i < a_Beacons.size(); ++i)
        {
            int16_t const ai16[3] = {a_Beacons[i].m_i16X, a_Beacons[i].m_i16Y, a_Beacons[i].m_i16Z};
            std::memcpy(&m_Bytes[i * 8], ai16, 6);
            m_Bytes[i * 8 + 6] = uint8_t(a_Beacons[i].m_i8Heading);
        }
        m_Set.m_pBeacons = m_Bytes.data();
        m_Set.m_u32NbBeacons = uint32_t(a_Beacons.size());
        m_Set.m_u8BeaconSize = 8;
        m_Kluster.m_pBeaconSets = &m_Set;
        m_Kluster.m_pSetIndex = m_acIndex;
        m_Kluster.m_ui16SetParam = 1;
        m_Kluster.m_ui16NbSetSlots = 1;
        m_pKluster = &m_Kluster;
        m_Sector.m_ppKlusters = &m_pKluster;
        m_Sector.m_u32NbKlusters = 1;
        m_Service.m_pSectors = &m_Sector;
        m_Service.m_u32NbSectors = 1;
    }
    ~CBlocBeacons()
    {
        m_Kluster.m_pBeaconSets = nullptr;
        m_Kluster.m_pSetIndex = nullptr;
        m_Sector.m_ppKlusters = nullptr;
        m_Service.m_pSectors = nullptr;
        m_Service.m_u32NbSectors = 0;
    }
    CBlocBeacons(CBlocBeacons const&) = delete;
    CBlocBeacons& operator=(CBlocBeacons const&) = delete;

    std::vector<uint8_t> m_Bytes;
    char m_acIndex[1] = {0};
    CKBeaconSet m_Set;
    CKBeaconKluster m_Kluster;
    CKBeaconKluster* m_pKluster = nullptr;
    CKSrvBeacon::CKBeaconSector m_Sector;
    CKSrvBeacon m_Service;
};

// An actor: scene data, a hook on an animated node, a dictionary of
// animations lasting 1, 2 and 3 seconds, and a shadow record.
class CBlocActor
{
public:
    explicit CBlocActor(kcin::CCinematicWorld& a_rWorld)
    {
        a_rWorld.m_World.Register<CBlocHook>();
        m_pData = a_rWorld.Make<CKCinematicSceneData>(CKCinematicSceneData::c_uIdent);
        m_pHook = a_rWorld.Make<CBlocHook>(CBlocHook::c_uIdent);
        m_pNode = a_rWorld.Make<CAnimatedNode>(CAnimatedNode::c_uIdent);
        for (int i = 0; i < 3; ++i)
        {
            m_aAnims[i].duration = float(i + 1);
            m_apAnims[i] = &m_aAnims[i];
        }
        m_Dictionary.m_ppAnimations = m_apAnims;
        m_Dictionary.m_u32Count = 3;
        m_pHook->m_apRefs[1] = m_pNode;
        m_pHook->m_pShadow = &m_Shadow;
        m_pData->m_pHook = m_pHook;
        m_pData->m_pAnimationDictionary = &m_Dictionary;
        m_pData->m_pShadow = m_pHook->GetComponent(CKCinematicSceneData::c_uShadowIdent);
    }
    ~CBlocActor()
    {
        m_Dictionary.m_ppAnimations = nullptr;  // not the dictionary's to free
        m_Dictionary.m_u32Count = 0;
        m_pData->m_pAnimationDictionary = nullptr;
    }
    CBlocActor(CBlocActor const&) = delete;
    CBlocActor& operator=(CBlocActor const&) = delete;

    LwMatrix& Matrix() { return m_pNode->LocalMatrix(); }

    CKCinematicSceneData* m_pData = nullptr;
    CBlocHook* m_pHook = nullptr;
    CAnimatedNode* m_pNode = nullptr;
    CAnimation m_aAnims[3];
    CAnimation* m_apAnims[3] = {};
    CAnimationDictionary m_Dictionary;
    CKShadowGround m_Shadow;
};

// The bloc base's level data: no links, the actor, the flags, no sequence
// tie, no blend, the scene.
inline kcin::SBytes BlocBase(kcin::CCinematicWorld& a_rWorld, IKSerializable const* a_pActor, uint32_t a_u32Flags,
                             IKSerializable const* a_pScene, int32_t a_i32Sekens = -1, int32_t a_i32Block = -1)
{
    kcin::SBytes bytes;
    bytes.U16(0xFFFF).U16(0xFFFF).U16(0);
    bytes.U32(a_rWorld.Handle(a_pActor)).U32(kcin::c_u32Null).U32(a_u32Flags);
    bytes.U32(uint32_t(a_i32Sekens)).U32(uint32_t(a_i32Block)).F32(0.0f);
    bytes.U32(a_rWorld.Handle(a_pScene));
    return bytes;
}
}  // namespace kbloctest
