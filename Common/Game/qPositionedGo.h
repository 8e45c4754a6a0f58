// The game-object kinds that store a transform, which most placed kinds
// derive from: position-rotation and matrix objects, static or dynamic, the
// extent object (a local volume placed by its matrix) and the dummy marker.
// The setters store values only; the game-object wrappers (SetCurPos...)
// signal the change. Dynamic kinds go back to their initial transform when
// registered, started and stopped. Main thread only.
#pragma once

#include "Common/Engine/qGameObject.h"
#include "Common/Math/qExtentUnion.h"
#include "Common/Render/qTexture.h"

class qCRandom;

class qCPosRotGo : public qCGameObject
{
    qDECLARE_CLASS(qCPosRotGo, qCGameObject, 5488622)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCPosRotGo() = default;
    qCPosRotGo(qCPosRotGo const&) = delete;

    bool Serialize(qISerializer& a_roSerializer) override;     // base, position (3 floats), rotation (4)
    // The game object's rule, then data stored under the old name "qCPosRotGO".
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;
    void GameStart() override { qCGameObject::GameStart(); }
    void GameStop() override { qCGameObject::GameStop(); }

    qCVec3 GetInitialPos() const override { return m_v3InitialPos; }
    void SetInitialPos(qCVec3 const& a_v) override { m_v3InitialPos = a_v; }
    qCQuaternion GetInitialRot() const override { return m_qInitialRot; }
    void SetInitialRot(qCQuaternion const& a_q) override { m_qInitialRot = a_q; }
    qCVec3 TransformInitialPosition(qCVec3 const& a_vLocal) const   // a point of the initial frame, in world space
    {
        return m_qInitialRot.TransformVector(a_vLocal) + m_v3InitialPos;
    }

protected:
    qCVec3 m_v3InitialPos;
    qCQuaternion m_qInitialRot = qCQuaternion::Identity;
};

class qCDynPosRotGo : public qCPosRotGo
{
    qDECLARE_CLASS(qCDynPosRotGo, qCPosRotGo, 120071811)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCDynPosRotGo() = default;

    void OnGameRegister() override;
    void OnGameUnregister() override;
    void GameStart() override;
    void GameStop() override;

    void SetInitialPos(qCVec3 const& a_v) override;             // the current position too
    void SetInitialRot(qCQuaternion const& a_q) override;       // the current rotation too
    qCVec3 GetPos() const override { return m_v3CurPos; }
    void SetPos(qCVec3 const& a_v) override { m_v3CurPos = a_v; }
    qCQuaternion GetRot() const override { return m_qCurRot; }
    void SetRot(qCQuaternion const& a_q) override { m_qCurRot = a_q; }
    void SetCurRotAsEuler(qCVec3 const& a_vAngles);             // radians, through SetRot

protected:
    void _ResetCurrent()
    {
        m_v3CurPos = m_v3InitialPos;
        m_qCurRot = m_qInitialRot;
    }

    qCVec3 m_v3CurPos;                                          // never stored
    qCQuaternion m_qCurRot = qCQuaternion::Identity;
};

class qCMatrixGo : public qCGameObject
{
    qDECLARE_CLASS(qCMatrixGo, qCGameObject, 5488629)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCMatrixGo() = default;
    qCMatrixGo(qCMatrixGo const&) = delete;

    bool Serialize(qISerializer& a_roSerializer) override;     // base, matrix (16 floats), rotation (4)

    qCVec3 GetInitialPos() const override { return m_m4Initial.GetTranslation(); }
    void SetInitialPos(qCVec3 const& a_v) override;             // the translation row only
    qCQuaternion GetInitialRot() const override { return m_qInitialRot; }
    // The 3x3 part becomes the pure rotation (any scale dropped); the translation stays.
    void SetInitialRot(qCQuaternion const& a_q) override;
    qCMatrix4 const& GetInitialMatrix() const { return m_m4Initial; }
    void SetInitialMatrix(qCMatrix4 const& a_m) { m_m4Initial = a_m; }

protected:
    qCMatrix4 m_m4Initial;
    qCQuaternion m_qInitialRot = qCQuaternion::Identity;
};

class qCDynMatrixGo : public qCMatrixGo
{
    qDECLARE_CLASS(qCDynMatrixGo, qCMatrixGo, 5488630)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCDynMatrixGo() = default;

    // Unregistration keeps the current matrix: only registration, start and stop reset it.
    void OnGameRegister() override;
    void GameStart() override;
    void GameStop() override;

    void SetInitialPos(qCVec3 const& a_v) override;             // both translation rows
    // The initial rotation, then the whole initial matrix (translation
    // included) copied into the current one.
    void SetInitialRot(qCQuaternion const& a_q) override;
    qCVec3 GetPos() const override { return m_m4Current.GetTranslation(); }
    void SetPos(qCVec3 const& a_v) override;
    qCQuaternion GetRot() const override { return m_qCurRot; }
    void SetRot(qCQuaternion const& a_q) override;
    qCMatrix4 const& GetCurrentMatrix() const { return m_m4Current; }

protected:
    void _ResetCurrent()
    {
        m_m4Current = m_m4Initial;
        m_qCurRot = m_qInitialRot;
    }

    qCMatrix4 m_m4Current;                                      // never stored
    qCQuaternion m_qCurRot = qCQuaternion::Identity;
};

// Every point is given and answered in world space: brought into the local
// frame by the orthonormal inverse of the initial matrix (each axis divided
// by its squared length), results taken back by the matrix.
class qCExtentGo : public qCMatrixGo
{
    qDECLARE_CLASS(qCExtentGo, qCMatrixGo, 5488628)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCExtentGo() = default;

    bool Serialize(qISerializer& a_roSerializer) override;     // the matrix part, then the extent
    // The extent only, in 3D when any of the info's three switches is set;
    // neither the world box nor the components.
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
    void GetWorldOBox(qCOBox3& a_roBox) const override;         // the matrix and the extent's bounds
    virtual void Scale(qCVec3 const& a_vScale) { m_oExtent.Scale(a_vScale); }

    bool ContainsPoint(qCVec3 const& a_p) const;
    bool ContainsPoint(qCVec3 const& a_p, float a_fMargin) const;
    // A kind that gives no point (a cone) answers the given point itself.
    void ClampPoint(qCVec3& a_rOut, qCVec3 const& a_p, float a_fMargin) const;
    // A kind that draws no point (a cone) answers the object's position.
    void ComputeRandomPoint(qCVec3& a_rOut, qCRandom& a_roRandom) const;
    void ComputeRandomPoint(qCVec3& a_rOut, qCRandom& a_roRandom, float a_fMargin) const;
    float ComputePenetration(qCVec3 const& a_p) const { return ContainsPoint(a_p) ? 1.0f : 0.0f; }
    void DrawExtent(qCImRenderer const& a_roRenderer, qCColor const& a_rcColor, bool a_b3d) const;

    qCExtentUnion m_oExtent;                                    // local; a box of half sizes 1
};

// A marker: a fixed box of 0.4 on each side; its texture and colour are the
// editor's, stored and otherwise unused.
class qCDummyGo : public qCPosRotGo
{
    qDECLARE_CLASS(qCDummyGo, qCPosRotGo, 104859708)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCDummyGo() = default;

    // The position-rotation part, the texture, the colour; minor 0 holds
    // neither and reads as no texture and light blue.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override { qCPosRotGo::OnGameRegister(); }
    void OnGameUnregister() override { qCPosRotGo::OnGameUnregister(); }
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override
    {
        qCPosRotGo::DebugDraw(a_roRenderer, a_roInfo);
    }
    void GetWorldOBox(qCOBox3& a_roBox) const override;

    qCTResourceRef<qCTexture> m_oTexture;
    qCColor m_cColor = qColors::White;
};
