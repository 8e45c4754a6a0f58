// The material definition against a live material on the recording render
// module: the push and the read back, the parameter list built from a shader
// graph in a temporary "shaders" archive (or from the compiled variant), the
// shader change, the save to a ".mat.ot" file, and the edition list's entries.
#include "Common/Game/qMaterialDef.h"
#include "Common/Game/qMaterialEditionListGo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Kernel/qFile.h"
#include "Common/Kernel/qUiEditorControl_testutil.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Render/q2dGraph.h"
#include "Common/Render/q2dGraphPlug.h"
#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Render/qRenderResource_testutil.h"
#include "Common/Render/qShaderCompileParam.h"
#include "Common/Resource/qArchive.h"
#include "Common/Resource/qResourceCooking.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// Creates a plug of type T, adds it to the graph under the given name and returns it, so the
// caller can set its default value. The comment set here is what later appears as the parameter's
// comment.
template <class T>
T& _qMdPlug(qCPixelShaderFxGraph& a_ro, char const* a_szName, char const* a_szComment)
{
    T& r = static_cast<T&>(a_ro._AddPlugIn(*q2dGraphCreate<T>(), qCTStr<char>(a_szName)));
    r.UiSetComment(qCTString<char>(a_szComment));
    return r;
}

// A graph as its own writer stores it in a ".px.ot" file.
std::string _qMdGraphText(qCPixelShaderFxGraph& a_ro)
{
    // Uses the real writer and the root name "ShaderGraph", so the test files keep step with the
    // graph's stored form instead of being spelled by hand.
    qCMemoryTextStream oStream;
    qCTextSaver oSaver;
    EXPECT_TRUE(oSaver.Open(oStream) && oSaver.ProcessObjectAndPointers(a_ro, "ShaderGraph"));
    return oStream.m_sContent.m_sz;
}

// Reads the bytes as they are, without line end translation, for comparison with the golden file.
// A file that cannot be opened gives an empty string, not an error.
std::string _qMdRead(std::string const& a_sPath)
{
    std::ifstream oIn(a_sPath, std::ios::binary);
    std::stringstream o;
    o << oIn.rdbuf();
    return o.str();
}

// The components are exact binary fractions, so they survive the text form and can be compared
// with plain equality.
qCColor const c_oMdTint(0.5f, 0.25f, 0.125f, 1.0f);

// Builds a temporary tree with a "shaders" archive of good and malformed graphs and an archive
// "Mats" for materials, on a render module that records its calls. The helpers make dynamic
// materials, write material files and turn a parameter list into one comparable string.
class qCMaterialDefTest : public qCRenderResourceTreeTest
{
protected:
    void SetUp() override
    {
        {   // Inputs in order: a colour, a float without the prefix, a texture.
            // "Gloss" lacks the "u_" prefix, so it tells the two filters apart: two parameters
            // normally, three when everything is shown.
            qCPixelShaderFxGraph o;
            _qMdPlug<qC2dGraphPlugColor>(o, "u_Tint", "tint").m_tDefaultValue = qCColor(0, 1, 0, 1);
            _qMdPlug<qC2dGraphPlugFloat>(o, "Gloss", "gloss").m_tDefaultValue = 0.5f;
            _qMdPlug<qCShaderGraphPlugTexture>(o, "u_diffuse", "map");
            AddSource("@shaders/T.px.ot", _qMdGraphText(o));
        }
        {   // Two plugs of one name, and two booleans.
            // The two "u_Dup" plugs differ in kind and comment, so a test can see which plug each
            // part of the resulting parameter came from. The booleans have no parameter kind of
            // their own and are expected as floats.
            qCPixelShaderFxGraph o;
            _qMdPlug<qC2dGraphPlugFloat3>(o, "u_Dup", "first").m_tDefaultValue = qCVec3(1, 2, 3);
            _qMdPlug<qC2dGraphPlugColor>(o, "u_Dup", "second");
            _qMdPlug<qC2dGraphPlugBool>(o, "u_On", "").m_tDefaultValue = true;
            _qMdPlug<qC2dGraphPlugBool>(o, "u_Off", "").m_tDefaultValue = false;
            AddSource("@shaders/B.px.ot", _qMdGraphText(o));
        }
        AddSource("@shaders/E.px.ot", "");   // no graph: the compiled variant answers
        {   // Malformed graphs: no plugs, cut short, a plug of a class nobody knows.
            qCPixelShaderFxGraph o;
            // Saved while the graph has no plug; the plug added next goes into the two files
            // below.
            AddSource("@shaders/Z.px.ot", _qMdGraphText(o));
            _qMdPlug<qC2dGraphPlugFloat>(o, "u_a", "").m_tDefaultValue = 0.5f;
            std::string const sText = _qMdGraphText(o);
            // Dropping the last 12 characters cuts the end of the object, and the replaced id
            // names a class that is not registered. Both graphs must fail to load, by different
            // routes.
            AddSource("@shaders/Cut.px.ot", sText.substr(0, sText.size() - 12));
            AddSource("@shaders/Odd.px.ot", qTestReplace(sText, "[5795]", "[5999999]"));
        }
        // Gives the "Mats" archive a file to hold before the scan; materials are written into it
        // later by the tests that need them.
        AddSource("Mats/keep.txt");
        // Comes after the sources are added, since the scan is what makes them known to the
        // archive manager.
        Scan();
    }
    void TearDown() override
    {
        // Materials, variants and shaders waiting to be released are flushed while the base
        // fixture's tree still exists.
        g_oMaterialLibrary.FlushPendingResources();
        g_oShaderVariantLibrary.FlushPendingResources();
        g_oShaderLibrary.FlushPendingResources();
        qCRenderResourceTreeTest::TearDown();
    }
    static qCTResourceRef<qCShader> Shader(char const* a_szStream)
    {
        return qCTResourceRef<qCShader>(c_sShadersArchive, qCTStr<char>(a_szStream));
    }
    // Makes a dynamic material, one with no file behind it. With a null name this helper sets no
    // shader and the material stays as requested.
    static qCTResourcePtr<qCMaterial> NewMaterial(char const* a_szShader)
    {
        qCTResourcePtr<qCMaterial> p = qCMaterial::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass(), false),
            qCRscRequest::DefaultMaterial);
        if (a_szShader)
            p->SetShaderRef(Shader(a_szShader));
        return p;
    }
    // A material file of archive "Mats" with the graph shader, a tint and
    // one parameter the graph lacks, with its cooked copy where loads look.
    void WriteMaterial(char const* a_szStream)
    {
        qCMaterial o;
        // "u_Tint" is an input of graph T and "Other" is not, so after binding the first must
        // survive with its value and the second must be gone.
        o.m_oShaderRef = Shader("T.px.ot");
        o.m_oParams.AddParamVec4("u_Tint")->SetValueColor(c_oMdTint);
        o.m_oParams.AddParamFloat("Other")->SetValue(3.0f);
        std::string const sPath = m_oTree / (std::string("Mats/") + a_szStream);
        qCTextSaver oSaver;
        // The saver is closed before the rescan below, so the file is complete when it is looked
        // up.
        ASSERT_TRUE(oSaver.Open(sPath.c_str()) && oSaver.ProcessObjectAndPointers(o, "Material") && oSaver.Close());
        // The managers scanned the tree before this file existed. They are shut down and the tree
        // scanned again, otherwise FindArchiveEntry would not find the new material. Call this
        // before taking hold of resources from the earlier scan.
        g_oArchiveManager.ShutDown();
        g_oLibraryManager.ShutDown();
        Scan();
        qCResourceRef const oRef("Mats"_qs, qCTStr<char>(a_szStream), qCTRegisterClass<qCMaterial>::MetaClass(), false);
        qCArchiveEntry* const pEntry = g_oArchiveManager.FindArchiveEntry(oRef);
        ASSERT_NE(pEntry, nullptr);
        qCConfigFileSet oSet;
        qCResourceCookingInfo::ConfigureConfigFileSet(pEntry->m_sSourcePath, oSet, &qCCookingPlatform::PfmEditor);
        // The cooked path is computed from the entry, the platform and the configuration, as a
        // load would look for it. These arguments have to agree with those of the loading side or
        // the copy lands where nobody reads it.
        qCResourceCookingInfo const oInfo(*oRef.m_pClass, *pEntry, qCResourceCookingInfo::c_sGenCookExtension,
                                          "_Cooking"_qs, &oSet, &qCCookingPlatform::PfmEditor);
        ASSERT_TRUE(qIResource::_CreateCookingFolderIfNeeded(oInfo.m_sCookedFilePath));
        // Written from the same object as the source file, so the two hold the same shader and
        // parameters.
        ASSERT_TRUE(qISerializable::SaveContentToFile(o, oInfo.m_sCookedFilePath.m_sz, true));
    }
    static qCTResourceRef<qCMaterial> MaterialRef(char const* a_szArchive, char const* a_szStream)
    {
        return qCTResourceRef<qCMaterial>(qCTStr<char>(a_szArchive), qCTStr<char>(a_szStream));
    }
    // Writes "name:class/comment " for each parameter in list order, trailing space included. One
    // string comparison then covers the number, order, kinds and comments, e.g. "u_Tint:Color
    // material parameter/tint ".
    static std::string Names(qCMaterialDefParamList const& a_ro)
    {
        std::string s;
        for (qCMaterialDefParam const* p : a_ro.m_vpParams)
            s += std::string(p->m_sName.m_sz) + ":" + p->GetMetaClass()->GetName().m_sz + "/" + p->m_sComment.m_sz + " ";
        return s;
    }
    // Searches the material's own set and gives null for a missing name, which the tests use to
    // show that a parameter was dropped.
    static qIShaderParam* Find(qCMaterial& a_ro, char const* a_szName) { return a_ro.m_oParams._FindParamDirect(qCGfxId(qCTStr<char>(a_szName))); }

    // Declared before the module, which takes a reference to it on construction; members are built
    // in this order and destroyed in reverse.
    qSRenderCallLog m_oLog;
    qCRecordingRenderModule m_oModule{m_oLog};
};
} // namespace

TEST(qCMaterialDef, RegistrationAndRefusedCopies)
{
    qIMetaClass const* const pDef = qCTRegisterClass<qCMaterialDef>::MetaClass();
    EXPECT_EQ(pDef->GetId(), 68047478u);
    // Major 1, minor 12. The stored form test at the end of this file builds texts for minors 0 to
    // 11, so raising the minor means extending that test too.
    EXPECT_EQ(qGetClassInfo(*pDef), qSClassInfo(1, 12));
    EXPECT_STREQ(pDef->GetLabel().m_sz, "Material");
    qIMetaClass const* const pList = qCTRegisterClass<qCMaterialEditionListGo>::MetaClass();
    EXPECT_EQ(pList->GetId(), 81777426u);
    EXPECT_STREQ(pList->GetLabel().m_sz, "Material edition list");
    EXPECT_STREQ(qIGameObject::GetMetaClassCategory(*pList).m_sLabel.m_sz, "Render");
    EXPECT_EQ(qIGameObject::GetMetaClassEdition(*pList).m_sText, qCGameObjectEdition::Internal().m_sText);
    // The attribute is looked up by its id, and the name then shows that this id belongs to the
    // vector of entries.
    qIMetaAttribute const* const pAttribute = static_cast<qCMetaClass const*>(pList)->FindAttribute(81777427, false);
    ASSERT_NE(pAttribute, nullptr);
    EXPECT_STREQ(pAttribute->GetName().m_sz, "m_vpMaterials");
    qCMetaClass const* const pEntry = static_cast<qCMetaClass const*>(qCTRegisterClass<qCMaterialEditionListEntry>::MetaClass());
    EXPECT_EQ(pEntry->GetId(), 81777646u);
    EXPECT_STREQ(pEntry->GetLabel().m_sz, "Material entry");
    // Names and labels are joined in registration order, so a property added, lost or moved
    // changes the string.
    std::string sProperties;
    for (qIMetaProperty const* p : pEntry->GetProperties())
        sProperties += std::string(p->GetName().m_sz) + "=" + p->GetLabel().m_sz + " ";
    EXPECT_EQ(sProperties, "GetMaterialRef/SetMaterialRef=Material entry GetMaterial/SetMaterial=Material ");
    // The definition holds a parameter list whose copy is deleted. A copy function registered for
    // it, for an entry or for the edition list would have to duplicate owned parameters.
    for (qIMetaClass const* p : {pDef, pList, static_cast<qIMetaClass const*>(pEntry)})
        EXPECT_EQ(static_cast<qCMetaClass const*>(p)->m_pfCopyConstruct, nullptr) << p->GetName().m_sz;
    qCMaterialEditionListGo oList;
    EXPECT_FALSE(oList.IsGameUpdatable());
}

TEST_F(qCMaterialDefTest, TheParamListFollowsTheGraphUnderEitherFilter)
{
    struct
    {
        // A row is the filter, the shader and the expected string in the format of Names.
        bool m_bShowAll;
        char const* m_szShader;
        char const* m_szNames;
    } const aRows[] = {
        {false, "T.px.ot", "u_Tint:Color material parameter/tint u_diffuse:Texture material parameter/map "},
        {true, "T.px.ot",
         "u_Tint:Color material parameter/tint Gloss:Float material parameter/gloss u_diffuse:Texture material parameter/map "},
        // The first plug's kind with the second plug's comment; booleans as floats.
        {false, "B.px.ot",
         "u_Dup:Float3 material parameter/second u_On:Float material parameter/ u_Off:Float material parameter/ "},
    };
    for (auto const& r : aRows)
    {
        SCOPED_TRACE(r.m_szShader + std::to_string(r.m_bShowAll));
        qCMaterialDef o;
        // Set through the field, which triggers nothing, and before binding, because binding
        // builds the list under the filter in force at that time.
        o.m_bShowAllParams = r.m_bShowAll;
        o.SetDisplayedMaterial(NewMaterial(r.m_szShader));
        EXPECT_EQ(Names(o.m_oParams), r.m_szNames);
        qCMaterial& rMaterial = *o.GetDisplayedMaterial();
        // Binding also rebuilds the material's set from the list. The two counts would differ if
        // parameters hidden by the filter stayed in the material.
        EXPECT_EQ(rMaterial.m_oParams.GetParamCount(), o.m_oParams.m_vpParams.GetLength()) << "the set follows the list";
    }
    qCMaterialDef o;
    o.m_bShowAllParams = true;
    o.SetDisplayedMaterial(NewMaterial("T.px.ot"));
    // The new material has no value for these names, so the defaults stored in the graph's plugs
    // come through.
    EXPECT_EQ(static_cast<qCMaterialDefParamColor*>(o.m_oParams.m_vpParams[0])->m_tValue, qCColor(0, 1, 0, 1));
    EXPECT_EQ(static_cast<qCMaterialDefParamFloat*>(o.m_oParams.m_vpParams[1])->m_tValue, 0.5f);
    qCMaterialDef oBool;
    oBool.SetDisplayedMaterial(NewMaterial("B.px.ot"));
    ASSERT_EQ(oBool.m_oParams.m_vpParams.GetLength(), 3u);
    // The value belongs to the first "u_Dup" plug, like the kind, although the comment is the
    // second plug's. A value taken from the second would not fit a Float3.
    EXPECT_EQ(static_cast<qCMaterialDefParamFloat3*>(oBool.m_oParams.m_vpParams[0])->m_tValue, qCVec3(1, 2, 3));
    EXPECT_EQ(static_cast<qCMaterialDefParamFloat*>(oBool.m_oParams.m_vpParams[1])->m_tValue, 1.0f) << "true as 1";
    EXPECT_EQ(static_cast<qCMaterialDefParamFloat*>(oBool.m_oParams.m_vpParams[2])->m_tValue, 0.0f) << "false as 0";
}

// The file "E.px.ot" is empty, so no graph can be read and the definition turns to the variant
// compiled with default parameters.
TEST_F(qCMaterialDefTest, WithoutAGraphTheDefaultVariantsSetAnswers)
{
    qCTResourcePtr<qCMaterial> const p = NewMaterial("E.px.ot");
    ASSERT_NE(p->m_pShader.Get(), nullptr);
    // The set of this variant is filled by hand, so what the definition reports can be traced to
    // it. Parameters have to be added before the definition is bound.
    qCTResourcePtr<qCShaderVariant>& rpVariant = p->m_pShader->GetVariant(qCShaderCompileParam());
    ASSERT_NE(rpVariant.Get(), nullptr);
    rpVariant->m_oParams.AddParamFloat("u_a")->SetValue(2.0f);
    rpVariant->m_oParams.AddParamVec4("b");
    // The answer is the variant's own parameter object, not a copy, so it is usable for as long as
    // the variant keeps it.
    EXPECT_EQ(qCMaterialDef::FindShaderParam(p->m_pShader, "u_a"_qs), rpVariant->m_oParams.GetParam(0));
    EXPECT_EQ(qCMaterialDef::FindShaderParam(p->m_pShader, "u_none"_qs), nullptr);
    qCMaterialDef o;
    o.SetDisplayedMaterial(p);
    // "b" is left out for want of the prefix. The comment is empty, since a shader parameter set
    // has none to offer.
    EXPECT_EQ(Names(o.m_oParams), "u_a:Float material parameter/ ");
    EXPECT_EQ(static_cast<qCMaterialDefParamFloat*>(o.m_oParams.m_vpParams[0])->m_tValue, 2.0f);
    rpVariant->m_oParams.Clear();
}

// A graph that loads gives its inputs, none for no plugs; one that does not
// (cut short, or naming an unknown plug class) gives the variant's set.
TEST_F(qCMaterialDefTest, MalformedGraphsFallBackToTheVariant)
{
    // "Z" has no plugs but loads, the other two do not load. The test separates "the graph has no
    // inputs" from "there is no graph".
    for (char const* sz : {"Z.px.ot", "Cut.px.ot", "Odd.px.ot"})
    {
        SCOPED_TRACE(sz);
        qCTResourcePtr<qCMaterial> const p = NewMaterial(sz);
        ASSERT_NE(p->m_pShader.Get(), nullptr);
        qCTResourcePtr<qCShaderVariant>& rpVariant = p->m_pShader->GetVariant(qCShaderCompileParam());
        ASSERT_NE(rpVariant.Get(), nullptr);
        // Planted so that a fall-back is visible: "u_v" exists in the variant but in none of the
        // three graphs.
        rpVariant->m_oParams.AddParamVec3("u_v");
        qCMaterialDef o;
        o.SetDisplayedMaterial(p);
        // For "Z" an empty list is the right answer. If it showed "u_v", an empty but valid graph
        // would have been treated as a failed one.
        EXPECT_EQ(Names(o.m_oParams), std::string(sz) == "Z.px.ot" ? "" : "u_v:Float3 material parameter/ ");
        rpVariant->m_oParams.Clear();
    }
}

TEST_F(qCMaterialDefTest, ShowingAllParamsReadsTheListBackUnderTheNewFilter)
{
    qCMaterialDef o;
    o.SetDisplayedMaterial(NewMaterial("T.px.ot"));
    ASSERT_EQ(o.m_oParams.m_vpParams.GetLength(), 2u);
    // The setter reads the list anew under the changed filter and pushes it, so "Gloss" appears in
    // the list and in the material's set together, and goes from the list when the filter returns.
    o.Ui_SetShowAllParams(true);
    EXPECT_EQ(o.m_oParams.m_vpParams.GetLength(), 3u);
    EXPECT_EQ(o.GetDisplayedMaterial()->m_oParams.GetParamCount(), 3u);
    o.Ui_SetShowAllParams(false);
    EXPECT_EQ(o.m_oParams.m_vpParams.GetLength(), 2u);
}

TEST_F(qCMaterialDefTest, BindingKeepsOnlyTheGraphsParametersWithTheirValues)
{
    qCTResourcePtr<qCMaterial> const p = NewMaterial("T.px.ot");
    // Set before binding. The graph's default for "u_Tint" is green (0, 1, 0, 1), so finding the
    // tint afterwards shows that a value present in the material wins over the default.
    p->m_oParams.AddParamVec4("u_Tint")->SetValueColor(c_oMdTint);
    p->m_oParams.AddParamFloat("Other")->SetValue(3.0f);
    qCMaterialDef o;
    o.SetDisplayedMaterial(p);
    // Graph T has no input of this name, so the rebuilt set must not carry it along.
    EXPECT_EQ(Find(*p, "Other"), nullptr);
    auto* const pTint = dynamic_cast<qCVec4ShaderParam*>(Find(*p, "u_Tint"));
    ASSERT_NE(pTint, nullptr);
    EXPECT_EQ(pTint->GetValueColor(), c_oMdTint);
    EXPECT_EQ(p->m_oParams.GetParamCount(), 2u);   // and the texture

    // The editor's setter reaches the material at once, the plain one does not.
    auto* const pParam = static_cast<qCMaterialDefParamColor*>(o.m_oParams._FindParamDef("u_Tint"_qs));
    ASSERT_NE(pParam, nullptr);
    // The plain setter changes the parameter and tells nobody, so the material keeps the old tint
    // until something pushes the definition.
    pParam->SetValue(qCVec4(1, 0, 0, 1));
    EXPECT_EQ(dynamic_cast<qCVec4ShaderParam*>(Find(*p, "u_Tint"))->GetValueColor(), c_oMdTint);
    // The editor setter goes from the parameter to the list and on to the definition, which
    // pushes. The shader parameter is looked up again instead of keeping a pointer, because a push
    // can rebuild the set.
    pParam->UiSetValue(qCColor(0, 0, 1, 1));
    EXPECT_EQ(dynamic_cast<qCVec4ShaderParam*>(Find(*p, "u_Tint"))->GetValueColor(), qCColor(0, 0, 1, 1));
}

TEST_F(qCMaterialDefTest, EverySetterPushesTheWholeDefinitionInOneLock)
{
    qCMaterialDef o;
    // Nothing was bound, so asking for the displayed material makes a dynamic one, with no archive
    // entry.
    qCMaterial& r = *o.GetDisplayedMaterial();
    EXPECT_EQ(r.m_pArchiveEntry, nullptr) << "a dynamic material";
    // The material has to be installed on the module beforehand; the log check below is about what
    // one push does to an installed material.
    ASSERT_NE(r.m_uInstallState, 0u);
    // These fields are written directly and reach nothing yet. One editor setter afterwards has to
    // carry the whole group into the material, not just the field it changes.
    o.m_rrShader = Shader("T.px.ot");
    o.m_oCastsShadows = qCTriBool::False;
    o.m_oReceivesShadows = qCTriBool::True;
    o.m_bUsesTbnInput = true;
    o.m_bUsesVertexColor = false;
    o.m_bSelfIllum = true;
    o.m_bWireframe = true;
    o.m_bFogAllowed = false;
    o.m_sForceRenderPassName = "Glass";
    o.m_fSpecExponentMul = 2.0f;
    o.m_fSpecIntensityMul = 3.0f;
    o.m_iAlphaMode = 2;
    o.m_iTexCoord1Mode = 2;
    o.m_iTexCoord2Mode = 0;
    // Clears what creating the material had logged, so the count below covers a single push.
    m_oLog.m_s.clear();
    o.Ui_SetDoubleSided(true);
    // One occurrence and no second one after it: the steps are gathered under one lock and the
    // material is installed once, not once per field.
    size_t const uFirst = m_oLog.m_s.find("InstallMaterial");
    EXPECT_NE(uFirst, std::string::npos);
    EXPECT_EQ(m_oLog.m_s.find("InstallMaterial", uFirst + 1), std::string::npos) << m_oLog.m_s;
    EXPECT_FALSE(r.m_bLocked);
    // One lock before every step: the change bits of all of them survive together.
    unsigned int const uChanged = qCMaterial::ChangeFaceCulling | qCMaterial::ChangeAlphaMode | qCMaterial::ChangeCastsShadows
                                  | qCMaterial::ChangeReceivesShadows | qCMaterial::ChangeTexCoordMode;
    // Compared against the whole mask, so a single missing bit fails. Were a step to lock and
    // unlock by itself, bits raised by earlier steps could be gone by now.
    EXPECT_EQ(r.m_uChangeFlags & uChanged, uChanged);
    EXPECT_STREQ(r.m_oShaderRef.m_sStreamId.m_sz, "T.px.ot");
    // Double sided in the definition is "no culling" in the material; switched off, it becomes
    // CullBack, as checked further down.
    EXPECT_EQ(r.m_uFaceCulling, qCMaterial::NoCulling);
    EXPECT_EQ(r.m_oCastsShadows, qCTriBool::False);
    EXPECT_EQ(r.m_oReceivesShadows, qCTriBool::True);
    EXPECT_TRUE(r.m_bUsesTbnInput);
    EXPECT_FALSE(r.m_bUsesVertexColor);
    EXPECT_TRUE(r.m_bSelfIlluminated);
    EXPECT_TRUE(r.m_bWireframe);
    EXPECT_FALSE(r.m_bFogAllowed);
    EXPECT_STREQ(r.m_sForceRenderPassName.m_sz, "Glass");
    EXPECT_EQ(r.m_fSpecExponentMul, 2.0f);
    EXPECT_EQ(r.m_fSpecIntensityMul, 3.0f);
    EXPECT_EQ(r.m_uAlphaMode, 2u);
    // The definition's modes 1 and 2 map to the array's indices 0 and 1.
    EXPECT_EQ(r.m_auTexCoordModes[0], 2u);
    EXPECT_EQ(r.m_auTexCoordModes[1], 0u);
    o.Ui_SetDoubleSided(false);
    EXPECT_EQ(r.m_uFaceCulling, qCMaterial::CullBack);
    o.Ui_SetUvGridSize(qCUInt2(0, 40));
    // Both components are limited to the range 1 to 16: 0 is raised to 1 and 40 lowered to 16. The
    // material receives the limited pair, not the one passed in.
    EXPECT_EQ(o.m_oUvGridSize, qCUInt2(1, 16));
    EXPECT_EQ(r.m_oDefinitionPair, qCUInt2(1, 16));

    // Read back: front culling is not double sided; none is.
    for (unsigned int const uCulling : {0u, 1u, 2u})
    {
        // Written past the material's setter to offer the three stored values in turn. Just 0, no
        // culling, reads back as double sided; the other two give false.
        r.m_uFaceCulling = uCulling;
        o.UpdateDefinitionFromMaterial();
        EXPECT_EQ(o.m_bDoubleSided, uCulling == 0) << uCulling;
    }
}

TEST_F(qCMaterialDefTest, AnEmptyShaderChoiceGivesTheDiffuseShaderOnANewDynamicMaterial)
{
    qCMaterialDef o;
    qCTResourcePtr<qCMaterial> const pOld = NewMaterial("T.px.ot");
    // The tint goes into the old material before it is bound, so the definition holds it when the
    // shader changes.
    pOld->m_oParams.AddParamVec4("u_Tint")->SetValueColor(c_oMdTint);
    o.SetDisplayedMaterial(pOld);
    // A graph shader again: a new dynamic material, the tint carried over from the old one.
    o.Ui_SetShaderRef(Shader("T.px.ot"));
    // Fetched again after the change, because the setter shows another material and the old
    // pointer no longer is the displayed one.
    qCMaterial* const pNew = o.GetDisplayedMaterial().Get();
    // The old material is replaced, not altered, so others that use it do not see the shader
    // change.
    EXPECT_NE(pNew, pOld.Get());
    EXPECT_EQ(pNew->m_pArchiveEntry, nullptr) << "a dynamic material";
    auto* const pTint = dynamic_cast<qCVec4ShaderParam*>(Find(*pNew, "u_Tint"));
    ASSERT_NE(pTint, nullptr);
    EXPECT_EQ(pTint->GetValueColor(), c_oMdTint);
    // The editor's grid is refreshed once per shader change.
    testing::StrictMock<qCMockBehaviour> oEditor;
    // The mock is strict: besides the one expected grid refresh, any other call to the editor
    // during the shader change fails the test.
    g_oCUiEditorControl.m_pBehaviour = &oEditor;
    EXPECT_CALL(oEditor, RefreshPropGrid()).Times(1);
    o.Ui_SetShaderRef(qCTResourceRef<qCShader>());
    // The global pointer is cleared before the mock goes out of scope; the expectation is then
    // verified here instead of at destruction.
    g_oCUiEditorControl.m_pBehaviour = nullptr;
    testing::Mock::VerifyAndClearExpectations(&oEditor);
    // An empty reference is replaced by the diffuse shader in the definition too, so definition
    // and material name the same one and a later push does not bring the empty reference back.
    EXPECT_STREQ(o.m_rrShader.m_sArchiveId.m_sz, "shaders");
    EXPECT_STREQ(o.m_rrShader.m_sStreamId.m_sz, "u_Diffuse.px.ot");
    EXPECT_STREQ(o.GetDisplayedMaterial()->m_oShaderRef.m_sStreamId.m_sz, "u_Diffuse.px.ot");
}

TEST_F(qCMaterialDefTest, SavingWritesTheDisplayedMaterialAsAMaterialFile)
{
    qCMaterialDef o;
    qCTResourcePtr<qCMaterial> const p = NewMaterial("T.px.ot");
    p->m_oParams.AddParamVec4("u_Tint")->SetValueColor(c_oMdTint);
    o.SetDisplayedMaterial(p);
    // The material is what gets written, so the alpha mode is set through the editor setter, which
    // pushes it there. Assigning the field would not reach the displayed material.
    o.Ui_SetAlphaMode(2);
    ASSERT_TRUE(o.SaveMaterialToDisk(MaterialRef("Mats", "Saved.mat.ot")));
    std::string const sSaved = _qMdRead(m_oTree / "Mats/Saved.mat.ot");
    std::string const sGolden = _qMdRead(std::string(Q_TEST_SOURCE_DIR) + "/testdata/MaterialDefSaved.mat.ot");
    // A byte for byte comparison: a change to the stored form of a material, its shader reference
    // or its parameters also needs a new golden file.
    EXPECT_EQ(sSaved, sGolden);
    qCMaterial oLoaded;
    qCTextLoader oLoader;
    // The root name "Material" must be the one the save used. Reading the file back checks that it
    // loads, which the text comparison alone does not show.
    ASSERT_TRUE(oLoader.Open((m_oTree / "Mats/Saved.mat.ot").c_str()) && oLoader.ProcessObjectAndPointers(oLoaded, "Material"));
    EXPECT_EQ(oLoaded.m_uAlphaMode, 2u);
    EXPECT_STREQ(oLoaded.m_oShaderRef.m_sStreamId.m_sz, "T.px.ot");
    ASSERT_EQ(oLoaded.m_oParams.GetParamCount(), p->m_oParams.GetParamCount());
    auto const* const pTint = dynamic_cast<qCVec4ShaderParam const*>(oLoaded.m_oParams._FindParamDirect(qCGfxId("u_Tint")));
    ASSERT_NE(pTint, nullptr);
    EXPECT_EQ(pTint->GetValueColor(), c_oMdTint);

    // No displayed material: a dynamic one filled from the definition is written.
    qCMaterialDef oFresh;
    // Set as a plain field with no material shown yet. The 4 read back below proves that the save
    // filled the new material from the definition before writing it.
    oFresh.m_iAlphaMode = 4;
    ASSERT_TRUE(oFresh.SaveMaterialToDisk(MaterialRef("Mats", "Fresh.mat.ot")));
    // Saving has the side effect of leaving the material it created as the displayed one.
    ASSERT_NE(oFresh.m_pDisplayedMaterial.Get(), nullptr);
    EXPECT_EQ(oFresh.m_pDisplayedMaterial->m_pArchiveEntry, nullptr);
    qCMaterial oFreshLoaded;
    qCTextLoader oFreshLoader;
    ASSERT_TRUE(oFreshLoader.Open((m_oTree / "Mats/Fresh.mat.ot").c_str())
                && oFreshLoader.ProcessObjectAndPointers(oFreshLoaded, "Material"));
    EXPECT_EQ(oFreshLoaded.m_uAlphaMode, 4u);
}

// A reference from level data may climb out of the tree; an existing file
// named in another letter case is the file to write, not a twin beside it.
TEST_F(qCMaterialDefTest, SavingRefusesUnsafePathsAndWritesTheFileItFinds)
{
    qCMaterialDef o;
    // One path climbs at once, one is absolute, and one climbs after entering a folder:
    // "a/../../b.mat.ot" goes into a, back to "Mats", then above it.
    for (char const* sz : {"../Outside.mat.ot", "/abs.mat.ot", "a/../../b.mat.ot"})
    {
        EXPECT_FALSE(o.SaveMaterialToDisk(MaterialRef("Mats", sz))) << sz;
    }
    // Here the stream name is harmless and the archive name climbs, so both parts of a reference
    // have to be checked.
    EXPECT_FALSE(o.SaveMaterialToDisk(MaterialRef("..", "x.mat.ot")));
    // A false answer is not enough, since the file might have been written all the same.
    // "Mats/../Outside.mat.ot" would land in the tree itself, which the second check covers.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(m_oTree.Path()).parent_path() / "Outside.mat.ot"));
    EXPECT_FALSE(std::filesystem::exists(m_oTree / "Outside.mat.ot"));

    // Made after the scan, so the folder is known from the disk and not from the archive manager.
    std::filesystem::create_directories(m_oTree / "Late");
    m_oTree.Write(m_oTree / "Late/Rock.mat.ot", "old");
    // File lookups keep a cache of the letter case of paths. It is cleared because the folder was
    // created behind its back and an older answer could hide it.
    qFile::ClearPathCaseCache();
    ASSERT_TRUE(o.SaveMaterialToDisk(MaterialRef("late", "ROCK.mat.ot")));
    // rfind with position 0 matches at the very start or not at all, so this says the file begins
    // with the text header and "old" is gone.
    EXPECT_EQ(_qMdRead(m_oTree / "Late/Rock.mat.ot").rfind("//QPROJECT", 0), 0u) << "written over the file found";
    EXPECT_FALSE(std::filesystem::exists(m_oTree / "late")) << "no twin folder";
    EXPECT_FALSE(std::filesystem::exists(m_oTree / "Late/ROCK.mat.ot")) << "no twin file";
}

TEST_F(qCMaterialDefTest, EntriesBindLoadAndSaveTheirMaterial)
{
    WriteMaterial("Rock.mat.ot");
    qCMaterialEditionListEntry oEntry;
    oEntry.SetMaterialRef(MaterialRef("Mats", "Rock.mat.ot"));
    // Setting the reference loads the material and binds the entry's definition to it, which
    // strips "Other" and keeps the stored tint, as the checks below show.
    qCMaterial* const pBound = oEntry.m_rrMaterial.m_ptrResource.Get();
    ASSERT_NE(pBound, nullptr);
    EXPECT_EQ(oEntry.m_oDefinition.m_pDisplayedMaterial.Get(), pBound);
    EXPECT_EQ(Find(*pBound, "Other"), nullptr);
    auto* const pTint = dynamic_cast<qCVec4ShaderParam*>(Find(*pBound, "u_Tint"));
    ASSERT_NE(pTint, nullptr);
    EXPECT_EQ(pTint->GetValueColor(), c_oMdTint);
    // The answer is the address of the definition inside the entry, so it lives no longer than the
    // entry does.
    EXPECT_EQ(oEntry.GetMaterial(), &oEntry.m_oDefinition);

    // Emptied afterwards: the definition keeps the material it showed.
    oEntry.SetMaterialRef(qCTResourceRef<qCMaterial>());
    EXPECT_EQ(oEntry.m_oDefinition.m_pDisplayedMaterial.Get(), pBound);

    struct
    {
        qCTResourceRef<qCMaterial> m_rr;
        char const* m_szShort;
    } const aNames[] = {{MaterialRef("Mats", "Sub/Rock.mat.ot"), "Sub/Rock.mat.ot"}, {qCTResourceRef<qCMaterial>(), ""}};
    for (auto const& r : aNames)
    {
        qCMaterialEditionListEntry oNamed;
        // Assigned to the field, not through SetMaterialRef, so nothing is loaded and the named
        // file need not exist.
        oNamed.m_rrMaterial = r.m_rr;
        // Filled beforehand to show that the call replaces the string, also when the reference is
        // empty and the result is "".
        qCTString<char> s("stale");
        oNamed.BuildShortName(s);
        EXPECT_STREQ(s.m_sz, r.m_szShort);
    }

    // After a shader change the entry's file is still the one written; the answer stays false.
    qCMaterialEditionListEntry oSaved;
    oSaved.SetMaterialRef(MaterialRef("Mats", "Rock.mat.ot"));
    oSaved.m_oDefinition.Ui_SetShaderRef(Shader("B.px.ot"));
    // The shader change gave the definition a new dynamic material while the entry's reference
    // still holds the one loaded from the file. Saving has to combine the two: the content of the
    // first, the path of the second.
    EXPECT_NE(oSaved.m_oDefinition.m_pDisplayedMaterial.Get(), oSaved.m_rrMaterial.m_ptrResource.Get());
    // False does not mean that the write failed here; the next line looks for the new shader in
    // the file itself.
    EXPECT_FALSE(oSaved.Ui_Save());
    EXPECT_NE(_qMdRead(m_oTree / "Mats/Rock.mat.ot").find("B.px.ot"), std::string::npos);
}

TEST_F(qCMaterialDefTest, TheEditionListStoresItsEntriesAndBindsThemOnLoading)
{
    WriteMaterial("Rock.mat.ot");
    qCMaterialEditionListGo oSaved;
    // Each call appends a separate entry with an empty reference; the pointer comparison below
    // makes sure the two are not the same object.
    ASSERT_TRUE(oSaved.Ui_AddMaterial());
    ASSERT_TRUE(oSaved.Ui_AddMaterial());
    ASSERT_EQ(oSaved.m_vpMaterials.GetLength(), 2u);
    EXPECT_NE(oSaved.m_vpMaterials[0], oSaved.m_vpMaterials[1]);
    for (qCMaterialEditionListEntry const* p : oSaved.m_vpMaterials)
        EXPECT_TRUE(p->m_rrMaterial.IsEmpty());
    // The field is set directly so that the saved side binds nothing. A material found after
    // loading was therefore bound by the load.
    oSaved.m_vpMaterials[1]->m_rrMaterial = MaterialRef("Mats", "Rock.mat.ot");
    std::string const sText = qTestSaveText(oSaved);
    for (bool const bBinary : {false, true})
    {
        SCOPED_TRACE(bBinary);
        qCMaterialEditionListGo o;
        ASSERT_TRUE(bBinary ? qTestLoadBinary(qTestSaveBinary(oSaved), o) : qTestLoadText(sText, o)) << sText;
        ASSERT_EQ(o.m_vpMaterials.GetLength(), 2u);
        EXPECT_TRUE(o.m_vpMaterials[0]->m_rrMaterial.IsEmpty());
        // Without a reference the load must not ask for the displayed material, since asking
        // creates a dynamic one.
        EXPECT_EQ(o.m_vpMaterials[0]->m_oDefinition.m_pDisplayedMaterial.Get(), nullptr) << "an empty reference touches nothing";
        qCMaterial* const pBound = o.m_vpMaterials[1]->m_oDefinition.m_pDisplayedMaterial.Get();
        ASSERT_NE(pBound, nullptr);
        // The definition shows the very material the reference loaded, so edits reach other users
        // of that resource, and the missing "Other" tells that the full binding ran.
        EXPECT_EQ(pBound, o.m_vpMaterials[1]->m_rrMaterial.m_ptrResource.Get());
        EXPECT_EQ(Find(*pBound, "Other"), nullptr);
        EXPECT_NE(Find(*pBound, "u_Tint"), nullptr);
    }
}

TEST(qCMaterialDef, StoredFormRoundTripsAndOlderMinorsKeepTheirDefaults)
{
    // Stored fields get values other than their defaults, so a row that is skipped or read in the
    // wrong place is noticed. Alpha mode and grid size are changed too, to show that they come
    // back as defaults.
    qCMaterialDef oSaved;
    oSaved.m_rrTexture = qCResourceRef("maps"_qs, "t.png"_qs, nullptr);
    oSaved.m_rrShader = qCResourceRef("shaders"_qs, "T.px.ot"_qs, nullptr);
    qCMaterialDefParamFloat* const pF =
        qCTRegisterClass<qCMaterialDefParamFloat>::MetaClass()->CreateObjectPtrT<qCMaterialDefParamFloat>();
    pF->m_sName = "u_f";
    pF->m_tValue = 2.5f;
    oSaved.m_oParams._AddParam(pF);
    oSaved.m_bShowAllParams = true;
    oSaved.m_oCastsShadows = qCTriBool::False;
    oSaved.m_oReceivesShadows = qCTriBool::True;
    oSaved.m_bUsesTbnInput = true;
    oSaved.m_bDoubleSided = true;
    oSaved.m_sForceRenderPassName = "Glass";
    oSaved.m_bSelfIllum = true;
    oSaved.m_iTexCoord1Mode = 2;
    oSaved.m_iTexCoord2Mode = 0;
    oSaved.m_bUsesVertexColor = false;
    oSaved.m_bWireframe = true;
    oSaved.m_bFogAllowed = false;
    oSaved.m_iAlphaMode = 2;                // kept in the material only
    oSaved.m_oUvGridSize = qCUInt2(4, 4);
    std::string const sText = qTestSaveText(oSaved);
    for (bool const bBinary : {false, true})
    {
        qCMaterialDef o;
        ASSERT_TRUE(bBinary ? qTestLoadBinary(qTestSaveBinary(oSaved), o) : qTestLoadText(sText, o)) << sText;
        EXPECT_STREQ(o.m_rrTexture.m_sStreamId.m_sz, "t.png");
        EXPECT_STREQ(o.m_rrShader.m_sStreamId.m_sz, "T.px.ot");
        ASSERT_EQ(o.m_oParams.m_vpParams.GetLength(), 1u);
        // The list is a member of the definition, so its parameters must point into the loaded
        // object, not the saved one.
        EXPECT_EQ(o.m_oParams.m_vpParams[0]->m_pOwner, &o.m_oParams);
        EXPECT_TRUE(o.m_bShowAllParams);
        EXPECT_EQ(o.m_oCastsShadows, qCTriBool::False);
        EXPECT_EQ(o.m_oReceivesShadows, qCTriBool::True);
        EXPECT_TRUE(o.m_bUsesTbnInput && o.m_bDoubleSided && o.m_bSelfIllum && o.m_bWireframe);
        EXPECT_STREQ(o.m_sForceRenderPassName.m_sz, "Glass");
        EXPECT_EQ(o.m_iTexCoord1Mode, 2);
        EXPECT_EQ(o.m_iTexCoord2Mode, 0);
        EXPECT_FALSE(o.m_bUsesVertexColor);
        EXPECT_FALSE(o.m_bFogAllowed);
        EXPECT_EQ(o.m_iAlphaMode, 0) << "not stored";
        EXPECT_EQ(o.m_oUvGridSize, qCUInt2(1, 1)) << "not stored";
    }

    // Older minors: the rows after the list, one line each in the text, kept
    // up to the minor; minors 0 to 2 carry a dropped string after the list.
    size_t const uRows = sText.find("b|=1\n", sText.rfind("}\n", sText.find("b|=1\n")));
    ASSERT_NE(uRows, std::string::npos) << sText;
    std::string const sHead = sText.substr(0, uRows);
    // Row lines in stored order with the minor each appeared at.
    struct
    {
        unsigned int m_uMinor;
        char const* m_szLines;
    } const aRows[] = {{2, "b|=1\n"},          {3, "s|=shaders\ns|=T.px.ot\n"}, {4, "u|=0\nu|=1\n"}, {5, "b|=1\n"},
                       {6, "b|=1\n"},          {7, "s|=Glass\n"},                {8, "b|=1\n"},        {9, "i|=2\ni|=0\n"},
                       {10, "b|=0\n"},         {11, "b|=1\n"},                   {12, "b|=0\n"}};
    std::string sAll = sHead;
    for (auto const& r : aRows)
        sAll += r.m_szLines;
    // Checks the table against a real save before older texts are cut from it. A row added or
    // moved in the stored form fails here, with the text printed, rather than as a puzzling load
    // error below.
    ASSERT_EQ(sAll, sText.substr(0, sAll.size())) << "the rows as saved:\n" << sText;
    for (unsigned int uMinor = 0; uMinor <= 11; ++uMinor)
    {
        SCOPED_TRACE(uMinor);
        // Only the definition's own version is lowered; the other classes keep theirs.
        std::string s = qTestReplace(sHead, "[68047478](1.12)", "[68047478](1." + std::to_string(uMinor) + ")");
        // The dropped string stands between the list and the first row. A minor 2 text is thus the
        // head, "s|=dropped", "b|=1" and the tail; minor 3 has no string but adds the two shader
        // lines.
        if (uMinor <= 2)
            s += "s|=dropped\n";
        for (auto const& r : aRows)
            if (r.m_uMinor <= uMinor)
                s += r.m_szLines;
        // The tail is what follows the last row, so the object is closed as in the real save.
        s += sText.substr(sAll.size());
        qCMaterialDef o;
        ASSERT_TRUE(qTestLoadText(s, o)) << s;
        // Each field has its saved value from the minor its row appeared at and its default before
        // that. For minor 8, texture coordinate mode 1 is still the default 1; from minor 9 it is
        // the stored 2.
        EXPECT_EQ(o.m_bShowAllParams, uMinor >= 2);
        EXPECT_EQ(o.m_rrShader.IsEmpty(), uMinor < 3);
        EXPECT_EQ(o.m_oCastsShadows, uMinor >= 4 ? qCTriBool::False : qCTriBool());
        EXPECT_EQ(o.m_bDoubleSided, uMinor >= 6);
        EXPECT_EQ(o.m_iTexCoord1Mode, uMinor >= 9 ? 2 : 1);
        // The default is true and the saved value false, so the comparison runs the other way
        // round from its neighbours.
        EXPECT_EQ(o.m_bUsesVertexColor, uMinor < 10);
        EXPECT_EQ(o.m_bWireframe, uMinor >= 11);
        // The loop ends at 11 and the fog row came with 12, so the default true must hold in every
        // round although false was saved.
        EXPECT_TRUE(o.m_bFogAllowed) << "fog allowed only from minor 12";
        ASSERT_EQ(o.m_oParams.m_vpParams.GetLength(), 1u);
    }
}
