// The base of everything the renderer extracts (geometries, the renderer's
// managers, screen effects): its link in the accumulator list it sits in,
// its priority parent, sorting coefficient, light set and rendering flags,
// whose low five bits name its accumulator.
#pragma once

#include <cstdint>

#include "K/KCore/IKBaseClass.h"

class CLightSet;
class IAccumulator;

class IRendableObject : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 13;
    static constexpr unsigned c_uClassID = 42;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    static constexpr uint32_t c_u32AccumulatorMask = 0x1F;
    static constexpr uint32_t c_u32InSortedMainList = 0x40;  // bit 6, while in a kind-A main list

    enum EState : int
    {
        eStateOff = 0,
        eStateOn = 1,
        eStatePerObject = 2,  // decided per object by its rendering properties
    };
    enum ESortingOrder : int
    {
        eSortingNone = 0,
        eSortingByCoefficient = 1,  // larger coefficients first
    };
    enum ESortingType : int
    {
        eSortingPlain = 0,
        eSortingByPriority = 1,  // objects with a priority parent go to the priority lists
    };

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    void Destroy() override { m_pLightSet = nullptr; }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;  // registers itself for saving; 1
    int Save(IKFile*, ESerializationType) override { return 1; }
    // Type 0: priority parent, light set (references of their kinds, else the
    // load fails), rendering flags. The accumulator link is cleared.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType) override { return 1; }
    unsigned GetSerializationFlags() const override { return 2; }

    virtual bool KUGetCheckStateTrue() const { return false; }
    virtual bool KUGetUseUniqueNameTrue() const { return true; }
    virtual void PreUpdate(IKTime*) {}
    virtual void UpdateAndExtract(IAccumulator**, IKTime*) {}
    virtual void Render(IKTime*) = 0;  // no pass of the frame calls it
    virtual void UpdateProperties() {}
    virtual CLightSet* ChangeLightSet(CLightSet* a_pLightSet);  // the old one
    virtual void KUSetLightSet(CLightSet* a_pLightSet, bool) { m_pLightSet = a_pLightSet; }
    virtual bool CanBeUpdated() { return true; }
    virtual void ComputeSortingCoef(ESortingOrder) { m_fSortingCoef = 0.0f; }

    // Nothing changes when this object is among the parent's priority ancestors.
    void SetPriorityParent(IRendableObject* a_pParent);
    uint32_t GetAccumulatorIndex() const { return m_ui32RenderingFlags & c_u32AccumulatorMask; }

    IRendableObject* m_pAccumulatorNext = nullptr;  // null while in no accumulator list
    IRendableObject* m_pPriorityParent = nullptr;
    float m_fSortingCoef = 0.0f;
    CLightSet* m_pLightSet = nullptr;
    uint32_t m_ui32RenderingFlags = 0;
};
