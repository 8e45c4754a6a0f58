// Ten squads of 8 members on keys of 16 positions: each frame every squad
// runs its update (cool-downs, dead-member scan, auto-respawn counts, the
// key's clock, the anchor turned towards its target point, the placement of
// every member from the last to the first) and its respawn-position
// selection over 8 positions with the camera's cone test; then 50 enemies
// walk between two waypoints each through the move component, pushed away
// from the blocked cells of a path-finding grid. Beside it a hand-written
// loop doing the same required work over plain arrays: the same counts, the
// strict-order placement scan from n - 1, the anchor's frame from its at
// axis, the point and vector transforms and the cone test, and each
// walker's cell lookup, block push, pull, heading, turn and speed.
// The steady-state frame counts its allocations (there should be none).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Benchmarks/KAllocationCount_bench.h"
#include "Benchmarks/KSquadFixture_bench.h"
#include "Commun/K/KEnemy/CKHkMoveCpnt.h"
#include "Commun/K/KSquad/KTestSquad.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServicePathFinding/KTestPathFinding.h"
#include "K/KServices/KServicePathFinding/PFFollower/CKPathFindingCpnt.h"
#include "K/KServices/KServicePathFinding/PFGrid/CPFGrid.h"

namespace
{
using namespace ksquadbench;

// The same required work over plain arrays.
struct SFloorFrame
{
    // Coordinates and direction are local to the squad's anchor; Place turns them into world
    // space. A lower m_u8Order is preferred, and m_u8Entry must equal the member's for the
    // position to be eligible.
    struct SPosition
    {
        float x, y, z, dx, dy, dz;
        uint8_t m_u8Entry, m_u8Order, m_u8Occupied;
    };
    struct SMember
    {
        // Index into m_aPositions, or -1 while the member holds no position. It carries over
        // between frames, so Place starts from the position held last time.
        int32_t m_i32Place = -1;
        uint8_t m_u8Entry = 0;
        uint32_t m_u32Flags = 0;
        uint32_t m_u32SquadFlags = 0;
        float m_afTarget[3] = {};
        float m_afDirection[3] = {};
    };
    struct SRespawn
    {
        float m_afPosition[3], m_afDirection[3];
        uint8_t m_u8Mode;
        float m_fCoolDown;
    };
    struct SSquad
    {
        // Counts are data, as the engine's: no loop is unrolled on a constant.
        uint32_t m_u32Positions = c_uPositions;
        uint32_t m_u32Members = c_uMembers;
        uint32_t m_u32Respawns = c_uRespawns;
        SPosition m_aPositions[c_uPositions];
        SMember m_aMembers[c_uMembers];  // list order
        SRespawn m_aRespawns[c_uRespawns];
        uint8_t m_au8Selection[c_uRespawns];
        uint32_t m_u32Selected = 0;
        float m_afStateAnchor[12];  // right, up, at, position
        // Rebuilt in Update from m_afStateAnchor before the members are placed. The state copy
        // stays unturned, so the turn towards the target doesn't build up from frame to frame.
        float m_afAnchor[12];
        float m_afTarget[3];
        float m_fElapsed = 0.0f;
        float m_fDuration = 1.0e9f;
        uint16_t m_u16KeyFlags = 1;
        // With all members alive, no requests and a threshold of 0, alive plus requests exceeds
        // the threshold, so Update skips the count of entry positions.
        uint8_t m_u8Alive = c_uMembers, m_u8Requests = 0, m_u8Threshold = 0;
        // A negative total means no limit: Update compares the spawned count with it only from 0
        // up.
        int16_t m_i16Total = -1;
        uint16_t m_u16Spawned = c_uMembers;
    };

    SFloorFrame() : m_Squads(c_uSquads)
    {
        for (unsigned s = 0; s < c_uSquads; ++s)
        {
            SSquad& q = m_Squads[s];
            for (unsigned p = 0; p < c_uPositions; ++p)
            {
                CVector3 const v = BenchPoint(s, p);
                // Local direction is +z, entry 0 and unoccupied. Members also default to entry 0,
                // so each position is open to each member and the order alone ranks them.
                q.m_aPositions[p] = {v.x, v.y, v.z, 0, 0, 1, 0, BenchOrder(p), 0};
            }
            CVector3 const a = BenchAnchor(s);
            float const af[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, a.x, a.y, a.z};
            std::copy(af, af + 12, q.m_afStateAnchor);
            CVector3 const t = BenchTarget(s);
            q.m_afTarget[0] = t.x;
            q.m_afTarget[1] = t.y;
            q.m_afTarget[2] = t.z;
            for (unsigned i = 0; i < c_uRespawns; ++i)
            {
                CKGrpSquad::SRespawnPosition const r = BenchRespawn(s, i);
                q.m_aRespawns[i] = {{r.m_vPosition.x, r.m_vPosition.y, r.m_vPosition.z},
                                    {r.m_vDirection.x, r.m_vDirection.y, r.m_vDirection.z},
                                    r.m_u8Mode,
                                    0.0f};
            }
        }
        for (int z = 0; z < c_iGridCells; ++z)
        {
            for (int x = 0; x < c_iGridCells; ++x)
            {
                // Row-major with z as the row. 127 sets all of the low seven bits, which is the
                // pattern FloorFree reads as blocked.
                m_au8Cost[z * c_iGridCells + x] = BenchBlocked(x, z) ? 127 : 1;
            }
        }
        for (unsigned i = 0; i < c_uWalkers; ++i)
        {
            for (int k = 0; k < 2; ++k)
            {
                CVector3 const v = BenchWaypoint(i, k);
                m_afWays[i][k][0] = v.x;
                m_afWays[i][k][1] = v.z;
            }
            // The walker starts on waypoint 0 while m_iWay starts at 1, so its first leg leads to
            // the other waypoint.
            CVector3 const v = BenchWaypoint(i, 0);
            m_aWalkers[i].x = v.x, m_aWalkers[i].y = v.y, m_aWalkers[i].z = v.z;
            m_aWalkers[i].m_u8Mode = BenchWalkMode(i);
        }
    }

    // Keeps the member's position unless a free one of the same entry has a strictly lower order,
    // then writes its world target and direction. It reads m_afAnchor, so the anchor must be built
    // first, and the occupied flags link the calls: an earlier member's choice is closed to later
    // ones.
    static void Place(SSquad& q, SMember& m)
    {
        uint32_t u32Best = 255;
        int32_t p = m.m_i32Place;
        if (p >= 0 && p < int32_t(c_uPositions))
        {
            u32Best = q.m_aPositions[p].m_u8Order;
            // Released before the scan, so that if this member moves to a better position the old
            // one is free for the members placed after it. If it stays, the flag is set again
            // below.
            q.m_aPositions[p].m_u8Occupied = 0;
        }
        else
        {
            p = -1;
        }
        if (p >= int32_t(q.m_u32Positions))
        {
            p = -1;
        }
        // Going down with a strict comparison lets the highest index win a tie: orders 3, 1, 1 at
        // indices 0, 1, 2 give index 2. The scan ends at order 0, since nothing can beat it, and a
        // member already holding order 0 doesn't scan at all.
        for (uint32_t i = q.m_u32Positions; u32Best != 0 && i-- > 0;)
        {
            SPosition const& pos = q.m_aPositions[i];
            if (!pos.m_u8Occupied && pos.m_u8Entry == m.m_u8Entry && pos.m_u8Order < u32Best)
            {
                p = int32_t(i);
                u32Best = pos.m_u8Order;
            }
        }
        float const* a = q.m_afAnchor;
        if (p >= 0)
        {
            SPosition& pos = q.m_aPositions[p];
            pos.m_u8Occupied = 1;
            for (int k = 0; k < 3; ++k)
            {
                // Local x, y and z weight the right, up and at axes, then the anchor's position is
                // added. With unturned axes at (10, 0, 5), the local point (0, 0, 2) lands on (10,
                // 0, 7).
                m.m_afTarget[k] = pos.x * a[k] + pos.y * a[3 + k] + pos.z * a[6 + k] + a[9 + k];
                // Directions take the axes without the translation.
                m.m_afDirection[k] = pos.dx * a[k] + pos.dy * a[3 + k] + pos.dz * a[6 + k];
            }
        }
        else
        {
            for (int k = 0; k < 3; ++k)
            {
                // A member without a position is sent to the anchor itself, facing along its at
                // axis.
                m.m_afTarget[k] = a[9 + k];
                m.m_afDirection[k] = a[6 + k];
            }
        }
        m.m_i32Place = p;
        // Replaces the low two bits with the key's and keeps the rest: 0x0E with key flags 1
        // becomes 0x0D.
        m.m_u32SquadFlags = (m.m_u32SquadFlags & ~3u) | (q.m_u16KeyFlags & 3u);
    }


    // The walkers over a plain grid of cell costs (127 blocked).
    struct SFloorWalker
    {
        float x = 0.0f, y = 0.0f, z = 0.0f;
        float vx = 0.0f, vz = 0.0f;
        float m_fAngle = 0.0f;
        float m_afGoal[3] = {};
        float m_afFacing[2] = {c_vBenchFacing.x, c_vBenchFacing.z};  // x, z
        int m_iWay = 1;
        uint8_t m_u8Mode = 0;
    };
    // Angle from +z towards +x, for a vector of unit length: (1, 0) gives pi / 2 and (-1, 0) gives
    // 3 pi / 2. The two early returns keep acos inside its domain when rounding pushes z slightly
    // past 1 or -1.
    static float FloorHeading(float a_fX, float a_fZ)
    {
        if (a_fZ < -1.0f)
        {
            return c_fBenchPi;
        }
        if (a_fZ > 1.0f)
        {
            return 0.0f;
        }
        float const f = std::acos(a_fZ);
        return a_fX < 0.0f ? 2.0f * c_fBenchPi - f : f;
    }
    // Signed shortest turn. After fmod the difference lies within one full circle, so a single
    // correction is enough: from 6.0 to 0.5 the raw -5.5 becomes about +0.78.
    static float FloorTurn(float a_fFrom, float a_fTo)
    {
        float d = std::fmod(a_fTo - a_fFrom, 2.0f * c_fBenchPi);
        d = d > c_fBenchPi ? d - 2.0f * c_fBenchPi : d < -c_fBenchPi ? d + 2.0f * c_fBenchPi : d;
        return d;
    }
    bool FloorInside(float a_fX, float a_fY, float a_fZ) const
    {
        return a_fX >= 0.0f && a_fX <= float(c_iGridCells) && a_fZ >= 0.0f && a_fZ <= float(c_iGridCells) &&
               a_fY >= 0.0f && a_fY <= 2.0f;
    }
    int FloorCell(float a_fUnits) const
    {
        // The range is tested before the cast because converting a float that doesn't fit into an
        // int is undefined. A coordinate exactly on the upper border, which FloorInside accepts,
        // folds into the last cell, so the result is a valid index.
        int const i = a_fUnits > -1.0f && a_fUnits < float(c_iGridCells) + 1.0f ? int(a_fUnits) : c_iGridCells;
        return i < 0 || i > c_iGridCells ? c_iGridCells : i == c_iGridCells ? i - 1 : i;
    }
    bool FloorFree(int a_iX, int a_iZ) const
    {
        // Cells beyond the grid count as blocked, so a walker at the border is pushed inwards. The
        // bounds must be tested before the cost is read, as FloorWalk passes indices of -1 or one
        // past the end.
        return a_iX >= 0 && a_iZ >= 0 && a_iX < c_iGridCells && a_iZ < c_iGridCells &&
               (m_au8Cost[a_iZ * c_iGridCells + a_iX] & 0x7F) != 0x7F;
    }
    // The push of a 2 x 2 block (X, Y in half cells, flags (0,0) (0,2) (2,0) (2,2)); false when all blocked.
    static bool FloorBlockPush(bool const (&a_ab)[4], float X, float Y, float k, float& a_rfX, float& a_rfZ)
    {
        // Corner of each flag. X runs along world z and Y along world x, matching the order in
        // which FloorWalk fills the flags.
        static constexpr float c_afX[4] = {0.0f, 0.0f, 2.0f, 2.0f};
        static constexpr float c_afY[4] = {0.0f, 2.0f, 0.0f, 2.0f};
        a_rfX = a_rfZ = 0.0f;
        int const iBlocked = !a_ab[0] + !a_ab[1] + !a_ab[2] + !a_ab[3];
        if (iBlocked == 0 || iBlocked == 4)
        {
            return iBlocked == 0;
        }
        float fFromX = X, fFromY = Y, fToX = X, fToY = Y, fLength = 0.0f;
        if (iBlocked == 1 || iBlocked == 3)
        {
            int c = 0;
            // Finds the odd cell out: the blocked one when one is blocked, the free one when three
            // are. The count guarantees that it exists, so the index stays below 4.
            while (a_ab[c] != (iBlocked == 3))
            {
                ++c;
            }
            float const fCheb = std::max(std::fabs(X - c_afX[c]), std::fabs(Y - c_afY[c]));
            // A single blocked corner pushes away, weaker with distance; a single free corner
            // attracts, stronger with distance. At (0.5, 0.5) with corner (0, 0) blocked the
            // length is 2 - 0.5 = 1.5.
            if (iBlocked == 1)
            {
                fFromX = c_afX[c], fFromY = c_afY[c], fLength = 2.0f - fCheb;
            }
            else
            {
                fToX = c_afX[c], fToY = c_afY[c], fLength = fCheb;
            }
        }
        else if (!a_ab[2] && !a_ab[3])
        {
            fToX = X - 1.0f, fLength = X;
        }
        else if (!a_ab[0] && !a_ab[1])
        {
            fToX = X + 1.0f, fLength = 2.0f - X;
        }
        else if (!a_ab[1] && !a_ab[3])
        {
            fToY = Y - 1.0f, fLength = Y;
        }
        else if (!a_ab[0] && !a_ab[2])
        {
            fToY = Y + 1.0f, fLength = 2.0f - Y;
        }
        else
        {
            // Two opposite corners are blocked, so the nearer of the two free ones is the goal.
            // With (0, 0) and (2, 2) blocked, the point (0.5, 1.2) has Y above X and takes corner
            // 1, at (0, 2).
            int const c = !a_ab[0] ? (Y < X ? 2 : 1) : (Y >= 2.0f - X ? 3 : 0);
            float const a = std::fabs(X - c_afX[c]), b = std::fabs(Y - c_afY[c]);
            fToX = c_afX[c], fToY = c_afY[c], fLength = !a_ab[0] ? std::max(a, b) : std::min(a, b);
        }
        float const dX = fToX - fFromX, dY = fToY - fFromY;
        float const fNorm = std::sqrt(dX * dX + dY * dY);
        // Standing exactly on the corner leaves no direction; the push then stays zero instead of
        // dividing by zero.
        if (fNorm > 0.0f)
        {
            // The push is capped at length 1. The caller's k is h / (h - radius), so the walker's
            // radius must be smaller than half a cell for k to be finite and positive.
            float const f = std::min(1.0f, k * fLength);
            // The axes swap back here: Y is world x and X is world z.
            a_rfX = dY / fNorm * f;
            a_rfZ = dX / fNorm * f;
        }
        return true;
    }
    // One walker's step: the push from blocked cells and the pull to the target add up to a drive
    // of at most 1, which picks heading, speed and animation; then the angle, the velocity and the
    // position move on by m_fDt. The order matters, as the speed logic needs the velocity of the
    // previous frame before it is overwritten.
    void FloorWalk(SFloorWalker& w, float a_fTargetX, float a_fTargetZ)
    {
        CKHkMoveCpnt::STuning const& t = m_Tuning;
        // The push away from blocked cells.
        float sx = 0.0f, sz = 0.0f;
        if (FloorInside(w.x, w.y, w.z))
        {
            int const iCellX = FloorCell(w.x), iCellZ = FloorCell(w.z);
            float const fDx = w.x - float(iCellX), fDz = w.z - float(iCellZ);
            float const h = 0.5f;
            // Picks the four cells whose centres surround the walker, then measures from the
            // lowest centre in half cells. For x = 3.7 the low cell is 3 and Y is 0.4; for x = 3.2
            // the low cell is 2 and Y is 1.4.
            int const iLowZ = fDz >= h ? iCellZ : iCellZ - 1;
            int const iLowX = fDx >= h ? iCellX : iCellX - 1;
            float const X = fDz >= h ? (fDz - h) / h : (fDz + h) / h;
            float const Y = fDx >= h ? (fDx - h) / h : (fDx + h) / h;
            bool const ab[4] = {FloorFree(iLowX, iLowZ), FloorFree(iLowX + 1, iLowZ), FloorFree(iLowX, iLowZ + 1),
                                FloorFree(iLowX + 1, iLowZ + 1)};
            // The scenario never stands in four blocked cells: no nearest-free-point search.
            m_iAllBlocked += !FloorBlockPush(ab, X, Y, h / (h - t.m_fRadius), sx, sz);
        }
        // The pull and the drive.
        float const fDx = a_fTargetX - w.x, fDz = a_fTargetZ - w.z;
        float const fDist = std::sqrt(fDx * fDx + fDz * fDz);
        float px = 0.0f, pz = 0.0f;
        if (fDist >= 0.01f)
        {
            // The pull has length 1 beyond the arrival radius and fades linearly inside it: at
            // half the radius it is 0.5. Targets closer than 0.01 don't pull.
            float const fOver = fDist > t.m_fArrivalRadius ? fDist : t.m_fArrivalRadius;
            px = fDx / fOver, pz = fDz / fOver;
        }
        float vx = t.m_fStaticWeight * sx + t.m_fDestinationWeight * px;
        float vz = t.m_fStaticWeight * sz + t.m_fDestinationWeight * pz;
        float fDrive = std::sqrt(vx * vx + vz * vz);
        if (fDrive > 1.0f)
        {
            vx /= fDrive, vz /= fDrive, fDrive = 1.0f;
        }
        // No push: the goal is the walker's own position, walkable.
        if (sx == 0.0f && sz == 0.0f)
        {
            w.m_afGoal[0] = w.x, w.m_afGoal[1] = w.y, w.m_afGoal[2] = w.z;
            int const iX = FloorCell(w.x), iZ = FloorCell(w.z);
            m_iGoalsWalkable += FloorInside(w.x, w.y, w.z) && iX < c_iGridCells && iZ < c_iGridCells &&
                                m_au8Cost[iZ * c_iGridCells + iX] != 127;
        }
        // Heading, speed and turn.
        float const fCur = std::sqrt(w.vx * w.vx + w.vz * w.vz);
        // FloorHeading needs a unit vector, hence the division. A zero drive passes (0, 0), for
        // which it returns pi / 2; the position doesn't move in that case.
        float const fWanted = fDrive > 0.0f ? FloorHeading(vx / fDrive, vz / fDrive) : FloorHeading(vx, vz);
        float const fWantedTurn = FloorTurn(w.m_fAngle, fWanted);
        float const fDelta = std::fabs(fWantedTurn);
        float const fTop = w.m_u8Mode == 2 ? t.m_fFastRunSpeed : t.m_fRunSpeed;
        float fTarget = w.m_u8Mode != 0 && fDrive > t.m_fRunThreshold ? fTop
                        : fDrive > t.m_fWalkThreshold                ? t.m_fWalkSpeed
                                                                     : 0.0f;
        float fAcceleration, fRate, fTurnTo, fDirX, fDirZ;
        uint32_t u32Anim;
        // Above walking speed a running walker moves along its own angle and has to turn to change
        // course. Below it, the walker moves straight along the drive and may step sideways or
        // backwards while it turns. The 0.05 margin keeps one at exactly walking speed in the
        // second case.
        if (w.m_u8Mode != 0 && fCur > t.m_fWalkSpeed + 0.05f)
        {
            fTarget = fDelta > t.m_fRunningTurnLimit ? t.m_fWalkSpeed : fTarget;
            fAcceleration = w.m_u8Mode == 1 ? t.m_fRunAcceleration : t.m_fFastAcceleration;
            fRate = w.m_u8Mode == 1 ? t.m_fRunTurnRate : t.m_fFastTurnRate;
            fDirX = std::sin(w.m_fAngle), fDirZ = std::cos(w.m_fAngle);
            fTurnTo = fWanted;
            u32Anim = fCur > t.m_fRunSpeed ? CKHkMoveCpnt::eAnimRun : CKHkMoveCpnt::eAnimWalk;
        }
        else
        {
            if (w.m_u8Mode != 0 && fCur > 0.0f && fDelta > t.m_fStartRunTurnLimit && fTarget == fTop && fTop != 0.0f)
            {
                fTarget = t.m_fWalkSpeed;
            }
            fAcceleration = w.m_u8Mode == 2 ? t.m_fFastAcceleration : t.m_fWalkAcceleration;
            fRate = w.m_u8Mode == 2 ? t.m_fFastTurnRate : t.m_fWalkTurnRate;
            float const fLength = std::sqrt(vx * vx + vz * vz);
            fDirX = fLength > 0.0f ? vx / fLength : 0.0f, fDirZ = fLength > 0.0f ? vz / fLength : 0.0f;
            // A walker standing still or inside the arrival radius turns to its set facing rather
            // than to its direction of travel.
            fTurnTo = fCur > 0.0f && fDist > t.m_fArrivalRadius ? fWanted : FloorHeading(w.m_afFacing[0], w.m_afFacing[1]);
            // Sectors of 90 degrees around the body, q being 45. The difference isn't wrapped, so
            // 315 degrees and more also counts as forward, and beyond 225 the sides swap: +270 is
            // a step to the left, as -90 is.
            float const d = fWanted - w.m_fAngle, q = c_fBenchPi / 4.0f;
            float const a = std::fabs(d);
            u32Anim = a < q || a >= 7 * q ? CKHkMoveCpnt::eAnimStepForward
                      : a >= 3 * q && a < 5 * q ? CKHkMoveCpnt::eAnimStepBack
                      : (d > 0.0f) == (a < 3 * q) ? CKHkMoveCpnt::eAnimSideRight
                                                  : CKHkMoveCpnt::eAnimSideLeft;
        }
        float const fTurn = fTurnTo == fWanted ? fWantedTurn : FloorTurn(w.m_fAngle, fTurnTo), fStep = fRate * m_fDt;
        // A remaining turn no larger than the step counts as arrived and the angle snaps to the
        // goal, so the turn can't overshoot.
        bool const bArrived = !(fStep < std::fabs(fTurn));
        float const fAngle = std::fmod(bArrived ? fTurnTo : w.m_fAngle + (fTurn < 0.0f ? -fStep : fStep), 2.0f * c_fBenchPi);
        w.m_fAngle = fAngle < 0.0f ? fAngle + 2.0f * c_fBenchPi : fAngle;
        u32Anim = bArrived && fDrive < t.m_fWalkThreshold ? CKHkMoveCpnt::eAnimIdle : u32Anim;
        // Speed carries over only if the old velocity has a part along the new direction; a
        // reversal or a right-angle change starts again from 0.
        float fSpeed = w.vx * fDirX + w.vz * fDirZ > 0.0f ? fCur : 0.0f;
        float const fSpeedStep = fAcceleration * m_fDt;
        // Approaches the target speed without passing it: from 1.0 with a step of 0.1 and a target
        // of 1.05 the result is 1.05.
        fSpeed = fSpeed < fTarget ? std::min(fSpeed + fSpeedStep, fTarget) : std::max(fSpeed - fSpeedStep, fTarget);
        if (fDrive > 0.0f)
        {
            w.x += fDirX * fSpeed * m_fDt, w.z += fDirZ * fSpeed * m_fDt;
            w.vx = fDirX * fSpeed, w.vz = fDirZ * fSpeed;
        }
        else
        {
            w.vx = w.vz = 0.0f;
        }
        float const fAnimSpeed = u32Anim == CKHkMoveCpnt::eAnimWalk  ? t.m_fWalkAnimSpeed
                                 : u32Anim == CKHkMoveCpnt::eAnimRun ? t.m_fRunAnimSpeed
                                 : u32Anim == CKHkMoveCpnt::eAnimIdle ? 0.0f
                                                                      : t.m_fStepAnimSpeed;
        // Playback rate is the actual speed over the speed the animation is made for. Idle has
        // none, so it plays at 1 and the division by zero is avoided.
        m_fAnimRate = fAnimSpeed > 0.0f ? fSpeed / fAnimSpeed : 1.0f;
        m_u32Anim = u32Anim;
    }

    // Runs the squads first, each through cool-downs, counts, clock, anchor, placement and respawn
    // selection, then the walkers. Within a squad the anchor has to precede the placement; the
    // walkers share no state with the squads.
    void Update()
    {
        for (SSquad& q : m_Squads)
        {
            for (uint32_t i = 0; i < q.m_u32Respawns; ++i)
            {
                SRespawn& r = q.m_aRespawns[i];
                r.m_fCoolDown = r.m_fCoolDown - m_fDt > 0.0f ? r.m_fCoolDown - m_fDt : 0.0f;
            }
            for (uint32_t i = 0; i < q.m_u32Members; ++i)
            {
                // The result isn't used further, so DoNotOptimize is what keeps the flag reads in
                // the measured work.
                benchmark::DoNotOptimize(q.m_aMembers[i].m_u32Flags & 0x08u);
            }
            bool const bSkip = (q.m_i16Total >= 0 && q.m_u16Spawned + q.m_u8Requests >= q.m_i16Total) ||
                               q.m_u8Alive + q.m_u8Requests > q.m_u8Threshold;
            if (!bSkip)
            {
                uint32_t n = 0;
                for (uint32_t i = 0; i < q.m_u32Positions; ++i)
                {
                    n += q.m_aPositions[i].m_u8Entry == 0;
                }
                // Besides deciding whether more are needed, this keeps the subtraction below from
                // wrapping, as n is then larger than the alive count.
                if (n > uint32_t(q.m_u8Alive) + q.m_u8Requests)
                {
                    q.m_u8Requests = uint8_t(n - q.m_u8Alive);
                }
            }
            benchmark::DoNotOptimize(q.m_u8Requests);
            q.m_fElapsed += m_fDt;
            if (q.m_fElapsed >= q.m_fDuration)
            {
                q.m_fElapsed = 0.0f;
            }
            // The anchor: reset, then turned towards the target point.
            std::copy(q.m_afStateAnchor, q.m_afStateAnchor + 12, q.m_afAnchor);
            float dx = q.m_afTarget[0] - q.m_afAnchor[9];
            float dz = q.m_afTarget[2] - q.m_afAnchor[11];
            // A target straight above or below the anchor gives no horizontal direction. The
            // state's axes are then kept and the division by zero is avoided.
            if (dx != 0.0f || dz != 0.0f)
            {
                float const fLength = std::sqrt(dx * dx + dz * dz);
                dx /= fLength;
                dz /= fLength;
                // right = up x at, up = at x right with up (0, 1, 0).
                float const rx = dz, rz = -dx;
                float const fRight = std::sqrt(rx * rx + rz * rz);
                float* a = q.m_afAnchor;
                a[0] = rx / fRight, a[1] = 0.0f, a[2] = rz / fRight;
                a[6] = dx, a[7] = 0.0f, a[8] = dz;
                a[3] = a[7] * a[2] - a[8] * a[1];
                a[4] = a[8] * a[0] - a[6] * a[2];
                a[5] = a[6] * a[1] - a[7] * a[0];
            }
            // The last member chooses first, so on equal terms it gets the better position.
            // Testing before the decrement lets the unsigned index end at 0 without wrapping.
            for (uint32_t i = q.m_u32Members; i-- > 0;)
            {
                Place(q, q.m_aMembers[i]);
            }
            // The respawn selection with the camera's cone test; the camera is data.
            float const* afCamera = m_afCamera;
            float afView[3] = {m_afCameraTarget[0] - afCamera[0], m_afCameraTarget[1] - afCamera[1],
                               m_afCameraTarget[2] - afCamera[2]};
            float const fView = std::sqrt(afView[0] * afView[0] + afView[1] * afView[1] + afView[2] * afView[2]);
            for (float& f : afView)
            {
                f /= fView;
            }
            // Cosine of half the widened field of view: 70 * 1.5 = 105 degrees, half is 52.5,
            // cosine about 0.609. A larger dot product means closer to the view axis, so below c
            // is outside the cone.
            float const c = std::cos(m_fFieldOfView * 1.5f * 0.01745329f * 0.5f);
            q.m_u32Selected = 0;
            uint32_t const n = q.m_u32Respawns;
            // Scales 16 random bits to an index from 0 to n - 1: 0x8000 with n = 8 gives 4. The
            // loop wraps from there and visits each position once, so the selection fits its array
            // and its order varies by frame.
            uint32_t i = ((uint32_t(std::rand()) & 0xFFFFu) * n) >> 16;
            for (uint32_t k = 0; k < n; ++k, i = i + 1 == n ? 0 : i + 1)
            {
                SRespawn const& r = q.m_aRespawns[i];
                float const D[3] = {r.m_afPosition[0] - afCamera[0], r.m_afPosition[1] - afCamera[1],
                                    r.m_afPosition[2] - afCamera[2]};
                float const d = std::sqrt(D[0] * D[0] + D[1] * D[1] + D[2] * D[2]);
                // A respawn position exactly at the camera gets 0 for both cosines instead of a
                // division by zero.
                float const fInverse = d > 0.0f ? 1.0f / d : 0.0f;
                float const a = (D[0] * afView[0] + D[1] * afView[1] + D[2] * afView[2]) * fInverse;
                float const f =
                    (D[0] * r.m_afDirection[0] + D[1] * r.m_afDirection[1] + D[2] * r.m_afDirection[2]) * fInverse;
                bool const bOutside = a < c;
                // Inside the cone, farther than 2.5, and pointing back at the camera: f is -1 when
                // the position's direction runs straight against the line of sight.
                bool const bFacing = d > 2.5f && f < -0.7f && a >= c;
                bool bSelected = false;
                // The low three bits choose the rule; values 5 to 7 select nothing.
                switch (r.m_u8Mode & 7u)
                {
                case 0: bSelected = true; break;
                case 1: bSelected = bOutside; break;
                case 2: bSelected = bFacing; break;
                case 3: bSelected = bOutside || bFacing; break;
                case 4: bSelected = a > c; break;
                default: break;
                }
                if (bSelected)
                {
                    q.m_au8Selection[q.m_u32Selected++] = uint8_t(i);
                }
            }
            benchmark::DoNotOptimize(q.m_u32Selected);
        }
        for (unsigned i = 0; i < c_uWalkers; ++i)
        {
            SFloorWalker& w = m_aWalkers[i];
            float fWayX = m_afWays[i][w.m_iWay][0], fWayZ = m_afWays[i][w.m_iWay][1];
            // Squared distances spare a square root. The switch comes before the walk, so the
            // walker already heads for the new waypoint in this frame.
            if ((fWayX - w.x) * (fWayX - w.x) + (fWayZ - w.z) * (fWayZ - w.z) < c_fWaypointReach * c_fWaypointReach)
            {
                w.m_iWay ^= 1;
                fWayX = m_afWays[i][w.m_iWay][0], fWayZ = m_afWays[i][w.m_iWay][1];
            }
            FloorWalk(w, fWayX, fWayZ);
            benchmark::DoNotOptimize(m_fAnimRate);
            benchmark::DoNotOptimize(m_u32Anim);
        }
    }
    float Checksum() const
    {
        float f = 0.0f;
        for (SSquad const& q : m_Squads)
        {
            for (SMember const& m : q.m_aMembers)
            {
                f += m.m_afTarget[0] + m.m_afDirection[2] + float(m.m_i32Place);
            }
        }
        return f;
    }

    float WalkersChecksum() const
    {
        float f = 0.0f;
        for (SFloorWalker const& w : m_aWalkers)
        {
            f += w.x + w.z + w.m_fAngle;
        }
        return f;
    }

    std::vector<SSquad> m_Squads;
    uint8_t m_au8Cost[c_iGridCells * c_iGridCells];
    CKHkMoveCpnt::STuning m_Tuning = BenchMoveTuning();
    SFloorWalker m_aWalkers[c_uWalkers];
    float m_afWays[c_uWalkers][2][2];
    // Each walker overwrites this and m_u32Anim, so Update hands them to DoNotOptimize right after
    // each step.
    float m_fAnimRate = 1.0f;
    uint32_t m_u32Anim = 0;
    int m_iAllBlocked = 0;
    long m_iGoalsWalkable = 0;
    float m_afCamera[3] = {40, 5, -20};
    float m_afCameraTarget[3] = {40, 0, 10};
    float m_fFieldOfView = 70.0f;
    float m_fDt = c_fDt;
};

// Shared by both benchmarks; TFrame must offer Update, Checksum and WalkersChecksum. The untimed
// frames let the state settle and keep first-use allocations out of the count.
template <class TFrame>
void SquadRunFrames(benchmark::State& a_rState, TFrame& a_rFrame)
{
    for (int i = 0; i < 600; ++i)
    {
        a_rFrame.Update();
    }
    // Both sides walk the same ten seconds: their sums match before timing.
    float const fWalkers = a_rFrame.WalkersChecksum();
    long lAllocations = 0;
    long lFrames = 0;
    for (auto _ : a_rState)
    {
        // Sums two counters, and only the difference across Update is added, so earlier
        // allocations don't show. Requests are measured by the size of their container, which
        // means one released within the frame may not appear.
        long const lBefore = g_lCountedAllocations + long(LwTestMemory::s_Requests.size());
        a_rFrame.Update();
        lAllocations += g_lCountedAllocations + long(LwTestMemory::s_Requests.size()) - lBefore;
        ++lFrames;
    }
    // The lower bound of 1 avoids dividing by zero if no iteration ran.
    a_rState.counters["allocations/frame"] = double(lAllocations) / double(std::max(lFrames, 1L));
    a_rState.counters["checksum"] = a_rFrame.Checksum();
    a_rState.counters["walkers"] = fWalkers;
}

void BM_SquadsFrame(benchmark::State& a_rState)
{
    SEngineFrame f;
    if (!f.m_bReady)
    {
        // The return must follow, because SkipWithError doesn't leave the function and the frames
        // would otherwise run on squads that aren't ready.
        a_rState.SkipWithError("the squads do not load or spawn");
        return;
    }
    SquadRunFrames(a_rState, f);
}
BENCHMARK(BM_SquadsFrame);

void BM_SquadsFloor(benchmark::State& a_rState)
{
    SFloorFrame f;
    SquadRunFrames(a_rState, f);
}
BENCHMARK(BM_SquadsFloor);
}  // namespace
