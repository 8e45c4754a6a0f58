// The water effects: their factory rows, their data records and curves, the
// splash played over its duration and the wave's bursts by speed.
#include "Commun/K/KCommonServiceFx/CKWaterFx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKSrvFx.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"

namespace
{
using kgl::CFxHost;

// Checks the water effects by building their records byte by byte, loading them through an
// in-memory file and comparing fields, curves and saved bytes. The playing tests put nodes,
// emitters and a recording host on the stack, step a fixed clock and read back flags, matrices,
// colours and the host's call log. SWaterScene supplies the shared host and service, and
// SWaveScene adds a wave that is already running. A node has to be held by an owner before
// Impulse, SetPosition or StopEmission has an effect, so the scenes call Hold first. Reading the
// call log empties it, so each count covers only what happened since the last read.
struct SKey
{
    float m_fTime;
    float m_fValue;
};
using Curve = std::vector<SKey>;

// A data record's header: sign, unique flag, variant.
void PutHeader(kwn::COut& a_rOut)
{
    a_rOut.Put(IKFxData::s_ui32Sign);
    a_rOut.Put(uint8_t(0));
    // A nonzero variant, so that the round trip can tell a value that was read from a default.
    a_rOut.Put(uint8_t(3));
}

void PutCurve(kwn::COut& a_rOut, Curve const& a_Curve)
{
    // The count comes first and is in keys, not floats.
    a_rOut.Put(uint32_t(a_Curve.size()));
    for (SKey const& key : a_Curve)
    {
        // Written as raw bytes, so SKey must stay two plain floats: time, then value.
        a_rOut.Put(key);
    }
}

kwn::Bytes SplashRecord(float a_fDuration, Curve const& a_Radius, Curve const& a_Outer, Curve const& a_Inner,
                        Curve const& a_Alpha)
{
    kwn::COut out(nullptr);
    PutHeader(out);
    out.Put(a_fDuration);
    // The order of this list is the order in which Load reads the curves; changing it would swap
    // curves without any read failing.
    for (Curve const* pCurve : {&a_Radius, &a_Outer, &a_Inner, &a_Alpha})
    {
        PutCurve(out, *pCurve);
    }
    return out.Take();
}

// Radius 1 + 2t, outer height 5 - 4t, inner height 2 + 2t, alpha 255 - 510t.
kwn::Bytes TestSplashRecord(float a_fDuration)
{
    // Two keys per curve give straight lines. At t = 0.25 they are worth 1.5, 4, 2.5 and 127.5;
    // alpha has its last key at 0.5, where it reaches 0.
    return SplashRecord(a_fDuration, {{0.0f, 1.0f}, {1.0f, 3.0f}}, {{0.0f, 5.0f}, {1.0f, 1.0f}},
                        {{0.0f, 2.0f}, {1.0f, 4.0f}}, {{0.0f, 255.0f}, {0.5f, 0.0f}});
}

kwn::Bytes WaveRecord(float a_fBase, float a_fMaxSpeed)
{
    kwn::COut out(nullptr);
    PutHeader(out);
    out.Put(a_fBase);
    out.Put(a_fMaxSpeed);
    return out.Take();
}

// Whoever holds a node.
struct COwner : public IKSerializable
{
    // Two owners share the same class identity, so a test that refuses one and accepts the other
    // shows that holders are told apart as objects.
    unsigned GetClassType() const override { return 12; }
    unsigned GetClassID() const override { return 1; }
};

// Counts the recomputations of the rendering properties.
struct CCountedGeometry : public CGeometry
{
    void UpdateProperties() override
    {
        // Counts, then runs the real work, so that the flags checked afterwards are those the
        // geometry computes itself.
        ++m_iUpdates;
        CGeometry::UpdateProperties();
    }
    int m_iUpdates = 0;
};

unsigned CountCalls(std::vector<std::string> const& a_Calls, char const* a_szPrefix)
{
    unsigned uCount = 0;
    for (std::string const& call : a_Calls)
    {
        // Searching backwards from position 0 can match only at the start, so "activate" does not
        // count a "deactivate" call.
        uCount += call.rfind(a_szPrefix, 0) == 0 ? 1 : 0;
    }
    return uCount;
}

// A started module, a host that makes entities for model "Fx", and an
// effect service (reachable through the yellow pages) with two impulse
// emitters of its own.
struct SWaterScene
{
    SWaterScene()
    {
        host.m_Settings["Fx"] = true;
        for (CParticlesNodeFx* pEmitter : {&emitterA, &emitterB, &serviceEmitter0, &serviceEmitter1})
        {
            std::strcpy(pEmitter->m_szModelName, "Fx");
            // Hidden at first, so that a visible emitter proves that the effect showed it.
            pEmitter->m_ui32Flags |= CSGLeaf::eFlagHidden;
        }
        service.m_u32ImpulseEmitterCount = 2;
        service.m_pImpulseEmitters =
            static_cast<CKSrvFx::CImpulseEmitter*>(std::calloc(2, sizeof(CKSrvFx::CImpulseEmitter)));
        // The service reaches these two by ids 50 and 51.
        service.m_pImpulseEmitters[0].m_pEmitter = &serviceEmitter0;
        service.m_pImpulseEmitters[1].m_pEmitter = &serviceEmitter1;
    }
    // Held by a_pOwner, as the service hands a node out.
    static void Hold(IKFx& a_rFx, IKSerializable* a_pOwner)
    {
        // Writes the state directly instead of going through the pool. The stopped bit matters:
        // the tests check that a start clears it and a stop brings it back.
        a_rFx.m_u8State = IKFx::eStateStopped | IKFx::eStateReserved;
        a_rFx.SetFxOwner(a_pOwner);
    }

    // Members are destroyed in reverse order, so the emitters go before the service and the host,
    // and the world goes last.
    kgl::CGraphicWorld w;
    CFxHost host;
    CKSrvFx service;
    CParticlesNodeFx emitterA, emitterB, serviceEmitter0, serviceEmitter1;
};

// Creates each class through the factory by type and id, which fails if its registration row is
// absent.
TEST(CKWaterFxTest, RegistrationRowsKindsAndAssociatedEffects)
{
    CKTestWorld w;
    struct SRow
    {
        unsigned m_uId;
        char const* m_szName;
        unsigned m_uIdent;
        std::vector<unsigned> m_Kinds;
        unsigned m_uAssociated;  // data only
    };
    // The identifiers follow id x 64 + 12: 238 gives 15244. A data row names its node's identifier
    // as associated, so 238 points to 15308, the row of 239.
    SRow const aRows[] = {
        {238, "CKWaterWaveFxData", 15244, {15244, 12364, 6, 12}, 15308},
        {239, "CKWaterWaveNodeFx", 15308, {15308, 5260, 5452, 12}, 0},
        {240, "CKWaterSplashFxData", 15372, {15372, 12364, 6, 12}, 15436},
        {241, "CKWaterSplashNodeFx", 15436, {15436, 5260, 5452, 12}, 0},
    };
    for (SRow const& row : aRows)
    {
        SCOPED_TRACE(row.m_szName);
        EXPECT_EQ(KMakeIdent(12, row.m_uId), row.m_uIdent);
        IKBaseClass* pObject = InternKCreateClassTI(12, row.m_uId);
        ASSERT_NE(pObject, nullptr);
        // Sweeping the whole range also proves the negatives: an object must deny each kind that
        // is not in its list.
        for (unsigned uIdent = 0; uIdent < 16384; ++uIdent)
        {
            bool const bListed = std::find(row.m_Kinds.begin(), row.m_Kinds.end(), uIdent) != row.m_Kinds.end();
            EXPECT_EQ(pObject->IsKindOfClass(uIdent), bListed) << uIdent;
        }
        // Data rows and node rows share the table; the cast decides which check applies.
        if (auto* pData = dynamic_cast<IKFxData*>(pObject))
        {
            EXPECT_EQ(pData->GetAssociatedFxClassIdentifier(), row.m_uAssociated);
        }
        else
        {
            auto* pFx = dynamic_cast<IKFx*>(pObject);
            ASSERT_NE(pFx, nullptr);
            EXPECT_EQ(pFx->m_u8State, IKFx::c_u8Free);
        }
        KDeleteClass(pObject);
    }
}

// Pins how a curve picks its interval when key times repeat or run backwards, since level data may
// hold such keys.
TEST(CKWaterFxTest, CurvesInterpolateInTheFirstIntervalHoldingTheTimeElseTakeTheLastKey)
{
    CKFxCurve curve;
    EXPECT_EQ(curve.ValueAt(0.5f), 0.0f) << "no keys";
    // Pairs of time and value. Time 1 appears twice and the last key falls back from 2 to 1.5,
    // which makes a value depend on which interval is searched first.
    float const afKeys[] = {0.0f, 10.0f, 1.0f, 20.0f, 1.0f, 50.0f, 2.0f, 30.0f, 1.5f, 99.0f};
    // The count is in keys: ten floats make five.
    curve.SetKeys(afKeys, 5);
    struct SCase
    {
        float m_fTime;
        float m_fValue;
    };
    // At 0.5 the first pair gives 10 + 0.5 x 10 = 15. At 1.5 the keys (1, 50) and (2, 30) give 40,
    // whereas the last key would have given 99.
    SCase const aCases[] = {
        {0.0f, 10.0f},   // a key's time: that key's value
        {0.5f, 15.0f},   // linear
        {1.0f, 50.0f},   // [1, 1) holds nothing; [1, 2) does
        {1.5f, 40.0f},   // the first interval holding 1.5 wins over the later [2, 1.5) one
        {2.0f, 99.0f},   // past the rising keys: the last key's value
        {-1.0f, 99.0f},  // before the first key as well
        {7.0f, 99.0f},
    };
    for (SCase const& c : aCases)
    {
        EXPECT_FLOAT_EQ(curve.ValueAt(c.m_fTime), c.m_fValue) << c.m_fTime;
    }
    // The same array cut to its first key, so the other values must no longer have any influence.
    curve.SetKeys(afKeys, 1);
    EXPECT_EQ(curve.ValueAt(-3.0f), 10.0f) << "one key: its value everywhere";
}

// Covers a full round trip, each truncated record and the limits of the key count.
TEST(CKWaterFxTest, SplashDataRoundTripsAndRefusesCountsPastItsBytes)
{
    kwn::Bytes const record = TestSplashRecord(0.5f);
    CKWaterSplashFxData data;
    ASSERT_EQ(kgl::FxRead(record, [&](IKFile* a_pFile) { return data.Load(a_pFile, eSerializationLevel); }), 1);
    EXPECT_EQ(data.m_u8Variant, 3);
    EXPECT_EQ(data.m_fDuration, 0.5f);
    EXPECT_FLOAT_EQ(data.GetScaleExtRay(0.25f), 1.5f);
    EXPECT_FLOAT_EQ(data.GetScaleExtHeight(0.25f), 4.0f);
    EXPECT_FLOAT_EQ(data.GetScaleIntHeight(0.25f), 2.5f);
    EXPECT_FLOAT_EQ(data.GetAlpha(0.25f), 127.5f);
    kwn::Bytes const saved =
        kgl::FxWrite([&](IKFile* a_pFile) { return data.Save(a_pFile, eSerializationLevel) == 1; });
    EXPECT_EQ(saved, record) << "the same fields in the same order";
    // A null file works here because this pass returns before reading.
    EXPECT_EQ(data.Load(nullptr, eSerializationActivePlayer), 1) << "level data only";

    // Every cut fails and keeps no keys (the sanitizer sees a leak otherwise).
    for (size_t uCut = 1; uCut < record.size(); ++uCut)
    {
        kwn::Bytes const cut(record.begin(), record.begin() + long(uCut));
        CKWaterSplashFxData other;
        EXPECT_EQ(kgl::FxRead(cut, [&](IKFile* a_pFile) { return other.Load(a_pFile, eSerializationLevel); }), 0)
            << uCut;
        // Alpha is read last and the outer radius first, so between them these checks cover a
        // curve never reached and one already filled when the read failed.
        EXPECT_EQ(other.m_Alpha.m_pfKeys, nullptr);
        EXPECT_EQ(other.m_OuterRadius.m_pfKeys, nullptr);
    }

    // Key counts: none is a curve worth 0; counts past the bytes left fail
    // before anything is allocated for them.
    struct SCase
    {
        uint32_t m_u32Count;
        int m_iLoad;
    };
    // Two keys of 8 bytes follow the count, so 3 is the smallest count that must fail. The
    // largest, times 8, no longer fits in 32 bits, so a wrapped size must not pass either. A count
    // of 0 succeeds and leaves the 16 bytes unread.
    for (SCase c : {SCase{0, 1}, SCase{2, 1}, SCase{3, 0}, SCase{0x10000000u, 0}, SCase{0xFFFFFFFFu, 0}})
    {
        kwn::COut out(nullptr);
        PutHeader(out);
        out.Put(0.5f);
        for (int i = 0; i < 3; ++i)
        {
            // Three valid curves come first, so that only the alpha count decides the result.
            PutCurve(out, {{0.0f, 1.0f}});
        }
        out.Put(c.m_u32Count);
        out.Put(SKey{0.0f, 4.0f});
        out.Put(SKey{1.0f, 8.0f});
        CKWaterSplashFxData other;
        EXPECT_EQ(kgl::FxRead(out.Take(), [&](IKFile* a_pFile) { return other.Load(a_pFile, eSerializationLevel); }),
                  c.m_iLoad)
            << c.m_u32Count;
        EXPECT_EQ(other.m_Alpha.m_u32Count, c.m_iLoad ? c.m_u32Count : 0u);
        // Halfway between the keys 4 and 8 lies 6; a curve without keys is worth 0.
        EXPECT_EQ(other.GetAlpha(0.5f), c.m_u32Count == 2 ? 6.0f : 0.0f);
        // Frees the keys of a successful load; after a failed one the curves are already empty.
        other.Destroy();
    }
    data.Destroy();
    EXPECT_EQ(data.m_OuterHeight.m_pfKeys, nullptr);
}

// Two floats follow the header here, so loading, saving and cutting need just one short record.
TEST(CKWaterFxTest, WaveDataReadsIntervalAndSpeedWritesWhatItReadsAndTimesBursts)
{
    kwn::Bytes const record = WaveRecord(0.3f, 4.0f);
    CKWaterWaveFxData data;
    ASSERT_EQ(kgl::FxRead(record, [&](IKFile* a_pFile) { return data.Load(a_pFile, eSerializationLevel); }), 1);
    EXPECT_EQ(data.m_fBaseInterval, 0.3f);
    EXPECT_EQ(data.m_fMaxSpeed, 4.0f);
    kwn::Bytes const saved =
        kgl::FxWrite([&](IKFile* a_pFile) { return data.Save(a_pFile, eSerializationLevel) == 1; });
    EXPECT_EQ(saved, record) << "what Load reads, so that the saved data loads back";
    CKWaterWaveFxData reloaded;
    ASSERT_EQ(kgl::FxRead(saved, [&](IKFile* a_pFile) { return reloaded.Load(a_pFile, eSerializationLevel); }), 1);
    EXPECT_EQ(reloaded.m_fBaseInterval, 0.3f);
    EXPECT_EQ(reloaded.m_fMaxSpeed, 4.0f);
    for (size_t uCut = 1; uCut < record.size(); ++uCut)
    {
        CKWaterWaveFxData other;
        kwn::Bytes const cut(record.begin(), record.begin() + long(uCut));
        EXPECT_EQ(kgl::FxRead(cut, [&](IKFile* a_pFile) { return other.Load(a_pFile, eSerializationLevel); }), 0)
            << uCut;
    }
    struct SCase
    {
        float m_fSpeed;
        float m_fSlope;
        float m_fInterval;
    };
    // With slope 0.5, speed 2 gives 0.3 + 1 = 1.3 and speed 4 gives 2.3, because the maximum
    // itself still counts as below. 0.0099 lies just under the 0.01 threshold, so the slope is
    // ignored, and 4.01 lies just past the maximum.
    SCase const aCases[] = {{0.0f, 0.0f, 0.3f}, {0.0099f, 0.5f, 0.3f}, {2.0f, 0.0f, 0.3f},
                            {2.0f, 0.5f, 1.3f}, {4.0f, 0.5f, 2.3f},    {4.01f, 0.5f, 0.0f}};
    for (SCase const& c : aCases)
    {
        // Set by hand because Load does not read the slope.
        data.m_fIntervalSlope = c.m_fSlope;
        EXPECT_FLOAT_EQ(data.GetImpulseTimer(c.m_fSpeed), c.m_fInterval) << c.m_fSpeed << " " << c.m_fSlope;
    }
}

// Follows one splash from PostLoad through a refused and an accepted Impulse to its own stop.
TEST(CKWaterFxTest, ASplashScalesAndFadesItsColumnsThenStopsItselfAtItsDuration)
{
    SWaterScene s;
    CKWaterSplashFxData data;
    ASSERT_EQ(kgl::FxRead(TestSplashRecord(0.5f),
                          [&](IKFile* a_pFile) { return data.Load(a_pFile, eSerializationLevel); }),
              1);
    CNode inner, outer;
    CCountedGeometry innerGeometry, outerGeometry;
    // Opaque at first, so the first update turns it translucent and triggers the one recomputation
    // counted below.
    innerGeometry.m_Color = {10, 20, 30, 255};
    inner.m_pFirstGeometry = &innerGeometry;
    outer.m_pFirstGeometry = &outerGeometry;
    CKWaterSplashNodeFx splash;
    splash.m_pNode = &inner;
    splash.m_pOuterColumn = &outer;
    splash.m_pEmitterA = &s.emitterA;
    splash.m_pEmitterB = &s.emitterB;
    splash.SetFxData(&data);
    ASSERT_EQ(splash.PostLoad(eSerializationLevel), 1);
    EXPECT_TRUE(inner.IsHidden());
    EXPECT_TRUE(outer.IsHidden());
    COwner holder, stranger;
    SWaterScene::Hold(splash, &holder);
    // Discards the calls made during the setup, so that the refused Impulse can be checked against
    // an empty log.
    s.host.TakeCalls();

    CVector3 const vAt(4.0f, -1.0f, 9.0f);
    splash.Impulse(vAt, &stranger);
    EXPECT_EQ(splash.m_u8State, IKFx::eStateStopped | IKFx::eStateReserved) << "not its holder: nothing";
    EXPECT_TRUE(inner.IsHidden());
    EXPECT_TRUE(s.host.TakeCalls().empty());

    splash.Impulse(vAt, &holder);
    // Compares the whole byte: stopped is gone, reserved has stayed and playing is new.
    EXPECT_EQ(splash.m_u8State, IKFx::eStateReserved | SKWaterFxBits::c_u8Playing);
    // The list type is spelled out because nodes and emitters are different pointer types, from
    // which no common element type can be deduced.
    for (CSGLeaf* pLeaf : std::initializer_list<CSGLeaf*>{&inner, &outer, &s.emitterA, &s.emitterB})
    {
        EXPECT_FALSE(pLeaf->IsHidden());
        EXPECT_EQ(CVector3(pLeaf->LocalMatrix().pos), vAt);
    }
    std::vector<std::string> const calls = s.host.TakeCalls();
    EXPECT_EQ(CountCalls(calls, "spawn"), 2u) << "each emitter switched on";
    EXPECT_EQ(CountCalls(calls, "activate"), 2u);
    EXPECT_TRUE(s.serviceEmitter0.IsHidden()) << "not the service's";

    // dt 0.125: elapsed 0.125, 0.25, 0.375 play; 0.5 reaches the duration.
    kgl::CFxClock clock(IKTime::eRunning, 0.125f, 1.0f, 1.0f);
    // 0.125 is exact in binary, so the summed time can be compared for equality below.
    for (int iUpdate = 1; iUpdate <= 3; ++iUpdate)
    {
        SCOPED_TRACE(iUpdate);
        splash.UpdateFx(&clock);
        float const t = 0.125f * float(iUpdate);
        float const r = 1.0f + 2.0f * t;
        LwMatrix const& mInner = inner.LocalMatrix();
        LwMatrix const& mOuter = outer.LocalMatrix();
        // Without rotation the scale sits on the diagonal: right.x and at.z carry the radius, up.y
        // the height.
        EXPECT_FLOAT_EQ(mInner.right.x, r);
        EXPECT_FLOAT_EQ(mInner.up.y, 2.0f + 2.0f * t);
        EXPECT_FLOAT_EQ(mInner.at.z, r);
        EXPECT_FLOAT_EQ(mOuter.right.x, r);
        EXPECT_FLOAT_EQ(mOuter.up.y, 5.0f - 4.0f * t);
        EXPECT_FLOAT_EQ(mOuter.at.z, r);
        EXPECT_EQ(CVector3(mInner.pos), vAt) << "scaled in place";
        uint8_t const u8Alpha = uint8_t(255.0f - 510.0f * t);  // 191, 127, 63: truncated
        EXPECT_EQ(innerGeometry.m_Color.alpha, u8Alpha);
        EXPECT_EQ(outerGeometry.m_Color.alpha, u8Alpha);
        EXPECT_EQ(innerGeometry.m_Color.red, 10) << "the colour stays";
        EXPECT_TRUE(innerGeometry.m_ui32RenderingFlags & CGeometry::c_u32AlphaBit);
        // Still 1 on the second and third update: further alpha changes do not recompute the
        // properties.
        EXPECT_EQ(innerGeometry.m_iUpdates, 1) << "recomputed on becoming translucent only";
        EXPECT_EQ(splash.m_fElapsed, t);
    }
    // The scale of the third update, kept to show that the stopping update returns before the
    // curves are applied.
    float const fScaleBefore = inner.LocalMatrix().right.x;
    splash.UpdateFx(&clock);
    EXPECT_EQ(splash.m_u8State, IKFx::eStateStopped | IKFx::eStateReserved) << "stopped, still held";
    EXPECT_EQ(inner.LocalMatrix().right.x, fScaleBefore) << "stopping does not scale";
    // The value from the third update, 255 - 510 x 0.375 = 63.75 truncated; stopping does not
    // restore the opaque alpha.
    EXPECT_EQ(innerGeometry.m_Color.alpha, 63);
    EXPECT_EQ(splash.m_fElapsed, 0.0f);
    for (CSGLeaf* pLeaf : std::initializer_list<CSGLeaf*>{&inner, &outer, &s.emitterA, &s.emitterB})
    {
        EXPECT_TRUE(pLeaf->IsHidden());
    }
    EXPECT_EQ(CountCalls(s.host.TakeCalls(), "deactivate"), 2u);
    // With the playing bit cleared this update must return at once.
    splash.UpdateFx(&clock);
    EXPECT_EQ(inner.LocalMatrix().right.x, fScaleBefore) << "not playing: nothing";

    // The geometries were declared after the nodes and are destroyed first, so they are detached
    // before the nodes would be left pointing at them.
    inner.m_pFirstGeometry = nullptr;
    outer.m_pFirstGeometry = nullptr;
    data.Destroy();
}

// A duration that is not a number in the level data never compares as
// reached: the splash would play for ever and never go back to its pool.
TEST(CKWaterFxTest, ASplashWithADurationThatIsNotANumberStopsAtItsFirstUpdate)
{
    SWaterScene s;
    CKWaterSplashFxData data;
    // Only the duration is unusual; the curves are the ordinary ones, so nothing else can end the
    // splash.
    ASSERT_EQ(kgl::FxRead(TestSplashRecord(std::nanf("")),
                          [&](IKFile* a_pFile) { return data.Load(a_pFile, eSerializationLevel); }),
              1);
    CNode inner, outer;
    CKWaterSplashNodeFx splash;
    splash.m_pNode = &inner;
    splash.m_pOuterColumn = &outer;
    // No emitters are set, which also runs Impulse and StopFx with both pointers null.
    splash.SetFxData(&data);
    COwner holder;
    SWaterScene::Hold(splash, &holder);
    splash.Impulse(CVector3(1.0f, 2.0f, 3.0f), &holder);
    // Confirms that the splash really started; otherwise the stopped state below would prove
    // nothing.
    ASSERT_TRUE(splash.m_u8State & SKWaterFxBits::c_u8Playing);
    kgl::CFxClock clock(IKTime::eRunning, 0.125f, 1.0f, 1.0f);
    splash.UpdateFx(&clock);
    EXPECT_EQ(splash.m_u8State, IKFx::eStateStopped | IKFx::eStateReserved);
    EXPECT_TRUE(inner.IsHidden());
    EXPECT_TRUE(outer.IsHidden());
    data.Destroy();
}

// Loads a whole node record, then plays it in service mode.
TEST(CKWaterFxTest, WithItsOptionASplashFiresTheServicesEmittersByIdAndLeavesItsOwn)
{
    SWaterScene s;
    CNode inner, outer;
    // The node's record: the inner column, emitters A and B, the outer
    // column (raw pointers: a file without loading interface), ids 50 and
    // 51 (the service's impulse emitters 0 and 1), the state byte.
    kwn::COut out(nullptr);
    for (IKSerializable* pRef : std::initializer_list<IKSerializable*>{&inner, &s.emitterA, &s.emitterB, &outer})
    {
        // The pointer value itself is written, and Load must hand back the same object.
        out.Put(pRef);
    }
    out.Put(uint32_t(50));
    out.Put(uint32_t(51));
    // The byte is 0x0D; of its bits only 0x8 may survive the load.
    out.Put(uint8_t(0x8 | 0x4 | 0x1));
    kwn::Bytes const record = out.Take();
    CKWaterSplashNodeFx splash;
    ASSERT_EQ(kgl::FxRead(record, [&](IKFile* a_pFile) { return splash.Load(a_pFile, eSerializationLevel); }), 1);
    EXPECT_EQ(splash.m_pNode, &inner);
    EXPECT_EQ(splash.m_pEmitterB, &s.emitterB);
    EXPECT_EQ(splash.m_pOuterColumn, &outer);
    EXPECT_EQ(splash.m_u32EmitterBId, 51u);
    EXPECT_EQ(splash.m_u8Options, SKWaterFxBits::c_u8UseServiceEmitters) << "the option alone is kept";
    kwn::Bytes const saved =
        kgl::FxWrite([&](IKFile* a_pFile) { return splash.Save(a_pFile, eSerializationLevel) == 1; });
    // Saving writes the base node's part alone: the first 8 bytes, which hold the inner column's
    // pointer.
    EXPECT_EQ(saved, kwn::Bytes(record.begin(), record.begin() + 8)) << "the node part only";
    // Stops before the full size, so each attempt lacks at least the state byte.
    for (size_t uCut = 1; uCut < record.size(); ++uCut)
    {
        CKWaterSplashNodeFx other;
        kwn::Bytes const cut(record.begin(), record.begin() + long(uCut));
        EXPECT_EQ(kgl::FxRead(cut, [&](IKFile* a_pFile) { return other.Load(a_pFile, eSerializationLevel); }), 0)
            << uCut;
    }

    COwner holder;
    SWaterScene::Hold(splash, &holder);
    s.host.TakeCalls();
    CVector3 const vAt(1.0f, 2.0f, 3.0f);
    splash.Impulse(vAt, &holder);
    // Ids 50 and 51 have to land on separate service emitters, one burst each.
    EXPECT_EQ(s.service.m_pImpulseEmitters[0].m_u8Fired, 1);
    EXPECT_EQ(s.service.m_pImpulseEmitters[1].m_u8Fired, 1);
    EXPECT_EQ(CVector3(s.serviceEmitter1.LocalMatrix().pos), vAt);
    EXPECT_TRUE(s.emitterA.IsHidden()) << "its own emitters stay out of it";
    // Its position was never written, so it cannot equal the impulse point.
    EXPECT_NE(CVector3(s.emitterA.LocalMatrix().pos), vAt);
    EXPECT_EQ(CVector3(outer.LocalMatrix().pos), vAt);
    EXPECT_EQ(splash.m_u8State & SKWaterFxBits::c_u8Playing, SKWaterFxBits::c_u8Playing);
    // Without data the splash has nothing to play: it stops at its next update.
    kgl::CFxClock clock(IKTime::eRunning, 0.125f, 1.0f, 1.0f);
    // No data was ever set on this splash, so its first update ends it.
    splash.UpdateFx(&clock);
    EXPECT_TRUE(splash.m_u8State & IKFx::eStateStopped);
    EXPECT_TRUE(outer.IsHidden());
}

// A wave held by its owner with an emitter of model "Fx", the data's base
// interval 0.3 s and maximum speed 4 units/s, updated at 0.125 s.
struct SWaveScene : SWaterScene
{
    SWaveScene()
    {
        data.m_fBaseInterval = 0.3f;
        data.m_fMaxSpeed = 4.0f;
        wave.m_pEmitter = &emitterA;
        wave.SetFxData(&data);
        // Hold comes before StartFx because it overwrites the whole state byte and would wipe the
        // playing bit.
        Hold(wave, &holder);
        wave.StartFx();
        host.TakeCalls();
    }
    // Bursts (emitter impulses) of one update after moving by a_fStep in x.
    unsigned Step(float a_fStep, float a_fDelta = 0.125f)
    {
        // Starts from the wave's current position, so steps add up across calls.
        CVector3 vNext = wave.m_vPosition;
        vNext.x += a_fStep;
        // Sets the new position before the update, so that the speed covers exactly this step.
        wave.SetPosition(vNext, &holder);
        kgl::CFxClock clock(IKTime::eRunning, a_fDelta, 1.0f, 1.0f);
        wave.UpdateFx(&clock);
        // Taking the calls empties the log, so each result belongs to one update.
        return CountCalls(host.TakeCalls(), "impulse");
    }

    // The data is declared before the wave and so outlives it on destruction.
    CKWaterWaveFxData data;
    CKWaterWaveNodeFx wave;
    COwner holder;
};

// Runs the three speed ranges one after another on the same wave, so each begins with the timer
// left by the burst that closed the one before.
TEST(CKWaterFxTest, AWaveBurstsEveryBaseIntervalWhenStillAndEveryUpdatePastTheMaximumSpeed)
{
    SWaveScene s;
    EXPECT_EQ(s.wave.m_u8State, IKFx::eStateReserved | SKWaterFxBits::c_u8Playing);
    EXPECT_FALSE(s.emitterA.IsHidden()) << "shown at the start";
    // Still: timer 0.125, 0.25, 0.375 > 0.3: a burst every third update.
    std::vector<unsigned> bursts;
    for (int i = 0; i < 6; ++i)
    {
        bursts.push_back(s.Step(0.0f));
    }
    EXPECT_EQ(bursts, (std::vector<unsigned>{0, 0, 1, 0, 0, 1}));
    EXPECT_TRUE(s.emitterA.m_ui32Flags & CParticlesNodeFx::eFlagImpulse);
    // 1 unit an update is 8 units/s, past 4: every update, at the new place.
    bursts.clear();
    for (int i = 0; i < 3; ++i)
    {
        // The interval is 0 here, and the timer at 0.125 already exceeds it.
        bursts.push_back(s.Step(1.0f));
    }
    EXPECT_EQ(bursts, (std::vector<unsigned>{1, 1, 1}));
    // Three steps of 1 from the origin: the emitter follows each burst to the newest position.
    EXPECT_EQ(s.emitterA.LocalMatrix().pos.x, 3.0f);
    // 0.25 units an update is 2 units/s, under the maximum: the base interval.
    bursts.clear();
    for (int i = 0; i < 3; ++i)
    {
        bursts.push_back(s.Step(0.25f));
    }
    // The default slope of 0 leaves the interval at 0.3 for this speed, the same rhythm as when
    // still.
    EXPECT_EQ(bursts, (std::vector<unsigned>{0, 0, 1}));

    // Positions from another object than the holder are ignored.
    COwner stranger;
    s.wave.SetPosition(CVector3(100.0f, 0.0f, 0.0f), &stranger);
    // 3 from the fast steps plus 3 x 0.25 from the slow ones.
    EXPECT_EQ(s.wave.m_vPosition.x, 3.75f);
}

// Guards the division by the frame time.
TEST(CKWaterFxTest, AFrameWithoutTimeMeasuresNoSpeed)
{
    // A negative delta must be treated like zero: dividing by it would give a negative speed.
    for (float fDelta : {0.0f, -0.125f})
    {
        SCOPED_TRACE(fDelta);
        SWaveScene s;
        EXPECT_EQ(s.Step(0.0f), 0u);  // timer 0.125
        // Moved in a frame of no time: the speed is 0, not infinite, so the
        // base interval holds and nothing bursts.
        EXPECT_EQ(s.Step(5.0f, fDelta), 0u);
        // No movement over no time would be 0 / 0, which is not a number and could spoil the later
        // comparisons.
        EXPECT_EQ(s.Step(0.0f, fDelta), 0u) << "still and no time";
        EXPECT_FALSE(std::isnan(s.wave.m_fTimer));
    }
}

// Covers the three ways a wave can behave once its emission has ended.
TEST(CKWaterFxTest, AfterStopEmissionAWaveStopsOnceItsParticlesAreGoneAtOnceWithTheServicesEmitters)
{
    SWaveScene s;
    // 5 units in 0.125 seconds is 40 units per second, far past the maximum of 4, so a single
    // update is enough for a burst.
    EXPECT_EQ(s.Step(5.0f), 1u);  // a burst: the emitter has its entity
    COwner stranger;
    s.wave.StopEmission(&stranger);
    EXPECT_EQ(s.Step(5.0f), 1u) << "not the holder: still emitting";
    s.wave.StopEmission(&s.holder);
    // The position still moves because the wave is still held; only the bursts have ended.
    EXPECT_EQ(s.Step(5.0f), 0u);
    EXPECT_EQ(s.Step(5.0f), 0u);
    EXPECT_FALSE(s.wave.m_u8State & IKFx::eStateStopped) << "its particles still live";
    EXPECT_FALSE(s.emitterA.IsHidden());
    // Removes the emitter's last live entity, which is what the next update waits for.
    s.emitterA.RemoveEntity(CFxHost::Entity(1));  // the host took the last one back
    s.Step(0.0f);
    // Stopped but still reserved: returning the node is left to whoever handed it out.
    EXPECT_EQ(s.wave.m_u8State, IKFx::eStateStopped | IKFx::eStateReserved);
    EXPECT_TRUE(s.emitterA.IsHidden());

    // With the service's emitters: bursts by id, and the stop at the next update.
    SWaveScene t;
    // Set after the scene has started the wave, so only the updates and the stop run in service
    // mode.
    t.wave.m_u8Options = SKWaterFxBits::c_u8UseServiceEmitters;
    t.wave.m_u32EmitterId = 51;
    t.Step(5.0f);
    EXPECT_EQ(t.service.m_pImpulseEmitters[1].m_u8Fired, 1);
    // Id 51 must select the second emitter alone.
    EXPECT_EQ(t.service.m_pImpulseEmitters[0].m_u8Fired, 0);
    EXPECT_EQ(CVector3(t.serviceEmitter1.LocalMatrix().pos), CVector3(5.0f, 0.0f, 0.0f));
    EXPECT_TRUE(t.emitterA.m_Entities.empty()) << "its own emitter not fired";
    t.wave.StopEmission(&t.holder);
    // One update is enough here, although the service's emitter has just fired.
    t.Step(0.0f);
    EXPECT_EQ(t.wave.m_u8State, IKFx::eStateStopped | IKFx::eStateReserved);

    // Without an emitter, and not emitting, it waits.
    SWaveScene u;
    // With no emitter there are no particles whose end could trigger the stop.
    u.wave.m_pEmitter = nullptr;
    u.wave.StopEmission(&u.holder);
    u.Step(0.0f);
    EXPECT_FALSE(u.wave.m_u8State & IKFx::eStateStopped);
}
}  // namespace
