// The meta-classes of the two string types. Their names and labels are fixed
// at construction: renaming or relabelling one is a fatal error.
#pragma once

#include "Common/Reflection/qRegisterClass.h"

class qCStringMetaClass : public qCMetaClass
{
public:
    static constexpr unsigned int c_uStringAId = 17615498;
    static constexpr unsigned int c_uStringWId = 17615499;

    // "qCTString<qCharA>"/"ASCII string" for 17615498, "qCTString<qCharW>"/"Wide string" otherwise.
    explicit qCStringMetaClass(unsigned int a_uId);

    void SetName(qCTStr<char> const&) override;         // fatal
    void SetLabel(qCTStr<char> const&) override;        // fatal
};

template <class S>
class qCTStringMetaClass : public qCStringMetaClass
{
public:
    qCTStringMetaClass()
        : qCStringMetaClass(std::is_same_v<S, qCTString<char>> ? c_uStringAId : c_uStringWId)
    {
        SetObjectSizeAndAlign(sizeof(S), alignof(S));
        m_pfDefaultConstruct = &qSTTypeConstruction<S>::DefaultConstruct;
        m_pfCopyConstruct = &qSTTypeConstruction<S>::CopyConstruct;
        m_pfDestruct = &qSTTypeConstruction<S>::Destruct;
    }
};
