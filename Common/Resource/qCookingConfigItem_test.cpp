// Cooking configuration items: their classes and member ids as stored data
// names them, the platform filter as an indexed member, and copies.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Kernel/qStream.h"
#include "Common/Resource/qCookingConfigItem.h"
#include "Common/Serialization/qTextSerializationAccess.h"

namespace
{
// Stores one item through the field serializer, by member id.
class qCCookingItemHolder : public qISerializable
{
    qDECLARE_CLASS(qCCookingItemHolder, qISerializable, 990140)
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override
    {
        qCVariant oItem;
        // The loading test reads its results straight from the object behind m_pItem, so the
        // variant has to refer to that object and not to a copy. The meta class is asked of the
        // object itself: m_pItem is a base pointer, yet the fields of the derived item are stored
        // too. m_pItem must be set before any save or load, as it is dereferenced here.
        oItem.Construct(m_pItem, *m_pItem->GetMetaClass(), false);
        return qReflectionSerialization::SerializeFields(a_roSerializer, qCSubject(oItem, nullptr, 0));
    }
    qICookingConfigItem* m_pItem = nullptr;
};
} // namespace
qIMPLEMENT_CLASS(qCCookingItemHolder);

TEST(qICookingConfigItem, ClassesAndMembersById)
{
    qCMetaClassLister& roLister = qCMetaClassLister::GrabInstance();
    // Class ids and member ids are separate number ranges: 159 is both the class
    // qCResourceCookingConfigItem and its member m_sName, and 160 is both the preload class and
    // the member m_sValue. Stored data relies on these numbers, so a changed id has to fail here.
    struct
    {
        unsigned int m_uClassId;
        char const* m_szName;
        unsigned int m_uParentId;
        std::vector<std::pair<unsigned int, char const*>> m_vOwnMembers;
    } const aCases[] = {
        {153, "qICookingConfigItem", qISerializable::c_uClassId, {{155, "m_sSkuFilter"}, {156, "m_abPlatformsFilter"}}},
        {159,
         "qCResourceCookingConfigItem",
         153,
         {{157, "m_sFileFilter"}, {158, "m_sResourceTypeFilter"}, {159, "m_sName"}, {160, "m_sValue"}}},
        {160, "qCPreloadCookingConfigItem", 153, {{161, "m_rrLevel"}}},
    };
    for (auto const& c : aCases)
    {
        qIMetaClass const* const pClass = roLister.TryFindMetaClass(c.m_uClassId);
        // A fatal check, since the lines below dereference the pointer; it ends the whole test,
        // not just this round of the loop.
        ASSERT_NE(pClass, nullptr) << c.m_szName;
        EXPECT_TRUE(pClass->GetName().Equals(c.m_szName)) << c.m_szName;
        ASSERT_NE(pClass->GetSuperClass(), nullptr) << c.m_szName;
        EXPECT_EQ(pClass->GetSuperClass()->GetId(), c.m_uParentId) << c.m_szName;
        for (auto const& [uId, szName] : c.m_vOwnMembers)
        {
            // With false only the members registered by the class itself are searched, with true
            // the inherited ones as well. A member that moved to the base class would therefore be
            // missed here.
            qIMetaAttribute const* const pMember = pClass->FindAttribute(uId, false);
            ASSERT_NE(pMember, nullptr) << c.m_szName << " " << uId;
            EXPECT_TRUE(pMember->GetName().Equals(szName)) << szName;
            EXPECT_TRUE(pMember->HasFlag(qIMetaField::c_uFlagSerialized)) << szName;
        }
        // The filters are inherited, not registered again.
        EXPECT_NE(pClass->FindAttribute(155, true), nullptr) << c.m_szName;
        // Both sides are booleans: class 153 must own member 156, while 159 and 160 must not
        // (false == false).
        EXPECT_EQ(c.m_uClassId == 153, pClass->FindAttribute(156, false) != nullptr) << c.m_szName;
    }
    // Member 157 belongs to the sibling class 159, so even the search through inherited members
    // must not find it from 160. The lookup needs no null check: the loop has already asserted
    // that class 160 exists.
    EXPECT_EQ(roLister.TryFindMetaClass(160)->FindAttribute(157, true), nullptr);
}

TEST(qICookingConfigItem, PlatformFilterIsEightIndexedBools)
{
    // The attribute is taken from the base class and then applied to a derived object, as a caller
    // that knows only the base would do.
    qIMetaAttribute const* const pFilter = qCTRegisterClass<qICookingConfigItem>::ms_pMetaClass->FindAttribute(156, false);
    ASSERT_NE(pFilter, nullptr);
    qCPreloadCookingConfigItem oItem;
    for (bool b : oItem.m_abPlatformsFilter)
        EXPECT_FALSE(b);
    ASSERT_TRUE(pFilter->_IsIndexed());
    EXPECT_EQ(pFilter->_GetIndexMax(&oItem), 8u);
    bool bTrue = true;
    qCVariant oTrue;
    oTrue.Construct(&bTrue, *qTGetMetaType<bool>(), false);
    // The third argument is the element index; the loop at the end shows that only element 2
    // changed.
    EXPECT_TRUE(pFilter->SetValue(&oItem, oTrue, 2, 0));
    // The valid indexes are 0 to 7, so 8 is the first one past the end and the call has to report
    // failure.
    EXPECT_FALSE(pFilter->SetValue(&oItem, oTrue, 8, 0));
    for (unsigned int i = 0; i < 8; ++i)
        EXPECT_EQ(oItem.m_abPlatformsFilter[i], i == 2) << i;
}

TEST(qICookingConfigItem, CopiesCopyEveryField)
{
    // The flags at 1 and 7 differ from the default false and include the last element, so a copy
    // that stops short of eight is noticed.
    qCResourceCookingConfigItem oResource;
    oResource.m_sSkuFilter = "Demo"_qs;
    oResource.m_abPlatformsFilter[1] = true;
    oResource.m_abPlatformsFilter[7] = true;
    oResource.m_sFileFilter = "*.tga"_qs;
    oResource.m_sResourceTypeFilter = "Texture"_qs;
    oResource.m_sName = "Compression"_qs;
    oResource.m_sValue = "DXT5"_qs;
    qCPreloadCookingConfigItem oPreload;
    oPreload.m_sSkuFilter = "Full"_qs;
    oPreload.m_abPlatformsFilter[0] = true;
    oPreload.m_rrLevel = qCResourceRef("Levels"_qs, "World/Forest.level.ot"_qs, nullptr);

    // Takes base references, so one check serves both item classes; the fields of each derived
    // class are compared separately below.
    auto const ExpectSameFilters = [](qICookingConfigItem const& a_roCopy, qICookingConfigItem const& a_roSource) {
        EXPECT_TRUE(a_roCopy.m_sSkuFilter.Equals(a_roSource.m_sSkuFilter));
        for (unsigned int i = 0; i < 8; ++i)
            EXPECT_EQ(a_roCopy.m_abPlatformsFilter[i], a_roSource.m_abPlatformsFilter[i]) << i;
    };
    // Through the copy constructor and through reflection alike.
    qCResourceCookingConfigItem const oResourceCopy(oResource);
    // The class creates the copy, so it is also given back to the same class through DestroyObject
    // once the checks are done.
    auto* const pResource = static_cast<qCResourceCookingConfigItem*>(
        qCTRegisterClass<qCResourceCookingConfigItem>::ms_pMetaClass->CopyCreateObject(&oResource));
    ASSERT_NE(pResource, nullptr);
    // The cast gives both pointers the same const type; a braced list of two different pointer
    // types could not be deduced for the loop.
    for (qCResourceCookingConfigItem const* p : {&oResourceCopy, static_cast<qCResourceCookingConfigItem const*>(pResource)})
    {
        ExpectSameFilters(*p, oResource);
        EXPECT_TRUE(p->m_sFileFilter.Equals("*.tga"));
        EXPECT_TRUE(p->m_sResourceTypeFilter.Equals("Texture"));
        EXPECT_TRUE(p->m_sName.Equals("Compression"));
        EXPECT_TRUE(p->m_sValue.Equals("DXT5"));
    }
    qCTRegisterClass<qCResourceCookingConfigItem>::ms_pMetaClass->DestroyObject(pResource);

    qCPreloadCookingConfigItem const oPreloadCopy(oPreload);
    auto* const pPreload = static_cast<qCPreloadCookingConfigItem*>(
        qCTRegisterClass<qCPreloadCookingConfigItem>::ms_pMetaClass->CopyCreateObject(&oPreload));
    ASSERT_NE(pPreload, nullptr);
    for (qCPreloadCookingConfigItem const* p : {&oPreloadCopy, static_cast<qCPreloadCookingConfigItem const*>(pPreload)})
    {
        ExpectSameFilters(*p, oPreload);
        EXPECT_TRUE(p->m_rrLevel == oPreload.m_rrLevel);
    }
    qCTRegisterClass<qCPreloadCookingConfigItem>::ms_pMetaClass->DestroyObject(pPreload);

    // A default-made item through reflection has empty fields and no platform.
    auto* const pEmpty = static_cast<qCPreloadCookingConfigItem*>(
        qCTRegisterClass<qCPreloadCookingConfigItem>::ms_pMetaClass->CreateObject());
    // No source object is involved here: the values come from the item's own construction, which
    // must leave the reference empty and all eight flags false.
    ASSERT_NE(pEmpty, nullptr);
    EXPECT_TRUE(pEmpty->m_rrLevel.IsEmpty());
    EXPECT_EQ(pEmpty->m_sSkuFilter.GetLength(), 0u);
    for (bool b : pEmpty->m_abPlatformsFilter)
        EXPECT_FALSE(b);
    qCTRegisterClass<qCPreloadCookingConfigItem>::ms_pMetaClass->DestroyObject(pEmpty);
}

TEST(qICookingConfigItem, FieldSerializerStoresTheMembersById)
{
    qCResourceCookingConfigItem oSaved;
    oSaved.m_sSkuFilter = "Demo"_qs;
    oSaved.m_abPlatformsFilter[3] = true;
    oSaved.m_abPlatformsFilter[6] = true;
    oSaved.m_sFileFilter = "Ui/*.tga"_qs;
    oSaved.m_sResourceTypeFilter = "Texture"_qs;
    oSaved.m_sName = "Mips"_qs;
    oSaved.m_sValue = "0"_qs;
    // The text form runs first, then the binary one. oSaved serves both passes, so saving must
    // leave it unchanged; holders, target and stream are new in each pass.
    for (bool bBinary : {false, true})
    {
        qCCookingItemHolder oSaver;
        oSaver.m_pItem = &oSaved;
        qCResourceCookingConfigItem oLoaded;
        // Set on purpose where the saved item has false. The load must write false over it, so a
        // loader that stored only the true flags would fail at index 0 below.
        oLoaded.m_abPlatformsFilter[0] = true;
        qCCookingItemHolder oLoader;
        oLoader.m_pItem = &oLoaded;
        if (bBinary)
        {
            qCMemoryBinaryStream oStream;
            ASSERT_TRUE(qISerializable::SaveContentToBinaryStream(oSaver, oStream));
            // Saving leaves the position behind the last byte written, so the load would find
            // nothing without going back. The text stream is loaded without this step.
            oStream.SeekToBeginning();
            ASSERT_TRUE(qISerializable::LoadContentFromBinaryStream(oLoader, oStream));
        }
        else
        {
            qCMemoryTextStream oStream;
            ASSERT_TRUE(qISerializable::SaveContentToTextStream(oSaver, oStream));
            ASSERT_TRUE(qISerializable::LoadContentFromTextStream(oLoader, oStream));
        }
        EXPECT_TRUE(oLoaded.m_sSkuFilter.Equals("Demo")) << bBinary;
        // Elements 3 and 6 were saved as true and the other six as false, index 0 included, which
        // started as true in oLoaded. The streamed values name the pass and the element when a
        // check fails.
        for (unsigned int i = 0; i < 8; ++i)
            EXPECT_EQ(oLoaded.m_abPlatformsFilter[i], i == 3 || i == 6) << bBinary << " " << i;
        EXPECT_TRUE(oLoaded.m_sFileFilter.Equals("Ui/*.tga")) << bBinary;
        EXPECT_TRUE(oLoaded.m_sResourceTypeFilter.Equals("Texture")) << bBinary;
        EXPECT_TRUE(oLoaded.m_sName.Equals("Mips")) << bBinary;
        EXPECT_TRUE(oLoaded.m_sValue.Equals("0")) << bBinary;
    }

    // A resource reference has no text serialization access, so the field
    // serializer refuses the preload item rather than store part of it.
    qCPreloadCookingConfigItem oPreload;
    oPreload.m_rrLevel = qCResourceRef("Levels"_qs, "A.level.ot"_qs, nullptr);
    qCCookingItemHolder oSaver;
    oSaver.m_pItem = &oPreload;
    qCMemoryTextStream oStream;
    // Only the returned failure is checked, not what the stream holds by then.
    EXPECT_FALSE(qISerializable::SaveContentToTextStream(oSaver, oStream));
}
