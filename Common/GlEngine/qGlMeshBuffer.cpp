// Mesh buffers on OpenGL: the record, the attribute table, the upload of a
// mesh buffer (checked so that no index or layer reads past the vertices),
// and the GLSL module's mesh drawing with instancing and skinning.
#include "Common/GlEngine/qGlMeshBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Common/GlEngine/qGlslRenderModule.h"
#include "Common/Render/qAnimMapping.h"
#include "Common/Render/qDrawPrimitive.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qRenderContext.h"
#include "Common/Render/qSkeleton.h"

// Record ------------------------------------------------------------------------

qCGlMeshBuffer::qCGlMeshBuffer()
{
    // Strides come from the structs themselves: 80 bytes for a base vertex and 32 for a skin
    // vertex. The index buffers get an element size instead, 2 or 4 bytes, since they feed no
    // vertex attribute.
    m_oBase.m_uStride = sizeof(VertexBase);
    m_oSkin.m_uStride = sizeof(VertexSkin);
    m_oIndices16.m_uElementSize = 2;
    m_oIndices32.m_uElementSize = 4;
    m_oExtra.m_uStride = sizeof(qCVec4);
}

// Builds the record by placement new in engine memory, so a plain delete must not be used on it:
// Destroy hands the block back with the same size and alignment.
qCGlMeshBuffer* qCGlMeshBuffer::Create()
{
    return new (qCBasicAllocator::Allocate(sizeof(qCGlMeshBuffer), alignof(qCGlMeshBuffer))) qCGlMeshBuffer;
}

void qCGlMeshBuffer::Destroy(qCGlMeshBuffer* a_pRecord)
{
    // A null record is accepted and does nothing.
    if (!a_pRecord)
        return;
    // The destructor has to run before the memory goes back, because it still reads the vertex
    // array map to delete the GL names.
    a_pRecord->~qCGlMeshBuffer();
    qCBasicAllocator::Deallocate(a_pRecord, sizeof(qCGlMeshBuffer), alignof(qCGlMeshBuffer));
}

qCGlMeshBuffer::~qCGlMeshBuffer()
{
    // Issues GL deletes for the arrays still in the map, so the context must be current here.
    // After HardwareContextLost the map is empty and no GL call is made.
    DeleteVertexArrays();
}

void qCGlMeshBuffer::DeleteVertexArrays()
{
    // Clearing the map afterwards makes a second call harmless and forces the next draw with each
    // program to set its attributes up again.
    for (auto const& rPair : m_vVertexArrays)
    {
        GLuint const uName = rPair.m_Value;
        g_oGl.DeleteVertexArrays(1, &uName);
    }
    m_vVertexArrays.Clear();
}

// Frees the five buffers only. The vertex arrays stay in the map until DeleteVertexArrays or the
// destructor, which UninstallMeshBuffer runs right after this.
void qCGlMeshBuffer::FreeVRam()
{
    m_oBase.FreeVRam();
    m_oSkin.FreeVRam();
    m_oIndices16.FreeVRam();
    m_oIndices32.FreeVRam();
    m_oExtra.FreeVRam();
}

void qCGlMeshBuffer::HardwareContextLost()
{
    m_oBase.HardwareContextLost();
    m_oSkin.HardwareContextLost();
    m_oIndices16.HardwareContextLost();
    m_oIndices32.HardwareContextLost();
    m_oExtra.HardwareContextLost();
    // The vertex arrays went with the context: a later delete would hit the
    // new context's objects.
    m_vVertexArrays.Clear();
}

bool qCGlMeshBuffer::GetOrCreateVaoAndBind(unsigned int a_uProgram, bool a_bInstanced)
{
    // Packs program and instancing into one key: program 7 gives 14 plain and 15 instanced. The
    // product is taken in 64 bits, so a large program name cannot wrap onto another key.
    unsigned long long const uKey = static_cast<unsigned long long>(a_uProgram) * 2u + (a_bInstanced ? 1u : 0u);
    if (unsigned int const* pName = m_vVertexArrays.FindByKey(uKey))
    {
        g_oGl.BindVertexArray(*pName);
        return true;
    }
    // The new array is bound but empty when false comes back. The caller must record the index
    // buffer and the attributes before drawing, since the next call with this key returns true and
    // skips that work.
    GLuint uName = 0;
    g_oGl.GenVertexArrays(1, &uName);
    m_vVertexArrays.Add(uKey) = uName;
    g_oGl.BindVertexArray(uName);
    return false;
}

// Attribute table ---------------------------------------------------------------------

qSGlBindParam const* qSGlBindParam::GetAllStaticParams()
{
    // The row number is also the index into the program's attribute locations, so rows cannot be
    // reordered alone. Offsets follow the structs: in VertexBase the binormal is at 24, the
    // tangent at 36, the colour at 48 and the UV pairs at 64 and 72; in VertexSkin the indices
    // start at 16, after four weights.
    static qSGlBindParam const s_aParams[c_uStaticCount] = {
        {"position", Base, 0, 0, 3},      {"normal", Base, 0, 12, 3},     {"inUVs", Base, 0, 64, 2},
        {"inUV2s", Base, 0, 72, 2},       {"inTangent", Base, 1, 36, 3},  {"inBinormal", Base, 1, 24, 3},
        {"inColor", Base, 2, 48, 4},      {"inSkinWeights", Skin, 4, 0, 4}, {"inSkinIndices", Skin, 4, 16, 4},
        {"inBlind0", Extra, 0, 0, 4}};
    return s_aParams;
}

unsigned int qSGlBindParam::ComputeBufferFlags(qCMaterial const* a_pMaterial, qCDrawPrimitive const& a_roPrimitive)
{
    // The flags add up as bits: a material with vertex colours on a primitive with a skeleton
    // gives 1 + 2 + 4 = 7. Without a material the colour bit stays off.
    unsigned int uFlags = 1;
    if (a_pMaterial && a_pMaterial->m_bUsesVertexColor)
        uFlags |= 2;
    if (a_roPrimitive.m_pSkeleton)
        uFlags |= 4;
    return uFlags;
}

// Upload ----------------------------------------------------------------------------------

namespace
{
// The layer's elements when the mesh has one of that name, null when not;
// false when it exists with another element size or another length.
bool _qGlMeshLayer(qSTriangleMesh const& a_roMesh, char const* a_szName, unsigned int a_uElementSize,
                   void const*& a_rpData)
{
    // Set to null first, so a missing layer returns true with null and the caller can fall back to
    // a default value.
    a_rpData = nullptr;
    qIVertexLayer const* const pLayer = a_roMesh.FindVeryexLayer(a_szName);
    if (!pLayer)
        return true;
    // Only the element size in bytes and the count are compared. For 3 vertices, a UV layer of 2
    // elements is refused, and so is one whose elements are larger than a qCVec2.
    if (pLayer->GetDataElementSize() != a_uElementSize || pLayer->GetDataCount() != a_roMesh.m_vVertices.GetLength())
        return false;
    a_rpData = pLayer->GetDataBuffer();
    return true;
}
} // namespace

bool qIGlRenderModule::InstallMeshBuffer(qCMeshBuffer& a_roBuffer)
{
    // A missing mesh, or one without vertices or triangles, is treated as a request to uninstall,
    // so a mesh that was emptied does not keep its old buffers.
    qSTriangleMesh const* const pMesh = a_roBuffer.m_oInstances.GetSingle();
    unsigned int const uVertices = pMesh ? pMesh->m_vVertices.GetLength() : 0;
    unsigned int const uTriangles = pMesh ? pMesh->m_vTriangles.GetLength() : 0;
    if (!uVertices || !uTriangles)
        return UninstallMeshBuffer(a_roBuffer);

    qCGlMeshBuffer* pRecord = static_cast<qCGlMeshBuffer*>(a_roBuffer.m_pApi);
    // Starts with every layer the buffer carries and narrows to the changed ones only when a
    // record exists and both counts match the locked ones. With another count the old contents
    // cannot be reused, so all layers are sent.
    unsigned int uParts = a_roBuffer.m_uLayerMask;
    if (pRecord && uVertices == a_roBuffer.m_uLockedVertexCount && uTriangles == a_roBuffer.m_uLockedTriangleCount)
        uParts &= a_roBuffer.m_uChangeFlags;
    if (a_roBuffer.m_uSkipUpload)
        return true;

    // Everything read is checked before anything is sent: an index past the
    // vertices or a layer of another length would make the device read past
    // the buffers.
    for (qSTriangle const& rTriangle : pMesh->m_vTriangles)
        for (uint32_t uIndex : rTriangle.m_auIndices)
            if (uIndex >= uVertices)
                return false;
    void const *pBinormals = nullptr, *pTangents = nullptr, *pUv1 = nullptr, *pUv2 = nullptr, *pBlind = nullptr,
               *pSkinning = nullptr;
    // All layers are looked up before the record is made or touched, so a refused mesh leaves the
    // API slot and the buffers installed earlier as they were.
    if (!_qGlMeshLayer(*pMesh, qIVertexLayer::c_sNameBinormal, sizeof(qCVec3), pBinormals) ||
        !_qGlMeshLayer(*pMesh, qIVertexLayer::c_sNameTangent, sizeof(qCVec3), pTangents) ||
        !_qGlMeshLayer(*pMesh, qIVertexLayer::c_sNameUV1, sizeof(qCVec2), pUv1) ||
        !_qGlMeshLayer(*pMesh, qIVertexLayer::c_sNameUV2, sizeof(qCVec2), pUv2) ||
        !_qGlMeshLayer(*pMesh, qIVertexLayer::c_sNameBlind0, sizeof(qCVec4), pBlind) ||
        !_qGlMeshLayer(*pMesh, qIVertexLayer::c_sNameSkinning, sizeof(qSSkinningWeights), pSkinning))
        return false;
    // Skin data is sent only when the skinning layer is due and the mesh names bones. A skinning
    // layer without bone names is checked for size but not uploaded.
    bool const bSkinning = (uParts & qCMeshBuffer::c_uLayerSkinning) && pMesh->m_vsBoneNames.GetLength() > 0;
    if (bSkinning)
    {
        if (!pSkinning)
            return false;
        unsigned int const uBones = pMesh->m_vsBoneNames.GetLength();
        qSSkinningWeights const* const pWeights = static_cast<qSSkinningWeights const*>(pSkinning);
        // All four indices of a vertex are checked, whatever their weights, because the upload
        // copies all four. With one bone, only index 0 passes.
        for (unsigned int u = 0; u < uVertices; ++u)
            for (uint8_t uBone : pWeights[u].m_auIndices)
                if (uBone >= uBones)
                    return false;
    }

    if (!pRecord)
    {
        pRecord = qCGlMeshBuffer::Create();
        a_roBuffer.m_pApi = pRecord;
    }
    // Same vertex count and no changed layer means the device already has this mesh, so the
    // vertices are not packed and sent again.
    if (uVertices == pRecord->m_oBase.m_uCount && !uParts)
        return true;
    // A buffer's store is made again only with another size (or after it was
    // freed): its name and size tell whether the vertex arrays still hold it.
    qCGlVxBuffer const* const apBuffers[5] = {&pRecord->m_oBase, &pRecord->m_oSkin, &pRecord->m_oIndices16,
                                              &pRecord->m_oIndices32, &pRecord->m_oExtra};
    // Name and allocated size of each buffer as they stand before the upload. This must be taken
    // before the first fill, or the comparison at the end would find no difference.
    unsigned int auBefore[5][2];
    for (unsigned int u = 0; u < 5; ++u)
    {
        auBefore[u][0] = apBuffers[u]->m_uName;
        auBefore[u][1] = apBuffers[u]->m_uAllocatedSize;
    }

    // One scratch area for the vertices, then the 16-bit indices: every byte
    // is written before it is sent, so nothing is constructed in it first.
    size_t const uIndexBytes = size_t(uTriangles) * 3u * (uVertices < 65535 ? 2u : 4u);
    // The area must hold the larger of the two uses. Three vertices and one triangle need max(240,
    // 6) = 240 bytes; a mesh with few vertices and many triangles is sized by its indices. The
    // products are taken in size_t so they do not wrap at 32 bits.
    size_t const uScratchBytes = std::max(size_t(uVertices) * sizeof(VertexBase), uIndexBytes);
    void* const pScratch = qCBasicAllocator::Allocate(uScratchBytes, alignof(VertexBase));
    VertexBase* const pBase = static_cast<VertexBase*>(pScratch);
    qCVec3 const* const pv3Binormals = static_cast<qCVec3 const*>(pBinormals);
    qCVec3 const* const pv3Tangents = static_cast<qCVec3 const*>(pTangents);
    qCVec2 const* const pv2Uv1 = static_cast<qCVec2 const*>(pUv1);
    qCVec2 const* const pv2Uv2 = static_cast<qCVec2 const*>(pUv2);
    for (unsigned int u = 0; u < uVertices; ++u)
    {
        // Fields without a layer get defaults: zero for binormal, tangent and second UV, and the
        // source vertex's own texture coordinate for the first UV. No byte of the scratch vertex
        // is left unwritten.
        qSVertex const& rSource = pMesh->m_vVertices[u];
        VertexBase& r = pBase[u];
        r.m_v3Position = rSource.m_v3Position;
        r.m_v3Normal = rSource.m_v3Normal;
        r.m_cColor = rSource.m_cColor;
        r.m_v3Binormal = pv3Binormals ? pv3Binormals[u] : qCVec3();
        r.m_v3Tangent = pv3Tangents ? pv3Tangents[u] : qCVec3();
        r.m_v2Uv1 = pv2Uv1 ? pv2Uv1[u] : rSource.m_v2TexCoord;
        r.m_v2Uv2 = pv2Uv2 ? pv2Uv2[u] : qCVec2();
    }
    // The whole vertex buffer is sent whichever layer changed, since the layers are interleaved
    // and share each 80-byte vertex.
    pRecord->m_oBase.FillVRamRaw(pBase, uVertices * sizeof(VertexBase));
    pRecord->m_oBase.m_uCount = uVertices;

    // This layer has no test of its own bit here: it is sent along whenever any part is due and
    // the mesh has it.
    if (uParts && pBlind)
    {
        qCVec4* const pExtra = pRecord->m_oExtra.AllocRam(uVertices);
        std::memcpy(static_cast<void*>(pExtra), pBlind, uVertices * sizeof(qCVec4));
        pRecord->m_oExtra.FillVRamRaw(pExtra, uVertices * sizeof(qCVec4));
        pRecord->m_oExtra.FreeRam();
    }
    if (bSkinning)
    {
        qSSkinningWeights const* const pWeights = static_cast<qSSkinningWeights const*>(pSkinning);
        VertexSkin* const pSkin = pRecord->m_oSkin.AllocRam(uVertices);
        for (unsigned int u = 0; u < uVertices; ++u)
            for (unsigned int i = 0; i < 4; ++i)
            {
                pSkin[u].m_afWeights[i] = pWeights[u].m_afWeights[i];
                // Indices become floats because the draw binds every row of the attribute table as
                // float data; the vertex shader turns them back into integers.
                pSkin[u].m_afIndices[i] = static_cast<float>(pWeights[u].m_auIndices[i]);
            }
        pRecord->m_oSkin.FillVRamRaw(pSkin, uVertices * sizeof(VertexSkin));
        pRecord->m_oSkin.FreeRam();
    }
    if (uParts & qCMeshBuffer::c_uLayerIndices)
    {
        unsigned int const uIndices = uTriangles * 3;
        if (uVertices < 65535)
        {
            // The scratch area is reused now that the vertices are sent. Index u is corner u % 3
            // of triangle u / 3, so index 4 is corner 1 of triangle 1.
            unsigned short* const p = static_cast<unsigned short*>(pScratch);
            for (unsigned int u = 0; u < uIndices; ++u)
                p[u] = static_cast<unsigned short>(pMesh->m_vTriangles[u / 3].m_auIndices[u % 3]);
            // The other width must go, because GetIndexSize asks for the 16-bit buffer first. If a
            // mesh grew from 65534 to 65535 vertices and kept its short buffer, draws would go on
            // using the old indices.
            pRecord->m_oIndices32.FreeVRam();
            pRecord->m_oIndices16.FillVRamRaw(p, uIndices * 2);
        }
        else
        {
            pRecord->m_oIndices16.FreeVRam();
            // Sent straight from the triangle array, which works only while qSTriangle is exactly
            // three 32-bit indices with no other data.
            pRecord->m_oIndices32.FillVRamRaw(pMesh->m_vTriangles.GetData(), uIndices * 4);
        }
        // Set only along with the indices, so the count the draw uses matches what the index
        // buffer holds.
        pRecord->m_uTriangleCount = uTriangles;
    }
    qCBasicAllocator::Deallocate(pScratch, uScratchBytes, alignof(VertexBase));
    for (unsigned int u = 0; u < 5; ++u)
        if (apBuffers[u]->m_uName != auBefore[u][0] || apBuffers[u]->m_uAllocatedSize != auBefore[u][1])
        {
            // One changed buffer is enough to drop all arrays, since any of them may refer to it.
            // The next draw finds no array and records the attributes from the new buffers.
            pRecord->DeleteVertexArrays();
            break;
        }
    return true;
}

bool qIGlRenderModule::UninstallMeshBuffer(qCMeshBuffer& a_roBuffer)
{
    qCGlMeshBuffer* const pRecord = static_cast<qCGlMeshBuffer*>(a_roBuffer.m_pApi);
    if (!pRecord)
        return true;
    // After a lost context the names are only forgotten. That also empties the vertex array map,
    // so the destructor run by Destroy makes no GL call. Otherwise the buffers are freed first and
    // the destructor deletes the arrays.
    if (a_roBuffer.m_bContextLost)
        pRecord->HardwareContextLost();
    else
        pRecord->FreeVRam();
    qCGlMeshBuffer::Destroy(pRecord);
    // With the slot null, another uninstall returns at once and a later install makes a new
    // record.
    a_roBuffer.m_pApi = nullptr;
    return true;
}

// Drawing -------------------------------------------------------------------------------

void qCGlslRenderModule::DrawPrimitive(qCDrawPrimitiveEx const& a_roPrimitive, qCRenderContext* a_pContext,
                                       qCRenderEffect* a_pEffect)
{
    // The base class runs first. A primitive with both mesh and particle data is then drawn as a
    // mesh only.
    qIGlRenderModule::DrawPrimitive(a_roPrimitive, a_pContext, a_pEffect);
    if (a_roPrimitive.m_pMeshData)
        DrawMesh(a_roPrimitive, a_pContext);
    else if (a_roPrimitive.m_pParticleData)
        DrawParticles(a_roPrimitive, a_pContext);
}

void qCGlslRenderModule::DrawMesh(qCDrawPrimitiveEx const& a_roPrimitive, qCRenderContext const* a_pContext)
{
    qCMeshBuffer const& roBuffer = *a_roPrimitive.m_pMeshData;
    qCGlMeshBuffer* const pRecord = static_cast<qCGlMeshBuffer*>(roBuffer.m_pApi);
    // Zero instances, or no context, means a plain draw; a count of 1 already takes the instanced
    // path. Larger counts are cut to the limit, which also bounds the writes into the instance
    // arrays below.
    unsigned int uInstances = a_pContext ? a_pContext->m_uInstanceCount : 0;
    if (uInstances > c_uMaxInstances)
        uInstances = c_uMaxInstances;
    unsigned int const uIndexSize = pRecord ? pRecord->GetIndexSize() : 0;
    if (!pRecord || !pRecord->m_uTriangleCount || !uIndexSize || !m_uCurrentProgram || !m_pCurrentInfo)
    {
        // Without an installed index buffer or a current program the mesh is drawn from its own
        // triangles instead, if the buffer has a mesh.
        if (qSTriangleMesh const* pMesh = roBuffer.m_oInstances.GetSingle())
            InternalDrawTriangleMesh(*pMesh, 1.0f, nullptr, a_roPrimitive.m_pSkeleton, a_roPrimitive.m_pWorldMatrix,
                                     &roBuffer, nullptr);
        return;
    }
    qCGlVxBuffer& roIndices = uIndexSize == 2 ? pRecord->m_oIndices16 : pRecord->m_oIndices32;
    bool const bInstanced = uInstances > 0;
    if (!pRecord->GetOrCreateVaoAndBind(m_uCurrentProgram, bInstanced))
    {
        // Bound while the new vertex array is bound, so the array remembers this index buffer.
        // Later draws with the same key get it back without binding it.
        roIndices.Bind();
        unsigned int const uFlags = qSGlBindParam::ComputeBufferFlags(a_roPrimitive.m_pMaterial, a_roPrimitive);
        qSGlBindParam const* const pParams = qSGlBindParam::GetAllStaticParams();
        for (unsigned int u = 0; u < qSGlBindParam::c_uStaticCount; ++u)
        {
            qSGlBindParam const& r = pParams[u];
            qCGlVxBuffer& roSource = r.m_eBuffer == qSGlBindParam::Base   ? static_cast<qCGlVxBuffer&>(pRecord->m_oBase)
                                     : r.m_eBuffer == qSGlBindParam::Skin ? static_cast<qCGlVxBuffer&>(pRecord->m_oSkin)
                                                                          : static_cast<qCGlVxBuffer&>(pRecord->m_oExtra);
            // All required bits must be present: inColor needs 2, so with flags 1 or 5 it is left
            // out. A buffer without a GL name, such as the skin buffer of a rigid mesh, is skipped
            // too.
            if ((r.m_uRequiredFlags & uFlags) != r.m_uRequiredFlags || !roSource.HasName())
                continue;
            // The source must be the bound array buffer when the pointer is set, because GL stores
            // that binding with the attribute.
            roSource.Bind();
            int const iLocation = m_pCurrentInfo->m_aiAttribLocations[u];
            if (iLocation < 0)
                continue;
            roSource.SetParamId(iLocation);
            roSource.BindAndAttribFloatPointer(r.m_iFloatCount, r.m_uOffset);
        }
    }
    if (bInstanced)
    {
        // Room is taken for the limit rather than the count, so after the cut above the loop
        // cannot write past the end.
        qCMatrix4* const pMatrices = m_oInstanceMatrices.AllocRam(c_uMaxInstances);
        qCColor* const pColors = m_oInstanceColors.AllocRam(c_uMaxInstances);
        for (unsigned int u = 0; u < uInstances; ++u)
        {
            // Either array may be null: the instances then get a default matrix or a default
            // colour.
            pMatrices[u] = a_pContext->m_pInstanceWorldMatrices ? a_pContext->m_pInstanceWorldMatrices[u] : qCMatrix4();
            pColors[u] = a_pContext->m_pInstanceColors ? a_pContext->m_pInstanceColors[u] : qCColor();
        }
        struct
        {
            qCGlVxBuffer& m_roBuffer;
            void const* m_pData;
            unsigned int m_uElementBytes;
            int m_iLocation;
        } const aInstanced[2] = {
            {m_oInstanceMatrices, pMatrices, sizeof(qCMatrix4), m_pCurrentInfo->m_aiAttribLocations[10]},
            {m_oInstanceColors, pColors, sizeof(qCColor), m_pCurrentInfo->m_aiAttribLocations[11]},
        };
        for (auto const& r : aInstanced)
        {
            if (r.m_iLocation < 0 || !r.m_roBuffer.HasName())
                continue;
            // Done at every draw, unlike the static attributes, because the instance data changes
            // between draws and these attributes are turned off again afterwards.
            r.m_roBuffer.Bind();
            r.m_roBuffer.SetParamId(r.m_iLocation);
            r.m_roBuffer.FillVRamInstanced(r.m_pData, uInstances * r.m_uElementBytes);
            r.m_roBuffer.BindAndAttribPointer();
        }
    }
    // Must come before the draw call, with the program still current, since the matrices are set
    // as uniforms of the current program.
    if (pRecord->HasSkinningBuffers())
        _ApplyBoneMatrices(a_roPrimitive);
    GLenum const eType = uIndexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    GLsizei const iCount = static_cast<GLsizei>(pRecord->m_uTriangleCount * 3);
    if (bInstanced)
        g_oGl.DrawElementsInstanced(GL_TRIANGLES, iCount, eType, nullptr, static_cast<GLsizei>(uInstances));
    else
        g_oGl.DrawElements(GL_TRIANGLES, iCount, eType, nullptr);
    // The instance attributes are turned off inside the vertex array: the
    // core profile has no attributes to change without one bound.
    if (bInstanced)
    {
        m_oInstanceMatrices.UnbindBuffer();
        m_oInstanceColors.UnbindBuffer();
    }
    // The vertex array is released first. Unbinding the index buffer while it was still bound
    // would remove the index buffer from the array, and the next draw with this key would have
    // none.
    g_oGl.BindVertexArray(0);
    g_oGl.BindBuffer(GL_ARRAY_BUFFER, 0);
    g_oGl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void qCGlslRenderModule::_ApplyBoneMatrices(qCDrawPrimitiveEx const& a_roPrimitive)
{
    qCSkeleton const* const pSkeleton = a_roPrimitive.m_pSkeleton;
    qCMeshToSkeletonMapping const* const pMap = a_roPrimitive.m_pBonePalette;
    qCMatrix4 const* const pPose = a_roPrimitive.m_pBoneMatrices;
    // Without skeleton, map, pose or bones nothing is sent, and the program keeps the matrices it
    // was last given.
    if (!pSkeleton || !pMap || !pPose || !pSkeleton->GetBoneCount())
        return;
    unsigned int const uBones = pSkeleton->GetBoneCount();
    unsigned int uCount = pMap->m_vuMeshToSkeleton.GetLength();
    // The programs hold 48 matrices: a larger map keeps its first 48 bones
    // rather than writing past the array.
    if (uCount > c_uMaxBones)
        uCount = c_uMaxBones;
    for (unsigned int u = 0; u < uCount; ++u)
    {
        // Entry u of the map belongs to mesh bone u, the number stored in the vertices, and gives
        // the skeleton bone that moves it.
        unsigned int const uBone = pMap->m_vuMeshToSkeleton[u];
        // Unbound names, and bones the pose does not have, leave the matrix as it was.
        if (uBone >= uBones)
            continue;
        // The inverse bind pose first, then the pose.
        m_aBoneMatrices[u].MulAligned16(pPose[uBone], pSkeleton->GetInvBindPose(uBone));
    }
    // Looked up at each draw because the current program can differ. The matrices go untransposed:
    // they keep their translation in row 3, which is where GL expects the fourth column. Skipped
    // entries are sent as well.
    int const iLocation = g_oGl.GetUniformLocation(m_uCurrentProgram, "boneMatrix");
    if (iLocation >= 0 && uCount)
        g_oGl.UniformMatrix4fv(iLocation, static_cast<GLsizei>(uCount), GL_FALSE, &m_aBoneMatrices[0].m_af[0][0]);
}
