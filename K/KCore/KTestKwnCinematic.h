// The ".KWN" malformed-input harness's rows for the cinematic service: the
// service, a scene with its actor, the four doors and two blocs, loaded,
// checked, started and run for 300 frames of 1/30 s with the player's skip
// at frame 150 (the scene must end or keep running without a hang), then
// stopped. An empty beacon service answers the actor's marker.
// Included by KTestKwnMalformed.h before its row list, whose world, object
// table and writers these use. Tests only.
#pragma once

#include "K/KCore/CKSrvBeacon.h"
#include "K/KCore/CKSrvCinematic.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/2d/CBillboard2d.h"
#include "K/KServices/KServiceCinematic/CKCinematicScene.h"
#include "K/KServices/KServiceCinematic/IKCinematicElement.h"

namespace kwnmalformed
{
// A bloc that ends after the updates its data gives (0: at its start).
class CKwnCinematicBloc : public IKCinematicBloc
{
public:
    unsigned GetClassType() const override { return 8; }
    unsigned GetClassID() const override { return 61; }
    int Load(IKFile* a_pFile, ESerializationType a_eType) override
    {
        return BasicLoadCinematicElement(a_pFile, a_eType) == 1 && KFileReadExact(a_pFile, &m_u8Updates, 1) ? 1 : 0;
    }
    void StartElement() override
    {
        m_u8Done = 0;
        if (BasicStartElement() && m_u8Updates == 0)
        {
            EndElement();
        }
    }
    void UpdateElement(IKTime*) override
    {
        if (BasicUpdateElement() && ++m_u8Done >= m_u8Updates)
        {
            EndElement();
        }
    }
    void EndElement() override { BasicEndElement(); }
    void InterruptElement() override
    {
        BasicEndElement();
        EndElement();
    }
    void Stop() override { m_u32Flags &= ~uint32_t(eActive); }
    uint8_t m_u8Updates = 0;
    uint8_t m_u8Done = 0;
};

struct SKwnCinematicServiceKeeper
{
    CKSrvCinematic* m_pBefore = g_pYellowPages ? g_pYellowPages->GetServiceCinematic() : nullptr;
    CKSrvBeacon* m_pBeaconBefore = g_pYellowPages ? g_pYellowPages->GetServiceBeacon() : nullptr;
    IKSrvBeaconSets* m_pSetsBefore = g_pYellowPages ? g_pYellowPages->GetBeaconSets() : nullptr;
    CKSrvBeacon* m_pGlobalBefore = g_pSrvBeacon;
    ~SKwnCinematicServiceKeeper()
    {
        if (g_pYellowPages)
        {
            g_pYellowPages->SetServiceCinematic(m_pBefore);
            g_pYellowPages->SetServiceBeacon(m_pBeaconBefore);
            g_pYellowPages->SetBeaconSets(m_pSetsBefore);
        }
        g_pSrvBeacon = m_pGlobalBefore;
    }
};

class CKwnCinematicClock : public IKTime
{
public:
    CKwnCinematicClock()
    {
        m_i32State = eRunning;
        m_afDeltas[0] = m_afDeltas[1] = m_afDeltas[2] = 1.0f / 30.0f;
    }
    double KGetExactTime() const override { return 0.0; }
    int Initialize() override { return 1; }
    void Destroy() override {}
};

// Handles 1-10: service, scene, actor, start door, and-door, or-door, end
// door, bloc A, bloc B, billboard.
struct SKwnCinematic
{
    SKwnCinematic()
        : m_Table({&m_Service, &m_Scene, &m_Actor, &m_Start, &m_And, &m_Or, &m_End, &m_BlocA, &m_BlocB, &m_Band})
    {
    }
    SKwnCinematicServiceKeeper m_Keeper;
    CKSrvBeacon m_Beacons;  // no sector: every marker is unknown
    CKSrvCinematic m_Service;
    CKCinematicScene m_Scene;
    CKCinematicSceneData m_Actor;
    CKStartDoor m_Start;
    CKLogicalAnd m_And;
    CKLogicalOr m_Or;
    CKEndDoor m_End;
    CKwnCinematicBloc m_BlocA;
    CKwnCinematicBloc m_BlocB;
    CBillboard2d m_Band;
    CKwnObjectTable m_Table;
};

// The seed's choices: the counts, state, band settings, door rules and links.
struct SKwnCinematicSeed
{
    uint32_t m_u32Listeners = 1;
    uint32_t m_u32BandHandle = 10;
    uint16_t m_u16State = 0x0402;
    uint8_t m_u8BandFlags = 0x1F;
    float m_fTime = 0.5f;
    float m_fHeight = 0.1f;
    uint32_t m_u32Required = 2;
    uint16_t m_u16ALinks[3] = {3, 0xFFFF, 2};  // successor start, interrupt start, count
    uint8_t m_u8Marker = 0xFF;
    int32_t m_i32Sekens = -1;
    uint8_t m_u8AUpdates = 2;
};

inline Bytes WriteCinematic(SKwnCinematicSeed const& a_s)
{
    CKwnWriter w;
    auto u16 = [&](uint16_t a_u) { w.m_File.Write(&a_u, 2); };
    // Service: one scene, the bands, listeners (the scene itself among them), spare.
    w.U32(1), w.U32(2), w.U32(a_s.m_u32BandHandle), w.U32(10), w.U32(10), w.U32(a_s.m_u32Listeners);
    for (uint32_t i = 0; i < a_s.m_u32Listeners && i < 4; ++i)
    {
        w.U32(i == 0 ? 2 : 3);
    }
    w.U32(0);
    // Scene: link table [A, B, and, or, end, A].
    u16(a_s.m_u16State), w.U32(1), w.U32(3), w.U32(6);
    for (uint32_t h : {8u, 9u, 5u, 6u, 7u, 8u})
    {
        w.U32(h);
    }
    w.U32(4), w.U8(a_s.m_u8BandFlags), w.U32(0xFF000000), w.F32(a_s.m_fHeight);
    for (int i = 0; i < 5; ++i)
    {
        w.F32(a_s.m_fTime);
    }
    w.U32(0), w.U32(0), w.U32(0), w.U32(0xFFFFFFFF), w.U8(1), w.F32(a_s.m_fTime);
    // Actor: no hook, no dictionary, takes part, marker.
    w.U32(0xFFFFFFFF), w.U32(0xFFFFFFFF), w.U8(5);
    for (int i = 0; i < 4; ++i)
    {
        w.U8(a_s.m_u8Marker);
    }
    // Doors: start [A, B], and [end], or [end], end [A] (a cycle back to A).
    struct SDoor
    {
        uint32_t m_u32Required;
        uint16_t m_u16Successor, m_u16Interrupt, m_u16Count;
    };
    for (SDoor const& d : {SDoor{0, 0, 0xFFFF, 2}, SDoor{a_s.m_u32Required, 4, 0xFFFF, 1}, SDoor{1, 4, 0xFFFF, 1},
                           SDoor{0, 5, 0xFFFF, 1}})
    {
        w.U32(d.m_u32Required), u16(d.m_u16Successor), u16(d.m_u16Interrupt), u16(d.m_u16Count), w.U32(0x12),
            w.U32(0xFFFFFFFF), w.U32(2);
    }
    // Blocs A and B: A into the or-door (and per the seed), B into the and-door, B interrupting A.
    auto bloc = [&](uint16_t a_u16Successor, uint16_t a_u16Interrupt, uint16_t a_u16Count, uint8_t a_u8Updates) {
        u16(a_u16Successor), u16(a_u16Interrupt), u16(a_u16Count), w.U32(3), w.U32(0xFFFFFFFF), w.U32(0x12),
            w.U32(uint32_t(a_s.m_i32Sekens)), w.U32(1), w.F32(0.25f), w.U32(2), w.U8(a_u8Updates);
    };
    bloc(a_s.m_u16ALinks[0], a_s.m_u16ALinks[1], a_s.m_u16ALinks[2], a_s.m_u8AUpdates);
    bloc(2, 5, 4, 3);
    return w.m_File.m_Bytes;
}

inline std::vector<Bytes> CinematicSeeds(CKwnWorld&)
{
    std::vector<Bytes> seeds;
    SKwnCinematicSeed s;
    seeds.push_back(WriteCinematic(s));
    s.m_u16ALinks[0] = 0, s.m_u16ALinks[1] = 0xFFFF, s.m_u16ALinks[2] = 1, s.m_u8AUpdates = 0;  // A starts itself
    s.m_u32Required = 0;
    s.m_u8BandFlags = 0x06, s.m_fTime = 0.0f, s.m_fHeight = 1.5f;
    seeds.push_back(WriteCinematic(s));
    s = SKwnCinematicSeed();
    s.m_u32Required = 0xFFFFFFFF, s.m_u8BandFlags = 0x19, s.m_fTime = -1.0f, s.m_fHeight = 0.0f;
    s.m_u16ALinks[1] = 5, s.m_u16State = 0xFFFF, s.m_i32Sekens = 0x7FFFFFFF, s.m_u8Marker = 0;
    s.m_u32Listeners = 3;
    seeds.push_back(WriteCinematic(s));
    s = SKwnCinematicSeed();
    s.m_fTime = std::numeric_limits<float>::quiet_NaN(), s.m_u8BandFlags = 0x1F;
    s.m_u16ALinks[0] = 0xFFFF, s.m_u16ALinks[1] = 0xFFFF, s.m_u32Listeners = 0;
    seeds.push_back(WriteCinematic(s));
    // Bands fading in and out, then sliding in and out; the marker in an unknown sector.
    s = SKwnCinematicSeed();
    s.m_u8BandFlags = 0x0B, s.m_u8Marker = 7;
    seeds.push_back(WriteCinematic(s));
    s.m_u8BandFlags = 0x15, s.m_fHeight = 0.25f, s.m_fTime = 0.1f;
    seeds.push_back(WriteCinematic(s));
    return seeds;
}

inline int ReadCinematic(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnCinematic c;
    int iResult = KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) {
            for (IKSerializable* p :
                 {static_cast<IKSerializable*>(&c.m_Service), static_cast<IKSerializable*>(&c.m_Scene),
                  static_cast<IKSerializable*>(&c.m_Actor), static_cast<IKSerializable*>(&c.m_Start),
                  static_cast<IKSerializable*>(&c.m_And), static_cast<IKSerializable*>(&c.m_Or),
                  static_cast<IKSerializable*>(&c.m_End), static_cast<IKSerializable*>(&c.m_BlocA),
                  static_cast<IKSerializable*>(&c.m_BlocB)})
            {
                if (p->Load(f, eSerializationLevel) != 1)
                {
                    return 0;
                }
            }
            if (c.m_Scene.PostLoad(eSerializationLevel) != 1 || c.m_Actor.PostLoad(eSerializationLevel) != 1)
            {
                return 0;
            }
            c.m_Service.StartCinematic(&c.m_Scene);
            CKwnCinematicClock clock;
            for (int i = 0; i < 300; ++i)
            {
                if (i == 150 && (c.m_Scene.m_u16State & CKCinematicScene::eSkippable))
                {
                    c.m_Scene.InterruptCinematic();
                }
                c.m_Service.Update(&clock);
            }
            c.m_Service.Pause();
            c.m_Service.Resume();
            c.m_Service.Stop();
            return 1;
        },
        &c.m_Table);
    c.m_Scene.Destroy();
    c.m_Service.Destroy();
    return iResult;
}
}  // namespace kwnmalformed
