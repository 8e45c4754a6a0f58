// The hero level fixture shared by the hero and bonus libraries' traces: the
// ground world with its shallow pool, a path-finding graph over the flat, a
// leader and two followers of the generic group, ten recorded sounds and a
// classic camera behind the leader; RunLevel plays a pad script through whole
// frames and writes each frame's trace rows. Tests only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/KTestHeroGeneric.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KSL/KTestSound.h"
#include "K/KServices/KServiceCamera/CKCameraClassicTrack.h"
#include "K/KServices/KServiceCamera/CKCameraSector.h"
#include "K/KServices/KServiceCamera/KTestCamera.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServicePathFinding/KTestPathFinding.h"

namespace kherolevel
{
using namespace khero;

constexpr int c_iLevelFrames = 600;
constexpr float c_fLevelDt = 1.0f / 30.0f;
constexpr int c_iBehindCameraAsked = 380;  // follower 2 is asked to go behind the camera
constexpr int c_iUndrawnFirst = 400;       // and is not drawn from here
constexpr int c_iUndrawnLast = 420;
constexpr unsigned c_uLevelSounds = 10;
constexpr int c_iSoundRow = 9;  // the hero column of a sound row

// The moves of the hook itself, not the recording ones of the generic hero.
class CMovingHero : public CGenericHero
{
public:
    void TrackLeadWithPF(IKTime* a_pTime) override { IKHkHero::TrackLeadWithPF(a_pTime); }
    bool GoToStaticPosWithPF(IKTime* a_pTime, CVector3 const& a_vGoal, CVector3 const& a_vDirection,
                             bool a_bNormal) override
    {
        return IKHkHero::GoToStaticPosWithPF(a_pTime, a_vGoal, a_vDirection, a_bNormal);
    }
};

// Stick stretches: frames, stick x, y, jump and action strokes on the first frame.
struct SStickStretch
{
    int m_iFrames;
    float m_fX, m_fY;
    bool m_bJump;
    bool m_bAction = false;
};
inline std::vector<SStickStretch> const& StickScript()
{
    static std::vector<SStickStretch> const s = {
        {20, 0, 0, false},     // still
        {90, 0, -1, false},    // forward (the stick's y is down), away from the camera
        {12, 0, -1, true},     // a jump
        {30, 0, -1, true},     // the second jump at the top of the first
        {40, 0, 0, false},     // landed, standing
        {80, 0, -1, false},    // forward to the edge of the flat
        {100, 0, 0, false},    // standing while the followers settle
        {60, 0, -1, false},    // down into the shallow pool
        {168, 0, 0, false},    // standing in the water to the end
    };
    return s;
}

inline std::vector<std::vector<double>> ParseLevelTrace(std::string const& a_sText)
{
    std::vector<std::vector<double>> rows;
    std::istringstream lines(a_sText);
    std::string sLine;
    while (std::getline(lines, sLine))
    {
        std::istringstream values(sLine);
        std::vector<double> row;
        double d = 0.0;
        while (values >> d)
        {
            row.push_back(d);
        }
        rows.push_back(row);
    }
    return rows;
}

class CHeroLevelFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The graph: one node over the flat and the shallow pool, cells of 1,
        // as high as the camera flies.
        g_fPFFixedCellSize = 1.0f;
        CKSrvPathFinding::UpdatePFConstant();
        CPFGrid::InitializePalette();
        m_Graph.AddNode(CVector3(-20.0f, -1.0f, -20.0f), std::vector<std::string>(48, std::string(40, '1')), 6.0f);
        ASSERT_TRUE(m_Graph.Publish());
        ASSERT_EQ(m_Service.InitializeService(), 1);
        m_Service.m_Graph.m_ppNodes = m_Graph.m_Graph.m_ppNodes;
        m_Service.m_Graph.m_u32Count = m_Graph.m_Graph.m_u32Count;
        ASSERT_TRUE(m_W.Import());
        CKYellowPages* pPages = m_W.m_W.m_World.m_pPages;
        pPages->SetServicePathFinding(&m_Service);
        // The sounds "0".."9" of one dictionary, played through the recording host.
        // The sound module opens the file systems itself; the level's are done with.
        CloseLwFileSystem();
        pPages->SetSoundModule(&m_Sound);
        ASSERT_EQ(m_Sound.InitializeModule(nullptr), 1);
        m_Sound.m_ppDictionaries = new CKSoundDictionary*[1]{&m_SoundData};
        m_Sound.m_u32DictionaryCount = 1;
        m_SoundData.m_pWaves = new CKWave[c_uLevelSounds];
        m_SoundData.m_u32WaveCount = c_uLevelSounds;
        for (unsigned u = 0; u < c_uLevelSounds; ++u)
        {
            m_SoundData.m_pWaves[u].m_fDuration = 0.5f;
            m_SoundData.m_pWaves[u].m_u16Rate = 22050;
            m_aSounds[u].m_u32Id = u;
            m_aSounds[u].m_pWave = m_Sound.GetKWaveFromSoundID(u);
            m_apSounds[u] = &m_aSounds[u];
            m_Host.m_Names[&m_aSounds[u]] = std::to_string(u);
        }
        m_SoundDictionary.m_ppSounds = m_apSounds;
        m_SoundDictionary.m_u32Count = c_uLevelSounds;
        // Footstep 0, landing 2, jump 4, hurt 6, swim 7, water entry 8, leader change 9.
        uint16_t const au16First[7] = {0, 2, 4, 6, 7, 8, 9};
        std::copy(au16First, au16First + 7, m_Group.m_au16SoundFirst);
        m_Group.m_Materials = {{0, 1, 0}};
        // The group: hero 0 leads player 0, heroes 1 and 2 follow it.
        m_Group.m_bPlain = false;
        m_Group.m_Counts.m_u8Heros = 3;
        m_Group.m_ppHeros = new IKHkHero*[3]{&m_aHeroes[0], &m_aHeroes[1], &m_aHeroes[2]};
        m_Group.m_u8HeroCount = 3;
        m_Group.m_u8PlacesPerLeader = 8;
        m_Group.m_fLoadedPlacementRadius = 2.0f;
        m_Group.m_fMaxPlaceHeightDifference = 1.0f;
        m_Group.m_u16LeaderViewAngle = 90;
        for (uint8_t i = 0; i < 3; ++i)
        {
            CMovingHero& hero = m_aHeroes[i];
            hero.m_u8HeroIndex = i;
            hero.m_pHeroGroup = &m_Group;
            hero.m_bPathFindingGround = true;
            SetGroundHeroTuning(hero);
            hero.m_Tuning = LevelHeroTuning();
            uint8_t const au8Threshold[5] = {0, 40, 180, 0, 40};
            for (int k = 0; k < 5; ++k)
            {
                hero.m_pSpeedModes[k].m_fAlternativeSpeed = 6.0f;
                hero.m_pSpeedModes[k].m_fAnimNormalHorizontalSpeed = k == 0 ? 0.0f : hero.m_pSpeedModes[k].m_afEntrySpeeds[0];
                hero.m_pSpeedModes[k].m_u8StickThreshold = au8Threshold[k];
            }
            hero.m_bRecordMoves = false;
            hero.m_pSoundDictionary = &m_SoundDictionary;
            hero.m_Angles.m_u8LeftFootstepMark = 25;
            hero.m_Angles.m_u8RightFootstepMark = 75;
            hero.m_pAnimDictionary = &m_Anims.m_Dictionary;
            hero.m_apRefs[1] = &m_aNodes[i];
            m_aNodes[i].WorldMatrix() = HeroIdentity();
        }
        for (CMovingHero& hero : m_aHeroes)
        {
            hero.FirstTimeInitializeDatas();
            hero.InitializeDatas(true);
            hero.m_PFCharacter.m_u32Word |= 1u << 3;
            hero.m_PathFindingCpnt.m_BaseCharacter.m_u32Word |= 1u << 3;
        }
        m_Group.FirstTimeInitializeDatas();
        m_Group.InitializeDatas();
        m_Group.UpdateLeadersAndTrackersLists();
        m_W.Place(m_aHeroes[0], {-10, 0, -12}, {0, 0, 1});
        m_W.Place(m_aHeroes[1], {-12, 0, -14}, {0, 0, 1});
        m_W.Place(m_aHeroes[2], {-8, 0, -14}, {0, 0, 1});
        for (CMovingHero& hero : m_aHeroes)
        {
            hero.m_PFPoint = CPFPoint{hero.m_vPosition, 0};
            hero.m_PathFindingCpnt.ResetCurrentPosition(hero.m_vPosition);
        }
        // The camera: one classic track behind the leader.
        CKSrvCameraService& camera = m_W.m_Camera;
        camera.SetSceneOutput(&m_Output);
        std::vector<IKSerializable*> table;
        kcamera::SBaseRecord base;
        base.m_u32Flags = IKCamera::eFlagSmoothCamera | IKCamera::eFlagSmoothTarget;
        base.m_vPosition = CVector3(-10.0f, 3.0f, -18.0f);
        base.m_vTarget = CVector3(-10.0f, 1.5f, -12.0f);
        ASSERT_EQ(kcamera::LoadRecord(m_Track, kcamera::WriteRecord(base, kcamera::ClassicFields(), table), table),
                  1);
        camera.PostLoad(eSerializationLevel);
        for (unsigned u = 0; u < CKSrvCamera::c_uNbSmoothSets; ++u)
        {
            camera.m_avSmoothFriction[u] = CVector3(9.0f, 9.0f, 9.0f);
            camera.m_avSmoothStiffness[u] = CVector3(40.0f, 30.0f, 20.0f);
        }
        camera.m_fFreezeStiffness = 30.0f;
        camera.m_fFreezeFriction = 9.0f;
        float const afBox[6] = {200.0f, 100.0f, 200.0f, -200.0f, -100.0f, -200.0f};
        std::copy(afBox, afBox + 6, m_Sector.m_afBox);
        m_Sector.m_ppTracks = new IKCamera*[1]{&m_Track};
        m_Sector.m_u32NbTracks = 1;
        m_Sector.m_u8Flags = CKCameraSector::eFlagActive;
        camera.m_pModes = new CKSrvCamera::SSectorMode[1];
        camera.m_u32NbModes = 1;
        auto* pNode = static_cast<CKSrvCamera::SSectorNode*>(g_aKFreeLists[3].Allocate());
        *pNode = {nullptr, &m_Sector};
        camera.m_pModes[0] = {pNode, 1};
        camera.m_pDefaultTarget = &m_aNodes[0];
        m_aHeroes[0].ConstructObjectMatrix(&m_W.m_Time);
        m_aNodes[0].WorldMatrix() = m_aNodes[0].LocalMatrix();
        camera.UpdateInitialize();
    }
    void TearDown() override
    {
        m_W.m_Camera.m_pDefaultTarget = nullptr;
        for (CMovingHero& hero : m_aHeroes)
        {
            hero.m_apRefs[1] = nullptr;
            hero.m_pAnimDictionary = nullptr;
            hero.m_pSoundDictionary = nullptr;
            hero.Destroy();
        }
        m_SoundDictionary.m_ppSounds = nullptr;
        m_SoundDictionary.m_u32Count = 0;
        m_Sound.DestroyModule();
        m_Sound.Destroy();
        CKYellowPages* pPages = m_W.m_W.m_World.m_pPages;
        pPages->SetSoundModule(nullptr);
        pPages->SetServicePathFinding(nullptr);
        m_Service.m_Graph.Initialize();
        g_ui16ThisRenderFrame = 0;
    }

    // Hooks of a wider level: after the heroes and their nodes each frame,
    // and its own trace rows after the heroes' and the sounds'.
    virtual void AfterHeroes(int /*a_iFrame*/) {}
    virtual void TraceMore(int /*a_iFrame*/, std::string& /*a_rTrace*/) {}

    // The script, one entry a frame (the strokes on a stretch's first frame).
    static std::vector<SStickStretch> ScriptFrames(std::vector<SStickStretch> const& a_Script)
    {
        std::vector<SStickStretch> frames;
        for (SStickStretch const& s : a_Script)
        {
            for (int i = 0; i < s.m_iFrames; ++i)
            {
                frames.push_back({1, s.m_fX, s.m_fY, s.m_bJump && i == 0, s.m_bAction && i == 0});
            }
        }
        return frames;
    }

    // Plays the frames; each frame's rows: per hero "frame hero x y z speed IA
    // animation-state animation in-air|jumped foot-in-water" (with the
    // action bit of its controls when a_bActions), then its sounds.
    std::string RunLevel(std::vector<SStickStretch> const& a_Frames, bool a_bActions = false)
    {
        std::string sTrace;
        for (int i = 0; i < int(a_Frames.size()); ++i)
        {
            SStickStretch const& f = a_Frames[size_t(i)];
            m_W.m_Time.m_afDeltas[IKTime::eGame] = c_fLevelDt;
            m_W.m_Time.m_afTotals[IKTime::eGame] += c_fLevelDt;
            m_Sticks.m_Hero = CVector2{f.m_fX, f.m_fY};
            m_Sticks.m_u32Stroke = (f.m_bJump ? 1u << IKVirtualSticks::eKeyJump : 0u) |
                                   (f.m_bAction ? 1u << IKVirtualSticks::eKeyPunchHeld : 0u);
            // Every node drawn in the previous render frame but follower 2's while hidden.
            g_ui16ThisRenderFrame = uint16_t(i + 1);
            for (int h = 0; h < 3; ++h)
            {
                bool const bHidden = h == 2 && i >= c_iUndrawnFirst && i <= c_iUndrawnLast;
                m_aNodes[h].m_ui16LastRenderFrame = bHidden ? 0 : g_ui16ThisRenderFrame;
            }
            if (i == c_iBehindCameraAsked)
            {
                EXPECT_EQ(m_aHeroes[2].MessageProc(0x0C44, nullptr), 0u);
            }
            m_Host.m_Log.clear();
            for (CMovingHero& hero : m_aHeroes)
            {
                bool const bMarked = hero.m_u32StateFlags & IKHkHero::eStateTeleportBehindCamera;
                hero.Update(&m_W.m_Time);
                if (bMarked && !(hero.m_u32StateFlags & IKHkHero::eStateTeleportBehindCamera))
                {
                    m_iBehindFrame = i;
                }
            }
            // The scene graph's pass for the nodes, which have no parent and no
            // skeleton: their matrices and the animation clock.
            for (CAnimatedNode& node : m_aNodes)
            {
                node.WorldMatrix() = node.LocalMatrix();
                node.m_fTime += c_fLevelDt;
                float const fDuration = node.GetCurrentAnimDuration();
                node.m_fAnimTime = node.m_fTime > fDuration && fDuration > 0.0f
                                       ? node.m_fTime - std::trunc(node.m_fTime / fDuration) * fDuration
                                       : node.m_fTime;
                node.m_pCurrentAnimation = node.m_pNextAnimation;
            }
            m_W.m_Camera.UpdateFrame(c_fLevelDt);
            m_Group.ComputePosAroundLeads();
            AfterHeroes(i);
            for (int h = 0; h < 3; ++h)
            {
                CMovingHero const& hero = m_aHeroes[h];
                char szLine[256];
                int n = std::snprintf(szLine, sizeof szLine, "%3d %d %.5f %.5f %.5f %.5f %d %d %d %u %d", i, h,
                                      double(hero.m_vPosition.x), double(hero.m_vPosition.y),
                                      double(hero.m_vPosition.z), double(hero.m_fHorizontalSpeed),
                                      int(hero.m_IAEngine.GetCurrent()), int(hero.m_AnimEngine.GetCurrent()),
                                      m_Anims.IndexOf(m_aNodes[h].m_pNextAnimation),
                                      hero.m_u32DynamicFlags & (IKHkHero::eDynInAir | IKHkHero::eDynJumped),
                                      (hero.m_u32ControlFlags & IKHkHero::eCtrlFootInWater) ? 1 : 0);
                if (a_bActions)
                {
                    std::snprintf(szLine + n, sizeof szLine - size_t(n), " %d",
                                  (hero.m_u32ControlFlags & IKHkHero::eCtrlStickAction) ? 1 : 0);
                }
                sTrace += szLine;
                sTrace += '\n';
            }
            for (std::string const& sPlay : m_Host.Only("play "))
            {
                char szLine[64];
                std::snprintf(szLine, sizeof szLine, "%3d %d %s\n", i, c_iSoundRow, sPlay.c_str() + 5);
                sTrace += szLine;
            }
            TraceMore(i, sTrace);
        }
        return sTrace;
    }

    int m_iBehindFrame = -1;  // the frame follower 2 went behind the camera

    kpftest::CKTestPFGraph m_Graph;
    CKSrvPathFinding m_Service;
    CHeroGroundWorld m_W{false, false, true};
    ksl::CSoundHost m_Host;
    CKSoundManager m_Sound;
    CKSoundDictionary m_SoundData;
    CKSound m_aSounds[c_uLevelSounds];
    CKSound* m_apSounds[c_uLevelSounds] = {};
    CKSoundDictionaryID m_SoundDictionary;
    CGenericAnims m_Anims;
    CGenericHeroGroup m_Group;
    CMovingHero m_aHeroes[3];
    CAnimatedNode m_aNodes[3];
    CHeroSticks m_Sticks;
    kcamera::CQuietOutput m_Output;
    CKCameraClassicTrack m_Track;
    CKCameraSector m_Sector;
};
}  // namespace kherolevel
