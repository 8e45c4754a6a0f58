// The stored forms of graphics ids, parameters and sets through text and
// binary object files: round trips, the kept stored id, old files, and loads
// that must fail without leaving a parameter behind.
#include <gtest/gtest.h>

#include <string>

#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Reflection/qCollectionMetaClass.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Render/qShaderParamBloc.h"
#include "Common/Render/qShaderParamSet_testutil.h"

namespace
{
// Takes the stored length instead of stopping at a terminator, so the whole name is compared.
std::string _Name(qCGfxId const& a_roId) { return std::string(a_roId.m_sName.m_sz, a_roId.m_sName.GetLength()); }
} // namespace

// Text and binary files must both give back the id and the name. The second half edits the stored
// id alone, so the name and the id disagree, and expects the id from the file to win.
TEST(qCGfxId, RoundTripsAndKeepsAStoredIdThatDoesNotMatchItsName)
{
    for (bool bBinary : {false, true})
    {
        qCGfxIdTestHolder oSaved;
        oSaved.m_oId.SetName("abc"_qs);
        std::string const sFile = qSaveRenderTestObject(oSaved, bBinary);
        qCGfxIdTestHolder oLoaded;
        ASSERT_TRUE(qLoadRenderTestObject(sFile, oLoaded, bBinary)) << bBinary;
        EXPECT_EQ(oLoaded.m_oId.GetId(), 851708461u);
        EXPECT_EQ(_Name(oLoaded.m_oId), "abc");

        qCGfxIdTestHolder oEmpty;
        // Loads into the holder that still has "abc" from above, so an empty id has to overwrite
        // the old name and id, not merely leave them alone.
        ASSERT_TRUE(qLoadRenderTestObject(qSaveRenderTestObject(oEmpty, bBinary), oLoaded, bBinary));
        EXPECT_TRUE(oLoaded.m_oId.IsEmpty());
        EXPECT_EQ(_Name(oLoaded.m_oId), "");
    }
    // A word 0, the name, the id; the id read is kept, not rebuilt.
    qCGfxIdTestHolder oSaved;
    oSaved.m_oId.SetName("abc"_qs);
    std::string const sText = qSaveRenderTestObject(oSaved, false);
    EXPECT_NE(sText.find("u|Version=0\ns|Name=abc\nu|Id=851708461\n"), std::string::npos) << sText;
    qCGfxIdTestHolder oLoaded;
    // Only the id changes in the text. A loader that rebuilt it from "abc" would give 851708461
    // again instead of 12345.
    ASSERT_TRUE(qLoadRenderTestObject(Replace(sText, "851708461", "12345"), oLoaded, false));
    EXPECT_EQ(oLoaded.m_oId.GetId(), 12345u);
    EXPECT_EQ(_Name(oLoaded.m_oId), "abc");
    std::string const sBinary = qSaveRenderTestObject(oSaved, true);
    // The same check on the binary form, where the id is replaced as a word: 851708461 becomes 7.
    ASSERT_TRUE(qLoadRenderTestObject(ReplaceWord(sBinary, 851708461u, 7u, false), oLoaded, true));
    EXPECT_EQ(oLoaded.m_oId.GetId(), 7u);
}

// Loads a filled set over one that already holds a parameter and compares the two parameter by
// parameter, in both file forms.
TEST(qCShaderParamSet, RoundTripsReplacingWhatTheSetHeldAndMarksEveryValueModified)
{
    for (bool bBinary : {false, true})
    {
        qCShaderParamSet oSaved;
        qFillRenderTestSet(oSaved);
        std::string const sFile = qSaveRenderTestObject(oSaved, bBinary);
        ASSERT_FALSE(sFile.empty());

        qCShaderParamSet oLoaded;
        oLoaded.AddParamInt("old")->SetValue(4);
        // This lookup also builds the set's index. Without it the load would start from an index
        // not yet built, and one left stale by the load would go unnoticed.
        ASSERT_NE(oLoaded._FindParam("old"), nullptr);    // the index is valid before the load
        ASSERT_TRUE(qLoadRenderTestObject(sFile, oLoaded, bBinary)) << bBinary;
        ASSERT_EQ(oLoaded.GetParamCount(), oSaved.GetParamCount());
        EXPECT_EQ(oLoaded._FindParam("old"), nullptr);    // replaced, and the index rebuilt
        for (unsigned int u = 0; u < oSaved.GetParamCount(); ++u)
        {
            qIShaderParam const& roSaved = *oSaved.GetParam(u);
            qIShaderParam const* const pLoaded = oLoaded._FindParam(roSaved.m_oId);
            ASSERT_NE(pLoaded, nullptr) << _Name(roSaved.m_oId);
            // Finding by id and by position must lead to the same object, which checks the rebuilt
            // index and the order together.
            EXPECT_EQ(pLoaded, oLoaded.GetParam(u));       // in the stored order
            EXPECT_EQ(pLoaded->GetMetaClass(), roSaved.GetMetaClass());
            EXPECT_EQ(qRenderTestValue(*pLoaded), qRenderTestValue(roSaved));
            EXPECT_TRUE(pLoaded->m_bModified);
        }
    }
}

// Makes older files by editing a freshly saved one, so each case differs from the current form
// just in the part under test.
TEST(qCShaderParamSet, OldAndFramedFormsLoad)
{
    qCShaderParamSet oSaved;
    oSaved.AddParamFloat("time")->SetValue(1.5f);
    std::string const sText = qSaveRenderTestObject(oSaved, false);

    // Class version 1.0 of the parameter base stored the bare name.
    std::string sOld = Replace(sText, "qIShaderParam[1941981](1.1)", "qIShaderParam[1941981](1.0)");
    // The version in the class table and the body must change together: version 1.0 tells the
    // loader to read a bare name, so the version word and the id have to go. The id is then
    // rebuilt from "time", and the lookup by qTimeGfxId below finds it.
    sOld = Replace(sOld, "u|Version=0\ns|Name=time\nu|Id=3044050307\n", "s|Name=time\n");
    qCShaderParamSet oLoaded;
    ASSERT_TRUE(qLoadRenderTestObject(sOld, oLoaded, false)) << sOld;
    ASSERT_NE(oLoaded._FindParam(qTimeGfxId), nullptr);
    EXPECT_EQ(qRenderTestValue(*oLoaded._FindParam(qTimeGfxId)), "1.5");

    // The framed vector of older files: marker, class header, count, elements, end word.
    std::string const sFramed = Replace(sText, "u|Vector.Length=1\n",
                                        "u|=2864386321\ns|ClassName=qISerializable\nu|=1\nu|=0\nu|Vector.Length=1\n");
    // The frame opens before the count and closes with an end word after the last element, so both
    // places are edited. The set still holds the parameter of the previous load; a count of 1
    // shows it was replaced, not added to.
    ASSERT_TRUE(qLoadRenderTestObject(Replace(sFramed, "Vector[0]=&0\n", "Vector[0]=&0\nu|End=0\n"), oLoaded, false));
    EXPECT_EQ(oLoaded.GetParamCount(), 1u);
    EXPECT_FALSE(qLoadRenderTestObject(sFramed, oLoaded, false));   // the end word is missing
    // The element itself was readable, but the failed frame must still discard it along with what
    // the set held before.
    EXPECT_EQ(oLoaded.GetParamCount(), 0u);
}

// Each load fails, leaves the set empty and destructible, and frees what it
// made (the sanitizer build sees a leak or a double free). A failure inside
// the set's own reading empties it even when it held parameters before.
TEST(qCShaderParamSet, RefusedLoadsLeaveTheSetEmpty)
{
    qCShaderParamSet oSaved;
    oSaved.AddParamFloat("a")->SetValue(1.0f);
    oSaved.AddParamVec3("b");
    std::string const sText = qSaveRenderTestObject(oSaved, false);
    std::string const sBinary = qSaveRenderTestObject(oSaved, true);
    struct qSCase
    {
        char const* m_szWhat;
        std::string m_sFile;
        bool m_bBinary;
    };
    // Each case breaks one thing in a file that otherwise loads. The two counts differ in what
    // stops them: 1000001 is past the limit, while 999999 is within it and fails when the stored
    // elements run out. A parameter owned twice would be deleted twice by the set, and a set
    // listed as its own parameter is not a parameter at all.
    qSCase const aCases[] = {
        {"a count above 1,000,000", Replace(sText, "Vector.Length=2", "Vector.Length=1000001"), false},
        {"a count above the elements stored", Replace(sText, "Vector.Length=2", "Vector.Length=999999"), false},
        {"one parameter owned twice", Replace(sText, "Vector[1]=&1", "Vector[1]=&0"), false},
        {"the set itself as a parameter", Replace(sText, "Vector[1]=&1", "Vector[1]=MAIN"), false},
        {"a null parameter", Replace(sText, "Vector[1]=&1", "Vector[1]=NULL"), false},
        {"an unknown class", Replace(sText, "qCVec3ShaderParam[5821]", "qCNoSuchParam[5821777]"), false},
        {"a value cut short", sBinary.substr(0, sBinary.size() - 10), true},
        {"an element missing", Replace(sText, "Vector[1]=&1\n", ""), false},
    };
    {
        // Starts with a parameter in the set, unlike the cases below, to show that a failed load
        // does not bring the old content back.
        qCShaderParamSet oHeld;
        oHeld.AddParamInt("old");
        EXPECT_FALSE(qLoadRenderTestObject(Replace(sText, "Vector[1]=&1", "Vector[1]=&0"), oHeld, false));
        EXPECT_EQ(oHeld.GetParamCount(), 0u);
    }
    for (qSCase const& roCase : aCases)
    {
        qCShaderParamSet oLoaded;
        EXPECT_FALSE(qLoadRenderTestObject(roCase.m_sFile, oLoaded, roCase.m_bBinary)) << roCase.m_szWhat;
        EXPECT_EQ(oLoaded.GetParamCount(), 0u) << roCase.m_szWhat;
        // The lookup must not return a parameter that was read before the failure and freed again.
        EXPECT_EQ(oLoaded._FindParam("a"), nullptr) << roCase.m_szWhat;
    }

    // Arrays are built at run time only: a set holding one cannot be stored.
    qCShaderParamSet oWithArray;
    // The float before the array can be stored by itself; the array's Serialize returns false and
    // so the whole save fails, giving an empty file instead of a partial one.
    oWithArray.AddParamFloat("a");
    oWithArray.AddParamFloatArray("bones", 4);
    EXPECT_TRUE(qSaveRenderTestObject(oWithArray, false).empty());
    EXPECT_TRUE(qSaveRenderTestObject(oWithArray, true).empty());
}

// Gives the source values that differ from a new parameter's defaults, so a clone that forgot a
// field would not match by chance.
TEST(qCShaderParamSet, ClonesCopyEveryParameterWithItsMarkAndBackEndWords)
{
    qCShaderParamSet oSource;
    qFillRenderTestSet(oSource);
    qCVec4ArrayShaderParam* const pColors = oSource.AddParamVec4Array("colors", 8);
    // Writing index 5 raises the used count to 6 of the 8 elements, so the clone has to carry both
    // numbers and not assume they are equal.
    pColors->SetValueColor(5, qCColor(1.0f, 0.5f, 0.25f, 1.0f));
    // A new parameter has zeros in its back-end words, so 77 can only arrive by copying.
    oSource.GetParam(0)->m_au64BackEnd[2] = 77;
    // With one mark cleared, a clone that marked everything modified would fail the comparison
    // below.
    oSource.GetParam(1)->m_bModified = false;

    qCShaderParamSet oCopy;
    oCopy.AddParamInt("old");
    oCopy.CloneAllParametersFrom(oSource);
    EXPECT_EQ(oCopy._FindParam("old"), nullptr);
    ASSERT_EQ(oCopy.GetParamCount(), oSource.GetParamCount());
    for (unsigned int u = 0; u < oSource.GetParamCount(); ++u)
    {
        qIShaderParam const& roFrom = *oSource.GetParam(u);
        qIShaderParam const& roTo = *oCopy.GetParam(u);
        EXPECT_NE(&roFrom, &roTo);
        EXPECT_EQ(roTo.GetMetaClass(), roFrom.GetMetaClass());
        EXPECT_EQ(roTo.m_oId, roFrom.m_oId);
        EXPECT_EQ(roTo.m_bModified, roFrom.m_bModified);
        EXPECT_EQ(roTo.m_au64BackEnd[2], roFrom.m_au64BackEnd[2]);
        EXPECT_EQ(qRenderTestValue(roTo), qRenderTestValue(roFrom));
    }
    auto const* pCopied = dynamic_cast<qCVec4ArrayShaderParam const*>(oCopy._FindParam("colors"));
    ASSERT_NE(pCopied, nullptr);
    EXPECT_EQ(pCopied->GetUsedCount(), 6u);
    EXPECT_EQ(pCopied->GetCapacity(), 8u);
    // The clone needs element storage of its own; shared storage would let a write to one array
    // change the other and would be freed twice.
    EXPECT_NE(pCopied->m_vtValues.m_ptData, pColors->m_vtValues.m_ptData);

    // Adding a single clone appends it, even though the set already holds a parameter with the id
    // "colors"; only CloneAllParametersFrom empties the set first.
    qIShaderParam* const pOne = oCopy.AddCloneParameter(*pColors);
    EXPECT_EQ(oCopy.GetParam(oCopy.GetParamCount() - 1), pOne);
    EXPECT_EQ(oCopy.GetParamCount(), oSource.GetParamCount() + 1);
}

qIMPLEMENT_CLASS(qCGfxIdTestHolder);

// Pins down what the meta-classes publish: ids, names, parents, labels, default construction and
// graph plugs. Files name classes by name and id, as the hand-written texts below show, so a
// changed id would affect stored sets.
TEST(qIShaderParam, ClassesAreRegisteredUnderTheirIdsParentsLabelsAndPlugClasses)
{
    struct qSRow
    {
        unsigned int m_uId;
        char const* m_szName;
        unsigned int m_uParent;
        char const* m_szLabel;                // null: unlabelled (the name)
        bool m_bConstructible;                // by the loaders, with no argument
        char const* m_szPlug;                 // the pixel-shader graph's input plug class; null: none
    };
    // The array classes are not constructible because their constructors need a capacity, and the
    // base is not because it is abstract. The int parameter is the one single-value class without
    // a plug.
    qSRow const aRows[] = {
        {1941981, "qIShaderParam", 1941868, "Shaders param", false, nullptr},
        {5819, "qCFloatShaderParam", 1941981, nullptr, true, "qC2dGraphPlugFloat"},
        {5820, "qCIntShaderParam", 1941981, nullptr, true, nullptr},
        {40134103, "qCVec2ShaderParam", 1941981, nullptr, true, "qC2dGraphPlugFloat2"},
        {5821, "qCVec3ShaderParam", 1941981, nullptr, true, "qC2dGraphPlugFloat3"},
        {40090579, "qCVec4ShaderParam", 1941981, nullptr, true, "qC2dGraphPlugColor"},
        {40089883, "qCMatrix4ShaderParam", 1941981, nullptr, true, "qC2dGraphPlugMatrix4"},
        {41875461, "qCFloatArrayShaderParam", 1941981, nullptr, false, nullptr},
        {41876079, "qCIntArrayShaderParam", 1941981, nullptr, false, nullptr},
        {41876113, "qCVec2ArrayShaderParam", 1941981, nullptr, false, nullptr},
        {41876136, "qCVec3ArrayShaderParam", 1941981, nullptr, false, nullptr},
        {41876190, "qCVec4ArrayShaderParam", 1941981, nullptr, false, nullptr},
        {41876219, "qCMatrix4ArrayShaderParam", 1941981, nullptr, false, nullptr},
        {40061399, "qCTextureShaderParam", 1941981, nullptr, true, "qCShaderGraphPlugTexture"},
        {213450224, "qCCubeMapTextureShaderParam", 1941981, nullptr, true, "qCShaderGraphPlugCubeMapTexture"},
        {41876267, "qCTextureArrayShaderParam", 1941981, nullptr, false, nullptr},
        {40046466, "qCShaderParamSet", 1941868, "Shaders params", true, nullptr},
        {231694491, "qCShaderParamSetEx", 40046466, nullptr, true, nullptr},
        {231594485, "qCShaderParamBlocDef", 1941868, "Shaders params bloc definition", true, nullptr},
        {231594486, "qCShaderParamBlocValues", 1941868, "Shaders params bloc values", true, nullptr},
    };
    for (qSRow const& roRow : aRows)
    {
        // The lister hands out the general meta-class type; the cast is needed to reach the
        // default-construct pointer checked below.
        qCMetaClass const* const p =
            dynamic_cast<qCMetaClass const*>(qCMetaClassLister::GrabInstance().TryFindMetaClass(roRow.m_uId));
        ASSERT_NE(p, nullptr) << roRow.m_szName;
        EXPECT_EQ(std::string(p->GetName().m_sz), roRow.m_szName);
        ASSERT_NE(p->GetSuperClass(), nullptr) << roRow.m_szName;
        EXPECT_EQ(p->GetSuperClass()->GetId(), roRow.m_uParent) << roRow.m_szName;
        // A class without a label of its own reports its name. This also catches an array class
        // that took over the base's label, which its empty StaticConstructor prevents.
        EXPECT_EQ(std::string(p->GetLabel().m_sz), roRow.m_szLabel ? roRow.m_szLabel : roRow.m_szName);
        EXPECT_EQ(p->m_pfDefaultConstruct != nullptr, roRow.m_bConstructible) << roRow.m_szName;
        qIMetaClass const* const pPlug = qIShaderParam::Get2dGraphPlugType(*p);
        // Both sides turn a null into "none", since a std::string must not be built from a null
        // pointer.
        EXPECT_EQ(std::string(pPlug ? pPlug->GetName().m_sz : "none"), roRow.m_szPlug ? roRow.m_szPlug : "none")
            << roRow.m_szName;
    }
    // The value attribute "m_tValue", labelled "Value", where the class has one.
    struct qSValue
    {
        unsigned int m_uClass;
        unsigned int m_uMember;
    };
    // Covers float, int, the two- and three-component vectors and the matrix. The member ids are
    // separate from the class ids, and each class has a different one though all the members are
    // named "m_tValue".
    qSValue const aValues[] = {{5819, 40152658}, {5820, 40152726}, {40134103, 40152724},
                               {5821, 40152722}, {40089883, 41876239}};
    for (qSValue const& roValue : aValues)
    {
        qCMetaClass const* const p =
            dynamic_cast<qCMetaClass const*>(qCMetaClassLister::GrabInstance().TryFindMetaClass(roValue.m_uClass));
        ASSERT_NE(p, nullptr);
        qIMetaAttribute const* const pMember = p->FindAttribute(roValue.m_uMember, false);
        ASSERT_NE(pMember, nullptr) << roValue.m_uClass;
        EXPECT_EQ(std::string(pMember->GetName().m_sz), "m_tValue");
        EXPECT_EQ(std::string(pMember->GetLabel().m_sz), "Value");
    }
    qCMetaClass const* const pVec4 = dynamic_cast<qCMetaClass const*>(qCMetaClassLister::GrabInstance().TryFindMetaClass(40090579));
    ASSERT_NE(pVec4, nullptr);
    // The four-component vector registers a graph plug but no value attribute, so its attribute
    // list is empty.
    EXPECT_EQ(pVec4->GetAttributes().GetLength(), 0u);

    // The set's parameters as the read-only property "UiGetParams", labelled "Params".
    qIMetaClass const* const pSetClass = qCMetaClassLister::GrabInstance().TryFindMetaClass(40046466);
    ASSERT_NE(pSetClass, nullptr);
    qIMetaProperty const* const pParams = pSetClass->FindProperty(40131953, false);
    ASSERT_NE(pParams, nullptr);
    EXPECT_EQ(std::string(pParams->GetName().m_sz), "UiGetParams");
    EXPECT_EQ(std::string(pParams->GetLabel().m_sz), "Params");
    EXPECT_FALSE(pParams->HasSetter());
    ASSERT_NE(pParams->GetType(), nullptr);
    // The type must be the very meta-class registered for a vector of parameter pointers; the
    // pointers are compared, not the names.
    EXPECT_EQ(pParams->GetType(), qCTRegisterClass<qCTVector<qIShaderParam*>>::MetaClass());

    qIMetaClass const* const pBase = qCMetaClassLister::GrabInstance().TryFindMetaClass(1941981);
    ASSERT_NE(pBase, nullptr);
    // Version 1.1 marks files that hold the whole graphics id; 1.0 selects the bare name. Lowering
    // it would make saved files load in the wrong form.
    EXPECT_EQ(qSClassInfo(pBase->GetVersion()), qSClassInfo(1, 1));
}

// The other tests load what the saver wrote, so a mistake made alike in saving and loading would
// cancel out. These texts are fixed and would expose it.
TEST(qIShaderParam, AHandWrittenSetLoadsFieldByField)
{
    // Written by hand: the id (a word, the name, the stored checksum) before
    // the value, each a value of its own; version 1.0 of the base holds the
    // bare name, from which the id is computed.
    std::string const sText = R"(//QPROJECT qCTextSaver
//V1.12
//FLAGS=0
*Classes=6
*Class0=qCShaderParamSet[40046466](1.0)<[1941868]
*Class1=qISerializable[1941868](1.0)
*Class2=qCFloatShaderParam[5819](1.0)<[1941981]
*Class3=qIShaderParam[1941981](1.1)<[1941868]
*Class4=qCVec3ShaderParam[5821](1.0)<[1941981]
*Class5=qCIntShaderParam[5820](1.0)<[1941981]
*Objects=3
*SingleObject0=C2
*SingleObject1=C4
*SingleObject2=C5
SingleObject0=C2
{
u|Version=0
s|Name=t
u|Id=11
f|Value=1.5
}
SingleObject1=C4
{
u|Version=0
s|Name=v
u|Id=22
f|=1.25
f|=-2
f|=3.5
}
SingleObject2=C5
{
u|Version=0
s|Name=n
u|Id=33
i|Value=-7
}
Object=C0
{
// typeof(_qCVector)
u|Vector.Length=3
Vector[0]=&0
Vector[1]=&1
Vector[2]=&2
}
)";
    // Each Vector entry refers to a SingleObject by number, and that object names its class by its
    // place in the class table: &1 leads to SingleObject1, then C4, the three-component vector
    // parameter.
    qCShaderParamSet oSet;
    ASSERT_TRUE(qLoadRenderTestObject(sText, oSet, false));
    ASSERT_EQ(oSet.GetParamCount(), 3u);
    auto const* const pT = dynamic_cast<qCFloatShaderParam const*>(oSet.GetParam(0));
    auto const* const pV = dynamic_cast<qCVec3ShaderParam const*>(oSet.GetParam(1));
    auto const* const pN = dynamic_cast<qCIntShaderParam const*>(oSet.GetParam(2));
    ASSERT_TRUE(pT && pV && pN);
    EXPECT_EQ(_Name(pT->m_oId), "t");
    // The ids 11, 22 and 33 are read from the file and must not be recomputed from the names.
    EXPECT_EQ(pT->m_oId.GetId(), 11u);
    EXPECT_EQ(pT->m_tValue, 1.5f);
    EXPECT_EQ(_Name(pV->m_oId), "v");
    EXPECT_EQ(pV->m_oId.GetId(), 22u);
    // The vector is stored as three separate floats, read in the order x, y, z. All the floats
    // used here have exact binary forms, so comparing for equality is sound.
    EXPECT_EQ(pV->m_tValue, qCVec3(1.25f, -2.0f, 3.5f));
    EXPECT_EQ(_Name(pN->m_oId), "n");
    EXPECT_EQ(pN->m_oId.GetId(), 33u);
    EXPECT_EQ(pN->m_tValue, -7);
    for (qIShaderParam const* p : {static_cast<qIShaderParam const*>(pT), static_cast<qIShaderParam const*>(pV),
                                   static_cast<qIShaderParam const*>(pN)})
        EXPECT_TRUE(p->m_bModified);

    // The base class is listed as version 1.0 here, so the object's body has neither the version
    // word nor the id, only the name before the value.
    std::string const sOld = R"(//QPROJECT qCTextSaver
//V1.12
//FLAGS=0
*Classes=4
*Class0=qCShaderParamSet[40046466](1.0)<[1941868]
*Class1=qISerializable[1941868](1.0)
*Class2=qCFloatShaderParam[5819](1.0)<[1941981]
*Class3=qIShaderParam[1941981](1.0)<[1941868]
*Objects=1
*SingleObject0=C2
SingleObject0=C2
{
s|Name=time
f|Value=-0.25
}
Object=C0
{
// typeof(_qCVector)
u|Vector.Length=1
Vector[0]=&0
}
)";
    // Reuses the set with the three parameters from above; the count of 1 shows they were
    // replaced. The pointers taken from it earlier are no longer valid from here on.
    ASSERT_TRUE(qLoadRenderTestObject(sOld, oSet, false));
    ASSERT_EQ(oSet.GetParamCount(), 1u);
    auto const* const pTime = dynamic_cast<qCFloatShaderParam const*>(oSet.GetParam(0));
    ASSERT_NE(pTime, nullptr);
    EXPECT_EQ(pTime->m_oId.GetId(), qCGfxId("time").GetId());
    // Guards the comparison above, which would also hold if both ids were left at 0.
    EXPECT_NE(pTime->m_oId.GetId(), 0u);
    EXPECT_EQ(pTime->m_tValue, -0.25f);
}
