// The mechanism frame benchmark's pressure stones and counters, the floor:
// the same per-mechanism work as a hand-written loop over plain arrays.
// Benchmarks only.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Benchmarks/KMecaFrameScene_bench.h"
#include "Benchmarks/KMecaFrameStones_bench.h"
#include "K/KBasic/KProximity.h"
#include "SceneLib/src/plcore/LwMatrix.h"

namespace kmecaframe::floorframe
{
// The stones: the lockables' grounds (0 the common one, 1 + k stone k's) and
// places in two arrays, each stone's remembered presser (an index), the
// hero test against the leader's ground, the scan of the list when nothing
// it remembers stands on it, the plate's sink and rise and the three
// triggers counted. The counters: the state cycle with its enter and exit
// steps, the count, the split into digits, a pool of used, shown, hidden and
// hung marks per model, the models' matrices and geometry alphas written as
// the engine writes them, the leader's distance and the fade band, the
// ending fade and growth, and the anchor turned towards the camera.
struct SStonesFloor
{
    static constexpr uint8_t c_u8Common = 0;
    // Marks both an empty digit slot and a counter with no state yet, so the constructor's first
    // Change has no state 2 to leave.
    static constexpr uint8_t c_u8None = 255;
    static constexpr int c_iNobody = -1;

    SStonesFloor()
    {
        // The index decides ground and place: with two neighbours a stone, lockable 5 gets ground
        // 1 + 5 / 2 = 3, which is stone 2's. The visitors at the end begin off their stones, on
        // the common ground.
        for (unsigned i = 0; i < unsigned(klockables::c_iLockables); ++i)
        {
            bool const bNeighbour = i < c_uStones * c_uNeighbours;
            m_au8Ground[i] = bNeighbour ? uint8_t(1 + i / c_uNeighbours) : c_u8Common;
            m_avLockable[i] = bNeighbour ? NeighbourPlace(i)
                            : i < c_uFirstVisitor ? CommonPlace(i)
                                                  : VisitorPlace(i - c_uFirstVisitor, false);
        }
        for (unsigned u = 0; u < c_uStones; ++u)
        {
            m_avStone[u] = StonePlace(u);
            m_avStoneUp[u] = CVector3(0.0f, 1.0f, 0.0f);
            m_afDepth[u] = 0.0f;
            m_abPressed[u] = m_abForced[u] = false;
            // A plate at rest counts as already released; otherwise the first free frame would
            // count a release that no press came before.
            m_abReleasedFired[u] = true;
            m_aiPresser[u] = c_iNobody;
            m_avPlate[u] = CVector3(0.0f, 0.0f, 0.0f);
        }
        for (unsigned u = 0; u < c_uCounters; ++u)
        {
            m_au8State[u] = c_u8None;
            m_au32Value[u] = 0;
            m_au8Alpha[u] = 255;
            m_afSize[u] = c_fDigitSize;
            m_afEndingTime[u] = 0.0f;
            m_abVisible[u] = false;
            m_abActivated[u] = true;
            LwMatrixSetIdentity(&m_aAnchor[u]);
            m_abAnchorHidden[u] = false;
            for (unsigned k = 0; k < 3; ++k)
            {
                m_aau8Digits[u][k] = 0;
                // The slots must be empty before the Change calls below: entering state 0 runs
                // HideAll, which uses any other slot value as a model index.
                m_aau8Slots[u][k] = c_u8None;
            }
            for (unsigned i = 0; i < c_uDigitModels; ++i)
            {
                m_aabUsed[u][i] = m_aabShown[u][i] = m_aabHung[u][i] = m_aabTranslucent[u][i] = false;
                m_aabHidden[u][i] = true;
                m_aau8GeometryAlpha[u][i] = 0;
                LwMatrixSetIdentity(&m_aaDigit[u][i]);
            }
            Change(u, 0);
            Change(u, 1);
        }
    }

    // ---- Stones ----

    bool HeroOn(unsigned a_u) const
    {
        // Nothing in this struct moves the leader off ground 0, while a stone's ground is at least
        // 1, so the test fails and Stone goes on to MecaOn.
        return (c_u16StoneHeroes & 1u) && m_u8LeaderGround == 1 + a_u;  // the leader, index 0
    }

    // The remembered presser is checked by its ground alone, with no distance test. Only when it
    // has left that ground is the whole list scanned, and the first match becomes the new presser.
    bool MecaOn(unsigned a_u)
    {
        uint8_t const u8Ground = uint8_t(1 + a_u);
        int& riPresser = m_aiPresser[a_u];
        if (riPresser != c_iNobody && m_au8Ground[riPresser] == u8Ground)
        {
            return true;
        }
        // Forgotten before the scan, so a scan that finds nothing leaves nobody remembered and the
        // next frame scans again.
        riPresser = c_iNobody;
        CVector3 const& vStone = m_avStone[a_u];
        float const r = CKHkPressionStone::c_fMecaReach;
        for (int i = 0; i < klockables::c_iLockables; ++i)
        {
            // The cheap ground test comes first. A stone's two neighbours pass it but stand out of
            // reach, so the scan runs on to the visitor near the list's end.
            if (m_au8Ground[i] == u8Ground &&
                KProximity(m_avLockable[i].x - vStone.x, 0.0f, m_avLockable[i].z - vStone.z, r, r * r))
            {
                riPresser = i;
                return true;
            }
        }
        return false;
    }

    void PlacePlate(unsigned a_u)
    {
        // The depth is 0 at rest and negative when pressed, so the plate moves against the stone's
        // up vector.
        CVector3 const& up = m_avStoneUp[a_u];
        m_avPlate[a_u] = CVector3(up.x * m_afDepth[a_u], up.y * m_afDepth[a_u], up.z * m_afDepth[a_u]);
    }

    // One frame of a stone. At 1 unit a second the plate needs about 12 frames to sink 0.2, and at
    // half that speed about 24 to rise, so a visit of 30 frames in 90 leaves time for both.
    void Stone(unsigned a_u)
    {
        float& rfDepth = m_afDepth[a_u];
        bool const bPressed = m_abPressed[a_u];
        if ((m_abForced[a_u] && !bPressed) || HeroOn(a_u) || MecaOn(a_u))
        {
            // Cleared on any frame of pressing, even before full depth, so a press broken off
            // halfway still counts a release once the plate is back up.
            m_abReleasedFired[a_u] = false;
            if (rfDepth != c_fStoneDepth)
            {
                // The clamp lands exactly on c_fStoneDepth, which the equality tests here rely on.
                // The rise below is clamped to 0 for the same reason.
                rfDepth = std::max(rfDepth - c_fStonePress * c_fDt, c_fStoneDepth);
                PlacePlate(a_u);
            }
            // bPressed was read at the top of the frame, so the press is counted once, on the
            // frame the plate reaches full depth.
            if (rfDepth == c_fStoneDepth && !bPressed)
            {
                ++m_auOther[a_u];  // no hero presses these
                m_abPressed[a_u] = m_abForced[a_u] = true;
            }
            return;
        }
        // The pressed mark drops on the first free frame, while the plate is still down, so the
        // counter that adds it loses its one at once; the release is counted only when the plate
        // is up.
        m_abPressed[a_u] = m_abForced[a_u] = false;
        if (rfDepth != 0.0f)
        {
            rfDepth = std::min(rfDepth + c_fStoneRise * c_fDt, 0.0f);
            PlacePlate(a_u);
        }
        if (rfDepth == 0.0f && !m_abReleasedFired[a_u])
        {
            ++m_auReleased[a_u];
            m_abReleasedFired[a_u] = true;
        }
    }

    // ---- Counters: the pool ----

    void SetAlpha(unsigned a_u, uint8_t a_u8Node, uint8_t a_u8Alpha)
    {
        m_aau8GeometryAlpha[a_u][a_u8Node] = a_u8Alpha;
        m_aabTranslucent[a_u][a_u8Node] = a_u8Alpha != 255;
    }
    void SetDigitsAlpha(unsigned a_u, uint8_t a_u8Alpha)
    {
        for (uint8_t u8Slot : m_aau8Slots[a_u])
        {
            if (u8Slot != c_u8None)
            {
                SetAlpha(a_u, u8Slot, a_u8Alpha);
            }
        }
    }
    void SetDigitsSize(unsigned a_u)
    {
        float const s = m_afSize[a_u];
        for (uint8_t u8Slot : m_aau8Slots[a_u])
        {
            if (u8Slot != c_u8None)
            {
                LwMatrix& m = m_aaDigit[a_u][u8Slot];
                m.right = {s, 0.0f, 0.0f};
                m.up = {0.0f, s, 0.0f};
                // Only the three axes are overwritten: the position given by ShowAll stays. The
                // type bits are replaced and the other flags kept.
                m.at = {0.0f, 0.0f, s};
                m.flags = (m.flags & ~lwMATRIXTYPEMASK) | lwMATRIXTYPEORTHOGONAL;
            }
        }
    }
    void GiveBack(unsigned a_u, unsigned a_uSlot)
    {
        uint8_t& rNode = m_aau8Slots[a_u][a_uSlot];
        if (rNode == c_u8None)
        {
            return;
        }
        // rNode refers to the slot itself, so the marks are cleared while it still holds the
        // model's index; emptied first, it would index 255 in arrays of 30.
        m_aabHung[a_u][rNode] = m_aabShown[a_u][rNode] = m_aabUsed[a_u][rNode] = false;
        rNode = c_u8None;
    }
    void HideAll(unsigned a_u)
    {
        // Alpha goes back to opaque before the slots are emptied, because SetDigitsAlpha finds the
        // models through them. A caller that wants alpha 0 has to write it after this call.
        m_au8Alpha[a_u] = 255;
        SetDigitsAlpha(a_u, 255);
        for (unsigned k = 0; k < 3; ++k)
        {
            GiveBack(a_u, k);
        }
    }
    void Split(unsigned a_u)
    {
        HideAll(a_u);
        uint32_t const v = m_au32Value[a_u];
        // Units first: 130 gives 0, 3, 1. Thousands are dropped, so 1000 gives three zeros and
        // shows as a single 0. With the slots emptied above, the next MoveAndRotate in range picks
        // new models.
        m_aau8Digits[a_u][0] = uint8_t(v % 10);
        m_aau8Digits[a_u][1] = uint8_t(v / 10 % 10);
        m_aau8Digits[a_u][2] = uint8_t(v / 100 % 10);
    }
    bool AnyShown(unsigned a_u) const
    {
        return m_aau8Slots[a_u][0] != c_u8None || m_aau8Slots[a_u][1] != c_u8None || m_aau8Slots[a_u][2] != c_u8None;
    }
    void ShowAll(unsigned a_u)
    {
        uint8_t const* pDigits = m_aau8Digits[a_u];
        for (unsigned k = 0; k < 3; ++k)
        {
            if (m_aau8Slots[a_u][k] != c_u8None)
            {
                continue;
            }
            // Digit d has the models d, d + 10 and d + 20, and the first unused one is taken: 111
            // uses 1, 11 and 21.
            for (unsigned i = pDigits[k]; i < c_uDigitModels; i += 10)
            {
                if (!m_aabUsed[a_u][i])
                {
                    m_aabHidden[a_u][i] = false;
                    m_aaDigit[a_u][i].pos = {0.0f, 0.0f, 0.0f};
                    m_aabUsed[a_u][i] = m_aabShown[a_u][i] = m_aabHung[a_u][i] = true;
                    m_aau8Slots[a_u][k] = uint8_t(i);
                    break;
                }
            }
        }
        // Leading zeros are given back after being taken. The tens go only if the hundreds are
        // zero too, so 105 keeps its middle zero, and the units always stay.
        if (pDigits[2] == 0)
        {
            GiveBack(a_u, 2);
            if (pDigits[1] == 0)
            {
                GiveBack(a_u, 1);
            }
        }
        // Along the anchor's x: three digits about the tens, two about their middle.
        float const s = m_afSize[a_u];
        float afX[3] = {0.0f, 0.0f, 0.0f};
        if (pDigits[2] != 0)
        {
            // The tens stay at 0, with the units on the negative side and the hundreds on the
            // positive. For 130 at size 0.5 the units sit at -0.3 * 0.5 = -0.15 and the hundreds
            // at 0.32 * 0.5 = 0.16.
            afX[0] = -DigitWidth(pDigits[0]) * s;
            afX[2] = DigitWidth(pDigits[2]) * s;
        }
        else if (pDigits[1] != 0)
        {
            afX[0] = -0.5f * (DigitWidth(pDigits[0]) * s);
            afX[1] = 0.5f * (DigitWidth(pDigits[0]) * s);
        }
        for (unsigned k = 0; k < 3; ++k)
        {
            if (m_aau8Slots[a_u][k] != c_u8None)
            {
                m_aaDigit[a_u][m_aau8Slots[a_u][k]].pos = {afX[k], 0.0f, 0.0f};
            }
        }
    }
    void MoveAndRotate(unsigned a_u)
    {
        LwMatrix& rAnchor = m_aAnchor[a_u];
        float const fX = c_vCounterLeader.x - rAnchor.pos.x, fY = c_vCounterLeader.y - rAnchor.pos.y,
                    fZ = c_vCounterLeader.z - rAnchor.pos.z;
        float const fDistance = std::sqrt(fX * fX + fY * fY + fZ * fZ);
        if (fDistance > c_fShowDistance)
        {
            m_abAnchorHidden[a_u] = true;
            if (AnyShown(a_u))
            {
                HideAll(a_u);
                // Written after HideAll, which has just set the alpha to 255.
                m_au8Alpha[a_u] = 0;
            }
            return;
        }
        m_abAnchorHidden[a_u] = false;
        if (!AnyShown(a_u))
        {
            ShowAll(a_u);
        }
        float const fInside = c_fShowDistance - fDistance;
        // Full alpha up to distance 6, then a linear fade to 0 at 10: at distance 8, fInside is 2
        // and the alpha 2 * 255 / 4 = 127, cut down from 127.5.
        m_au8Alpha[a_u] = c_fFadeDistance <= fInside ? uint8_t(255) : uint8_t(int(fInside * 255.0f / c_fFadeDistance));
        SetDigitsAlpha(a_u, m_au8Alpha[a_u]);
        SetDigitsSize(a_u);
        // The rotation replaces the anchor's matrix, so its place is kept aside and written back
        // afterwards.
        LwV3d const vKeep = rAnchor.pos;
        LwV3d const vAxis = {0.0f, 1.0f, 0.0f};
        LwMatrixRotate(&rAnchor, &vAxis, 90.0f - 57.29578f * CKHkCounter::GetYAngleFromVector(m_vCameraAt),
                       lwCOMBINEREPLACE);
        rAnchor.pos = vKeep;
    }

    // ---- Counters: the states ----

    uint32_t Total(unsigned a_u) const
    {
        // Counter u also counts stone u's press. Frame runs the stones first, so this is the
        // current frame's mark.
        return CounterSource(a_u, m_uFrame) + (m_abPressed[a_u] ? 1u : 0u);
    }
    void Enter(unsigned a_u, uint8_t a_u8State)
    {
        switch (a_u8State)
        {
            case 0:
            case 4:
                HideAll(a_u);
                m_afSize[a_u] = c_fDigitSize;
                break;
            case 2:
                m_au32Value[a_u] = Total(a_u);
                Split(a_u);
                // Has to follow Split, whose HideAll sets the alpha to 255.
                m_au8Alpha[a_u] = 0;
                m_abVisible[a_u] = true;
                break;
            case 3:
                m_afEndingTime[a_u] = 0.0f;
                m_au32Value[a_u] = Total(a_u);
                Split(a_u);
                // Puts the digits back at once, since leaving state 2 and Split both emptied the
                // slots. Ending does not call this again, so the alpha set here is the one it
                // fades from.
                MoveAndRotate(a_u);
                break;
            default:
                break;
        }
    }
    void Change(unsigned a_u, uint8_t a_u8State)
    {
        // The steps for leaving state 2 run before the new state is stored and entered. Entering
        // the state already held is not filtered out: its entry steps run again.
        if (m_au8State[a_u] == 2)
        {
            HideAll(a_u);
            m_afSize[a_u] = c_fDigitSize;
            m_abVisible[a_u] = false;
        }
        m_au8State[a_u] = a_u8State;
        Enter(a_u, a_u8State);
    }
    void Ending(unsigned a_u)
    {
        // Zero means the wait has not begun. Frame advances m_fTotal before any counter runs, so
        // the time stored here is not zero.
        if (m_afEndingTime[a_u] == 0.0f)
        {
            m_afEndingTime[a_u] = m_fTotal;
        }
        if (m_fTotal - m_afEndingTime[a_u] <= CKHkCounter::c_fEndingDelay)
        {
            return;
        }
        uint8_t& ru8Alpha = m_au8Alpha[a_u];
        // The frame that brings the alpha to 0 still grows the digits; the change to state 4,
        // which restores the size, comes one frame later.
        if (ru8Alpha == 0)
        {
            Change(a_u, 4);
            return;
        }
        // The drop is cut to a whole number and kept to a byte's range; the next line stops at 0
        // instead of wrapping round.
        unsigned const uDrop = unsigned(int64_t(c_fDt * CKHkCounter::c_fEndingFadeSpeed)) % 256u;
        ru8Alpha = uDrop >= ru8Alpha ? 0 : uint8_t(ru8Alpha - uDrop);
        SetDigitsAlpha(a_u, ru8Alpha);
        m_afSize[a_u] += CKHkCounter::c_fEndingGrowth * c_fDt;
        SetDigitsSize(a_u);
    }
    void Counter(unsigned a_u)
    {
        unsigned const uPhase = CounterPhase(a_u, m_uFrame);
        if (uPhase == 0)
        {
            m_abActivated[a_u] = true;
            Change(a_u, 0);
            Change(a_u, 1);
        }
        else if (uPhase == c_uCounterShow && m_au8State[a_u] == 1)
        {
            // Only a counter standing by is shown. Counter 3 starts at phase 72, past this point,
            // so it stays in state 1 until phase 190 and goes straight to the ending in its first
            // cycle.
            Change(a_u, 2);
        }
        else if (uPhase == c_uCounterFinish && m_au8State[a_u] != 4)
        {
            Change(a_u, 3);
        }
        CVector3 const vAnchor = AnchorPlace(a_u, m_uFrame);
        // Placed before the state's work, because MoveAndRotate measures the leader's distance
        // from this position.
        m_aAnchor[a_u].pos = {vAnchor.x, vAnchor.y, vAnchor.z};
        switch (m_au8State[a_u])
        {
            case 2:
                // The digits are split again only when the total changes; on other frames the
                // models keep their slots and only distance, alpha, size and rotation are redone.
                if (uint32_t const u32Total = Total(a_u); u32Total != m_au32Value[a_u])
                {
                    m_au32Value[a_u] = u32Total;
                    Split(a_u);
                }
                MoveAndRotate(a_u);
                break;
            case 3:
                Ending(a_u);
                break;
            case 4:
                m_abActivated[a_u] = false;
                break;
            default:
                break;
        }
    }

    // Out of line, as the rest of the floor's frame is, so that a profile
    // counts each part's frame where it is called.
    [[gnu::noinline]] void Frame()
    {
        m_fTotal += c_fDt;
        for (unsigned u = 0; u < c_uStones; ++u)
        {
            bool const bOn = Visiting(u, m_uFrame);
            // Ground and place change together, but a remembered presser is let go by its ground
            // alone. Stone 2 is visited while (frame + 18) % 90 is below 30: frames 0 to 11, then
            // again from 72.
            m_au8Ground[c_uFirstVisitor + u] = bOn ? uint8_t(1 + u) : c_u8Common;
            m_avLockable[c_uFirstVisitor + u] = VisitorPlace(u, bOn);
        }
        m_vCameraAt = CameraAt(m_uFrame);
        for (unsigned u = 0; u < c_uStones; ++u)
        {
            Stone(u);
        }
        for (unsigned u = 0; u < c_uCounters; ++u)
        {
            Counter(u);
        }
        // Advanced last, so visitors, camera and counters all work from the same frame number.
        ++m_uFrame;
    }

    uint8_t m_au8Ground[klockables::c_iLockables];
    CVector3 m_avLockable[klockables::c_iLockables];
    uint8_t m_u8LeaderGround = c_u8Common;
    CVector3 m_avStone[c_uStones], m_avStoneUp[c_uStones], m_avPlate[c_uStones];
    float m_afDepth[c_uStones];
    bool m_abPressed[c_uStones], m_abForced[c_uStones], m_abReleasedFired[c_uStones];
    // An index into the lockable arrays, or c_iNobody.
    int m_aiPresser[c_uStones];
    unsigned m_auOther[c_uStones] = {}, m_auReleased[c_uStones] = {};

    uint8_t m_au8State[c_uCounters];
    uint32_t m_au32Value[c_uCounters];
    // Both are ordered units, tens, hundreds. A slot holds the index of a model in the counter's
    // own pool, or c_u8None.
    uint8_t m_aau8Digits[c_uCounters][3], m_aau8Slots[c_uCounters][3];
    uint8_t m_au8Alpha[c_uCounters];
    float m_afSize[c_uCounters], m_afEndingTime[c_uCounters];
    bool m_abVisible[c_uCounters], m_abActivated[c_uCounters];
    bool m_aabUsed[c_uCounters][c_uDigitModels], m_aabShown[c_uCounters][c_uDigitModels];
    // Hidden starts true and is cleared when a model is first taken; GiveBack leaves it alone and
    // clears only the used, shown and hung marks.
    bool m_aabHidden[c_uCounters][c_uDigitModels], m_aabHung[c_uCounters][c_uDigitModels];
    bool m_aabTranslucent[c_uCounters][c_uDigitModels];
    uint8_t m_aau8GeometryAlpha[c_uCounters][c_uDigitModels];
    LwMatrix m_aaDigit[c_uCounters][c_uDigitModels];
    LwMatrix m_aAnchor[c_uCounters];
    bool m_abAnchorHidden[c_uCounters];
    CVector3 m_vCameraAt = CameraAt(0);
    float m_fTotal = 0.0f;
    unsigned m_uFrame = 0;
};
}  // namespace kmecaframe::floorframe
