// Material definition parameters: their registration, stored form, and the
// conversions between a list and a shader parameter set.
#include "Common/Game/qMaterialDefParam.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// Creates a parameter of kind K through its registered metaclass, names it and hands it to the
// list. The list owns it from then on, so the returned pointer must not be deleted and is good
// only until the list dies, is reloaded or is emptied.
template <class K>
K* _qMdpNew(char const* a_szName, qCMaterialDefParamList& a_roList)
{
    K* const p = qCTRegisterClass<K>::MetaClass()->template CreateObjectPtrT<K>();
    p->m_sName = a_szName;
    a_roList._AddParam(p);
    return p;
}

// Looks for the property registered under the getter/setter pair's name and answers null when the
// class has none, which is what the test expects of the base class. The cast needs a metaclass
// that is a qCMetaClass.
qIMetaProperty const* _qMdpValueProperty(qIMetaClass const& a_roClass)
{
    for (qIMetaProperty const* p : static_cast<qCMetaClass const&>(a_roClass).GetProperties())
        if (p->GetName().Equals("UiGetValue/UiSetValue"_qs))
            return p;
    return nullptr;
}

// Takes the definition's place as the list's owner and counts the calls, so a test can tell how
// many changes travelled from a parameter through its list to the owner.
struct qSMdpCounter : qIMaterialDefNotifiable
{
    void NotifyParamListChange() override { ++m_uCount; }
    unsigned int m_uCount = 0;
};
} // namespace

// The ids are spelled out as literals because stored files name classes by them, as in
// "[75730179]" of the hand-written file below. A changed id would leave existing files unreadable.
TEST(qCMaterialDefParam, EveryKindIsRegisteredUnderItsNameWithItsValueProperty)
{
    qIMetaClass const* const pBase = qCTRegisterClass<qCMaterialDefParam>::MetaClass();
    EXPECT_EQ(pBase->GetId(), 68684762u);
    EXPECT_STREQ(pBase->GetLabel().m_sz, "Material parameter");
    EXPECT_EQ(pBase->GetSuperClass()->GetId(), qCTRegisterClass<qISerializable>::MetaClass()->GetId());
    // The base holds no value, so a property found here would mean a kind's value had been
    // registered one level too high.
    EXPECT_EQ(_qMdpValueProperty(*pBase), nullptr);
    struct
    {
        qIMetaClass const* m_pClass;
        unsigned int m_uId;
        char const* m_szName;
        // The type the editor property shows, which for the two resource kinds is the plain
        // qCResourceRef although the field is a qCTResourceRef of the resource class.
        qIMetaType const* m_pValueType;
    } const aRows[] = {
        {qCTRegisterClass<qCMaterialDefParamFloat>::MetaClass(), 68723264, "Float material parameter", qTGetMetaType<float>()},
        {qCTRegisterClass<qCMaterialDefParamFloat2>::MetaClass(), 68724022, "Float2 material parameter", qTGetMetaType<qCVec2>()},
        {qCTRegisterClass<qCMaterialDefParamFloat3>::MetaClass(), 68714723, "Float3 material parameter", qTGetMetaType<qCVec3>()},
        {qCTRegisterClass<qCMaterialDefParamMatrix4>::MetaClass(), 210687445, "Matrix material parameter", qTGetMetaType<qCMatrix4>()},
        {qCTRegisterClass<qCMaterialDefParamTexture>::MetaClass(), 75730179, "Texture material parameter", qTGetMetaType<qCResourceRef>()},
        {qCTRegisterClass<qCMaterialDefParamCubeMapTexture>::MetaClass(), 213450311, "CubeMapTexture material parameter",
         qTGetMetaType<qCResourceRef>()},
        {qCTRegisterClass<qCMaterialDefParamColor>::MetaClass(), 85509664, "Color material parameter", qTGetMetaType<qCColor>()},
    };
    for (auto const& r : aRows)
    {
        SCOPED_TRACE(r.m_szName);
        EXPECT_EQ(r.m_pClass->GetId(), r.m_uId);
        EXPECT_STREQ(r.m_pClass->GetName().m_sz, r.m_szName);
        // The templates between a kind and the base are not registered: qDECLARE_CLASS names
        // qCMaterialDefParam as the direct superclass, and the stored class table repeats that
        // link.
        EXPECT_EQ(r.m_pClass->GetSuperClass(), pBase);
        // Major and minor version, written as "(1.0)" after the class id in the text form.
        EXPECT_EQ(qGetClassInfo(*r.m_pClass), qSClassInfo(1, 0));
        qIMetaProperty const* const pValue = _qMdpValueProperty(*r.m_pClass);
        ASSERT_NE(pValue, nullptr);
        EXPECT_STREQ(pValue->GetLabel().m_sz, "#");
        EXPECT_EQ(pValue->GetType(), r.m_pValueType);
        // The copy constructor is the defaulted one, so a copy also takes the owner pointer and
        // goes on telling the original's list.
        EXPECT_NE(static_cast<qCMetaClass const*>(r.m_pClass)->m_pfCopyConstruct, nullptr) << "a parameter copies";
        // The lookup takes shader parameter classes. A material parameter class handed to it by
        // mistake must give null, not a kind.
        EXPECT_EQ(qCMaterialDefParamList::FindKindOfShaderParam(r.m_pClass), nullptr);
    }
    qIMetaClass const* const pList = qCTRegisterClass<qCMaterialDefParamList>::MetaClass();
    EXPECT_EQ(pList->GetId(), 210615467u);
    EXPECT_STREQ(pList->GetLabel().m_sz, "Material param list");
    // The list owns raw pointers and deletes its copy constructor. A member-wise copy would
    // release the same parameters twice.
    EXPECT_EQ(static_cast<qCMetaClass const*>(pList)->m_pfCopyConstruct, nullptr) << "copying a list is refused";
}

TEST(qCMaterialDefParam, TheEditorSettersTellTheListAndItsOwnerThePlainOnesDoNot)
{
    // Declared before the list so that it is destroyed after it; the list keeps a bare pointer to
    // its owner.
    qSMdpCounter oOwner;
    qCMaterialDefParamList oList;
    // Just the upper link is set by hand. The link from a parameter to the list comes from
    // _AddParam, and without it the count below would stay at 0.
    oList.m_pOwner = &oOwner;
    auto* const pFloat = _qMdpNew<qCMaterialDefParamFloat>("u_a", oList);
    auto* const pColor = _qMdpNew<qCMaterialDefParamColor>("u_c", oList);
    auto* const pTexture = _qMdpNew<qCMaterialDefParamTexture>("u_t", oList);
    // A fresh colour is white and a fresh matrix the identity. Both come from value-initialising
    // m_tValue, so they depend on the default constructors of those types.
    EXPECT_EQ(pColor->m_tValue, qCColor(1, 1, 1, 1));
    EXPECT_EQ(qCMaterialDefParamMatrix4().m_tValue, qCMatrix4::Identity);
    // Plain setters write the field and return. The null texture pointer stores an empty
    // reference, and Ui_SetOverride, despite its prefix, writes its flag without telling the
    // owner, so the count stays 0.
    pFloat->SetValue(2.0f);
    pColor->SetValue(qCVec4(0.1f, 0.2f, 0.3f, 0.4f));
    pTexture->SetValue(qCTResourcePtr<qCTexture>());
    pFloat->Ui_SetOverride(true);
    EXPECT_EQ(oOwner.m_uCount, 0u);
    // Four editor changes follow: a float, a colour, a texture reference and a rename. Each gives
    // one call, hence the count of 4.
    pFloat->UiSetValue(3.0f);
    pColor->UiSetValue(qCColor(0, 0, 0, 1));
    // UiSetValue stores the reference and asks for no load itself; loading belongs to GetValue.
    pTexture->UiSetValue(qCResourceRef("maps"_qs, "a.png"_qs, qCTRegisterClass<qCTexture>::MetaClass()));
    pFloat->Ui_SetName("u_b"_qs);
    EXPECT_EQ(oOwner.m_uCount, 4u);
    EXPECT_EQ(pFloat->UiGetValue(), 3.0f);
    EXPECT_STREQ(pTexture->UiGetValue().m_sStreamId.m_sz, "a.png");
    // The lookup reads the current m_sName, so a renamed parameter is found under its new name at
    // once.
    EXPECT_EQ(oList._FindParamDef("u_b"_qs), pFloat);
    EXPECT_EQ(oList._FindParamDef("U_B"_qs), nullptr) << "names compare exactly";
}

// The edge cases of the three conversions, one row each.
TEST(qCMaterialDefParamList, ConversionsWithASet)
{
    {   // An empty list empties a full set.
        qCMaterialDefParamList oList;
        qCShaderParamSet oSet;
        oSet.AddParamFloat("u_a");
        oSet.AddParamVec4("u_b");
        // The set is emptied before anything is added, so an empty list brings it from two
        // parameters to none.
        oList.UpdateToParamSet(oSet);
        EXPECT_EQ(oSet.GetParamCount(), 0u);
    }
    {   // Float and empty Texture: both classes, both marked, a null texture.
        // The set follows the list's order: index 0 is the float, index 1 the texture. An empty
        // texture reference still yields a parameter, holding null, so the uniform is not missing
        // from the set.
        qCMaterialDefParamList oList;
        _qMdpNew<qCMaterialDefParamFloat>("u_f", oList)->m_tValue = 0.75f;
        _qMdpNew<qCMaterialDefParamTexture>("u_t", oList);
        qCShaderParamSet oSet;
        oList.UpdateToParamSet(oSet);
        ASSERT_EQ(oSet.GetParamCount(), 2u);
        auto const* const pF = dynamic_cast<qCFloatShaderParam const*>(oSet.GetParam(0));
        auto const* const pT = dynamic_cast<qCTextureShaderParam const*>(oSet.GetParam(1));
        ASSERT_NE(pF, nullptr);
        ASSERT_NE(pT, nullptr);
        EXPECT_EQ(pF->GetValue(), 0.75f);
        EXPECT_EQ(pT->GetValue().Get(), nullptr);
        EXPECT_TRUE(pF->m_bModified);
        EXPECT_TRUE(pT->m_bModified);
        EXPECT_STREQ(pT->m_oId.m_sName.m_sz, "u_t");
    }
    for (bool const bShowAll : {false, true})
    {   // The prefix filter; an integer has no kind and is skipped either way.
        // "u_a" carries the "u_" prefix and is taken either way. "gloss" lacks it and comes in
        // when everything is shown, so the lengths are 1 and 2.
        qCShaderParamSet oSet;
        oSet.AddParamFloat("u_a");
        oSet.AddParamFloat("gloss");
        oSet.AddParamInt("u_i");
        qCMaterialDefParamList oList;
        oList.UpdateFromParamSet(oSet, bShowAll);
        ASSERT_EQ(oList.m_vpParams.GetLength(), bShowAll ? 2u : 1u) << bShowAll;
        EXPECT_STREQ(oList.m_vpParams[0]->m_sName.m_sz, "u_a");
        if (bShowAll)
        {
            EXPECT_STREQ(oList.m_vpParams[1]->m_sName.m_sz, "gloss");
        }
        // Parameters made by the conversion must point at this list, or their editor setters would
        // tell nobody.
        for (qCMaterialDefParam* p : oList.m_vpParams)
            EXPECT_EQ(p->m_pOwner, &oList);
    }
    {   // An unmarked vec4 gives a Color at white; the value copy then takes it anyway.
        qCShaderParamSet oSet;
        qCVec4ShaderParam* const pV = oSet.AddParamVec4("u_c");
        // The value goes straight into the field and the mark is lowered by hand, so the building
        // step alone would leave white. The colour can arrive through the value copy that follows
        // it.
        pV->m_tValue = qCVec4(0.2f, 0.3f, 0.4f, 0.5f);
        pV->m_bModified = false;
        qCMaterialDefParamList oList;
        oList.UpdateFromParamSet(oSet, false);
        ASSERT_EQ(oList.m_vpParams.GetLength(), 1u);
        // A vec4 becomes a Color, the kind that feeds the vec4 class. The exact class is asserted
        // first because the static casts below rely on it.
        ASSERT_EQ(oList.m_vpParams[0]->GetMetaClass(), qCTRegisterClass<qCMaterialDefParamColor>::MetaClass());
        EXPECT_EQ(static_cast<qCMaterialDefParamColor*>(oList.m_vpParams[0])->m_tValue, qCColor(0.2f, 0.3f, 0.4f, 0.5f));
        // Alone, the building step leaves an unmarked value at white.
        qCShaderParamSet oEmpty;
        // The empty set has no "u_c" to copy from, so the colour read earlier stays at (0.2, 0.3,
        // 0.4, 0.5).
        oList.UpdateValuesFromParamSet(oEmpty);
        EXPECT_EQ(static_cast<qCMaterialDefParamColor*>(oList.m_vpParams[0])->m_tValue, qCColor(0.2f, 0.3f, 0.4f, 0.5f));
    }
    {   // A vec2 under a Float's name leaves the Float alone; a float of that name reaches it.
        // Both name and kind must match. The vec2 shares the name "u_f" but not the kind, so 4
        // stays; the float of that name then brings 9, even with its mark lowered.
        qCMaterialDefParamList oList;
        auto* const pF = _qMdpNew<qCMaterialDefParamFloat>("u_f", oList);
        pF->m_tValue = 4.0f;
        qCShaderParamSet oSet;
        oSet.AddParamVec2("u_f")->SetValue(qCVec2(1, 2));
        oList.UpdateValuesFromParamSet(oSet);
        EXPECT_EQ(pF->m_tValue, 4.0f);
        qCShaderParamSet oFloat;
        qCFloatShaderParam* const pS = oFloat.AddParamFloat("u_f");
        pS->m_tValue = 9.0f;
        pS->m_bModified = false;
        oList.UpdateValuesFromParamSet(oFloat);
        EXPECT_EQ(pF->m_tValue, 9.0f) << "copied whether or not marked";
    }
}

// Stored data may hold two parameters of one name and different kinds; the
// second must not write its value into the first kind's shader parameter.
TEST(qCMaterialDefParamList, ASecondKindUnderOneNameIsSkipped)
{
    // The first Float creates the shader parameter with 0.5, the matrix finds the name taken by
    // another class and is skipped, and the last Float overwrites the value with 0.25. One
    // parameter remains.
    qCMaterialDefParamList oList;
    _qMdpNew<qCMaterialDefParamFloat>("u_x", oList)->m_tValue = 0.5f;
    _qMdpNew<qCMaterialDefParamMatrix4>("u_x", oList)->m_tValue.SetRow(3, qCVec3(7, 8, 9));
    _qMdpNew<qCMaterialDefParamFloat>("u_x", oList)->m_tValue = 0.25f;   // same kind: the later value
    qCShaderParamSet oSet;
    oList.UpdateToParamSet(oSet);
    ASSERT_EQ(oSet.GetParamCount(), 1u);
    auto const* const p = dynamic_cast<qCFloatShaderParam const*>(oSet.GetParam(0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetValue(), 0.25f);
}

TEST(qCMaterialDefParamList, StoredFormRoundTripsEveryKindAndOwnsWhatItLoads)
{
    // One parameter of every concrete kind, each with a value other than its default, so a value
    // that is not stored or not read back shows up as the default.
    qCMaterialDefParamList oSaved;
    _qMdpNew<qCMaterialDefParamFloat>("u_f", oSaved)->m_tValue = 1.5f;
    _qMdpNew<qCMaterialDefParamFloat2>("u_f2", oSaved)->m_tValue = qCVec2(1, 2);
    _qMdpNew<qCMaterialDefParamFloat3>("u_f3", oSaved)->m_tValue = qCVec3(3, 4, 5);
    _qMdpNew<qCMaterialDefParamMatrix4>("u_m", oSaved)->m_tValue.SetRow(3, qCVec3(6, 7, 8));
    auto* const pTexture = _qMdpNew<qCMaterialDefParamTexture>("u_t", oSaved);
    pTexture->m_rrValue = qCResourceRef("maps"_qs, "rock.png"_qs, nullptr);
    pTexture->m_sComment = "the diffuse map";
    pTexture->m_bOverride = true;
    _qMdpNew<qCMaterialDefParamCubeMapTexture>("u_cube", oSaved)->m_rrValue = qCResourceRef("maps"_qs, "sky.dds"_qs, nullptr);
    _qMdpNew<qCMaterialDefParamColor>("u_c", oSaved)->m_tValue = qCColor(0.5f, 0.25f, 0.125f, 1);
    std::string const sText = qTestSaveText(oSaved);
    for (bool const bBinary : {false, true})
    {
        SCOPED_TRACE(bBinary);
        qCMaterialDefParamList o;
        // A parameter already in the list before loading. If the load did not empty the list
        // first, the length would be 8 instead of 7.
        _qMdpNew<qCMaterialDefParamFloat>("old", o);
        ASSERT_TRUE(bBinary ? qTestLoadBinary(qTestSaveBinary(oSaved), o) : qTestLoadText(sText, o)) << sText;
        ASSERT_EQ(o.m_vpParams.GetLength(), oSaved.m_vpParams.GetLength());
        for (unsigned int u = 0; u < o.m_vpParams.GetLength(); ++u)
        {
            EXPECT_EQ(o.m_vpParams[u]->GetMetaClass(), oSaved.m_vpParams[u]->GetMetaClass()) << u;
            EXPECT_STREQ(o.m_vpParams[u]->m_sName.m_sz, oSaved.m_vpParams[u]->m_sName.m_sz);
            // The owner is not part of the stored form, so the load has to set it, and to the new
            // list rather than the saved one.
            EXPECT_EQ(o.m_vpParams[u]->m_pOwner, &o);
        }
        // The indices follow the order in which the parameters were added above; adding one in
        // between shifts the casts below.
        EXPECT_EQ(static_cast<qCMaterialDefParamFloat*>(o.m_vpParams[0])->m_tValue, 1.5f);
        EXPECT_EQ(static_cast<qCMaterialDefParamFloat2*>(o.m_vpParams[1])->m_tValue, qCVec2(1, 2));
        EXPECT_EQ(static_cast<qCMaterialDefParamFloat3*>(o.m_vpParams[2])->m_tValue, qCVec3(3, 4, 5));
        EXPECT_EQ(static_cast<qCMaterialDefParamMatrix4*>(o.m_vpParams[3])->m_tValue.GetRow(3), qCVec3(6, 7, 8));
        auto const* const pT = static_cast<qCMaterialDefParamTexture*>(o.m_vpParams[4]);
        // The reference is read from the field. GetValue would try to load "rock.png", which this
        // test does not provide.
        EXPECT_STREQ(pT->m_rrValue.m_sStreamId.m_sz, "rock.png");
        EXPECT_STREQ(pT->m_sComment.m_sz, "the diffuse map");
        EXPECT_TRUE(pT->m_bOverride);
        EXPECT_STREQ(static_cast<qCMaterialDefParamCubeMapTexture*>(o.m_vpParams[5])->m_rrValue.m_sStreamId.m_sz, "sky.dds");
        EXPECT_EQ(static_cast<qCMaterialDefParamColor*>(o.m_vpParams[6])->m_tValue, qCColor(0.5f, 0.25f, 0.125f, 1));
    }
    // Cut short: refused, and nothing half-read stays in the list.
    qCMaterialDefParamList oShort;
    // Half of the text breaks off inside the data. The load must answer false and also drop the
    // parameters it had already read.
    EXPECT_FALSE(qTestLoadText(sText.substr(0, sText.size() / 2), oShort));
    EXPECT_EQ(oShort.m_vpParams.GetLength(), 0u);
}
// A file written by hand: name, comment, override flag, then the value, so
// a swap of two fields in the stored form fails here.
TEST(qCMaterialDefParamList, AHandWrittenFileLoadsFieldByField)
{
    // Object 0 is the texture and object 1 the Float2, while the vector names them as &1, then &0.
    // The crossed order shows that entries are resolved by object number and not by their place in
    // the file.
    std::string const sText = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=5\n"
                              "*Class0=qCMaterialDefParamList[210615467](1.0)<[1941868]\n"
                              "*Class1=qISerializable[1941868](1.0)\n"
                              "*Class2=Texture material parameter[75730179](1.0)<[68684762]\n"
                              "*Class3=qCMaterialDefParam[68684762](1.0)<[1941868]\n"
                              "*Class4=Float2 material parameter[68724022](1.0)<[68684762]\n"
                              "*Objects=2\n*SingleObject0=C2\n*SingleObject1=C4\n"
                              "SingleObject0=C2\n{\ns|=u_t\ns|=the map\nb|=1\ns|=maps\ns|=rock.png\n}\n"
                              "SingleObject1=C4\n{\ns|=u_uv\ns|=the scroll\nb|=0\nf|x=0.5\nf|y=-2\n}\n"
                              "Object=C0\n{\nu|Vector.Length=2\nVector[0]=&1\nVector[1]=&0\n}\n";
    qCMaterialDefParamList o;
    ASSERT_TRUE(qTestLoadText(sText, o));
    ASSERT_EQ(o.m_vpParams.GetLength(), 2u);
    // Index 0 is the Float2 because Vector[0] is &1. The dynamic casts also check that each object
    // was created as the class its table row names.
    auto const* const pUv = dynamic_cast<qCMaterialDefParamFloat2 const*>(o.m_vpParams[0]);
    auto const* const pT = dynamic_cast<qCMaterialDefParamTexture const*>(o.m_vpParams[1]);
    ASSERT_TRUE(pUv && pT);
    EXPECT_STREQ(pUv->m_sName.m_sz, "u_uv");
    EXPECT_STREQ(pUv->m_sComment.m_sz, "the scroll");
    EXPECT_FALSE(pUv->m_bOverride);
    EXPECT_EQ(pUv->m_tValue, qCVec2(0.5f, -2));
    EXPECT_STREQ(pT->m_sName.m_sz, "u_t");
    EXPECT_STREQ(pT->m_sComment.m_sz, "the map");
    EXPECT_TRUE(pT->m_bOverride);
    EXPECT_STREQ(pT->m_rrValue.m_sArchiveId.m_sz, "maps");
    EXPECT_STREQ(pT->m_rrValue.m_sStreamId.m_sz, "rock.png");
    EXPECT_EQ(pT->m_pOwner, &o);
}
