// Test support (never in the program): a temporary resource tree with the
// archives "Models" and "Anims", the archive manager and the libraries
// started on it for the scope's life, and what the mesh components' tests
// show written into it through the system's own writers: a flat square
// geometry without skeleton, the skinned strip, animations of given keys.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Common/Render/qMesh.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qResourceCooking.h"
#include "Common/Render/qSkinnedStrip_testutil.h"
#include "Common/Resource/qResource_testutil.h"

class qCMeshTestTree
{
public:
    // Further archives, when a test needs a resource the code names by its archive.
    explicit qCMeshTestTree(std::vector<std::string> const& a_rvMoreArchives = {})
    {
        m_oTree.Add("EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        m_oTree.AddFolder("Models");
        m_oTree.AddFolder("Anims");
        for (std::string const& s : a_rvMoreArchives)
            m_oTree.AddFolder(s);
        g_oArchiveManager.Init(qCTStr<char>(m_oTree.Path().c_str()));
        qStartLibrariesOnTree(m_oTree);
    }
    ~qCMeshTestTree()
    {
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
    }
    qCMeshTestTree(qCMeshTestTree const&) = delete;
    qCMeshTestTree& operator=(qCMeshTestTree const&) = delete;

    // One mesh: the square of that half side on the plane y = 0, facing +y,
    // in the colour given to its vertices; cooked under "Models".
    bool WriteSquare(char const* a_szStream, float a_fHalf, qCColor const& a_cColor = qCColor(1.0f, 1.0f, 1.0f, 1.0f),
                     char const* a_szArchive = "Models")
    {
        qCGeometry oGeometry;
        qCTResourcePtr<qCMesh> pMesh = qCMesh::RequestDynamic(qCRscRequest(0u));
        pMesh->m_sName = "Square"_qs;
        pMesh->m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
        qSTriangleMesh& ro = *pMesh->m_pMeshBuffer->GrabSingle();
        ro.ClearContent();
        qCVec3 const av[4] = {qCVec3(-a_fHalf, 0.0f, -a_fHalf), qCVec3(-a_fHalf, 0.0f, a_fHalf),
                              qCVec3(a_fHalf, 0.0f, a_fHalf), qCVec3(a_fHalf, 0.0f, -a_fHalf)};
        unsigned int const auTris[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (auto const& t : auTris)
        {
            qSVertex* const pV = ro.AddTriangleAndVertices();
            for (unsigned int k = 0; k < 3; ++k)
            {
                pV[k].m_v3Position = av[t[k]];
                pV[k].m_v3Normal = qCVec3(0.0f, 1.0f, 0.0f);
                pV[k].m_cColor = a_cColor;
            }
        }
        pMesh->m_pMeshBuffer->RecomputeBBox();
        oGeometry._AddMesh(pMesh);
        return WriteCooked(a_szStream, oGeometry, a_szArchive);
    }
    // The skinned strip with its skeleton, cooked under "Models".
    bool WriteStrip(char const* a_szStream)
    {
        qCGeometry oGeometry;
        oGeometry.m_pSkeleton = qCSkeleton::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCSkeleton>::MetaClass(), false),
            qCRscRequest::Default);
        qCSkinnedStripFixture::BuildSkeleton(*oGeometry.m_pSkeleton);
        qCTResourcePtr<qCMesh> pMesh = qCMesh::RequestDynamic(qCRscRequest(0u));
        pMesh->m_sName = "Strip"_qs;
        pMesh->m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
        qCSkinnedStripFixture::BuildStrip(*pMesh->m_pMeshBuffer->GrabSingle());
        pMesh->m_pMeshBuffer->RecomputeBBox();
        pMesh->m_pMeshBuffer->m_fMaxDistanceBoneToVx = qCSkinnedStripFixture::Reach();
        oGeometry._AddMesh(pMesh);
        return WriteCooked(a_szStream, oGeometry);
    }
    // A geometry as the program reads it: cooked, under its entry's cooked
    // name in its archive (the entry listed first when missing).
    static bool WriteCooked(char const* a_szStream, qCGeometry& a_roGeometry, char const* a_szArchive = "Models")
    {
        qCTStr<char> const sStream(a_szStream), sArchive(a_szArchive);
        qCArchive* const pArchive = g_oArchiveManager.FindArchive(sArchive, false);
        if (!pArchive)
            return false;
        if (!pArchive->FindEntry(sStream))
            pArchive->AddEntry(qCTStr<char>(), sStream);
        qCResourceRef const oRef(sArchive, sStream, qCTRegisterClass<qCGeometry>::MetaClass(), false);
        qCArchiveEntry const* const pEntry = g_oArchiveManager.FindArchiveEntry(oRef);
        if (!pEntry)
            return false;
        qCResourceCookingInfo const oInfo(*oRef.m_pClass, *pEntry, qCResourceCookingInfo::c_sGenCookExtension,
                                          "_Cooking"_qs, nullptr, &qCCookingPlatform::PfmEditor);
        bool const bWritten = qIResource::_CreateCookingFolderIfNeeded(oInfo.m_sCookedFilePath) &&
                              qISerializable::SaveContentToFile(a_roGeometry, oInfo.m_sCookedFilePath.m_sz, true);
        a_roGeometry.Unload();
        return bWritten;
    }
    // An animation of 1 s with one track per list, its keys 0.5 s apart at those positions.
    bool WriteTracks(std::string const& a_sPath, std::vector<std::vector<qCVec3>> const& a_rvTracks)
    {
        qCAnimation o;
        for (size_t uTrack = 0; uTrack < a_rvTracks.size(); ++uTrack)
        {
            qCAnimationTrack* const p = o._AddTrack(qCTStr<char>(uTrack ? "Second" : "First"));
            for (size_t u = 0; u < a_rvTracks[uTrack].size(); ++u)
            {
                qCAnimKeyTr oKey;
                oKey.m_v3Translation = a_rvTracks[uTrack][u];
                p->AddEndKey(0.5f * float(u), oKey, false);
            }
        }
        o.m_fDuration = 1.0f;
        return !qCSkinnedStripFixture::Write(m_oTree, a_sPath, o).empty();
    }

    qCTestResourceTree m_oTree;
};
