// Test fixtures of the sequence service: the graphics module with the real
// 2D manager and two text boxes in its text-box scene, the sound module with
// its speech over the recording host, a clock whose scaled and unscaled
// totals run apart, sticks whose skip the test strokes, the service
// registered, and sequences loaded from their level data. Tests only.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "K/KCore/CKSekens.h"
#include "K/KCore/KTestFile.h"
#include "K/KCore/IKVirtualSticks.h"
#include "K/KModules/KGL/2d/CScene2d.h"
#include "K/KModules/KGL/2d/CText2d.h"
#include "K/KModules/KGL/KTest2d.h"
#include "K/KModules/KSL/KTestSound.h"
#include "K/KServices/KServiceSekensor/CKSrvSekensor.h"
#include "SceneLib/tool/2d/Lt2dBrush.h"

namespace ksek
{
// Scaled game time (eGame) advances by the step times the scale, unscaled
// game time (ePlay, the clock sequences read) by the step.
class CSekensClock : public IKTime
{
public:
    CSekensClock() { m_i32State = eRunning; }
    double KGetExactTime() const override { return 0.0; }
    int Initialize() override { return 1; }
    void Destroy() override {}
    void Step(float a_fStep, float a_fScale)
    {
        m_afDeltas[eGame] = a_fStep * a_fScale;
        m_afDeltas[ePlay] = a_fStep;
        m_afTotals[eGame] += m_afDeltas[eGame];
        m_afTotals[ePlay] += a_fStep;
    }
};

// Only the skip action, stroked for the frames the test says.
class CSekensSticks : public IKVirtualSticks
{
public:
    CSekensSticks() { Install(this); }
    ~CSekensSticks() override
    {
        if (Get() == this)
        {
            Install(nullptr);
        }
    }
    CVector2 GetStickPosition(unsigned) const override { return {}; }
    bool GetJustStroke(unsigned a_uAction) const override { return a_uAction == eKeySkip && m_bSkip; }
    bool m_bSkip = false;
};

// A block as the level data holds it; remaining as stored (Begin sets it).
struct SSekensBlock
{
    uint32_t m_u32TextId;
    float m_fDuration;
    int32_t m_i32Voice = -1;
};

class CSekensWorld
{
public:
    static constexpr uint32_t c_u32Boxes = 2;

    CSekensWorld()
        : m_2d(640, 480, {u"zero", u"one", u"two", u"three", u"four", u"five", u"six", u"seven"})
    {
        CKYellowPages* pPages = m_2d.m_W.m_World.m_pPages;
        m_TimeManager.m_pTime = &m_Clock;
        pPages->SetTimeManager(&m_TimeManager);
        pPages->SetGameLoop(&m_Loop);
        pPages->SetCurrentLevel(&m_Level);
        pPages->SetSoundModule(&m_Sound);
        // The sound module opens the scene library's file names itself.
        if (m_2d.m_bFiles)
        {
            CloseLwFileSystem();
        }
        ksl::SSleeps::s_iCount = 0;
        CKSoundManager::s_pSleep = &ksl::SSleeps::Sleep;
        m_iSound = m_Sound.InitializeModule(nullptr);
        if (m_2d.m_pManager)
        {
            m_2d.m_pManager->m_pTextBoxScene = &m_Boxes;
        }
        for (CText2d& rBox : m_aBoxes)
        {
            rBox.m_pLocManager = &m_2d.m_Loc;
            rBox.m_vBoxSize = CVector2{0.8f, 0.2f};
            rBox.m_fSizeFactor = 25.6f;
            rBox.m_pBrush = Lt2dBrushCreate();
            rBox.m_u8Kind = IKNode2d::c_u8KindTextBox;
            rBox.SetFontId(0);
            m_Boxes.AddNode(&rBox);
        }
        m_Service.InitializeService();
        m_Objects = {m_2d.m_pManager, &m_Sound};
        m_Loading.m_pObjects = &m_Objects;
        m_Host.m_Log.clear();
    }
    ~CSekensWorld()
    {
        m_Service.Destroy();
        m_Service.DestroyService();
        m_Boxes.Destroy();  // the boxes are the world's, not the scene's
        m_Sound.DestroyModule();
        m_Sound.Destroy();
        CKSoundManager::s_pSleep = &KSleep;
        // Opened again for the 2D world, which closes it.
        if (m_2d.m_bFiles && m_iSound == 1)
        {
            CloseLwFileSystem();
            OpenLwFileSystem();
        }
        CKYellowPages* pPages = m_2d.m_W.m_World.m_pPages;
        pPages->SetSoundModule(nullptr);
        pPages->SetCurrentLevel(nullptr);
        pPages->SetGameLoop(nullptr);
        pPages->SetTimeManager(nullptr);
        m_TimeManager.m_pTime = nullptr;
    }
    CSekensWorld(CSekensWorld const&) = delete;
    CSekensWorld& operator=(CSekensWorld const&) = delete;

    bool Ready() const { return m_2d.Ready() && m_iSound == 1 && m_Sound.GetSpeechManager(); }

    // The level data of a sequence over the 2D manager (handle 0) and the
    // sound module (handle 1).
    static std::vector<unsigned char> SekensData(std::vector<SSekensBlock> const& a_Blocks, uint32_t a_u32Box,
                                                 bool a_bSkippable)
    {
        CKTestMemFile file;
        uint32_t const au32Head[3] = {0, 1, uint32_t(a_Blocks.size())};
        file.Write(au32Head, 12);
        for (SSekensBlock const& b : a_Blocks)
        {
            CKSekens::SBlock const block{b.m_u32TextId, b.m_fDuration, 0.0f, b.m_i32Voice};
            file.Write(&block, 16);
        }
        uint8_t const u8Skippable = a_bSkippable ? 1 : 0;
        file.Write(&a_u32Box, 4);
        file.Write(&u8Skippable, 1);
        return file.m_Bytes;
    }
    int Load(IKSerializable& a_rObject, std::vector<unsigned char> const& a_Bytes,
             ESerializationType a_eType = eSerializationLevel)
    {
        CKTestMemFile file(a_Bytes, &m_Loading);
        return a_rObject.Load(&file, a_eType);
    }
    // A sequence loaded, its speech markers (none: no speech record) and
    // part count loaded, post-loaded and added to the service.
    bool Make(CKSekens& a_rSekens, std::vector<SSekensBlock> const& a_Blocks, uint32_t a_u32Box, bool a_bSkippable,
              std::vector<float> const& a_Markers = {}, uint8_t a_u8Parts = 1)
    {
        if (Load(a_rSekens, SekensData(a_Blocks, a_u32Box, a_bSkippable)) != 1)
        {
            return false;
        }
        if (!a_Markers.empty())
        {
            CKTestMemFile texts;
            ksl::WriteTestSpeechParam(&texts, 0, a_Markers, a_u8Parts);
            texts.m_uPosition = 0;
            if (a_rSekens.Load(&texts, eSerializationLevelTexts) != 1)
            {
                return false;
            }
        }
        a_rSekens.PostLoad(eSerializationLevel);
        return m_Service.AddSekens(&a_rSekens);
    }

    // One frame of a_fStep seconds (scaled game time a_fScale times that),
    // the skip stroked or not: the service, then the sound module.
    void Frame(float a_fStep = 0.1f, bool a_bSkip = false, float a_fScale = 1.0f)
    {
        m_Sticks.m_bSkip = a_bSkip;
        m_Clock.Step(a_fStep, a_fScale);
        m_Service.Update(&m_Clock);
        m_Sound.PreUpdate(&m_Clock);
        m_Sound.Update(&m_Clock);
        m_Sound.PostUpdate(&m_Clock);
        m_Sticks.m_bSkip = false;
    }
    // Frames until the sequence's block changes (or it ends); the count, or
    // -1 after a_iLimit frames without a change.
    int FramesToNextBlock(CKSekens const& a_rSekens, float a_fStep = 0.1f, int a_iLimit = 200, bool a_bSkip = false,
                          float a_fScale = 1.0f)
    {
        uint32_t const u32Block = a_rSekens.GetCurrentBlock();
        for (int i = 1; i <= a_iLimit; ++i)
        {
            Frame(a_fStep, a_bSkip, a_fScale);
            if (a_rSekens.GetCurrentBlock() != u32Block)
            {
                return i;
            }
        }
        return -1;
    }
    // "shown 3" / "hidden 3": the box's state and its text id.
    std::string Box(uint32_t a_u32Box) const
    {
        CText2d const& r = m_aBoxes[a_u32Box];
        return std::string(r.IsEnabled() ? "shown " : "hidden ") + std::to_string(r.m_i32TextId);
    }
    // The speech's stream opening (speeches out of step) or not.
    void SpeechOpening(bool a_bOpening)
    {
        CKSoundStream& rStream = m_Sound.GetStreamManager()->m_aStreams[0];
        uint32_t const u32Flags = CKSoundStream::eFlagLoaded | CKSoundStream::eFlagSpeech;
        rStream.m_u32Flags = a_bOpening ? (rStream.m_u32Flags | u32Flags) : (rStream.m_u32Flags & ~u32Flags);
    }

    kgl::C2dWorld m_2d;
    ksl::CSoundHost m_Host;  // after the 2D world's, so that it is the installed host
    CSekensClock m_Clock;
    CTimeManager m_TimeManager;
    CKGameLoop m_Loop;
    CKLevel m_Level;
    CKSoundManager m_Sound;
    int m_iSound = 0;
    CScene2d m_Boxes;
    CText2d m_aBoxes[c_u32Boxes];
    CSekensSticks m_Sticks;
    CKSrvSekensor m_Service;
    std::vector<IKSerializable*> m_Objects;
    CKTestLoadingInterface m_Loading;
};
}  // namespace ksek
