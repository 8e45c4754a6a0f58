// Small rigs for the animation tests: dynamic skeletons of named bones with
// parents and bind translations, and dynamic animations of tracks given as
// (time, key) lists.
#pragma once

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "Common/Render/qAnimation.h"
#include "Common/Render/qSkeleton.h"

// Builds small skeletons and animations in memory for tests. Both builders request a resource from
// the dynamic archive and fill it in the order of the caller's list, so a bone's parent is given
// as an index into that list; qAnimRigKey makes the keys that the tracks take.
struct qSAnimRigBone
{
    char const* szName;
    unsigned int uParent;
    qCVec3 vLocal;                          // local bind translation
};

inline qCTResourcePtr<qCSkeleton> qAnimRigSkeleton(std::initializer_list<qSAnimRigBone> a_lBones)
{
    qCTResourcePtr<qCSkeleton> p = qCSkeleton::Request(
        qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCSkeleton>::MetaClass(), false),
        qCRscRequest::Default);
    for (qSAnimRigBone const& r : a_lBones)
    {
        qCBone* const pBone = p->_AddBone(qCTStr<char>(r.szName));
        pBone->m_sSkinName = qCTString<char>(r.szName);
        pBone->m_uParent = r.uParent;
        // Only row 3, the translation, is written; the rest stays as the matrix's default
        // constructor leaves it.
        qCMatrix4 m;
        m.SetRow(3, r.vLocal);
        pBone->_SetLocalBindPoseMatrix(m);
    }
    for (qCBone& r : p->m_vBones)
        r._CalcWorldBindPoseMatrixFromLocal();
    // A pass of its own, so that the world matrices are all set before the first inverse is taken.
    for (qCBone& r : p->m_vBones)
        r._CalcInverseBindPoseMatrix();
    p->EndModification();
    return p;
}

inline qCAnimKeyTr qAnimRigKey(qCVec3 const& a_v, float a_fZTurn = 0.0f)
{
    qCAnimKeyTr o;
    o.m_v3Translation = a_v;
    // A turn about z in radians as a half-angle quaternion: pi / 2 gives z = w = 0.707, and the
    // default 0 gives no turn.
    o.m_qRotation = qCQuaternion(0.0f, 0.0f, std::sin(a_fZTurn * 0.5f), std::cos(a_fZTurn * 0.5f));
    return o;
}

struct qSAnimRigTrack
{
    char const* szName;
    std::vector<std::pair<float, qCAnimKeyTr>> vKeys;
};

inline qCTResourcePtr<qCAnimation> qAnimRigAnimation(std::vector<qSAnimRigTrack> const& a_vTracks)
{
    qCTResourcePtr<qCAnimation> p = qCAnimation::Request(
        qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCAnimation>::MetaClass(), false),
        qCRscRequest::Default);
    float fDuration = 0.0f;
    for (qSAnimRigTrack const& r : a_vTracks)
    {
        qCAnimationTrack* const pTrack = p->_AddTrack(qCTStr<char>(r.szName));
        for (auto const& k : r.vKeys)
        {
            pTrack->AddEndKey(k.first, k.second, false);
            // The duration is the latest key time over all tracks: keys at 0 and 0.7 give 0.7, and
            // no keys give 0.
            fDuration = k.first > fDuration ? k.first : fDuration;
        }
    }
    p->m_fDuration = fDuration;
    return p;
}
