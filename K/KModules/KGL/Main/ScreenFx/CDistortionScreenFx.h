// The distortion screen effect (13, 49) and its record (13, 50): the screen
// warped around a point along an amplitude curve. Only the drawing shows it,
// and no pass draws it, so what remains is its switching on and off and the
// record's data and grid.
#pragma once

#include <cstdint>

#include "K/KBasic/CColor.h"
#include "K/KBasic/CVector3.h"
#include "K/KModules/KGL/Main/ScreenFx/IScreenFx.h"

class CSGLeaf;

class CDistortionScreenData : public IKSerializable
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(13, 50);

    struct SKey
    {
        float m_fTime;
        float m_fAmplitude;
    };

    CDistortionScreenData() { InitializeData(); }
    ~CDistortionScreenData() override { KUDestroy(); }
    CDistortionScreenData(CDistortionScreenData const&) = delete;
    CDistortionScreenData& operator=(CDistortionScreenData const&) = delete;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    void Destroy() override { KUDestroy(); }
    unsigned GetClassType() const override { return 13; }
    unsigned GetClassID() const override { return 50; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile*, ESerializationType) override { return 1; }
    // Type 0: n, three floats, colour, K keys, offset. 0 when short; the keys
    // are gone then. The grid is built when the drawing first asks for it.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType) override { return 1; }
    virtual int KUInitialize()
    {
        InitializeData();
        return 1;
    }
    virtual void KUDestroy();  // the grid and the keys freed
    virtual int KUPostLoadVersionUpdate(ESerializationType) { return 1; }

    void InitializeData();
    // n x n vertices and (n - 1)(2n + 3) - 1 indices: rows of triangle strips
    // joined by repeated indices. Below 2 there is no grid (the count would be
    // negative).
    bool BuildGrid();
    bool GetGrid();  // built on first use; false when there is none
    float GetAmplitude(float a_fTime) const;
    float GetMaxAmplitude() const;
    // One grid point pulled toward the centre by the amplitude a_vAmplitude.x;
    // its alpha byte follows the pull.
    void ComputeDistortion(unsigned char* a_pAlpha, CVector2& a_rPoint, CVector2 const& a_vCentre,
                           CVector2 const& a_vAmplitude) const;

    uint32_t m_ui32NbIndices = 0;
    uint8_t m_ui8GridSize = 10;
    CColor m_Color = g_opacWhite;
    CVector2* m_pVertices = nullptr;  // malloc'd
    uint16_t* m_pIndices = nullptr;   // malloc'd
    float m_fFirstParameter = 2.0f;
    CVector3 m_vOffset;
    float m_fAlphaScale = 0.02f;
    float m_fDecay = 0.002f;
    SKey* m_pKeys = nullptr;  // malloc'd
    uint32_t m_ui32NbKeys = 0;

private:
    void FreeGrid();
};

class CDistortionScreenFx : public IScreenFx
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(13, 49);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IScreenFx::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 49; }
    int Save(IKFile*, ESerializationType) override { return 1; }
    int PostLoad(ESerializationType a_eType) override;  // type 0: off, nothing held
    unsigned GetSerializationFlags() const override { return 2; }
    void UpdateAndExtract(IAccumulator**, IKTime*) override {}  // never extracted
    void Render(IKTime*) override {}

    void StartDistortion(CDistortionScreenData* a_pData);  // null switches it off
    void StopDistortion();
    CDistortionScreenData* GetDistortionData() const { return m_pData; }  // a stopping node checks it is still its own

    float m_fElapsed = 0.0f;
    CSGLeaf* m_pCentre = nullptr;
    CDistortionScreenData* m_pData = nullptr;
};
