// The mechanism frame benchmark's floor: the same scene's per-mechanism work
// as a hand-written loop over plain arrays. Benchmarks only.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "Benchmarks/KMecaFrameScene_bench.h"

namespace kmecaframe
{
// Plain arrays and one loop per kind doing what each machine does in a
// frame: travel steps, path evaluations and tilt slerps; barrel timers,
// rolls, bounces and pop curves; winding steps and distance tests; the
// doors' pair classification; the cabins' pendulum steps and turns; the
// planks' slides and the railings' springs; the bumpers' state steps and
// membrane curves. Each path is a polyline with its segment lengths and unit
// directions, each machine's state sits in flat arrays, matrices are written
// straight into an array; the sounds, triggers and effects that the bench's
// world ignores are not asked for, the explosions and bounce pitches are
// counted as the outlet counts them.
namespace floorframe
{
struct SPolyline
{
    CVector3 m_avPoints[4];
    CVector3 m_avDirections[3];
    float m_afLengths[3] = {};
    unsigned m_uSegments = 0;
    float m_fTotal = 0.0f;

    void Set(std::vector<CVector3> const& a_Points)
    {
        m_uSegments = unsigned(a_Points.size() - 1);
        m_fTotal = 0.0f;
        for (unsigned i = 0; i < a_Points.size(); ++i)
        {
            m_avPoints[i] = a_Points[i];
        }
        for (unsigned i = 0; i < m_uSegments; ++i)
        {
            CVector3 const d(m_avPoints[i + 1].x - m_avPoints[i].x, m_avPoints[i + 1].y - m_avPoints[i].y,
                             m_avPoints[i + 1].z - m_avPoints[i].z);
            m_afLengths[i] = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            m_avDirections[i] = CVector3(d.x / m_afLengths[i], d.y / m_afLengths[i], d.z / m_afLengths[i]);
            m_fTotal += m_afLengths[i];
        }
    }
    void At(float a_fDistance, CVector3& a_rvPosition, CVector3& a_rvTangent) const
    {
        float const a = std::fmin(a_fDistance, m_fTotal);
        float c = m_afLengths[0];
        unsigned d = 0;
        while (a > c && d + 1 < m_uSegments)
        {
            c += m_afLengths[++d];
        }
        float const f = (a - (c - m_afLengths[d])) / m_afLengths[d];
        CVector3 const& p = m_avPoints[d];
        CVector3 const& q = m_avPoints[d + 1];
        a_rvPosition = CVector3(p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f, p.z + (q.z - p.z) * f);
        a_rvTangent = m_avDirections[d];
    }
};

inline CVector3 Flat(CVector3 a_v)
{
    float const f = std::sqrt(a_v.x * a_v.x + a_v.z * a_v.z);
    return f > 0.0f ? CVector3(a_v.x / f, 0.0f, a_v.z / f) : CVector3(a_v.x, 0.0f, a_v.z);
}
inline float Dot(CVector3 const& a_a, CVector3 const& a_b)
{
    return a_a.x * a_b.x + a_a.y * a_b.y + a_a.z * a_b.z;
}
inline void TurnFromZ(CVector3 const& a_vUnit, CQuaternion& a_rq)
{
    float fAngle = std::acos(std::clamp(a_vUnit.z, -1.0f, 1.0f));
    a_rq = CQuaternion();
    a_rq.Rotate(CVector3(0.0f, 1.0f, 0.0f), (a_vUnit.x < 0.0f ? -fAngle : fAngle) * c_fRadToDeg);
}

struct SPlatforms
{
    SPolyline m_aPaths[c_uPlatforms];
    float m_afLength[c_uPlatforms], m_afDistance[c_uPlatforms], m_afPause[c_uPlatforms];
    float m_afForward[c_uPlatforms], m_afBackward[c_uPlatforms], m_afPauseTime[c_uPlatforms];
    bool m_abBackward[c_uPlatforms];
    CQuaternion m_aqTilt[c_uPlatforms], m_aqPath[c_uPlatforms];
    CVector3 m_avPos[c_uPlatforms];
    CMatrix34 m_aMatrices[c_uPlatforms];
    // The settings every platform shares.
    float m_fAccel, m_fDecel, m_fGainX, m_fGainZ, m_fMaxX, m_fMaxZ, m_fTiltSpeed, m_fAlignSpeed;
    CVector3 m_vOffset;
};

struct SLaunchers
{
    SPolyline m_aPaths[c_uLaunchers];
    float m_afTimer[c_uLaunchers];
    uint8_t m_au8Active[c_uLaunchers][c_uBarrels];  // barrel slots rolling, in firing order
    uint8_t m_au8ActiveCount[c_uLaunchers];
    uint8_t m_au8Pool[c_uLaunchers][c_uBarrels];    // the first m_au8InUse taken
    uint8_t m_au8InUse[c_uLaunchers];
    float m_afDistance[c_uLaunchers][c_uBarrels], m_afSpeed[c_uLaunchers][c_uBarrels];
    float m_afPop[c_uLaunchers][c_uBarrels];
    CVector3 m_avDirection[c_uLaunchers][c_uBarrels];
    CMatrix34 m_aRoot[c_uLaunchers][c_uBarrels];
    LwMatrix m_aMesh[c_uLaunchers][c_uBarrels];
    bool m_abHidden[c_uLaunchers][c_uBarrels];
    float m_fPitches = 0.0f;
    unsigned m_uExplosions = 0;
};

struct SCatapults
{
    CVector3 m_avPlace[c_uCatapults];
    uint32_t m_au32Leader[c_uCatapults], m_au32Rider[c_uCatapults], m_au32Turns[c_uCatapults];
    bool m_abWait[c_uCatapults];
    float m_afWait[c_uCatapults], m_afWinch[c_uCatapults], m_afTurnAngle[c_uCatapults];
    CSmoothedFloat32Linear m_aHit[c_uCatapults], m_aUnwind[c_uCatapults];
    float m_afPalette[c_uCatapults], m_afPaletteTarget[c_uCatapults];
    IKSerializable* m_apContact[c_uCatapults];  // the owner of each palette's contact this frame
    unsigned m_uOffers = 0, m_uClicks = 0;
};

struct SDoors
{
    unsigned m_auZoneFrame[c_uDoors][c_uDoorPairs][2];  // each zone's place in its cycle
    uint32_t m_au32Zone[c_uDoors][c_uDoorPairs][2];      // each zone's detection bits
    uint32_t m_au32Pairs[c_uDoors];                       // 3 bits a pair
    uint8_t m_au8Situation[c_uDoors];
    bool m_abFresh[c_uDoors], m_abOpen[c_uDoors], m_abEnd[c_uDoors];
    float m_afOpening[c_uDoors];
    unsigned m_uOpened = 0, m_uClosed = 0;
};

struct SCars
{
    SPolyline m_aPaths[c_uCars];
    float m_afPos[c_uCars];
    CSmoothedFloat32Linear m_aSpeed[c_uCars];
    float m_aafPendulum[c_uCars][2], m_aafSwing[c_uCars][2];
    CVector3 m_avUp[c_uCars];
    CMatrix34 m_aCabin[c_uCars];
};

struct SBridges
{
    uint8_t m_au8State[c_uBridges], m_au8Segment[c_uBridges];
    CSmoothedFloat32AcceleratedLinear m_aPlank[c_uBridges];
    float m_afLastHeight[c_uBridges], m_afRail[c_uBridges], m_afRailSpeed[c_uBridges];
    CVector3 m_avPlank[c_uBridges][c_uSegments], m_avRailing[c_uBridges][c_uSegments];
    unsigned m_uOpened = 0;
};

struct SBumpers
{
    uint8_t m_au8State[c_uBumpers];  // the machine's own numbers
    float m_afTime[c_uBumpers], m_afScale[c_uBumpers];
    bool m_abOpen[c_uBumpers];
    float m_fPitches = 0.0f;
};

// A curve's value at a_fTime: between two keys their line, at a key its
// value, before the first key the first value, after the last the last.
inline float Curve(CKBumperCpnt::SKey const (&a_aKeys)[3], float a_fTime)
{
    for (unsigned j = 0; j + 1 < 3; ++j)
    {
        CKBumperCpnt::SKey const& a = a_aKeys[j];
        CKBumperCpnt::SKey const& b = a_aKeys[j + 1];
        if (a.m_fTime < a_fTime && a_fTime < b.m_fTime)
        {
            return a.m_fValue + (b.m_fValue - a.m_fValue) * (a_fTime - a.m_fTime) / (b.m_fTime - a.m_fTime);
        }
        if (a_fTime == a.m_fTime)
        {
            return a.m_fValue;
        }
    }
    return a_fTime <= a_aKeys[0].m_fTime ? a_aKeys[0].m_fValue : a_aKeys[2].m_fValue;
}

struct SFloor
{
    SFloor();

    void EnterBumper(unsigned a_u, uint8_t a_u8State);

    // The doors: each pair's zones detected, the pair's state from what they
    // saw, the situation of all pairs and its action, then the leaves' move.
    void Doors();

    // The cable cars riding: the speed towards its cruise, the cabin on the
    // cable, the pendulum's step held within its reach (a held swing moving
    // outwards bounces back), the up axis turned towards the swing and the at
    // axis towards the cable.
    void Cars();

    void FoldBridge(unsigned a_u);
    void SlidePlank(unsigned a_u);

    // The bridges: the level logic's messages, then plank by plank a slide
    // and the railing's spring, then the last plank's rise.
    void Bridges();

    // The bumpers: the level logic's messages, then each state's step; the
    // jump volume's pairs (none in this scene) are asked while inflating.
    void Bumpers();

    void Frame();

    // Each catapult being wound: the hitter's distance tests, its strike
    // once the pause after the last is over, the winch driven and unwinding,
    // its turns counted and the palette's size.
    void Catapults();

    void Platforms();

    // The pop curve at a_fTime, 0 past it.
    static float PopScale(float a_fTime);

    void Fire(unsigned a_u);

    void Kill(unsigned a_u, unsigned a_uActive);

    void Launchers();

    CGround m_Ground;
    khero::CTestHero m_Rider;
    khero::CTestHero m_Hero;
    std::unique_ptr<SPlatforms> m_pPlatforms{new SPlatforms};
    std::unique_ptr<SLaunchers> m_pLaunchers{new SLaunchers};
    std::unique_ptr<SCatapults> m_pCatapults{new SCatapults};
    std::unique_ptr<SDoors> m_pDoors{new SDoors};
    std::unique_ptr<SCars> m_pCars{new SCars};
    std::unique_ptr<SBridges> m_pBridges{new SBridges};
    std::unique_ptr<SBumpers> m_pBumpers{new SBumpers{}};
};
}  // namespace floorframe
}  // namespace kmecaframe
