// The shadow service and its spots: the pool and the waiting lists, the
// quad each displayed spot computes per frame, the accumulator marks, the
// texture cells, loading and Destroy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KServices/KServiceCamera/CKSrvCameraService.h"
#include "K/KServices/KServiceShadow/CKShadowCpnt.h"
#include "K/KServices/KServiceShadow/CKSrvShadow.h"
#include "SceneLib/src/LwTexture.h"

namespace
{
// Tests that feed the shadow service and its component hand-built byte records and then check the
// lists, spots and matrices that come out. A record goes through kgl::FxRead into Load, which must
// succeed before SCaster leaves can be activated on an SShadowScene. From there the tests release,
// hide or recolour spots, or call Update on a spot directly, without rendering a frame. Whether a
// caster counts as drawn depends on the global frame number at the moment Place runs, and its
// distance on a camera at the origin. State carries over inside a scene, so the order of calls
// within a test matters, while separate scenes start afresh.
struct SRecord
{
    std::vector<uint8_t> m_Bytes;
    // The static type of the argument decides how many bytes are added, with no padding between
    // fields. That is why callers write uint8_t(0): a plain 0 would add four bytes and shift every
    // later field.
    template <class T>
    SRecord& Put(T a_Value)
    {
        uint8_t const* p = reinterpret_cast<uint8_t const*>(&a_Value);
        m_Bytes.insert(m_Bytes.end(), p, p + sizeof a_Value);
        return *this;
    }
};

// The service record with the given counts; the cells are (i/4, 0)-(i/4 + 0.25, 1).
SRecord ServiceRecord(uint32_t a_u32Spots, uint32_t a_u32Waiting, CNode* a_pNode, uint8_t a_u8Cells,
                      float a_fOffset = 0.0f)
{
    SRecord r;
    // References go in as raw pointer bytes, so the type written matters: the cast to
    // IKSerializable* stores the address of that base, which need not equal the CNode address. The
    // second reference is null.
    r.Put(a_u32Spots).Put(a_u32Waiting).Put(static_cast<IKSerializable*>(a_pNode)).Put(static_cast<void*>(nullptr));
    r.Put(a_u8Cells);
    for (uint8_t i = 0; i < a_u8Cells; ++i)
    {
        // Corner 0 first, then corner 1, as u, v pairs. Cell 1 becomes 0.25, 0, 0.5, 1, the values
        // the quad and texture cell tests read back.
        r.Put(0.25f * i).Put(0.0f).Put(0.25f * i + 0.25f).Put(1.0f);
    }
    r.Put(uint8_t(0)).Put(uint8_t(0)).Put(a_fOffset);
    return r;
}

// The order of the Puts is the file layout and must match CKShadowCpnt::Load. Six floats, a
// four-byte colour, two floats and four single bytes add up to the 40 bytes that the
// ComponentRecord test expects.
SRecord ComponentRecord(CKShadowCpnt const& a_c)
{
    SRecord r;
    r.Put(a_c.m_fLength).Put(a_c.m_fWidth).Put(a_c.m_fFadeHeight).Put(a_c.m_fMinScale).Put(a_c.m_fMaxDistance);
    r.Put(a_c.m_fFadeStartDistance).Put(a_c.m_Color).Put(a_c.m_fColorFadeSpeed).Put(a_c.m_fNormalSmoothingSpeed);
    r.Put(a_c.m_u8Priority).Put(a_c.m_u8TextureCell).Put(a_c.m_u8Always).Put(a_c.m_u8SmoothNormal);
    return r;
}

// Components cannot be copied: one takes another's look through its record.
void CopyLook(CKShadowCpnt& a_rTo, CKShadowCpnt const& a_From)
{
    // The copy takes the priority and texture cell along with the look, so a test that wants
    // another priority sets it after this call.
    kgl::FxRead(ComponentRecord(a_From).m_Bytes, [&](IKFile* f) { return a_rTo.Load(f, eSerializationLevel); });
}

// Measures matrix rows, whose lengths are the size of the quad.
float Length(LwV3d const& a_v)
{
    return std::sqrt(a_v.x * a_v.x + a_v.y * a_v.y + a_v.z * a_v.z);
}

// One caster: a leaf with its ground record.
struct SCaster
{
    CSGLeaf m_Leaf;
    CKShadowGround m_Ground;
    void Place(float a_fX, float a_fY, float a_fZ, bool a_bDrawn)
    {
        m_Leaf.WorldMatrix().pos = {a_fX, a_fY, a_fZ};
        // A leaf counts as drawn when its stamp equals the current frame number. The cast keeps
        // the sum in 16 bits: at 65535 the other stamp wraps to 0, which still differs from the
        // current one.
        m_Leaf.m_ui16LastRenderFrame = a_bDrawn ? g_ui16ThisRenderFrame : uint16_t(g_ui16ThisRenderFrame + 1);
    }
};

// A started graphics module, a camera at the origin, the service registered.
struct SShadowScene
{
    // The camera is registered and the service initialized before the record is loaded. The record
    // holds the address of the node member, so the node has to live as long as the service uses
    // it.
    explicit SShadowScene(uint32_t a_u32Spots, uint32_t a_u32Waiting, uint8_t a_u8Cells = 2, float a_fOffset = 0.0f)
    {
        graphics.m_World.m_pPages->SetServiceCamera(&camera);
        service.InitializeService();
        // The result is stored because gtest's ASSERT macros return from the function and cannot
        // be used in a constructor. Tests that depend on the load check iLoaded themselves.
        iLoaded = Load(ServiceRecord(a_u32Spots, a_u32Waiting, &node, a_u8Cells, a_fOffset));
        // Between the fade start at 10 and the maximum at 100 the target alpha falls in a line
        // from 200 to 0: a caster at 55 gets (100 - 55) * 200 / 90 = 100.
        component.m_fMaxDistance = 100.0f;
        component.m_fFadeStartDistance = 10.0f;
        component.m_Color = {10, 20, 30, 200};
        component.m_fColorFadeSpeed = 1.0f;
    }
    // The members are destroyed after this body, the camera before graphics. Clearing the page
    // entry here keeps the pages from pointing at a camera that is already gone. Destroy must also
    // bear a second call, since one test has called it before this runs.
    ~SShadowScene()
    {
        service.Destroy();
        graphics.m_World.m_pPages->SetServiceCamera(nullptr);
    }
    int Load(SRecord const& a_Record)
    {
        // Gives 1 for an accepted record and c_iKErrBadData for a refused one. It can be called
        // again on a loaded scene, which the refusal test does.
        return kgl::FxRead(a_Record.m_Bytes, [&](IKFile* f) { return service.Load(f, eSerializationLevel); });
    }
    // Counts by walking the free list itself, so a spot that is neither displayed nor given back
    // shows up as a missing entry.
    int CountFree() const
    {
        int i = 0;
        for (CKShadowDataSpot* p = service.m_pFreeSpotData; p; p = p->m_pNext)
        {
            ++i;
        }
        return i;
    }
    // Keeps the list order, in which the newest entry stands first. The comparisons in the tests
    // therefore check position as well as membership.
    std::vector<CSGLeaf*> Displayed(int a_iPriority) const
    {
        std::vector<CSGLeaf*> leaves;
        for (CKShadowDataSpot* p = service.m_apDisplayed[a_iPriority]; p; p = p->m_pNext)
        {
            leaves.push_back(p->m_pLeaf);
        }
        return leaves;
    }
    std::vector<CSGLeaf*> Waiting(int a_iPriority) const
    {
        std::vector<CSGLeaf*> leaves;
        for (CKShadowDataWaiting* p = service.m_apWaiting[a_iPriority]; p; p = p->m_pNext)
        {
            leaves.push_back(p->m_pLeaf);
        }
        return leaves;
    }
    // Without a component the caster uses the scene's own, which has the priority the tests look
    // up as list 0. These calls are not forced, so a ground already in use is left alone.
    void Activate(SCaster& a_rCaster, CKShadowCpnt* a_pComponent = nullptr)
    {
        service.ActiveShadowSpot(a_pComponent ? a_pComponent : &component, &a_rCaster.m_Leaf, &a_rCaster.m_Ground,
                                 false, nullptr, false);
    }

    // Declared first, so that it is built before the camera, node and service and destroyed after
    // them.
    kgl::CGraphicWorld graphics;
    CKSrvCameraService camera;  // the real service, at its reset pose
    CNode node;
    CKSrvShadow service;
    CKShadowCpnt component;
    int iLoaded = 0;
};

// Two casters fill both spots and a third has to wait; then one spot is released. The waiting
// caster takes it only if it is drawn and nearer than the maximum distance. The always flag lifts
// the distance limit but not the need to be drawn.
TEST(KServiceShadowTest, ReleasedSpotGoesToTheWaitingRequestOnlyWhenItCanShow)
{
    struct SCase
    {
        char const* m_szName;
        bool m_bDrawn;
        float m_fDistance;
        uint8_t m_u8Always;
        bool m_bTaken;
    };
    // The limit is exclusive: with a maximum of 100, a caster at exactly 100 keeps waiting.
    SCase const aCases[] = {
        {"drawn and near", true, 50.0f, 0, true},
        {"not drawn", false, 50.0f, 0, false},
        {"drawn at the maximum distance", true, 100.0f, 0, false},
        {"drawn beyond, always", true, 150.0f, 1, true},
        {"not drawn, always", false, 50.0f, 1, false},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        SShadowScene s(2, 4);
        ASSERT_EQ(s.iLoaded, 1);
        s.component.m_u8Always = c.m_u8Always;
        SCaster a, b, w;
        a.Place(0, 0, 5, true);
        b.Place(0, 0, 6, true);
        w.Place(0, 0, c.m_fDistance, c.m_bDrawn);
        s.Activate(a);
        s.Activate(b);
        s.Activate(w);
        // b was activated last and stands first. The outer parentheses are needed because the
        // preprocessor would otherwise split the macro's arguments at the comma inside the braces.
        EXPECT_EQ(s.Displayed(0), (std::vector<CSGLeaf*>{&b.m_Leaf, &a.m_Leaf}));
        EXPECT_EQ(s.Waiting(0), std::vector<CSGLeaf*>{&w.m_Leaf});
        // Waiting already marks the ground as in use, so a caster in the queue does not ask a
        // second time.
        EXPECT_EQ(w.m_Ground.m_u8InUse, 1);

        s.service.DesactiveShadowSpot(&a.m_Leaf, &s.component);
        EXPECT_EQ(a.m_Ground.m_u8InUse, 0);
        if (c.m_bTaken)
        {
            // The request that takes over goes in at the front, before b, and uses the released
            // spot at once, which leaves no free one.
            EXPECT_EQ(s.Displayed(0), (std::vector<CSGLeaf*>{&w.m_Leaf, &b.m_Leaf}));
            EXPECT_TRUE(s.Waiting(0).empty());
            EXPECT_EQ(s.CountFree(), 0);
        }
        else
        {
            EXPECT_EQ(s.Displayed(0), std::vector<CSGLeaf*>{&b.m_Leaf});
            EXPECT_EQ(s.Waiting(0), std::vector<CSGLeaf*>{&w.m_Leaf});
            EXPECT_EQ(s.CountFree(), 1);
        }
        // Holds in both outcomes: moving from waiting to displayed must not clear the mark on the
        // way.
        EXPECT_EQ(w.m_Ground.m_u8InUse, 1);
    }
}

TEST(KServiceShadowTest, OnlyTheHeadsWaitAndPriorityZeroComesFirst)
{
    // With a single spot, whatever is activated after the first caster has to wait.
    SShadowScene s(1, 4);
    CKShadowCpnt second;
    CopyLook(second, s.component);
    // Set after CopyLook, which overwrites the priority with the one from the scene's component.
    second.m_u8Priority = 1;
    SCaster a, y, x, z;
    a.Place(0, 0, 5, true);
    y.Place(0, 0, 5, true);
    x.Place(0, 0, 5, false);
    z.Place(0, 0, 5, true);
    s.Activate(a);
    s.Activate(y);
    s.Activate(x);  // at the front, in front of y
    s.Activate(z, &second);
    EXPECT_EQ(s.Waiting(0), (std::vector<CSGLeaf*>{&x.m_Leaf, &y.m_Leaf}));

    // x, the head of priority 0, cannot show: priority 1's head does, y is not looked at.
    s.service.DesactiveShadowSpot(&a.m_Leaf, &s.component);
    EXPECT_EQ(s.Displayed(1), std::vector<CSGLeaf*>{&z.m_Leaf});
    EXPECT_EQ(s.Waiting(0), (std::vector<CSGLeaf*>{&x.m_Leaf, &y.m_Leaf}));

    // A waiting request dropped: its ground is free, its entry too.
    s.service.DesactiveShadowSpot(&y.m_Leaf, &s.component);
    EXPECT_EQ(y.m_Ground.m_u8InUse, 0);
    EXPECT_EQ(s.Waiting(0), std::vector<CSGLeaf*>{&x.m_Leaf});
    // A priority outside 0 and 1 releases nothing.
    CKShadowCpnt odd;
    CopyLook(odd, second);
    odd.m_u8Priority = 2;
    // z is displayed under priority 1, but the component passed in says 2. The list is chosen by
    // the component's priority, so the spot must stay where it is.
    s.service.DesactiveShadowSpot(&z.m_Leaf, &odd);
    EXPECT_EQ(s.Displayed(1), std::vector<CSGLeaf*>{&z.m_Leaf});
}

// Unlike the former behaviour (the dropped request still marked its ground
// in use, so its caster never asked again), a request that found no
// waiting entry leaves its ground free.
TEST(KServiceShadowTest, DroppedRequestLeavesItsGroundFree)
{
    // No waiting entries at all: once a holds the only spot, the request from b has nowhere to go.
    SShadowScene s(1, 0);
    SCaster a, b;
    a.Place(0, 0, 5, true);
    b.Place(0, 0, 5, true);
    s.Activate(a);
    s.Activate(b);
    EXPECT_EQ(b.m_Ground.m_u8InUse, 0);
    EXPECT_TRUE(s.Waiting(0).empty());
    // Nothing waits, so the released spot stays free until b asks for it again.
    s.service.DesactiveShadowSpot(&a.m_Leaf, &s.component);
    s.Activate(b);  // asked again, not forced
    EXPECT_EQ(b.m_Ground.m_u8InUse, 1);
    EXPECT_EQ(s.Displayed(0), std::vector<CSGLeaf*>{&b.m_Leaf});
    // A ground in use is not activated twice unless forced.
    s.Activate(b);
    EXPECT_EQ(s.Displayed(0), std::vector<CSGLeaf*>{&b.m_Leaf});
}

// Release and hiding ignore a priority outside 0 and 1, so activation does
// too: a spot it took could never be given back.
TEST(KServiceShadowTest, APriorityOutsideZeroAndOneTakesNoSpot)
{
    SShadowScene s(1, 1);
    CKShadowCpnt odd;
    CopyLook(odd, s.component);
    odd.m_u8Priority = 2;
    SCaster a, b;
    a.Place(0, 0, 5, true);
    b.Place(0, 0, 5, true);
    s.Activate(a, &odd);
    EXPECT_EQ(a.m_Ground.m_u8InUse, 0);
    EXPECT_TRUE(s.Displayed(0).empty());
    EXPECT_TRUE(s.Displayed(1).empty());
    // The odd request must not have drawn on the pool, even though it ends up in neither displayed
    // list.
    EXPECT_EQ(s.CountFree(), 1);
    // Releasing with the same odd priority must do no harm either: the next ordinary caster still
    // gets the single spot.
    s.service.DesactiveShadowSpot(&a.m_Leaf, &odd);
    s.Activate(b);
    EXPECT_EQ(s.Displayed(0), std::vector<CSGLeaf*>{&b.m_Leaf});
}

// Hiding moves a displayed caster back to the waiting list. If no entry is free there, the spot
// stays displayed rather than losing the request.
TEST(KServiceShadowTest, HiddenSpotWaitsOnlyWhenAnEntryIsFree)
{
    for (uint32_t u32Waiting : {0u, 1u})
    {
        SCOPED_TRACE(u32Waiting);
        SShadowScene s(1, u32Waiting);
        SCaster a;
        a.Place(0, 0, 5, true);
        s.Activate(a);
        s.service.HideShadowSpot(&a.m_Leaf, &s.component);
        if (u32Waiting)
        {
            EXPECT_TRUE(s.Displayed(0).empty());
            EXPECT_EQ(s.Waiting(0), std::vector<CSGLeaf*>{&a.m_Leaf});
            // Although a is drawn and near, the freed spot is not handed straight back to it:
            // hiding, unlike releasing, leaves the spot free.
            EXPECT_EQ(s.CountFree(), 1);
            EXPECT_EQ(s.service.m_pSpots[0].m_pComponent, nullptr);
        }
        else
        {
            EXPECT_EQ(s.Displayed(0), std::vector<CSGLeaf*>{&a.m_Leaf});
            EXPECT_EQ(s.CountFree(), 0);
            EXPECT_EQ(s.service.m_pSpots[0].m_pComponent, &s.component);
        }
        // Displayed or waiting, the request is still alive, so its ground stays marked.
        EXPECT_EQ(a.m_Ground.m_u8InUse, 1);
    }
}

// Update returns 0 when it has produced a quad and 1 when the spot is to be skipped. Here the
// always flag overrides both the distance and the drawn test, whereas a waiting request still has
// to be drawn to take a released spot.
TEST(KServiceShadowTest, UpdateSkipsAnUndrawnLeafUnlessAlways)
{
    struct SCase
    {
        bool m_bDrawn;
        float m_fDistance;
        uint8_t m_u8Always;
        int m_iResult;
    };
    SCase const aCases[] = {
        {true, 50.0f, 0, 0}, {false, 50.0f, 0, 1}, {false, 50.0f, 1, 0},
        {true, 100.0f, 0, 1}, {true, 150.0f, 1, 0},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.m_bDrawn << " " << c.m_fDistance << " " << int(c.m_u8Always));
        SShadowScene s(1, 0);
        s.component.m_u8Always = c.m_u8Always;
        SCaster a;
        a.Place(0, 0, c.m_fDistance, c.m_bDrawn);
        a.m_Ground.m_vNormal = {0, 1, 0};
        s.Activate(a);
        kgl::CFxClock clock(0, 0.1f, 0.1f, 0.1f);
        CMatrix34 m;
        CTexCoord t;
        CColor col;
        EXPECT_EQ(s.service.m_pSpots[0].Update(&clock, m, t, col), c.m_iResult);
        // Reached only by the always case at 150, where the line of the fade gives (100 - 150) *
        // 200 / 90 = -111, a value that an alpha byte cannot hold.
        if (c.m_fDistance > 100.0f)
        {
            // Beyond the maximum distance the fade would go negative: it stops at 0.
            EXPECT_EQ(s.service.m_pSpots[0].m_TargetColor.a, 0);
        }
    }
}

TEST(KServiceShadowTest, SizeAndAlphaFollowTheHeight)
{
    struct SCase
    {
        float m_fHeight;
        float m_fScale;
        uint8_t m_u8Alpha;
    };
    // Fade height 2, minimum scale 0.25, component alpha 201 (near the camera).
    SCase const aCases[] = {
        {0.0f, 1.0f, 201}, {0.05f, 1.0f, 201}, {1.0f, 0.5f, 100}, {1.5f, 0.25f, 50}, {2.0f, 0.25f, 50},
        {10.0f, 0.25f, 50},
    };
    // The scale is 1 - height / 2, never below 0.25: height 1 gives 0.5, while 1.5 and anything
    // higher give 0.25. At 0.05 the formula would give 0.975, but so small a height counts as
    // none. Alpha takes the same scale and drops the fraction: 201 * 0.5 = 100.5 becomes 100, and
    // 201 * 0.25 = 50.25 becomes 50.
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_fHeight);
        SShadowScene s(1, 0);
        s.component.m_fLength = 2.0f;
        s.component.m_fWidth = 3.0f;
        s.component.m_fFadeHeight = 2.0f;
        s.component.m_fMinScale = 0.25f;
        s.component.m_Color.a = 201;
        // Far enough to fade: the alpha bytes keep their scaled values.
        SCaster a;
        a.Place(0, 0, 55, true);
        a.m_Ground.m_vNormal = {0, 1, 0};
        a.m_Ground.m_fHeight = c.m_fHeight;
        s.Activate(a);
        CKShadowSpot& spot = s.service.m_pSpots[0];
        // The spot keeps its current colour both as bytes and as floats, and the two are set
        // together so that they agree. Activation would otherwise leave the alpha at 0 and there
        // would be nothing to scale.
        spot.m_CurrentColor.a = 201;
        spot.m_afCurrentColor[3] = 201.0f;
        // A zero time step holds the alpha at 201. Otherwise it would start to move towards its
        // target for distance 55, about 100, and blur the effect of the height.
        kgl::CFxClock clock(0, 0.0f, 0.0f, 0.0f);
        CMatrix34 m;
        CTexCoord t;
        CColor col;
        ASSERT_EQ(spot.Update(&clock, m, t, col), 0);
        // The right row carries the length and the up row the width, both multiplied by the height
        // scale.
        EXPECT_NEAR(Length(m.right), 2.0f * c.m_fScale, 1e-5f);
        EXPECT_NEAR(Length(m.up), 3.0f * c.m_fScale, 1e-5f);
        EXPECT_EQ(col.a, c.m_u8Alpha);
        EXPECT_EQ(m.flags & 0x20001u, 0u);
    }
}

TEST(KServiceShadowTest, QuadPerFrameFadesInAndSmoothsItsNormal)
{
    // Camera at the origin, the ground point 55 ahead with an offset of 5:
    // the quad sits at 50. Alpha target (100 - 55) * 200 / 90 = 100, reached
    // at 25.5 a frame. The smoothed normal leaves (0, 1, 0) for (1, 0, 0) at
    // 5 * 0.1 a frame.
    SShadowScene s(1, 0, 2, 5.0f);
    s.component.m_u8SmoothNormal = 1;
    s.component.m_fNormalSmoothingSpeed = 5.0f;
    s.component.m_u8TextureCell = 1;
    SCaster a;
    a.Place(0, 0, 55, true);
    a.m_Ground.m_vPoint = {0, 0, 55};
    a.m_Ground.m_vNormal = {1, 0, 0};
    s.Activate(a);
    // The normals (0, 1, 0) and (1, 0, 0) lie sqrt(2) apart, so a step of 0.5 along the line
    // between them moves x up and y down by 0.354 each.
    float const fStep = 0.5f / std::sqrt(2.0f);
    float const fX1 = fStep, fY1 = 1.0f - fStep;
    float const fL1 = std::sqrt(fX1 * fX1 + fY1 * fY1);
    // The second step continues from the vector before normalization; only the normal given to the
    // matrix has unit length. The first step shows about (0.480, 0.877), the second (0.924,
    // 0.383). A third would cover 1.5, more than the distance of 1.414, so it lands on the target.
    float const fX2 = 2 * fStep, fY2 = 1.0f - 2 * fStep;
    float const fL2 = std::sqrt(fX2 * fX2 + fY2 * fY2);
    struct SFrame
    {
        uint8_t m_u8Alpha;
        float m_fAtX, m_fAtY;
    };
    SFrame const aFrames[] = {
        {0, 0.0f, 1.0f}, {25, fX1 / fL1, fY1 / fL1}, {51, fX2 / fL2, fY2 / fL2},
        {76, 1.0f, 0.0f}, {100, 1.0f, 0.0f},
    };
    kgl::CFxClock clock(0, 0.1f, 0.1f, 0.1f);
    int iFrame = 0;
    // The frames build on one another through the state of the spot and must run in this order on
    // one scene. The first still shows the starting alpha and normal. Then alpha runs 25.5, 51,
    // 76.5 with the fraction dropped, and the step to 102 stops at the target of 100.
    for (SFrame const& f : aFrames)
    {
        SCOPED_TRACE(iFrame++);
        CMatrix34 m;
        CTexCoord t;
        CColor col;
        ASSERT_EQ(s.service.m_pSpots[0].Update(&clock, m, t, col), 0);
        EXPECT_EQ(col, (CColor{10, 20, 30, f.m_u8Alpha}));
        EXPECT_NEAR(m.at.x, f.m_fAtX, 1e-4f);
        EXPECT_NEAR(m.at.y, f.m_fAtY, 1e-4f);
        EXPECT_NEAR(m.at.z, 0.0f, 1e-4f);
        EXPECT_NEAR(m.pos.x, 0.0f, 1e-5f);
        // The offset pulls the quad from the ground point towards the camera: 55 - 5 = 50.
        EXPECT_NEAR(m.pos.z, 50.0f, 1e-4f);
        // The right row has to stay at a right angle to the normal while that turns, so that the
        // quad lies flat on the ground.
        EXPECT_NEAR(m.right.x * m.at.x + m.right.y * m.at.y + m.right.z * m.at.z, 0.0f, 1e-4f);
        EXPECT_EQ(t.m_afCorner0[0], 0.25f);
        EXPECT_EQ(t.m_afCorner0[1], 0.0f);
        EXPECT_EQ(t.m_afCorner1[0], 0.5f);
        EXPECT_EQ(t.m_afCorner1[1], 1.0f);
    }
}

// A caster at 5 is inside the fade start of 10, so a single Update brings the alpha to 200. At
// 25.5 a frame it would take eight.
TEST(KServiceShadowTest, WithinTheFadeStartTheAlphaIsThereAtOnce)
{
    SShadowScene s(1, 0);
    SCaster a;
    a.Place(0, 0, 5, true);
    a.m_Ground.m_vNormal = {0, 1, 0};
    s.Activate(a);
    EXPECT_EQ(s.service.m_pSpots[0].m_CurrentColor.a, 0);  // activation fades in
    kgl::CFxClock clock(0, 0.1f, 0.1f, 0.1f);
    CMatrix34 m;
    CTexCoord t;
    CColor col;
    ASSERT_EQ(s.service.m_pSpots[0].Update(&clock, m, t, col), 0);
    EXPECT_EQ(col.a, 200);
}

TEST(KServiceShadowTest, TextureCells)
{
    struct SCase
    {
        uint8_t m_u8Cells;
        uint8_t m_u8Asked;
        uint8_t m_u8Kept;
        float m_fU0, m_fU1;  // what a spot reads for the asked cell
    };
    SCase const aCases[] = {
        {2, 1, 1, 0.25f, 0.5f}, {2, 2, 0, 0.0f, 0.25f}, {2, 255, 0, 0.0f, 0.25f}, {0, 0, 0, 0.0f, 1.0f},
    };
    // Cells count from 0, so with two of them index 2 is the first one out of range and falls back
    // to cell 0, as 255 does. With no cells at all the spot reads the full width of the texture, 0
    // to 1.
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << int(c.m_u8Cells) << " " << int(c.m_u8Asked));
        SShadowScene s(1, 0, c.m_u8Cells);
        s.graphics.m_World.m_pPages->SetServiceShadow(&s.service);
        EXPECT_EQ(s.service.GetNbShadowsInTextureShadow(), c.m_u8Cells);
        s.component.SetIndexTexture(c.m_u8Asked);
        EXPECT_EQ(s.component.m_u8TextureCell, c.m_u8Kept);
        // Asks with the raw index, not the one the component kept: the service's getters have to
        // do the same fallback on their own.
        EXPECT_EQ(s.service.GetTextureCoord0(c.m_u8Asked)[0], c.m_fU0);
        EXPECT_EQ(s.service.GetTextureCoord1(c.m_u8Asked)[0], c.m_fU1);
    }
}

TEST(KServiceShadowTest, ColourGoesToTheComponentsDisplayedSpots)
{
    SShadowScene s(2, 0);
    CKShadowCpnt other;
    // Both components start with the same colour, so a change that reached the wrong spot would
    // show.
    CopyLook(other, s.component);
    SCaster a, b;
    s.Activate(a);
    s.Activate(b, &other);
    s.component.SetShadowColor(CColor{1, 2, 3, 4});
    EXPECT_EQ(s.component.m_Color, (CColor{1, 2, 3, 4}));
    // Which array slot a caster received is not assumed; each spot is judged by the component it
    // holds. Only the target colour is checked here, since the displayed one follows over later
    // frames.
    for (uint32_t i = 0; i < 2; ++i)
    {
        CKShadowSpot const& spot = s.service.m_pSpots[i];
        EXPECT_EQ(spot.m_TargetColor, spot.m_pComponent == &s.component ? (CColor{1, 2, 3, 4}) : other.m_Color);
    }
}

// A node's own geometries are marked, and recursion goes on through children. The plain branch in
// the middle has no geometry but must still pass the call down to the grandchild.
TEST(KServiceShadowTest, AccumulatorMarksGeometriesDownTheTree)
{
    struct SCase
    {
        bool m_bTopIsNode;
        bool m_bRecurse;
        bool m_bTop, m_bChild, m_bGrandChild;
    };
    SCase const aCases[] = {
        {true, false, true, false, false},
        {true, true, true, true, true},
        {false, false, false, false, false},
        {false, true, false, true, true},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.m_bTopIsNode << c.m_bRecurse);
        kgl::CGraphicWorld graphics;
        CNode topNode, child, grandChild;
        CSGBranch topBranch, middle;
        CGeometry gTop, gChild, gGrand;
        // Both operands are CSGBranch lvalues, so the reference binds to the chosen object without
        // a copy. When the plain branch is the top, topNode stays outside the tree and its
        // geometry must keep its flags.
        CSGBranch& top = c.m_bTopIsNode ? static_cast<CSGBranch&>(topNode) : topBranch;
        topNode.AttachGeometry(&gTop);
        child.AttachGeometry(&gChild);
        grandChild.AttachGeometry(&gGrand);
        middle.AttachChild(&grandChild);
        top.AttachChild(&child);
        top.AttachChild(&middle);
        for (CGeometry* g : {&gTop, &gChild, &gGrand})
        {
            g->m_ui32RenderingFlags = 0xABCD0000u | 7u;
        }
        CKSrvShadow::FillInShadowAccumulator(&top, c.m_bRecurse);
        // The low part is replaced, not combined: 7 | 43 would be 47. The upper half, 0xABCD,
        // belongs to other flags and must survive.
        auto const expected = [](bool a_bMarked) { return a_bMarked ? 0xABCD0000u | 43u : 0xABCD0000u | 7u; };
        EXPECT_EQ(gTop.m_ui32RenderingFlags, expected(c.m_bTop));
        EXPECT_EQ(gChild.m_ui32RenderingFlags, expected(c.m_bChild));
        EXPECT_EQ(gGrand.m_ui32RenderingFlags, expected(c.m_bGrandChild));
        // The tree is made of local objects, and the geometries, declared last, are destroyed
        // before the nodes. Links are undone first so that no node still holds one that is gone.
        top.DetachAllChilds();
        middle.DetachAllChilds();
        for (CNode* n : {&topNode, &child, &grandChild})
        {
            n->DetachAllGeometries();
        }
    }
}

TEST(KServiceShadowTest, DestroyFreesEverything)
{
    SShadowScene s(1, 2);
    CTexture* pTexture = CTexture::Of(LwTextureCreate(nullptr));
    // The service gets a reference of its own, bringing the count to 2. The test keeps the other,
    // so the count can still be read after Destroy.
    s.service.m_pTexture = CTexture::AddRef(pTexture);
    ASSERT_EQ(pTexture->referenceCount, 2);
    SCaster a, b;
    s.Activate(a);
    // With one spot, b goes to the waiting list, so both kinds of list hold an entry when Destroy
    // runs.
    s.Activate(b);
    s.service.Destroy();
    EXPECT_EQ(pTexture->referenceCount, 1);
    EXPECT_EQ(s.service.m_pTexture, nullptr);
    EXPECT_EQ(s.service.m_pSpots, nullptr);
    EXPECT_EQ(s.service.m_pSpotData, nullptr);
    EXPECT_EQ(s.service.m_pWaiting, nullptr);
    EXPECT_EQ(s.service.m_pafCells, nullptr);
    EXPECT_EQ(s.service.m_apDisplayed[0], nullptr);
    EXPECT_EQ(s.service.m_apWaiting[0], nullptr);
    LwTextureDestroy(pTexture);
}

TEST(KServiceShadowTest, LoadRefusesCapsAndCutRecordsLeavingTheServiceAsItWas)
{
    SShadowScene s(2, 3, 1, 0.5f);
    ASSERT_EQ(s.iLoaded, 1);
    EXPECT_EQ(s.service.m_pShadowNode, &s.node);
    EXPECT_EQ(s.service.m_fCameraOffset, 0.5f);
    EXPECT_EQ(s.CountFree(), 2);
    EXPECT_EQ(s.service.m_pFreeSpotData, &s.service.m_pSpotData[0]);  // array order
    // 4096 is the largest count accepted for spots and for waiting entries; one more is refused on
    // either side, and the last load of this test takes exactly 4096 spots.
    std::vector<SRecord> records = {ServiceRecord(4097, 0, nullptr, 0), ServiceRecord(0, 4097, nullptr, 0)};
    SRecord const whole = ServiceRecord(1, 1, nullptr, 3);
    // Tries each cut from one byte up to one byte short of the whole, so the data ends once inside
    // every field, the cell table included.
    for (size_t u = 1; u < whole.m_Bytes.size(); ++u)  // no bytes: no file to open
    {
        SRecord cut;
        cut.m_Bytes.assign(whole.m_Bytes.begin(), whole.m_Bytes.begin() + std::ptrdiff_t(u));
        records.push_back(cut);
    }
    // The records run against the same loaded scene. A refused load must therefore check
    // everything before it replaces anything, or the counts 2, 3 and 1 would change.
    for (SRecord const& r : records)
    {
        SCOPED_TRACE(r.m_Bytes.size());
        EXPECT_EQ(s.Load(r), c_iKErrBadData);
        EXPECT_EQ(s.service.m_u32SpotCount, 2u);
        EXPECT_EQ(s.service.m_u32WaitingCapacity, 3u);
        EXPECT_EQ(s.service.m_u8CellCount, 1);
    }
    EXPECT_EQ(s.Load(ServiceRecord(4096, 0, nullptr, 0)), 1);
    EXPECT_EQ(s.service.m_u32SpotCount, 4096u);
}

// Nearly every field gets a value of its own, so that two swapped reads of the same size would
// show up.
TEST(KServiceShadowTest, ComponentRecord)
{
    CKShadowCpnt written;
    written.m_fLength = 1.5f;
    written.m_fWidth = 2.5f;
    written.m_fFadeHeight = 3.0f;
    written.m_fMinScale = 0.2f;
    written.m_fMaxDistance = 40.0f;
    written.m_fFadeStartDistance = 30.0f;
    written.m_Color = {1, 2, 3, 4};
    written.m_fColorFadeSpeed = 0.5f;
    written.m_fNormalSmoothingSpeed = 6.0f;
    written.m_u8Priority = 1;
    written.m_u8TextureCell = 3;
    written.m_u8Always = 1;
    written.m_u8SmoothNormal = 1;
    EXPECT_EQ(CKShadowCpnt::c_uIdent, 1158u);
    SRecord const whole = ComponentRecord(written);
    ASSERT_EQ(whole.m_Bytes.size(), 40u);
    CKShadowCpnt read;
    EXPECT_EQ(kgl::FxRead(whole.m_Bytes, [&](IKFile* f) { return read.Load(f, eSerializationLevel); }), 1);
    // Writing the loaded component out again compares all thirteen fields in one step.
    EXPECT_EQ(ComponentRecord(read).m_Bytes, whole.m_Bytes);
    for (size_t u = 1; u < whole.m_Bytes.size(); u += 3)
    {
        CKShadowCpnt cut;
        std::vector<uint8_t> bytes(whole.m_Bytes.begin(), whole.m_Bytes.begin() + std::ptrdiff_t(u));
        EXPECT_EQ(kgl::FxRead(bytes, [&](IKFile* f) { return cut.Load(f, eSerializationLevel); }), c_iKErrBadData);
        // The default length, 1.0, must remain even when the cut comes after the first four bytes,
        // where the stored 1.5 could already be read: fields are taken over only once the whole
        // record has arrived.
        EXPECT_EQ(cut.m_fLength, 1.0f);
    }
}
}  // namespace
