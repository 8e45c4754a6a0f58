// Test support (never in the program): the "skinned strip" rig, written
// through the system's writers into a temporary resource tree. A skeleton
// Root (origin) -> Mid (0, 1, 0) -> Tip (0, 1, 0 from Mid, nothing weighted
// to it) and a 2 m strip of 8 segments, 0.2 m wide, weighted to Root below
// y 1, to Mid above and half to each at the joint, go into one geometry
// file; animations are given as keys per bone (a bone not given stays at its
// bind pose) and written as ".qanm" object files. Bend and Sway are the two
// animations the image test plays.
#pragma once

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Common/Math/qTriangleMesh.h"
#include "Common/Math/qVertexLayer.h"
#include "Common/Render/qAnimation.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Resource/qResource_testutil.h"
#include "Common/Serialization/qSerializable.h"

class qCSkinnedStripFixture
{
public:
    static constexpr unsigned int c_uSegments = 8;
    static constexpr float c_fHalfWidth = 0.1f;
    static constexpr float c_fLength = 2.0f;

    struct qSKey
    {
        float fTime;
        qCAnimKeyTr oKey;
    };
    typedef std::map<std::string, std::vector<qSKey>> tKeysPerBone;

    static char const* BoneName(unsigned int a_uBone) { return a_uBone == 0 ? "Root" : (a_uBone == 1 ? "Mid" : "Tip"); }
    static qCVec3 BindTranslation(unsigned int a_uBone) { return a_uBone == 0 ? qCVec3(0, 0, 0) : qCVec3(0, 1, 0); }

    // A key turning by the angle (degrees) about z, at the translation.
    static qCAnimKeyTr ZTurn(float a_fDegrees, qCVec3 const& a_vTranslation)
    {
        float const fHalf = a_fDegrees * 3.14159265f / 360.0f;
        qCAnimKeyTr o;
        o.m_qRotation = qCQuaternion(0.0f, 0.0f, std::sin(fHalf), std::cos(fHalf));
        o.m_v3Translation = a_vTranslation;
        return o;
    }
    // Mid turns from 0 to 90 degrees about z over 1 s.
    static tKeysPerBone Bend()
    {
        return {{"Mid", {{0.0f, ZTurn(0.0f, BindTranslation(1))}, {1.0f, ZTurn(90.0f, BindTranslation(1))}}}};
    }
    // Root turns from 0 to -30 degrees about z over 1 s.
    static tKeysPerBone Sway()
    {
        return {{"Root", {{0.0f, ZTurn(0.0f, BindTranslation(0))}, {1.0f, ZTurn(-30.0f, BindTranslation(0))}}}};
    }

    static void BuildSkeleton(qCSkeleton& a_ro)
    {
        for (unsigned int u = 0; u < 3; ++u)
        {
            qCBone* const p = a_ro._AddBone(qCTStr<char>(BoneName(u)));
            p->m_sSkinName = qCTString<char>(BoneName(u));
            p->m_uParent = u == 0 ? qCBone::c_uNone : u - 1;
            qCMatrix4 m;
            m.SetRow(3, BindTranslation(u));
            p->_SetLocalBindPoseMatrix(m);
        }
        for (qCBone& r : a_ro.m_vBones)
            r._CalcWorldBindPoseMatrixFromLocal();
        for (qCBone& r : a_ro.m_vBones)
            r._CalcInverseBindPoseMatrix();
        a_ro.EndModification();
    }

    // Vertex pairs from y 0 to 2; mesh bones 0 "Root" and 1 "Mid".
    static void BuildStrip(qSTriangleMesh& a_ro)
    {
        a_ro.ClearContent();
        a_ro.m_vsBoneNames.AddParam(qCTString<char>("Root"));
        a_ro.m_vsBoneNames.AddParam(qCTString<char>("Mid"));
        a_ro.AddStrip(c_uSegments, false);
        qCSkinningVertexLayer* const pLayer = a_ro.AddVertexLayerT<qCSkinningVertexLayer>(qIVertexLayer::c_sNameSkinning);
        for (unsigned int i = 0; i <= c_uSegments; ++i)
        {
            float const fY = c_fLength * float(i) / float(c_uSegments);
            float const fMid = fY < 1.0f ? 0.0f : (fY > 1.0f ? 1.0f : 0.5f);
            for (unsigned int k = 0; k < 2; ++k)
            {
                qSVertex& rV = a_ro.m_vVertices[2 * i + k];
                rV.m_v3Position = qCVec3(k ? c_fHalfWidth : -c_fHalfWidth, fY, 0.0f);
                rV.m_v3Normal = qCVec3(0.0f, 0.0f, 1.0f);
                qSSkinningWeights& rW = pLayer->m_vtData[2 * i + k];
                rW.m_auIndices[0] = 0;
                rW.m_auIndices[1] = 1;
                rW.m_afWeights[0] = 1.0f - fMid;
                rW.m_afWeights[1] = fMid;
            }
        }
    }

    // The farthest a vertex lies from a bone that moves it: the strip's
    // corners from Root and Mid.
    static float Reach() { return std::sqrt(1.0f + c_fHalfWidth * c_fHalfWidth); }

    static std::string Write(qCTestResourceTree& a_roTree, std::string const& a_sPath, qISerializable& a_roObject)
    {
        std::filesystem::path const oPath = std::filesystem::path(a_roTree.Path()) / a_sPath;
        std::filesystem::create_directories(oPath.parent_path());
        return qISerializable::SaveContentToFile(a_roObject, oPath.string().c_str(), true) ? oPath.string() : std::string();
    }

    // The skeleton and the strip's one mesh (no material) in a geometry file.
    static bool WriteGeometry(qCTestResourceTree& a_roTree, std::string const& a_sPath)
    {
        qCGeometry oGeometry;
        oGeometry.m_pSkeleton = qCSkeleton::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCSkeleton>::MetaClass(), false),
            qCRscRequest::Default);
        BuildSkeleton(*oGeometry.m_pSkeleton);
        qCTResourcePtr<qCMesh> pMesh = qCMesh::RequestDynamic(qCRscRequest(0u));
        pMesh->m_sName = "Strip"_qs;
        pMesh->m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
        BuildStrip(*pMesh->m_pMeshBuffer->GrabSingle());
        pMesh->m_pMeshBuffer->RecomputeBBox();
        pMesh->m_pMeshBuffer->m_fMaxDistanceBoneToVx = Reach();
        oGeometry._AddMesh(pMesh);
        bool const bWritten = !Write(a_roTree, a_sPath, oGeometry).empty();
        oGeometry.Unload();
        return bWritten;
    }

    // A track for every bone, each key of a bone not given at its bind pose.
    static bool WriteAnimation(qCTestResourceTree& a_roTree, std::string const& a_sPath, tKeysPerBone const& a_rKeys,
                               qSAnimationKeyFormat::EType a_eFormat)
    {
        qCAnimation oAnimation;
        float fDuration = 0.0f;
        for (auto const& r : a_rKeys)
            for (qSKey const& k : r.second)
                fDuration = k.fTime > fDuration ? k.fTime : fDuration;
        for (unsigned int u = 0; u < 3; ++u)
        {
            qCAnimationTrack* const pTrack = oAnimation._AddTrack(qCTStr<char>(BoneName(u)));
            auto const it = a_rKeys.find(BoneName(u));
            if (it == a_rKeys.end())
            {
                qCAnimKeyTr oBind;
                oBind.m_v3Translation = BindTranslation(u);
                pTrack->AddEndKey(0.0f, oBind, false);
                pTrack->AddEndKey(fDuration, oBind, false);
                continue;
            }
            for (qSKey const& k : it->second)
                pTrack->AddEndKey(k.fTime, k.oKey, false);
        }
        oAnimation.m_fDuration = fDuration;
        oAnimation.SetSerializationFormat(a_eFormat);
        return !Write(a_roTree, a_sPath, oAnimation).empty();
    }
};
