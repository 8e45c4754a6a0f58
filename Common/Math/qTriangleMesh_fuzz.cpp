// Feeds any bytes to the text loader (inputs starting "//") or the binary
// loader as a file holding one mesh or one instance set; the load must answer,
// never crash or leak. A mesh that loads keeps every layer at its vertex count
// and every index below it, stays so through the edits a cooking tool makes
// (whatever layer classes its names carry), and what loaded saves to a file
// that loads and saves unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Math/qTriangleMeshSerialize_testutil.h"
#include "Common/Serialization/qObjectFile_seeds.h"

qIMPLEMENT_CLASS(qCMeshTestHolder);

namespace
{
void _CheckMesh(qSTriangleMesh const& a_roMesh)
{
    for (qIVertexLayer const* p : a_roMesh.m_vpVertexLayers)
        if (p->GetDataCount() != a_roMesh.GetNbVertices())
            std::abort();
    for (qSTriangle const& rT : a_roMesh.m_vTriangles)
        for (uint32_t u : rT.m_auIndices)
            if (u >= a_roMesh.GetNbVertices())
                std::abort();
}

// The edits that look layers up by name, on a copy of what loaded.
void _CheckEdits(qSTriangleMesh const& a_roMesh)
{
    qSTriangleMesh oMesh;
    oMesh.CopyFrom(a_roMesh, false);
    oMesh.WeldCoincident();
    oMesh.ComputeTangentBinormals();
    oMesh.GenerateNormals();
    oMesh.RemoveUnusedBones(false);
    oMesh.AddMesh(oMesh, qCMatrix4::Identity, false);
    _CheckMesh(oMesh);
    qCTVector<qSTriangleMesh*> vpParts;
    oMesh.SplitMaxBones(4, vpParts);
    for (qSTriangleMesh* pPart : vpParts)
    {
        _CheckMesh(*pPart);
        qSTriangleMesh::Destroy(pPart);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
    (void)s_bStarted;
    std::string const sFile(reinterpret_cast<char const*>(a_pData), a_sSize);
    bool const bText = a_sSize >= 2 && a_pData[0] == '/' && a_pData[1] == '/';
    for (bool bInstances : {false, true})
    {
        qCMeshTestHolder oHolder;
        oHolder.m_bInstances = bInstances;
        if (!qLoadMeshTestHolder(sFile, oHolder))
            continue;
        _CheckMesh(oHolder.m_oMesh);
        _CheckEdits(oHolder.m_oMesh);
        for (qSTriangleMesh const* p : oHolder.m_oInstances.m_vpMeshes)
        {
            _CheckMesh(*p);
            _CheckEdits(*p);
        }
        std::string const sAgain = bText ? SaveText(oHolder) : SaveBinary(oHolder);
        qCMeshTestHolder oReloaded;
        oReloaded.m_bInstances = bInstances;
        if (!qLoadMeshTestHolder(sAgain, oReloaded))
            std::abort();
        if ((bText ? SaveText(oReloaded) : SaveBinary(oReloaded)) != sAgain)
            std::abort();
    }
    return 0;
}
