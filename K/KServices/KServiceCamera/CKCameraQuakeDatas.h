// A camera quake's data (component 12, 217): amplitude and frequency curves
// over the quake's time and an amplitude scale. Embedded in the objects that
// start quakes, which call its Load and Destroy from their own.
#pragma once

#include <cstdint>

#include "K/KCore/IKModule.h"

class CKCameraQuakeDatas : public IKComponent
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 217;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    static constexpr unsigned short c_u16MsgQuake = 0x601;
    static constexpr unsigned short c_u16MsgStopQuake = 0x602;

    struct SKey
    {
        float m_fTime;
        float m_fValue;
    };

    CKCameraQuakeDatas() = default;
    CKCameraQuakeDatas(CKCameraQuakeDatas const&) = delete;
    CKCameraQuakeDatas& operator=(CKCameraQuakeDatas const&) = delete;
    ~CKCameraQuakeDatas() override;  // a quake it drives only settles from then on

    bool IsKindOfClass(unsigned a_uIdent) const override { return a_uIdent == c_uIdent || a_uIdent == c_uClassType; }
    void Destroy() override;  // both key arrays freed
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    // 0x601 starts a quake with this data, 0x602 stops the running one.
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override;
    int RecursiveRegistration(ESerializationType) override { return 1; }
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // as Load reads it
    // Level pass; 0 leaving the data as it was when the record is cut short or
    // holds a value that is not finite.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType) override { return 1; }
    int GetInfo(IKInfo*, EGetInfoRequestType) override { return 1; }

    // The first key at or after t, interpolated from the one before it; 0
    // after the last key and without keys. The amplitude is scaled.
    float ComputeAmplitudeAtTime(float a_fTime) const;
    float ComputeFrequencyAtTime(float a_fTime) const;
    // The time of the last amplitude key; 0 without amplitude keys.
    float GetDuration() const;

    SKey* m_pAmplitudeKeys = nullptr;
    uint32_t m_u32NbAmplitudeKeys = 0;
    SKey* m_pFrequencyKeys = nullptr;
    uint32_t m_u32NbFrequencyKeys = 0;
    float m_fAmplitudeScale = 1.0f;
};
