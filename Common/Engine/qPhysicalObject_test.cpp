// Physical objects and emitters: their registrations, stored forms in text
// and binary with each content switch and older minors, contact responses,
// nearest points, and the pool of an emitter.
#include "Common/Engine/qPhysicalObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Common/Engine/qPhysicEmitter.h"
#include "Common/Engine/qPhysicEngine.h"
#include "Common/Kernel/qStream.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Reflection/qMetaMember.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qTextLoader.h"
#include "Common/Serialization/qTextSaver.h"

// A dynamic object that stores its whole dynamic part (the sphere skips it).
class qCPhysicTestDynamic : public qIDynamicObject
{
    // Reflected below qIDynamicObject, unlike qCDynamicSphere, so saved text carries a
    // qIDynamicObject[6064] class entry and the dynamic fields. The minor 0 test further down
    // edits exactly that entry.
    qDECLARE_CLASS(qCPhysicTestDynamic, qIDynamicObject, 910501)
    static void StaticConstructor(qCMetaClass&) {}

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    // No Serialize override stores this, so the position stays out of the saved data and the
    // dynamic part's fields are the last ones written.
    qCVec3 m_vAt;
    qCVec3 GetPosition() const override { return m_vAt; }
    void SetPosition(qCVec3 const& a_p) override { m_vAt = a_p; }
};
qIMPLEMENT_CLASS(qCPhysicTestDynamic);

namespace
{
// Uses EXPECT_TRUE and not ASSERT_TRUE because the fatal form returns without a value, which a
// function returning a string can't do. After a failed save the caller still gets whatever was
// written.
std::string PhysicalObjectText(qISerializable& a_ro)
{
    qCMemoryTextStream o;
    EXPECT_TRUE(qISerializable::SaveContentToTextStream(a_ro, o));
    return o.m_sContent.m_sz;
}

// Hands back the loader's result instead of asserting on it, so one helper serves both the loads
// that must succeed and the truncated one that must fail.
bool PhysicalObjectLoadText(qISerializable& a_ro, std::string const& a_s)
{
    qCMemoryTextStream o;
    o.m_sContent = a_s.c_str();
    return qISerializable::LoadContentFromTextStream(a_ro, o);
}

// The three arguments have to be of one static type, since T is deduced from all of them. A failed
// ASSERT_TRUE leaves this helper alone; the calling test goes on and compares the targets as they
// are.
template <class T>
void PhysicalObjectRoundTrip(T& a_roSource, T& a_roText, T& a_roBinary)
{
    ASSERT_TRUE(PhysicalObjectLoadText(a_roText, PhysicalObjectText(a_roSource)));
    qCMemoryBinaryStream oBinary;
    // The binary form is read back from the very stream it was written to, while the text form
    // travels through a string and a second stream.
    ASSERT_TRUE(qISerializable::SaveContentToBinaryStream(a_roSource, oBinary));
    ASSERT_TRUE(qISerializable::LoadContentFromBinaryStream(a_roBinary, oBinary));
}

// Replaces the first match only. A missing pattern is reported together with the whole text,
// because an edit that silently did nothing would leave the caller testing the current format
// instead of the older one.
void PhysicalObjectReplace(std::string& a_rs, std::string const& a_sFrom, std::string const& a_sTo)
{
    size_t const u = a_rs.find(a_sFrom);
    ASSERT_NE(std::string::npos, u) << a_sFrom << " in\n" << a_rs;
    a_rs.replace(u, a_sFrom.size(), a_sTo);
}

// Each value differs from the member's default, so a field that was not stored shows up after a
// load. The fractions are exact in binary floating point, which lets the checks use EXPECT_EQ. The
// enabled flag is written directly and so bypasses the virtual SetEnabled with its agent and sleep
// timer effects.
void PhysicalObjectFill(qIPhysicalObject& a_ro)
{
    a_ro.m_oSurface.SetBounce(0.25f);
    a_ro.m_oSurface.SetAdhesion(0.75f);
    a_ro.m_bEnabled = false;
    a_ro.m_cDebugColor = qCColor(0.5f, 0.25f, 1.0f, 0.5f);
    a_ro.m_uFlags = 0x1234;
}

// Counterpart of PhysicalObjectFill; the two sets of values must be changed together. Of the
// colour only green is compared, and a_szWhat tells in a failure message which kind of object was
// being checked.
void PhysicalObjectExpectPart(qIPhysicalObject const& a_ro, char const* a_szWhat)
{
    EXPECT_EQ(a_ro.m_oSurface.m_fBounce, 0.25f) << a_szWhat;
    EXPECT_EQ(a_ro.m_oSurface.m_fAdhesion, 0.75f) << a_szWhat;
    EXPECT_FALSE(a_ro.m_bEnabled) << a_szWhat;
    EXPECT_EQ(a_ro.m_cDebugColor.m_fG, 0.25f) << a_szWhat;
    EXPECT_EQ(a_ro.m_uFlags, 0x1234u) << a_szWhat;
}
}   // namespace

TEST(qCPhysicEngine, RegistrationsCarryTheirIdsVersionsAndMembers)
{
    // One row per registered class: id, name, parent id, minor version and agent kind. The major
    // version is 1 for every row. The kinds are the numbers of qSPhysicAgentKind, for example 3
    // for StaticSphere and 5 for GrindBar.
    struct
    {
        unsigned int m_uId;
        char const* m_szName;
        unsigned int m_uParentId;
        unsigned int m_uMinor;
        int m_iAgentKind;   // -1: not a physical object that can be built
    } const aCases[] = {
        {1941991, "qCPhysicEngine", 1941868, 0, -1},    {5901, "qIPhysicalObject", 1941868, 2, 8},
        {6065, "qIStaticObject", 5901, 2, -1},           {5895, "qCStaticSphere", 6065, 0, 3},
        {5892, "qCStaticOBox", 5901, 1, 1},              {6064, "qIDynamicObject", 5901, 2, -1},
        {5891, "qCDynamicSphere", 5901, 2, 0},           {5893, "qCStaticOCylinder", 5901, 0, 2},
        {5897, "qCGrindBar", 5901, 0, 5},                {5900, "qCPhysicEmitter", 1941868, 2, 6},
        {5787, "qCObjectEmitter", 5900, 0, 6},           {5898, "qCPooledSphere", 5891, 0, 0},
        {5786, "qCGraphicDynamicSphere", 5898, 0, 0},
    };
    for (auto const& c : aCases)
    {
        // The cast yields null both when the id is unknown and when the entry is not a
        // qCMetaClass, so the one check below covers both.
        qCMetaClass const* const pClass =
            dynamic_cast<qCMetaClass const*>(qCMetaClassLister::GrabInstance().TryFindMetaClass(c.m_uId));
        ASSERT_NE(pClass, nullptr) << c.m_szName;
        EXPECT_STREQ(pClass->GetName().m_sz, c.m_szName);
        ASSERT_NE(pClass->GetSuperClass(), nullptr) << c.m_szName;
        EXPECT_EQ(pClass->GetSuperClass()->GetId(), c.m_uParentId) << c.m_szName;
        EXPECT_EQ(qGetClassInfo(*pClass), qSClassInfo(1, c.m_uMinor)) << c.m_szName;
        // The engine is no physical object, and the static and dynamic bases can't be built on
        // their own, so these rows stop before the construction step.
        if (c.m_iAgentKind < 0)
            continue;
        ASSERT_NE(pClass->m_pfDefaultConstruct, nullptr) << c.m_szName;
        // Raw storage for building an object through its class's function pointers. The size is
        // checked before construction, as a larger object would write past the array; a class that
        // outgrows 1024 bytes needs a bigger buffer here.
        alignas(16) unsigned char ac[1024];
        ASSERT_LE(pClass->GetObjectSizeAndAlign().m_uSize, sizeof(ac));
        pClass->m_pfDefaultConstruct(ac);
        // Reading the kind this way needs the qIPhysicalObject part to lie at the very start of
        // the object. The check is non-fatal, so the destruct call after it still runs; nothing
        // else would destroy an object living in a byte array.
        EXPECT_EQ(reinterpret_cast<qIPhysicalObject*>(ac)->m_iAgentKind, c.m_iAgentKind) << c.m_szName;
        pClass->m_pfDestruct(ac);
    }
    qCMetaClass const* const pEngine =
        dynamic_cast<qCMetaClass const*>(qCMetaClassLister::GrabInstance().TryFindMetaClass(1941991));
    ASSERT_NE(pEngine, nullptr);
    EXPECT_STREQ(pEngine->GetLabel().m_sz, "Physic Engine");
    struct
    {
        unsigned int m_uId;
        char const* m_szLabel;
    } const aMembers[] = {
        {17613717, "Use freeze state as color"}, {17613719, "Draw partitionning"}, {17621843, "Display objects"}};
    for (auto const& m : aMembers)
    {
        // Members are found by id and their labels compared letter for letter, so the spelling in
        // the table above has to match the registration exactly.
        qIMetaMember const* const pMember = pEngine->FindMember(m.m_uId, false);
        ASSERT_NE(pMember, nullptr) << m.m_uId;
        EXPECT_STREQ(pMember->GetLabel().m_sz, m.m_szLabel);
    }
}

TEST(qIPhysicalObject, EachStoredClassRoundTripsInTextAndBinary)
{
    // Each block below follows one pattern: fill a source with non-default values, send it through
    // text and binary into two fresh objects, then run the same checks on both, so that neither
    // format can drift from the other.
    qCStaticSphere oSphere;
    PhysicalObjectFill(oSphere);
    oSphere.m_vCentre = qCVec3(1, 2, 3);
    oSphere.m_fRadius = 4.0f;
    qCStaticSphere oSphereText, oSphereBinary;
    PhysicalObjectRoundTrip(oSphere, oSphereText, oSphereBinary);
    for (qCStaticSphere const* p : {&oSphereText, &oSphereBinary})
    {
        PhysicalObjectExpectPart(*p, "static sphere");
        EXPECT_EQ(p->m_vCentre, qCVec3(1, 2, 3));
        EXPECT_EQ(p->m_fRadius, 4.0f);
    }

    qCStaticOBox oBox;
    PhysicalObjectFill(oBox);
    // Two entries off the diagonal: a matrix that came back transposed would hold these values at
    // [1][3] and [1][0] and fail the checks.
    oBox.m_mTransform.m_af[3][1] = 7.0f;
    oBox.m_mTransform.m_af[0][1] = 0.5f;
    oBox.m_oLocalBounds = qCBox3(qCVec3(-1, -2, -3), qCVec3(1, 2, 3));
    qCStaticOBox oBoxText, oBoxBinary;
    PhysicalObjectRoundTrip(oBox, oBoxText, oBoxBinary);
    for (qCStaticOBox const* p : {&oBoxText, &oBoxBinary})
    {
        PhysicalObjectExpectPart(*p, "box");
        EXPECT_EQ(p->m_mTransform.m_af[3][1], 7.0f);
        EXPECT_EQ(p->m_mTransform.m_af[0][1], 0.5f);
        EXPECT_EQ(p->m_oLocalBounds, oBox.m_oLocalBounds);
    }

    qCStaticOCylinder oCylinder;
    PhysicalObjectFill(oCylinder);
    // The cylinder has no position field of its own. SetPosition writes into the transform and
    // GetPosition reads its translation, so the check after loading also covers the matrix.
    oCylinder.SetPosition(qCVec3(4, 5, 6));
    oCylinder.m_fRadius = 2.0f;
    oCylinder.m_fTop = 3.0f;
    oCylinder.m_fBottom = -1.0f;
    qCStaticOCylinder oCylinderText, oCylinderBinary;
    PhysicalObjectRoundTrip(oCylinder, oCylinderText, oCylinderBinary);
    for (qCStaticOCylinder const* p : {&oCylinderText, &oCylinderBinary})
    {
        PhysicalObjectExpectPart(*p, "cylinder");
        EXPECT_EQ(p->GetPosition(), qCVec3(4, 5, 6));
        EXPECT_EQ(p->m_fRadius, 2.0f);
        EXPECT_EQ(p->m_fTop, 3.0f);
        EXPECT_EQ(p->m_fBottom, -1.0f);
    }

    // PhysicalObjectFill is not used for the bar, because its stored form leaves the physical part
    // out and those values would not come back.
    qCGrindBar oBar;
    oBar.m_iValue = -5;
    oBar.m_bValue = false;
    oBar.m_oLine.AddPoint(qCVec3(0, 1, 0));
    oBar.m_oLine.AddPoint(qCVec3(4, 1, -2));
    oBar.m_oSurface.SetBounce(0.9f);   // no physical part: not stored
    qCGrindBar oBarText, oBarBinary;
    PhysicalObjectRoundTrip(oBar, oBarText, oBarBinary);
    for (qCGrindBar const* p : {&oBarText, &oBarBinary})
    {
        EXPECT_EQ(p->m_iValue, -5);
        EXPECT_FALSE(p->m_bValue);
        ASSERT_EQ(p->m_oLine.m_vPoints.GetLength(), 2u);
        // The points (0, 1, 0) and (4, 1, -2) give the minimum (0, 1, -2) and the maximum (4, 1,
        // 0). The source never had its own bounds computed, so these can't be copied from it.
        EXPECT_EQ(p->m_oBounds, qCBox3(qCVec3(0, 1, -2), qCVec3(4, 1, 0)));   // recomputed
        // The source had 0.9; the loaded bar keeps the default of 0.4, which shows that the
        // surface was not stored.
        EXPECT_EQ(p->m_oSurface.m_fBounce, 0.4f);
    }

    qCPhysicEmitter oEmitter;
    oEmitter.m_fLifetime = 5.0f;
    oEmitter.m_fSphereRadius = 0.3f;
    oEmitter.m_uCount = 7;
    oEmitter.m_oSurface.SetBounce(0.9f);   // no physical part
    qCPhysicEmitter oEmitterText, oEmitterBinary;
    PhysicalObjectRoundTrip(oEmitter, oEmitterText, oEmitterBinary);
    // Given the same values as the plain emitter, so that all four loaded objects can go through
    // one loop of checks.
    qCObjectEmitter oObjectEmitter;
    oObjectEmitter.m_fLifetime = 5.0f;
    oObjectEmitter.m_fSphereRadius = 0.3f;
    oObjectEmitter.m_uCount = 7;
    qCObjectEmitter oObjectText, oObjectBinary;
    PhysicalObjectRoundTrip(oObjectEmitter, oObjectText, oObjectBinary);
    // A braced list in a range-based for needs a single element type, so the pointers to both
    // emitter classes are cast to the common base.
    for (qCPhysicEmitter const* p : {static_cast<qCPhysicEmitter*>(&oEmitterText), static_cast<qCPhysicEmitter*>(&oEmitterBinary),
                                     static_cast<qCPhysicEmitter*>(&oObjectText), static_cast<qCPhysicEmitter*>(&oObjectBinary)})
    {
        EXPECT_EQ(p->m_fLifetime, 5.0f);
        EXPECT_EQ(p->m_fSphereRadius, 0.3f);
        EXPECT_EQ(p->m_uCount, 7u);
        EXPECT_EQ(p->m_oSurface.m_fBounce, 0.4f);
    }
    // The emitter is registered directly below qISerializable. Its text must therefore name its
    // own class and version but have no entry for the physical object class in between.
    std::string const sEmitter = PhysicalObjectText(oEmitter);
    EXPECT_NE(sEmitter.find("qCPhysicEmitter[5900](1.2)"), std::string::npos) << sEmitter;
    EXPECT_EQ(sEmitter.find("qIPhysicalObject"), std::string::npos) << sEmitter;
}

// Files this code did not write: each field a different value, so two
// fields swapped in a reader fail here.
TEST(qIPhysicalObject, HandWrittenFilesLoadFieldByField)
{
    // Common start of the files below. Each one adds its class table, where every class names its
    // parent's id and the parents follow in order, and then the values as one flat run without
    // names. The order of the lines alone decides which field gets which value.
    std::string const sHead = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n";
    // Entries 1 and 2 of the class table, usable only for a class that sits straight below
    // qIPhysicalObject. The static sphere has qIStaticObject in between and writes out its own
    // table of four.
    std::string const sPhysicalClasses = "*Class1=qIPhysicalObject[5901](1.2)<[1941868]\n*Class2=qISerializable[1941868](1.0)\n";
    // Bounce, adhesion, enabled, colour, flags.
    std::string const sPart = "f|=0.125\nf|=0.625\nb|=0\nf|=0.5\nf|=0.25\nf|=0.75\nf|=0.375\nu|=77\n";
    auto ExpectPart = [](qIPhysicalObject const& a_ro) {
        EXPECT_EQ(a_ro.m_oSurface.m_fBounce, 0.125f);
        EXPECT_EQ(a_ro.m_oSurface.m_fAdhesion, 0.625f);
        EXPECT_FALSE(a_ro.m_bEnabled);
        EXPECT_EQ(a_ro.m_cDebugColor, qCColor(0.5f, 0.25f, 0.75f, 0.375f));
        EXPECT_EQ(a_ro.m_uFlags, 77u);
    };
    // Sixteen lines holding 1 to 16, so every matrix element has a value of its own.
    std::string sMatrix;
    for (int i = 1; i <= 16; ++i)
        sMatrix += "f|=" + std::to_string(i) + "\n";
    // The stored order runs along the rows: the value 7 has i = 6 and must land in m_af[1][2].
    auto ExpectMatrix = [](qCMatrix4 const& a_m) {
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(a_m.m_af[i / 4][i % 4], static_cast<float>(i + 1)) << i;
    };

    qCStaticSphere oSphere;
    // The centre follows the physical part immediately. qIStaticObject has an entry in the class
    // table but puts no value of its own into the data.
    ASSERT_TRUE(PhysicalObjectLoadText(oSphere, sHead + "*Classes=4\n*Class0=qCStaticSphere[5895](1.0)<[6065]\n"
                                                "*Class1=qIStaticObject[6065](1.2)<[5901]\n"
                                                "*Class2=qIPhysicalObject[5901](1.2)<[1941868]\n"
                                                "*Class3=qISerializable[1941868](1.0)\n*Objects=0\nObject=C0\n{\n" +
                                                sPart + "f|=1\nf|=2\nf|=3\nf|=4.5\n}\n"));
    ExpectPart(oSphere);
    EXPECT_EQ(oSphere.m_vCentre, qCVec3(1, 2, 3));
    EXPECT_EQ(oSphere.m_fRadius, 4.5f);

    qCStaticOBox oBox;
    // After the physical part come the 16 matrix values, then the minimum corner of the bounds and
    // last the maximum corner.
    ASSERT_TRUE(PhysicalObjectLoadText(oBox, sHead + "*Classes=3\n*Class0=qCStaticOBox[5892](1.1)<[5901]\n" + sPhysicalClasses +
                                             "*Objects=0\nObject=C0\n{\n" + sPart + sMatrix +
                                             "f|=-1\nf|=-2\nf|=-3\nf|=4\nf|=5\nf|=6\n}\n"));
    ExpectPart(oBox);
    ExpectMatrix(oBox.m_mTransform);
    EXPECT_EQ(oBox.m_oLocalBounds, qCBox3(qCVec3(-1, -2, -3), qCVec3(4, 5, 6)));

    qCStaticOCylinder oCylinder;
    ASSERT_TRUE(PhysicalObjectLoadText(oCylinder, sHead + "*Classes=3\n*Class0=qCStaticOCylinder[5893](1.0)<[5901]\n" +
                                                  sPhysicalClasses + "*Objects=0\nObject=C0\n{\n" + sPart + sMatrix +
                                                  "f|=2.5\nf|=3.5\nf|=-1.5\n}\n"));
    ExpectPart(oCylinder);
    ExpectMatrix(oCylinder.m_mTransform);
    EXPECT_EQ(oCylinder.m_fRadius, 2.5f);
    EXPECT_EQ(oCylinder.m_fTop, 3.5f);
    EXPECT_EQ(oCylinder.m_fBottom, -1.5f);

    qCGrindBar oBar;
    // The class table still lists qIPhysicalObject, yet the data begins at once with the bar's
    // value: no physical part is stored. Then come the point count, the coordinates of the two
    // points, and the bool.
    ASSERT_TRUE(PhysicalObjectLoadText(oBar, sHead + "*Classes=3\n*Class0=qCGrindBar[5897](1.0)<[5901]\n" + sPhysicalClasses +
                                             "*Objects=0\nObject=C0\n{\ni|=-7\nu|=2\nf|=0\nf|=1\nf|=2\nf|=3\nf|=4\nf|=5\nb|=0\n}\n"));
    EXPECT_EQ(oBar.m_iValue, -7);
    ASSERT_EQ(oBar.m_oLine.m_vPoints.GetLength(), 2u);
    // Only the second point is compared directly. The first, (0, 1, 2), is covered by the bounds
    // check below, where it forms the minimum corner.
    EXPECT_EQ(oBar.m_oLine.m_vPoints[1], qCVec3(3, 4, 5));
    EXPECT_FALSE(oBar.m_bValue);
    EXPECT_EQ(oBar.m_oBounds, qCBox3(qCVec3(0, 1, 2), qCVec3(3, 4, 5)));

    qCDynamicSphere oDynamic;
    // The class table goes from the sphere straight to qIPhysicalObject, and position and radius
    // directly follow the physical part. There is no place in the data for mass or sleep settings.
    ASSERT_TRUE(PhysicalObjectLoadText(oDynamic, sHead + "*Classes=3\n*Class0=qCDynamicSphere[5891](1.2)<[5901]\n" +
                                                 sPhysicalClasses + "*Objects=0\nObject=C0\n{\n" + sPart +
                                                 "f|=7\nf|=8\nf|=9\nf|=0.875\n}\n"));
    ExpectPart(oDynamic);
    EXPECT_EQ(oDynamic.m_vPosition, qCVec3(7, 8, 9));
    EXPECT_EQ(oDynamic.m_fRadius, 0.875f);

    qCPhysicEmitter oEmitter;
    ASSERT_TRUE(PhysicalObjectLoadText(oEmitter, sHead + "*Classes=2\n*Class0=qCPhysicEmitter[5900](1.2)<[1941868]\n"
                                                 "*Class1=qISerializable[1941868](1.0)\n*Objects=0\nObject=C0\n{\n"
                                                 "f|=5.5\nf|=0.25\nu|=9\n}\n"));
    EXPECT_EQ(oEmitter.m_fLifetime, 5.5f);
    EXPECT_EQ(oEmitter.m_fSphereRadius, 0.25f);
    EXPECT_EQ(oEmitter.m_uCount, 9u);
}

TEST(qCDynamicSphere, StoredFormsFollowTheContentSwitchesAndMinors)
{
    qCDynamicSphere oSphere;
    PhysicalObjectFill(oSphere);
    oSphere.m_vPosition = qCVec3(1, 2, 3);
    oSphere.m_fRadius = 0.75f;
    oSphere.m_fMass = 5.0f;          // the dynamic part is not stored by the sphere
    oSphere.m_fSleepDelay = 9.0f;
    oSphere.m_bNoContact = true;
    qCDynamicSphere oText, oBinary;
    PhysicalObjectRoundTrip(oSphere, oText, oBinary);
    for (qCDynamicSphere const* p : {&oText, &oBinary})
    {
        PhysicalObjectExpectPart(*p, "dynamic sphere");
        EXPECT_EQ(p->m_vPosition, qCVec3(1, 2, 3));
        EXPECT_EQ(p->m_fRadius, 0.75f);
        // The source had a mass of 5 and a sleep delay of 9. The loaded spheres show the defaults
        // because those fields are absent from the data.
        EXPECT_EQ(p->m_fMass, 1.0f);
        EXPECT_EQ(p->m_fGravityFactor, 1.0f);
        EXPECT_EQ(p->m_fSleepThreshold, 0.5f);
        EXPECT_EQ(p->m_fSleepDelay, 3.0f);
        EXPECT_FALSE(p->m_bNoContact);   // third switch off
    }
    std::string const sText = PhysicalObjectText(oSphere);
    EXPECT_NE(sText.find("qCDynamicSphere[5891](1.2)"), std::string::npos) << sText;
    EXPECT_EQ(sText.find("qIDynamicObject"), std::string::npos) << sText;

    // Minor 0 of the physical part: no flags word, which loads 0.
    std::string sOld = sText;
    // Version and data have to be edited together: the minor number tells the reader whether to
    // expect a flags line. Changing only one of the two would shift every value after it.
    PhysicalObjectReplace(sOld, "qIPhysicalObject[5901](1.2)", "qIPhysicalObject[5901](1.0)");
    // 4660 is the decimal form of the 0x1234 that PhysicalObjectFill put into the flags.
    PhysicalObjectReplace(sOld, "u|=4660\n", "");
    qCDynamicSphere oOld;
    // Starts from something other than 0, so the check below proves that loading minor 0 data
    // resets the field and doesn't merely leave it alone.
    oOld.m_uFlags = 99;
    ASSERT_TRUE(PhysicalObjectLoadText(oOld, sOld)) << sOld;
    EXPECT_EQ(oOld.m_uFlags, 0u);
    // The position lies behind the removed line, so a correct value here shows that the reader
    // stayed in step.
    EXPECT_EQ(oOld.m_vPosition, qCVec3(1, 2, 3));

    // Truncated data fails at the first missing item.
    std::string sCut = sText.substr(0, sText.find("f|=0.75"));
    qCDynamicSphere oCut;
    EXPECT_FALSE(PhysicalObjectLoadText(oCut, sCut));
}

TEST(qIDynamicObject, ContentSwitchesAndMinorsOfTheDynamicPart)
{
    // All four combinations of the two switches. In each row the expected parts match the
    // switches: the first one brings the physical settings, mass and sleep settings, the third one
    // velocity, sleep timer and agent kind.
    struct
    {
        char const* m_szName;
        bool m_bGroup1, m_bGroup3;
        bool m_bPart, m_bTimer;   // stored: the first switch's part, the third's
    } const aCases[] = {
        {"first switch", true, false, true, false},
        {"both switches", true, true, true, true},
        {"third switch only", false, true, false, true},
        {"neither", false, false, false, false},
    };
    for (auto const& c : aCases)
    {
        qCPhysicTestDynamic oSource;
        PhysicalObjectFill(oSource);
        oSource.m_fMass = 2.0f;
        oSource.m_fGravityFactor = 0.5f;
        oSource.m_fExtra = 3.0f;
        oSource.m_fSleepThreshold = 0.125f;
        oSource.m_fSleepDelay = 7.0f;
        oSource.m_vVelocity = qCVec3(1, 2, 3);
        oSource.m_fSleepTimer = 1.5f;
        // Differs from the default kind of 8, so it can be seen whether the kind was stored.
        oSource.m_iAgentKind = 5;
        qCMemoryTextStream oText;
        qCTextSaver oSaver;
        // Saver and loader must be given the same pair of switches, since they decide which values
        // are written and which are expected.
        oSaver.m_bSaveGroup1 = c.m_bGroup1;
        oSaver.m_bSaveGroup3 = c.m_bGroup3;
        ASSERT_TRUE(oSaver.Open(oText) && oSaver.ProcessObjectAndPointers(oSource, "Object")) << c.m_szName;
        oSaver.Close();
        qCMemoryTextStream oRead;
        // The text is copied into a new stream, so that loading doesn't depend on where writing
        // left the first one.
        oRead.m_sContent = oText.m_sContent;
        qCPhysicTestDynamic oLoaded;
        qCTextLoader oLoader;
        oLoader.m_bSaveGroup1 = c.m_bGroup1;
        oLoader.m_bSaveGroup3 = c.m_bGroup3;
        ASSERT_TRUE(oLoader.Open(oRead) && oLoader.ProcessObjectAndPointers(oLoaded, "Object"))
            << c.m_szName << "\n" << oText.m_sContent.m_sz;
        qCPhysicTestDynamic const oDefault;
        // A stored field must equal the source and one left out must keep its default. With the
        // third switch alone the mass is expected to be 1 while the sleep timer is 1.5; with the
        // first alone the mass is 2 and the timer -1.
        qCPhysicTestDynamic const& rPart = c.m_bPart ? oSource : oDefault;
        qCPhysicTestDynamic const& rTimer = c.m_bTimer ? oSource : oDefault;
        EXPECT_EQ(oLoaded.m_oSurface.m_fBounce, rPart.m_oSurface.m_fBounce) << c.m_szName;
        EXPECT_EQ(oLoaded.m_uFlags, rPart.m_uFlags) << c.m_szName;
        EXPECT_EQ(oLoaded.m_fMass, rPart.m_fMass) << c.m_szName;
        EXPECT_EQ(oLoaded.m_fExtra, rPart.m_fExtra) << c.m_szName;
        EXPECT_EQ(oLoaded.m_fSleepDelay, rPart.m_fSleepDelay) << c.m_szName;
        EXPECT_EQ(oLoaded.m_vVelocity, rTimer.m_vVelocity) << c.m_szName;
        EXPECT_EQ(oLoaded.m_fSleepTimer, rTimer.m_fSleepTimer) << c.m_szName;
        EXPECT_EQ(oLoaded.m_iAgentKind, rTimer.m_iAgentKind) << c.m_szName;
        // The enabled flag is in both parts.
        EXPECT_EQ(oLoaded.m_bEnabled, !(c.m_bPart || c.m_bTimer)) << c.m_szName;
    }

    // Minor 0 of the dynamic part: mass and gravity factor only.
    qCPhysicTestDynamic oSource;
    oSource.m_fMass = 2.0f;
    oSource.m_fGravityFactor = 0.5f;
    oSource.m_fExtra = 3.0f;
    oSource.m_fSleepThreshold = 0.125f;
    oSource.m_fSleepDelay = 7.0f;
    std::string sText = PhysicalObjectText(oSource);
    PhysicalObjectReplace(sText, "qIDynamicObject[6064](1.2)", "qIDynamicObject[6064](1.0)");
    // The five lines are mass, gravity factor, extra, sleep threshold and sleep delay. They are
    // matched as one run, because a single short line such as the gravity factor's could also
    // match elsewhere; the last three are dropped to fit minor 0.
    PhysicalObjectReplace(sText, "f|=2\nf|=0.5\nf|=3\nf|=0.125\nf|=7\n", "f|=2\nf|=0.5\n");
    qCPhysicTestDynamic oOld;
    ASSERT_TRUE(PhysicalObjectLoadText(oOld, sText)) << sText;
    EXPECT_EQ(oOld.m_fMass, 2.0f);
    EXPECT_EQ(oOld.m_fGravityFactor, 0.5f);
    // The three fields that minor 0 lacks must come out at a new object's values, not at the
    // source's 3, 0.125 and 7.
    EXPECT_EQ(oOld.m_fExtra, 0.0f);
    EXPECT_EQ(oOld.m_fSleepThreshold, 0.5f);
    EXPECT_EQ(oOld.m_fSleepDelay, 3.0f);
}

namespace
{
// Sets the step length only; the other members stay as qSTime constructs them.
qSTime PhysicalObjectTime(float a_fDelta)
{
    qSTime t;
    t.m_fDelta = a_fDelta;
    return t;
}

// Counts calls and ignores the contact. The collision call is bound to the listener's address, so
// the listener has to exist for as long as contacts can be reported.
struct qSPhysicalObjectListener
{
    int m_iCalls = 0;
    void On(qCCollisionInfo const&) { ++m_iCalls; }
};
}   // namespace

TEST(qIPhysicalObject, EdgeCases)
{
    // Each case builds everything it needs inside its own lambda, so no state passes from one to
    // the next. A failed ASSERT leaves just that lambda and the remaining cases still run.
    struct
    {
        char const* m_szName;
        std::function<void()> m_fCase;
    } const aCases[] = {
        {"a sphere without a callback passes through: contacts, no push, no bounce",
         [] {
             // Declared before the objects and so destroyed after them: their destructors
             // unregister from this engine and need it alive.
             qCPhysicEngine oEngine;
             qCDynamicSphere oSphere;
             // The static sphere has no owner, and two null owners never meet, so the sphere needs
             // some owner of its own. Its own address will do, as no other object here has it.
             oSphere.SetOwner(&oSphere);
             oSphere.m_fGravityFactor = 0.0f;
             oSphere.m_vVelocity = qCVec3(0.0f, -1.0f, 0.0f);
             // Overlaps from the start: the centres are 0.6 apart while the radii add up to 1.
             oSphere.m_vPosition = qCVec3(0.0f, 0.1f, 0.0f);
             qCStaticSphere oStatic;
             oStatic.m_vCentre = qCVec3(0.0f, -0.5f, 0.0f);
             qSPhysicalObjectListener oListener;
             oStatic.SetCollisionCall(tPhysicCollisionCall(&oListener, &qSPhysicalObjectListener::On));
             oEngine.RegisterObject(oStatic);
             ASSERT_TRUE(oEngine.RegisterObject(oSphere));
             // With drag and gravity both off, the step is plain motion: 0.1 - 1 * 0.1 gives a
             // height of 0 with the speed unchanged, so even a slight push or bounce would show.
             oEngine.m_fDragCoefficient = 0.0f;
             oEngine.Update(PhysicalObjectTime(0.1f));
             EXPECT_GT(oListener.m_iCalls, 0);
             EXPECT_TRUE(oSphere.m_bCollided);
             // The flag is set at the start of a step and cleared by a contact, so false after an
             // update means that a contact reached the sphere.
             EXPECT_FALSE(oSphere.m_bNoContact);
             EXPECT_NEAR(oSphere.m_vPosition.m_fY, 0.0f, 1e-6f);   // moved on as if nothing were there
             EXPECT_EQ(oSphere.m_vVelocity, qCVec3(0.0f, -1.0f, 0.0f));
         }},
        {"with a callback the sphere is pushed out after it",
         [] {
             qCDynamicSphere oSphere;
             qSPhysicalObjectListener oListener;
             oSphere.SetCollisionCall(tPhysicCollisionCall(&oListener, &qSPhysicalObjectListener::On));
             qCCollisionInfo oInfo;
             oInfo.m_vNormal = qCVec3::UnitY;
             // The contact lies 0.3 below the centre of a sphere of radius 0.5, an overlap of 0.2.
             // The push is not filled in, so the result must follow from contact, normal and
             // radius: -0.3 + 0.5 = 0.2.
             oInfo.m_vContact = qCVec3(0.0f, -0.3f, 0.0f);
             oSphere.Collide(oInfo);
             EXPECT_EQ(oListener.m_iCalls, 1);
             EXPECT_NEAR(oSphere.m_vPosition.m_fY, 0.2f, 1e-6f);
         }},
        {"bounce factors summing to 1 or more reflect the normal part at full speed; adhesion 0 keeps the tangent",
         [] {
             qCDynamicSphere oSphere, oOther;
             // The two factors add up to 1.3, yet the speed along the normal goes from -3 to 3 and
             // not to 3.9: the sum has no effect beyond 1.
             oSphere.m_oSurface.SetBounce(0.7f);
             oOther.m_oSurface.SetBounce(0.6f);
             oSphere.m_oSurface.SetAdhesion(0.0f);
             oSphere.m_vVelocity = qCVec3(2.0f, -3.0f, 1.0f);
             qCCollisionInfo oInfo;
             oInfo.m_vNormal = qCVec3::UnitY;
             oInfo.m_pOther = &oOther;
             // The step length matters for the tangent part only, where adhesion acts over time;
             // the checks expect the normal part to turn around in full at once.
             oInfo.m_tTime = PhysicalObjectTime(0.5f);
             oSphere.BounceFromCollision(oInfo);
             EXPECT_EQ(oSphere.m_vVelocity, qCVec3(2.0f, 3.0f, 1.0f));
             // Moving away: kept.
             oSphere.BounceFromCollision(oInfo);
             EXPECT_EQ(oSphere.m_vVelocity, qCVec3(2.0f, 3.0f, 1.0f));
             // Adhesion 1 x 1 over half a second halves the tangent.
             oSphere.m_oSurface.SetAdhesion(1.0f);
             // The velocity has to point into the surface again. After the earlier bounce it was
             // moving away, and such a velocity is left as it is.
             oSphere.m_vVelocity = qCVec3(2.0f, -3.0f, 0.0f);
             oSphere.BounceFromCollision(oInfo);
             EXPECT_EQ(oSphere.m_vVelocity, qCVec3(1.0f, 3.0f, 0.0f));
         }},
        {"a grind bar of fewer than two points is never touched; one of two is",
         [] {
             for (unsigned int uPoints : {0u, 1u, 2u})
             {
                 // A new engine for each point count, so that no bar or sphere of an earlier round
                 // can take part.
                 qCPhysicEngine oEngine;
                 qCDynamicSphere oSphere;
                 oSphere.m_fGravityFactor = 0.0f;
                 qCGrindBar oBar;
                 // Two points give a bar from x = -1 to x = 1 at height 0.2, well within the
                 // sphere's radius of 0.5 around the origin. The index is converted to float
                 // before the subtraction, so index 0 yields -1 and doesn't wrap around.
                 for (unsigned int u = 0; u < uPoints; ++u)
                     oBar.m_oLine.AddPoint(qCVec3(u * 2.0f - 1.0f, 0.2f, 0.0f));
                 // AddPoint goes straight to the line, which knows nothing of the bar, so the
                 // bar's bounds stay as they were until they are recomputed here.
                 oBar.RecalcBounding();
                 oEngine.RegisterObject(oBar);
                 ASSERT_TRUE(oEngine.RegisterObject(oSphere));
                 oEngine.Update(PhysicalObjectTime(0.01f));
                 EXPECT_EQ(oBar.m_bCollided, uPoints == 2) << uPoints;
             }
         }},
        {"SetEnabled with the current value restarts nothing",
         [] {
             qCDynamicSphere oSphere;
             oSphere.m_fSleepTimer = 1.0f;
             oSphere.SetEnabled(true);
             EXPECT_EQ(oSphere.m_fSleepTimer, 1.0f);
             // A real change is needed to restart the timer. Switching off and on again brings it
             // from 1 to the default sleep delay of 3.
             oSphere.SetEnabled(false);
             oSphere.SetEnabled(true);
             EXPECT_EQ(oSphere.m_fSleepTimer, 3.0f);
         }},
        {"a cylinder point above the cap inside the radius drops onto the cap; one beyond the rim goes to the rim",
         [] {
             qCStaticOCylinder oCylinder;
             // The axis runs upwards through x = 1, so with the sizes below the body spans heights
             // -1 to 2 and x from 0 to 2.
             oCylinder.SetPosition(qCVec3(1.0f, 0.0f, 0.0f));
             oCylinder.m_fRadius = 1.0f;
             oCylinder.m_fTop = 2.0f;
             oCylinder.m_fBottom = -1.0f;
             qCVec3 v;
             // The point is 0.5 from the axis, within the radius of 1, so only its height changes,
             // from 5 to the cap at 2.
             oCylinder.ComputeNearestPoint(qCVec3(1.5f, 5.0f, 0.0f), v);
             EXPECT_EQ(v, qCVec3(1.5f, 2.0f, 0.0f));
             // Here the distance from the axis is 3 and gets cut to the radius, giving x = 1 + 1 =
             // 2, and the height is limited to 2 as well.
             oCylinder.ComputeNearestPoint(qCVec3(4.0f, 5.0f, 0.0f), v);
             EXPECT_EQ(v, qCVec3(2.0f, 2.0f, 0.0f));
             oCylinder.ComputeNearestPoint(qCVec3(1.0f, 0.5f, 0.5f), v);   // inside: itself
             EXPECT_EQ(v, qCVec3(1.0f, 0.5f, 0.5f));
             // The same at the lower end and along z: 3 is cut to 1, and the height of -4 is
             // raised to the bottom at -1.
             oCylinder.ComputeNearestPoint(qCVec3(1.0f, -4.0f, 3.0f), v);
             EXPECT_EQ(v, qCVec3(1.0f, -1.0f, 1.0f));
         }},
        {"a dynamic sphere saved and loaded keeps position and radius, takes the dynamic defaults",
         [] {
             qCDynamicSphere oSphere;
             oSphere.m_vPosition = qCVec3(3, 4, 5);
             oSphere.m_fRadius = 2.0f;
             // This field and the three after it are moved off their defaults, so finding the
             // defaults after loading proves that they were left out of the data.
             oSphere.m_fMass = 9.0f;
             oSphere.m_fGravityFactor = 0.0f;
             oSphere.m_fSleepThreshold = 1.0f;
             oSphere.m_fSleepDelay = 1.0f;
             qCDynamicSphere oLoaded;
             ASSERT_TRUE(PhysicalObjectLoadText(oLoaded, PhysicalObjectText(oSphere)));
             EXPECT_EQ(oLoaded.m_vPosition, qCVec3(3, 4, 5));
             EXPECT_EQ(oLoaded.m_fRadius, 2.0f);
             EXPECT_EQ(oLoaded.m_fMass, 1.0f);
             EXPECT_EQ(oLoaded.m_fGravityFactor, 1.0f);
             EXPECT_EQ(oLoaded.m_fSleepThreshold, 0.5f);
             EXPECT_EQ(oLoaded.m_fSleepDelay, 3.0f);
         }},
        {"CopyFrom takes the settings but not the engine, agent or kind",
         [] {
             qCPhysicEngine oEngine;
             qCStaticSphere oSource;
             PhysicalObjectFill(oSource);
             // Any address can serve as an owner, since owners are only compared; the engine's is
             // simply at hand.
             oSource.SetOwner(&oEngine);
             // Registering gives the source an engine, without which the null engine of the copy
             // would prove nothing.
             oEngine.RegisterObject(oSource);
             qCStaticOBox oBox;
             oBox.CopyFrom(oSource);
             PhysicalObjectExpectPart(oBox, "copy");
             EXPECT_EQ(oBox.m_pOwner, &oEngine);
             EXPECT_EQ(oBox.GetEngine(), nullptr);
             // The box keeps its own kind of 1, although the source's is 3.
             EXPECT_EQ(oBox.m_iAgentKind, 1);
         }},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        c.m_fCase();
    }
}

namespace
{
// Counts the spheres alive so the tests see every one destroyed.
class qCPhysicTestEmitter : public qCPhysicEmitter
{
public:
    // Points to a counter held by the test, which must outlive the emitter. It has to be set
    // before the first sphere is created, as CreateSphere and DestroySphere use it unchecked.
    int* m_piAlive = nullptr;
    int m_iCreated = 0;
    // Counts real creations only. A sphere taken back from the pool doesn't pass through here, and
    // that is how the reuse case tells the two apart.
    qCPooledSphere* CreateSphere() override
    {
        ++m_iCreated;
        ++*m_piAlive;
        return qCPhysicEmitter::CreateSphere();
    }
    void DestroySphere(qCPooledSphere& a_ro) override
    {
        --*m_piAlive;
        qCPhysicEmitter::DestroySphere(a_ro);
    }
    // Unregistering has to happen in this destructor. Once it has finished, virtual calls reach
    // the base class's DestroySphere and the spheres would go uncounted. The engine is null when a
    // case has already unregistered the emitter.
    ~qCPhysicTestEmitter() override
    {
        if (GetEngine())
            GetEngine()->UnregisterObject(*this);
    }
};
}   // namespace

TEST(qCPhysicEmitter, EdgeCases)
{
    // Each case receives an engine and an emitter already registered with it; both are built anew
    // in the loop at the end.
    struct
    {
        char const* m_szName;
        std::function<void(qCPhysicEngine&, qCPhysicTestEmitter&)> m_fCase;
    } const aCases[] = {
        {"the first emission creates; after expiry the last put to sleep is reused first",
         [](qCPhysicEngine&, qCPhysicTestEmitter& e) {
             e.SetLifetime(0.5f);
             qCPooledSphere* const p1 = e.Emit(qCVec3::Null, qCVec3::Null);
             qCPooledSphere* const p2 = e.Emit(qCVec3::UnitX, qCVec3::Null);
             ASSERT_NE(p1, nullptr);
             EXPECT_EQ(e.m_iCreated, 2);
             EXPECT_EQ(p1->m_fRadius, 0.1f);
             // All spheres of one emitter share it as their owner, and equal owners never meet, so
             // they pass through one another.
             EXPECT_EQ(p1->m_pOwner, &e);
             EXPECT_EQ(p1->m_fLifeLeft, 0.5f);
             // Life drops from 0.5 to -0.1, but the pool is still empty afterwards: an update
             // looks at the life left before subtracting the step, so an expired sphere is put to
             // sleep one update later.
             e.Update(PhysicalObjectTime(0.6f));   // life left now below 0
             EXPECT_EQ(e.m_vpPool.GetLength(), 0u);
             e.Update(PhysicalObjectTime(0.1f));   // put to sleep, from the last awake
             ASSERT_EQ(e.m_vpPool.GetLength(), 2u);
             EXPECT_FALSE(p1->IsEnabled());
             qCPooledSphere* const pReused = e.Emit(qCVec3(5, 0, 0), qCVec3(0, 1, 0));
             EXPECT_EQ(pReused, p1);   // pool order: p2 then p1 went in; p1 out first
             // Still 2 after the third emission, so the sphere came from the pool. The checks that
             // follow show that it was switched on again and given the new position and velocity.
             EXPECT_EQ(e.m_iCreated, 2);
             EXPECT_TRUE(p1->IsEnabled());
             EXPECT_EQ(p1->m_vPosition, qCVec3(5, 0, 0));
             EXPECT_EQ(p1->m_vVelocity, qCVec3(0, 1, 0));
             EXPECT_EQ(e.Emit(qCVec3::Null, qCVec3::Null), p2);
         }},
        {"spheres of one emitter pass through each other but meet static objects and other owners",
         [](qCPhysicEngine& oEngine, qCPhysicTestEmitter& e) {
             qCStaticSphere oStatic;
             // The third emitted sphere, at the origin with radius 0.1, is 0.3 from this one of
             // radius 0.5 and so overlaps it.
             oStatic.m_vCentre = qCVec3(0.0f, -0.3f, 0.0f);
             oEngine.RegisterObject(oStatic);
             qCDynamicSphere oStranger;
             oStranger.SetOwner(&oStranger);
             // Far from the static sphere, so the two groups don't mix. The first two emitted
             // spheres lie within 0.1 of this centre and only 0.05 from each other, which makes
             // all three overlap.
             oStranger.m_vPosition = qCVec3(0.0f, 0.0f, 5.0f);
             oStranger.m_fGravityFactor = 0.0f;
             ASSERT_TRUE(oEngine.RegisterObject(oStranger));
             qCPooledSphere* const p1 = e.Emit(qCVec3(0.0f, 0.0f, 5.05f), qCVec3::Null);
             qCPooledSphere* const p2 = e.Emit(qCVec3(0.0f, 0.0f, 5.1f), qCVec3::Null);
             qCPooledSphere* const p3 = e.Emit(qCVec3(0.0f, 0.0f, 0.0f), qCVec3::Null);
             for (qCPooledSphere* p : {p1, p2, p3})
                 p->m_fGravityFactor = 0.0f;
             oEngine.Update(PhysicalObjectTime(0.01f));
             EXPECT_TRUE(oStranger.m_bCollided);
             EXPECT_TRUE(p3->m_bCollided);
             EXPECT_TRUE(oStatic.m_bCollided);
             oStranger.SetEnabled(false);
             // The collided flag stays set once a contact has happened, so it must be cleared by
             // hand before the second step can show anything.
             p1->m_bCollided = p2->m_bCollided = false;
             oEngine.Update(PhysicalObjectTime(0.01f));
             EXPECT_FALSE(p1->m_bCollided);   // only its brothers around
             EXPECT_FALSE(p2->m_bCollided);
         }},
        {"a lifetime of 0 sleeps at the first update",
         [](qCPhysicEngine&, qCPhysicTestEmitter& e) {
             // With no life left at the start, the check at the top of the very first update
             // already applies, unlike the 0.5 case above, which takes two updates.
             e.SetLifetime(0.0f);
             qCPooledSphere* const p = e.Emit(qCVec3::Null, qCVec3::Null);
             e.Update(PhysicalObjectTime(0.01f));
             EXPECT_FALSE(p->IsEnabled());
             EXPECT_EQ(e.m_vpPool.GetLength(), 1u);
         }},
        {"Asleep of a sphere that is not awake does nothing",
         [](qCPhysicEngine&, qCPhysicTestEmitter& e) {
             qCPooledSphere oStray;
             qCPooledSphere* const p = e.Emit(qCVec3::Null, qCVec3::Null);
             e.Asleep(oStray);
             EXPECT_EQ(e.m_vpAwake.GetLength(), 1u);
             e.Asleep(*p);
             // The second call must find the sphere no longer awake. If it were added to the pool
             // twice, two later emissions would hand out the same sphere.
             e.Asleep(*p);
             EXPECT_EQ(e.m_vpAwake.GetLength(), 0u);
             EXPECT_EQ(e.m_vpPool.GetLength(), 1u);
         }},
        {"unregistering destroys every sphere, awake or pooled",
         [](qCPhysicEngine& oEngine, qCPhysicTestEmitter& e) {
             e.SetLifetime(0.0f);
             e.Emit(qCVec3::Null, qCVec3::Null);
             e.Update(PhysicalObjectTime(0.01f));
             e.Emit(qCVec3::UnitX, qCVec3::Null);
             e.Emit(qCVec3::UnitY, qCVec3::Null);
             // Three emissions but two spheres: the first one fell asleep in the update and was
             // reused by the second emission, and the third had to create one.
             EXPECT_EQ(*e.m_piAlive, 2);
             EXPECT_EQ(oEngine.m_vpDynamicSpheres.GetLength(), 2u);
             oEngine.UnregisterObject(e);
             EXPECT_EQ(*e.m_piAlive, 0);
             // The spheres must leave the engine's list as they are destroyed, or the next step
             // would run over dead entries.
             EXPECT_EQ(oEngine.m_vpDynamicSpheres.GetLength(), 0u);
             EXPECT_EQ(e.GetEngine(), nullptr);
             EXPECT_EQ(e.Emit(qCVec3::Null, qCVec3::Null), nullptr);   // no engine: nothing
         }},
        {"a copy shares nothing",
         [](qCPhysicEngine&, qCPhysicTestEmitter& e) {
             e.Emit(qCVec3::Null, qCVec3::Null);
             // The copy starts with no spheres and no engine. Sharing the lists would let both
             // emitters destroy the same spheres.
             qCPhysicEmitter const oCopy(e);
             EXPECT_EQ(oCopy.m_vpAwake.GetLength(), 0u);
             EXPECT_EQ(oCopy.GetEngine(), nullptr);
             EXPECT_EQ(oCopy.m_fLifetime, e.m_fLifetime);
         }},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        // Lives outside the inner block, so it can still be read once emitter and engine are gone.
        int iAlive = 0;
        {
            qCPhysicEngine oEngine;
            // Declared after the engine, so it is destroyed first, while the engine it unregisters
            // from still exists.
            qCPhysicTestEmitter oEmitter;
            oEmitter.m_piAlive = &iAlive;
            EXPECT_EQ(oEmitter.Emit(qCVec3::Null, qCVec3::Null), nullptr);   // before registration
            oEngine.RegisterObject(oEmitter);
            c.m_fCase(oEngine, oEmitter);
        }
        EXPECT_EQ(iAlive, 0);   // the emitter destroyed while registered took its spheres
    }
}

TEST(qCObjectEmitter, WithoutAHeldGeometryEmitsSpheresWithoutVisuals)
{
    qCPhysicEngine oEngine;
    qCObjectEmitter oEmitter;
    oEngine.RegisterObject(oEmitter);
    qCResourceRef oEmpty;
    oEmitter.SetGeometryRef(oEmpty);
    qCPooledSphere* const p = oEmitter.Emit(qCVec3(1, 2, 3), qCVec3::Null);
    // Null both for a failed emission and for a plain pooled sphere, so the check below proves
    // that the graphic kind is made even when there is no geometry to show.
    qCGraphicDynamicSphere* const pGraphic = dynamic_cast<qCGraphicDynamicSphere*>(p);
    ASSERT_NE(pGraphic, nullptr);
    EXPECT_EQ(pGraphic->m_pNode, nullptr);
    EXPECT_EQ(pGraphic->m_vPosition, qCVec3(1, 2, 3));
}
