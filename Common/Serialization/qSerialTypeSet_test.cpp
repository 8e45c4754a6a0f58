/*
 * Checks who owns what among serial types, classes and fields: a set destroys the types it still
 * holds, while a class only links its fields and lets go of them. A counter raised and lowered by
 * the test type's constructor and destructor shows when the set deletes. Inner scopes make the
 * destructors run before the last checks of each test.
 */
#include "Common/Serialization/qSerialTypeSet.h"

#include <gtest/gtest.h>

namespace
{
int s_iTypesAlive = 0;

class qCTestSerialType : public qISerialType
{
public:
    explicit qCTestSerialType(unsigned int a_uId) : qISerialType(a_uId) { ++s_iTypesAlive; }
    ~qCTestSerialType() override { --s_iTypesAlive; }
};
} // namespace

TEST(qCSerialTypeSet, FindsByIdAndOwnsItsTypes)
{
    // The checks compare with this starting count, so they don't depend on what ran before.
    int const iAlive = s_iTypesAlive;
    {
        qCSerialTypeSet oSet;
        qCTestSerialType* const pA = new qCTestSerialType(5);
        qCTestSerialType* const pB = new qCTestSerialType(5);
        qCTestSerialType* const pC = new qCTestSerialType(9);
        EXPECT_EQ(pA->GetOwner(), nullptr);
        // The order of adding matters: A and B share id 5, and the search must give A until it is
        // removed, then B.
        for (qISerialType* p : {static_cast<qISerialType*>(pA), static_cast<qISerialType*>(pB), static_cast<qISerialType*>(pC)})
            oSet._AddType(*p);
        EXPECT_EQ(pB->GetOwner(), &oSet);
        EXPECT_EQ(oSet.FindType(5), pA) << "the first with that id";
        EXPECT_EQ(oSet.FindType(9), pC);
        EXPECT_EQ(oSet.FindType(7), nullptr);

        oSet._RemoveType(*pA);
        EXPECT_EQ(pA->GetOwner(), nullptr);
        EXPECT_EQ(oSet.FindType(5), pB);
        oSet._RemoveType(*pA);                          // no longer in the set: nothing happens
        EXPECT_EQ(oSet.m_vpTypes.GetLength(), 2u);
        delete pA;
        // Three types were made and the removed one was deleted by the test, so two remain for the
        // set.
        EXPECT_EQ(s_iTypesAlive, iAlive + 2);

        oSet.Clear();
        EXPECT_EQ(s_iTypesAlive, iAlive);
        EXPECT_EQ(oSet.FindType(9), nullptr);
        // Shows that the set can be used again after Clear, and leaves one type for its
        // destructor.
        oSet._AddType(*new qCTestSerialType(3));
        qCSerialInstanceSet const oInstances(oSet);
        EXPECT_EQ(&oInstances.m_roTypes, &oSet);
        EXPECT_EQ(oInstances.m_vInstances.GetLength(), 0u);
    }
    EXPECT_EQ(s_iTypesAlive, iAlive) << "the set's destructor destroys what is left";
}

TEST(qCSerialClass, FieldsAreListedNewestFirstAndLeftUnlinked)
{
    // Declared outside the scopes of the classes, so the fields outlive them and can be checked
    // afterwards.
    qCSerialField oFirst(1), oSecond(2), oThird(3);
    qCSerialField oStranger(4);
    {
        qCSerialClass oOther(20);
        oOther.AddField(oStranger);
        {
            qCSerialClass oClass(10);
            oClass.AddField(oFirst);
            oClass.AddField(oSecond);
            oClass.AddField(oThird);
            EXPECT_EQ(oSecond.GetClass(), &oClass);
            ASSERT_EQ(oClass.m_lFields.GetLength(), 3u);
            EXPECT_EQ(oClass.m_lFields.GetFirst(), &oThird);
            EXPECT_EQ(oClass.m_lFields.GetLast(), &oFirst);

            oClass.RemoveField(oSecond);
            EXPECT_EQ(oSecond.GetClass(), nullptr);
            EXPECT_FALSE(oSecond.IsLinked());
            // The list was third, second, first; taking out the middle one must join its
            // neighbours.
            EXPECT_EQ(oThird.GetNext(), &oFirst);
            oClass.RemoveField(oStranger);              // another class's field is left alone
            EXPECT_EQ(oStranger.GetClass(), &oOther);
            EXPECT_EQ(oOther.m_lFields.GetLength(), 1u);
        }
        // The class is gone; its fields were unlinked, not destroyed.
        EXPECT_EQ(oFirst.GetClass(), nullptr);
        EXPECT_FALSE(oFirst.IsLinked());
        EXPECT_FALSE(oThird.IsLinked());
    }
    EXPECT_FALSE(oStranger.IsLinked());
}
