// The ".KWN" malformed-input harness's rows for the camera service: the
// service's level record (mode counts 0, 1 and 2), the camera sector (no
// tracks, the never-inside shape, rules past the tables) and the quake data
// (key counts 0, 1 and 2); the harness's mutations bring the counts past the
// bytes left and the handles onto objects of the wrong kind. An accepted
// service runs its start and two frames over the loaded sectors.
// Included by KTestKwnMalformed.h before its row list, whose world, object
// table and writers these use. Tests only.
#pragma once

#include <cstring>

#include "K/KCore/CKSrvCamera.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KServices/KServiceCamera/CKCamera.h"
#include "K/KServices/KServiceCamera/CKCameraQuakeDatas.h"
#include "K/KServices/KServiceCamera/CKCameraSector.h"
#include "K/KServices/KServiceCamera/CKSrvCameraService.h"

namespace kwnmalformed
{
// What the camera records name: handles 1-2 tracks, 3-4 sectors, 5 a leaf,
// 6-7 volumes.
struct SKwnCamera
{
    // The table's order gives the handles listed above, so reordering it would change what
    // existing seeds refer to.
    SKwnCamera()
        : m_Table({&m_aTracks[0], &m_aTracks[1], &m_aSectors[0], &m_aSectors[1], &m_Leaf, &m_aVolumes[0],
                   &m_aVolumes[1]})
    {
        m_aTracks[0].m_pNext = &m_aTracks[1];
        m_aTracks[1].m_vPosition = CVector3(0.0f, 2.0f, -5.0f);
        for (CKCameraSector& rSector : m_aSectors)
        {
            // The upper corner comes first and the lower one second, giving a box of 50 either
            // side of the origin.
            float const afBox[6] = {50.0f, 50.0f, 50.0f, -50.0f, -50.0f, -50.0f};
            std::memcpy(rSector.m_afBox, afBox, sizeof afBox);
            rSector.m_u8Flags = CKCameraSector::eFlagActive;
            // The array must hold as many entries as m_u32NbTracks says, here 2.
            rSector.m_ppTracks = new IKCamera*[2]{&m_aTracks[0], &m_aTracks[1]};
            rSector.m_u32NbTracks = 2;
        }
        // The second sector gets other distance and angle rules than the first, so a service
        // holding both works with two sets of rules.
        m_aSectors[1].m_u8DistanceRule = 1;
        m_aSectors[1].m_u8AngleRule = 3;
    }
    // The leaf and the volumes are destroyed explicitly here, before the members' own destructors
    // run.
    ~SKwnCamera()
    {
        m_Leaf.Destroy();
        for (CKBoundingSphere& rVolume : m_aVolumes)
        {
            rVolume.Destroy();
        }
    }
    CKCamera m_aTracks[2];
    CKCameraSector m_aSectors[2];
    CSGLeaf m_Leaf;
    CKBoundingSphere m_aVolumes[2];
    CKwnObjectTable m_Table;
};

// Writes four bytes unless an earlier write has failed. a_rbOk is never set back to true, so a
// caller can chain calls and test it once at the end.
inline void KwnPutU32(IKFile* a_pFile, uint32_t a_u32, bool& a_rbOk)
{
    a_rbOk = a_rbOk && a_pFile->Write(&a_u32, 4) == 4;
}

inline std::vector<Bytes> CameraServiceSeeds(CKwnWorld&)
{
    SKwnCamera o;
    // a_Modes: each mode's sector handles; a_u32Announced modes are said.
    auto const write = [&](IKSerializable* a_pFirst, uint32_t a_u32Announced,
                           std::vector<std::vector<IKSerializable*>> const& a_Modes, IKSerializable* a_pDefault) {
        // The order is the first camera, the mode count, each mode's sector count and sectors, the
        // default reference, a run of floats, two volumes, more floats, a count of 1 and the leaf.
        return KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
            bool bOk = KWriteReference(f, a_pFirst);
            // The announced count is passed apart from the list, so a seed could state a number
            // that differs from the modes it writes. The three seeds below keep them equal.
            KwnPutU32(f, a_u32Announced, bOk);
            for (auto const& mode : a_Modes)
            {
                KwnPutU32(f, uint32_t(mode.size()), bOk);
                for (IKSerializable* pSector : mode)
                {
                    bOk = bOk && KWriteReference(f, pSector);
                }
            }
            bOk = bOk && KWriteReference(f, a_pDefault);
            // 13 * 3 * 2 + 50 makes 128 floats, or 512 bytes. The values cycle from 0.5 to 6.5, so
            // none of them is zero.
            for (unsigned u = 0; bOk && u < 13 * 3 * 2 + 50; ++u)
            {
                float const f32 = 0.5f + float(u % 7);
                bOk = f->Write(&f32, 4) == 4;
            }
            bOk = bOk && KWriteReference(f, &o.m_aVolumes[0]) && KWriteReference(f, &o.m_aVolumes[1]);
            // 1 + 60 + 3 makes 64 floats, cycling through 0, 0.25, 0.5, 0.75 and 1.
            for (unsigned u = 0; bOk && u < 1 + 60 + 3; ++u)
            {
                float const f32 = 0.25f * float(u % 5);
                bOk = f->Write(&f32, 4) == 4;
            }
            KwnPutU32(f, 1, bOk);
            return bOk && KWriteReference(f, &o.m_Leaf);
        });
    };
    IKSerializable* const pTrack = &o.m_aTracks[0];
    IKSerializable* const pSector0 = &o.m_aSectors[0];
    IKSerializable* const pSector1 = &o.m_aSectors[1];
    // The first seed puts sector 1 in both modes. The second has no modes, and the third has one
    // mode without sectors and null camera and default references.
    return {
        write(pTrack, 2, {{pSector0, pSector1}, {pSector1}}, &o.m_Leaf),
        write(pTrack, 0, {}, &o.m_Leaf),
        write(nullptr, 1, {{}}, nullptr),
    };
}

inline int ReadCameraService(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnCamera o;
    // The published service is remembered before the local one exists and put back once that one
    // is gone, so the global slot is not left pointing at a dead object.
    CKSrvCamera* pPublished = g_pYellowPages->GetServiceCamera();
    int iResult = 0;
    {
        // The inner block ends the service's life before the slot is restored. Anything its
        // destructor does to the slot is then overwritten.
        CKSrvCameraService service;
        service.InitializeService();
        iResult = KwnReadWithStream(
            a_W, a_Input, [&](IKFile* f) { return service.Load(f, eSerializationLevel); }, &o.m_Table);
        if (iResult == 1)
        {
            service.PostLoad(eSerializationLevel);
            service.UpdateInitialize();
            service.SetTarget(&o.m_Leaf, 0.5f, false);
            service.UpdateFrame(0.02f);
            // Moves to the last mode for the second frame: 2 modes select index 1. The test for
            // zero is needed because the count is unsigned and 0 - 1 would wrap to 0xFFFFFFFF.
            service.m_u32CurrentMode = service.m_u32NbModes ? service.m_u32NbModes - 1 : 0;
            service.UpdateFrame(0.02f);
        }
        service.Destroy();
    }
    g_pYellowPages->SetServiceCamera(pPublished);
    return iResult;
}

inline std::vector<Bytes> CameraSectorSeeds(CKwnWorld&)
{
    SKwnCamera o;
    auto const write = [&](uint8_t a_u8Flags, uint32_t a_u32Announced, std::vector<IKSerializable*> const& a_Tracks,
                           uint8_t a_u8DistanceRule, uint8_t a_u8AngleRule) {
        // The layout is one flag byte, 24 bytes of box, the track count, the tracks, a four-byte
        // duration and three single bytes, the last two being the rules.
        return KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
            float const afBox[6] = {10.0f, 10.0f, 10.0f, -10.0f, -10.0f, -10.0f};
            bool bOk = f->Write(&a_u8Flags, 1) == 1 && f->Write(afBox, 24) == 24;
            KwnPutU32(f, a_u32Announced, bOk);
            for (IKSerializable* pTrack : a_Tracks)
            {
                bOk = bOk && KWriteReference(f, pTrack);
            }
            float const fDuration = 0.5f;
            uint8_t const au8Tail[3] = {1, a_u8DistanceRule, a_u8AngleRule};
            return bOk && f->Write(&fDuration, 4) == 4 && f->Write(au8Tail, 3) == 3;
        });
    };
    IKSerializable* const pA = &o.m_aTracks[0];
    IKSerializable* const pB = &o.m_aTracks[1];
    // The announced counts match the tracks listed. The last seed uses 255 for both rules, the
    // largest value a byte can hold.
    return {write(0x03, 2, {pA, pB}, 1, 2), write(0x03, 0, {}, 0, 0),
            write(0x1B, 2, {pA, pB}, 5, 11),  // the never-inside shape, rules past the tables
            write(0x0F, 1, {pB}, 255, 255)};
}

inline int ReadCameraSector(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnCamera o;
    CKCameraSector sector;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return sector.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        CKSrvCamera* pPublished = g_pYellowPages->GetServiceCamera();
        {
            // A service is set up before the sector is queried and removed before the published
            // one is restored, as in ReadCameraService.
            CKSrvCameraService service;
            service.PostLoad(eSerializationLevel);
            // The point lies inside the seeds' box of 10 either side, so the box alone does not
            // rule it out.
            sector.IsTargetInsideSector(CVector3(1.0f, 2.0f, 3.0f));
            sector.ComputeBestCamera(CVector3(), nullptr);
        }
        g_pYellowPages->SetServiceCamera(pPublished);
    }
    return iResult;
}

inline std::vector<Bytes> CameraQuakeSeeds(CKwnWorld&)
{
    // Amplitude has a stated and a written key count, which can differ. Frequency has one number,
    // but at most 4 of its keys are written, so a larger value would also give a short record.
    auto const write = [](uint32_t a_u32Amplitude, uint32_t a_u32AmplitudeWritten, uint32_t a_u32Frequency) {
        return KwnWritten([&](IKFile* f) {
            bool bOk = true;
            KwnPutU32(f, a_u32Amplitude, bOk);
            for (uint32_t u = 0; bOk && u < a_u32AmplitudeWritten; ++u)
            {
                // Keys start at 0.1 and step by 0.1, so two keys are (0.1, 0.2) and (0.2, 0.2).
                float const afKey[2] = {0.1f * float(u + 1), 0.2f};
                bOk = f->Write(afKey, 8) == 8;
            }
            KwnPutU32(f, a_u32Frequency, bOk);
            for (uint32_t u = 0; bOk && u < a_u32Frequency && u < 4; ++u)
            {
                float const afKey[2] = {0.1f * float(u + 1), 8.0f};
                bOk = f->Write(afKey, 8) == 8;
            }
            float const fScale = 1.5f;
            return bOk && f->Write(&fScale, 4) == 4;
        });
    };
    // Between them the seeds have both curves filled, the amplitude empty, and the frequency
    // empty.
    return {write(2, 2, 2), write(0, 0, 1), write(1, 1, 0)};
}

// No object table is passed to the read, because the seeds hold just counts and floats and no
// references.
inline int ReadCameraQuake(CKwnWorld& a_W, Bytes const& a_Input)
{
    CKCameraQuakeDatas datas;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return datas.Load(f, eSerializationLevel); });
    if (iResult == 1)
    {
        CKSrvCamera* pPublished = g_pYellowPages->GetServiceCamera();
        {
            CKSrvCameraService service;
            service.PostLoad(eSerializationLevel);
            CKCamera track;
            // This service was not loaded from a record, so a camera is handed to it directly
            // before the frames run.
            service.m_pPendingCamera = &track;
            datas.MessageProc(CKCameraQuakeDatas::c_u16MsgQuake, nullptr);
            // Three frames of 0.05 add up to 0.15, which lies between the first two seed keys at
            // 0.1 and 0.2. The stop message and a last frame follow.
            for (int i = 0; i < 3; ++i)
            {
                service.UpdateFrame(0.05f);
            }
            datas.MessageProc(CKCameraQuakeDatas::c_u16MsgStopQuake, nullptr);
            service.UpdateFrame(0.05f);
            // Asks for the middle of the duration the data itself reports, so the time follows the
            // loaded keys.
            datas.ComputeAmplitudeAtTime(datas.GetDuration() * 0.5f);
        }
        g_pYellowPages->SetServiceCamera(pPublished);
    }
    return iResult;
}
}  // namespace kwnmalformed
