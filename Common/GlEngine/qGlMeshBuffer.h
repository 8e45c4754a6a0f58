// The GL side of a mesh buffer: interleaved vertices, skinning data, 16-bit
// or 32-bit indices and one vertex array per program and instancing; the
// fixed table of vertex attributes the draw binds. Hangs on the buffer's API
// slot; the upload is the GL render module's. Main thread, current context.
#pragma once

#include <cstddef>

#include "Common/Containers/qSortedVector.h"
#include "Common/GlEngine/qGlVxBuffer.h"
#include "Common/Kernel/qColor.h"
#include "Common/Math/qVec2.h"
#include "Common/Math/qVec3.h"
#include "Common/Math/qVec4.h"

class qCDrawPrimitive;
class qCMaterial;

// The interleaved vertex the device reads.
struct VertexBase
{
    qCVec3 m_v3Position;
    qCVec3 m_v3Normal;
    qCVec3 m_v3Binormal;
    qCVec3 m_v3Tangent;
    qCColor m_cColor;
    qCVec2 m_v2Uv1;
    qCVec2 m_v2Uv2;
};
static_assert(sizeof(VertexBase) == 80 && offsetof(VertexBase, m_cColor) == 48 && offsetof(VertexBase, m_v2Uv2) == 72);

// Four weights, then the four bone indices as floats.
struct VertexSkin
{
    float m_afWeights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_afIndices[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};
static_assert(sizeof(VertexSkin) == 32);

class qCGlMeshBuffer
{
public:
    static qCGlMeshBuffer* Create();        // engine allocator
    static void Destroy(qCGlMeshBuffer* a_pRecord);
    ~qCGlMeshBuffer();                      // deletes every vertex array

    bool HasSkinningBuffers() const { return m_oSkin.HasName(); }
    void FreeVRam();
    void HardwareContextLost();             // forgets every GL name, vertex arrays included
    // Binds the vertex array of that program and instancing: true when it
    // existed, false when new (the caller records the attribute set-up).
    bool GetOrCreateVaoAndBind(unsigned int a_uProgram, bool a_bInstanced);
    // Deletes every vertex array: they keep the buffers they were set up
    // with, so a buffer made again (or freed) needs them set up afresh.
    void DeleteVertexArrays();
    // Index size in bytes (2 or 4) of the installed indices, 0 before.
    unsigned int GetIndexSize() const { return m_oIndices16.HasName() ? 2u : m_oIndices32.HasName() ? 4u : 0u; }

    qCTGlVxBuffer<VertexBase> m_oBase;
    qCTGlVxBuffer<VertexSkin> m_oSkin;
    qCGlVxBuffer m_oIndices16{false, GL_ELEMENT_ARRAY_BUFFER};
    qCGlVxBuffer m_oIndices32{false, GL_ELEMENT_ARRAY_BUFFER};
    qCTGlVxBuffer<qCVec4> m_oExtra;
    qCTIndexVector<unsigned long long, unsigned int> m_vVertexArrays;   // program x 2 + instanced -> name
    unsigned int m_uTriangleCount = 0;      // of the last index upload

private:
    qCGlMeshBuffer();
};

// One static vertex attribute: the buffer it reads, the buffer flags it
// needs (1 always, 2 vertex colours, 4 skeleton), its offset and float count.
struct qSGlBindParam
{
    enum EBuffer : unsigned int { Base = 0, Skin = 1, Extra = 2 };

    char const* m_szName;
    EBuffer m_eBuffer;
    unsigned int m_uRequiredFlags;
    unsigned int m_uOffset;
    int m_iFloatCount;

    static qSGlBindParam const* GetAllStaticParams();   // 10, in the order of the programs' locations
    static constexpr unsigned int c_uStaticCount = 10;
    static unsigned int ComputeBufferFlags(qCMaterial const* a_pMaterial, qCDrawPrimitive const& a_roPrimitive);
};
