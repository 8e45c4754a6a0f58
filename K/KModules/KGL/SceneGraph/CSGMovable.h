// The movable (11, 5): anything with a frame of the scene library and a
// model name; the frame's modelling matrix is its local matrix, the frame's
// LTM its world matrix. Its transform operations edit the local matrix and
// mark the frame dirty; they never touch the world matrix.
#pragma once

#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/IKBaseClass.h"

class CSGLeaf;
struct LwFrame;

class CSGMovable : public IKSerializable
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(11, 5);
    static constexpr size_t c_uModelNameSize = 256;

    CSGMovable();            // a frame of its own (null when the library has none to give)
    ~CSGMovable() override;  // the frame destroyed; its child frames become roots

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    void Destroy() override { DestroyMovable(); }
    unsigned GetClassType() const override { return 11; }
    unsigned GetClassID() const override { return 5; }
    int RecursiveRegistration(ESerializationType a_eType) override;  // type 0: registers itself for saving
    // The local matrix, type flags recomputed; 0 without a frame.
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // the local matrix; frame flag 0x04
    unsigned GetSerializationFlags() const override { return 0; }

    virtual void ForceWorldMatrixUpdate() {}
    virtual char const* GetModelName() const { return m_szModelName; }
    virtual void ChildWorldMatrixUpdate(CSGLeaf*) {}

    // Every child frame unlinked, each the root of its own hierarchy.
    void DestroyMovable();

    // Without a frame both answer a fresh identity that keeps no write.
    LwMatrix& LocalMatrix();  // the frame's modelling matrix
    LwMatrix& WorldMatrix();  // the frame's LTM, as last brought up to date
    LwMatrix const& LocalMatrix() const;
    LwMatrix const& WorldMatrix() const;

    // Transforms of the local matrix; each leaves the frame marked dirty.
    void SetLocalMatrix(CMatrix34 const* a_pMatrix);
    void Transform(CMatrix34 const* a_pMatrix);  // post-concatenated
    void SetLocalMatrixToIdentity();
    void SetLocalScale(CVector3 const* a_pScale);  // rotation replaced by the scale; position kept
    void SetLocalScale(CVector3 const& a_vScale);
    void SetLocalScale(float a_fX, float a_fY, float a_fZ);
    void SetLocalScale(float a_fScale);  // rows written directly, type orthogonal
    void LocalScale(CVector3 const& a_vScale);  // pre-concatenated: the node's own axes
    void LocalScale(float a_fX, float a_fY, float a_fZ);
    void SetLocalOrientation(CVector3 const* a_pAxis, float a_fDegrees);  // position kept
    void SetLocalOrientation(CVector3 const& a_vAxis, float a_fDegrees);
    void LocalRotate(CVector3 const& a_vAxis, float a_fDegrees);  // post-concatenated, position kept
    void RotateAround(CVector3 const& a_vPivot, CVector3 const& a_vAxis, float a_fDegrees);
    void MapFrame(CVector3 const& a_vFrom, CVector3 const& a_vTo);
    void MapFrameAround(CVector3 const& a_vFrom, CVector3 const& a_vTo, CVector3 const& a_vPivot);
    void LookAtLocalPoint(CVector3 const& a_vTarget, CVector3 const& a_vUp);
    // The matrix operations of the same names; marked dirty whatever they answer.
    bool SetLocalRightWithRespectToUp(CVector3 const& a_v, CVector3 const& a_vRef);
    bool SetLocalRightWithRespectToAt(CVector3 const& a_v, CVector3 const& a_vRef);
    bool SetLocalUpWithRespectToRight(CVector3 const& a_v, CVector3 const& a_vRef);
    bool SetLocalUpWithRespectToAt(CVector3 const& a_v, CVector3 const& a_vRef);
    bool SetLocalAtWithRespectToRight(CVector3 const& a_v, CVector3 const& a_vRef);
    bool SetLocalAtWithRespectToUp(CVector3 const& a_v, CVector3 const& a_vRef);

    LwFrame* m_pFrame = nullptr;
    char m_szModelName[c_uModelNameSize] = "NO_KPS";
};
