// Particle and trail tanks on OpenGL: the double-buffered record, the tanks'
// install, and the GLSL module's particle drawing. A draw renders the set the
// last build wrote, with the particle count of that build, so a skipped
// rebuild never reads past smaller buffers.
#include "Common/GlEngine/qGlTank.h"

#include <new>

#include "Common/GlEngine/qGlslRenderModule.h"
#include "Common/Render/qDrawPrimitive.h"
#include "Common/Render/qParticleTank.h"
#include "Common/Render/qRenderContext.h"
#include "Common/Render/qRenderSettings.h"

// Record ------------------------------------------------------------------------

qCGlTank::qSSet::qSSet()
{
    m_oVertices.m_uStride = sizeof(qCParticlesInterlacedVertex);
    m_oIndices16.m_uElementSize = 2;
    m_oIndices32.m_uElementSize = 4;
    // They only grow: a smaller tank reuses the larger store.
    m_oVertices.m_bReallocOnAnySizeChange = false;
    m_oIndices16.m_bReallocOnAnySizeChange = false;
    m_oIndices32.m_bReallocOnAnySizeChange = false;
}

qCGlTank* qCGlTank::Create()
{
    return new (qCBasicAllocator::Allocate(sizeof(qCGlTank), alignof(qCGlTank))) qCGlTank;
}

void qCGlTank::Destroy(qCGlTank* a_pRecord, bool a_bContextLost)
{
    if (!a_pRecord)
        return;
    if (a_bContextLost)
        a_pRecord->HardwareContextLost();
    else
        a_pRecord->FreeVRam();
    a_pRecord->~qCGlTank();
    qCBasicAllocator::Deallocate(a_pRecord, sizeof(qCGlTank), alignof(qCGlTank));
}

bool qCGlTank::SetTemporaryMode(bool a_bDynamic)
{
    if (a_bDynamic == m_bDynamic)
        return false;
    m_bDynamic = a_bDynamic;
    for (qSSet& r : m_aSets)
    {
        r.m_oVertices.SetTemporary(a_bDynamic);
        r.m_oIndices16.SetTemporary(a_bDynamic);
        r.m_oIndices32.SetTemporary(a_bDynamic);
    }
    return true;
}

void qCGlTank::HardwareContextLost()
{
    for (qSSet& r : m_aSets)
    {
        r.m_oVertices.HardwareContextLost();
        r.m_oIndices16.HardwareContextLost();
        r.m_oIndices32.HardwareContextLost();
    }
}

void qCGlTank::FreeVRam()
{
    for (qSSet& r : m_aSets)
    {
        r.m_oVertices.FreeVRam();
        r.m_oIndices16.FreeVRam();
        r.m_oIndices32.FreeVRam();
    }
}

// Install -----------------------------------------------------------------------------

namespace qGlTankInstall
{
bool Install(qIResource& a_roTank)
{
    qCGlTank::Destroy(static_cast<qCGlTank*>(a_roTank.m_pApi), a_roTank.m_bContextLost);
    a_roTank.m_pApi = qCGlTank::Create();
    return true;
}

bool Uninstall(qIResource& a_roTank)
{
    qCGlTank::Destroy(static_cast<qCGlTank*>(a_roTank.m_pApi), a_roTank.m_bContextLost);
    a_roTank.m_pApi = nullptr;
    return true;
}
} // namespace qGlTankInstall

bool qIGlRenderModule::InstallParticleTank(qCParticleTank& a_roTank) { return qGlTankInstall::Install(a_roTank); }
bool qIGlRenderModule::UninstallParticleTank(qCParticleTank& a_roTank) { return qGlTankInstall::Uninstall(a_roTank); }
bool qIGlRenderModule::InstallTrailTank(qCTrailTank& a_roTank) { return qGlTankInstall::Install(a_roTank); }
bool qIGlRenderModule::UninstallTrailTank(qCTrailTank& a_roTank) { return qGlTankInstall::Uninstall(a_roTank); }

// Drawing -------------------------------------------------------------------------------

namespace qGlTankDraw
{
// The index buffer of a build: its memory copy sized to 6n, uploaded only
// when that size changed or the buffer has no GL store (new, lost with the
// context or dropped by a change of usage).
template <typename TIndex>
TIndex* PrepareIndices(qCTGlVxBuffer<TIndex>& a_roBuffer, unsigned int a_uIndices, bool& a_rbUpload)
{
    a_rbUpload = a_roBuffer.m_uCount != a_uIndices || !a_roBuffer.m_pData || !a_roBuffer.HasName();
    return a_roBuffer.AllocRam(a_uIndices);
}
} // namespace qGlTankDraw

void qCGlslRenderModule::DrawParticles(qCDrawPrimitiveEx const& a_roPrimitive, qCRenderContext const* a_pContext)
{
    qCParticleRenderData const* const pData = static_cast<qCParticleRenderData const*>(a_roPrimitive.m_pParticleData);
    qCParticleTank* const pTank = pData ? pData->m_pTank : nullptr;
    qCGlTank* const pRecord = pTank ? static_cast<qCGlTank*>(pTank->m_pApi) : nullptr;
    if (!pRecord)
        return;
    unsigned int const uParticles = pTank->m_uLivingCount;
    if (!uParticles)
        return;

    // The camera in the particles' space: the view's inverse, brought into the
    // primitive's space when it has a world matrix.
    qCMatrix4 const oView = a_pContext ? a_pContext->m_oInvView : qCMatrix4();
    qCMatrix4 oBuild = oView;
    bool bInvertible = true;
    if (a_roPrimitive.m_pWorldMatrix && !(*a_roPrimitive.m_pWorldMatrix == qCMatrix4::Identity))
    {
        qCMatrix4 oInverse;
        bInvertible = oInverse.TryInvert(*a_roPrimitive.m_pWorldMatrix);
        if (bInvertible)
            oBuild.Mul(oInverse, oView);
    }

    bool bRebuild;
    if (!pTank->IsCached())
    {
        pRecord->SetTemporaryMode(true);
        bRebuild = true;
    }
    else
        bRebuild = pRecord->SetTemporaryMode(false);
    // A world that cannot be inverted gives no camera: the previous buffers are
    // drawn, and the tank's change counter is left for the next build to see.
    bRebuild = bInvertible && (bRebuild || !qCRenderSettings::Get().m_bReuseParticleBuffers ||
                               ParticleBufferNeedRebuild(a_roPrimitive, oBuild));
    if (bRebuild)
    {
        pRecord->BeginWrite();
        qCGlTank::qSSet& rSet = pRecord->m_aSets[pRecord->m_uWriteSet];
        qCParticlesInterlacedVertex* const pVertices = rSet.m_oVertices.AllocRam(uParticles * 4);
        unsigned int const uIndices = uParticles * 6;
        bool const bShort = uParticles * 4 <= 65534u;
        bool bUpload = false;
        void* pIndices;
        if (bShort)
        {
            pIndices = qGlTankDraw::PrepareIndices(rSet.m_oIndices16, uIndices, bUpload);
            rSet.m_oIndices32.FreeVRam();
        }
        else
        {
            pIndices = qGlTankDraw::PrepareIndices(rSet.m_oIndices32, uIndices, bUpload);
            rSet.m_oIndices16.FreeVRam();
        }
        unsigned int const uIndexSize = bShort ? 2u : 4u;
        rSet.m_uBuiltCount =
            _RebuildParticleBuffer(a_roPrimitive, pVertices, pIndices, uIndexSize, oBuild, true);
        rSet.m_oVertices.FillVRamStatic(pVertices, uParticles * 4 * sizeof(qCParticlesInterlacedVertex));
        if (bUpload)
        {
            if (bShort)
                rSet.m_oIndices16.FillVRamStatic(pIndices, uIndices * uIndexSize);
            else
                rSet.m_oIndices32.FillVRamStatic(pIndices, uIndices * uIndexSize);
        }
        pRecord->EndWrite();
    }

    if (!m_uCurrentProgram || !m_pCurrentInfo)
        return;
    qCGlTank::qSSet& rSet = pRecord->m_aSets[pRecord->m_uWriteSet];
    qCGlVxBuffer& roIndices = rSet.m_oIndices16.HasName() ? static_cast<qCGlVxBuffer&>(rSet.m_oIndices16)
                                                          : static_cast<qCGlVxBuffer&>(rSet.m_oIndices32);
    // Nothing built yet (or only by a refused build): nothing to draw.
    if (!rSet.m_uBuiltCount || !rSet.m_oVertices.HasName() || !roIndices.HasName())
        return;

    GLuint uVao = 0;
    g_oGl.GenVertexArrays(1, &uVao);
    g_oGl.BindVertexArray(uVao);
    pRecord->BeginRender();
    rSet.m_oVertices.Bind();
    struct
    {
        unsigned int m_uSlot;               // in c_aszGlslAttribNames
        GLint m_iFloats;
        unsigned int m_uOffset;
    } const aAttributes[4] = {{0, 3, 40}, {1, 3, 16}, {6, 4, 0}, {2, 2, 28}};   // position, normal, inColor, inUVs
    for (auto const& r : aAttributes)
    {
        int const iLocation = m_pCurrentInfo->m_aiAttribLocations[r.m_uSlot];
        if (iLocation < 0)
            continue;
        g_oGl.VertexAttribPointer(GLuint(iLocation), r.m_iFloats, GL_FLOAT, GL_FALSE,
                                  GLsizei(sizeof(qCParticlesInterlacedVertex)),
                                  reinterpret_cast<void const*>(static_cast<uintptr_t>(r.m_uOffset)));
        g_oGl.EnableVertexAttribArray(GLuint(iLocation));
    }
    roIndices.Bind();
    g_oGl.DrawElements(GL_TRIANGLES, GLsizei(rSet.m_uBuiltCount * 6),
                       roIndices.m_uElementSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT, nullptr);
    g_oGl.BindBuffer(GL_ARRAY_BUFFER, 0);
    g_oGl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    for (auto const& r : aAttributes)
        if (m_pCurrentInfo->m_aiAttribLocations[r.m_uSlot] >= 0)
            g_oGl.DisableVertexAttribArray(GLuint(m_pCurrentInfo->m_aiAttribLocations[r.m_uSlot]));
    g_oGl.BindVertexArray(0);
    g_oGl.DeleteVertexArrays(1, &uVao);
    rSet.m_oVertices.m_bBound = false;
    roIndices.m_bBound = false;
    pRecord->EndRender();
}
