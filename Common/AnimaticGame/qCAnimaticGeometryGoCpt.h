// The geometry component of a level object whose mesh plays animatics: the
// plain geometry component plus an animatics player whose cinematics follow
// the object and whose pose is pushed into the animated 3D object each frame.
#pragma once

#include "Common/Animatic/qAnimaticsPlayer.h"
#include "Common/Game/qGoCptGeometry.h"
#include "Common/Render/qLocalAnimPose.h"

class qCAnimGraphic3dObject;

class qCAnimaticGeometryGoCpt : public qCGoCptGeometry
{
    qDECLARE_CLASS(qCAnimaticGeometryGoCpt, qCGoCptGeometry, 9192)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Animatic geometry component", 1.1

public:
    static constexpr int c_iUpdatePriority = 0;
    static constexpr unsigned int c_uUpdateStepId = 9192;

    unsigned int GetClassId() const override { return c_uClassId; }
    ~qCAnimaticGeometryGoCpt() override;

    bool Serialize(qISerializer& a_roSerializer) override;   // the geometry part, then the player
    // Data stored as "qCGoCptGeometryAnm" under this class's id reads as this class.
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;

    // Geometry, cinematic context, set loaded, the blend node on the skeleton.
    void OnGameRegister() override;
    // Set unloaded, context cleared, then the geometry.
    void OnGameUnregister() override;
    // Only an animated component enters (and leaves) the per-frame update.
    void GameStart() override;
    void GameStop() override;

    qCAnimGraphic3dObject* GrabAnim3dObject();
    qCAnimGraphic3dObject const* GetAnim3dObject() const;
    bool IsInUpdateStep() const { return m_bInUpdateStep; }

    // Cinematic origin at the object, player advanced, pose pushed.
    void _GameUpdate(qSTime const& a_roTime);
    void _UpdateWorldPose();

    qCAnimaticsPlayer m_oPlayer;
    qCWorldAnimPose m_oWorldPose;
    bool m_bUpdateWorldPose = true;

private:
    void _LeaveUpdateStep();
    qCLocalAnimPose m_oLocalPose;                   // the blend node's output, reused each frame
    bool m_bInUpdateStep = false;
};
