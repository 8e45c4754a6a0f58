// The ".KWN" malformed-input harness's rows for the camera tracks: the track
// base's record, the fixed camera, the two classic tracks and the rigid, fix,
// axis, path, spy, ballistic, first-person and passive path tracks, which the harness
// cuts at each field and mutates (set indexes past their tables, non-finite
// values, references of another kind). An accepted track is then started, updated and saved.
// Included by KTestKwnMalformed.h before its row list, whose world, object
// table and writers these use. Tests only.
#pragma once

#include <cstring>

#include "K/KModules/KGL/Path/KPath.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KServices/KServiceBeacon/Markers/CKMarkerBeacon.h"
#include "K/KServices/KServiceCamera/CKCamera.h"
#include "K/KServices/KServiceCamera/CKCameraAxisTrack.h"
#include "K/KServices/KServiceCamera/CKCameraBalistTrack.h"
#include "K/KServices/KServiceCamera/CKCameraClassicTrack.h"
#include "K/KServices/KServiceCamera/CKCameraClassicTrack2.h"
#include "K/KServices/KServiceCamera/CKCameraFirstPersonTrack.h"
#include "K/KServices/KServiceCamera/CKCameraFixTrack.h"
#include "K/KServices/KServiceCamera/CKCameraPassivePathTrack.h"
#include "K/KServices/KServiceCamera/CKCameraPathTrack.h"
#include "K/KServices/KServiceCamera/CKCameraRigidTrack.h"
#include "K/KServices/KServiceCamera/CKCameraSpyTrack.h"
#include "K/KServices/KServiceCamera/KTestCamera.h"

namespace kwnmalformed
{
// The base record alone, on a track that adds nothing.
class CKwnBareCamera : public IKCamera
{
public:
    void Start(CVector3 const*) override {}
    void Pause() override {}
    void Stop() override {}
    void Resume() override {}
    void Update(float) override {}
};

// The objects the records name: a camera, an object of another kind, and the
// paths, leaf and marker beacon of the tracks that follow one (a handle
// moved by a mutation names one of another kind).
struct SKwnCameraObjects
{
    SKwnCameraObjects()
        : m_Table({&m_Next, &m_Other, &m_Line, &m_Beacon, &m_Leaf, &m_EmptyLine, &m_Spline, &m_LoopSpline,
                   &m_EmptySpline})
    {
        m_Line.m_ui8SegmentCount = 2;
        m_Line.m_fTotalLength = 7.0f;
        m_Line.m_Points = {{0, 1, 0}, {3, 1, 4}, {3, 1, 8}};
        m_Line.m_SegmentLengths = {5.0f, 2.0f};
        m_Beacon.m_vPosition = {-4, 0, 3};
        m_Leaf.WorldMatrix().pos = {2, 0, -1};
        m_Spline.m_fTotalLength = 6.0f;
        m_Spline.m_Samples = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {4, 2, 0}};
        m_LoopSpline.m_fTotalLength = 8.0f;
        m_LoopSpline.m_Samples = {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}, {0, 0, 0}};
        m_EmptySpline.m_fTotalLength = 0.0f;  // a length of 0, looped: the wrap must end
    }
    CKCamera m_Next;
    kwn::CItem m_Other;
    CKLine m_Line;
    CKMarkerBeacon m_Beacon;
    CSGLeaf m_Leaf;
    CKLine m_EmptyLine;  // no segment, length 0
    CKSpline4L m_Spline;
    CKSpline4L m_LoopSpline;
    CKSpline4L m_EmptySpline;
    CKwnObjectTable m_Table;
};

// Seeds must read: sets at their tables' last entries, every flag, next
// references to a camera and to nothing. Sets past the tables, non-finite
// values and references of another kind come from the harness's mutations
// (the track tests hold each of them).
inline std::vector<kcamera::SBaseRecord> CameraBaseRecords(SKwnCameraObjects& a_rObjects)
{
    std::vector<kcamera::SBaseRecord> records(3);
    records[0].m_pNext = &a_rObjects.m_Next;
    records[1].m_au8Sets[0] = 12;
    records[1].m_au8Sets[1] = 12;
    records[1].m_au8Sets[2] = 9;
    records[1].m_u8CollisionSet = 9;
    records[2].m_u32Flags = 0xFFFFFFFF;
    return records;
}

inline std::vector<Bytes> CameraSeeds(std::vector<float> const& a_Tail)
{
    SKwnCameraObjects o;
    std::vector<Bytes> seeds;
    for (kcamera::SBaseRecord const& r : CameraBaseRecords(o))
    {
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
            r.WriteTo(f);
            return a_Tail.empty() || f->Write(a_Tail.data(), unsigned(a_Tail.size() * 4)) == a_Tail.size() * 4;
        }));
    }
    return seeds;
}

inline std::vector<Bytes> CameraBaseSeeds(CKwnWorld&)
{
    return CameraSeeds({});
}
inline std::vector<Bytes> FixedCameraSeeds(CKwnWorld&)
{
    return CameraSeeds({0.5f});
}
inline std::vector<Bytes> ClassicTrackSeeds(CKwnWorld&)
{
    std::vector<float> fields = kcamera::ClassicFields();
    std::vector<Bytes> seeds = CameraSeeds(fields);
    uint32_t const u32AllModes = 0x1BE;  // every placement and first-person bit
    std::memcpy(fields.data(), &u32AllModes, 4);
    std::vector<Bytes> more = CameraSeeds(fields);
    seeds.push_back(more[0]);
    return seeds;
}

inline std::vector<Bytes> RigidTrackSeeds(CKwnWorld&)
{
    return CameraSeeds({0, 2, -5, 0, 1, 0, 0.5f});
}
inline std::vector<Bytes> FixTrackSeeds(CKwnWorld&)
{
    return CameraSeeds({1.5f, 0.25f});
}
inline std::vector<Bytes> SpyTrackSeeds(CKwnWorld&)
{
    return CameraSeeds({2, 6, 3, 4, 50, 30});
}
inline std::vector<Bytes> BalistTrackSeeds(CKwnWorld&)
{
    return CameraSeeds({1, 2, -5, 0.5f});
}
inline std::vector<Bytes> FirstPersonTrackSeeds(CKwnWorld&)
{
    return CameraSeeds({1.6f, 90, 60});
}

// The second follow track: its framing as the tests use it, all distances 0,
// all four positions alike; base flags 5 to 7 and 0xFF, and both repairs
// with the player-moved bit. NaN fields come from the harness's mutations
// (the track's record test holds them).
inline std::vector<Bytes> ClassicTrack2Seeds(CKwnWorld&)
{
    std::vector<float> const fields = {4, 8, 90, 180, 0.5f, 2, 1, 0.8f, 3, 1, 10, 5, 6, 2.5f, 4, 9, 0.5f, 1, 3, 0.4f, 1};
    std::vector<float> zero = fields;
    for (int i = 8; i < 16; i += 2)
    {
        zero[size_t(i)] = 0.0f;
    }
    std::vector<float> alike = fields;
    for (int i = 0; i < 4; ++i)
    {
        alike[size_t(4 + i)] = 1.0f;
        alike[size_t(8 + 2 * i)] = 5.0f;
        alike[size_t(9 + 2 * i)] = 2.0f;
    }
    SKwnCameraObjects o;
    std::vector<Bytes> seeds;
    uint32_t const au32Flags[] = {0x13000, 5, 6, 7, 0xFF};
    for (size_t i = 0; i < 7; ++i)
    {
        std::vector<float> const& tail = i == 5 ? zero : i == 6 ? alike : fields;
        kcamera::SBaseRecord base;
        base.m_pNext = &o.m_Next;
        base.m_u32Flags = i < 5 ? au32Flags[i] : 0x13000;
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
            base.WriteTo(f);
            return f->Write(tail.data(), unsigned(tail.size() * 4)) == tail.size() * 4;
        }));
    }
    return seeds;
}

// The tail after a base record with a next camera, through the table's handles.
template <class TWrite>
std::vector<Bytes> CameraSeedsWith(TWrite a_WriteTail)
{
    SKwnCameraObjects o;
    kcamera::SBaseRecord base;
    base.m_pNext = &o.m_Next;
    base.m_u32Flags = 0x3000;  // both repairs
    std::vector<Bytes> seeds;
    for (int iVariant = 0; iVariant < 2; ++iVariant)
    {
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
            base.WriteTo(f);
            return a_WriteTail(f, o, iVariant);
        }));
    }
    return seeds;
}

// Secondary target: the marker beacon, then the leaf.
inline std::vector<Bytes> AxisTrackSeeds(CKwnWorld&)
{
    return CameraSeedsWith([](IKFile* f, SKwnCameraObjects& o, int v) {
        IKSerializable* pTarget = v ? static_cast<IKSerializable*>(&o.m_Leaf) : &o.m_Beacon;
        return KwnPut(f, 1.0f) && KwnPut(f, 2.0f) && KwnPut(f, 6.0f) && KwnPut(f, 0.5f) &&
               KWriteReference(f, pTarget) && KwnPut(f, uint8_t(v));
    });
}

// A line with two roll keys looping and looking in its frame; the empty line
// without keys, following the target.
inline std::vector<Bytes> PathTrackSeeds(CKwnWorld&)
{
    return CameraSeedsWith([](IKFile* f, SKwnCameraObjects& o, int v) {
        bool bWritten = KWriteReference(f, v ? &o.m_EmptyLine : &o.m_Line) && KwnPut(f, 1.0f) && KwnPut(f, 3.0f) &&
                        KwnPut(f, 1.5f) && KwnPut(f, uint32_t(v ? 0 : 2));
        if (!v)
        {
            bWritten = bWritten && KwnPut(f, 0.5f) && KwnPut(f, 0.1f) && KwnPut(f, 2.0f) && KwnPut(f, -0.3f);
        }
        return bWritten && KwnPut(f, CVector3(1, 2, 3)) && KwnPut(f, uint8_t(v ? 0 : 7));
    });
}

// The passive path track on the open spline keeping its distance with the
// side shift, on the loop leading with its spring, and every flag on the
// empty spline.
inline std::vector<Bytes> PassivePathTrackSeeds(CKwnWorld&)
{
    SKwnCameraObjects o;
    kcamera::SBaseRecord base;
    base.m_pNext = &o.m_Next;
    std::vector<Bytes> seeds;
    struct SVariant
    {
        IKSerializable* m_pPath;
        uint8_t m_u8Flags;
    };
    SVariant const aVariants[] = {{&o.m_Spline, 0x29}, {&o.m_LoopSpline, 0xC4}, {&o.m_EmptySpline, 0xFF}};
    for (SVariant const& v : aVariants)
    {
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
            base.WriteTo(f);
            return KWriteReference(f, v.m_pPath) && KwnPut(f, 1.5f) && KwnPut(f, 2.0f) && KwnPut(f, 9.0f) &&
                   KwnPut(f, 1.0f) && KwnPut(f, 30.0f) && KwnPut(f, 8.0f) && KwnPut(f, 5.0f) && KwnPut(f, 0.5f) &&
                   KwnPut(f, 0.3f) && KwnPut(f, 1.0f) && KwnPut(f, 0.1f) && KwnPut(f, v.m_u8Flags);
        }));
    }
    return seeds;
}

// A track's Load; a refusal is the loader's 0x20002. An accepted track runs a
// frame without a service and saves what it read.
template <class T>
int ReadCameraTrack(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnCameraObjects o;
    T track;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return track.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult != 1)
    {
        return iResult == 0 ? c_iKErrBadData : iResult;
    }
    track.Start(nullptr);
    track.Update(0.02f);
    track.Stop();
    kwn::CHandleWriter handles;
    o.m_Table.FillWriter(handles);
    CKTestMemFile out;
    out.m_pSavingInterface = &handles;
    return track.Save(&out, eSerializationLevel) == 1 ? 1 : c_iKErrBadData;
}

// A track's Load; an accepted track runs 300 frames on a camera service
// following the table's leaf (which walks), then saves what it read.
template <class T>
int ReadServedCameraTrack(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnCameraObjects o;
    T track;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return track.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult != 1)
    {
        return iResult == 0 ? c_iKErrBadData : iResult;
    }
    {
        kcamera::CQuietOutput output;
        CKSrvCameraService service;
        service.SetSceneOutput(&output);
        service.m_pTargetLeaf = &o.m_Leaf;
        track.Start(nullptr);
        for (int iFrame = 0; iFrame < 300; ++iFrame)
        {
            o.m_Leaf.WorldMatrix().pos = {0.05f * float(iFrame), 0.0f, 1.0f};
            service.m_vTargetedPosition = service.m_vTargetedPositionFound = CVector3(o.m_Leaf.WorldMatrix().pos);
            track.Update(0.02f);
        }
        track.Stop();
        service.m_pTargetLeaf = nullptr;
    }
    kwn::CHandleWriter handles;
    o.m_Table.FillWriter(handles);
    CKTestMemFile out;
    out.m_pSavingInterface = &handles;
    return track.Save(&out, eSerializationLevel) == 1 ? 1 : c_iKErrBadData;
}

// A track whose level data needs PostLoad (and Destroy after): loaded, then
// 300 frames on a camera service following the walking leaf, then saved.
template <class T>
int ReadPostLoadedCameraTrack(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnCameraObjects o;
    T track;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return track.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult != 1)
    {
        return iResult == 0 ? c_iKErrBadData : iResult;
    }
    track.PostLoad(eSerializationLevel);
    {
        kcamera::CQuietOutput output;
        CKSrvCameraService service;
        service.SetSceneOutput(&output);
        service.m_pTargetLeaf = &o.m_Leaf;
        kcamera::CScriptedSticks sticks;
        track.Start(nullptr);
        for (int iFrame = 0; iFrame < 300; ++iFrame)
        {
            o.m_Leaf.WorldMatrix().pos = {0.05f * float(iFrame), 0.02f * float(iFrame % 50), 1.0f};
            service.m_vTargetedPosition = service.m_vTargetedPositionFound = CVector3(o.m_Leaf.WorldMatrix().pos);
            sticks.m_Camera = {iFrame % 60 < 20 ? 1.0f : 0.0f, iFrame % 90 < 30 ? -1.0f : (iFrame % 90 < 45 ? 1.0f : 0.0f)};
            track.Update(0.02f);
        }
        track.Stop();
        service.m_pTargetLeaf = nullptr;
    }
    kwn::CHandleWriter handles;
    o.m_Table.FillWriter(handles);
    CKTestMemFile out;
    out.m_pSavingInterface = &handles;
    int const iSaved = track.Save(&out, eSerializationLevel) == 1 ? 1 : c_iKErrBadData;
    track.Destroy();
    return iSaved;
}
}  // namespace kwnmalformed
