// The 3D graphic object component and its locator: stored forms at each
// minor, the old locator name, values driving scale, colour and visibility
// (on a component without geometry: the failure path that must still work),
// the post-update join and the local box.
#include "Common/GameEntity/qGameEntity_testutil.h"

#include "Common/GameEntity/qEntityCpnt3dGraphicObject.h"
#include "Common/GameEntity/qEntityCpntAnimNode.h"
#include "Common/GameEntity/qEntityHandWritten_testutil.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace qEntityCpnt3dGraphicObjectTest
{
// The caller owns the result: it either hands it to an entity's settings through AddParam or frees
// it with _DestroyObject.
qCEntityCpnt3dGraphicObjectSettings* NewGfxSettings()
{
    return qCTRegisterClass<qCEntityCpnt3dGraphicObjectSettings>::MetaClass()->CreateObjectPtrT<qCEntityCpnt3dGraphicObjectSettings>();
}

// The n-th occurrence (from 1) of a_sWhat.
size_t GfxFind(std::string const& a_s, std::string const& a_sWhat, int a_iNth)
{
    // Each search begins one character past the start of the last match. The position returned is
    // that of the first character of a_sWhat, here a line break, so text cut there and joined to a
    // piece that starts with its own line break stays well formed.
    size_t u = std::string::npos;
    for (int i = 0; i < a_iNth; ++i)
        u = a_s.find(a_sWhat, u == std::string::npos ? 0 : u + 1);
    return u;
}
} // namespace qEntityCpnt3dGraphicObjectTest

using namespace qEntityCpnt3dGraphicObjectTest;

// Saves one object at the current minor, cuts out of the text what each lower minor does not
// store, relabels the version and loads the result. Values that were cut must show the
// constructor's defaults, and values that were kept must show what the source held.
TEST(qEntityCpnt3dGraphicObject, OlderMinorsKeepTheDefaultsOfWhatTheyLack)
{
    // The source differs from the defaults in each item checked below: red for white, hidden for
    // visible, a named anim node for none. A field left at its default can then be told from one
    // that was read.
    qCEntityCpnt3dGraphicObjectSettings* const pSource = NewGfxSettings();
    pSource->m_oCpntId.SetName("Gfx"_qs);
    pSource->m_fBaseScale = 2.0f;
    pSource->m_oColorValue.m_oDefaultValue.SetValue(qCColor(1.0f, 0.0f, 0.0f, 1.0f));
    pSource->m_oVisibleValue.m_oDefaultValue.SetValue(false);
    pSource->m_oAnimNode.m_oCpntName.SetName("Walk"_qs);
    pSource->m_oLocator.m_sLocatorName = "Tip"_qs;
    std::string const sText = qTestSaveText(*pSource);
    qISerializer::_DestroyObject(pSource);

    // Cut the stored items a minor lacks: colour and visible are the 2nd and
    // 3rd value pickers (=C5), the anim node the last picker of the object.
    size_t const uColour = GfxFind(sText, "\n=C5\n", 2);
    // The locator holds a component picker as well, so the anim node has to be found from the end
    // of the text, not from its start.
    size_t const uAnim = sText.rfind("\n=C3\n");
    size_t const uEnd = sText.rfind("\n}");
    ASSERT_NE(uColour, std::string::npos);
    // The pieces below are joined on the assumption that colour comes before the anim node; with
    // the order reversed they would repeat text instead of leaving some out.
    ASSERT_LT(uColour, uAnim);
    std::string const sMinor1 = sText.substr(0, uColour) + sText.substr(uAnim);
    std::string const sMinor0 = sText.substr(0, uColour) + sText.substr(uEnd);
    // Minor 2 keeps the text up to the third value picker, that is scale and colour, leaves out
    // visibility and goes on with the anim node. Minor 1 stops before the colour, and minor 0
    // leaves out the anim node too.
    std::string const sMinor2 = sText.substr(0, GfxFind(sText, "\n=C5\n", 3)) + sText.substr(uAnim);
    struct
    {
        char const* m_szMinor;
        std::string m_sBody;
        bool m_bRed, m_bVisible, m_bAnimNode;
    } const aCases[] = {
        {"0", sMinor0, false, true, false},
        {"1", sMinor1, false, true, true},
        {"2", sMinor2, true, true, true},
        {"3", sText, true, false, true},
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szMinor);
        // The bodies still carry the label 1.3 of the save, so the minor has to be rewritten for
        // the reader to expect the shorter layout. For the last row the replacement changes
        // nothing.
        std::string const s = qTestReplace(r.m_sBody, "[262619161](1.3)", std::string("[262619161](1.") + r.m_szMinor + ")");
        qCEntityCpnt3dGraphicObjectSettings* const p = NewGfxSettings();
        ASSERT_TRUE(qTestLoadText(s, *p));
        EXPECT_EQ(p->m_fBaseScale, 2.0f);
        EXPECT_STREQ(p->m_oLocator.m_sLocatorName.m_sz, "Tip");
        // Green tells the two colours apart: red has 0 there and the default white has 1, whereas
        // the red channel is 1 in both.
        EXPECT_EQ(p->m_oColorValue.m_oDefaultValue.m_cValue.m_fG, r.m_bRed ? 0.0f : 1.0f);
        EXPECT_EQ(p->m_oVisibleValue.m_oDefaultValue.m_bValue, r.m_bVisible);
        EXPECT_EQ(p->m_oAnimNode.m_oCpntName.m_uId != 0, r.m_bAnimNode);
        // Only the uncut text can come back word for word; the other loads have filled in defaults
        // for what was missing, and saving would write those out.
        if (r.m_szMinor[0] == '3')
        {
            EXPECT_EQ(qTestSaveText(*p), sText);
        }
        qISerializer::_DestroyObject(p);
    }
    // Minor 3 data lacking its last items fails the whole.
    qCEntityCpnt3dGraphicObjectSettings* const pCut = NewGfxSettings();
    // sMinor0 is still labelled 1.3 here, so the reader looks for a colour picker where the object
    // already ends.
    EXPECT_FALSE(qTestLoadText(sMinor0, *pCut));
    qISerializer::_DestroyObject(pCut);
}

// Takes the text of a saved locator and swaps only the class name in front of the bracket, leaving
// the class id and the fields as they are. What loads must be a full locator, and a copy made from
// it must carry the picker and the name along.
TEST(qEntityCpnt3dGraphicObject, LocatorUnderItsOldNameLoads)
{
    qC3dGraphicObjectCpntLocator o;
    o.m_sLocatorName = "Hand"_qs;
    // Row 3 of the matrix is its translation, which GetTranslation reads back after the load.
    o.m_m4Offset.SetRow(3, qCVec3(1.0f, 2.0f, 3.0f));
    o.m_oGraphicObject.m_oCpntName.SetName("Body"_qs);
    std::string const sOld = qTestReplace(qTestSaveText(o), "qC3dGraphicObjectCpntLocator[", "qCAnimaticMeshLocator[");
    qC3dGraphicObjectCpntLocator oLoaded;
    ASSERT_TRUE(qTestLoadText(sOld, oLoaded));
    EXPECT_STREQ(oLoaded.m_sLocatorName.m_sz, "Hand");
    EXPECT_EQ(oLoaded.m_m4Offset.GetTranslation(), qCVec3(1.0f, 2.0f, 3.0f));
    qC3dGraphicObjectCpntLocator const oCopy(oLoaded);
    EXPECT_EQ(oCopy.m_oGraphicObject.m_oCpntName.m_uId, o.m_oGraphicObject.m_oCpntName.m_uId);
    EXPECT_STREQ(oCopy.m_sLocatorName.m_sz, "Hand");
}

namespace qEntityCpnt3dGraphicObjectTest
{
// An entity with one publisher and one graphic component that has no geometry. Colour, scale and
// visibility all listen to the same published value, so after each Publish a test looks only at
// the property that fits the type it has just sent.
struct GfxFixture : ::testing::Test
{
    GfxFixture()
    {
        qCEntitySettingsGo& ro = m_oScene.AddSettingsGo("Crate");
        qCEntityTestPublisherSettings* const pPub =
            qCTRegisterClass<qCEntityTestPublisherSettings>::MetaClass()->CreateObjectPtrT<qCEntityTestPublisherSettings>();
        pPub->m_oCpntId.SetName("Pub"_qs);
        pPub->m_bAutoActivate = true;
        ro.GrabEntitySettings().m_vpCpntSettings.AddParam(pPub);
        m_pSettings = NewGfxSettings();
        // Unlike the publisher, this component is not set to activate by itself, so a test finds
        // it inactive and can check the state before and after activation.
        m_pSettings->m_oCpntId.SetName("Gfx"_qs);
        m_pSettings->m_fBaseScale = 2.0f;
        for (qCEntityCpntValuePicker* p : {&m_pSettings->m_oColorValue, &m_pSettings->m_oScaleValue, &m_pSettings->m_oVisibleValue})
        {
            p->m_oCpntId.SetName("Pub"_qs);
            p->m_iValueId = qCEntityTestPublisher::c_iValueId;
        }
        ro.GrabEntitySettings().m_vpCpntSettings.AddParam(m_pSettings);
        // Settings are complete and registered before the entity is spawned, because the component
        // is built from them during the spawn and is looked up right after.
        m_oScene.RegisterAll();
        m_pEntity = m_oScene.Spawn(ro.GrabEntitySettings(), qCEntitySpawnData());
        m_pGfx = m_pEntity->FindFirstEntityCpntT<qCEntityCpnt3dGraphicObject>(qCHashId("Gfx"_qs, 0), false);
        m_pPub = m_pEntity->FindFirstEntityCpntT<qCEntityTestPublisher>(qCHashId("Pub"_qs, 0), false);
    }
    // Reads the parameter in the component's material override, which exists even though there is
    // no model to draw with it.
    qCColor Colour() const { return m_pGfx->m_pColorParam->GetValueColor(); }
    void Publish(qCEntityValueUnion const& a_ro) { m_pPub->Publish(a_ro); }

    // Members are built in this order and destroyed in reverse, so the warnings object is there
    // before the scene and outlives it.
    qSEntityTestWarnings m_oWarnings;
    qCEntityTestScene m_oScene;
    qCEntityCpnt3dGraphicObjectSettings* m_pSettings = nullptr;
    qCEntity* m_pEntity = nullptr;
    qCEntityCpnt3dGraphicObject* m_pGfx = nullptr;
    qCEntityTestPublisher* m_pPub = nullptr;
};
} // namespace qEntityCpnt3dGraphicObjectTest

// Follows one component from spawn through activation and back. Scale and colour have to follow
// their value while the component is inactive, but visibility must wait, since only an active
// component may show its model.
TEST_F(GfxFixture, ValuesDriveScaleColourAndVisibility)
{
    ASSERT_NE(m_pGfx, nullptr);
    ASSERT_NE(m_pPub, nullptr);
    // No geometry: no model, but nodes, listeners and the colour still work.
    EXPECT_EQ(m_pGfx->GetGraphic3dObject(), nullptr);
    EXPECT_FALSE(m_pGfx->IsSkinned());
    EXPECT_EQ(m_pGfx->m_oRootNode.GetParent(), &m_pEntity->m_oNode);
    // Scale sits on a node of its own below the root, so the root carries only the placement and
    // can be moved without touching the scale.
    EXPECT_EQ(m_pGfx->m_oScaleNode.GetParent(), &m_pGfx->m_oRootNode);
    EXPECT_EQ(Colour(), qCColor(1.0f, 1.0f, 1.0f, 1.0f));   // the picker's default until the source publishes
    EXPECT_EQ(m_pGfx->m_oScaleNode.m_vScale, qCVec3(2.0f, 2.0f, 2.0f));
    EXPECT_FALSE(m_pGfx->IsVisible());                      // hidden while inactive
    EXPECT_EQ(m_pGfx->m_pAnimNode, nullptr);

    struct
    {
        // The scale is the value times the base of 2, held at 0.001 or more: 0 gives 0, -3 gives
        // -6 and 0.0001 gives 0.0002, all raised to 0.001, while 1.5 gives 3. The last row follows
        // a scale of 0.001, so it also shows that the factor applies to the base and not to the
        // current scale.
        float m_fValue, m_fScale;
    } const aScales[] = {{0.0f, 0.001f}, {-3.0f, 0.001f}, {0.0001f, 0.001f}, {1.5f, 3.0f}};
    for (auto const& r : aScales)
    {
        Publish(qCEntityValueUnion(r.m_fValue));
        EXPECT_EQ(m_pGfx->m_oScaleNode.m_vScale, qCVec3(r.m_fScale, r.m_fScale, r.m_fScale)) << r.m_fValue;
    }
    qCEntityValueUnion oRed;
    oRed.SetValue(qCColor(1.0f, 0.0f, 0.0f, 1.0f));
    Publish(oRed);
    EXPECT_EQ(Colour(), qCColor(1.0f, 0.0f, 0.0f, 1.0f));

    // Inactive: a visibility value does not show the model; activation applies the current one.
    Publish(qCEntityValueUnion(true));
    EXPECT_FALSE(m_pGfx->IsVisible());
    qIEntityCpnt::SafeActivate(m_pGfx);
    EXPECT_TRUE(m_pGfx->IsVisible());
    EXPECT_FALSE(m_pGfx->IsPostUpdateJoined());             // on the entity's node: placed once
    Publish(qCEntityValueUnion(false));
    EXPECT_FALSE(m_pGfx->IsVisible());
    Publish(qCEntityValueUnion(true));
    EXPECT_TRUE(m_pGfx->IsVisible());
    // The last published value is still true, so the model is hidden by the deactivation alone.
    qIEntityCpnt::SafeDeactivate(m_pGfx);
    EXPECT_FALSE(m_pGfx->IsVisible());

    // The local box: kept without geometry, moved by the root's position.
    m_pGfx->m_oRootNode.SetTranslation(qCVec3(1.0f, 0.0f, 0.0f));
    // The box is both input and output. Without geometry its size stays as passed in, not
    // multiplied by the base scale of 2, and only the root's position is added: in X, -1 + 1 = 0
    // and 1 + 1 = 2.
    qCBox3 oBox(qCVec3(-1.0f, -1.0f, -1.0f), qCVec3(1.0f, 1.0f, 1.0f));
    m_pGfx->GetLocalGraphicObjectOBox(oBox);
    EXPECT_EQ(oBox.m_v3Min, qCVec3(0.0f, -1.0f, -1.0f));
    EXPECT_EQ(oBox.m_v3Max, qCVec3(2.0f, 1.0f, 1.0f));
}

// Stored objects carry the class id and version in their text, as in "[262619161](1.3)", so a
// changed id would leave saved data without its class. This test pins the ids, labels and minors.
TEST(qEntityCpnt3dGraphicObject, Registrations)
{
    struct
    {
        qIMetaClass const* m_pClass;
        unsigned int m_uId;
        char const* m_szLabel;
        unsigned int m_uMinor;
    } const aRows[] = {
        {qCTRegisterClass<qC3dGraphicObjectCpntLocator>::ms_pMetaClass, 262619165, "Graphic Object Locator", 0},
        {qCTRegisterClass<qCEntityCpnt3dGraphicObjectSettings>::ms_pMetaClass, 262619161, "3d Graphic Object", 3},
        {qCTRegisterClass<qIEntityCpntAnimNodeSettings>::ms_pMetaClass, 262770537, "Anim Node", 0},
    };
    for (auto const& r : aRows)
    {
        ASSERT_NE(r.m_pClass, nullptr) << r.m_uId;
        EXPECT_EQ(r.m_pClass->GetId(), r.m_uId);
        EXPECT_STREQ(r.m_pClass->GetLabel().m_sz, r.m_szLabel);
        // The minor is kept above the low 16 bits of the version value, hence the shift.
        EXPECT_EQ(r.m_pClass->GetVersion().m_uValue >> 16, r.m_uMinor);
    }
    EXPECT_EQ(qCTRegisterClass<qCEntityCpnt3dGraphicObject>::ms_pMetaClass->GetId(), 262619173u);
    EXPECT_EQ(qCTRegisterClass<qIEntityCpntAnimNode>::ms_pMetaClass->GetId(), 262770535u);
    // The priority comes from a virtual method, not from the class registration, so checking it
    // takes an object.
    qCEntityCpnt3dGraphicObjectSettings* const p = NewGfxSettings();
    EXPECT_EQ(p->GetPriority(), 1100);
    qISerializer::_DestroyObject(p);
}

// Records written by hand at every minor, a different value in each field
// (the locator's offset counts 0 to 15), so a reader that swaps two fields or
// reads one at the wrong minor fails.
TEST(qEntityCpnt3dGraphicObject, HandWrittenRecordsLoadFieldByFieldAtEachMinor)
{
    std::string const sLocator = qEntityHandLocator(6, "Body", "Hand");
    for (unsigned int uMinor : {0u, 1u, 2u, 3u})
    {
        SCOPED_TRACE(uMinor);
        // The items follow the order in which Serialize reads them: archive and stream name for
        // geometry, material and extra material, then base scale, shadow flag, locator and scale
        // value. These are present at each minor.
        std::string sOwn = "s|=Models\ns|=G.qgeo\ns|=Mats\ns|=M.qmat\ns|=Mats\ns|=X.qmat\nf|=2.5\nb|=1\n" + sLocator +
                           qEntityHandValuePicker("S", 51, qCEntityValueUnion::Float);
        if (uMinor >= 2)
            sOwn += qEntityHandValuePicker("C", 52, qCEntityValueUnion::Color);
        if (uMinor >= 3)
            sOwn += qEntityHandValuePicker("V", 53, qCEntityValueUnion::Bool);
        // The anim node is appended last although it needs the lowest minor of the three, because
        // the stored order is colour, visible, anim node. At minor 1 it directly follows the scale
        // value.
        if (uMinor >= 1)
            sOwn += qEntityHandPicker("Anim");
        qCEntityCpnt3dGraphicObjectSettings* const p = NewGfxSettings();
        ASSERT_TRUE(qTestLoadText(qEntityHandSettings("qCEntityCpnt3dGraphicObjectSettings", 262619161, uMinor, sOwn,
                                                      {"qC3dGraphicObjectCpntLocator[262619165](1.0)<[1941868]"}),
                                  *p));
        EXPECT_STREQ(p->m_rrGeometry.m_sStreamId.m_sz, "G.qgeo");
        EXPECT_STREQ(p->m_rrMaterial.m_sStreamId.m_sz, "M.qmat");
        EXPECT_STREQ(p->m_rrExtraMaterial.m_sStreamId.m_sz, "X.qmat");
        EXPECT_EQ(p->m_fBaseScale, 2.5f);
        EXPECT_TRUE(p->m_bNoLowPerfShadow);
        EXPECT_EQ(p->m_oLocator.m_oGraphicObject.GetHashId().m_uId, qCHashId("Body"_qs, 0).m_uId);
        EXPECT_STREQ(p->m_oLocator.m_sLocatorName.m_sz, "Hand");
        // Element i sits in row i / 4 and column i % 4, so 6 must be found at row 1, column 2. A
        // transposed read would put 9 there.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(p->m_oLocator.m_m4Offset.m_af[i / 4][i % 4], float(i));
        EXPECT_EQ(p->m_oScaleValue.m_iValueId, 51);
        // What older data lack keeps its default: white, visible, no anim node.
        EXPECT_EQ(p->m_oColorValue.m_iValueId, uMinor >= 2 ? 52 : -1);
        // A value id of -1 means that no value was read. The blue channel checks the default in
        // the same way: 0.125 comes from the hand-written picker, 1 from the constructor's white.
        EXPECT_EQ(p->m_oColorValue.m_oDefaultValue.m_cValue.m_fB, uMinor >= 2 ? 0.125f : 1.0f);
        EXPECT_EQ(p->m_oVisibleValue.m_iValueId, uMinor >= 3 ? 53 : -1);
        // This only holds the lower minors to the visible default; at minor 3 either value passes,
        // and the value id above shows that the picker was read.
        EXPECT_TRUE(p->m_oVisibleValue.m_oDefaultValue.m_bValue || uMinor >= 3);
        // An id of 0 stands for a picker without a name, which is how minor 0 must leave the anim
        // node.
        EXPECT_EQ(p->m_oAnimNode.GetHashId().m_uId, uMinor >= 1 ? qCHashId("Anim"_qs, 0).m_uId : 0u);
        qISerializer::_DestroyObject(p);
    }
}

#include "Common/Render/q3dAnimGraphicObject.h"
#include "Common/Render/q3dObject.h"
#include "Common/Render/qSkinnedStrip_testutil.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"

namespace qEntityCpnt3dGraphicObjectTest
{
// A unit box (no skeleton) and the skinned strip, written into a temporary tree.
struct GfxGeometryFixture : ::testing::Test
{
    // Writes the geometry files first, then points the archive manager at the tree and starts the
    // libraries on top of it. Two geometries are enough to tell a plain model from a skinned one.
    GfxGeometryFixture()
    {
        qCGeometry oBox;
        qCTResourcePtr<qCMesh> pMesh = qCMesh::RequestDynamic(qCRscRequest(0u));
        pMesh->m_sName = "Box"_qs;
        pMesh->m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
        pMesh->m_pMeshBuffer->GrabSingle()->AddBox(qCVec3(-0.5f, -0.5f, -0.5f), qCVec3(0.5f, 0.5f, 0.5f), qColors::White, false);
        pMesh->m_pMeshBuffer->RecomputeBBox();
        oBox._AddMesh(pMesh);
        oBox.RecomputeBBox();
        // A constructor cannot use the fatal assertions, so the outcome is kept in m_bWritten and
        // each test asserts it before doing anything else. If writing the box fails, the strip is
        // not attempted.
        m_bWritten = !qCSkinnedStripFixture::Write(m_oTree, "Models/Box.qgeo", oBox).empty()
                     && qCSkinnedStripFixture::WriteGeometry(m_oTree, "Models/Strip.qgeo");
        oBox.Unload();
        m_oTree.Add("EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        g_oArchiveManager.Init(qCTStr<char>(m_oTree.Path().c_str()));
        g_oArchiveManager.ScanArchives(qCTStr<char>((m_oTree / "EngineSettings.ini").c_str()));
        g_oLibraryManager.Init(&g_oArchiveManager);
    }
    ~GfxGeometryFixture() override
    {
        // Undoes the constructor backwards: geometry waiting to be freed goes first, then the
        // library manager, which was given a pointer to the archive manager and so has to stop
        // before it.
        qCGeometry::FlushPendingLibraries();
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
    }
    // Spawns an entity with one graphic component showing the named file. The scene belongs to the
    // caller and must outlive the use of the returned pointer. Callers compare the result with
    // null, since the lookup may find nothing.
    qCEntityCpnt3dGraphicObject* SpawnWith(char const* a_szStream, qCEntityTestScene& a_roScene)
    {
        qCEntitySettingsGo& ro = a_roScene.AddSettingsGo("Model");
        qCEntityCpnt3dGraphicObjectSettings* const p = NewGfxSettings();
        p->m_oCpntId.SetName("Gfx"_qs);
        p->m_fBaseScale = 2.0f;
        p->m_rrGeometry = qCTResourceRef<qCGeometry>("Models"_qs, qCTStr<char>(a_szStream));
        ro.GrabEntitySettings().m_vpCpntSettings.AddParam(p);
        a_roScene.RegisterAll();
        // The tree holds no cooked data, which the settings' default request
        // looks for: the geometry is put in as an uncooked load gives it.
        p->m_rrGeometry.m_ptrResource = qCGeometry::Request(
            qCResourceRef("Models"_qs, qCTStr<char>(a_szStream), qCTRegisterClass<qCGeometry>::MetaClass()),
            qCRscRequest(qCRscRequest::c_uNoCooking));
        // A request that could not load its file may still return an object, marked as default
        // loaded. Dropping it leaves the reference empty, so "Missing.qgeo" gives a component
        // without a model.
        if (p->m_rrGeometry.m_ptrResource.Get() && p->m_rrGeometry.m_ptrResource->m_bDefaultLoaded)
            p->m_rrGeometry.m_ptrResource._Set(nullptr);
        qCEntity* const pEntity = a_roScene.Spawn(ro.GrabEntitySettings(), qCEntitySpawnData());
        return pEntity->FindFirstEntityCpntT<qCEntityCpnt3dGraphicObject>(qCHashId("Gfx"_qs, 0), false);
    }

    qSEntityTestWarnings m_oWarnings;
    qCTestResourceTree m_oTree;
    bool m_bWritten = false;
};
} // namespace qEntityCpnt3dGraphicObjectTest

// Spawns one component for each kind of file and checks which model it builds. The skinned flag
// and the model's class must agree, because posing needs both a skeleton and a model that can take
// a pose.
TEST_F(GfxGeometryFixture, AModelOfTheGeometrySkinnedExactlyWithBones)
{
    ASSERT_TRUE(m_bWritten);
    struct
    {
        char const* m_szStream;
        bool m_bSkinned;
    } const aCases[] = {{"Box.qgeo", false}, {"Strip.qgeo", true}, {"Missing.qgeo", false}};
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szStream);
        // A fresh scene for each row keeps the settings object and the entity of one case out of
        // the next.
        qCEntityTestScene oScene;
        qCEntityCpnt3dGraphicObject* const p = SpawnWith(r.m_szStream, oScene);
        ASSERT_NE(p, nullptr);
        qCGraphic3dObject* const pObject = p->GetGraphic3dObject();
        if (r.m_szStream[0] == 'M')
        {
            EXPECT_EQ(pObject, nullptr);                    // not loaded: as an empty reference
            continue;
        }
        ASSERT_NE(pObject, nullptr);
        EXPECT_EQ(p->IsSkinned(), r.m_bSkinned);
        EXPECT_EQ(dynamic_cast<qCAnimGraphic3dObject*>(pObject) != nullptr, r.m_bSkinned);
        // The model hangs on the scale node, the lowest of the component's nodes, so it takes the
        // placement from the root and the size from the scale.
        EXPECT_EQ(pObject->GetNode(), &p->m_oScaleNode);
        // The slots all point at the one override inside the component, so a colour set there
        // reaches the model whichever slot it is drawn with. It also means the component has to
        // outlive its model.
        for (unsigned int u = 0; u < qCMaterialOverrideSet::c_uCount; ++u)
            EXPECT_EQ(pObject->GetOverrides().m_apOverrides[u], &p->m_oMaterialOverride) << u;
        EXPECT_EQ(pObject->m_vExtraOverrides.GetLength(), 0u);   // no extra material
        // The box file measures 0.5 either way, and the base scale of 2 makes that 1. With the
        // root at the origin nothing is added.
        if (!r.m_bSkinned && r.m_szStream[0] == 'B')
        {
            qCBox3 oBox;
            p->GetLocalGraphicObjectOBox(oBox);
            EXPECT_EQ(oBox.m_v3Min, qCVec3(-1.0f, -1.0f, -1.0f));   // scaled by the base scale
            EXPECT_EQ(oBox.m_v3Max, qCVec3(1.0f, 1.0f, 1.0f));
        }
    }
}

// Gives the component two different materials and checks that they stay apart: the main one in the
// model's own overrides, the extra one in a single additional set that fills its slots in the same
// way.
TEST_F(GfxGeometryFixture, AnExtraMaterialAddsOneRenderSettingOnEverySlot)
{
    ASSERT_TRUE(m_bWritten);
    qCEntityTestScene oScene;
    qCEntitySettingsGo& ro = oScene.AddSettingsGo("Model");
    qCEntityCpnt3dGraphicObjectSettings* const p = NewGfxSettings();
    p->m_oCpntId.SetName("Gfx"_qs);
    p->m_rrGeometry = qCTResourceRef<qCGeometry>("Models"_qs, "Box.qgeo"_qs);
    ro.GrabEntitySettings().m_vpCpntSettings.AddParam(p);
    oScene.RegisterAll();
    p->m_rrGeometry.m_ptrResource = qCGeometry::Request(
        qCResourceRef("Models"_qs, "Box.qgeo"_qs, qCTRegisterClass<qCGeometry>::MetaClass()), qCRscRequest(qCRscRequest::c_uNoCooking));
    qCTResourcePtr<qCMaterial> const pMain = qCMaterial::Request(
        qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass()), qCRscRequest(4u));
    qCTResourcePtr<qCMaterial> const pExtra = qCMaterial::Request(
        qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass()), qCRscRequest(4u));
    // The materials must be in the settings before the spawn, because the component sets up its
    // overrides and the extra set from them when it is built.
    p->m_rrMaterial.m_ptrResource = pMain;
    p->m_rrExtraMaterial.m_ptrResource = pExtra;
    qCEntity* const pEntity = oScene.Spawn(ro.GrabEntitySettings(), qCEntitySpawnData());
    qCEntityCpnt3dGraphicObject* const pCpnt = pEntity->FindFirstEntityCpntT<qCEntityCpnt3dGraphicObject>(qCHashId("Gfx"_qs, 0), false);
    ASSERT_TRUE(pCpnt && pCpnt->GetGraphic3dObject());
    qCGraphic3dObject& roObject = *pCpnt->GetGraphic3dObject();
    EXPECT_EQ(pCpnt->m_oMaterialOverride.m_pMaterial.Get(), pMain.Get());
    EXPECT_EQ(pCpnt->m_oExtraMaterialOverride.m_pMaterial.Get(), pExtra.Get());
    ASSERT_EQ(roObject.m_vExtraOverrides.GetLength(), 1u);
    for (unsigned int u = 0; u < qCMaterialOverrideSet::c_uCount; ++u)
    {
        EXPECT_EQ(roObject.GetOverrides().m_apOverrides[u], &pCpnt->m_oMaterialOverride) << u;
        EXPECT_EQ(roObject.m_vExtraOverrides[0].m_apOverrides[u], &pCpnt->m_oExtraMaterialOverride) << u;
    }
    // Put back into the first slot after another took it.
    roObject.GrabOverrides().m_apOverrides[0] = nullptr;
    pCpnt->SetDefaultMaterialOverride();
    EXPECT_EQ(roObject.GetOverrides().m_apOverrides[0], &pCpnt->m_oMaterialOverride);
    // The entity goes first and a frame runs before the settings drop the materials its overrides
    // point at. pMain and pExtra are declared after oScene, so they too are released before the
    // scene is destroyed.
    pEntity->DestroyEntity();
    oScene.Frame(0.01f);
    p->m_rrMaterial.m_ptrResource._Set(nullptr);
    p->m_rrExtraMaterial.m_ptrResource._Set(nullptr);
}

// Three models on one entity: a skinned body, a hat hung on the body's "Tip", and a free box on
// the entity's node. Only a model that follows a bone has to be placed again each frame, and the
// test proves it by displacing two of them and running one frame.
TEST_F(GfxGeometryFixture, AModelHungOnABoneFollowsItInThePostUpdate)
{
    ASSERT_TRUE(m_bWritten);
    qCEntityTestScene oScene;
    qCEntitySettingsGo& ro = oScene.AddSettingsGo("Rig");
    auto const add = [&ro](char const* a_szName, char const* a_szStream) {
        qCEntityCpnt3dGraphicObjectSettings* const p = NewGfxSettings();
        p->m_oCpntId.SetName(qCTStr<char>(a_szName));
        p->m_bAutoActivate = true;
        p->m_rrGeometry = qCTResourceRef<qCGeometry>("Models"_qs, qCTStr<char>(a_szStream));
        ro.GrabEntitySettings().m_vpCpntSettings.AddParam(p);
        return p;
    };
    qCEntityCpnt3dGraphicObjectSettings* const pBody = add("Body", "Strip.qgeo");
    qCEntityCpnt3dGraphicObjectSettings* const pHat = add("Hat", "Box.qgeo");
    // The locator needs both names: the picker selects the component on the same entity, and the
    // locator name selects the point on that component's model.
    pHat->m_oLocator.m_oGraphicObject.m_oCpntName.SetName("Body"_qs);
    pHat->m_oLocator.m_sLocatorName = "Tip"_qs;
    qCEntityCpnt3dGraphicObjectSettings* const pFree = add("Free", "Box.qgeo");
    oScene.RegisterAll();
    // The references are filled after RegisterAll and before the spawn, when the components build
    // their models and the hat looks for its bone.
    for (qCEntityCpnt3dGraphicObjectSettings* p : {pBody, pHat, pFree})
        p->m_rrGeometry.m_ptrResource = qCGeometry::Request(
            qCResourceRef("Models"_qs, p->m_rrGeometry.m_sStreamId, qCTRegisterClass<qCGeometry>::MetaClass()),
            qCRscRequest(qCRscRequest::c_uNoCooking));
    qCEntity* const pEntity = oScene.Spawn(ro.GrabEntitySettings(), qCEntitySpawnData());
    auto const cpnt = [pEntity](char const* a_sz) {
        return pEntity->FindFirstEntityCpntT<qCEntityCpnt3dGraphicObject>(qCHashId(qCTStr<char>(a_sz), 0), false);
    };
    qCEntityCpnt3dGraphicObject* const pBodyCpnt = cpnt("Body");
    qCEntityCpnt3dGraphicObject* const pHatCpnt = cpnt("Hat");
    qCEntityCpnt3dGraphicObject* const pFreeCpnt = cpnt("Free");
    ASSERT_TRUE(pBodyCpnt && pHatCpnt && pFreeCpnt);
    ASSERT_TRUE(pBodyCpnt->IsSkinned());
    // Visible after the starting pass; the hat under the body's model node, on the bone.
    EXPECT_TRUE(pBodyCpnt->IsVisible());
    EXPECT_TRUE(pHatCpnt->IsVisible());
    // The parent is the body's scale node, the one its model hangs on, so the hat also takes over
    // the body's scale and movement.
    EXPECT_EQ(pHatCpnt->m_oRootNode.GetParent(), &pBodyCpnt->m_oScaleNode);
    EXPECT_NE(pHatCpnt->m_oWorldLocator.m_iBoneIndex, -1);
    EXPECT_TRUE(pHatCpnt->IsPostUpdateJoined());
    EXPECT_FALSE(pFreeCpnt->IsPostUpdateJoined());          // on the entity's node: placed once
    EXPECT_FALSE(pBodyCpnt->IsPostUpdateJoined());          // skinned, but no anim node to pose it
    EXPECT_EQ(pFreeCpnt->m_oRootNode.GetParent(), &pEntity->m_oNode);
    // Moved only in the post-update: put off its place, a frame puts it back.
    qCVec3 const vPlaced = pHatCpnt->m_oRootNode.GetTranslation();
    EXPECT_NEAR(vPlaced.m_fY, 2.0f, 1e-5f);                  // Tip of the bind pose
    // The same wrong position goes to both. After the frame the hat must be back at the bone while
    // the free box keeps (9, 9, 9), which shows that nothing places it a second time.
    pHatCpnt->m_oRootNode.SetTranslation(qCVec3(9.0f, 9.0f, 9.0f));
    pFreeCpnt->m_oRootNode.SetTranslation(qCVec3(9.0f, 9.0f, 9.0f));
    oScene.Frame(0.05f);
    EXPECT_EQ(pHatCpnt->m_oRootNode.GetTranslation(), vPlaced);
    EXPECT_EQ(pFreeCpnt->m_oRootNode.GetTranslation(), qCVec3(9.0f, 9.0f, 9.0f));
    // Deactivation must do both: hide the model and take the component out of the post-update.
    qIEntityCpnt::SafeDeactivate(pHatCpnt);
    EXPECT_FALSE(pHatCpnt->IsPostUpdateJoined());
    EXPECT_FALSE(pHatCpnt->IsVisible());
}

#include "Common/GameEntity/qEntitySectorGo.h"
#include "Common/GameEntity/qEntitySpawnerGo.h"

// The designer's level: a sector, a Crate settings object showing the box,
// two spawners inheriting it; the models appear with the sector.
TEST_F(GfxGeometryFixture, SpawnersShowTheirModelsWhileTheSectorIsEnabled)
{
    ASSERT_TRUE(m_bWritten);
    qCGameScene oScene;
    qCEntitySceneContext* const pContext = qCTRegisterClass<qCEntitySceneContext>::MetaClass()->CreateObjectPtrT<qCEntitySceneContext>();
    oScene.AddSceneContext(*pContext);
    qCGameLevel oLevel;
    // The argument is a typed null pointer that only tells the lambda which class to create; it is
    // never dereferenced. This lets one helper build sectors, settings objects and spawners.
    auto const add = [&oLevel](auto* a_pKind, char const* a_szName) {
        using T = std::remove_pointer_t<decltype(a_pKind)>;
        T* const p = qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
        p->SetGoName(qCTStr<char>(a_szName));
        oLevel.AddGameObject(*p);
        return p;
    };
    qCEntitySectorGo* const pSector = add(static_cast<qCEntitySectorGo*>(nullptr), "S");
    qCEntitySettingsGo* const pCrate = add(static_cast<qCEntitySettingsGo*>(nullptr), "Crate");
    qCEntityCpnt3dGraphicObjectSettings* const pGfx = NewGfxSettings();
    pGfx->m_oCpntId.SetName("Gfx"_qs);
    pGfx->m_bAutoActivate = true;
    pGfx->m_rrGeometry = qCTResourceRef<qCGeometry>("Models"_qs, "Box.qgeo"_qs);
    pCrate->GrabEntitySettings().m_vpCpntSettings.AddParam(pGfx);
    qCEntitySpawnerGo* apSpawners[2];
    for (int i = 0; i < 2; ++i)
    {
        qCEntitySpawnerGo* const p = add(static_cast<qCEntitySpawnerGo*>(nullptr), i ? "Sp2" : "Sp1");
        p->m_oEntitySector.SetTargetName("level:S"_qs);
        qCEntitySettingsGoPtr* const pParent = qCTRegisterClass<qCEntitySettingsGoPtr>::MetaClass()->CreateObjectPtrT<qCEntitySettingsGoPtr>();
        pParent->m_oGoPtr.SetTargetName("level:Crate"_qs);
        // The spawners have no graphic component of their own. Their model comes only from the
        // inherited Crate settings, so finding "Gfx" on both entities shows that the inheritance
        // works.
        p->GrabEntitySettings().m_vpParents.AddParam(pParent);
        apSpawners[i] = p;
    }
    // Only the first spawner is moved, so its entity's position can be checked against a value
    // that is not the default.
    apSpawners[0]->SetInitialPos(qCVec3(2.0f, 0.0f, 3.0f));
    oScene.AddLevel(oLevel, true);
    pGfx->m_rrGeometry.m_ptrResource = qCGeometry::Request(
        qCResourceRef("Models"_qs, "Box.qgeo"_qs, qCTRegisterClass<qCGeometry>::MetaClass()), qCRscRequest(qCRscRequest::c_uNoCooking));
    oScene.GameStart();
    // The count covers the spawners known to the context, which can be there before anything has
    // spawned; the next check shows that the disabled sector still holds them back.
    EXPECT_TRUE(pContext->m_lSpawners.GetLength() >= 2u);
    EXPECT_FALSE(apSpawners[0]->Sc_IsSpawned());

    // Enabling spawns at once, so the loop can look at the entities without running a frame.
    pSector->Sc_SetEnabled();
    for (qCEntitySpawnerGo* p : apSpawners)
    {
        ASSERT_TRUE(p->Sc_IsSpawned());
        qCEntityCpnt3dGraphicObject* const pModel =
            p->GetEntity()->FindFirstEntityCpntT<qCEntityCpnt3dGraphicObject>(qCHashId("Gfx"_qs, 0), false);
        ASSERT_NE(pModel, nullptr);
        // With no locator set, the root hangs on the entity's own node and the model appears
        // wherever the spawner put the entity.
        EXPECT_EQ(pModel->m_oRootNode.GetParent(), &p->GetEntity()->m_oNode);
        EXPECT_NE(pModel->GetGraphic3dObject(), nullptr);
        EXPECT_TRUE(pModel->IsVisible());
    }
    EXPECT_EQ(apSpawners[0]->GetEntity()->m_oNode.GetTranslation(), qCVec3(2.0f, 0.0f, 3.0f));
    pSector->Sc_SetDisabled();
    EXPECT_FALSE(apSpawners[0]->Sc_IsSpawned());
    EXPECT_FALSE(apSpawners[1]->Sc_IsSpawned());
    // oLevel is declared after oScene and is therefore destroyed first, so the game is stopped and
    // the level taken out by hand while both still exist. The context follows once the level no
    // longer needs it.
    oScene.GameStop();
    oScene.RemoveLevel(oLevel);
    oScene.DestroySceneContext(*pContext);
}
