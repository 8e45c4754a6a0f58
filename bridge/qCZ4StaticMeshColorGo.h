// A static mesh of a level tinted by an object colour whose alpha fades out
// between two camera distances, after which the mesh is hidden. The
// distances are its own or the level's game render settings, pushed out as
// the play state's view narrows. The shaders' fake directional light is off.
#pragma once

#include "Common/Game/qGoCptGeometry.h"
#include "Common/Game/qPositionedGo.h"
#include "Common/Kernel/qColor.h"

class qCZ4StaticMeshColorGo : public qCPosRotGo
{
    qDECLARE_CLASS(qCZ4StaticMeshColorGo, qCPosRotGo, 258471737)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // label, icon, 1.2
    static constexpr unsigned int c_uMinor = 2;
    static constexpr int c_iUpdatePriority = -20000;
    static constexpr unsigned int c_uUpdateStepId = 270304831;
    static constexpr unsigned int c_uColorSlots = 16;
    // The tangent of the view the distances are given for.
    static constexpr float c_fReferenceFovHeight = 1.403f;

    qCZ4StaticMeshColorGo();
    qCZ4StaticMeshColorGo(qCZ4StaticMeshColorGo const&) = delete;
    qCZ4StaticMeshColorGo& operator=(qCZ4StaticMeshColorGo const&) = delete;
    ~qCZ4StaticMeshColorGo() override;
    unsigned int GetClassId() const override { return c_uClassId; }

    // The position-rotation object, the geometry nested, the colour; the two
    // distances from minor 1, the global flag from minor 2.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;            // the colour reaches the mesh
    void GameStart() override;                 // joins the per-class update step
    void GameStop() override;                  // leaves it
    // The base's; shown only when visible and within the own stored maximum
    // (unscaled; 0 always within). The next update applies the real distances.
    void SetVisible(bool a_bVisible) override;
    // The geometry's world box; without geometry an empty box at the initial position.
    void GetWorldOBox(qCOBox3& a_roBox) const override;

    // Fades, hides or shows the mesh by its distance to the game's camera.
    void Update(qSTime const& a_rt);
    // "u_objectColor" (the applied colour) and "u_FakeDirectionnal" (0) on
    // material slots 0 to 15.
    void UpdateGeometryColor();
    // The own or global distance times 1.403 / h, h the play state's tangent
    // of the vertical field of view (1 without a play state or for h <= 0).
    float GetStartDisappearDist() const;
    float GetMaxCamDist() const;
    // Measures the distance to the camera when it is marked dirty.
    void ComputeDistWithCam();
    // Stored; it reaches the mesh at the next alpha change or registration.
    void SetColor(qCColor const& a_cColor) { m_cColor = a_cColor; }
    void Scale(qCVec3 const& a_vScale);       // the geometry's scale times the factors

    qCGoCptGeometry m_oGeometry;
    qCColor m_cColor = qCColor(1.0f, 1.0f, 1.0f, 1.0f);
    bool m_bUseGlobalDistances = true;         // minor 2: the game render settings' distances
    float m_fStartDisappearDist = 90.0f;       // minor 1; metres
    float m_fMaxCamDist = 100.0f;              // minor 1; 0: no fading nor hiding
    bool m_bDistDirty = true;
    bool m_bVisible = true;
    float m_fDistToCam = 0.0f;
    qCColor m_cAppliedColor = qCColor(1.0f, 1.0f, 1.0f, 1.0f);   // last written to the mesh

private:
    void _LeaveStep();
    float _FovScale() const;                   // 1.403 / h
    bool m_bInStep = false;
};
