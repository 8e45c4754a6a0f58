// The service test objects: the listener set once at start from the initial
// transform, the localization test's stored form at minors 0 and 1, and the
// reader test reading another object's float.
#include "Common/Game/qServiceTestGo.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Common/Audio/qAudio_testutil.h"
#include "Common/Engine/qGameCall_testutil.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
class ServiceTestListenerModule : public qCRecordingAudioModule
{
public:
    ServiceTestListenerModule() : m_ppSlot(qCTSingleton<qIAudioModule>::_GrabPointer()), m_pPrevious(*m_ppSlot) { *m_ppSlot = this; }
    ~ServiceTestListenerModule() override { *m_ppSlot = m_pPrevious; }
    void Set3dListenner(qCVec3 const& a_vPosition, qCVec3 const& a_vForward, qCVec3 const& a_vUp,
                        qCVec3 const& a_vVelocity) override
    {
        m_vListeners.push_back({a_vPosition, a_vForward, a_vUp, a_vVelocity});
    }
    qIAudioModule** m_ppSlot;
    qIAudioModule* m_pPrevious;
    std::vector<std::array<qCVec3, 4>> m_vListeners;
};

void ServiceTestNear(qCVec3 const& a_v, float a_fX, float a_fY, float a_fZ, char const* a_szWhat)
{
    EXPECT_NEAR(a_v.m_fX, a_fX, 1e-5f) << a_szWhat;
    EXPECT_NEAR(a_v.m_fY, a_fY, 1e-5f) << a_szWhat;
    EXPECT_NEAR(a_v.m_fZ, a_fZ, 1e-5f) << a_szWhat;
}
} // namespace

TEST(qCAudioListenerTestGo, SetsTheListenerOnceAtStartFromTheInitialTransform)
{
    ServiceTestListenerModule oModule;
    qCAudioListenerTestGo oTest;
    oTest.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    qCQuaternion q;
    q.SetRotationFromTo(qCVec3(0.0f, 0.0f, 1.0f), qCVec3(1.0f, 0.0f, 0.0f), qCVec3(0.0f, 1.0f, 0.0f));
    oTest.SetInitialRot(q);
    oTest.OnGameRegister();
    EXPECT_TRUE(oModule.m_vListeners.empty());
    oTest.GameStart();
    oTest.SetCurPos(qCVec3(9.0f, 9.0f, 9.0f));
    oTest.GameStop();
    oTest.OnGameUnregister();
    ASSERT_EQ(oModule.m_vListeners.size(), 1u);
    ServiceTestNear(oModule.m_vListeners[0][0], 1.0f, 2.0f, 3.0f, "position");
    ServiceTestNear(oModule.m_vListeners[0][1], 1.0f, 0.0f, 0.0f, "forward: the rotation's Z axis");
    ServiceTestNear(oModule.m_vListeners[0][2], 0.0f, 1.0f, 0.0f, "up");
    ServiceTestNear(oModule.m_vListeners[0][3], 0.0f, 0.0f, 0.0f, "velocity");
}

TEST(qCLocalTestGo, MinorZeroDropsItsBoolAndKeepsTheSentence)
{
    qCLocalTestGo oSource;
    oSource.m_oSentence.Set("Texts"_qs, "Menu.txt"_qs, "TITLE"_qs);
    EXPECT_EQ(oSource.GetMetaClass()->GetSuperClass(), qCTRegisterClass<qCGameObject>::ms_pMetaClass);
    std::string const sText = qTestSaveText(oSource);
    std::vector<unsigned char> const vBinary = qTestSaveBinary(oSource);
    for (int iBinary = 0; iBinary < 2; ++iBinary)
    {
        qCLocalTestGo oLoaded;
        ASSERT_TRUE(iBinary ? qTestLoadBinary(vBinary, oLoaded) : qTestLoadText(sText, oLoaded));
        EXPECT_STREQ(oLoaded.m_oSentence.GetId().m_sz, "TITLE");
    }
    std::string sMinor0 = qTestReplace(sText, "qCLocalTestGo[85395921](1.1)", "qCLocalTestGo[85395921](1.0)");
    sMinor0 = sMinor0.substr(0, sMinor0.rfind('}')) + "b|=1\n}\n";
    qCLocalTestGo oMinor0;
    ASSERT_TRUE(qTestLoadText(sMinor0, oMinor0)) << sMinor0;
    EXPECT_STREQ(oMinor0.m_oSentence.GetId().m_sz, "TITLE");
}

TEST(qCGoReaderTestGo, ReadsAFloatOfAnotherObject)
{
    qCGameCallTestGo oTarget("ReadTarget");
    oTarget.m_fValue = 4.5f;
    qCGameCallTestGo oHolder("ReadHolder");
    qCGoReaderTestGo oTest;
    oTest.m_oReader.Initialize(oHolder, *qTGetMetaType<float>());
    oTest.m_oReader.m_oTarget.SetTargetName("level:ReadTarget"_qs);
    oTest.m_oReader.m_uMemberId = 920704;           // Sc_GetFloat
    std::string const sText = qTestSaveText(oTest);
    qCGoReaderTestGo oLoaded;
    ASSERT_TRUE(qTestLoadText(sText, oLoaded));
    oLoaded.m_oReader.Initialize(oHolder, *qTGetMetaType<float>());
    EXPECT_EQ(oLoaded.m_oReader.GetValueType(), qTGetMetaType<float>());
    oLoaded.m_oReader.Resolve();
    qCVariant oValue;
    ASSERT_TRUE(oLoaded.m_oReader.TryRead(oValue));
    EXPECT_EQ(oValue.GetValue<float>(), 4.5f);
    oLoaded.m_oReader.Unresolve();
    oTest.m_oReader.Unresolve();
}
