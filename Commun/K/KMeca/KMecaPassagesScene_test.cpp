// The level's passages together on one small level, played from a recorded
// input script: Corlan walks to the towed cable car's station and boards;
// Grummet, leading now, grabs the dropped handle, tows the cabin a stretch
// and lets go, the cabin coasting to a stop on the level cable; he grabs it
// again and tows it to the 30 m cable's end, where Corlan jumps out (and
// leads again) while the handle climbs back and the empty cabin runs back.
// Corlan walks on to the toll and pays with the money he has; the toll's
// trigger opens the sliding door (two detector pairs), he walks through and
// it closes behind him once it lies behind the camera; a message then
// unfolds the 4-segment foldaway bridge plank by plank. Each frame's
// matrices, states, door angles and openings, handle, planks, money,
// sounds, triggers and camera sectors match the reviewed trace beside this
// test (written anew with Q_UPDATE_GOLDENS set).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Commun/K/KMeca/Door/CKHkDoor.h"
#include "Commun/K/KMeca/Door/CKHkFoldawayBridge.h"
#include "Commun/K/KMeca/Door/KTestDoor.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "Commun/K/KMeca/KTestMecaTrace.h"
#include "Commun/K/KMeca/Telepher/CKHkTelepher.h"
#include "Commun/K/KMeca/Telepher/CKHkTelepherTowed.h"
#include "Commun/K/KMeca/Telepher/KTestTelepherWorld.h"
#include "Commun/K/KMeca/Toll/CKHkToll.h"
#include "Commun/K/KMeca/Toll/KTestToll.h"
#include "cmake/qTestPaths.h"
#include "K/KCore/CGround.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"

// Named: the library's tests build as one unit, beside the machines' scene.
namespace kpassages
{
namespace
{
using kdoor::CScriptDetector;
using kdoor::STestTrigger;

constexpr float c_fStep = 0.1f;     // seconds a frame
constexpr float c_fWalk = 3.0f;     // a walking hero's speed
constexpr int c_iSegments = 4;      // the bridge's
constexpr float c_fTollX = 35.0f;   // the booth beside the way at z 3, facing -z; its window 1 in front
constexpr float c_fDoorX = 40.0f;   // the door, sliding along z
constexpr float c_fBridgeX = 48.0f; // the bridge's foot

// One stretch of the recorded input: from its frame on, Corlan's stick
// (when free: he walks along it and faces it), the action key pressed on
// that frame, and the level logic's message on that frame ('b': unfold the
// bridge).
struct SInput
{
    int m_iFrame;
    float m_fStickX;
    float m_fStickZ;
    bool m_bAction;
    char m_cMessage;
    float m_fGrummetX = 0.0f;  // Grummet's stick along x
    bool m_bGrummetAction = false;
};

// Corlan walks to the station's entry (it offers itself there), presses the
// action key and boards. Grummet, beside the cable, grabs the dropped handle,
// tows a stretch and lets go; the cabin coasts past him and stops, he grabs
// it again and tows it to the end. Landed beyond the cable's end,
// Corlan walks on, turns to the toll's window and pays; the door opening, he
// walks through and stops short of the bridge, which is then told to unfold.
std::vector<SInput> const& Script()
{
    static std::vector<SInput> const script = {
        {0, 1.0f, 0.0f, false, 0},
        {19, 0.0f, 0.0f, false, 0},
        {22, 0.0f, 0.0f, true, 0},
        {23, 0.0f, 0.0f, false, 0},
        {52, 0.0f, 0.0f, false, 0, 0.0f, true},
        {53, 0.0f, 0.0f, false, 0, 1.0f},
        {80, 0.0f, 0.0f, false, 0, 0.0f, true},
        {81, 0.0f, 0.0f, false, 0},
        {110, 0.0f, 0.0f, false, 0, 0.0f, true},
        {111, 0.0f, 0.0f, false, 0, 1.0f},
        {181, 0.0f, 0.0f, false, 0},
        {200, 1.0f, 0.0f, false, 0},
        {210, 0.0f, 1.0f, false, 0},
        {211, 0.0f, 0.0f, false, 0},
        {213, 0.0f, 0.0f, true, 0},
        {214, 0.0f, 0.0f, false, 0},
        {240, 1.0f, 0.0f, false, 0},
        {278, 0.0f, 0.0f, false, 0},
        {290, 0.0f, 0.0f, false, 'b'},
        {291, 0.0f, 0.0f, false, 0},
    };
    return script;
}

SInput const& InputAt(int a_iFrame)
{
    std::vector<SInput> const& script = Script();
    size_t u = 0;
    while (u + 1 < script.size() && script[u + 1].m_iFrame <= a_iFrame)
    {
        ++u;
    }
    return script[u];
}

// A zone of a detector, along x: the script's bits from whether Corlan stands in it.
struct SZone
{
    CScriptDetector* m_pDetector;
    float m_fFrom;
    float m_fTo;
    bool m_bInside = false;
    void Detect(CVector3 const& a_vHero)
    {
        bool const bInside = a_vHero.x >= m_fFrom && a_vHero.x < m_fTo && std::fabs(a_vHero.z) < 3.0f;
        uint32_t const u32Bits = bInside ? (m_bInside ? CScriptDetector::eIn : CScriptDetector::eEnter)
                                         : (m_bInside ? CScriptDetector::eLeave : CScriptDetector::eOut);
        m_bInside = bInside;
        m_pDetector->Then({u32Bits});
    }
};

// The towed cable car's world (station at the origin, the cable 1 up along
// +x, Corlan and Grummet) with the toll, the door and the bridge beyond its
// end.
struct SPassages : ktelepher::STowed
{
    SPassages()
    {
        // Raised so that the handle dropped under the cabin hangs within Grummet's reach.
        LoadLine(CVector3(0.0f, 1.0f, 0.0f));
        PutTower(CVector3(3.5f, 0.0f, 0.5f));
        // The other passages' sounds share the car's waves; the log names them.
        char const* const aszToll[CKHkToll::eSoundCount] = {"toll opening", "toll open", "toll paid", "toll refused",
                                                            "toll closing"};
        for (uint32_t i = 0; i < CKHkToll::eSoundCount; ++i)
        {
            m_S.Ready(m_aTollSounds[i], i, aszToll[i]);
            m_apTollSounds[i] = &m_aTollSounds[i];
        }
        m_TollSounds.m_ppSounds = m_apTollSounds;
        m_TollSounds.m_u32Count = CKHkToll::eSoundCount;
        char const* const aszDoor[2] = {"door move", "door end"};
        char const* const aszBridge[2] = {"bridge railing", "bridge plank"};
        for (uint32_t i = 0; i < 2; ++i)
        {
            m_S.Ready(m_aDoorSounds[i], i, aszDoor[i]);
            m_apDoorSounds[i] = &m_aDoorSounds[i];
            m_S.Ready(m_aBridgeSounds[i], i + 2, aszBridge[i]);
            m_apBridgeSounds[i] = &m_aBridgeSounds[i];
        }
        m_DoorSounds.m_ppSounds = m_apDoorSounds;
        m_DoorSounds.m_u32Count = 2;
        m_BridgeSounds.m_ppSounds = m_apBridgeSounds;
        m_BridgeSounds.m_u32Count = 2;

        // The toll: its booth beside the way, facing it, its window's volume 1 in front.
        for (int i = 0; i < 5; ++i)
        {
            m_aTollAnims[i].duration = 0.5f;
            m_apTollAnims[i] = &m_aTollAnims[i];
        }
        m_TollAnims.m_ppAnimations = m_apTollAnims;
        m_TollAnims.m_u32Count = 5;
        Place(m_TollNode, CVector3(c_fTollX, 0.0f, 3.0f));
        m_TollNode.LocalMatrix().at = LwV3d{0.0f, 0.0f, -1.0f};
        m_TollNode.LocalMatrix().right = LwV3d{-1.0f, 0.0f, 0.0f};
        m_TollNode.WorldMatrix() = m_TollNode.LocalMatrix();
        Place(m_TollVolume, CVector3(c_fTollX, 0.0f, 2.0f));
        m_TollD.m_apRefs[0] = &m_TollNode;
        m_TollD.m_apRefs[1] = &m_TollSounds;
        m_TollD.m_apRefs[2] = &m_Booth;
        m_TollD.m_apRefs[3] = &m_TollAnims;
        m_TollD.m_apRefs[4] = &m_TollVolume;

        // The door: two pairs of zones before and after it, opening 2 along z
        // at 2 a second; when every pair has seen Corlan cross, it closes
        // once it lies behind the camera; nothing otherwise.
        Place(m_DoorNode, CVector3(c_fDoorX, 0.0f, 0.0f));
        m_DoorD.m_pLeaf = &m_DoorNode;
        m_DoorD.m_u32Flags = 4u << CKHkDoor::eAxisShift;
        m_DoorD.m_fSpeed = 2.0f;
        for (uint8_t u = 0; u < 7; ++u)
        {
            m_DoorD.m_u16ActionTable = uint16_t(m_DoorD.m_u16ActionTable | ((u == 3 ? 1u : 2u) << (2u * u)));
        }
        m_DoorD.m_ZoneA = {&m_aZoneA[0], &m_aZoneA[1]};
        m_DoorD.m_ZoneB = {&m_aZoneB[0], &m_aZoneB[1]};
        m_DoorD.m_pSounds = &m_DoorSounds;
        m_DoorD.m_apMeshes[0] = &m_aDoorMeshes[0];
        m_DoorD.m_apMeshes[1] = &m_aDoorMeshes[1];
        m_aZones[0] = {&m_aZoneA[0], c_fDoorX - 3.0f, c_fDoorX};
        m_aZones[1] = {&m_aZoneB[0], c_fDoorX, c_fDoorX + 3.0f};
        m_aZones[2] = {&m_aZoneA[1], c_fDoorX - 2.0f, c_fDoorX};
        m_aZones[3] = {&m_aZoneB[1], c_fDoorX, c_fDoorX + 2.0f};

        // The bridge of 4 segments, its node at its foot.
        Place(m_BridgeNode, CVector3(c_fBridgeX, 0.0f, 0.0f));
        m_BridgeD.m_pLeaf = &m_BridgeNode;
        // A railing spring that settles at ten frames a second (K dt^2 well below 2).
        m_BridgeD.m_afMotion[2] = 40.0f;
        m_BridgeD.m_afMotion[3] = 8.0f;
        m_BridgeD.m_pSounds = &m_BridgeSounds;
        for (int i = 0; i < c_iSegments; ++i)
        {
            m_BridgeD.m_Segments.push_back({&m_aBridgeMeshes[i][1], &m_aRailings[i], &m_aBridgeMeshes[i][0],
                                            &m_aPlanks[i], &m_aBridgeMeshes[i][2]});
        }

        // Corlan's node is his group's virtual movable, which the door measures from.
        m_Group.m_pVirtualMovable = &m_Rider;
        m_Manager.m_uMoney = 25;
        m_S.m_W.m_World.m_pPages->SetServiceCamera(&m_Camera);
    }
    ~SPassages()
    {
        m_Triggers.clear();
        m_Bridge.Destroy();
        m_Door.SectorNowInvalid();
        m_Door.Destroy();
        m_Toll.Destroy();
        m_S.m_W.m_World.m_pPages->SetServiceCamera(nullptr);
        m_Group.m_pVirtualMovable = nullptr;
        for (CKSoundDictionaryID* p : {&m_TollSounds, &m_DoorSounds, &m_BridgeSounds})
        {
            p->m_ppSounds = nullptr;
            p->m_u32Count = 0;
        }
        m_TollAnims.m_ppAnimations = nullptr;
        m_TollAnims.m_u32Count = 0;
    }
    static void Place(CSGLeaf& a_rLeaf, CVector3 const& a_vAt)
    {
        a_rLeaf.LocalMatrix().pos = a_vAt;
        a_rLeaf.WorldMatrix().pos = a_vAt;
    }
    // Loads the four passages the way their sector does.
    bool LoadAll()
    {
        if (Load() != 1)
        {
            return false;
        }
        CKTestMemFile tollOut, doorOut, bridgeOut;
        ktoll::WriteToll(&tollOut, m_TollD);
        kdoor::WriteDoor(&doorOut, m_DoorD);
        kdoor::WriteBridge(&bridgeOut, m_BridgeD);
        CKTestMemFile tollIn(tollOut.m_Bytes), doorIn(doorOut.m_Bytes), bridgeIn(bridgeOut.m_Bytes);
        if (m_Toll.Load(&tollIn, eSerializationLevel) != 1 || m_Door.Load(&doorIn, eSerializationLevel) != 1 ||
            m_Bridge.Load(&bridgeIn, eSerializationLevel) != 1)
        {
            return false;
        }
        m_Toll.Start();
        m_Toll.SetDefaultState(false);
        m_Toll.SectorNowValid();
        m_TollVolume.WorldMatrix().pos = m_TollVolume.LocalMatrix().pos;
        m_Door.Start();
        m_Door.SectorNowValid();
        m_Door.Update(&m_S.m_Clock);  // the closed end signalled once, before the level listens
        uint8_t const u8On = 1;
        m_Door.MessageProc(CKHkDoor::c_usDetector, const_cast<uint8_t*>(&u8On));
        m_Bridge.Start();
        m_Bridge.SetDefaultState(false);
        m_Bridge.SectorNowValid();
        // The level logic listens to the passages' triggers from here on.
        m_Triggers.clear();
        for (auto [pStarter, szName] :
             {std::pair{&m_Toll.m_oPaidTrigger, "toll paid trigger"}, {&m_Door.m_OpenedTrigger, "door opened trigger"},
              {&m_Door.m_ClosedTrigger, "door closed trigger"}, {&m_Bridge.m_OpenedTrigger, "bridge opened trigger"},
              {&m_Telepher.m_oTriggerEnter, "car enter trigger"}, {&m_Telepher.m_oTriggerLeave, "car leave trigger"},
              {&m_Telepher.m_oTriggerTowStart, "tow start trigger"}})
        {
            m_Triggers.push_back({std::make_unique<STestTrigger>(*pStarter), szName});
        }
        m_Corlan.m_vPosition = CVector3(-6.0f, 0.0f, 2.0f);
        m_Corlan.m_vDirection = CVector3(1.0f, 0.0f, 0.0f);
        FollowNode(true);
        m_S.m_Host.m_Log.clear();
        m_Log.clear();
        return true;
    }
    bool Held() const { return m_Corlan.ExtGetExternController() != nullptr; }
    // Corlan's node and his position agree: a free Corlan's node follows his
    // position, a held one's position follows his node (placed by the car).
    void FollowNode(bool a_bFree)
    {
        if (a_bFree)
        {
            Place(m_Rider, m_Corlan.m_vPosition);
        }
        else if (m_Rider.m_pParent == &m_Cabin)
        {
            // Seated: where the swinging cabin holds him, as the frame's scene pass leaves it.
            CMatrix34 mCabin, mRider;
            mCabin.MultiplyMatrix(CMatrix34(m_Cabin.LocalMatrix()), CMatrix34(m_Car.LocalMatrix()));
            mRider.MultiplyMatrix(CMatrix34(m_Rider.LocalMatrix()), mCabin);
            m_Cabin.WorldMatrix() = mCabin;
            m_Rider.WorldMatrix() = mRider;
            m_Corlan.m_vPosition = CVector3(mRider.pos);
        }
        else
        {
            m_Corlan.m_vPosition = CVector3(m_Rider.LocalMatrix().pos);
            m_Rider.WorldMatrix().pos = m_Rider.LocalMatrix().pos;
        }
    }
    // The handle in Grummet's hand is where his hand is, as the frame's scene
    // pass leaves it (the car lets it go from there).
    void HandInHand()
    {
        if (m_Handle.m_pParent == &m_TowerNode)
        {
            m_Handle.WorldMatrix().pos =
                KVec::Add(CVector3(m_TowerNode.WorldMatrix().pos), CVector3(m_Handle.LocalMatrix().pos));
        }
    }
    // What the hero double does with what the car asks of it: the go-to
    // walks at walking speed and reports the arrival; the curve jump follows
    // its four points over its duration and ends.
    void MoveHeldCorlan()
    {
        if (m_Corlan.m_u32ControlFlags & IKHkHero::eCtrlCurveJump)
        {
            m_fJumpTime = std::min(m_fJumpTime + c_fStep, m_Corlan.m_fCurveDuration);
            float const t = m_Corlan.m_fCurveDuration > 0.0f ? m_fJumpTime / m_Corlan.m_fCurveDuration : 1.0f;
            float const u = 1.0f - t;
            CVector3 const* p = m_Corlan.m_avCurve;
            auto at = [u, t](float a_f0, float a_f1, float a_f2, float a_f3) {
                return u * u * u * a_f0 + 3.0f * u * u * t * a_f1 + 3.0f * u * t * t * a_f2 + t * t * t * a_f3;
            };
            Place(m_Rider, CVector3(at(p[0].x, p[1].x, p[2].x, p[3].x), at(p[0].y, p[1].y, p[2].y, p[3].y),
                                    at(p[0].z, p[1].z, p[2].z, p[3].z)));
            if (m_fJumpTime >= m_Corlan.m_fCurveDuration)
            {
                m_Corlan.m_u32ControlFlags &= ~IKHkHero::eCtrlCurveJump;
            }
            return;
        }
        m_fJumpTime = 0.0f;
        if (m_Rider.m_pParent == &m_Cabin || m_Corlan.m_bArrived)
        {
            return;
        }
        CVector3 const vTo = KVec::Sub(m_Corlan.m_vTrackingTarget, m_Corlan.m_vPosition);
        float const fLength = std::sqrt(vTo.x * vTo.x + vTo.z * vTo.z);
        if (fLength <= c_fWalk * c_fStep)
        {
            m_Corlan.m_vPosition = m_Corlan.m_vTrackingTarget;
            m_Corlan.m_bArrived = true;
        }
        else
        {
            m_Corlan.m_vPosition.x += vTo.x / fLength * c_fWalk * c_fStep;
            m_Corlan.m_vPosition.z += vTo.z / fLength * c_fWalk * c_fStep;
        }
        Place(m_Rider, m_Corlan.m_vPosition);
    }
    void Step(int a_iFrame)
    {
        SInput const& in = InputAt(a_iFrame);
        bool const bAction = in.m_bAction && in.m_iFrame == a_iFrame;
        m_Events.clear();
        m_Manager.InternResetHeroControlInfos();
        m_S.m_Clock.Step(c_fStep);
        // Corlan: free, he walks by his stick; held, the car moves him.
        if (!Held())
        {
            m_Corlan.m_bArrived = false;
            m_Corlan.m_vPosition.x += in.m_fStickX * c_fWalk * c_fStep;
            m_Corlan.m_vPosition.z += in.m_fStickZ * c_fWalk * c_fStep;
            if (in.m_fStickX != 0.0f || in.m_fStickZ != 0.0f)
            {
                m_Corlan.m_vDirection = CVector3(in.m_fStickX, 0.0f, in.m_fStickZ);
            }
            FollowNode(true);
        }
        m_Corlan.m_u32ControlFlags = bAction ? m_Corlan.m_u32ControlFlags | IKHkHero::eCtrlStickAction
                                             : m_Corlan.m_u32ControlFlags & ~IKHkHero::eCtrlStickAction;
        // The action key uses the car when it offered itself on the frame before (the toll reads the key itself).
        if (bAction && !Held() && m_bCarOffered)
        {
            m_Events.push_back("use car " + std::to_string(m_Telepher.MessageProc(CKHkTelepher::c_usUse, &m_Corlan)));
        }
        // Grummet walks by his stick, towing or not (the car leaves him his dynamics).
        CVector3 vGrummet(m_TowerNode.LocalMatrix().pos);
        vGrummet.x += in.m_fGrummetX * c_fWalk * c_fStep;
        PutTower(vGrummet);
        m_Grummet.m_vPosition = vGrummet;
        HandInHand();
        bool const bGrummetAction = in.m_bGrummetAction && in.m_iFrame == a_iFrame;
        m_Grummet.m_u32ControlFlags = bGrummetAction ? m_Grummet.m_u32ControlFlags | IKHkHero::eCtrlStickAction
                                                     : m_Grummet.m_u32ControlFlags & ~IKHkHero::eCtrlStickAction;
        if (bGrummetAction && m_bOfferedToGrummet && !m_Telepher.m_pTower)
        {
            m_Events.push_back("grab " + std::to_string(m_Telepher.MessageProc(CKHkTelepher::c_usUse, &m_Grummet)));
        }
        // The camera trails the leader by 4 along the passage.
        m_Camera.m_vCurrentPosition = CVector3(m_Corlan.m_vPosition.x - 4.0f, 2.0f, m_Corlan.m_vPosition.z);
        // The car's zone is the station's entry; the door's pairs are along x.
        bool const bAtStation = std::fabs(m_Corlan.m_vPosition.x) < 1.5f && std::fabs(m_Corlan.m_vPosition.z - 2.0f) < 1.5f;
        m_CarZone.Detect(bAtStation ? CVector3() : CVector3(-100.0f, 0.0f, 0.0f));
        for (SZone& zone : m_aZones)
        {
            zone.Detect(m_Corlan.m_vPosition);
        }
        size_t const uOffers = m_Corlan.m_Offers.size();
        m_Telepher.Update(&m_S.m_Clock);
        m_bCarOffered = m_Corlan.m_Offers.size() > uOffers && m_Corlan.m_Offers.back().m_pObject == &m_Telepher;
        if (m_bCarOffered)
        {
            m_Events.push_back("offer car");
        }
        HandInHand();
        uint32_t u32Priority = 0;
        m_bOfferedToGrummet = m_Manager.GetUsableObjectOffer(u32Priority) == &m_Telepher && u32Priority == 1;
        if (m_bOfferedToGrummet)
        {
            m_Events.push_back("offer handle");
        }
        if (Held())
        {
            MoveHeldCorlan();
        }
        FollowNode(!Held());
        m_Toll.Update(&m_S.m_Clock);
        if (m_Manager.m_pUsableObject == &m_Toll)
        {
            m_Events.push_back("offer toll");
        }
        m_DoorNode.WorldMatrix().pos = m_DoorNode.LocalMatrix().pos;
        m_Door.Update(&m_S.m_Clock);
        m_Bridge.Update(&m_S.m_Clock);
        // The level logic: the toll's trigger opens the door; the script's message unfolds the bridge.
        for (auto& [pTrigger, sName] : m_Triggers)
        {
            if (pTrigger->Fired())
            {
                m_Events.push_back(sName);
                ++m_Counts[sName];
            }
        }
        if (std::find(m_Events.begin(), m_Events.end(), "toll paid trigger") != m_Events.end())
        {
            uint8_t u8Open = 1;
            m_Events.push_back("open door " + std::to_string(m_Door.MessageProc(CKHkDoor::c_usOpen, &u8Open)));
        }
        if (in.m_cMessage == 'b' && in.m_iFrame == a_iFrame)
        {
            uint8_t u8Open = 1;
            m_Events.push_back("unfold bridge " +
                               std::to_string(m_Bridge.MessageProc(CKHkFoldawayBridge::c_usOpen, &u8Open)));
        }
    }
    // One line a frame: Corlan (position, held, seated), the car (state,
    // cable position, door angles, node matrix), the money, the toll's state,
    // the door (opening, node, situation), the bridge (state, each plank and
    // railing), then what happened this frame.
    std::string Line(int a_iFrame)
    {
        std::string s;
        kmeca::PutTrace(s, "%3.0f", a_iFrame);
        s += " corlan";
        for (float f : {m_Corlan.m_vPosition.x, m_Corlan.m_vPosition.y, m_Corlan.m_vPosition.z})
        {
            kmeca::PutTrace(s, " %.4f", double(f));
        }
        s += Held() ? " held" : " free";
        s += m_Rider.m_pParent == &m_Cabin ? " seated" : "";
        s += m_Corlan.IsLeader() ? " leads" : "";
        s += " | grummet";
        for (float f : {m_TowerNode.LocalMatrix().pos.x, m_TowerNode.LocalMatrix().pos.z})
        {
            kmeca::PutTrace(s, " %.4f", double(f));
        }
        s += m_Telepher.m_pTower == &m_Grummet ? " tows" : "";
        s += m_Grummet.IsLeader() ? " leads" : "";
        // The handle where its holder puts it: in the tower's hand, or free in the world.
        s += m_Handle.m_pParent == &m_TowerNode ? " | handle in hand" : " | handle";
        for (float f : {m_Handle.LocalMatrix().pos.x, m_Handle.LocalMatrix().pos.y, m_Handle.LocalMatrix().pos.z})
        {
            kmeca::PutTrace(s, " %.4f", double(f));
        }
        s += m_Handle.IsHidden() ? " hidden" : "";
        kmeca::PutTrace(s, " | car %.0f", m_Telepher.GetState());
        kmeca::PutTrace(s, " %.4f", m_Telepher.m_fPathPos);
        kmeca::PutTrace(s, " %.4f", m_Telepher.m_fDoor1Angle);
        kmeca::PutTrace(s, " %.4f", m_Telepher.m_fDoor2Angle);
        kmeca::PutTraceMatrix(s, m_Car.LocalMatrix());
        kmeca::PutTrace(s, " | money %.0f", m_Manager.m_uMoney);
        kmeca::PutTrace(s, " | toll %.0f", m_Toll.GetState());
        s += m_Toll.m_bOpen ? " open" : " shut";
        kmeca::PutTrace(s, " | door %.4f", m_Door.m_fOpening);
        kmeca::PutTrace(s, " z %.4f", m_DoorNode.LocalMatrix().pos.z);
        kmeca::PutTrace(s, " s%.0f", (m_Door.m_u32Flags & CKHkDoor::eSituationMask) >> CKHkDoor::eSituationShift);
        kmeca::PutTrace(s, " | bridge %.0f", m_Bridge.GetState());
        for (int i = 0; i < c_iSegments; ++i)
        {
            kmeca::PutTrace(s, " %.4f", m_aPlanks[i].LocalMatrix().pos.y);
            kmeca::PutTrace(s, ",%.4f", m_aPlanks[i].LocalMatrix().pos.z);
            kmeca::PutTrace(s, "/%.4f", m_aRailings[i].LocalMatrix().pos.y);
        }
        for (std::string const& e : m_S.m_Host.m_Log)
        {
            if (e.rfind("update ", 0) != 0)
            {
                s += " [" + e + "]";
            }
        }
        m_S.m_Host.m_Log.clear();
        for (std::string const& e : m_Log)
        {
            s += " [camera " + e + "]";
            ++m_Counts["camera " + e];
        }
        m_Log.clear();
        for (std::string const& e : m_Manager.m_MoneyLog)
        {
            s += " [" + e + "]";
        }
        m_Manager.m_MoneyLog.clear();
        for (std::string const& e : m_Events)
        {
            s += " [" + e + "]";
        }
        return s + "\n";
    }

    CKSound m_aTollSounds[CKHkToll::eSoundCount];
    CKSound* m_apTollSounds[CKHkToll::eSoundCount] = {};
    CKSoundDictionaryID m_TollSounds;
    CKSound m_aDoorSounds[2];
    CKSound* m_apDoorSounds[2] = {};
    CKSoundDictionaryID m_DoorSounds;
    CKSound m_aBridgeSounds[2];
    CKSound* m_apBridgeSounds[2] = {};
    CKSoundDictionaryID m_BridgeSounds;
    kdoor::CCameraAt m_Camera;
    SZone m_CarZone{&m_Detector, -1.0f, 1.0f};
    // The toll.
    CAnimation m_aTollAnims[5];
    CAnimation* m_apTollAnims[5] = {};
    CAnimationDictionary m_TollAnims;
    CAnimatedNode m_Booth;
    CNode m_TollNode;
    CKAABB m_TollVolume;
    ktoll::STollData m_TollD;
    CKHkToll m_Toll;
    // The door.
    CNode m_DoorNode;
    CScriptDetector m_aZoneA[2];
    CScriptDetector m_aZoneB[2];
    SZone m_aZones[4] = {{nullptr, 0, 0}, {nullptr, 0, 0}, {nullptr, 0, 0}, {nullptr, 0, 0}};
    CCollisionMesh m_aDoorMeshes[2];
    kdoor::SDoorData m_DoorD;
    CKHkDoor m_Door;
    // The bridge.
    CNode m_BridgeNode;
    CNode m_aRailings[c_iSegments];
    CNode m_aPlanks[c_iSegments];
    CCollisionMesh m_aBridgeMeshes[c_iSegments][3];
    kdoor::SBridgeData m_BridgeD;
    CKHkFoldawayBridge m_Bridge;
    // The level logic's view.
    std::vector<std::pair<std::unique_ptr<STestTrigger>, std::string>> m_Triggers;
    std::vector<std::string> m_Events;
    std::map<std::string, int> m_Counts;
    float m_fJumpTime = 0.0f;
    bool m_bCarOffered = false;
    bool m_bOfferedToGrummet = false;
};

TEST(KMecaPassagesSceneTest, GrummetTowsCorlanWhoPaysWalksThroughTheDoorAndTheBridgeUnfoldsAsTheTraceSays)
{
    SPassages w;
    ASSERT_TRUE(w.LoadAll());
    constexpr int c_iFrames = 360;
    std::vector<std::string> lines;
    int iSeated = 0;
    float fFarthestRide = 0.0f;
    for (int i = 0; i < c_iFrames; ++i)
    {
        w.Step(i);
        iSeated += w.m_Rider.m_pParent == &w.m_Cabin ? 1 : 0;
        fFarthestRide = std::max(fFarthestRide, w.m_Telepher.m_fPathPos);
        lines.push_back(w.Line(i));
    }
    // What a reviewer looks for, whatever the file says: the full ride, towed
    // twice by Grummet, and the cabin back at its station with Corlan leading
    // again; paid once, the price taken; the door opened by the toll and
    // closed behind him, once each; the bridge unfolded, every plank up.
    EXPECT_GT(iSeated, 50);
    EXPECT_EQ(fFarthestRide, 30.0f);
    EXPECT_EQ(w.m_Telepher.GetState(), CKHkTelepher::eStateOff);
    EXPECT_EQ(w.m_Telepher.m_fPathPos, 0.0f);
    EXPECT_FALSE(w.Held());
    EXPECT_EQ(w.m_Counts["tow start trigger"], 2);
    EXPECT_EQ(w.m_Telepher.m_pTower, nullptr);
    EXPECT_EQ(w.m_Grummet.ExtGetExternController(), nullptr);
    EXPECT_TRUE(w.m_Corlan.IsLeader());
    EXPECT_FALSE(w.m_Grummet.IsLeader());
    EXPECT_TRUE(w.m_Handle.IsHidden()) << "back at its rest under the cabin";
    EXPECT_EQ(w.m_Manager.m_uMoney, 25u - 10u);
    EXPECT_TRUE(w.m_Toll.m_bOpen);
    for (char const* sz : {"toll paid trigger", "door opened trigger", "door closed trigger", "bridge opened trigger",
                           "car enter trigger"})
    {
        EXPECT_EQ(w.m_Counts[sz], 1) << sz;
    }
    EXPECT_EQ(w.m_Counts["car leave trigger"], 0) << "the ride ended with the jump, not back at the station";
    EXPECT_EQ(w.m_Door.m_fOpening, 0.0f);
    EXPECT_GT(w.m_Corlan.m_vPosition.x, c_fDoorX + 3.0f);
    EXPECT_EQ(w.m_Bridge.GetState(), 2);

    kmeca::ExpectReviewedTrace(std::string(qTestSourceDir()) + "/KMecaPassagesScene_golden.txt", lines);
}
}  // namespace
}  // namespace kpassages
