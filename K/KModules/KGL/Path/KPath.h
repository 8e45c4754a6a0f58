// Paths: a position and a direction for a distance travelled along a fixed
// curve. A polyline, a chain of cubic segments with a table for travelling
// at constant speed, and a sampled spline followed as a polyline (with the
// projection of a point onto it). Their tables come precomputed in the data.
#pragma once

#include <cstdint>
#include <vector>

#include "K/KBasic/CVector3.h"
#include "K/KCore/IKBaseClass.h"

class IKFile;

class IKPath : public IKSerializable
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(12, 28);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return 12; }
    void Destroy() override {}  // the arrays go with the object
    int RecursiveRegistration(ESerializationType) override { return 1; }
    int Save(IKFile*, ESerializationType) override { return 1; }  // writes nothing
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // segment count, total length

    CVector3 GetPositionOnPath(float a_fDistance, CVector3* a_pTangent);
    virtual void ComputePositionOnPath(CVector3* a_pPosition, float a_fDistance, CVector3* a_pTangent) = 0;
    virtual float GetTotalLenght() const { return m_fTotalLength; }

    void* m_pReserved = nullptr;  // cleared at every load
    uint8_t m_ui8SegmentCount = 0;
    float m_fTotalLength = 0.0f;
};

class CKLine : public IKPath
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(12, 30);
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKPath::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 30; }
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // then points, segment lengths
    void ComputePositionOnPath(CVector3* a_pPosition, float a_fDistance, CVector3* a_pTangent) override;
    void ComputeTangent(unsigned a_uSegment, CVector3* a_pOut) const;
    float ComputeSegmentLenght(unsigned a_uSegment) const;

    std::vector<CVector3> m_Points;  // segment count + 1
    std::vector<float> m_SegmentLengths;
};

class CKSpline4 : public IKPath
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(12, 11);
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKPath::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 11; }
    // Then step, byte and the five arrays; arrays that disagree with one
    // another or with the segment count fail the load.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void ComputePositionOnPath(CVector3* a_pPosition, float a_fDistance, CVector3* a_pTangent) override;
    void ComputeTangent(unsigned a_uSegment, float a_fU, CVector3* a_pOut) const;
    void GetPositionOnSegment(unsigned a_uSegment, float a_fU, CVector3* a_pOut) const;
    float ComputeSegmentLenght(unsigned a_uSegment) const;  // chord sum in steps of a tenth of the sampling step
    static constexpr float c_fMinimumLengthStep = 1e-6f;

    float m_fSamplingStep = 0.0f;
    uint8_t m_ui8Byte = 0;
    std::vector<CVector3> m_ControlPoints;  // P0..P3 of segment k at 4k..4k + 3
    std::vector<float> m_SegmentValues;
    std::vector<uint8_t> m_SampleSegments;
    std::vector<float> m_SampleParameters;
    std::vector<float> m_SegmentSplits;
};

class CKSpline4L : public IKPath
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(12, 31);
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKPath::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 31; }
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // then step, byte, control points, samples
    void ComputePositionOnPath(CVector3* a_pPosition, float a_fDistance, CVector3* a_pTangent) override;
    void ComputeTangent(unsigned a_uSample, CVector3* a_pOut) const;
    // The distance along the path of its point nearest to a_vPoint; 0 with fewer than two samples.
    float ComputeProjectionOnPath(CVector3 const& a_vPoint) const;

    float m_fSamplingStep = 0.0f;
    uint8_t m_ui8Byte = 0;
    std::vector<CVector3> m_ControlPoints;
    std::vector<CVector3> m_Samples;  // at equal distances
};
