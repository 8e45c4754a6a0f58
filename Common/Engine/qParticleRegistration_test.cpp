// The particle classes as reflection knows them: ids, super classes,
// versions, and which of them may be copied.
#include <gtest/gtest.h>

#include "Common/Engine/qI3dBillboardParticleRenderer.h"
#include "Common/Engine/qParticleEmitterShapes.h"
#include "Common/Engine/qParticlesEmitter3dObject.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qParticlesMerger.h"
#include "Common/Render/qRenderTarget.h"
#include "Common/Render/qTexture.h"

namespace
{
// Tanks, materials and render targets released by the tests' objects (every
// suite of this program) wait in their libraries; they go before the
// program's exit, where the allocator's lock is already gone.
class qCParticleTankFlushAtEnd : public testing::Environment
{
public:
    void TearDown() override
    {
        g_oParticleTankLibrary.FlushPendingResources();
        g_oMaterialLibrary.FlushPendingResources();
        g_oTextureLibrary.FlushPendingResources();
        g_oRenderTargetLibrary.FlushPendingResources();
    }
};
testing::Environment* const s_pParticleTankFlushAtEnd = testing::AddGlobalTestEnvironment(new qCParticleTankFlushAtEnd);
} // namespace

TEST(qParticleRegistration, Table)
{
    struct qSCase
    {
        qIMetaClass* m_pClass;
        unsigned int m_uId;
        qIMetaClass* m_pSuper;
        unsigned int m_uMinor;              // 0xFFFFFFFF: not checked
        bool m_bCopyable;
    };
    qSCase const aCases[] = {
        {qCTRegisterClass<qCParticleTank>::MetaClass(), 5826, qCTRegisterClass<qIResource>::MetaClass(), 1, false},
        {qCTRegisterClass<qCPartHolder3dObject>::MetaClass(), 7864456, qCTRegisterClass<qI3dObject>::MetaClass(), 0xFFFFFFFF, false},
        {qCTRegisterClass<qCParticlesEmitter3dObject>::MetaClass(), 94473903, qCTRegisterClass<qCPartHolder3dObject>::MetaClass(), 0xFFFFFFFF, false},
        {qCTRegisterClass<qC3dParticleEffectSetting>::MetaClass(), 81621757, qCTRegisterClass<qIRsSettings>::MetaClass(), 4, false},
        {qCTRegisterClass<qC3dParticleEffect>::MetaClass(), 81621784, qCTRegisterClass<qIRsRuntime>::MetaClass(), 0xFFFFFFFF, true},
        {qCTRegisterClass<qCParticleEmittersSettings>::MetaClass(), 79479851, qCTRegisterClass<qIRsSettingsGroup>::MetaClass(), 0xFFFFFFFF, false},
        {qCTRegisterClass<qCParticleModifiersSettings>::MetaClass(), 79443520, qCTRegisterClass<qIRsSettingsGroup>::MetaClass(), 0xFFFFFFFF, false},
        {qCTRegisterClass<qCParticleRenderersSettings>::MetaClass(), 79644586, qCTRegisterClass<qIRsSettingsGroup>::MetaClass(), 0xFFFFFFFF, false},
        {qCTRegisterClass<qI3dParticleEmitterSetting>::MetaClass(), 79480026, qCTRegisterClass<qIRsSettings>::MetaClass(), 10, false},
        {qCTRegisterClass<qI3dParticleEmitter>::MetaClass(), 79480131, qCTRegisterClass<qIRsRuntime>::MetaClass(), 0xFFFFFFFF, false},
        {qCTRegisterClass<qI3dParticleEffectorSetting>::MetaClass(), 79442090, qCTRegisterClass<qIRsSettings>::MetaClass(), 0xFFFFFFFF, false},
        {qCTRegisterClass<qI3dParticleEffector>::MetaClass(), 1941972, qCTRegisterClass<qIRsRuntime>::MetaClass(), 0xFFFFFFFF, false},
        {qCTRegisterClass<qI3dParticleRendererSetting>::MetaClass(), 79644801, qCTRegisterClass<qIRsSettings>::MetaClass(), 0, false},
        {qCTRegisterClass<qI3dParticleRenderer>::MetaClass(), 79644799, qCTRegisterClass<qIRsRuntime>::MetaClass(), 0, false},
        {qCTRegisterClass<qC3dParticleEmitterPointSettings>::MetaClass(), 79481082, qCTRegisterClass<qI3dParticleEmitterSetting>::MetaClass(), 4, false},
        {qCTRegisterClass<qC3dParticleEmitterPoint>::MetaClass(), 79481044, qCTRegisterClass<qI3dParticleEmitter>::MetaClass(), 0xFFFFFFFF, true},
        {qCTRegisterClass<qC3dParticleEmitterBoxSettings>::MetaClass(), 114617859, qCTRegisterClass<qI3dParticleEmitterSetting>::MetaClass(), 0, false},
        {qCTRegisterClass<qC3dParticleEmitterBox>::MetaClass(), 114617852, qCTRegisterClass<qI3dParticleEmitter>::MetaClass(), 0xFFFFFFFF, true},
        {qCTRegisterClass<qC3dParticleEmitterCylinderSettings>::MetaClass(), 190544151, qCTRegisterClass<qI3dParticleEmitterSetting>::MetaClass(), 0, false},
        {qCTRegisterClass<qC3dParticleEmitterCylinder>::MetaClass(), 190544154, qCTRegisterClass<qI3dParticleEmitter>::MetaClass(), 0xFFFFFFFF, true},
        {qCTRegisterClass<qC3dParticleEmitterSphereSettings>::MetaClass(), 79622928, qCTRegisterClass<qI3dParticleEmitterSetting>::MetaClass(), 1, false},
        {qCTRegisterClass<qC3dParticleEmitterSphere>::MetaClass(), 79622919, qCTRegisterClass<qI3dParticleEmitter>::MetaClass(), 0xFFFFFFFF, true},
        {qCTRegisterClass<qI3dBillboardParticleRendererSettings>::MetaClass(), 79647733, qCTRegisterClass<qI3dParticleRendererSetting>::MetaClass(), 1, false},
        {qCTRegisterClass<qI3dBillboardParticleRenderer>::MetaClass(), 79647663, qCTRegisterClass<qI3dParticleRenderer>::MetaClass(), 0xFFFFFFFF, true},
    };
    for (qSCase const& r : aCases)
    {
        ASSERT_NE(r.m_pClass, nullptr);
        SCOPED_TRACE(r.m_uId);
        EXPECT_EQ(r.m_pClass->GetId(), r.m_uId);
        EXPECT_EQ(r.m_pClass->GetSuperClass(), r.m_pSuper);
        if (r.m_uMinor != 0xFFFFFFFF)
        {
            EXPECT_EQ(qSClassInfo(r.m_pClass->GetVersion()).m_uMinor, r.m_uMinor);
        }
        EXPECT_EQ(static_cast<qCMetaClass*>(r.m_pClass)->m_pfCopyConstruct != nullptr, r.m_bCopyable);
    }
}
