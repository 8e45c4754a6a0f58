// The ".KWN" malformed-input harness's rows for the sequence service: the
// service with two sequences, one sequence alone, and the sequences' speech
// markers over good level data. Each read is loaded, post-loaded and run for
// 300 frames of 1/30 s with the player's skip every seventh frame, messages,
// text id shifts, the subtitles switch, pause, manual steps and a stop, over
// a 2D manager with one text box (no dictionary) and an idle sound module.
// Included by KTestKwnMalformed.h before its row list, whose world, object
// table and writers these use. Tests only.
#pragma once

#include "K/KCore/CKSekens.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/IKVirtualSticks.h"
#include "K/KModules/KGL/2d/CManager2d.h"
#include "K/KModules/KGL/2d/CScene2d.h"
#include "K/KModules/KGL/2d/CText2d.h"
#include "K/KModules/KSL/CKSoundManager.h"
#include "K/KServices/KServiceSekensor/CKSrvSekensor.h"

namespace kwnmalformed
{
struct SKwnSekensorKeeper
{
    CKSrvSekensor* m_pBefore = g_pYellowPages ? g_pYellowPages->GetServiceSekensor() : nullptr;
    IKVirtualSticks* m_pSticksBefore = IKVirtualSticks::Get();
    ~SKwnSekensorKeeper()
    {
        if (g_pYellowPages)
        {
            g_pYellowPages->SetServiceSekensor(m_pBefore);
        }
        IKVirtualSticks::Install(m_pSticksBefore);
    }
};

class CKwnSekensSticks : public IKVirtualSticks
{
public:
    CVector2 GetStickPosition(unsigned) const override { return {}; }
    bool GetJustStroke(unsigned a_uAction) const override { return a_uAction == eKeySkip && m_bSkip; }
    bool m_bSkip = false;
};

class CKwnSekensClock : public IKTime
{
public:
    CKwnSekensClock()
    {
        m_i32State = eRunning;
        m_afDeltas[eGame] = m_afDeltas[ePlay] = m_afDeltas[eReal] = 1.0f / 30.0f;
    }
    double KGetExactTime() const override { return 0.0; }
    int Initialize() override { return 1; }
    void Destroy() override {}
    void Step()
    {
        for (float& rTotal : m_afTotals)
        {
            rTotal += 1.0f / 30.0f;
        }
    }
};

// Handles 1-5: service, sequence A, sequence B, 2D manager, sound module.
struct SKwnSekensor
{
    SKwnSekensor() : m_Table({&m_Service, &m_A, &m_B, &m_Manager, &m_Sound})
    {
        m_Manager.m_pTextBoxScene = &m_Scene;
        m_Box.m_u8Kind = IKNode2d::c_u8KindTextBox;
        m_Scene.AddNode(&m_Box);
        IKVirtualSticks::Install(&m_Sticks);
    }
    ~SKwnSekensor()
    {
        m_Service.Destroy();
        m_Scene.Destroy();  // the box is this record's
        m_Manager.m_pTextBoxScene = nullptr;
    }
    SKwnSekensorKeeper m_Keeper;
    CKwnSekensSticks m_Sticks;
    CKwnSekensClock m_Clock;
    CKSrvSekensor m_Service;
    CKSekens m_A;
    CKSekens m_B;
    CManager2d m_Manager;
    CKSoundManager m_Sound;
    CScene2d m_Scene;
    CText2d m_Box;
    CKwnObjectTable m_Table;
};

struct SKwnSekensSeed
{
    std::vector<CKSekens::SBlock> m_Blocks = {{1, 0.5f, 0.0f, 3}, {2, -1.0f, 0.0f, -1}, {3, 0.1f, 0.0f, 4}};
    uint32_t m_u32Count = 3;  // as written, whatever the blocks
    uint32_t m_u32Manager = 4;
    uint32_t m_u32Sound = 5;
    uint32_t m_u32Box = 0;
    uint8_t m_u8Skippable = 1;
};

inline void KwnWriteSekens(CKwnWriter& a_w, SKwnSekensSeed const& a_s)
{
    a_w.U32(a_s.m_u32Manager), a_w.U32(a_s.m_u32Sound), a_w.U32(a_s.m_u32Count);
    for (CKSekens::SBlock const& b : a_s.m_Blocks)
    {
        a_w.U32(b.m_u32TextId), a_w.F32(b.m_fDuration), a_w.F32(b.m_fRemaining), a_w.U32(uint32_t(b.m_i32Voice));
    }
    a_w.U32(a_s.m_u32Box), a_w.U8(a_s.m_u8Skippable);
}

// The service's sequences: n, then the handles.
inline void KwnWriteSekensor(CKwnWriter& a_w, std::vector<uint32_t> const& a_Handles, uint32_t a_u32Count)
{
    a_w.U32(a_u32Count);
    for (uint32_t u : a_Handles)
    {
        a_w.U32(u);
    }
}

// Two sequences' speech records: value, marker count, part count, markers.
inline void KwnWriteSekensSpeech(CKwnWriter& a_w, std::vector<float> const& a_Markers, uint8_t a_u8Parts)
{
    a_w.U32(0), a_w.U8(uint8_t(a_Markers.size())), a_w.U8(a_u8Parts);
    for (float f : a_Markers)
    {
        a_w.F32(f);
    }
}

// A loaded service and its sequences, run as a level would run them.
inline void KwnRunSekensor(SKwnSekensor& a_r)
{
    a_r.m_A.PostLoad(eSerializationLevel);
    a_r.m_B.PostLoad(eSerializationLevel);
    a_r.m_Service.InitializeService();
    a_r.m_Service.Start();
    uint32_t u32Index = 0;
    a_r.m_Service.MessageProc(CKSrvSekensor::c_u16MsgBegin, &u32Index);
    for (int i = 0; i < 300; ++i)
    {
        a_r.m_Sticks.m_bSkip = i % 7 == 6;
        a_r.m_Clock.Step();
        a_r.m_Service.Update(&a_r.m_Clock);
        switch (i)
        {
        case 60:
            a_r.m_B.MessageProc(CKSrvSekensor::c_u16MsgSekensBegin, nullptr);
            break;
        case 90:
            a_r.m_Service.Pause();
            a_r.m_Service.Resume();
            a_r.m_Service.ActivateSubTitles(false);
            break;
        case 120:
            a_r.m_Service.ActivateSubTitles(true);
            a_r.m_Service.NextSekens();
            a_r.m_Service.PreviousSekens();
            break;
        case 150:
        {
            uint32_t u32Shift = 100;
            a_r.m_Service.RecursiveSekensReach(1, &u32Shift);
            a_r.m_A.SetManual(true);
            a_r.m_Service.BeginSekens(&a_r.m_A);
            break;
        }
        case 151:
        case 152:
        case 153:
            a_r.m_A.ManuallyUpdateSekens(float(i - 150));
            break;
        case 200:
            a_r.m_A.SetManual(false);
            a_r.m_Service.BeginSekens(1u);
            a_r.m_B.SetCurrentBlock(1);
            a_r.m_B.PreviousBlock();
            a_r.m_B.NextBlock();
            break;
        default:
            break;
        }
    }
    a_r.m_Service.Stop();
    a_r.m_Service.Update(&a_r.m_Clock);
    a_r.m_Service.DestroyService();
}

inline std::vector<Bytes> SekensorSeeds(CKwnWorld&)
{
    std::vector<Bytes> seeds;
    auto seed = [&](std::vector<uint32_t> const& a_Handles, uint32_t a_u32Count, SKwnSekensSeed const& a_A,
                    SKwnSekensSeed const& a_B) {
        CKwnWriter w;
        KwnWriteSekensor(w, a_Handles, a_u32Count);
        KwnWriteSekens(w, a_A);
        KwnWriteSekens(w, a_B);
        seeds.push_back(w.m_File.m_Bytes);
    };
    SKwnSekensSeed a, b;
    b.m_Blocks = {{5, -1.0f, 0.0f, -1}};
    b.m_u32Count = 1;
    b.m_u8Skippable = 0;
    seed({2, 3}, 2, a, b);
    // A null entry, a sequence twice, no sound module, no box.
    SKwnSekensSeed c = a;
    c.m_u32Sound = 0xFFFFFFFF;
    c.m_u32Box = 0xFFFFFFFF;
    seed({0xFFFFFFFF, 3, 2}, 3, c, b);
    // No sequences, then sequences with no blocks and a box that is no node.
    seed({}, 0, a, b);
    SKwnSekensSeed empty;
    empty.m_Blocks = {};
    empty.m_u32Count = 0;
    empty.m_u32Box = 7;
    seed({2, 3}, 2, empty, empty);
    // NaN and huge durations, voices beyond any dictionary.
    SKwnSekensSeed odd = a;
    odd.m_Blocks = {{0xFFFFFFFF, std::numeric_limits<float>::quiet_NaN(), 0.0f, 0x7FFFFFFF},
                    {0xFFFFFFFE, 1e30f, -1.0f, -5}};
    odd.m_u32Count = 2;
    seed({2, 3}, 2, odd, b);
    return seeds;
}

inline int ReadSekensor(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnSekensor s;
    return KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) {
            for (IKSerializable* p : {static_cast<IKSerializable*>(&s.m_Service), static_cast<IKSerializable*>(&s.m_A),
                                      static_cast<IKSerializable*>(&s.m_B)})
            {
                if (p->Load(f, eSerializationLevel) != 1)
                {
                    return 0;
                }
            }
            KwnRunSekensor(s);
            return 1;
        },
        &s.m_Table);
}

inline std::vector<Bytes> SekensSeeds(CKwnWorld&)
{
    std::vector<Bytes> seeds;
    auto seed = [&](SKwnSekensSeed const& a_s) {
        CKwnWriter w;
        KwnWriteSekens(w, a_s);
        seeds.push_back(w.m_File.m_Bytes);
    };
    SKwnSekensSeed s;
    seed(s);
    s.m_u32Box = 0xFFFFFFFF;
    s.m_u8Skippable = 0;
    s.m_u32Manager = 0xFFFFFFFF;
    seed(s);
    s = SKwnSekensSeed();
    s.m_Blocks = {{0xFFFFFFFF, -0.0f, 0.0f, -1}};
    s.m_u32Count = 1;
    s.m_u32Box = 1;
    seed(s);
    return seeds;
}

// One sequence alone in a service of its own.
inline int ReadSekens(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnSekensor s;
    return KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) {
            if (s.m_A.Load(f, eSerializationLevel) != 1)
            {
                return 0;
            }
            s.m_Service.AddSekens(&s.m_A);
            KwnRunSekensor(s);
            return 1;
        },
        &s.m_Table);
}

// The good level data the speech rows read their markers over.
inline Bytes KwnSekensSpeechLevel()
{
    CKwnWriter w;
    KwnWriteSekensor(w, {2, 3}, 2);
    SKwnSekensSeed a, b;
    b.m_Blocks = {{5, 0.2f, 0.0f, 6}, {6, -1.0f, 0.0f, -1}};
    b.m_u32Count = 2;
    KwnWriteSekens(w, a);
    KwnWriteSekens(w, b);
    return w.m_File.m_Bytes;
}

inline std::vector<Bytes> SekensSpeechSeeds(CKwnWorld&)
{
    std::vector<Bytes> seeds;
    auto seed = [&](std::vector<float> const& a_A, uint8_t a_u8PartsA, std::vector<float> const& a_B,
                    uint8_t a_u8PartsB) {
        CKwnWriter w;
        KwnWriteSekensSpeech(w, a_A, a_u8PartsA);
        KwnWriteSekensSpeech(w, a_B, a_u8PartsB);
        seeds.push_back(w.m_File.m_Bytes);
    };
    seed({0.5f, 0.0f, 0.25f}, 2, {1.0f, 0.0f}, 1);  // one marker a block
    seed({0.5f}, 1, {}, 0);                          // fewer markers than blocks
    seed({0.5f, 0.0f, 0.25f, 9.0f, 7.0f}, 255, {1.0f, 2.0f, 3.0f}, 3);  // more
    seed({std::numeric_limits<float>::quiet_NaN(), -1.0f, 1e30f}, 0, {-0.0f, 0.0f}, 1);
    return seeds;
}

inline int ReadSekensSpeech(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnSekensor s;
    Bytes const level = KwnSekensSpeechLevel();
    int const iLevel = KwnReadWithStream(
        a_W, level,
        [&](IKFile* f) {
            for (IKSerializable* p : {static_cast<IKSerializable*>(&s.m_Service), static_cast<IKSerializable*>(&s.m_A),
                                      static_cast<IKSerializable*>(&s.m_B)})
            {
                if (p->Load(f, eSerializationLevel) != 1)
                {
                    return 0;
                }
            }
            return 1;
        },
        &s.m_Table);
    if (iLevel != 1)
    {
        return iLevel;
    }
    return KwnReadWithStream(a_W, a_Input, [&](IKFile* f) {
        if (s.m_Service.Load(f, eSerializationLevelTexts) != 1)
        {
            return 0;
        }
        KwnRunSekensor(s);
        return 1;
    });
}
}  // namespace kwnmalformed
