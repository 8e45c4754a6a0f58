// Test and seed help for the camera blocs: writers of their older stored
// layouts with the class row rewritten to that minor (text or binary), the
// former name of the point bloc, and a game scene with its game, optional
// camera context and a level, holding one cinematic played in fixed frames.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "Common/CinematicGame/qCamAnimPointsCineBloc.h"
#include "Common/CinematicGame/qCamRootCineBloc.h"
#include "Common/CinematicGame/qCineBlocCamAnim.h"
#include "Common/CinematicGame/qCineBlocCamNoise.h"
#include "Common/Cinematic/qCinematic.h"
#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Game/qCameraSceneContext.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Serialization/qObjectFile_seeds.h"
#include "Common/Serialization/qSerializer.h"

// Saves the camera animation bloc as minor m_uMinor laid it out (the fields
// that minor had, the dropped float of minors 0-1 and the one spare of 3-10).
class qCCineBlocCamAnimOldWriter : public qCCineBlocCamAnim
{
public:
    bool Serialize(qISerializer& s) override
    {
        unsigned int const u = m_uMinor;
        float fDropped = m_fDropped;
        if (!qICineBloc::Serialize(s) || !m_rrAnim.Serialize(s, ""))
            return false;
        if (u <= 1 && !s.Serialize(fDropped, ""))
            return false;
        if (!m_pCamera.Serialize(s, ""))
            return false;
        if (u >= 1 && !s.Serialize(static_cast<qISerializable&>(m_oTrack), ""))
            return false;
        if (u >= 2 && (!s.Serialize(m_fStartTrim, "") || !s.Serialize(m_fEndTrim, "")))
            return false;
        if (u >= 3 && u <= 10 && !s.Serialize(m_afSpare[0], ""))
            return false;
        if ((u >= 4 && !s.Serialize(m_fIntensity, "")) || (u >= 5 && !s.Serialize(m_fFov, ""))
            || (u >= 6 && !s.Serialize(m_fSpeed, "")) || (u >= 7 && !s.Serialize(m_fRoll, "")))
            return false;
        if ((u >= 8 && !m_pReference.Serialize(s, "")) || (u >= 9 && !s.Serialize(m_bUseReferenceRotation, "")))
            return false;
        if (u >= 10 && (!s.Serialize(m_fNear, "") || !s.Serialize(m_fFar, "")))
            return false;
        if (u >= 11 && (!s.Serialize(m_afSpare[0], "") || !s.Serialize(m_afSpare[1], "")))
            return false;
        return u < 12 || s.Serialize(m_fLookAtDistance, "");
    }

    unsigned int m_uMinor = c_uCurrentMinor;
    float m_fDropped = 0.0f;
};

// Saves the point bloc as minor m_uMinor laid it out; minor 0 writes the two
// rotations in place of the targets.
class qCCamAnimPointsOldWriter : public qCCamAnimPointsCineBloc
{
public:
    bool Serialize(qISerializer& s) override
    {
        unsigned int const u = m_uMinor;
        if (!qIDurationCineBloc::Serialize(s) || !m_v3StartPos.Serialize(s, ""))
            return false;
        if (u == 0)
        {
            if (!m_qStartRot.Serialize(s, "") || !m_v3EndPos.Serialize(s, "") || !m_qEndRot.Serialize(s, ""))
                return false;
        }
        else if (!m_v3StartTarget.Serialize(s, "") || !m_v3EndPos.Serialize(s, "") || !m_v3EndTarget.Serialize(s, ""))
            return false;
        if (!s.Serialize(m_bEaseInOut, "") || !s.Serialize(m_fFov, "") || !s.Serialize(m_fStartRoll, "")
            || !s.Serialize(m_fEndRoll, ""))
            return false;
        if (u >= 2 && (!s.Serialize(m_bOverrideNearFar, "") || !m_oNearFar.Serialize(s, "")))
            return false;
        if (u >= 3 && !s.Serialize(m_fFadeIn, ""))
            return false;
        if (u >= 4
            && (!m_oFogMode.Serialize(s, "") || !m_oFogRange.Serialize(s, "") || !qSTSerialize<qCColor>::Serialize(s, m_cFogColor, "")))
            return false;
        if ((u >= 5 && !s.Serialize(m_fFadeOut, "")) || (u >= 6 && !s.Serialize(m_bUseContextTransform, "")))
            return false;
        return u < 7 || m_pReference.Serialize(s, "");
    }

    unsigned int m_uMinor = c_uCurrentMinor;
    qCQuaternion m_qStartRot{0.0f, 0.70710678f, 0.0f, 0.70710678f};
    qCQuaternion m_qEndRot{0.70710678f, 0.0f, 0.0f, 0.70710678f};
};

// A frustum read back from the 15 recorded segments of its 16-point outline
// (near corners 0-3, far corners 4-7, corner 0 at up + right): where its
// eye is, its axes, planes, full vertical angle in degrees, aspect and
// colour. Fails (m_bFound false) unless 15 joined segments start at a_uFirst.
struct qSCamBlocDrawnFrustum
{
    bool m_bFound = false;
    qCVec3 m_vEye, m_vForward, m_vUp;
    float m_fNear = 0.0f, m_fFar = 0.0f, m_fFovDegrees = 0.0f, m_fAspect = 0.0f;
    qCColor m_cColor;

    static qSCamBlocDrawnFrustum Read(qCRecordingImRenderer const& a_ro, size_t a_uFirst)
    {
        qSCamBlocDrawnFrustum o;
        if (a_uFirst + 15 > a_ro.m_vDrawn.size())
            return o;
        qCVec3 av[16];
        for (size_t u = 0; u < 15; ++u)
        {
            std::vector<qCVec3> const& rv = a_ro.m_vDrawn[a_uFirst + u].m_vPoints;
            if (rv.size() != 2 || (u > 0 && (rv[0] - av[u]).GetNorm() > 1e-5f))
                return o;
            av[u] = rv[0];
            av[u + 1] = rv[1];
        }
        // The outline's order: 0 1 2 3 0 4 7 6 5 4 5 1 2 6 7 3.
        qCVec3 const aCorners[8] = {av[0], av[1], av[2], av[3], av[5], av[8], av[7], av[6]};
        qCVec3 const vNear = (aCorners[0] + aCorners[1] + aCorners[2] + aCorners[3]) * 0.25f;
        qCVec3 const vFar = (aCorners[4] + aCorners[5] + aCorners[6] + aCorners[7]) * 0.25f;
        float const fNearHalf = (aCorners[0] - aCorners[3]).GetNorm() * 0.5f;
        float const fFarHalf = (aCorners[4] - aCorners[7]).GetNorm() * 0.5f;
        float const fDepth = (vFar - vNear).GetNorm();
        o.m_vForward = (vFar - vNear) / fDepth;
        o.m_fFar = fDepth / (1.0f - fNearHalf / fFarHalf);
        o.m_fNear = o.m_fFar - fDepth;
        o.m_vEye = vFar - o.m_vForward * o.m_fFar;
        o.m_vUp = (aCorners[4] - aCorners[7]) / (2.0f * fFarHalf);
        o.m_fFovDegrees = 2.0f * std::atan(fFarHalf / o.m_fFar) * 180.0f / 3.14159265f;
        o.m_fAspect = (aCorners[4] - aCorners[5]).GetNorm() / (2.0f * fFarHalf);
        o.m_cColor = a_ro.m_vDrawn[a_uFirst].m_oOptions.m_cColor;
        o.m_bFound = true;
        return o;
    }
};

// Debug-draw options no default would give: a colour and a line width.
inline qCDebugDrawInfo qCamBlocDrawInfo()
{
    qCDebugDrawInfo o;
    o.m_oDefaultOptions.m_cColor = qCColor(0.25f, 0.5f, 0.75f, 1.0f);
    o.m_oDefaultOptions.m_fSize = 3.0f;
    return o;
}

// A class row of saved bytes set to another name and version: text
// "Name[id](1.n)"; binary: the name's length and letters, then the id and
// the version words.
inline std::string qCamBlocClassRow(std::string const& a_sBytes, bool a_bBinary, char const* a_szName, unsigned int a_uId,
                                    unsigned int a_uMinor, char const* a_szNewName, unsigned int a_uNewMinor)
{
    if (!a_bBinary)
        return Replace(a_sBytes, std::string(a_szName) + "[" + std::to_string(a_uId) + "](1." + std::to_string(a_uMinor) + ")",
                       std::string(a_szNewName) + "[" + std::to_string(a_uId) + "](1." + std::to_string(a_uNewMinor) + ")");
    std::string const sName = Word(static_cast<unsigned int>(std::string(a_szName).size())) + a_szName;
    std::string const sNewName = Word(static_cast<unsigned int>(std::string(a_szNewName).size())) + a_szNewName;
    std::string s = a_sBytes;
    if (sName != sNewName)
        s = Replace(s, sName, sNewName);
    return Replace(s, Word(a_uId) + Word(1) + Word(a_uMinor), Word(a_uId) + Word(1) + Word(a_uNewMinor));
}

// A cinematic holding the one bloc, saved; the bloc goes back to the caller,
// since the cinematic would free a writer as the class it derives from.
inline std::string qCamBlocSaveAlone(qICineBloc& a_roBloc, bool a_bBinary)
{
    qCCinematic oCinematic;
    oCinematic.AddBloc(a_roBloc);
    std::string const s = a_bBinary ? SaveBinary(oCinematic) : SaveText(oCinematic);
    oCinematic.RemoveBloc(a_roBloc);
    return s;
}

// A scene with its game, a level and (when asked) a camera context, and one
// cinematic whose context names them; Frame plays it, then runs the camera
// context's update as the scene's last step would.
struct qCCamBlocWorld
{
    explicit qCCamBlocWorld(bool a_bContext)
    {
        m_oScene._SetGame(&m_oGame);
        if (a_bContext)
        {
            m_pContext = qCTRegisterClass<qCCameraSceneContext>::MetaClass()->CreateObjectPtrT<qCCameraSceneContext>();
            m_oScene.AddSceneContext(*m_pContext);
        }
        m_oCinematic.m_oContext.m_pScene = &m_oScene;
        m_oCinematic.m_oContext.m_pLevel = &m_oLevel;
        m_oCinematic.m_fDuration = 100.0f;
    }
    ~qCCamBlocWorld()
    {
        m_oCinematic.m_oPlayer.Stop();
        m_oCinematic.UnloadBlocsData();
        if (m_bIn)
            m_oScene.RemoveLevel(m_oLevel);
        if (m_pContext)
            m_oScene.DestroySceneContext(*m_pContext);
        m_oScene._ClearGame();
    }
    template <class T>
    T& AddBloc(char const* a_szName, float a_fStart)
    {
        T* const p = qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
        p->m_sBlocName = qCTStr<char>(a_szName);
        p->m_fStartTime = a_fStart;
        p->m_uLine = m_oCinematic.m_vpBlocs.GetLength();
        m_oCinematic.AddBloc(*p);
        return *p;
    }
    template <class T>
    T& AddGo(char const* a_szName)
    {
        T* const p = qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
        p->SetGoName(qCTStr<char>(a_szName));
        m_oLevel.AddGameObject(*p);
        return *p;
    }
    // The level joins the scene, the blocs load their data and the play starts at 0.
    void Start()
    {
        m_oScene.AddLevel(m_oLevel, true);
        m_bIn = true;
        m_oCinematic.LoadBlocsData();
        m_oCinematic.OnPostGameRegister();
        m_oCinematic.m_oPlayer.Restart(false, 0.0f, true);
        UpdateCamera(0.0f);
    }
    void Frame(float a_fDelta)
    {
        m_oTime.Increment(a_fDelta);
        m_oCinematic.m_oPlayer.Update(m_oTime);
        UpdateCamera(a_fDelta);
    }
    void UpdateCamera(float a_fDelta)
    {
        qSTime t = m_oTime;
        t.m_fDelta = a_fDelta;
        if (m_pContext)
            m_pContext->_Update(t);
    }
    qCCameraModifier& Root() { return m_pContext->GrabRootModifier(); }
    qCCamera& Camera() { return m_oGame.GrabCamera(); }

    qIGame m_oGame;
    qCGameScene m_oScene;
    qCGameLevel m_oLevel;
    qCCameraSceneContext* m_pContext = nullptr;
    qCCinematic m_oCinematic;
    qSTime m_oTime;
    bool m_bIn = false;
};

// A placed object whose current position and rotation the test sets; its
// class is implemented once, in the camera animation bloc's tests.
class qCCamBlocTestShip : public qCGameObject
{
    qDECLARE_CLASS(qCCamBlocTestShip, qCGameObject, 9216701)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qCVec3 GetPos() const override { return m_vPos; }
    void SetPos(qCVec3 const& a_v) override { m_vPos = a_v; }
    qCQuaternion GetRot() const override { return m_qRot; }
    void SetRot(qCQuaternion const& a_q) override { m_qRot = a_q; }

    qCVec3 m_vPos;
    qCQuaternion m_qRot = qCQuaternion::Identity;
};
