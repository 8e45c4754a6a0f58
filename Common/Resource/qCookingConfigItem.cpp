// The cooking configuration items' reflection: their members by id, stored
// by the field serializer like every attribute.
#include "Common/Resource/qCookingConfigItem.h"

#include "Common/Reflection/qCollectionMetaClass.h"
#include "Common/Reflection/qMetaAttribute.h"

qIMPLEMENT_CLASS(qICookingConfigItem);
qIMPLEMENT_CLASS(qCResourceCookingConfigItem);
qIMPLEMENT_CLASS(qCPreloadCookingConfigItem);

namespace
{
// Offsets taken on an object: the classes are not standard-layout.
template <class C>
unsigned long _qOffsetIn(C const& a_roSample, void const* a_pMember)
{
    // The member must lie inside the very object passed as the sample. With the object at 1000 and
    // the member at 1016 the offset is 16.
    return static_cast<unsigned long>(static_cast<char const*>(a_pMember) - reinterpret_cast<char const*>(&a_roSample));
}
} // namespace

void qICookingConfigItem::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // The sample only serves to measure offsets and goes away at the end of the function; no
    // pointer to it is registered.
    qICookingConfigItem const oSample;
    qTRegisterAttribute<qCTString<char>>(a_roMetaClass, 155, "m_sSkuFilter"_qs, _qOffsetIn(oSample, &oSample.m_sSkuFilter));
    // The 8 must equal the length of m_abPlatformsFilter, or the attribute would cover too few
    // elements or run past the array.
    auto* const pPlatforms = new qCTNativeArrayMetaAttribute<bool>(8);
    __qRegisterAttribute(0, a_roMetaClass, *pPlatforms, 156, "m_abPlatformsFilter"_qs, g_sCurrentCategory,
                         _qOffsetIn(oSample, &oSample.m_abPlatformsFilter));
    pPlatforms->SetType(qTGetMetaType<bool>());
}

void qCResourceCookingConfigItem::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // The two filters of the base class are registered by its own StaticConstructor and are not
    // repeated here.
    qCResourceCookingConfigItem const oSample;
    qTRegisterAttribute<qCTString<char>>(a_roMetaClass, 157, "m_sFileFilter"_qs, _qOffsetIn(oSample, &oSample.m_sFileFilter));
    qTRegisterAttribute<qCTString<char>>(a_roMetaClass, 158, "m_sResourceTypeFilter"_qs,
                                         _qOffsetIn(oSample, &oSample.m_sResourceTypeFilter));
    // Member ids run on across the three classes, from 155 to 161. They are counted apart from the
    // class ids, where 159 and 160 appear too.
    qTRegisterAttribute<qCTString<char>>(a_roMetaClass, 159, "m_sName"_qs, _qOffsetIn(oSample, &oSample.m_sName));
    qTRegisterAttribute<qCTString<char>>(a_roMetaClass, 160, "m_sValue"_qs, _qOffsetIn(oSample, &oSample.m_sValue));
}

void qCPreloadCookingConfigItem::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    qCPreloadCookingConfigItem const oSample;
    // Registered as a resource reference and not as a string, unlike the filters.
    qTRegisterAttribute<qCResourceRef>(a_roMetaClass, 161, "m_rrLevel"_qs, _qOffsetIn(oSample, &oSample.m_rrLevel));
}
