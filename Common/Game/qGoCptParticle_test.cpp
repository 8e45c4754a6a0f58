// The particle component: every stored minor with the old alpha switches,
// the setters' clamps, what the apply pushes into the emitter, emission in a
// running scene (duration, Play on an idle emitter, emits on start), the
// world box, placement and the component step; the basic emitter object that
// carries it and the holder object with stored particles.
#include "Common/Game/qGoCptParticle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Common/Engine/qGameScene_testutil.h"
#include "Common/Engine/qParticleEffectorLooks.h"
#include "Common/Engine/qParticleEmitterShapes.h"
#include "Common/Engine/qParticlesEmitterLegacy3dObject.h"
#include "Common/Game/qBasicParticleGo.h"
#include "Common/Game/qGoCptParticle_testutil.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qSceneGraph_testutil.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
void ExpectVec(qCVec3 const& a_v, float a_fX, float a_fY, float a_fZ, float a_fTol = 1e-5f)
{
    EXPECT_NEAR(a_v.m_fX, a_fX, a_fTol);
    EXPECT_NEAR(a_v.m_fY, a_fY, a_fTol);
    EXPECT_NEAR(a_v.m_fZ, a_fZ, a_fTol);
}

// ---------------------------------------------------------------- stored form

// One key each, so a test sees which ramp was read.
char const c_szColorRamp[] = "u|=0\nf|=-3.40282347e+38\nf|=3.40282347e+38\nu|Vector.Length=1\n"
                             "f|=0.5\nf|=0.25\nf|=0.5\nf|=0.75\nf|=1\n";
char const c_szSizeRamp[] = "u|=0\nf|=-3.40282347e+38\nf|=3.40282347e+38\nu|Vector.Length=1\nf|=0.5\nf|=3\n";

struct qSStoredParts
{
    std::string sHeader;                    // up to and with the object's opening brace
    std::string sSetting;                   // the setting as one embedded object
    std::string sGroups;                    // its three groups alone
};

// The class table and the setting (one point emitter) as the saver writes them.
qSStoredParts StoredParts()
{
    qCGoCptParticle o;
    o.m_oParticleSetting.m_oEmitSettings.AddSetting(
        *qCTRegisterClass<qC3dParticleEmitterPointSettings>::MetaClass()->CreateObjectPtrT<qC3dParticleEmitterPointSettings>());
    std::string const s = qTestSaveText(o);
    qSStoredParts r;
    size_t const uBody = s.find("Object=C0\n{\n");
    size_t const uSetting = s.find("=C5\n{\n");
    size_t const uBatch = s.rfind("u|=0\n}");
    if (uBody == std::string::npos || uSetting == std::string::npos || uBatch == std::string::npos)
        return r;
    r.sHeader = s.substr(0, uBody + 12);
    r.sSetting = s.substr(uSetting, uBatch - uSetting);
    // Without the wrapper and the three values after the groups (pre-warm, seed, local switch).
    size_t const uTail = r.sSetting.rfind("b|=0\nu|=0\nb|=1\n}\n");
    r.sGroups = r.sSetting.substr(6, uTail - 6);
    return r;
}

// Every field away from its default, written as a given minor wrote it.
std::string StoredAtMinor(qSStoredParts const& a_ro, unsigned int a_uMinor, bool a_bAdditive, bool a_bAlphaTest)
{
    std::string s = qTestReplace(a_ro.sHeader, "[4062192](1.12)", "[4062192](1." + std::to_string(a_uMinor) + ")");
    s += "b|SyncAllowed=0\ns|=\ns|=\n";
    s += "f|r=0.5\nf|g=0.25\nf|b=0.125\nf|a=1\n";
    s += "f|=0.3\nf|=0.1\nf|=2\nf|=0.5\n";
    s += "f|=1\nf|=2\nf|=3\nf|=4\nf|=5\nf|=6\n";
    if (a_uMinor <= 5)
        s += a_bAdditive ? "b|=1\n" : "b|=0\n";
    s += "b|=1\nb|=1\nf|=3\n";
    if (a_uMinor >= 1)
        s += "f|=7\nf|=8\nf|=9\nf|=10\nf|=11\nf|=12\nf|=13\nf|=14\nf|=15\nf|=16\nf|=17\nf|=18\n";
    if (a_uMinor >= 3 && a_uMinor <= 5)
        s += a_bAlphaTest ? "b|=1\n" : "b|=0\n";
    if (a_uMinor >= 4)
        s += c_szColorRamp;
    if (a_uMinor >= 5)
        s += "f|=20\n";
    if (a_uMinor >= 6)
        s += "u|=1\nu|=2\n";
    if (a_uMinor >= 7)
        s += c_szSizeRamp;
    if (a_uMinor >= 8)
        s += "f|=0.25\nf|=0.125\n";
    if (a_uMinor >= 9)
        s += "b|=1\nf|=2\n";
    if (a_uMinor == 10)
        s += a_ro.sGroups;
    if (a_uMinor >= 11)
        s += a_ro.sSetting;
    if (a_uMinor >= 12)
        s += "u|=7\n";
    return s + "}\n";
}
} // namespace

TEST(qCGoCptParticle, EveryMinorReadsItsFieldsAndTheOldSwitchesPickTheAlphaMode)
{
    qSStoredParts const oParts = StoredParts();
    ASSERT_FALSE(oParts.sGroups.empty());
    struct Row
    {
        unsigned int uMinor;
        bool bAdditive, bAlphaTest;
        unsigned int uMaterialMode;
    } const aRows[] = {{0, false, false, 2}, {0, true, false, 4}, {1, false, false, 2}, {2, true, false, 4},
                       {3, false, true, 1},  {3, true, true, 4},   {4, false, false, 2}, {5, true, false, 4},
                       {5, false, true, 1},  {5, false, false, 2}, {6, true, true, 1},   {7, false, false, 1},
                       {8, false, false, 1}, {9, false, false, 1}, {10, false, false, 1}, {11, false, false, 1},
                       {12, false, false, 1}};
    for (Row const& r : aRows)
    {
        SCOPED_TRACE(testing::Message() << "minor " << r.uMinor << " additive " << r.bAdditive << " alpha test "
                                        << r.bAlphaTest);
        qCGoCptParticle o;
        ASSERT_TRUE(qTestLoadText(StoredAtMinor(oParts, r.uMinor, r.bAdditive, r.bAlphaTest), o));
        EXPECT_EQ(o.m_cColor, qCColor(0.5f, 0.25f, 0.125f, 1.0f));
        EXPECT_FLOAT_EQ(o.m_fSizeMean, 0.3f);
        EXPECT_FLOAT_EQ(o.m_fLifeBias, 0.5f);
        EXPECT_EQ(o.m_vAccelMean, qCVec3(4.0f, 5.0f, 6.0f));
        EXPECT_TRUE(o.m_bSmallerWithLife);
        EXPECT_TRUE(o.m_bEmitsOnStart);
        EXPECT_FLOAT_EQ(o.m_fTotalDuration, 3.0f);
        EXPECT_EQ(o.m_vPosBias, r.uMinor >= 1 ? qCVec3(7.0f, 8.0f, 9.0f) : qCVec3(1.0f, 1.0f, 1.0f));
        EXPECT_EQ(o.m_vAccelBias, r.uMinor >= 1 ? qCVec3(16.0f, 17.0f, 18.0f) : qCVec3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(o.m_oColorRamp.GetKeysCount(), r.uMinor >= 4 ? 1u : 2u);
        EXPECT_FLOAT_EQ(o.m_fParticlePerSecond, r.uMinor >= 5 ? 20.0f : 10.0f);
        EXPECT_EQ(unsigned(o.m_eMaterialAlphaMode), r.uMaterialMode);
        EXPECT_EQ(unsigned(o.m_eColorAlphaMode), r.uMinor >= 6 ? 2u : 1u);
        EXPECT_EQ(o.m_oSizeRamp.GetKeysCount(), r.uMinor >= 7 ? 1u : 2u);
        EXPECT_FLOAT_EQ(o.m_fRotSpeedBias, r.uMinor >= 8 ? 0.125f : 0.0f);
        EXPECT_EQ(o.m_bOrientWithSpeed, r.uMinor >= 9);
        EXPECT_FLOAT_EQ(o.m_fAspectRatio, r.uMinor >= 9 ? 2.0f : 1.0f);
        EXPECT_EQ(o.m_oParticleSetting.m_oEmitSettings.GetCount(), r.uMinor >= 10 ? 1u : 0u);
        EXPECT_EQ(o.m_uParticleBatch, r.uMinor >= 12 ? 7u : 0u);
    }
}

TEST(qCGoCptParticle, RoundTripsInTextAndBinaryAndFailsOnEveryCut)
{
    qCGoCptParticle o;
    o.m_vPosMean = qCVec3(1.0f, 2.0f, 3.0f);
    o.m_fSizeMean = 0.75f;
    o.m_eMaterialAlphaMode = qCMaterial::AlphaMode::Blend;
    o.m_eColorAlphaMode = qSParticleColorAlphaMode::Opaque;
    o.m_uParticleBatch = 9;
    o.m_oSizeRamp.SetOrInsertAt(0.5f, 4.0f);
    o.m_oParticleSetting.m_uSeed = 11;
    std::vector<unsigned char> const vBinary = qTestSaveBinary(o);
    for (int iForm = 0; iForm < 2; ++iForm)
    {
        qCGoCptParticle b;
        ASSERT_TRUE(iForm == 0 ? qTestLoadText(qTestSaveText(o), b) : qTestLoadBinary(vBinary, b)) << iForm;
        EXPECT_EQ(b.m_vPosMean, o.m_vPosMean);
        EXPECT_FLOAT_EQ(b.m_fSizeMean, 0.75f);
        EXPECT_EQ(b.m_eMaterialAlphaMode, qCMaterial::AlphaMode::Blend);
        EXPECT_EQ(b.m_eColorAlphaMode, qSParticleColorAlphaMode::Opaque);
        EXPECT_EQ(b.m_uParticleBatch, 9u);
        EXPECT_EQ(b.m_oSizeRamp.GetKeysCount(), 3u);
        EXPECT_EQ(b.m_oParticleSetting.m_uSeed, 11u);
    }
    // A file cut anywhere inside the object is refused, never read past.
    for (size_t u = vBinary.size() / 2; u < vBinary.size(); u += 7)
    {
        qCGoCptParticle b;
        EXPECT_FALSE(qTestLoadBinary(std::vector<unsigned char>(vBinary.begin(), vBinary.begin() + long(u)), b)) << u;
    }
}

TEST(qCGoCptParticle, SettersClampLivesSizesRatesAndDurations)
{
    struct Row
    {
        char const* szWhat;
        void (*pfSet)(qCGoCptParticle&);
        float (*pfGet)(qCGoCptParticle const&);
        float fExpected;
    } const aRows[] = {
        {"life mean 0 with bias 0.5", [](qCGoCptParticle& o) { o.m_fLifeBias = 0.5f, o.SetLifeMean(0.0f); },
         [](qCGoCptParticle const& o) { return o.GetLifeMean(); }, 0.5f},
        {"life mean 0 with bias 0", [](qCGoCptParticle& o) { o.SetLifeMean(0.0f); },
         [](qCGoCptParticle const& o) { return o.GetLifeMean(); }, 0.001f},
        {"life bias above the mean", [](qCGoCptParticle& o) { o.SetLifeBias(3.0f); },
         [](qCGoCptParticle const& o) { return o.GetLifeBias(); }, 1.0f},
        {"life bias negative", [](qCGoCptParticle& o) { o.SetLifeBias(-2.0f); },
         [](qCGoCptParticle const& o) { return o.GetLifeBias(); }, 0.0f},
        {"size bias 5 with mean 0.2", [](qCGoCptParticle& o) { o.SetSizeBias(5.0f); },
         [](qCGoCptParticle const& o) { return o.GetSizeBias(); }, 0.2f},
        {"size bias -1", [](qCGoCptParticle& o) { o.SetSizeBias(-1.0f); },
         [](qCGoCptParticle const& o) { return o.GetSizeBias(); }, 0.0f},
        {"size mean below the bias", [](qCGoCptParticle& o) { o.SetSizeBias(0.1f), o.SetSizeMean(0.05f); },
         [](qCGoCptParticle const& o) { return o.GetSizeMean(); }, 0.1f},
        {"negative rate", [](qCGoCptParticle& o) { o.SetParticlePerSecond(-4.0f); },
         [](qCGoCptParticle const& o) { return o.GetParticlePerSecond(); }, 0.0f},
        {"negative duration", [](qCGoCptParticle& o) { o.SetTotalDuration(-1.0f); },
         [](qCGoCptParticle const& o) { return o.GetTotalDuration(); }, 0.0f},
        // Not a number is below every bound: it takes the lowest value allowed.
        {"life mean NaN", [](qCGoCptParticle& o) { o.SetLifeMean(std::nanf("")); },
         [](qCGoCptParticle const& o) { return o.GetLifeMean(); }, 0.001f},
        {"life bias NaN", [](qCGoCptParticle& o) { o.SetLifeBias(std::nanf("")); },
         [](qCGoCptParticle const& o) { return o.GetLifeBias(); }, 0.0f},
        {"size mean NaN", [](qCGoCptParticle& o) { o.SetSizeBias(0.1f), o.SetSizeMean(std::nanf("")); },
         [](qCGoCptParticle const& o) { return o.GetSizeMean(); }, 0.1f},
        {"size bias NaN", [](qCGoCptParticle& o) { o.SetSizeBias(std::nanf("")); },
         [](qCGoCptParticle const& o) { return o.GetSizeBias(); }, 0.0f},
        {"rate NaN", [](qCGoCptParticle& o) { o.SetParticlePerSecond(std::nanf("")); },
         [](qCGoCptParticle const& o) { return o.GetParticlePerSecond(); }, 0.0f},
        {"duration NaN", [](qCGoCptParticle& o) { o.SetTotalDuration(std::nanf("")); },
         [](qCGoCptParticle const& o) { return o.GetTotalDuration(); }, 0.0f},
    };
    for (Row const& r : aRows)
    {
        qCGoCptParticle o;
        r.pfSet(o);
        EXPECT_FLOAT_EQ(r.pfGet(o), r.fExpected) << r.szWhat;
    }
}

TEST(qCGoCptParticle, UnregisteredItOnlyStoresAndItsBoxSurroundsTheTranslation)
{
    qCGoCptParticle o;
    o.Play();
    EXPECT_FLOAT_EQ(o.m_fRemainingTime, 1.0f);
    EXPECT_FALSE(o.IsEmitting());
    o.SetTranslation(qCVec3(1.0f, 2.0f, 3.0f));
    o.EmitInstantAt(qCVec3(0.0f, 0.0f, 0.0f), qSTime());
    o.StopImmediate();
    EXPECT_EQ(o.GetEmitter(), nullptr);
    qCBox3 oBox;
    o.GetWorldBox(oBox);
    float const d = 0.5f + 2.0f * 0.70710677f * 0.2f;
    ExpectVec(oBox.m_v3Min, 1.0f - d, 2.0f - d, 3.0f - d);
    ExpectVec(oBox.m_v3Max, 1.0f + d, 2.0f + d, 3.0f + d);
    EXPECT_NEAR(d, 0.7828427f, 1e-6f);
}

// ---------------------------------------------------------- in a running scene

namespace
{

class ParticleInScene : public testing::Test
{
protected:
    void SetUp() override
    {
        _qResetParticleEmitterGenerators();
        m_pGo = qCTRegisterClass<qCBasicParticleGo>::ms_pMetaClass->CreateObjectPtrT<qCBasicParticleGo>();
        m_pGo->SetGoName("Torch"_qs);
        m_oLevel.AddGameObject(*m_pGo);
    }
    void TearDown() override
    {
        if (m_oScene.IsStarted())
            m_oScene.GameStop();
        if (m_bIn)
            m_oScene.RemoveLevel(m_oLevel);
    }
    void Register()
    {
        m_oScene.AddLevel(m_oLevel, true);
        m_bIn = true;
    }
    void Start()
    {
        if (!m_bIn)
            Register();
        m_oScene.GameStart();
    }
    void Frames(unsigned int a_uCount, float a_fDt = 0.1f)
    {
        for (unsigned int u = 0; u < a_uCount; ++u)
        {
            qSTime t;
            t.m_fDelta = a_fDt;
            m_oScene.GameUpdate(t);
        }
    }
    qCGoCptParticle& Cpt() { return m_pGo->m_oParticle; }
    unsigned int Living() { return Cpt().GetEmitter() ? Cpt().GetEmitter()->GetLivingParticleCount() : 0u; }

    qCSceneTestScene m_oScene;
    qCGameLevel m_oLevel;
    bool m_bIn = false;
    qCBasicParticleGo* m_pGo = nullptr;
};
} // namespace

TEST_F(ParticleInScene, RegistrationBuildsTheEmitterWithItsEffectorsInOrderAndThePointAtTheObject)
{
    m_pGo->SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    Cpt().m_vPosMean = qCVec3(0.0f, 1.0f, 0.0f);
    // A bare component in the same level: nothing places it after registration.
    qCParticleCptTestGo* const pBare = q2dGraphCreate<qCParticleCptTestGo>();
    pBare->SetGoName("Bare"_qs);
    pBare->m_oParticle.m_vPosMean = qCVec3(0.0f, 1.0f, 0.0f);
    pBare->m_oParticle.SetTranslation(qCVec3(5.0f, 0.0f, 0.0f));
    m_oLevel.AddGameObject(*pBare);
    qI3dGraphNode* const pRoot = &m_oScene.GrabSceneGraph().GrabRootNode();
    unsigned int const uChildren = pRoot->m_oChildren.m_uLength;
    Register();
    EXPECT_EQ(pRoot->m_oChildren.m_uLength, uChildren + 5u);   // two nodes each, one for the effect
    qCParticlesEmitterLegacy3dObject* const p = Cpt().GetEmitter();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->m_vpModifiers.GetLength(), 4u);
    EXPECT_NE(dynamic_cast<qC3dParticleEffectorFadeWithLife*>(p->m_vpModifiers[0]), nullptr);
    EXPECT_NE(dynamic_cast<qC3dParticleEffectorColorRampOld*>(p->m_vpModifiers[1]), nullptr);
    EXPECT_NE(dynamic_cast<qC3dParticleEffectorSizeRampOld*>(p->m_vpModifiers[2]), nullptr);
    EXPECT_NE(dynamic_cast<qC3dParticleModSizeWithLifeOld*>(p->m_vpModifiers[3]), nullptr);
    EXPECT_EQ(p->m_pReferenceNode, Cpt().GetEmitterNode());
    EXPECT_EQ(p->GetEmitPointCount(), 1u);
    EXPECT_TRUE(Cpt().IsEmitting());        // the basic emitter's component emits on start
    EXPECT_FALSE(pBare->m_oParticle.IsEmitting());
    // Both nodes hang under the root; the emitter object on the holder node.
    EXPECT_EQ(Cpt().GetHolderNode()->GetParent(), pRoot);
    EXPECT_EQ(Cpt().GetEmitterNode()->GetParent(), pRoot);
    EXPECT_EQ(p->GetNode(), Cpt().GetHolderNode());
    auto Pos = [](qCGoCptParticle& c) { return static_cast<qCBasic3dGraphNode*>(c.GetEmitterNode())->GetTranslation(); };
    // The position mean joins at the first SetTranslation after registration,
    // which the basic emitter makes at once.
    ExpectVec(Pos(pBare->m_oParticle), 5.0f, 0.0f, 0.0f);
    pBare->m_oParticle.SetTranslation(qCVec3(5.0f, 0.0f, 0.0f));
    ExpectVec(Pos(pBare->m_oParticle), 5.0f, 1.0f, 0.0f);
    ExpectVec(Pos(Cpt()), 1.0f, 3.0f, 3.0f);
    m_pGo->SetRot(qCQuaternion(0.0f, 0.0f, 0.70710677f, 0.70710677f));   // a quarter turn about z
    ExpectVec(Pos(Cpt()), 0.0f, 2.0f, 3.0f);
    // Unregistration takes nodes and emitter away.
    m_oScene.RemoveLevel(m_oLevel);
    m_bIn = false;
    EXPECT_EQ(Cpt().GetEmitter(), nullptr);
    EXPECT_EQ(pRoot->m_oChildren.m_uLength, uChildren);
}

TEST_F(ParticleInScene, ApplyPushesLivesSizesSwitchesAndTurnedVectors)
{
    Register();
    qCGoCptParticle& c = Cpt();
    qCParticlesEmitterLegacy3dObject& e = *c.GetEmitter();
    // Something turned the holder node: a quarter turn about y.
    static_cast<qCBasic3dGraphNode*>(c.GetHolderNode())->SetRotation(qCQuaternion(0.0f, 0.70710677f, 0.0f, 0.70710677f));
    c.m_fLifeMean = 2.0f;
    c.m_fLifeBias = 0.5f;
    c.m_fSizeMean = 0.3f;
    c.m_fSizeBias = 0.1f;
    c.m_fAspectRatio = 1.5f;
    c.m_fRotSpeedBias = -1.0f;
    c.m_vSpeedMean = qCVec3(1.0f, 0.0f, 0.0f);
    c.m_vAccelMean = qCVec3(0.0f, 0.0f, 2.0f);
    struct Row
    {
        qSParticleColorAlphaMode::EType eMode;
        bool bSmaller;
        bool bFade, bRampAlpha;
    } const aRows[] = {{qSParticleColorAlphaMode::Opaque, false, false, false},
                       {qSParticleColorAlphaMode::FadeWithLife, true, true, false},
                       {qSParticleColorAlphaMode::ColorRamp, false, false, true}};
    for (Row const& r : aRows)
    {
        SCOPED_TRACE(int(r.eMode));
        c.m_eColorAlphaMode = r.eMode;
        c.m_bSmallerWithLife = r.bSmaller;
        c.ApplyToEmitter();
        auto* pFade = static_cast<qC3dParticleEffectorFadeWithLife*>(e.m_vpModifiers[0]);
        auto* pRamp = static_cast<qC3dParticleEffectorColorRampOld*>(e.m_vpModifiers[1]);
        auto* pSizeRamp = static_cast<qC3dParticleEffectorSizeRampOld*>(e.m_vpModifiers[2]);
        auto* pSmaller = static_cast<qC3dParticleModSizeWithLifeOld*>(e.m_vpModifiers[3]);
        EXPECT_EQ(pFade->m_bActive, r.bFade);
        EXPECT_EQ(pRamp->m_bApplyAlpha, r.bRampAlpha);
        EXPECT_FLOAT_EQ(pRamp->m_fInvLife, 0.4f);   // 1 / (2 + 0.5)
        EXPECT_FLOAT_EQ(pSizeRamp->m_fInvLife, 0.4f);
        EXPECT_FLOAT_EQ(pSizeRamp->m_fSize, 0.4f);  // 0.3 + 0.1
        EXPECT_FLOAT_EQ(pSizeRamp->m_fAspectRatio, 1.5f);
        EXPECT_EQ(pSmaller->m_bActive, r.bSmaller);
        EXPECT_FLOAT_EQ(pSmaller->m_fAspectRatio, 1.5f);
    }
    EXPECT_FLOAT_EQ(static_cast<qC3dParticleModSizeWithLifeOld*>(e.m_vpModifiers[3])->m_fInvLife, 0.4f);
    EXPECT_FLOAT_EQ(e.m_oSize.m_fMin, 0.2f);
    EXPECT_FLOAT_EQ(e.m_oSize.m_fMax, 0.4f);
    EXPECT_EQ(e.m_oLife, qCFloatInterval(1.5f, 2.5f));
    EXPECT_EQ(e.m_oParticlesPerSecond, qCFloatInterval(10.0f, 10.0f));
    qSParticlesEmitterEmitPoint const& rPoint = *c.GetEmitPoint();
    ExpectVec(rPoint.m_vSpeed, 0.0f, 0.0f, -1.0f);          // x turned a quarter about y
    ExpectVec(rPoint.m_vSpare, 2.0f, 0.0f, 0.0f);           // the acceleration moves nothing
    EXPECT_FLOAT_EQ(rPoint.m_fRotSpeedBias, 0.0f);
    EXPECT_FLOAT_EQ(rPoint.m_fHeightRatio, 1.5f);
    EXPECT_EQ(rPoint.m_vPositionSpread, c.m_vPosBias);
    ASSERT_NE(e.m_pMaterial.Get(), nullptr);
    EXPECT_EQ(e.m_pMaterial->m_uAlphaMode, unsigned(qCMaterial::AlphaMode::Additive));
    c.SetMaterialAlphaMode(qCMaterial::AlphaMode::Blend);
    EXPECT_EQ(e.m_pMaterial->m_uAlphaMode, unsigned(qCMaterial::AlphaMode::Blend));
}

// What reaches the particles: the colour gives each emitted record its
// colour, then the colour ramp repaints red, green and blue at every update
// (so with the default white ramp the particles are white whatever the
// colour), and the colour alpha mode picks who writes the alpha: nobody (the
// emitted one stays), the fade with life, or the ramp.
TEST_F(ParticleInScene, TheRampPaintsTheParticlesAndTheAlphaModePicksWhoWritesTheirAlpha)
{
    qCColor const cOrange(1.0f, 0.5f, 0.0f, 0.25f);
    float const c_fFade = -1.0f;            // the alpha is the particle's remaining life ratio
    struct Row
    {
        bool bOrangeRamp;
        qSParticleColorAlphaMode::EType eMode;
        qCColor cExpected;                  // alpha c_fFade: faded with life
    } const aRows[] = {
        {false, qSParticleColorAlphaMode::FadeWithLife, qCColor(1.0f, 1.0f, 1.0f, c_fFade)},
        {false, qSParticleColorAlphaMode::Opaque, qCColor(1.0f, 1.0f, 1.0f, 0.8f)},
        {true, qSParticleColorAlphaMode::Opaque, qCColor(1.0f, 0.5f, 0.0f, 0.8f)},
        {true, qSParticleColorAlphaMode::FadeWithLife, qCColor(1.0f, 0.5f, 0.0f, c_fFade)},
        {true, qSParticleColorAlphaMode::ColorRamp, cOrange},
    };
    Start();
    qCGoCptParticle& c = Cpt();
    for (Row const& r : aRows)
    {
        SCOPED_TRACE(testing::Message() << "orange ramp " << r.bOrangeRamp << ", mode " << int(r.eMode));
        c.StopImmediate();
        for (float fKey : {0.0f, 1.0f})
            c.m_oColorRamp.SetOrInsertAt(fKey, r.bOrangeRamp ? cOrange : qCColor(1.0f, 1.0f, 1.0f, 1.0f - fKey));
        c.SetColorAlphaMode(r.eMode);
        c.SetColor(qCColor(0.2f, 0.9f, 0.6f, 0.8f));
        c.ApplyToEmitter();                 // the ramp is read at every update; this starts the point again
        Frames(3);
        qCParticlesEmitterLegacy3dObject& e = *c.GetEmitter();
        ASSERT_GE(Living(), 2u);
        for (unsigned int u = 0; u < Living(); ++u)
        {
            qCParticleTankSprite const& rSprite = e.GrabParticle(u);
            EXPECT_FLOAT_EQ(rSprite.m_cColor.m_fR, r.cExpected.m_fR);
            EXPECT_FLOAT_EQ(rSprite.m_cColor.m_fG, r.cExpected.m_fG);
            EXPECT_FLOAT_EQ(rSprite.m_cColor.m_fB, r.cExpected.m_fB);
            // The effectors ran before this frame's ageing of 0.1 s.
            float const fAlpha =
                r.cExpected.m_fA == c_fFade ? (rSprite.m_fLife + 0.1f) / rSprite.m_fLifeTime : r.cExpected.m_fA;
            EXPECT_NEAR(rSprite.m_cColor.m_fA, fAlpha, 1e-5f);
        }
    }
}

TEST_F(ParticleInScene, AStartedComponentEmitsForItsDurationOrUntilStopped)
{
    Cpt().m_bEmitsOnStart = false;
    Cpt().m_fTotalDuration = 2.0f;
    Start();
    EXPECT_FALSE(Cpt().IsEmitting());
    Frames(3);
    EXPECT_EQ(Living(), 0u);
    // As the composite effect starts its sub-effects.
    Cpt().EmitInstantAt(qCVec3(0.0f, 0.0f, 0.0f), m_oScene.GetTime());
    EXPECT_FALSE(Cpt().IsEmitting());
    Cpt().Play();
    Frames(19);
    EXPECT_TRUE(Cpt().IsEmitting());
    EXPECT_GT(Living(), 5u);
    Frames(1);
    EXPECT_FALSE(Cpt().IsEmitting());       // 2 s gone

    Cpt().m_fTotalDuration = 0.0f;
    Cpt().Play();
    Frames(50);
    EXPECT_TRUE(Cpt().IsEmitting());
    Cpt().Stop();
    EXPECT_FALSE(Cpt().IsEmitting());
}

TEST_F(ParticleInScene, ALifeOfNotANumberNeverKeepsParticlesAlive)
{
    // Particles of a NaN life would never die: the tank would only grow.
    // Through the setter, and as read from a file, which no setter clamps.
    Start();
    for (bool bRead : {false, true})
    {
        SCOPED_TRACE(bRead);
        Cpt().Play();
        if (bRead)
        {
            Cpt().m_fLifeBias = std::nanf("");
            Cpt().ApplyToEmitter();
        }
        else
            Cpt().SetLifeBias(std::nanf(""));
        Cpt().EmitInstantAt(qCVec3(0.0f, 0.0f, 0.0f), m_oScene.GetTime());
        Frames(5);
        EXPECT_GT(Living(), 0u);
        Cpt().Stop();
        Frames(15);                         // past the life mean of 1 s
        EXPECT_EQ(Living(), 0u);
    }
}

// Play alone used to leave an idle emitter idle, so nothing appeared: while
// the point is active the component step keeps the emitter's update running.
TEST_F(ParticleInScene, PlayOnAnIdleEmitterEmitsAndTheTorchEmitsFromStart)
{
    Start();
    Frames(10);
    unsigned int const uTorch = Living();
    EXPECT_GT(uTorch, 5u);                  // 10 per second, lives of 1 s

    m_pGo->SetActiveEmission(false);
    Frames(15);
    EXPECT_EQ(Living(), 0u);                // died out, the emitter went idle
    EXPECT_FALSE(Cpt().GetEmitter()->IsUpdateRegistered());
    Cpt().m_bEmitsOnStart = false;
    m_pGo->Sc_Emit();
    Frames(5);
    EXPECT_GT(Living(), 2u);
    EXPECT_TRUE(m_pGo->GetActiveEmission() == false);

    // A property change applies, and the apply stops a component that does not emit on start.
    Cpt().SetColor(qCColor(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(Cpt().IsEmitting());
    Cpt().SetEmitsOnStart(true);
    EXPECT_TRUE(Cpt().IsEmitting());
}

TEST_F(ParticleInScene, EmitInstantLeavesTheComponentAsItWasAndAnEmptySettingDrawsNothing)
{
    Cpt().m_bEmitsOnStart = false;
    Register();
    qSTime t;
    t.m_fDelta = 0.5f;
    Cpt().EmitInstantAt(qCVec3(4.0f, 0.0f, 0.0f), t);
    EXPECT_FALSE(Cpt().IsEmitting());
    EXPECT_EQ(Living(), 5u);                // one frame of 0.5 s at 10 per second
    qCParticlesEmitterLegacy3dObject& e = *Cpt().GetEmitter();
    EXPECT_NEAR(e.GrabParticle(0).m_v3Pos.m_fX, 4.0f, 0.5f);
    // No renderer in the setting: the holder list's insertion draws nothing.
    qCTestPrimitiveHandler oHandler;
    qCParticlesEmitterLegacy3dObject::_InsertFromRenderCache(e, oHandler, *Cpt().GetHolderNode());
    EXPECT_TRUE(oHandler.m_vPrimitives.empty());
    Cpt().StopImmediate();
    EXPECT_EQ(Living(), 0u);
}

TEST_F(ParticleInScene, TheComponentStepRunsBetweenStartAndStop)
{
    Register();
    qCScheduler& rScheduler = m_oScene.GrabScheduler();
    EXPECT_EQ(rScheduler.FindSingleStepByPriorityAndId(0, 4062192u), nullptr);
    m_oScene.GameStart();
    EXPECT_NE(rScheduler.FindSingleStepByPriorityAndId(0, 4062192u), nullptr);
    m_oScene.GameStop();
    EXPECT_EQ(rScheduler.FindSingleStepByPriorityAndId(0, 4062192u), nullptr);
}
