// The GL side of a particle or trail tank: two sets of vertex and index
// buffers written in turn, so that a rebuild never writes the set the GPU may
// still be reading. Hangs on the tank's API slot. Main thread, current context.
#pragma once

#include "Common/GlEngine/qGlVxBuffer.h"
#include "Common/Render/qParticleVertex.h"

class qCGlTank
{
public:
    struct qSSet
    {
        qSSet();
        qCTGlVxBuffer<qCParticlesInterlacedVertex> m_oVertices{true};
        qCTGlVxBuffer<unsigned short> m_oIndices16{true, GL_ELEMENT_ARRAY_BUFFER};
        qCTGlVxBuffer<unsigned int> m_oIndices32{true, GL_ELEMENT_ARRAY_BUFFER};
        unsigned int m_uBuiltCount = 0;     // particles written by the last build of this set
    };

    static qCGlTank* Create();              // engine allocator
    // Frees the GL buffers unless the context that held them is gone.
    static void Destroy(qCGlTank* a_pRecord, bool a_bContextLost);

    // False when unchanged; otherwise the six buffers change usage (their GL
    // buffers are made again at the next fill).
    bool SetTemporaryMode(bool a_bDynamic);
    void BeginWrite() { m_bWriting = true; m_uWriteSet = 1u - m_uWriteSet; }
    void EndWrite() { m_bWriting = false; }
    void BeginRender() { m_bRendering = true; m_uRenderSet = m_uWriteSet; }
    void EndRender() { m_bRendering = false; }
    void HardwareContextLost();             // the six buffers forget their GL names
    void FreeVRam();

    qSSet m_aSets[2];
    bool m_bDynamic = true;
    unsigned int m_uRenderSet = 0;
    unsigned int m_uWriteSet = 0;
    bool m_bRendering = false;
    bool m_bWriting = false;

private:
    qCGlTank() = default;
};
