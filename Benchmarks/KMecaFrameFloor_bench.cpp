// The mechanism frame benchmark's floor: the per-mechanism work of the
// scene over plain arrays, kind by kind.
#include "Benchmarks/KMecaFrameFloor_bench.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kmecaframe::floorframe
{
// Keeps the state of platforms, launchers, catapults, doors, cars, bridges and bumpers in arrays
// indexed by mechanism, and advances them by one fixed step c_fDt per call of Frame. The
// constructor has to run first: it lays the paths, staggers the timers and puts each state machine
// in its starting state. Frame then calls one method per kind, and each of these touches only its
// own kind's block, with the hero, the rider and the ground as shared input. Fire and Kill serve
// the launchers, EnterBumper the bumpers, and FoldBridge and SlidePlank the bridges. The counters
// and pitch sums pile up from frame to frame and are not reset here.
SFloor::SFloor()
{
    SPlatforms& s = *m_pPlatforms;
    CKHkPlatform setting;
    // The tuning values shared by the platforms are read from platform 0 alone, so a setting that
    // differed on another platform would not be seen. Only the path, start, speeds and pause are
    // kept per platform.
    SetUpPlatform(setting, 0);
    s.m_fAccel = setting.m_fAccelDistance;
    s.m_fDecel = setting.m_fDecelDistance;
    s.m_fGainX = setting.m_fTiltGainX;
    s.m_fGainZ = setting.m_fTiltGainZ;
    s.m_fMaxX = setting.m_fMaxTiltX;
    s.m_fMaxZ = setting.m_fMaxTiltZ;
    s.m_fTiltSpeed = setting.m_fTiltSpeed;
    s.m_fAlignSpeed = setting.m_fAlignSpeed;
    s.m_vOffset = setting.m_vOffset;
    for (unsigned u = 0; u < c_uPlatforms; ++u)
    {
        CKHkPlatform p;
        SetUpPlatform(p, u);
        s.m_aPaths[u].Set(PlatformPoints(u));
        s.m_afLength[u] = s.m_aPaths[u].m_fTotal;
        // The initial offset is a fraction of the path, so the length must be known first: 0.25 on
        // a path 40 long starts the platform at 10.
        s.m_afDistance[u] = p.m_fInitialOffset * s.m_afLength[u];
        s.m_afPause[u] = 0.0f;
        s.m_afForward[u] = p.m_fForwardSpeed;
        s.m_afBackward[u] = p.m_fBackwardSpeed;
        s.m_afPauseTime[u] = p.m_fPauseTime;
        s.m_abBackward[u] = false;
        s.m_aqTilt[u] = CQuaternion();
        CVector3 vPosition, vTangent;
        s.m_aPaths[u].At(s.m_afDistance[u], vPosition, vTangent);
        TurnFromZ(Flat(vTangent), s.m_aqPath[u]);
    }
    SLaunchers& l = *m_pLaunchers;
    for (unsigned u = 0; u < c_uLaunchers; ++u)
    {
        l.m_aPaths[u].Set(LauncherPoints(u));
        // Launchers start in five groups 0.02 s apart, so they do not all fire in the same frame;
        // launcher 7 starts at 0.04.
        l.m_afTimer[u] = float(u % 5) * 0.02f;
        l.m_au8ActiveCount[u] = 0;
        l.m_au8InUse[u] = 0;
        for (unsigned b = 0; b < c_uBarrels; ++b)
        {
            // The pool is a permutation of the barrel numbers whose first m_au8InUse entries are
            // the barrels in flight. Fire and Kill rely on each number being there exactly once.
            l.m_au8Pool[u][b] = uint8_t(b);
            l.m_aRoot[u][b] = CMatrix34();
            LwMatrixSetIdentity(&l.m_aMesh[u][b]);
            l.m_abHidden[u][b] = true;
        }
    }
    SCatapults& c = *m_pCatapults;
    for (unsigned u = 0; u < c_uCatapults; ++u)
    {
        c.m_avPlace[u] = CatapultPlace(u);
        c.m_au32Rider[u] = 0;
        // Rider and leader are indices into the two-entry hero table in Catapults, 0 for m_Rider
        // and 1 for m_Hero. They must differ, or Catapults skips the catapult.
        c.m_au32Leader[u] = 1;
        c.m_au32Turns[u] = 0;
        c.m_abWait[u] = false;
        c.m_afWait[u] = c.m_afWinch[u] = c.m_afTurnAngle[u] = 0.0f;
        c.m_aHit[u] = {0.0f, c_fHitDecay, 0.0f};
        c.m_aUnwind[u] = {c_fUnwindSpeed, c_fUnwindRate, 0.0f};
        // With scale and target equal at rest, the palette step leaves the scale where it is until
        // a target is changed.
        c.m_afPalette[u] = c.m_afPaletteTarget[u] = CKHkCatapult::c_fPaletteRest;
    }
    SDoors& r = *m_pDoors;
    for (unsigned d = 0; d < c_uDoors; ++d)
    {
        for (unsigned p = 0; p < c_uDoorPairs; ++p)
        {
            r.m_auZoneFrame[d][p][0] = ZonePhase(d, p, false);
            r.m_auZoneFrame[d][p][1] = ZonePhase(d, p, true);
            r.m_au32Zone[d][p][0] = r.m_au32Zone[d][p][1] = 0;
        }
        r.m_au32Pairs[d] = 0;
        for (unsigned p = 0; p < CKHkDoor::c_u8MaxPairs; ++p)
        {
            // Each pair has a three-bit field in one word. All the fields the door type allows are
            // filled, though Doors only reads the first c_uDoorPairs.
            r.m_au32Pairs[d] |= uint32_t(CKHkDoor::eNone) << (3 * p);
        }
        r.m_au8Situation[d] = CKHkDoor::eNone;
        // Makes the first pass of Doors ignore earlier zone bits and accept someone already
        // standing in a zone as having come in.
        r.m_abFresh[d] = true;
        r.m_abOpen[d] = r.m_abEnd[d] = false;
        r.m_afOpening[d] = 0.0f;
    }
    SCars& k = *m_pCars;
    for (unsigned u = 0; u < c_uCars; ++u)
    {
        k.m_aPaths[u].Set(CablePoints(u));
        k.m_afPos[u] = CarStart(u);
        k.m_aSpeed[u] = {c_fCarSpeed, c_fCarAcceleration, 0.0f};
        CVector3 v, d;
        k.m_aPaths[u].At(k.m_afPos[u], v, d);
        k.m_aCabin[u] = CMatrix34();
        // Cars turns the cabin from its present at vector, so the axes need a direction before the
        // first frame.
        k.m_aCabin[u].right.x = k.m_aCabin[u].up.y = k.m_aCabin[u].at.z = 1.0f;
        k.m_aCabin[u].pos = {v.x, v.y, v.z};
        // The pendulum holds world x and z, not an offset. Starting it under the cable point makes
        // the cabin hang straight.
        k.m_aafPendulum[u][0] = v.x;
        k.m_aafPendulum[u][1] = v.z;
        k.m_aafSwing[u][0] = k.m_aafSwing[u][1] = 0.0f;
        k.m_avUp[u] = CVector3(0.0f, 1.0f, 0.0f);
    }
    for (unsigned u = 0; u < c_uBridges; ++u)
    {
        FoldBridge(u);
    }
    SBumpers& b = *m_pBumpers;
    for (unsigned u = 0; u < c_uBumpers; ++u)
    {
        EnterBumper(u, CKHkBumper::eGonflage);
        // Has to follow EnterBumper, which sets the time to zero. The stagger runs from 0 to 1.9 s
        // in steps of 0.1 and repeats every 20 bumpers.
        b.m_afTime[u] = float(u % 20) * 0.1f;
    }
}

// Sets a bumper's state together with what goes with entering it, so state changes should go
// through here. Both moving states restart the clock that Bumpers advances; eOff changes nothing
// but the state.
void SFloor::EnterBumper(unsigned a_u, uint8_t a_u8State)
{
    SBumpers& b = *m_pBumpers;
    b.m_au8State[a_u] = a_u8State;
    switch (a_u8State)
    {
    case CKHkBumper::eGonflage:
    case CKHkBumper::eDegonflage:
        b.m_afTime[a_u] = 0.0f;
        // The random part spans 0 to 1, so the pitch lies between 0.5 and 1.5. The sum keeps the
        // draw's result in use.
        b.m_fPitches += 1.5f - float(KRand() & 0xFFFF) / 65535.0f;  // its sound
        // Deflating clears the open flag at once, while inflating keeps whatever it was; only
        // reaching eOn sets it.
        b.m_abOpen[a_u] = b.m_abOpen[a_u] && a_u8State == CKHkBumper::eGonflage;
        break;
    case CKHkBumper::eOn:
        b.m_abOpen[a_u] = true;
        b.m_afTime[a_u] = c_fBumperTime;
        break;
    default:
        break;
    }
}

// Turns each pair's two zones into a crossing state, folds the pair states into one situation for
// the door, and then moves the door. An open door stays open, since no step here clears m_abOpen.
void SFloor::Doors()
{
    SDoors& r = *m_pDoors;
    constexpr uint32_t c_u32In = CKDetectorBase::eFlagInside, c_u32Entered = CKDetectorBase::eFlagEntered,
                       c_u32Left = CKDetectorBase::eFlagLeft;
    for (unsigned d = 0; d < c_uDoors; ++d)
    {
        uint32_t& rPairs = r.m_au32Pairs[d];
        auto const Set = [&rPairs](unsigned a_uPair, uint32_t a_u32State) {
            // Clears the pair's three bits before writing the new state. For pair 2 the mask is 7
            // << 6, so the other pairs keep theirs.
            rPairs = (rPairs & ~(7u << (3 * a_uPair))) | a_u32State << (3 * a_uPair);
        };
        for (int p = int(c_uDoorPairs) - 1; p >= 0; --p)
        {
            uint32_t* const pZones = r.m_au32Zone[d][p];
            // Last frame's bits have to be read before the new ones overwrite them. A fresh door
            // counts as having had nobody inside.
            bool const bWasInA = !r.m_abFresh[d] && (pZones[0] & c_u32In);
            bool const bWasInB = !r.m_abFresh[d] && (pZones[1] & c_u32In);
            pZones[0] = ZoneBits(r.m_auZoneFrame[d][p][0]++);
            pZones[1] = ZoneBits(r.m_auZoneFrame[d][p][1]++);
            bool const bInA = pZones[0] & c_u32In, bInB = pZones[1] & c_u32In;
            // Coming in counts only from outside both zones. Someone in A who steps into an
            // overlapping B keeps the A state until A is left.
            if (!bWasInA && !bWasInB)
            {
                if (pZones[0] & c_u32Entered)
                {
                    Set(unsigned(p), CKHkDoor::eInA);
                }
                else if (pZones[1] & c_u32Entered)
                {
                    Set(unsigned(p), CKHkDoor::eInB);
                }
                else if (r.m_abFresh[d] && (bInA || bInB))
                {
                    Set(unsigned(p), bInA ? CKHkDoor::eInA : CKHkDoor::eInB);
                }
            }
            if (bWasInA && (pZones[0] & c_u32Left))
            {
                // Leaving A while inside B is a crossing; leaving it with B empty is a retreat. If
                // both zones are left in one frame, the B test below runs last and its state
                // stands.
                Set(unsigned(p), bInB ? CKHkDoor::eAToB : CKHkDoor::eLeftA);
            }
            if (bWasInB && (pZones[1] & c_u32Left))
            {
                Set(unsigned(p), bInA ? CKHkDoor::eBToA : CKHkDoor::eLeftB);
            }
        }
        unsigned uSeen = 0;
        for (unsigned p = 0; p < c_uDoorPairs; ++p)
        {
            // Gathers which states occur, one bit per state value, however many pairs share it.
            // Pairs in states 3 and 4 give binary 11000.
            uSeen |= 1u << ((rPairs >> (3 * p)) & 7u);
        }
        auto const Within = [uSeen](unsigned a_uAllowed) { return (uSeen & ~a_uAllowed) == 0; };
        // The tests go from the narrowest set to wider ones, so the first match is the tightest.
        // States 3 and 4 together fail the test for 3 alone and give situation 4; adding a 0 gives
        // situation 0. A mix that fits no set, such as 2 with 3, gives eNone.
        uint8_t const u8Situation = Within(1u << 3)                           ? 3
                                  : Within(1u << 3 | 1u << 4)                 ? 4
                                  : Within(1u << 0 | 1u << 3 | 1u << 4)       ? 0
                                  : Within(1u << 2)                           ? 2
                                  : Within(1u << 2 | 1u << 5)                 ? 5
                                  : Within(1u << 1 | 1u << 2 | 1u << 5)       ? 1
                                                                              : CKHkDoor::eNone;
        // The action is looked up only when the situation changes. It is a two-bit field at twice
        // the situation's number, and the value 0 opens the door; situation 4 reads bits 8 and 9.
        if (u8Situation != r.m_au8Situation[d])
        {
            if (u8Situation != CKHkDoor::eNone && ((c_u16DoorActions >> (2 * u8Situation)) & 3u) == 0)
            {
                r.m_abOpen[d] = true;
            }
            r.m_au8Situation[d] = u8Situation;
        }
        r.m_abFresh[d] = false;
        float& rfOpening = r.m_afOpening[d];
        if (r.m_abOpen[d])
        {
            if (rfOpening != c_fDoorDistance)
            {
                r.m_abEnd[d] = false;
                // The cap lands exactly on c_fDoorDistance, which the equality tests around it
                // depend on.
                rfOpening = std::fmin(rfOpening + c_fDoorSpeed * c_fDt, c_fDoorDistance);
            }
            // m_abEnd makes an arrival count once rather than in each frame the door rests there.
            // It is cleared when the door starts to move.
            if (rfOpening == c_fDoorDistance && !r.m_abEnd[d])
            {
                ++r.m_uOpened;
                r.m_abEnd[d] = true;
            }
            continue;
        }
        if (rfOpening == 0.0f && !r.m_abEnd[d])
        {
            ++r.m_uClosed;
            r.m_abEnd[d] = true;
        }
    }
}

// Moves each car along its cable, swings a pendulum in x and z about the cable point, and leans
// the cabin by the distance between the two.
void SFloor::Cars()
{
    SCars& k = *m_pCars;
    for (unsigned u = 0; u < c_uCars; ++u)
    {
        float& rfPos = k.m_afPos[u];
        float const fLength = k.m_aPaths[u].m_fTotal;
        // A car within one unit of the end goes back to 1 before it moves, which makes the run
        // endless. Its pendulum is not moved with it, so the offset limit below pulls it back to
        // the new place.
        if (rfPos > fLength - 1.0f)
        {
            rfPos = 1.0f;
        }
        CSmoothedFloat32Linear& rSpeed = k.m_aSpeed[u];
        rSpeed.UpdateCurrentValue(c_fDt);
        rfPos += rSpeed.m_fCurrent * c_fDt;
        if (rfPos >= fLength)
        {
            rfPos = fLength;
            rSpeed.m_fCurrent = 0.0f;
        }
        CVector3 v, vDir;
        k.m_aPaths[u].At(rfPos, v, vDir);
        CMatrix34& m = k.m_aCabin[u];
        m.pos = {v.x, v.y, v.z};
        float const afP[2] = {v.x, v.z};
        float const afDir[2] = {vDir.x, vDir.z};
        float* const P = k.m_aafPendulum[u];
        float* const V = k.m_aafSwing[u];
        float afM[2];
        for (int i = 0; i < 2; ++i)
        {
            V[i] += ((c_fCarStiffness + c_fRiderStiffness) * (P[i] - afP[i]) - c_fCarDamping * V[i]) * c_fDt;
            P[i] += V[i] * c_fDt;
            afM[i] = afDir[i] * rSpeed.m_fCurrent;
            // The drive pushes the pendulum along the cable by the car's speed. Its time step is
            // capped at 0.04 s, so a longer c_fDt would not enlarge the push.
            P[i] += afM[i] * std::min(c_fDt, 0.04f) * c_fCarDrive;
        }
        float const afD[2] = {afP[0] - P[0], afP[1] - P[1]};
        bool bHeld = false;
        for (int i = 0; i < 2; ++i)
        {
            if (std::fabs(afD[i]) > c_fCarMaxOffset)
            {
                bHeld = true;
                // Holds each axis on the side it was already on. With a limit of 2, a cable point
                // at 10 and a pendulum at 13, the difference is -3 and the pendulum goes to 12.
                P[i] = afD[i] < 0.0f ? afP[i] + c_fCarMaxOffset : afP[i] - c_fCarMaxOffset;
            }
        }
        // The swing rebounds only when the pendulum was held, still moves away from the cable
        // point and does not move along with the drive. Being held also means the offset is not
        // zero, so the division by its length is sound.
        if (bHeld && afD[0] * V[0] + afD[1] * V[1] < 0.0f && V[0] * afM[0] + V[1] * afM[1] <= 0.0f)
        {
            float const fLengthD = std::sqrt(afD[0] * afD[0] + afD[1] * afD[1]);
            float const n[2] = {afD[0] / fLengthD, afD[1] / fLengthD};
            float const fVN = V[0] * n[0] + V[1] * n[1];
            // Mirrors the velocity about the offset's direction and keeps its size: (-3, 1) with
            // the direction (1, 0) becomes (3, 1).
            V[0] -= 2.0f * fVN * n[0];
            V[1] -= 2.0f * fVN * n[1];
        }
        // Uses the limited pendulum, so the lean is bounded too. The y of 1 keeps the length at 1
        // or more for the division that follows.
        CVector3 vUp(afP[0] - P[0], 1.0f, afP[1] - P[1]);
        vUp = KVec::Scale(vUp, 1.0f / KVec::Length(vUp));
        KTurnVectorTowards(k.m_avUp[u], vUp, c_fUpTurn * c_fDt);
        k.m_avUp[u] = KVec::Normalized(k.m_avUp[u]);
        CVector3 vAt(m.at.x, m.at.y, m.at.z);
        KTurnVectorTowards(vAt, vDir, c_fAtTurn * c_fDt);
        m.SetLocalUpWithRespectToAt(k.m_avUp[u], KVec::Normalized(vAt));
    }
}

// Stacks the planks one closed step apart and lowers the railings and the last plank's rise. The
// static state it leaves makes the next call of Bridges start opening.
void SFloor::FoldBridge(unsigned a_u)
{
    SBridges& r = *m_pBridges;
    for (unsigned i = 0; i < c_uSegments; ++i)
    {
        r.m_avPlank[a_u][i] = CVector3(0.0f, 0.0f, CKHkFoldawayBridge::c_fClosedPlankStep * float(i));
        r.m_avRailing[a_u][i] = CVector3();
    }
    r.m_afLastHeight[a_u] = 0.0f;
    r.m_au8State[a_u] = CKHkFoldawayBridge::eStateStatic;
}

// Starts the slide of the segment in m_au8Segment from zero. Bridges also calls it after the last
// railing, where only the return to the opening state matters.
void SFloor::SlidePlank(unsigned a_u)
{
    SBridges& r = *m_pBridges;
    r.m_aPlank[a_u] = {c_fPlankLength, PlankSpeed(a_u), 0.0f, c_fPlankAcceleration, 0.0f};
    r.m_au8State[a_u] = CKHkFoldawayBridge::eStateOpenning;
}

// Runs an endless cycle: for each segment the plank slides out and then its railing rises; after
// the last segment the end plank lifts, the bridge is open, and the next frame folds it.
void SFloor::Bridges()
{
    SBridges& r = *m_pBridges;
    for (unsigned u = 0; u < c_uBridges; ++u)
    {
        // A static bridge starts to slide and takes its first step in this same frame. An open one
        // is folded and then rests for the frame, as neither state test below matches.
        if (r.m_au8State[u] == CKHkFoldawayBridge::eStateStatic)
        {
            r.m_au8Segment[u] = 0;
            for (unsigned i = 0; i < c_uSegments; ++i)
            {
                r.m_avPlank[u][i] = r.m_avRailing[u][i] = CVector3();
            }
            SlidePlank(u);
        }
        else if (r.m_au8State[u] == CKHkFoldawayBridge::eStateOpen)
        {
            FoldBridge(u);
        }
        unsigned const uSegment = r.m_au8Segment[u];
        if (r.m_au8State[u] == CKHkFoldawayBridge::eStateOpenning)
        {
            if (uSegment < c_uSegments)
            {
                float const fAt = r.m_aPlank[u].UpdateCurrentValue(c_fDt);
                r.m_avPlank[u][uSegment] = CVector3(0.0f, r.m_afLastHeight[u], fAt);
                if (fAt >= c_fPlankLength)
                {
                    r.m_afRail[u] = r.m_afRailSpeed[u] = 0.0f;
                    r.m_au8State[u] = CKHkFoldawayBridge::eStateBarriereOpenning;
                }
            }
            else if (r.m_afLastHeight[u] >= c_fLastPlankRise)
            {
                ++r.m_uOpened;
                for (unsigned i = 0; i < c_uSegments; ++i)
                {
                    r.m_avPlank[u][i] = CVector3(0.0f, 0.0f, c_fPlankLength);
                    r.m_avRailing[u][i] = CVector3(0.0f, c_fRailingHeight, 0.0f);
                }
                r.m_avPlank[u][c_uSegments - 1] = CVector3(0.0f, r.m_afLastHeight[u], c_fPlankLength);
                r.m_au8State[u] = CKHkFoldawayBridge::eStateOpen;
            }
            else
            {
                r.m_afLastHeight[u] = std::fmin(c_fLastPlankRise, r.m_afLastHeight[u] + c_fPlankAcceleration * c_fDt);
                r.m_avPlank[u][c_uSegments - 1] = CVector3(0.0f, r.m_afLastHeight[u], c_fPlankLength);
            }
            continue;
        }
        if (r.m_au8State[u] != CKHkFoldawayBridge::eStateBarriereOpenning)
        {
            continue;
        }
        // The railing's spring towards its height, held within the deviation, settling near it.
        float const h = c_fRailingHeight, g = r.m_afRail[u], v = r.m_afRailSpeed[u];
        bool bMoved = false;
        if (h - g != 0.0f || v != 0.0f)
        {
            float const fForce = h - g != 0.0f ? c_fStiffness * (h - g) : 0.0f;
            float fV = v + (fForce - c_fDamping * v) * c_fDt;
            // The new speed moves the height, which is then held within c_fMaxDeviation of the
            // target. A railing starting at 0 is therefore at least h - c_fMaxDeviation high after
            // its first step.
            float fG = std::fmax(h - c_fMaxDeviation, std::fmin(h + c_fMaxDeviation, g + fV * c_fDt));
            // Both speed and distance must be small, or a railing swinging fast through its target
            // would be stopped there.
            if (std::fabs(fV) <= c_fSettle && std::fabs(fG - h) <= c_fSettle)
            {
                fV = 0.0f;
                fG = h;
            }
            r.m_afRailSpeed[u] = fV;
            r.m_afRail[u] = fG;
            r.m_avRailing[u][uSegment] = CVector3(0.0f, fG, 0.0f);
            bMoved = fG != g;
        }
        // The frame that snaps the railing to its height still counts as a move, so the next
        // segment usually starts one frame later, when nothing changes any more.
        if (!bMoved)
        {
            r.m_afRail[u] = h;
            r.m_avRailing[u][uSegment] = CVector3(0.0f, h, 0.0f);
            ++r.m_au8Segment[u];
            SlidePlank(u);
        }
    }
}

// Cycles each bumper through inflating, on, deflating and off. On and off last until the next
// call, which enters the following state and advances it in the same frame.
void SFloor::Bumpers()
{
    SBumpers& b = *m_pBumpers;
    for (unsigned u = 0; u < c_uBumpers; ++u)
    {
        if (b.m_au8State[u] == CKHkBumper::eOff)
        {
            EnterBumper(u, CKHkBumper::eGonflage);
        }
        else if (b.m_au8State[u] == CKHkBumper::eOn)
        {
            EnterBumper(u, CKHkBumper::eDegonflage);
        }
        float& rfTime = b.m_afTime[u];
        switch (b.m_au8State[u])
        {
        case CKHkBumper::eGonflage:
        {
            rfTime += c_fDt;
            // At the end the scale is set outright, so the curve is not read at or past
            // c_fBumperTime and rounding leaves no remainder.
            bool const bDone = rfTime >= c_fBumperTime;
            b.m_afScale[u] = bDone ? 1.0f : Curve(c_aInflate, rfTime);
            if (bDone)
            {
                EnterBumper(u, CKHkBumper::eOn);
            }
            break;
        }
        case CKHkBumper::eDegonflage:
        {
            rfTime += c_fDt;
            bool const bDone = rfTime >= c_fBumperTime;
            b.m_afScale[u] = bDone ? CKHkBumper::c_fDeflatedScale : Curve(c_aDeflate, rfTime);
            if (bDone)
            {
                EnterBumper(u, CKHkBumper::eOff);
            }
            break;
        }
        default:
            break;
        }
    }
}

// Launchers and Bumpers both draw from KRand, so swapping them would change which draws each one
// gets.
void SFloor::Frame()
{
    Platforms();
    Launchers();
    Catapults();
    Doors();
    Cars();
    Bridges();
    Bumpers();
}

// Lets the leader's contact wind each winch, which unwinds once the drive has died down, and then
// moves the palettes in a pass of their own. That pass also reaches catapults the winch loop
// skipped.
void SFloor::Catapults()
{
    SCatapults& c = *m_pCatapults;
    IKHkHero* const apHeroes[2] = {&m_Rider, &m_Hero};
    for (unsigned u = 0; u < c_uCatapults; ++u)
    {
        c.m_apContact[u] = &m_Hero;  // what the collision pairs give this frame
    }
    for (unsigned u = 0; u < c_uCatapults; ++u)
    {
        uint32_t const u32Leader = c.m_au32Leader[u];
        if (u32Leader == c.m_au32Rider[u] || m_Hero.ExtGetIndex() == c.m_au32Rider[u])
        {
            continue;  // never in this scene: the rider is let go or launched
        }
        CVector3 const vLeader = apHeroes[u32Leader]->ExtGetPos();
        float const fX = vLeader.x - c.m_avPlace[u].x, fZ = vLeader.z - c.m_avPlace[u].z;
        float const fSq = fX * fX + fZ * fZ;
        // Distances are compared squared and in the ground plane. Beyond the limit the winch, its
        // drive and the pause timer all stand still for the frame.
        if (fSq > c_fLeaderMaxDistance * c_fLeaderMaxDistance)
        {
            continue;
        }
        if (fSq <= c_fUsableDistance * c_fUsableDistance)
        {
            ++c.m_uOffers;
        }
        // Contact is not tested while the pause runs, nor in the frame that ends it. With a pause
        // of 0.5 s and steps of 0.2 s, the timer reads 0.2, 0.4, 0.6, and the fourth frame can hit
        // again.
        if (c.m_abWait[u])
        {
            c.m_afWait[u] += c_fDt;
            c.m_abWait[u] = c.m_afWait[u] <= c_fCollisionPause;
        }
        else if (c.m_apContact[u] == apHeroes[u32Leader])
        {
            // A hit restarts the drive and stops the unwinding, so the next unwinding builds up
            // from zero speed.
            c.m_aHit[u].m_fCurrent = c_fHitImpulse;
            c.m_aUnwind[u].m_fCurrent = 0.0f;
            c.m_abWait[u] = true;
            c.m_afWait[u] = 0.0f;
        }
        float const fDrive = c.m_aHit[u].UpdateCurrentValue(c_fDt);
        float& rfWinch = c.m_afWinch[u];
        if (fDrive != 0.0f)
        {
            rfWinch += fDrive * c_fDt;
        }
        else if (rfWinch > 0.0f)
        {
            // The speed is used before it is updated, so the first unwinding frame after a hit
            // does not move the winch.
            rfWinch -= c.m_aUnwind[u].m_fCurrent * c_fDt;
            c.m_aUnwind[u].UpdateCurrentValue(c_fDt);
            if (rfWinch <= 0.0f)
            {
                rfWinch = 0.0f;
                c.m_aUnwind[u].m_fCurrent = 0.0f;
            }
        }
        // Splits the winch angle into whole turns and a rest: 15 rad is 2 turns and about 2.43
        // rad. A click is counted only when the number of turns grows, so unwinding is silent.
        uint32_t const uTurns = uint32_t(std::trunc(rfWinch / c_fTwoPi));
        c.m_uClicks += uTurns > c.m_au32Turns[u];
        c.m_au32Turns[u] = uTurns;
        c.m_afTurnAngle[u] = rfWinch - float(uTurns) * c_fTwoPi;
    }
    for (unsigned u = 0; u < c_uCatapults; ++u)
    {
        float& rfScale = c.m_afPalette[u];
        float const fTarget = c.m_afPaletteTarget[u];
        // A pulse grows to its peak and then changes its own target, so the later frames shrink it
        // to the winding scale. The maximum at the end stops the shrinking exactly at the target.
        if (fTarget == CKHkCatapult::c_fPalettePulse)
        {
            rfScale += c_fPaletteRate * c_fDt;
            if (rfScale >= CKHkCatapult::c_fPalettePulse)
            {
                rfScale = CKHkCatapult::c_fPalettePulse;
                c.m_afPaletteTarget[u] = CKHkCatapult::c_fPaletteWinding;
            }
            continue;
        }
        if (rfScale > fTarget)
        {
            rfScale -= c_fPaletteRate * c_fDt;
        }
        rfScale = std::max(rfScale, fTarget);
    }
}

// Moves each platform along its path unless it pauses, then eases tilt and heading separately and
// joins them in the matrix. A paused platform still tilts and turns.
void SFloor::Platforms()
{
    SPlatforms& s = *m_pPlatforms;
    CVector3 const vHero = m_Hero.ExtGetPos();
    // The hero's weight on a platform: nothing swimming, less with feet in water.
    float w = 1.0f;
    // The platforms share one ground object, so a hero standing on it tilts all of them, each by
    // its own distance to him.
    bool const bOnGround = m_Hero.ExtGetGroundIfOnGround() == &m_Ground;
    if (m_Hero.ExtIsSwimming())
    {
        w = 0.0f;
    }
    else if (m_Hero.ExtGetFootInWater() && m_Hero.ExtGetWaterLineHeight() > 0.0f)
    {
        // The weight falls with depth: feet 0.25 under the surface with a water line height of 1
        // give 0.75 of c_fFeetWeight. The test for a positive height guards the division.
        w = (1.0f - (c_fWater - vHero.y) / m_Hero.ExtGetWaterLineHeight()) * c_fFeetWeight;
    }
    for (unsigned u = 0; u < c_uPlatforms; ++u)
    {
        float& rfDistance = s.m_afDistance[u];
        float& rfPause = s.m_afPause[u];
        if (rfPause > 0.0f)
        {
            rfPause = std::max(0.0f, rfPause - c_fDt);
        }
        else
        {
            float const c = rfDistance;
            float const fLength = s.m_afLength[u];
            float k = 1.0f;
            if (c < s.m_fAccel)
            {
                // Speed depends on the distance to the path's ends, in both directions of travel.
                // With an acceleration distance of 4, a platform at 1 runs at a quarter speed, and
                // c_fMinFactor keeps it from stalling at the very end.
                k = std::max(c_fMinFactor, c / s.m_fAccel);
            }
            else if (c > fLength - s.m_fDecel)
            {
                k = std::max(c_fMinFactor, (fLength - c) / s.m_fDecel);
            }
            rfDistance = s.m_abBackward[u] ? c - k * s.m_afBackward[u] * c_fDt : c + k * s.m_afForward[u] * c_fDt;
            // Reaching an end puts the platform exactly on it, turns it round and starts the
            // pause, which holds it from the next frame on.
            if (rfDistance <= 0.0f)
            {
                rfDistance = 0.0f;
                s.m_abBackward[u] = false;
                rfPause = s.m_afPauseTime[u];
            }
            else if (rfDistance >= fLength)
            {
                rfDistance = fLength;
                s.m_abBackward[u] = true;
                rfPause = s.m_afPauseTime[u];
            }
        }
        CVector3 vPosition, vTangent;
        s.m_aPaths[u].At(rfDistance, vPosition, vTangent);
        CVector3& rvPos = s.m_avPos[u];
        rvPos = CVector3(vPosition.x + s.m_vOffset.x, c_fWater, vPosition.z + s.m_vOffset.z);
        CVector3 vForward = Flat(vTangent);
        // A vertical tangent leaves no direction in the plane, so the platform then faces along z.
        if (vForward.x == 0.0f && vForward.z == 0.0f)
        {
            vForward = CVector3(0.0f, 0.0f, 1.0f);
        }
        CQuaternion qPathTarget;
        TurnFromZ(vForward, qPathTarget);
        CVector3 const vSide(vForward.z, 0.0f, -vForward.x);
        CQuaternion qTiltTarget;
        if (bOnGround)
        {
            CVector3 const r(vHero.x - rvPos.x, 0.0f, vHero.z - rvPos.z);
            // The hero's distance ahead tilts about the side axis and his distance to the side
            // about the forward axis, each within its own limit. Without him on the ground the
            // target stays as constructed and the tilt eases back.
            qTiltTarget.Rotate(vSide, std::clamp(Dot(vForward, r) * s.m_fGainX * w, -s.m_fMaxX, s.m_fMaxX));
            qTiltTarget.Rotate(vForward, std::clamp(-(w * Dot(vSide, r) * s.m_fGainZ), -s.m_fMaxZ, s.m_fMaxZ));
        }
        CQuaternion q;
        // The fraction is capped at 1 so that a large step cannot overshoot the target.
        // Normalizing keeps rounding from building up, since the result is next frame's start.
        q.Slerp(s.m_aqTilt[u], qTiltTarget, std::min(1.0f, s.m_fTiltSpeed * c_fDt));
        q.Normalize();
        s.m_aqTilt[u] = q;
        q.Slerp(s.m_aqPath[u], qPathTarget, std::min(1.0f, s.m_fAlignSpeed * c_fDt));
        q.Normalize();
        s.m_aqPath[u] = q;
        q.Multiply(s.m_aqTilt[u], s.m_aqPath[u]);
        q.Normalize();
        CMatrix34& m = s.m_aMatrices[u];
        q.ConvertToMatrixUnit(m);
        m.pos = {rvPos.x, rvPos.y, rvPos.z};
    }
}

// Interpolates linearly between the three keys, whose times are fractions of c_fPopDuration.
// Halfway between keys of 1 and 0.6 it gives 0.8. A time that falls in no interval gives 0.
float SFloor::PopScale(float a_fTime)
{
    if (a_fTime > c_fPopDuration)
    {
        return 0.0f;
    }
    for (unsigned i = 0; i + 1 < 3; ++i)
    {
        float const fA = c_fPopCurve[i][0] * c_fPopDuration;
        float const fB = c_fPopCurve[i + 1][0] * c_fPopDuration;
        // The interval leaves out its end, so it cannot be empty when it matches, and fB - fA is
        // never zero in the division.
        if (fA <= a_fTime && a_fTime < fB)
        {
            return c_fPopCurve[i][1] + (c_fPopCurve[i + 1][1] - c_fPopCurve[i][1]) * (a_fTime - fA) / (fB - fA);
        }
    }
    return 0.0f;
}

// Takes the next free barrel from the pool and adds it to the active list; with no barrel free it
// does nothing.
void SFloor::Fire(unsigned a_u)
{
    SLaunchers& l = *m_pLaunchers;
    if (l.m_au8ActiveCount[a_u] >= c_uBarrels || l.m_au8InUse[a_u] >= c_uBarrels)
    {
        return;
    }
    uint8_t const b = l.m_au8Pool[a_u][l.m_au8InUse[a_u]++];
    l.m_abHidden[a_u][b] = false;
    l.m_afDistance[a_u][b] = 0.0f;
    // Starting upwards keeps the first roll at the start speed and stops it from being taken for a
    // bounce.
    l.m_avDirection[a_u][b] = CVector3(0.0f, 1.0f, 0.0f);
    l.m_afSpeed[a_u][b] = c_fStartSpeed;
    l.m_afPop[a_u][b] = 0.0f;
    l.m_au8Active[a_u][l.m_au8ActiveCount[a_u]++] = b;
}

// a_uActive is a place in the active list, not a barrel number. The last entry fills the gap, so
// the list's order changes and callers must walk it from the end.
void SFloor::Kill(unsigned a_u, unsigned a_uActive)
{
    SLaunchers& l = *m_pLaunchers;
    uint8_t const b = l.m_au8Active[a_u][a_uActive];
    l.m_au8Active[a_u][a_uActive] = l.m_au8Active[a_u][--l.m_au8ActiveCount[a_u]];
    l.m_abHidden[a_u][b] = true;
    CVector3 vPosition, vTangent;
    l.m_aPaths[a_u].At(l.m_afDistance[a_u][b], vPosition, vTangent);
    ++l.m_uExplosions;
    for (int i = int(l.m_au8InUse[a_u]) - 1; i >= 0; --i)
    {
        if (l.m_au8Pool[a_u][i] == b)
        {
            --l.m_au8InUse[a_u];
            // Swapping with the last barrel in use keeps the pool a permutation. With 0, 1, 2, 3
            // and three in use, freeing 0 gives 2, 1, 0, 3, and 0 is the next to be fired.
            std::swap(l.m_au8Pool[a_u][i], l.m_au8Pool[a_u][l.m_au8InUse[a_u]]);
            break;
        }
    }
}

// Fires first, so a new barrel is placed in the same frame, then rolls the active barrels, and
// last squashes those that bounced.
void SFloor::Launchers()
{
    SLaunchers& l = *m_pLaunchers;
    for (unsigned u = 0; u < c_uLaunchers; ++u)
    {
        // The schedule: a fire time crossed in this frame, across the period's wrap too.
        float const t0 = l.m_afTimer[u];
        float t1 = t0 + c_fDt;
        if (t1 > c_fFirePeriod)
        {
            t1 -= c_fFirePeriod;
            // After a wrap the fire time may lie on either side of it. With a period of 2, a fire
            // time of 0.01 and a step of 0.03, going from 1.99 to 0.02 fires.
            if (t1 > c_fFireTime || t0 < c_fFireTime)
            {
                Fire(u);
            }
        }
        else if (t0 < c_fFireTime && c_fFireTime < t1)
        {
            Fire(u);
        }
        l.m_afTimer[u] = t1;
        // The rolls.
        float const fLength = l.m_aPaths[u].m_fTotal;
        // Walks backwards because Kill moves the last entry into the freed place, and that entry
        // has already been rolled.
        for (int i = int(l.m_au8ActiveCount[u]) - 1; i >= 0; --i)
        {
            uint8_t const b = l.m_au8Active[u][i];
            float& rfSpeed = l.m_afSpeed[u][b];
            CVector3& rvDirection = l.m_avDirection[u][b];
            // Uses the direction left by the previous frame. Climbing slows the barrel, but not
            // below its start speed; level or falling, it gains speed up to the maximum.
            rfSpeed = rvDirection.y > 0.0f ? std::max(rfSpeed - c_fClimb * c_fDt, c_fStartSpeed)
                                           : std::min(rfSpeed + c_fDescent * c_fDt, c_fMaxSpeed);
            float& rfDistance = l.m_afDistance[u][b];
            rfDistance += rfSpeed * c_fDt;
            if (rfDistance > fLength)
            {
                Kill(u, unsigned(i));
                continue;
            }
            CVector3 p, v;
            l.m_aPaths[u].At(rfDistance, p, v);
            CMatrix34& rRoot = l.m_aRoot[u][b];
            rRoot.pos = {p.x, p.y, p.z};
            // Changing from level or falling to rising is a bounce. Setting the time to one step
            // rather than zero starts the squash, as zero means none; the pitch lies between 0.8
            // and 1.2.
            if (v.y > 0.0f && rvDirection.y <= 0.0f)
            {
                l.m_afPop[u][b] = c_fDt;
                l.m_fPitches += 0.8f + float(KRand() & 0xFFFF) / 65535.0f * (1.2f - 0.8f);
            }
            rvDirection = v;
            // Flattening a nearly vertical direction would leave almost nothing to face along, so
            // the barrel keeps its present facing.
            CVector3 vFace = std::fabs(v.y) >= 0.99f ? CVector3(rRoot.at.x, rRoot.at.y, rRoot.at.z) : v;
            rRoot.SetLocalAtWithRespectToUp(Flat(vFace), CVector3(0.0f, 1.0f, 0.0f));
            LwMatrix& rMesh = l.m_aMesh[u][b];
            LwV3d const vKeep = rMesh.pos;
            LwV3d const vAxis = {1.0f, 0.0f, 0.0f};
            // Rolling without slipping turns the mesh by distance over radius: speed 3, radius 0.5
            // and a step of 0.02 s give 0.12 rad, about 6.9 degrees. The position is put back
            // afterwards because the rotation is applied after the mesh's own matrix and would
            // swing it too.
            LwMatrixRotate(&rMesh, &vAxis, rfSpeed / c_fBarrelRadius * c_fDt * c_fRadToDeg, lwCOMBINEPOSTCONCAT);
            rMesh.pos = vKeep;
        }
        // The bounces' squash.
        for (int i = int(l.m_au8ActiveCount[u]) - 1; i >= 0; --i)
        {
            uint8_t const b = l.m_au8Active[u][i];
            float& rfPop = l.m_afPop[u][b];
            if (rfPop <= 0.0f)
            {
                continue;
            }
            if (rfPop < c_fPopDuration)
            {
                // What the height loses the length gains: a scale of 0.8 shortens up to 0.8 and
                // stretches at to 1.2.
                float const s = PopScale(rfPop);
                CMatrix34& rRoot = l.m_aRoot[u][b];
                for (float* pf : {&rRoot.up.x, &rRoot.up.y, &rRoot.up.z})
                {
                    *pf *= s;
                }
                for (float* pf : {&rRoot.at.x, &rRoot.at.y, &rRoot.at.z})
                {
                    *pf *= 2.0f - s;
                }
                rfPop += c_fDt;
            }
            else
            {
                rfPop = 0.0f;
            }
        }
    }
}
}  // namespace kmecaframe::floorframe
