// The ".KWN" malformed-input harness's rows for the camera tracks: the track
// base's record, the fixed camera and the classic track, which the harness
// cuts at each field and mutates (set indexes past their tables, non-finite
// values, references of another kind). An accepted track is then started, updated and saved.
// Included by KTestKwnMalformed.h before its row list, whose world, object
// table and writers these use. Tests only.
#pragma once

#include <cstring>

#include "K/KServices/KServiceCamera/CKCamera.h"
#include "K/KServices/KServiceCamera/CKCameraClassicTrack.h"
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

// The objects the records name: a camera and an object of another kind.
struct SKwnCameraObjects
{
    SKwnCameraObjects() : m_Table({&m_Next, &m_Other}) {}
    CKCamera m_Next;
    kwn::CItem m_Other;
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
}  // namespace kwnmalformed
