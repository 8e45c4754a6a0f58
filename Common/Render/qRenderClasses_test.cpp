// The registration facts of the render resource classes in one table, and
// what the reflection system does with them: creation by id from an object
// file, copies, plug classes attached to parameter classes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Render/qCubeMapTexture.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qMesh.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qParticleTank.h"
#include "Common/Render/qRenderTarget.h"
#include "Common/Render/qShader.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Render/qShaderParamBloc.h"
#include "Common/Render/qShaderVariant.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// Holds one object by pointer, as object files keep owned objects, and adopts
// what a load creates.
class qCRenderClassTestHolder : public qISerializable
{
    // The holder carries an id of its own, which GetClassId returns through c_uClassId, so it is
    // saved and loaded like the classes under test.
    qDECLARE_CLASS(qCRenderClassTestHolder, qISerializable, 940590001)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

    qCRenderClassTestHolder() = default;
    // Not copyable: two holders with the same m_pHeld and m_bOwned set would both destroy that
    // object.
    qCRenderClassTestHolder(qCRenderClassTestHolder const&) = delete;
    ~qCRenderClassTestHolder() override
    {
        // Only an adopted object is destroyed, and through its own metaclass, since only the base
        // type is known here. A holder lent a stack object for saving keeps m_bOwned false and
        // leaves it alone.
        if (m_pHeld && m_bOwned)
            m_pHeld->GetMetaClass()->DestroyObject(m_pHeld);
    }
    bool Serialize(qISerializer& a_roSerializer) override
    {
        // The base part goes first and the chain stops at the first failure, so a load that fails
        // here returns before m_bOwned is touched.
        if (!qISerializable::Serialize(a_roSerializer) || !a_roSerializer.Serialize(m_pHeld, "Held"))
            return false;
        // After a load the pointer was filled in by the serializer; the result of the adoption
        // decides whether this holder destroys the object. Saving changes no ownership.
        if (!a_roSerializer.IsSaving() && m_pHeld)
            m_bOwned = a_roSerializer.AdoptTableObject(m_pHeld);
        return true;
    }

    qISerializable* m_pHeld = nullptr;
    bool m_bOwned = false;
};
qIMPLEMENT_CLASS(qCRenderClassTestHolder);

qCMetaClass const* RenderClass(unsigned int a_uId)
{
    // The cast makes an unknown id and an id of some other kind of metaclass, such as an
    // enumeration's, both come out as null.
    return dynamic_cast<qCMetaClass const*>(qCMetaClassLister::GrabInstance().TryFindMetaClass(a_uId));
}
} // namespace

TEST(qRenderClasses, ResourceRowsHaveTheirIdsParentsAndNoCopyEntry)
{
    constexpr unsigned int c_uResource = 6070, c_uSerializable = 1941868;
    struct qSRow
    {
        unsigned int m_uId;
        char const* m_szName;
        unsigned int m_uParent;
        bool m_bCopies;
    };
    // The last column is the expected presence of a copy entry: only the mip has one. The parent
    // of qCShaderParamSetEx is the id of the row before it, so that pair covers a parent that is
    // neither of the two common ones.
    qSRow const aRows[] = {
        {5822, "qCMaterial", c_uResource, false},
        {5878, "qCTexture", c_uResource, false},
        {51878, "qCTextureMip", c_uSerializable, true},
        {213448578, "qCCubeMapTexture", c_uResource, false},
        {5825, "qCMeshBuffer", c_uResource, false},
        {5824, "qCMesh", c_uResource, false},
        {5816, "qCGeometry", c_uResource, false},
        {5826, "qCParticleTank", c_uResource, false},
        {5715, "qCTrailTank", c_uResource, false},
        {40075118, "qCShader", c_uResource, false},
        {40078239, "qCShaderVariant", c_uResource, false},
        {42140684, "qCRenderTarget", c_uResource, false},
        {40046466, "qCShaderParamSet", c_uSerializable, false},
        {231694491, "qCShaderParamSetEx", 40046466, false},
        {231594485, "qCShaderParamBlocDef", c_uSerializable, false},
        {231594486, "qCShaderParamBlocValues", c_uSerializable, false},
    };
    for (qSRow const& r : aRows)
    {
        qCMetaClass const* const p = RenderClass(r.m_uId);
        // An assertion and not an expectation, because the next checks read through the pointer.
        ASSERT_NE(p, nullptr) << r.m_szName;
        EXPECT_EQ(std::string(p->GetName().m_sz), r.m_szName);
        ASSERT_NE(p->GetSuperClass(), nullptr) << r.m_szName;
        EXPECT_EQ(p->GetSuperClass()->GetId(), r.m_uParent) << r.m_szName;
        // Together with the missing abstract flag below, this says that an object of the class can
        // be made from its metaclass alone.
        EXPECT_NE(p->m_pfDefaultConstruct, nullptr) << r.m_szName;
        // Compared as two booleans, so a copy entry that turns up on a row marked false fails just
        // as a missing one does on the mip.
        EXPECT_EQ(p->m_pfCopyConstruct != nullptr, r.m_bCopies) << r.m_szName;
        EXPECT_FALSE(p->HasFlag(qIMetaItem::c_uFlagAbstract)) << r.m_szName;
    }
    // The override is a root of its own.
    qCMetaClass const* const pOverride = RenderClass(40143663);
    ASSERT_NE(pOverride, nullptr);
    EXPECT_EQ(std::string(pOverride->GetName().m_sz), "qCMaterialOverride");
    EXPECT_FALSE(pOverride->IsChildOfClass(*RenderClass(c_uResource)));
    EXPECT_EQ(pOverride->m_pfCopyConstruct, nullptr);

    // A second registration finds the class and makes nothing.
    qIMetaClass* const pBefore = qCTRegisterClass<qCRenderTarget>::MetaClass();
    // Both classes are already registered at this point, as the lookups above found them. The
    // pointers compared below must therefore be the old ones, both from the template and from the
    // lister by id.
    qCTRegisterClass<qCRenderTarget>::InitializeMetaClass();
    qCTRegisterClass<qCMaterial>::InitializeMetaClass();
    EXPECT_EQ(qCTRegisterClass<qCRenderTarget>::MetaClass(), pBefore);
    EXPECT_EQ(RenderClass(42140684), pBefore);
    EXPECT_EQ(RenderClass(5822), qCTRegisterClass<qCMaterial>::MetaClass());
}

TEST(qRenderClasses, AnObjectFileNamingTheMaterialIdCreatesAMaterial)
{
    qCMaterial oMaterial;
    qCRenderClassTestHolder oSaved;
    // Lent, not given: the material lives on the stack and oSaved never sets m_bOwned.
    oSaved.m_pHeld = &oMaterial;
    std::string const sText = qTestSaveText(oSaved);
    oSaved.m_pHeld = nullptr;
    // The text must name the held object's class by its id in brackets, as that is what the load
    // has to create the object from.
    EXPECT_NE(sText.find("[5822]"), std::string::npos) << sText;
    qCRenderClassTestHolder oLoaded;
    // The load starts from an empty holder, so the object found in it afterwards can only have
    // been created by the load.
    ASSERT_TRUE(qTestLoadText(sText, oLoaded)) << sText;
    ASSERT_NE(oLoaded.m_pHeld, nullptr);
    EXPECT_EQ(oLoaded.m_pHeld->GetClassId(), 5822u);
    EXPECT_NE(dynamic_cast<qCMaterial*>(oLoaded.m_pHeld), nullptr);
    // Adopted, so the destructor of oLoaded destroys the material when the test ends.
    EXPECT_TRUE(oLoaded.m_bOwned);
}

// The copy frees its own block: both copies go without a double free.
TEST(qRenderClasses, AReflectionCopyOfAMipOwnsItsBytes)
{
    qIMetaClass const* const pClass = qCTRegisterClass<qCTextureMip>::MetaClass();
    ASSERT_NE(pClass, nullptr);
    // A default-made mip checks creation next to copying; it is destroyed through the same
    // metaclass at the end.
    qCTextureMip* const pOriginal = pClass->CreateObjectPtrT<qCTextureMip>();
    ASSERT_NE(pOriginal, nullptr);
    qCTextureMip oSized(6);
    std::memcpy(oSized.m_pData, "abcdef", 6);
    // The source is a stack object that the metaclass did not create; copying asks only for a
    // reference to it.
    qCTextureMip* const pCopy = pClass->CreateObjectCopyPtrT(oSized);
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(pCopy->m_uSize, 6u);
    ASSERT_NE(pCopy->m_pData, nullptr);
    // Different addresses with equal bytes show a copied block, not a shared pointer.
    EXPECT_NE(pCopy->m_pData, oSized.m_pData);
    EXPECT_EQ(std::memcmp(pCopy->m_pData, "abcdef", 6), 0);
    // The remainder of the address by 4 is zero, so the copied block starts on a four-byte
    // boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pCopy->m_pData) % 4, 0u);
    // Writing to the source after the copy must leave the copy's first byte at 'a'.
    oSized.m_pData[0] = 'z';
    EXPECT_EQ(pCopy->m_pData[0], 'a');
    pClass->DestroyObject(pCopy);
    pClass->DestroyObject(pOriginal);
}

TEST(qIShaderParam, PlugClassesAreAttachedToParameterClassesOrNull)
{
    // Four local metaclasses are enough here, since the checks compare addresses and create no
    // objects from them.
    qCMetaClass oParamClass(0, true, false, false, false);
    qCMetaClass oOtherParamClass(0, true, false, false, false);
    qCMetaClass oPlugClass(0, true, false, false, false);
    qCMetaClass oOtherPlugClass(0, true, false, false, false);
    EXPECT_EQ(qIShaderParam::Get2dGraphPlugType(oParamClass), nullptr);
    qIShaderParam::Set2dGraphPlugType(oParamClass, &oPlugClass);
    EXPECT_EQ(qIShaderParam::Get2dGraphPlugType(oParamClass), &oPlugClass);
    // The link belongs to one parameter class: a second class stays without a plug.
    EXPECT_EQ(qIShaderParam::Get2dGraphPlugType(oOtherParamClass), nullptr);
    // The link is kept as user data of the parameter class under the id 34512, which is where a
    // lookup by id finds it.
    EXPECT_NE(oParamClass.FindUserData(34512), nullptr);
    qIShaderParam::Set2dGraphPlugType(oParamClass, &oOtherPlugClass);   // replaces
    EXPECT_EQ(qIShaderParam::Get2dGraphPlugType(oParamClass), &oOtherPlugClass);
    // Setting null takes the link back, and the getter answers as it did before the first set.
    qIShaderParam::Set2dGraphPlugType(oParamClass, nullptr);
    EXPECT_EQ(qIShaderParam::Get2dGraphPlugType(oParamClass), nullptr);
}
