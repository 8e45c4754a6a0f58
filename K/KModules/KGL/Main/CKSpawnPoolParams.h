// Spawn pool parameters (13, 24): one sector's procedural motion for the
// spawn nodes of a pool (rotate, scale, translate or taper along an axis,
// driven by curves over a looping period), evaluated into a few shared
// transform records that the nodes take in turn, so that copies move out of
// step. Records are built at most once per render frame.
#pragma once

#include <cstdint>

#include "K/KBasic/CCurve2D.h"
#include "K/KCore/IKBaseClass.h"

struct CMatrix34;
class IKTime;

// One step of the motion.
struct CSpawnTransform
{
    enum EType : uint32_t
    {
        eRotate = 0,
        eScale = 1,
        eTranslate = 2,
        eTaper = 3,
    };

    uint32_t m_ui32Axis = 0;  // 0 x, 1 y, 2 z
    CCurve2D m_Curve;         // value over the period, x from 0 to 1
    uint32_t m_ui32Type = eRotate;
    float m_afCoefficients[3] = {0.0f, 0.0f, 0.0f};  // the taper's

    bool Load(IKFile* a_pFile);
    bool Save(IKFile* a_pFile) const;
};

extern float const g_v3TransformUnitAxis[3][3];

class CKSpawnPoolParams : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 13;
    static constexpr unsigned c_uClassID = 24;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    static constexpr uint32_t c_u32Records = 10;  // made at load unless one is shared

    enum EFlag : uint32_t
    {
        eFlagCreateRecords = 0x01,
        eFlagRunning = 0x02,
        eFlagAutoUpdatable = 0x04,
        eFlagOneRecord = 0x08,
    };

    struct SMatrixDataTransform
    {
        CMatrix34* m_pMatrix = nullptr;
        float m_fTime = 0.0f;
        uint16_t m_ui16LastBuildFrame = 0xFFFF;
    };

    CKSpawnPoolParams();
    ~CKSpawnPoolParams() override;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // transforms, records and their array freed
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;  // type 0: itself
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // type 0: as Load reads
    // Type 0: word, distance, transforms, flags, period. 0 on bad data.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    // Type 0: 1 or 10 records with flag 0x01 (1 under 0x08), none active.
    int PostLoad(ESerializationType a_eType) override;
    unsigned GetSerializationFlags() const override { return 0; }

    void PreUpdate(IKTime*) {}
    uint32_t GetNewMatrixData();  // 0 under 0x08; else the records in turn, each given a random time
    // The record's matrix, built once per render frame with the game clock;
    // null for a record that does not exist.
    CMatrix34 const* GetTransformMatrix(uint32_t a_u32Index);
    void BuildMatrice(uint32_t a_u32Index, IKTime* a_pTime);
    void StartTransform();
    void StopTransform();  // every active record back to the identity
    void SetAutoUpdatable(bool a_bOn);
    CMatrix34* AddNewMatrixData();
    void CreateAllMatrixDataTransform();
    void RemoveMatrixData();
    void DestroyAllMatrixDataTransform();

    uint32_t m_ui32ParamsFlags = 0;
    uint32_t m_ui32ParamsWord = 0;
    float m_fMaxDistanceSq = 0.0f;
    CSpawnTransform* m_pTransforms = nullptr;
    uint32_t m_ui32TransformsCapacity = 2;
    uint32_t m_ui32NbTransforms = 0;
    SMatrixDataTransform* m_pMatrixData = nullptr;
    uint32_t m_ui32MatrixDataCapacity = 1;
    uint32_t m_ui32NbMatrixData = 0;
    float m_fPeriod = 0.0f;
    uint32_t m_ui32NbActiveMatrixData = 0;
    uint32_t m_ui32NextMatrixData = 0;
};
