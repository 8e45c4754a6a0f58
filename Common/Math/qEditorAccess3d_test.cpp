#include "Common/Math/qEditorAccess3d.h"

#include <gtest/gtest.h>

#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaClassLister.h"

namespace
{
struct qSAccessRegistration
{
    qIMetaClass const* m_pClass;
    unsigned int m_uId;
    char const* m_szName;
    unsigned int m_uSize, m_uAlign;
    unsigned int m_uSuperId;
    char const* m_szLabel;                              // a class without a static constructor shows its name
    bool m_bKind;
};
} // namespace

TEST(qEditorAccess3d, RegistrationTable)
{
    qSAccessRegistration const aRows[] = {
        {qCTRegisterClass<qITransform3dAccess>::ms_pMetaClass, 30584693, "qITransform3dAccess", 8, 8, 1856083, "qITransform3dAccess", false},
        {qCTRegisterClass<qIRotate3dAccess>::ms_pMetaClass, 1856084, "qIRotate3dAccess", 8, 8, 30584693, "Rotate", false},
        {qCTRegisterClass<qIScale3dAccess>::ms_pMetaClass, 1856085, "qIScale3dAccess", 8, 8, 30584693, "Scale", false},
        {qCTRegisterClass<qIMove3dAccess>::ms_pMetaClass, 1856086, "qIMove3dAccess", 8, 8, 30584693, "Move", false},
        {qCTRegisterClass<qCFuncMove3dAccess>::ms_pMetaClass, 3931745, "qCFuncMove3dAccess", 16, 8, 1856086, "qCFuncMove3dAccess", false},
        {qCTRegisterClass<qCFieldMove3dAccess>::ms_pMetaClass, 43686560, "qCFieldMove3dAccess", 8, 8, 1856086, "qCFieldMove3dAccess", false},
        {qCTRegisterClass<qIPick3dAccess>::ms_pMetaClass, 2060450, "qIPick3dAccess", 0, 0, 1856083, "qIPick3dAccess", true},
    };
    qCMetaClassLister& roLister = qCMetaClassLister::GrabInstance();
    for (qSAccessRegistration const& r : aRows)
    {
        ASSERT_NE(r.m_pClass, nullptr) << r.m_szName;
        EXPECT_EQ(roLister.TryFindMetaClass(r.m_uId), r.m_pClass) << r.m_szName;
        EXPECT_STREQ(r.m_pClass->GetName().m_sz, r.m_szName);
        if (!r.m_bKind)                                 // a kind has no size to ask for
        {
            EXPECT_EQ(r.m_pClass->GetObjectSizeAndAlign().m_uSize, r.m_uSize) << r.m_szName;
            EXPECT_EQ(r.m_pClass->GetObjectSizeAndAlign().m_uAlign, r.m_uAlign) << r.m_szName;
        }
        ASSERT_NE(r.m_pClass->GetSuperClass(), nullptr) << r.m_szName;
        EXPECT_EQ(r.m_pClass->GetSuperClass()->GetId(), r.m_uSuperId) << r.m_szName;
        EXPECT_EQ(r.m_pClass->GetFlags() & 0x60u, 0x40u) << r.m_szName;
        EXPECT_STREQ(r.m_pClass->GetLabel().m_sz ? r.m_pClass->GetLabel().m_sz : "", r.m_szLabel) << r.m_szName;
        // A full meta-class is a kind meta-class with more.
        EXPECT_EQ(dynamic_cast<qCMetaClass const*>(r.m_pClass) == nullptr, r.m_bKind) << r.m_szName;
    }
}

TEST(qEditorAccess3d, InitialisingAgainKeepsTheMetaClassesAndCreatesNone)
{
    qCMetaClassLister& roLister = qCMetaClassLister::GrabInstance();
    unsigned int const uBefore = roLister.GetMetaClasses().GetLength();
    qIMetaClass* const pField = qCTRegisterClass<qCFieldMove3dAccess>::ms_pMetaClass;
    qIMetaClass* const pMove = qCTRegisterClass<qIMove3dAccess>::ms_pMetaClass;
    qCTRegisterClass<qCFieldMove3dAccess>::InitializeMetaClass();
    qCTRegisterClass<qIPick3dAccess>::InitializeMetaClass();
    EXPECT_EQ(roLister.GetMetaClasses().GetLength(), uBefore);
    EXPECT_EQ(qCTRegisterClass<qCFieldMove3dAccess>::ms_pMetaClass, pField);
    EXPECT_EQ(qCTRegisterClass<qIMove3dAccess>::ms_pMetaClass, pMove);
    // The field mover's chain reaches the root access class, each class once.
    unsigned int uDepth = 0;
    for (qIMetaClass const* p = pField; p; p = p->GetSuperClass())
        ++uDepth;
    EXPECT_EQ(uDepth, 4u);
}

TEST(qEditorAccess3d, AnObjectSeenThroughAnInterfaceReportsItsOwnClass)
{
    struct qCPointField : public qCFieldMove3dAccess
    {
        mutable qCVec3 m_v;
        qCVec3* GetField(qCSubject const&) const override { return &m_v; }
    } oField;
    qIMove3dAccess const& roMove = oField;
    qIMetaClass const* const pMove = qCTRegisterClass<qIMove3dAccess>::ms_pMetaClass;
    EXPECT_EQ(static_cast<qCMetaClass const*>(pMove)->GetObjectBestMetaClass(&roMove)->GetId(), 43686560u);
    roMove.Move(qCSubject(), qCVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(oField.m_v, qCVec3(1.0f, 2.0f, 3.0f));

    static qCVec3 s_vMoved;
    qCFuncMove3dAccess const oFunc([](qCSubject const&, qCVec3 const& a_v) { s_vMoved = a_v; });
    oFunc.Move(qCSubject(), qCVec3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(s_vMoved, qCVec3(4.0f, 5.0f, 6.0f));
}
