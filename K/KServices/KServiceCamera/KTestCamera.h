// Test helpers of the camera tracks: a recorder of the service's scene output,
// a scripted camera stick, writers of the tracks' level records, and a world
// with a loaded level of collision meshes (flat ground, a walled edge, a
// floor under a ceiling, a hole) and the collision and camera services.
// Tests, benchmarks and the malformed-input harness only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "K/KBasic/KReference.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKGameLoop.h"
#include "K/KCore/CKKluster.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/IKVirtualSticks.h"
#include "K/KCore/KGlobal.h"
#include "K/KCore/KTestFile.h"
#include "K/KCore/KTestLevel.h"
#include "K/KCore/KTestLoading.h"
#include "K/KCore/KTestMeshes.h"
#include "K/KServices/KServiceCamera/CKCamera.h"
#include "K/KServices/KServiceCamera/CKCameraClassicTrack.h"
#include "K/KServices/KServiceCamera/CKSrvCameraService.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"

namespace kcamera
{
using Bytes = std::vector<unsigned char>;

// The scene output as a ratio only: the track tests read no call log.
class CQuietOutput : public IKCameraSceneOutput
{
public:
    void SetCameraFramePosition(CVector3 const&) override {}
    void LookAtLocalPoint(CVector3 const&, CVector3 const&) override {}
    void SetFocal(float) override {}
    void SetFarClipPlane(float) override {}
    void LocalRotate(CVector3 const&, float) override {}
    void PlaceVolume(IKBoundingVolume*, CVector3 const&) override {}
    void DebugText(unsigned, char const*) override {}
    float GetHeightToWidthRatio() const override { return m_fRatio; }
    float m_fRatio = 0.75f;
};

// A camera stick the test moves; installed for its lifetime.
class CScriptedSticks : public IKVirtualSticks
{
public:
    CScriptedSticks() { IKVirtualSticks::Install(this); }
    ~CScriptedSticks() override
    {
        if (IKVirtualSticks::Get() == this)
        {
            IKVirtualSticks::Install(nullptr);
        }
    }
    CVector2 GetStickPosition(unsigned a_uStick) const override
    {
        return a_uStick == c_uCameraStick ? m_Camera : CVector2{};
    }
    CVector2 m_Camera;
};

// The base record as the level stores it.
struct SBaseRecord
{
    uint32_t m_u32Flags = 0;
    uint8_t m_au8Sets[3] = {0, 0, 0};  // smooth camera, smooth target, securitize
    float m_fFar = 100.0f;
    float m_fFov = 70.0f;
    CVector3 m_vPosition;
    CVector3 m_vTarget;
    IKSerializable* m_pNext = nullptr;
    uint8_t m_u8CollisionSet = 0;

    void WriteTo(IKFile* a_pFile) const
    {
        a_pFile->Write(&m_u32Flags, 4);
        a_pFile->Write(m_au8Sets, 3);
        a_pFile->Write(&m_fFar, 4);
        a_pFile->Write(&m_fFov, 4);
        a_pFile->Write(&m_vPosition, 12);
        a_pFile->Write(&m_vTarget, 12);
        KWriteReference(a_pFile, m_pNext);
        a_pFile->Write(&m_u8CollisionSet, 1);
    }
};

// 37 four-byte fields of the classic track: the flag word, then 36 floats.
inline std::vector<float> ClassicFields()
{
    std::vector<float> f(37);
    uint32_t const u32Flags = 0x80;
    std::memcpy(f.data(), &u32Flags, 4);
    float const afPoses[9] = {2.0f, 3.0f, 9.0f, 1.0f, 1.0f, 3.0f, 1.5f, 2.0f, 6.0f};  // far, near, default
    std::copy(afPoses, afPoses + 9, f.begin() + 1);
    f[10] = 1.0f;  // turn speed
    f[11] = 4.0f;  // offset smoothing speed
    float const afSmoothed[12] = {0, 2.0f, 0, 0, 4.0f, 0, 0, 4.0f, 0, 0, 4.0f, 0};
    std::copy(afSmoothed, afSmoothed + 12, f.begin() + 12);
    f[24] = 0.0f;  // look-at shift
    for (int i = 25; i < 28; ++i)
    {
        f[i] = 30.0f;  // alignment stiffness
    }
    for (int i = 28; i < 31; ++i)
    {
        f[i] = 8.0f;  // alignment friction
    }
    f[31] = 1.5f;
    f[32] = 1.0f;
    f[33] = 1.6f;
    f[34] = 2.5f;
    f[35] = 1.0f;
    f[36] = 0.4f;
    return f;
}

// Through the saving interface over a_rTable (raw references without one).
inline Bytes WriteRecord(SBaseRecord const& a_Base, std::vector<float> const& a_Tail,
                         std::vector<IKSerializable*>& a_rTable)
{
    CKTestSavingInterface saving;
    saving.m_pObjects = &a_rTable;
    CKTestMemFile file;
    file.m_pSavingInterface = &saving;
    a_Base.WriteTo(&file);
    if (!a_Tail.empty())
    {
        file.Write(a_Tail.data(), unsigned(a_Tail.size() * 4));
    }
    return file.m_Bytes;
}

inline int LoadRecord(IKSerializable& a_rObject, Bytes const& a_Bytes, std::vector<IKSerializable*>& a_rTable)
{
    CKTestLoadingInterface loading;
    loading.m_pObjects = &a_rTable;
    CKTestMemFile file(a_Bytes, &loading);
    return a_rObject.Load(&file, eSerializationLevel);
}

inline Bytes SaveRecord(IKSerializable& a_rObject, std::vector<IKSerializable*>& a_rTable)
{
    CKTestSavingInterface saving;
    saving.m_pObjects = &a_rTable;
    CKTestMemFile file;
    file.m_pSavingInterface = &saving;
    a_rObject.Save(&file, eSerializationLevel);
    return file.m_Bytes;
}

// A square [x0, x0 + s] x [z0, z0 + s] at height y, edges as given
// ({start, end} of the vertices 0 (x0, z0), 1 (x0, z0 + s), 2 (x0 + s, z0 + s),
// 3 (x0 + s, z0)), wound so that (dz, -dx) points out.
inline kwn::SMeshData CameraSquare(float a_fX0, float a_fY, float a_fZ0, float a_fSize, uint16_t a_u16Flags,
                                   IKSerializable* a_pSector)
{
    kwn::SMeshData d;
    d.m_Vertices = {{a_fX0, a_fY, a_fZ0},
                    {a_fX0, a_fY, a_fZ0 + a_fSize},
                    {a_fX0 + a_fSize, a_fY, a_fZ0 + a_fSize},
                    {a_fX0 + a_fSize, a_fY, a_fZ0}};
    d.m_Faces = {{0, 1, 2}, {0, 2, 3}};
    d.m_vMin = {a_fX0, a_fY, a_fZ0};
    d.m_vMax = {a_fX0 + a_fSize, a_fY, a_fZ0 + a_fSize};
    d.m_u16Flags = a_u16Flags;
    d.m_pSector = a_pSector;
    return d;
}

// The camera world. Sector 0 ([-100, 100]^3), one kluster:
//  - flat ground [0, 20]^2 at 0, no edges;
//  - walled ground [40, 60] x [0, 20] at 0 whose east edge (x = 60, facing -x) carries a wall up to 5;
//  - a ceiling [-30, -10] x [0, 20] at 3 (mesh flag 8) over a floor at 0;
//  - a hole: nothing over [-60, -40] x [0, 20].
// Collision set 0: radius 0.3, target height 0, final test height 1, tolerance 0, margin 0.2.
class CCameraWorld
{
public:
    enum EGround
    {
        eCeiling,
        eFlat,
        eWalled,
        eFloor,
        eGroundCount,
    };

    CCameraWorld()
    {
        kwn::Logging() = false;
        CKYellowPages* pPages = m_W.m_World.m_pPages;
        pPages->SetGraphicModule(&m_Graphic);
        pPages->SetCurrentLevel(&m_Level);
        pPages->SetGameLoop(&m_Loop);
        m_Loop.SetGameManager(&m_Game);
        m_Pad.assign(c_uScratchPadSize, 0);
        m_pCollision = new CKSrvCollision;
        m_pCollision->m_pScratchPad = m_Pad.data();
        m_pCamera = new CKSrvCameraService;
        m_pCamera->SetSceneOutput(&m_Output);
        float const afSet[6] = {0.0f, 0.3f, 0.0f, 1.0f, 0.0f, 0.2f};
        std::copy(afSet, afSet + 6, m_pCamera->m_aafCollisionSets[0]);
        Write();
    }
    ~CCameraWorld()
    {
        delete m_pCamera;
        delete m_pCollision;
        m_W.m_Loading.UnloadStream(-1);
        m_Level.Destroy();
        CKYellowPages* pPages = m_W.m_World.m_pPages;
        m_Loop.SetGameManager(nullptr);
        pPages->SetGameLoop(nullptr);
        pPages->SetCurrentLevel(nullptr);
        pPages->SetGraphicModule(nullptr);
        kwn::Logging() = true;
    }
    CCameraWorld(CCameraWorld const&) = delete;
    CCameraWorld& operator=(CCameraWorld const&) = delete;

    void Write()
    {
        IKSerializable* pS0 = &m_SectorSource;
        kwn::SSectorData sector;
        sector.m_pRoot = &m_Graphic.m_aRoots[0];
        sector.m_u16Number = 0;
        sector.m_pMeshHead = &m_KlusterSource;
        float const afBox[6] = {100, 100, 100, -100, -100, -100};
        std::copy(afBox, afBox + 6, sector.m_afBox);
        kwn::SLevelClass roots(11, 2, 0);
        roots.m_Level = {{&m_Graphic.m_aRoots[0]}};
        kwn::SLevelClass sectors(12, 4);
        sectors.m_Level = {kwn::SObject(&m_SectorSource, kwn::SectorData(sector))};
        kwn::SLevelClass level(12, 5, 0);
        level.m_Level = {{&m_Level, kwn::LevelData({pS0}, 0, -1)}};

        kwn::SMeshData walled = CameraSquare(40, 0, 0, 20, 0x1, pS0);
        walled.m_EdgesWithHeights = {{2, 3, 5.0f, 5.0f}};  // facing the ground: it holds bodies on it
        kwn::SMeshData const data[eGroundCount] = {CameraSquare(-30, 3, 0, 20, 0x9, pS0),
                                                   CameraSquare(0, 0, 0, 20, 0x1, pS0), walled,
                                                   CameraSquare(-30, 0, 0, 20, 0x1, pS0)};
        kwn::SLevelClass grounds(12, 18);
        std::vector<IKSerializable*> groundList;
        for (int i = 0; i < eGroundCount; ++i)
        {
            grounds.m_Level.push_back({&m_aGroundSource[i], kwn::GroundData(data[i])});
            groundList.push_back(&m_aGroundSource[i]);
        }
        kwn::SLevelClass klusters(12, 66);
        klusters.m_Level = {{&m_KlusterSource, kwn::MeshKlusterData(groundList, {}, {}, nullptr, {-100, -10, -100},
                                                                    {100, 10, 100})}};
        kwn::CLevelWriter writer({roots, sectors, level, grounds, klusters});
        m_W.Put("LVL003\\LVL03.KWN", writer.Level());
    }

    // The level read and its sector loaded.
    bool Import()
    {
        if (m_W.m_Loading.ImportKLevel(3) != 1 || m_Level.m_ui32NbSectors != 1)
        {
            return false;
        }
        m_Level.m_i32CurrentSector = 0;
        m_Level.GetSector(0)->SetLoaded(true);
        m_Level.GetSector(0)->PreSectorLoaded(0);
        return true;
    }

    kwn::CLoadingWorld m_W;
    std::vector<unsigned char> m_Pad;
    kwn::CGraphic m_Graphic;
    kwn::CGameManager m_Game;
    CKGameLoop m_Loop;
    CKLevel m_Level;
    CKSector m_SectorSource;
    CKMeshKluster m_KlusterSource;
    CGround m_aGroundSource[eGroundCount];
    CQuietOutput m_Output;
    CKSrvCollision* m_pCollision = nullptr;
    CKSrvCamera* m_pCamera = nullptr;
};
}  // namespace kcamera
