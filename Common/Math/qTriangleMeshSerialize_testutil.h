// What the mesh format tests, fuzz target and seed writer share: a persistent
// holder of one mesh (or of an instance set, or of a hand-written stream), a
// load from file bytes, and a sample mesh with every layer class. Each
// program registers the holder once with qIMPLEMENT_CLASS(qCMeshTestHolder).
#pragma once

#include "Common/Math/qTriangleMesh.h"
#include "Common/Serialization/qObjectFile_fuzz.h"

#include <functional>
#include <string>

class qCMeshTestHolder : public qISerializable
{
    qDECLARE_CLASS(qCMeshTestHolder, qISerializable, 910950)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override
    {
        if (m_fWrite)
            return m_fWrite(a_roSerializer);
        bool bInstances = m_bInstances;
        return a_roSerializer.Serialize(bInstances, "") && bInstances == m_bInstances
            && (m_bInstances ? m_oInstances.Serialize(a_roSerializer) : m_oMesh.Serialize(a_roSerializer));
    }

    bool m_bInstances = false;
    qSTriangleMesh m_oMesh;
    qCTriangleMeshInstances m_oInstances;
    std::function<bool(qISerializer&)> m_fWrite;   // a hand-written stream instead
};

// Text files start with "//"; anything else goes to the binary loader.
inline bool qLoadMeshTestHolder(std::string const& a_sFile, qCMeshTestHolder& a_roHolder)
{
    return LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(a_sFile.data()), a_sFile.size(), a_roHolder);
}

// a_uVertices vertices on a bumpy grid, a fan of triangles over them, three
// bones, and one layer of each class; the skinning records mix the three forms.
inline void qFillSampleMesh(qSTriangleMesh& a_roMesh, unsigned int a_uVertices)
{
    a_roMesh.ClearContent();
    a_roMesh.m_vsBoneNames.Clear();
    a_roMesh.SetVertexCount(a_uVertices);
    for (unsigned int v = 0; v < a_uVertices; ++v)
    {
        qSVertex& r = a_roMesh.m_vVertices[v];
        float const f = static_cast<float>(v);
        r.m_v3Position = qCVec3(f * 0.5f - 3.0f, 0.25f * static_cast<float>(v % 7), -f / 3.0f);
        r.m_v3Normal = qCVec3(0.6f, (v & 1) ? 0.8f : -0.8f, 0.0f);
        r.m_v2TexCoord = qCVec2(f / static_cast<float>(a_uVertices), 1.0f - 0.01f * static_cast<float>(v % 100));
        r.m_cColor = qCColor(0.5f, static_cast<float>(v % 4) / 4.0f, 1.0f, 0.2f);
    }
    for (unsigned int v = 1; v + 1 < a_uVertices; ++v)
        a_roMesh.m_vTriangles.Add().Set(0, v, v + 1);
    for (char const* sz : {"root", "spine", "head"})
        a_roMesh.m_vsBoneNames.Add() = sz;
    qCVec2VertexLayer* const pUV = a_roMesh.AddVertexLayerT<qCVec2VertexLayer>(qIVertexLayer::c_sNameUV2);
    qCVec3VertexLayer* const pTangent = a_roMesh.AddVertexLayerT<qCVec3VertexLayer>(qIVertexLayer::c_sNameTangent);
    qCVec4VertexLayer* const pBlind = a_roMesh.AddVertexLayerT<qCVec4VertexLayer>(qIVertexLayer::c_sNameBlind0);
    qCSkinningVertexLayer* const pSkin = a_roMesh.AddVertexLayerT<qCSkinningVertexLayer>(qIVertexLayer::c_sNameSkinning);
    for (unsigned int v = 0; v < a_uVertices; ++v)
    {
        float const f = static_cast<float>(v);
        pUV->m_vtData[v] = qCVec2(f * 0.125f, -f);
        pTangent->m_vtData[v] = qCVec3(1.0f, f * 0.01f, -2.0f);
        pBlind->m_vtData[v] = qCVec4(f, 2.0f, 3.0f, 4.0f);
        qSSkinningWeights& r = pSkin->m_vtData[v];
        if (v % 3 == 0)
            r.SetRigid0();
        else if (v % 3 == 1)
            r.SetRigidX(2);
        else
        {
            r.m_auIndices[0] = 1;
            r.m_auIndices[1] = 2;
            r.m_afWeights[0] = 0.75f;
            r.m_afWeights[1] = 0.25f;
        }
    }
}
