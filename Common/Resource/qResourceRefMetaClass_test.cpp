// Typed references reflected: full id, name, label, kind, construction.
#include <gtest/gtest.h>

#include "Common/Resource/qResourceRefMetaClass.h"
#include "Common/Resource/qTextStream.h"

namespace
{
// Queues the typed reference's meta-class during static initialization, so that the program's
// start-up creates it before the test runs. The test then checks its identity, its place in the
// class tree and the life of an object made through it.
[[maybe_unused]] qIMetaClass* const s_pTextStreamRef = qCTRegisterClass<qCTResourceRef<qCTextStream>>::Register();
}

TEST(qIResourceRefMetaClass, TypedReferenceIsAKindOfReference)
{
    qIMetaClass const* const pClass = qCTRegisterClass<qCTResourceRef<qCTextStream>>::MetaClass();
    ASSERT_NE(pClass, nullptr);
    qCMetaTypeFullId oId;
    oId.Append(17615505, false);
    oId.Append(22016548, false);
    // Also shows that the all-ones placeholder left by Register, which would pass the null check
    // too, has been replaced by the registered object.
    EXPECT_EQ(qCMetaClassLister::GrabInstance().TryFindMetaClassByFullId(oId), pClass);
    EXPECT_EQ(pClass->GetId(), 17615505u);
    EXPECT_TRUE(pClass->GetName().Equals("qCTResourceRef<qCTextStream>")) << pClass->GetName().m_sz;
    EXPECT_TRUE(pClass->GetLabel().Equals("Reference to Text resource")) << pClass->GetLabel().m_sz;
    qIMetaClass const* const pReference = qCTRegisterClass<qCResourceRef>::MetaClass();
    EXPECT_EQ(pClass->GetSuperClass(), pReference);
    EXPECT_TRUE(pClass->IsKindOf(*pClass));
    EXPECT_TRUE(pClass->IsKindOf(*pReference));
    EXPECT_FALSE(pReference->IsKindOf(*pClass));
    EXPECT_EQ(static_cast<qIResourceRefMetaClass const*>(pClass)->GetResourceClass(),
              qCTRegisterClass<qCTextStream>::MetaClass());
    EXPECT_EQ(pClass->GetObjectSizeAndAlign().m_uSize, sizeof(qCTResourceRef<qCTextStream>));

    auto* const pRef = static_cast<qCTResourceRef<qCTextStream>*>(pClass->CreateObject());
    ASSERT_NE(pRef, nullptr);
    EXPECT_TRUE(pRef->IsEmpty());
    // Filled before copying, so that a copy that was merely default-constructed would compare
    // unequal.
    pRef->Set("Scripts"_qs, "Intro.gm"_qs);
    auto* const pCopy = static_cast<qCTResourceRef<qCTextStream>*>(pClass->CopyCreateObject(pRef));
    EXPECT_TRUE(*pCopy == *pRef);
    // Both objects came from the meta-class, so they are given back through it.
    pClass->DestroyObject(pCopy);
    pClass->DestroyObject(pRef);
}
