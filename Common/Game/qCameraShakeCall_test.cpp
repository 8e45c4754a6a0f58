// The camera shake call on a game scene with its camera context: the noise
// joins the context's root modifier once, shakes the game's camera from the
// next frame and leaves at once when the call leaves the scene or dies; its
// stored form by minor and its reflection.
#include "Common/Game/qCameraShakeCall.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Common/Game/qCameraGo_testutil.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// A shake that knows its signal without being one of its calls: destroyed,
// it goes without the signal unregistering it first.
class qCShakeOutsideItsSignal : public qCCameraShakeCall
{
public:
    explicit qCShakeOutsideItsSignal(qCGameCallSignal& a_roSignal) { m_pSignal = &a_roSignal; }
};

// A world whose camera holds still, with a signal owner carrying one shake.
struct ShakeFixture : ::testing::Test
{
    ShakeFixture()
        : m_roOwner(m_oWorld.Add<qCCameraTestTarget>("Owner")), m_oSignal(m_roOwner),
          m_roShake(*static_cast<qCCameraShakeCall*>(m_oSignal.CreateCall(*qCTRegisterClass<qCCameraShakeCall>::ms_pMetaClass)))
    {
        m_oWorld.Start();
        m_oWorld.GameCamera().SetPos(qCVec3(0.0f, 2.0f, 10.0f));
        m_oWorld.GameCamera().SetLookAt(qCVec3::Null, true);
        m_oSignal.OnGameRegister(m_oWorld.m_oScene);
        m_oSignal.OnPostGameRegister();
    }
    ~ShakeFixture() override
    {
        if (m_oSignal.IsRegistered())
            m_oSignal.OnGameUnregister();
    }
    qCCameraModifier& Root() { return m_oWorld.m_pContext->GrabRootModifier(); }
    unsigned int Entries() const
    {
        qCCameraModifier const& r = m_oWorld.m_pContext->GrabRootModifier();
        unsigned int n = 0;
        for (unsigned int u = 0; u < r.m_vChildren.GetLength(); ++u)
            n += r.m_vChildren[u] == &m_roShake.GetNoiseModifier();
        return n;
    }
    void Shake(float a_f)
    {
        qCNoiseCameraModifier& r = m_roShake.GrabNoiseModifier();
        r.m_vPosAmplitude = r.m_vRotAmplitude = qCVec3(a_f, a_f, a_f);
        r.m_vPosFrequency = r.m_vRotFrequency = qCVec3(3.0f, 5.0f, 7.0f);
    }

    qCCameraTestWorld m_oWorld;
    qCCameraTestTarget& m_roOwner;
    qCGameCallSignal m_oSignal;
    qCCameraShakeCall& m_roShake;
};
} // namespace

TEST_F(ShakeFixture, ACallAddsTheNoiseOnceAndItShakesFromTheNextFrame)
{
    ASSERT_EQ(m_roShake.GetCameraContext(), m_oWorld.m_pContext);
    EXPECT_EQ(Entries(), 0u);
    Shake(0.5f);
    qCVec3 const vStill = m_oWorld.GameCamera().m_vPos;
    m_oWorld.Frame(0.3f);
    CameraTestExpectNear(m_oWorld.GameCamera().m_vPos, vStill, "idle", 0.0f);
    m_roShake.Call();
    m_roShake.Call();
    EXPECT_EQ(Entries(), 1u) << "a second call adds nothing";
    m_oWorld.Frame(0.3f);
    EXPECT_GT((m_oWorld.GameCamera().m_vPos - vStill).GetNorm(), 1e-3f) << "shaking";
    for (int i = 0; i < 5; ++i)
        m_oWorld.Frame(0.3f);
    EXPECT_EQ(Entries(), 1u) << "the tree never drops it by itself";
}

TEST_F(ShakeFixture, AllZeroParametersLeaveTheCameraUnchanged)
{
    qCCamera const oBefore = m_oWorld.GameCamera();
    m_roShake.Call();
    ASSERT_EQ(Entries(), 1u);
    for (int i = 0; i < 4; ++i)
        m_oWorld.Frame(0.25f);
    CameraTestExpectNear(m_oWorld.GameCamera().m_vPos, oBefore.m_vPos, "position", 0.0f);
    CameraTestExpectNear(m_oWorld.GameCamera().m_vTarget, oBefore.m_vTarget, "look-at", 1e-5f);
}

TEST_F(ShakeFixture, UnregisteringOrDestroyingStopsTheShakeAtOnce)
{
    Shake(0.5f);
    m_roShake.Call();
    m_oSignal.OnGameUnregister();
    EXPECT_EQ(Entries(), 0u);
    EXPECT_EQ(m_roShake.GetCameraContext(), nullptr);
    m_roShake.Call();
    EXPECT_EQ(Entries(), 0u) << "an unregistered call does nothing";

    m_oSignal.OnGameRegister(m_oWorld.m_oScene);
    m_oSignal.OnPostGameRegister();
    m_roShake.Call();
    ASSERT_EQ(Entries(), 1u);
    // Destroyed through its signal while registered: nothing in the tree
    // points at it afterwards (the sanitizer sees a frame reading a freed modifier).
    qCCameraModifier const* const pNoise = &m_roShake.GetNoiseModifier();
    m_oSignal.DestroyCall(0);
    EXPECT_FALSE(Root().HasModifier(*pNoise));
    m_oWorld.Frame(0.25f);

    // Destroyed on its own while registered and shaking: its destructor takes it out.
    auto* const pLoose = new qCShakeOutsideItsSignal(m_oSignal);
    pLoose->OnGameRegister();
    ASSERT_EQ(pLoose->GetCameraContext(), m_oWorld.m_pContext);
    pLoose->Call();
    ASSERT_EQ(Root().m_vChildren.GetLength(), 1u);
    delete pLoose;
    EXPECT_EQ(Root().m_vChildren.GetLength(), 0u);
    m_oWorld.Frame(0.25f);
}

TEST(CameraShake, AScenelessOrContextlessCallDoesNothing)
{
    qCCameraTestWorld oWorld;
    oWorld.m_oScene.DestroySceneContext(*oWorld.m_pContext);
    oWorld.m_pContext = nullptr;
    qCCameraTestTarget& roOwner = oWorld.Add<qCCameraTestTarget>("Owner");
    qCGameCallSignal oSignal(roOwner);
    qCCameraShakeCall& r =
        *static_cast<qCCameraShakeCall*>(oSignal.CreateCall(*qCTRegisterClass<qCCameraShakeCall>::ms_pMetaClass));
    r.Call();
    oWorld.Start();
    oSignal.OnGameRegister(oWorld.m_oScene);
    EXPECT_EQ(r.GetCameraContext(), nullptr);
    r.Call();
    oWorld.Frame(0.1f);
    oSignal.OnGameUnregister();
}

TEST(CameraShake, StoredFormsByMinorAndReflection)
{
    qCCameraShakeCall o;
    o.m_fShakeReserved = 4.0f;
    o.GrabNoiseModifier().m_vPosAmplitude = qCVec3(1.0f, 2.0f, 3.0f);
    o.GrabNoiseModifier().m_vPosFrequency = qCVec3(4.0f, 5.0f, 6.0f);
    o.GrabNoiseModifier().m_vRotAmplitude = qCVec3(7.0f, 8.0f, 9.0f);
    o.GrabNoiseModifier().m_vRotFrequency = qCVec3(10.0f, 11.0f, 12.0f);
    std::string const sText = qTestSaveText(o);
    qCCameraShakeCall oText;
    ASSERT_TRUE(qTestLoadText(sText, oText));
    EXPECT_EQ(qTestSaveText(oText), sText);
    EXPECT_EQ(oText.m_fShakeReserved, 4.0f);
    EXPECT_EQ(oText.GetNoiseModifier().m_vRotFrequency, qCVec3(10.0f, 11.0f, 12.0f));
    std::vector<unsigned char> const vBinary = qTestSaveBinary(o);
    qCCameraShakeCall oBinary;
    ASSERT_TRUE(qTestLoadBinary(vBinary, oBinary));
    EXPECT_EQ(qTestSaveText(oBinary), sText);
    for (size_t u = 8; u < vBinary.size(); u += 3)
    {
        qCCameraShakeCall oCut;
        EXPECT_FALSE(qTestLoadBinary(std::vector<unsigned char>(vBinary.begin(), vBinary.begin() + u), oCut)) << u;
    }
    // Minors 0 and 1 store one more float after the reserved one, dropped.
    size_t const uReserved = sText.find("f|=4\n");
    ASSERT_NE(uReserved, std::string::npos) << sText;
    for (unsigned int m : {0u, 1u})
    {
        std::string s = sText;
        s.insert(uReserved + 5, "f|=99\n");
        s = qTestReplace(s, "[131451729](1.2)", "[131451729](1." + std::to_string(m) + ")");
        qCCameraShakeCall oOld;
        ASSERT_TRUE(qTestLoadText(s, oOld)) << m << "\n" << s;
        EXPECT_EQ(oOld.m_fShakeReserved, 4.0f) << m;
        EXPECT_EQ(oOld.GetNoiseModifier().m_vPosAmplitude, qCVec3(1.0f, 2.0f, 3.0f)) << m;
        EXPECT_EQ(oOld.GetNoiseModifier().m_vRotFrequency, qCVec3(10.0f, 11.0f, 12.0f)) << m;
    }
    qCMetaClass const* const p =
        static_cast<qCMetaClass const*>(qCMetaClassLister::GrabInstance().TryFindMetaClass(131451729));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->GetName().m_sz, "Camera shake");
    EXPECT_EQ(qGetClassInfo(*p), qSClassInfo(1, 2));
    qCCameraShakeCall const oFresh;
    qCNoiseCameraModifier const& r = oFresh.GetNoiseModifier();
    EXPECT_TRUE(r.m_bActive);
    EXPECT_EQ(r.m_fWeight, 1.0f);
    EXPECT_EQ(r.m_eMode, qECameraTransitionMode::None);
    EXPECT_EQ(r.m_vPosAmplitude, qCVec3::Null);
}

// The game's scene destroys its camera context when the game lets it go,
// while its levels may still be registered: neither the scene's schedule nor
// the shake leaving afterwards may reach into the dead context.
TEST_F(ShakeFixture, AContextDestroyedFirstIsNeitherSteppedNorTouchedWhenTheCallLeaves)
{
    Shake(0.5f);
    m_roShake.Call();
    ASSERT_EQ(Entries(), 1u);
    m_oWorld.m_oScene.DestroySceneContext(*m_oWorld.m_pContext);
    m_oWorld.m_pContext = nullptr;
    EXPECT_EQ(m_oWorld.m_oScene.GrabScheduler().FindSingleStepByPriorityAndId(qCCameraSceneContext::c_iStepPriority, 56892339),
              nullptr);
    m_oWorld.Frame(0.1f);
    m_oSignal.OnGameUnregister();
    EXPECT_EQ(m_roShake.GetCameraContext(), nullptr);
}
