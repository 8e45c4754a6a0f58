// Placeable sound and music objects: the basic 3D sound plays its component's
// description (2D, or at the object's position when it starts) once or
// looping, on start or when called; the basic music starts its music on start
// or when called. Both keep their own position and rotation.
#pragma once

#include "Common/Engine/qGameObject.h"
#include "Common/Game/qGoCptSound.h"
#include "Common/Math/qQuaternion.h"

class qCBasicSoundGo : public qCGameObject
{
    qDECLARE_CLASS(qCBasicSoundGo, qCGameObject, 43622535)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    qCBasicSoundGo();
    qCBasicSoundGo(qCBasicSoundGo const&) = delete;
    ~qCBasicSoundGo() override;

    // The object, the component; position and rotation (minor 1); the two play-on-start flags (minor 2).
    bool Serialize(qISerializer& a_roSerializer) override;
    void GameStart() override;
    void GameStop() override;
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
    qCVec3 GetInitialPos() const override { return m_v3Pos; }
    void SetInitialPos(qCVec3 const& a_v) override;
    qCQuaternion GetInitialRot() const override { return m_qRot; }
    void SetInitialRot(qCQuaternion const& a_q) override;
    qCVec3 GetPos() const override { return m_v3Pos; }
    void SetPos(qCVec3 const& a_v) override { m_v3Pos = a_v; }
    qCQuaternion GetRot() const override { return m_qRot; }
    void SetRot(qCQuaternion const& a_q) override { m_qRot = a_q; }

    void Sc_Play();                                     // stops, then plays once
    void Sc_PlayLoop();                                 // stops, then plays without end
    void Sc_Stop();
    void Sc_SetGaspDuration(float a_fDuration);         // a negative value stores 0
    float Sc_GetGaspDuration() const { return m_oSoundCpt.m_oSound.m_fGaspDuration; }

    qCGoCptSound m_oSoundCpt;
    qCVec3 m_v3Pos = qCVec3::Null;
    qCQuaternion m_qRot = qCQuaternion::Identity;
    bool m_bPlayOnStart = false;
    bool m_bPlayOnStartLoops = false;
    qCSoundInstance m_o2dInstance;
    qC3dSoundInstance m_o3dInstance;

private:
    void _Play(unsigned int a_uLoopCount);
};

class qCBasicMusicGo : public qCGameObject
{
    qDECLARE_CLASS(qCBasicMusicGo, qCGameObject, 43623200)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    qCBasicMusicGo();
    qCBasicMusicGo(qCBasicMusicGo const&) = delete;
    ~qCBasicMusicGo() override;

    // The object, the component, play on start; position and rotation (minor 1).
    bool Serialize(qISerializer& a_roSerializer) override;
    void GameStart() override;
    void GameStop() override;
    qCVec3 GetInitialPos() const override { return m_v3Pos; }
    void SetInitialPos(qCVec3 const& a_v) override;
    qCQuaternion GetInitialRot() const override { return m_qRot; }
    void SetInitialRot(qCQuaternion const& a_q) override;
    qCVec3 GetPos() const override { return m_v3Pos; }
    void SetPos(qCVec3 const& a_v) override { m_v3Pos = a_v; }
    qCQuaternion GetRot() const override { return m_qRot; }
    void SetRot(qCQuaternion const& a_q) override { m_qRot = a_q; }

    void Sc_Play() { m_oMusicCpt.Play(); }
    void Sc_Stop() { m_oMusicCpt.Stop(); }

    qCGoCptMusic m_oMusicCpt;
    bool m_bPlayOnStart = true;
    qCVec3 m_v3Pos = qCVec3::Null;
    qCQuaternion m_qRot = qCQuaternion::Identity;
};
