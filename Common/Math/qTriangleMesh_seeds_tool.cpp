// Writes the seed corpus of the mesh format's fuzz target from meshes and
// instance sets our own savers wrote in every triangle, vertex and layer form,
// as text and binary object files, plus cut copies: run by
// scripts/object-file-seeds.sh; commit the folder.
//   qTriangleMesh_seeds <corpus folder>
#include <string>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Math/qTriangleMeshSerialize_testutil.h"
#include "Common/Serialization/qObjectFile_seeds.h"

qIMPLEMENT_CLASS(qCMeshTestHolder);

int main(int a_iArgc, char** a_aszArgv)
{
    if (a_iArgc != 2)
    {
        std::fprintf(stderr, "usage: qTriangleMesh_seeds <corpus folder>\n");
        return 2;
    }
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true);
    std::string const sFolder = a_aszArgv[1];
    for (unsigned int uTri = 0; uTri < 3; ++uTri)
        for (unsigned int uVtx = 0; uVtx < 3; ++uVtx)
        {
            qCMeshTestHolder oHolder;
            qFillSampleMesh(oHolder.m_oMesh, 6);
            oHolder.m_oMesh.m_uTriangleSerializationFormat = static_cast<uint8_t>(uTri);
            oHolder.m_oMesh.m_uVertexSerializationFormat = static_cast<uint8_t>(uVtx);
            for (qIVertexLayer* p : oHolder.m_oMesh.m_vpVertexLayers)
            {
                if (auto* p2 = dynamic_cast<qCVec2VertexLayer*>(p))
                    p2->m_uFormat = uVtx & 1;
                if (auto* p3 = dynamic_cast<qCVec3VertexLayer*>(p))
                    p3->m_uFormat = uVtx & 1;
                if (auto* pS = dynamic_cast<qCSkinningVertexLayer*>(p))
                    pS->m_uFormat = uTri & 1;
            }
            std::string const sName = "mesh-t" + std::to_string(uTri) + "-v" + std::to_string(uVtx);
            std::string const sText = SaveText(oHolder);
            std::string const sBinary = SaveBinary(oHolder);
            Write(sFolder, "text-" + sName, sText);
            Write(sFolder, "binary-" + sName, sBinary);
            // Cuts at a few points of the binary form.
            for (size_t u = 16; u < sBinary.size(); u += sBinary.size() / 7)
                Write(sFolder, "binary-" + sName + "-cut-" + std::to_string(u), sBinary.substr(0, u));
        }
    // A 3-vector layer whose format byte no reader knows: it holds the plain vector.
    {
        qCMeshTestHolder oHolder;
        qFillSampleMesh(oHolder.m_oMesh, 6);
        for (qIVertexLayer* p : oHolder.m_oMesh.m_vpVertexLayers)
            if (auto* p3 = dynamic_cast<qCVec3VertexLayer*>(p))
                p3->m_uFormat = 0x80;
        Write(sFolder, "text-vec3-layer-format-128", SaveText(oHolder));
        Write(sFolder, "binary-vec3-layer-format-128", SaveBinary(oHolder));
    }
    // Layer names on other classes than the engine gives them: the edits
    // that look them up by name must leave them alone.
    {
        qCMeshTestHolder oHolder;
        qFillSampleMesh(oHolder.m_oMesh, 6);
        qSTriangleMesh& roMesh = oHolder.m_oMesh;
        roMesh.m_vpVertexLayers[0]->m_sName = qIVertexLayer::c_sNameTangent;    // a 2-vector layer
        roMesh.m_vpVertexLayers[1]->m_sName = qIVertexLayer::c_sNameSkinning;   // a 3-vector layer
        roMesh.m_vpVertexLayers[2]->m_sName = qIVertexLayer::c_sNameBinormal;   // a 4-vector layer
        Write(sFolder, "text-layer-names-on-other-classes", SaveText(oHolder));
        Write(sFolder, "binary-layer-names-on-other-classes", SaveBinary(oHolder));
    }
    qCMeshTestHolder oInstances;
    oInstances.m_bInstances = true;
    qSTriangleMesh* const pMesh = oInstances.m_oInstances.AddNewMesh(qCMatrix4::Identity);
    qFillSampleMesh(*pMesh, 4);
    oInstances.m_oInstances.AddMesh(pMesh, qCMatrix4::Identity);
    Write(sFolder, "text-instances", SaveText(oInstances));
    std::string const sInstances = SaveBinary(oInstances);
    Write(sFolder, "binary-instances", sInstances);
    Write(sFolder, "binary-instances-index-7", ReplaceWord(sInstances, 2, 7, false));
    return 0;
}
