// The ".KWN" malformed-input harness's rows for the working cinematic blocs:
// a scene whose start door starts one bloc of each of the sixteen kinds,
// loaded, checked, started and run for 300 frames of 1/30 s (no bloc may hang
// or crash the scene, whatever its counts, references, indices and times),
// then stopped. The actor has no hook and the beacon service no sector.
// Included by KTestKwnMalformed.h before its row list, whose world, object
// table and writers these use. Tests only.
#pragma once

#include <limits>

#include "K/KCore/CKSrvBeacon.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/2d/CBillboard2d.h"
#include "K/KModules/KGL/Path/CKFlaggedPath.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KServices/KServiceCinematic/CKCinematicScene.h"
#include "K/KServices/KServiceCinematic/CKScreenCinematicBlocs.h"
#include "K/KServices/KServiceCinematic/CKWalkCinematicBlocs.h"
#include "K/KServices/KServiceCinematic/CKWorldCinematicBlocs.h"
#include "K/KServices/KServiceFx/Effects/CKLightningObjectNodeFx.h"

namespace kwnmalformed
{
// Handles 1-22: scene, actor, start door, the sixteen blocs in the order
// below, billboard, leaf, flagged path.
struct SKwnBlocs
{
    SKwnBlocs()
        : m_Table({&m_Scene, &m_Actor, &m_Start, &m_Anim, &m_Group, &m_Attach, &m_Event, &m_Pause, &m_Teleport,
                   &m_Picture, &m_Video, &m_Flash, &m_Particle, &m_Sekens, &m_Camera, &m_Lightning, &m_Sound,
                   &m_PathFinding, &m_Flagged, &m_Billboard, &m_Leaf, &m_Path})
    {
    }
    SKwnCinematicServiceKeeper m_Keeper;
    CKSrvBeacon m_Beacons;  // no sector: every beacon is unknown
    CKCinematicScene m_Scene;
    CKCinematicSceneData m_Actor;
    CKStartDoor m_Start;
    CKPlayAnimCinematicBloc m_Anim;
    CKGroupBlocCinematicBloc m_Group;
    CKAttachObjectsCinematicBloc m_Attach;
    CKStartEventCinematicBloc m_Event;
    CKPauseCinematicBloc m_Pause;
    CKTeleportCinematicBloc m_Teleport;
    CKDisplayPictureCinematicBloc m_Picture;
    CKPlayVideoCinematicBloc m_Video;
    CKFlashUICinematicBloc m_Flash;
    CKParticleCinematicBloc m_Particle;
    CKSekensorCinematicBloc m_Sekens;
    CKManageCameraCinematicBloc m_Camera;
    CKLightningCinematicBloc m_Lightning;
    CKPlaySoundCinematicBloc m_Sound;
    CKPathFindingCinematicBloc m_PathFinding;
    CKFlaggedPathCinematicBloc m_Flagged;
    CBillboard2d m_Billboard;
    CSGLeaf m_Leaf;
    CKFlaggedPath m_Path;
    CKwnObjectTable m_Table;
};

constexpr uint32_t c_u32KwnBlocCount = 16;
constexpr uint32_t c_u32KwnFirstBloc = 4;

// The seed's choices, shared by every bloc.
struct SKwnBlocSeed
{
    uint32_t m_u32Actor = 2;
    uint32_t m_u32Options = 0;  // element flag bits 6 and up
    int32_t m_i32Sekens = -1;
    int32_t m_i32Block = -1;
    float m_fTime = 0.25f;      // every duration, delay and speed
    uint32_t m_u32Index = 0;    // every animation, sound and sequence index
    uint8_t m_u8Beacon = 0;     // every beacon byte
    uint32_t m_u32Count = 1;    // the group's members
};

inline Bytes WriteCinematicBlocs(SKwnBlocSeed const& a_s)
{
    CKwnWriter w;
    auto u16 = [&](uint16_t a_u) { w.m_File.Write(&a_u, 2); };
    auto f32s = [&](int a_iCount) {
        for (int i = 0; i < a_iCount; ++i)
        {
            w.F32(a_s.m_fTime);
        }
    };
    auto beacon = [&] {
        for (int i = 0; i < 4; ++i)
        {
            w.U8(a_s.m_u8Beacon);
        }
    };
    // Scene: the sixteen blocs as its links.
    u16(0x0002), w.U32(1), w.U32(2), w.U32(c_u32KwnBlocCount);
    for (uint32_t i = 0; i < c_u32KwnBlocCount; ++i)
    {
        w.U32(c_u32KwnFirstBloc + i);
    }
    w.U32(3), w.U8(0), w.U32(0xFF000000), w.F32(0.1f);
    f32s(5);
    w.U32(0), w.U32(0), w.U32(0), w.U32(0xFFFFFFFF), w.U8(1), w.F32(0.5f);
    // Actor: no hook, no dictionary, takes part, no marker.
    w.U32(0xFFFFFFFF), w.U32(0xFFFFFFFF), w.U8(5), w.U32(0xFFFFFFFF);
    // Start door: every bloc.
    w.U32(0), u16(0), u16(0xFFFF), u16(uint16_t(c_u32KwnBlocCount)), w.U32(0x12), w.U32(0xFFFFFFFF), w.U32(1);
    auto base = [&] {
        u16(0xFFFF), u16(0xFFFF), u16(0), w.U32(a_s.m_u32Actor), w.U32(0xFFFFFFFF), w.U32(0x12 | a_s.m_u32Options),
            w.U32(uint32_t(a_s.m_i32Sekens)), w.U32(uint32_t(a_s.m_i32Block)), w.F32(a_s.m_fTime), w.U32(1);
    };
    // Animation: duration, index, start, mode, range.
    base(), w.F32(a_s.m_fTime), w.U32(a_s.m_u32Index), w.F32(-1.0f), w.U8(uint8_t(a_s.m_u32Options >> 6)), f32s(2);
    // Group: members (the pause bloc), inner start and end (the pause bloc).
    base(), w.U32(a_s.m_u32Count);
    for (uint32_t i = 0; i < a_s.m_u32Count && i < 4; ++i)
    {
        w.U32(8);
    }
    w.U32(8), w.U32(8);
    // Attach: the leaf, no previous parent, no target node, a bone, offsets, an identity matrix, no hot spot.
    base(), w.U32(21), w.U32(0xFFFFFFFF), w.U32(0xFFFFFFFF), w.U8(1), w.U32(a_s.m_u32Index);
    f32s(6);
    w.U8(1), w.U8(uint8_t(a_s.m_u32Options & 1));
    for (int i = 0; i < 16; ++i)
    {
        w.F32(i % 5 == 0 ? 1.0f : 0.0f);
    }
    w.U32(0xFFFFFFFF);
    // Start event: no trigger. Pause: duration. Teleport: delay, beacon.
    base(), w.U32(0);
    base(), w.F32(a_s.m_fTime);
    base(), w.F32(a_s.m_fTime), beacon();
    // Picture: the billboard, colour, size, times, positions, alphas.
    base(), w.U32(20), w.U32(0x80FFFFFF);
    f32s(9);
    w.U8(0), w.U8(255), w.U8(128);
    // Video: none. Flash interface: state, sequence, no interface or messages.
    base(), w.U32(0), w.U32(0);
    base(), w.U8(0), w.U32(a_s.m_u32Index);
    for (int i = 0; i < 5; ++i)
    {
        w.U32(0xFFFFFFFF);
    }
    // Particles: none, duration. Sequence: index. Camera: none, transition, no target, duration.
    base(), w.U32(0), w.F32(a_s.m_fTime);
    base(), w.U32(a_s.m_u32Index);
    base(), w.U32(0xFFFFFFFF), w.F32(a_s.m_fTime), w.U8(1), w.U32(0xFFFFFFFF), w.F32(a_s.m_fTime);
    // Lightning: beacons, its data, duration.
    base(), beacon(), beacon();
    CKLightningObjectFxData data;
    data.m_fDuration = a_s.m_fTime;
    data.Save(&w.m_File, eSerializationLevel);
    w.F32(a_s.m_fTime);
    // Sound: index, volume, pitch.
    base(), w.U32(a_s.m_u32Index), w.F32(1.0f), w.F32(1.0f);
    // Path finding: speeds, arrival, delay, animation, options, beacon.
    base(), f32s(4), w.U32(a_s.m_u32Index), w.U8(uint8_t(a_s.m_u32Options >> 6)), beacon();
    // Flagged path: speeds, wait, look rate, the path, animations, ground, targets, rates, roll.
    base(), f32s(4), w.U32(22);
    for (int i = 0; i < 3; ++i)
    {
        w.U32(a_s.m_u32Index);
    }
    w.U8(1);
    f32s(7);
    return w.m_File.m_Bytes;
}

inline std::vector<Bytes> CinematicBlocSeeds(CKwnWorld&)
{
    std::vector<Bytes> seeds;
    SKwnBlocSeed s;
    seeds.push_back(WriteCinematicBlocs(s));
    // No actor, a sequence tie, every option bit, unknown beacons.
    s.m_u32Actor = 0xFFFFFFFF, s.m_u32Options = 0xFFFFFFC0, s.m_i32Sekens = 0, s.m_i32Block = 0, s.m_u8Beacon = 0xFF;
    seeds.push_back(WriteCinematicBlocs(s));
    // Times that are no number, huge indices, no members.
    s = SKwnBlocSeed();
    s.m_fTime = std::numeric_limits<float>::quiet_NaN(), s.m_u32Index = 0xFFFFFFFF, s.m_u32Count = 0;
    seeds.push_back(WriteCinematicBlocs(s));
    // Negative times, members naming the pause bloc three times.
    s = SKwnBlocSeed();
    s.m_fTime = -1.0f, s.m_u32Count = 3, s.m_u32Options = 0x3C0;
    seeds.push_back(WriteCinematicBlocs(s));
    return seeds;
}

inline int ReadCinematicBlocs(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnBlocs c;
    int iResult = KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) {
            std::vector<IKSerializable*> loaded = {&c.m_Scene, &c.m_Actor, &c.m_Start};
            for (size_t i = 0; i < c_u32KwnBlocCount; ++i)
            {
                loaded.push_back(c.m_Table.m_Objects[c_u32KwnFirstBloc - 1 + i]);
            }
            for (IKSerializable* p : loaded)
            {
                if (p->Load(f, eSerializationLevel) != 1)
                {
                    return 0;
                }
            }
            for (IKSerializable* p : loaded)
            {
                if (p->PostLoad(eSerializationLevel) != 1)
                {
                    return 0;
                }
            }
            c.m_Scene.StartCinematic();
            CKwnCinematicClock clock;
            for (int i = 0; i < 300; ++i)
            {
                c.m_Scene.UpdateCinematic(&clock);
            }
            c.m_Scene.PauseCinematic();
            c.m_Scene.ResumeCinematic();
            c.m_Scene.StopCinematic();
            return 1;
        },
        &c.m_Table);
    c.m_Scene.Destroy();
    for (size_t i = 0; i < c_u32KwnBlocCount; ++i)
    {
        c.m_Table.m_Objects[c_u32KwnFirstBloc - 1 + i]->Destroy();
    }
    return iResult;
}
}  // namespace kwnmalformed
