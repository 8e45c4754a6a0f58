// The ".KWN" malformed-input harness's rows for the music, counter and
// detection services: each service with its objects loaded, then run a few
// frames (play lists started, counters stepped past their limits, detectors
// stepped over their zones).
// Included by KTestKwnMalformed.h before its row list, whose world, object
// table and writers these use. Tests only.
#pragma once

#include <cmath>
#include <limits>

#include "K/KCore/CKSrvMusic.h"
#include "K/KServices/KServiceCounter/CKCounters.h"
#include "K/KServices/KServiceCounter/CKSrvCounter.h"
#include "K/KServices/KServiceDetect/CKDetectors.h"
#include "K/KServices/KServiceDetect/CKSrvDetect.h"
#include "K/KServices/KServiceMusic/CKMusicPlayList.h"

namespace kwnmalformed
{
// Services register themselves: a harness service leaves the registered
// ones as it found them.
struct SKwnDetectServiceKeeper
{
    // The pointers are read when the keeper is constructed, before a service declared after it can
    // register itself. Without g_pYellowPages they stay null and the destructor restores nothing.
    CKSrvMusic* m_pMusic = g_pYellowPages ? g_pYellowPages->GetServiceMusic() : nullptr;
    CKSrvCounter* m_pCounter = g_pYellowPages ? g_pYellowPages->GetServiceCounter() : nullptr;
    CKSrvDetect* m_pDetect = g_pYellowPages ? g_pYellowPages->GetServiceDetect() : nullptr;
    ~SKwnDetectServiceKeeper()
    {
        if (g_pYellowPages)
        {
            g_pYellowPages->SetServiceMusic(m_pMusic);
            g_pYellowPages->SetServiceCounter(m_pCounter);
            g_pYellowPages->SetServiceDetect(m_pDetect);
        }
    }
};

// Builds a record in memory as raw values with no saving interface, so handles are written as
// plain 32-bit numbers: an object's place in its harness table, counted from 1.
class CKwnWriter
{
public:
    void U32(uint32_t a_u) { m_File.Write(&a_u, 4); }
    void U8(uint8_t a_u) { m_File.Write(&a_u, 1); }
    void F32(float a_f) { m_File.Write(&a_f, 4); }
    CKTestMemFile m_File;
};

// Writes a zone: the kind byte and the data of its low bits' shape.
inline void KwnWriteZone(CKwnWriter& a_w, uint8_t a_u8Kind, uint8_t a_u8Direction)
{
    a_w.U8(a_u8Kind);
    // Just the low two bits pick the shape, while the whole kind byte has already been written.
    // Kind 0 is followed by 24 bytes, kind 1 by 20, kind 2 by 21 with its direction, and kind 3 by
    // nothing.
    switch (a_u8Kind & 3)
    {
    case 0:
        for (float f : {2.0f, 2.0f, 2.0f, -1.0f, -1.0f, -1.0f})
        {
            a_w.F32(f);
        }
        break;
    case 1:
        for (float f : {0.0f, 0.0f, 0.0f, 1.0f, 1.0f})
        {
            a_w.F32(f);
        }
        break;
    case 2:
        for (float f : {0.0f, 0.0f, 0.0f, 1.0f, 1.0f})
        {
            a_w.F32(f);
        }
        a_w.U8(a_u8Direction);
        break;
    default:
        break;
    }
}

// Handles 1-6: service, play lists A and B, music detector, zone, movable.
struct SKwnMusic
{
    // The order of this list gives the handle numbers that MusicSeeds writes as literals, so
    // moving an entry means changing those numbers too.
    SKwnMusic() : m_Table({&m_Service, &m_A, &m_B, &m_Detector, &m_Zone, &m_Movable}) {}
    // Must stay ahead of the service: members are built in order and destroyed in reverse, so the
    // registered services are saved before m_Service exists and put back after it is gone.
    SKwnDetectServiceKeeper m_Keeper;
    CKSrvMusic m_Service;
    CKMusicPlayList m_A;
    CKMusicPlayList m_B;
    CKDetectorMusic m_Detector;
    CMultiGeometry m_Zone;
    CKDetectedMovable m_Movable;
    CKwnObjectTable m_Table;
};

// Each seed is one run of bytes holding six records in the order ReadMusic loads them: service,
// lists A and B, detector, zone, movable. The counts tried for list A are 3, 0, 255 and 17, and
// each priority is below its level count. Loop start 254 is the last entry of the 255, while 2 is
// the last of A's three but lies past B's single entry.
inline std::vector<Bytes> MusicSeeds(CKwnWorld&)
{
    auto write = [](uint8_t a_u8Levels, uint8_t a_u8Count, uint8_t a_u8Priority, uint8_t a_u8Flags,
                    uint8_t a_u8LoopStart, uint32_t a_u32Action) {
        CKwnWriter w;
        // Two play lists, handles 2 and 3, then the level count, then one detector, handle 4.
        w.U32(2), w.U32(2), w.U32(3), w.U8(a_u8Levels), w.U32(1), w.U32(4);  // service
        // The first pass writes list A with the count under test, the second writes list B with
        // one entry. Both get the same loop start and flags.
        for (uint8_t u8Count : {a_u8Count, uint8_t(1)})
        {
            w.U8(u8Count);
            for (unsigned i = 0; i < u8Count; ++i)
            {
                // An entry takes 24 bytes, so the list of 255 carries 6120 bytes of them.
                w.U32(i), w.F32(0.5f), w.F32(1.0f), w.F32(0.8f), w.F32(1.0f), w.U32(1);
            }
            // The count tells the two lists apart: with 3 entries in A, A gets the given priority
            // and B gets 0. A seed with a count of 1 would give the priority to both.
            w.F32(2.0f), w.F32(1.0f), w.U8(u8Count == a_u8Count ? a_u8Priority : 0), w.U8(a_u8LoopStart),
                w.U8(a_u8Flags);
        }
        w.U32(0x30), w.U32(5), w.U32(6), w.U32(0), w.U32(a_u32Action), w.U32(1), w.U8(1);  // detector
        KwnWriteZone(w, 0, 0);
        w.U32(0xFFFFFFFF), w.U32(0);  // movable: no leaf, sector 0
        return w.m_File.m_Bytes;
    };
    // Priorities at or past the levels fail their load: the mutations reach them.
    return {write(3, 3, 1, 1, 2, 0), write(2, 0, 0, 3, 0, 1), write(2, 255, 1, 2, 254, 0), write(3, 17, 2, 3, 0, 7)};
}

// Loads and runs inside the one read callback. A record that fails to load ends it with 0 before
// any service call, so the run below starts only once the six objects are loaded.
inline int ReadMusic(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnMusic m;
    return KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) {
            for (IKSerializable* p : {static_cast<IKSerializable*>(&m.m_Service), static_cast<IKSerializable*>(&m.m_A),
                                      static_cast<IKSerializable*>(&m.m_B), static_cast<IKSerializable*>(&m.m_Detector),
                                      static_cast<IKSerializable*>(&m.m_Zone),
                                      static_cast<IKSerializable*>(&m.m_Movable)})
            {
                if (p->Load(f, eSerializationLevel) != 1)
                {
                    return 0;
                }
            }
            m.m_Service.PostLoad(eSerializationLevel);
            m.m_Movable.m_u8Active = 1;
            m.m_Service.Start();
            // The list is fetched by index from the loaded service instead of being named as m_B,
            // so the input has a say in what is started.
            m.m_Service.StartPlayList(m.m_Service.GetPlayList(1), true);
            for (int i = 0; i < 3; ++i)
            {
                m.m_Service.Update(nullptr);
            }
            m.m_Service.Enable(false, true);
            // Started between the two Enable calls, so that a start requested while the service is
            // disabled is exercised too.
            m.m_Service.StartPlayList(m.m_Service.GetPlayList(0), false);
            m.m_Service.Enable(true, false);
            m.m_Service.RefreshMusicIndex();
            m.m_Service.StopPriority(1, true);
            m.m_Service.Stop();
            return 1;
        },
        &m.m_Table);
}

// Handles 1-3: service, integer counter, time counter.
struct SKwnCounters
{
    // As with the music table, this order fixes the handles: CounterSeeds names the integer
    // counter as 2 and the time counter as 3.
    SKwnCounters() : m_Table({&m_Service, &m_Integer, &m_Time}) {}
    SKwnDetectServiceKeeper m_Keeper;
    CKSrvCounter m_Service;
    CKIntegerCounter m_Integer;
    CKTimeCounter m_Time;
    CKwnObjectTable m_Table;
};

// A seed is 60 bytes: 16 for the service, 28 for the integer counter and 16 for the time counter.
// The loop limit is shared by both counters.
inline std::vector<Bytes> CounterSeeds(CKwnWorld&)
{
    auto write = [](uint32_t a_u32MaxLoops, float a_fPeriod, int32_t a_i32Min, int32_t a_i32Max) {
        CKwnWriter w;
        w.U32(1), w.U32(2), w.U32(1), w.U32(3);                                       // service
        w.U32(5), w.U32(uint32_t(a_i32Min)), w.U32(uint32_t(a_i32Max)), w.U32(a_u32MaxLoops);  // integer
        w.U32(0), w.U32(0), w.U32(0);
        w.F32(a_fPeriod), w.U32(a_u32MaxLoops), w.U32(0), w.U32(0);  // time
        return w.m_File.m_Bytes;
    };
    // In turn: an ordinary range and period, a NaN period, a minimum above the maximum with a
    // period of 0, and the full signed 32-bit range with a negative period.
    return {write(0, 1.0f, 0, 10), write(2, std::numeric_limits<float>::quiet_NaN(), -5, 5), write(1, 0.0f, 10, 0),
            write(3, -1.0f, int32_t(0x80000000), 0x7FFFFFFF)};
}

inline int ReadCounters(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnCounters c;
    return KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) {
            for (IKSerializable* p : {static_cast<IKSerializable*>(&c.m_Service),
                                      static_cast<IKSerializable*>(&c.m_Integer),
                                      static_cast<IKSerializable*>(&c.m_Time)})
            {
                if (p->Load(f, eSerializationLevel) != 1)
                {
                    return 0;
                }
            }
            c.m_Service.Start();
            // Sent before the loop so that the time counter has been started when the service
            // updates it.
            c.m_Time.MessageProc(IKCounter::eMsgStart, nullptr);
            for (int i = 0; i < 4; ++i)
            {
                // This is 2 to the power 30: one step goes far past a limit of 10, and adding it
                // to a value already that large no longer fits a signed 32-bit integer. The
                // message takes the amount by address, as an int32_t here and a float for the time
                // counter.
                int32_t i32Amount = 0x40000000;
                // With a period of 1.0, one step of 2.5 spans two whole periods and a half.
                float fAmount = 2.5f;
                c.m_Integer.MessageProc(IKCounter::eMsgAdd, &i32Amount);
                c.m_Integer.MessageProc(IKCounter::eMsgSubtract, &i32Amount);
                c.m_Time.MessageProc(IKCounter::eMsgAdd, &fAmount);
                c.m_Time.MessageProc(IKCounter::eMsgSubtract, &fAmount);
                c.m_Service.Update(nullptr);
            }
            c.m_Service.Restart();
            return 1;
        },
        &c.m_Table);
}

// Handles 1-6: service, sector detector, event detector, zone, movable,
// music detector.
struct SKwnDetectors
{
    // The order differs from SKwnMusic: here the zone is handle 4 and the movable 5, where the
    // music table has them at 5 and 6.
    SKwnDetectors() : m_Table({&m_Service, &m_Sector, &m_Event, &m_Zone, &m_Movable, &m_Music}) {}
    SKwnDetectServiceKeeper m_Keeper;
    CKSrvDetect m_Service;
    CKSectorDetector m_Sector;
    CKDetectorEvent m_Event;
    CMultiGeometry m_Zone;
    CKDetectedMovable m_Movable;
    CKDetectorMusic m_Music;
    CKwnObjectTable m_Table;
};

// The records follow the load order of ReadDetectors: service, sector detector, event detector,
// zone, movable, music detector. The seeds cover zone kinds 0, 1 and 2. Their direction matters
// for kind 2 alone, which is tried with 1, 6 and 255, as KwnWriteZone drops it for the others.
inline std::vector<Bytes> DetectorSeeds(CKwnWorld&)
{
    auto write = [](uint8_t a_u8Kind, uint8_t a_u8Direction, uint32_t a_u32Flags, uint32_t a_u32Starters) {
        CKwnWriter w;
        w.U32(1), w.U32(5);                                        // service: the movable
        // The event detector, handle 3, is named twice: among the two detectors, beside the music
        // detector, and again as the one object.
        w.U32(2), w.U32(3), w.U32(6), w.U32(1), w.U32(3);          // sector: two detectors, one object
        w.U32(a_u32Flags), w.U32(4), w.U32(5), w.U32(0);           // event detector
        for (int i = 0; i < 3; ++i)
        {
            w.U32(a_u32Starters);
        }
        KwnWriteZone(w, a_u8Kind, a_u8Direction);
        w.U32(0xFFFFFFFF), w.U32(0);                               // movable
        // Same layout as the detector record in MusicSeeds, with this table's handles for the zone
        // and the movable.
        w.U32(0x20), w.U32(4), w.U32(5), w.U32(0), w.U32(1), w.U32(0), w.U8(1);  // music detector
        return w.m_File.m_Bytes;
    };
    // Kind 3 and starters beyond the pool fail their load: the mutations reach them.
    return {write(0, 0, 0x30, 0), write(1, 0, 0x20, 0), write(2, 1, 0x130, 0), write(2, 6, 0x30, 0),
            write(2, 255, 0x30, 0)};
}

inline int ReadDetectors(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnDetectors d;
    return KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) {
            for (IKSerializable* p : {static_cast<IKSerializable*>(&d.m_Service),
                                      static_cast<IKSerializable*>(&d.m_Sector),
                                      static_cast<IKSerializable*>(&d.m_Event), static_cast<IKSerializable*>(&d.m_Zone),
                                      static_cast<IKSerializable*>(&d.m_Movable),
                                      static_cast<IKSerializable*>(&d.m_Music)})
            {
                if (p->Load(f, eSerializationLevel) != 1)
                {
                    return 0;
                }
            }
            // Sector 0 is the one the seeds' movable record names. The SectorUnload call at the
            // end uses the same number.
            d.m_Service.PreSectorLoaded(0);
            for (int i = 0; i < 3; ++i)
            {
                // The sector detector is stepped directly as well as through the service's own
                // update, so its detection pass runs whether or not the service reaches it.
                d.m_Sector.UpdateDetections(nullptr);
                d.m_Service.Update(nullptr);
            }
            SApplyGameState state{CKDetectorBase::c_u32GameStateActive, 1};
            d.m_Event.SetGameState(&state);
            // The resets and the registration pass come after the detection frames, so they work
            // on detectors that have already been stepped and given a game state.
            d.m_Sector.ResetDetectorsFlags();
            d.m_Sector.ResetDetectorsActiveState();
            d.m_Sector.RecursiveRegistration(eSerializationActivePlayer);
            d.m_Service.SectorUnload(0);
            return 1;
        },
        &d.m_Table);
}
}  // namespace kwnmalformed
