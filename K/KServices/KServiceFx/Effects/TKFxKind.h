// What every effect kind shares: a data class (type 12) naming its effect
// class, and an effect class holding the data of its kind only.
#pragma once

#include "K/KBasic/KReference.h"
#include "K/KCore/IKFxData.h"
#include "K/KServices/KServiceFx/Effects/IKFx.h"

template <unsigned t_uClassID, unsigned t_uFxIdent>
class TKFxData : public IKFxData
{
public:
    static constexpr unsigned c_uClassID = t_uClassID;
    static constexpr unsigned c_uIdent = KMakeIdent(12, t_uClassID);
    static constexpr unsigned c_uFxIdent = t_uFxIdent;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKFxData::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return 12; }
    unsigned GetClassID() const override { return t_uClassID; }
    unsigned GetAssociatedFxClassIdentifier() const override { return t_uFxIdent; }
};

// TBase is IKNodeFx or IKNode2dFx; TData the kind's data class.
template <class TBase, unsigned t_uClassID, class TData>
class TKFx : public TBase
{
public:
    static constexpr unsigned c_uClassID = t_uClassID;
    static constexpr unsigned c_uIdent = KMakeIdent(12, t_uClassID);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || TBase::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return 12; }
    unsigned GetClassID() const override { return t_uClassID; }
    IKFxData* GetFxData() const override { return m_pData; }
    void SetFxData(IKFxData* a_pData) override { m_pData = KReferenceOfKind<TData>(a_pData, TData::c_uIdent); }

    TData* m_pData = nullptr;
};
