// The texture decal object: reflection, defaults, its stored form at every
// minor with and without the object-data flag, the baked-mesh block in each
// save case, and what registration makes (material, node, pass, checks).
#include "Common/Game/qTextureDecalGo.h"

#include <cmath>
#include <functional>
#include <string>

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Game/qTextureDecal_testutil.h"
#include "Common/Math/qOBox3.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/q3dObject.h"
#include "Common/Render/qGfxId.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Render/qShaderParamSet.h"
#include "Common/Ui/qUiStored_testutil.h"

namespace
{
// The decal's registered minor lowered for one save, as the seed writer does.
class qCDecalMinorScope
{
public:
    // Changes the version on the shared class object, which Serialize reads when it saves. While
    // the scope lives, any decal saved in the process writes the older layout, so it should span a
    // single save.
    explicit qCDecalMinorScope(unsigned int a_uMinor)
    {
        _Class().SetVersion(qMakeClassVersion(1, a_uMinor));
    }
    // Restores the current minor, not the one found on entry, so a nested scope would end the
    // effect of the outer one early.
    ~qCDecalMinorScope() { _Class().SetVersion(qMakeClassVersion(1, qCDecalGo::c_uMinor)); }

private:
    static qCMetaClass& _Class() { return *static_cast<qCMetaClass*>(qCTRegisterClass<qCDecalGo>::MetaClass()); }
};

// The defaults describe a plain save: current minor, text, not cooked, object data included. A
// test sets just what it varies.
struct qSDecalSave
{
    unsigned int m_uMinor = qCDecalGo::c_uMinor;
    bool m_bBinary = false;
    bool m_bCooked = false;
    bool m_bObjectData = true;
};

// Saves to memory and returns the content, text or binary, as a string. EXPECT is used because
// ASSERT needs a function returning void; after a failed save the test is marked as failed and
// whatever was written is still returned.
std::string _qSaveDecal(qCDecalGo& a_ro, qSDecalSave const& a_r)
{
    qCDecalMinorScope const oScope(a_r.m_uMinor);
    if (a_r.m_bBinary)
    {
        qCMemoryBinaryStream oStream;
        qCBinarySaver oSaver;
        oSaver.m_bCooked = a_r.m_bCooked;
        oSaver.m_bSaveGroup1 = a_r.m_bObjectData;
        EXPECT_TRUE(oSaver.Open(oStream) && oSaver.ProcessObjectAndPointers(a_ro, "Object"));
        // Built from pointer and length, because binary data can hold zero bytes, at which a C
        // string would end.
        return std::string(reinterpret_cast<char const*>(oStream.m_vContent.m_ptData), oStream.m_vContent.GetLength());
    }
    qCMemoryTextStream oStream;
    qCTextSaver oSaver;
    oSaver.m_bCooked = a_r.m_bCooked;
    oSaver.m_bSaveGroup1 = a_r.m_bObjectData;
    EXPECT_TRUE(oSaver.Open(oStream) && oSaver.ProcessObjectAndPointers(a_ro, "Object"));
    return oStream.m_sContent.m_sz;
}

// The object-data flag has to match the one used for the save, or the loader expects rows that are
// not there. Whether the data is cooked is not passed in but comes from the file, which the
// baked-block tests rely on. A failure is returned, not reported, so a test can also expect a
// refusal.
bool _qLoadDecal(std::string const& a_sFile, qCDecalGo& a_ro, bool a_bBinary, bool a_bObjectData = true)
{
    if (a_bBinary)
    {
        qCMemoryBinaryStream oStream;
        oStream.m_vContent.CopyFrom(reinterpret_cast<unsigned char const*>(a_sFile.data()),
                                    static_cast<unsigned int>(a_sFile.size()));
        qCBinaryLoader oLoader;
        oLoader.m_bSaveGroup1 = a_bObjectData;
        return oLoader.Open(oStream) && oLoader.ProcessObjectAndPointers(a_ro, "Object");
    }
    qCMemoryTextStream oStream;
    oStream.m_sContent.AddRange(qCTStr<char>(a_sFile.data(), static_cast<unsigned int>(a_sFile.size())), 0,
                                static_cast<unsigned int>(a_sFile.size()));
    qCTextLoader oLoader;
    oLoader.m_bSaveGroup1 = a_bObjectData;
    return oLoader.Open(oStream) && oLoader.ProcessObjectAndPointers(a_ro, "Object");
}

// Every stored field away from its default.
void _qFillDecal(qCDecalGo& a_ro)
{
    a_ro.SetGoName("Mark"_qs);
    a_ro.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    // A unit quaternion (0.36 + 0.64 = 1) about Y, so it is a valid rotation and differs from the
    // default turn about X.
    a_ro.SetInitialRot(qCQuaternion(0.0f, 0.6f, 0.0f, 0.8f));
    a_ro.m_fSize = 2.5f;
    a_ro.m_rrTexture.Set("Textures"_qs, "Marks/Arrow.png"_qs);
    a_ro.m_fDepth = 0.75f;
    a_ro.m_fAngle = 0.25f;
    a_ro.m_fNormalOffset = 0.07f;
    a_ro.m_cColor = qCColor(0.25f, 0.5f, 0.75f, 0.5f);
    a_ro.m_bVertexColors = true;
    a_ro.m_bRunTimeBuild = true;
    a_ro.m_fAspectRatio = 2.0f;
    a_ro.m_sRenderPassName = "Decals"_qs;
    // False, because the default is true: a filled value equal to the default would prove nothing
    // in the row check. It also keeps a mesh out of the baked block.
    a_ro.m_bBake = false;
    a_ro.m_bCastsShadow = true;
    a_ro.m_bReceivesShadow = false;
    a_ro.m_bSelfIllum = true;
    a_ro.m_v2TexRectSize = qCVec2(0.5f, 0.25f);
    a_ro.m_bForceQuad = true;
    a_ro.m_v2TexRectCenter = qCVec2(0.25f, 0.75f);
    a_ro.m_rrMaterial.Set("Materials"_qs, "Decal.mat"_qs);
}

// One stored row: from which minor it is read, whether only under the
// object-data flag, and whether a loaded decal holds the filled value.
struct qSDecalRow
{
    char const* m_szName;
    unsigned int m_uFromMinor;
    bool m_bObjectData;
    std::function<bool(qCDecalGo const&)> m_fFilled;
    // A std::function and not a plain function pointer, since the rotation row's lambda captures a
    // value.
    std::function<bool(qCDecalGo const&)> m_fDefault;
};

std::vector<qSDecalRow> _qDecalRows()
{
    qCDecalGo const oDefault;
    // Copied out so that the lambda can capture it by value; oDefault no longer exists when the
    // rows are used.
    qCQuaternion const qDefault = oDefault.GetInitialRot();
    return {
        {"position", 0, true, [](qCDecalGo const& r) { return r.GetInitialPos() == qCVec3(1.0f, 2.0f, 3.0f); },
         [](qCDecalGo const& r) { return r.GetInitialPos() == qCVec3(0.0f, 0.0f, 0.0f); }},
        {"size", 0, true, [](qCDecalGo const& r) { return r.m_fSize == 2.5f; }, [](qCDecalGo const& r) { return r.m_fSize == 1.0f; }},
        {"texture", 0, true, [](qCDecalGo const& r) { return std::string(r.m_rrTexture.m_sStreamId.m_sz ? r.m_rrTexture.m_sStreamId.m_sz : "") == "Marks/Arrow.png"; },
         [](qCDecalGo const& r) { return r.m_rrTexture.IsEmpty(); }},
        {"rotation", 0, true, [](qCDecalGo const& r) { return r.GetInitialRot() == qCQuaternion(0.0f, 0.6f, 0.0f, 0.8f); },
         [qDefault](qCDecalGo const& r) { return r.GetInitialRot() == qDefault; }},
        {"depth", 0, true, [](qCDecalGo const& r) { return r.m_fDepth == 0.75f; }, [](qCDecalGo const& r) { return r.m_fDepth == 1.0f; }},
        {"angle", 0, true, [](qCDecalGo const& r) { return r.m_fAngle == 0.25f; }, [](qCDecalGo const& r) { return r.m_fAngle == 0.0872665f; }},
        {"normal offset", 1, true, [](qCDecalGo const& r) { return r.m_fNormalOffset == 0.07f; },
         [](qCDecalGo const& r) { return r.m_fNormalOffset == 0.05f; }},
        {"colour", 2, true, [](qCDecalGo const& r) { return r.m_cColor == qCColor(0.25f, 0.5f, 0.75f, 0.5f); },
         [](qCDecalGo const& r) { return r.m_cColor == qCColor(1.0f, 1.0f, 1.0f, 1.0f); }},
        {"vertex colours", 2, true, [](qCDecalGo const& r) { return r.m_bVertexColors; }, [](qCDecalGo const& r) { return !r.m_bVertexColors; }},
        {"run-time build", 3, true, [](qCDecalGo const& r) { return r.m_bRunTimeBuild; }, [](qCDecalGo const& r) { return !r.m_bRunTimeBuild; }},
        {"aspect", 4, true, [](qCDecalGo const& r) { return r.m_fAspectRatio == 2.0f; }, [](qCDecalGo const& r) { return r.m_fAspectRatio == 1.0f; }},
        {"pass", 5, true, [](qCDecalGo const& r) { return r.m_sRenderPassName == "Decals"_qs; },
         [](qCDecalGo const& r) { return r.m_sRenderPassName.GetLength() == 0; }},
        {"bake", 12, true, [](qCDecalGo const& r) { return !r.m_bBake; }, [](qCDecalGo const& r) { return r.m_bBake; }},
        {"shadow flags", 6, false,
         [](qCDecalGo const& r) { return r.m_bCastsShadow && !r.m_bReceivesShadow && r.m_bSelfIllum; },
         [](qCDecalGo const& r) { return !r.m_bCastsShadow && r.m_bReceivesShadow && !r.m_bSelfIllum; }},
        {"rectangle size", 8, false, [](qCDecalGo const& r) { return r.m_v2TexRectSize == qCVec2(0.5f, 0.25f); },
         [](qCDecalGo const& r) { return r.m_v2TexRectSize == qCVec2(1.0f, 1.0f); }},
        // Stored from minor 8, but only trusted from minor 10.
        {"force quad", 10, false, [](qCDecalGo const& r) { return r.m_bForceQuad; }, [](qCDecalGo const& r) { return !r.m_bForceQuad; }},
        {"rectangle centre", 9, false, [](qCDecalGo const& r) { return r.m_v2TexRectCenter == qCVec2(0.25f, 0.75f); },
         [](qCDecalGo const& r) { return r.m_v2TexRectCenter == qCVec2(0.5f, 0.5f); }},
        {"material", 11, false, [](qCDecalGo const& r) { return !r.m_rrMaterial.IsEmpty(); },
         [](qCDecalGo const& r) { return r.m_rrMaterial.IsEmpty(); }},
    };
}
} // namespace

TEST(qCDecalGo, ReflectsItsClassStateAndScriptMethods)
{
    qCMetaClass const& r = static_cast<qCMetaClass const&>(*qCTRegisterClass<qCDecalGo>::MetaClass());
    EXPECT_EQ(r.GetId(), 8369232u);
    EXPECT_STREQ(r.GetLabel().m_sz, "Texture decal");
    EXPECT_EQ(qGetClassInfo(r), qSClassInfo(1, 13));
    EXPECT_EQ(r.GetSuperClass(), qCTRegisterClass<qCGameObject>::MetaClass());
    EXPECT_EQ(qIGameObject::GetMetaClassCategory(r), qGameObjectMetaClassCategory::Render());
    // The ids, names and argument counts are repeated as literals, so a change in the registration
    // shows up here instead of being followed silently.
    struct
    {
        unsigned int m_uId;
        char const* m_szName;
        unsigned int m_uArguments;
    } const aMethods[] = {
        {126037864, "Sc_IsVisible", 0},        {126037867, "Sc_SetVisible", 1},
        {126037869, "Sc_ToggleVisibility", 0}, {126037872, "Sc_Hide", 0},
        {126037874, "Sc_Show", 0},             {126095589, "Sc_SetDecalVisible", 1},
        {126095590, "Sc_ToggleDecalVisibility", 0}, {126095591, "Sc_ShowDecal", 0},
        {126095592, "Sc_HideDecal", 0},        {126095593, "Sc_IsDecalVisible", 0},
    };
    for (auto const& m : aMethods)
    {
        qIMetaMethod const* const p = dynamic_cast<qIMetaMethod const*>(r.FindMethod(m.m_uId, false));
        // Also catches a member found under the id that is not a method, as the cast then gives
        // null.
        ASSERT_NE(p, nullptr) << m.m_szName;
        EXPECT_STREQ(p->GetName().m_sz, m.m_szName);
        EXPECT_EQ(p->GetArgumentsCount(), m.m_uArguments) << m.m_szName;
    }

    qCMetaClass const& rState = static_cast<qCMetaClass const&>(*qCTRegisterClass<qCDecalGoState>::MetaClass());
    EXPECT_EQ(rState.GetId(), 124881075u);
    EXPECT_STREQ(rState.GetLabel().m_sz, "Texture decal state");
    EXPECT_EQ(qGetClassInfo(rState), qSClassInfo(1, 0));
    qIMetaField const* const pVisible = rState.FindField(124881081, false);
    ASSERT_NE(pVisible, nullptr);
    EXPECT_STREQ(pVisible->GetName().m_sz, "m_bVisible");
    EXPECT_TRUE(qCDecalGoState().m_bVisible);
    qCDecalGo o;
    EXPECT_EQ(o.GetGoStateType(), &rState);
}

TEST(qCDecalGo, StartsAtItsDefaults)
{
    qCDecalGo const o;
    // Builds the expected rotation with the same call as the constructor, so it can be compared
    // exactly. The axis below needs a tolerance, because the angle is a rounded half of pi.
    qCQuaternion q;
    q.SetFromEuler(qCVec3(1.5707964f, 0.0f, 0.0f));
    EXPECT_EQ(o.GetInitialRot(), q);
    // The default looks down: the box extends along -Y.
    EXPECT_NEAR(o.GetWorldMatrix().GetRow(2).m_fY, -1.0f, 1e-6f);
    EXPECT_EQ(o.m_fAngle, 0.0872665f);
    EXPECT_EQ(o.m_fNormalOffset, 0.05f);
    EXPECT_TRUE(o.m_bBake);
    EXPECT_TRUE(o.m_bReceivesShadow);
    EXPECT_FALSE(o.m_bCastsShadow || o.m_bSelfIllum || o.m_bForceQuad || o.m_bRunTimeBuild || o.m_bVertexColors);
    EXPECT_FALSE(o.IsBaked());
    EXPECT_EQ(o.GetNode(), nullptr);
}

// Every minor, text and binary, with and without the object-data flag: each
// row holds its stored value from its minor on and its default before.
TEST(qCDecalGo, ReadsEachRowFromItsMinorAndOnlyTheStaticRowsUnderTheObjectDataFlag)
{
    qCDecalGo oFilled;
    _qFillDecal(oFilled);
    std::vector<qSDecalRow> const vRows = _qDecalRows();
    // Minors 0 to 13, two formats and the flag on or off give 14 * 2 * 2 = 56 round trips of the
    // same filled decal.
    for (unsigned int uMinor = 0; uMinor <= qCDecalGo::c_uMinor; ++uMinor)
        for (bool bBinary : {false, true})
            for (bool bObjectData : {true, false})
            {
                SCOPED_TRACE(testing::Message() << "minor " << uMinor << (bBinary ? " binary" : " text")
                                                << (bObjectData ? "" : " without object data"));
                qSDecalSave oSave;
                oSave.m_uMinor = uMinor;
                oSave.m_bBinary = bBinary;
                oSave.m_bObjectData = bObjectData;
                std::string const sFile = _qSaveDecal(oFilled, oSave);
                qCDecalGo oBack;
                ASSERT_TRUE(_qLoadDecal(sFile, oBack, bBinary, bObjectData));
                EXPECT_STREQ(oBack.GetGoName().m_sz, "Mark");
                for (qSDecalRow const& r : vRows)
                {
                    // A row is expected filled when the minor is high enough and it either lies
                    // outside the object data or the object data was saved. At minor 6 without
                    // object data, for example, just the shadow flags come back filled.
                    bool const bStored = uMinor >= r.m_uFromMinor && (bObjectData || !r.m_bObjectData);
                    EXPECT_TRUE(bStored ? r.m_fFilled(oBack) : r.m_fDefault(oBack)) << r.m_szName;
                }
                // These saves are not cooked, so from minor 7 on the baked block is a lone false
                // flag, and below 7 there is no block.
                EXPECT_FALSE(oBack.IsBaked());
            }
}

TEST(qCDecalGo, ForceQuadWrittenAtMinorEightOrNineReadsFalse)
{
    qCDecalGo o;
    o.m_bForceQuad = true;
    for (unsigned int uMinor : {8u, 9u, 10u, 13u})
    {
        SCOPED_TRACE(uMinor);
        qSDecalSave oSave;
        oSave.m_uMinor = uMinor;
        std::string const sFile = _qSaveDecal(o, oSave);
        qCDecalGo oBack;
        ASSERT_TRUE(_qLoadDecal(sFile, oBack, false));
        // The saver writes true at each of these minors. Serialize reads it back at 8 and 9 and
        // then clears it, while at 10 and 13 it stays.
        EXPECT_EQ(oBack.m_bForceQuad, uMinor >= 10);
    }
}

TEST(qCDecalGo, TruncatedDataFailsToLoad)
{
    qCDecalGo o;
    _qFillDecal(o);
    for (bool bBinary : {false, true})
    {
        qSDecalSave oSave;
        oSave.m_bBinary = bBinary;
        std::string const sFile = _qSaveDecal(o, oSave);
        // Both cuts lose the end of the object, at different depths. The failed read has to travel
        // up through each Serialize as false, so that a half-filled decal is not reported as
        // loaded.
        for (size_t uCut : {sFile.size() / 3, sFile.size() / 2})
        {
            SCOPED_TRACE(testing::Message() << bBinary << " cut at " << uCut);
            qCDecalGo oBack;
            EXPECT_FALSE(_qLoadDecal(sFile.substr(0, uCut), oBack, bBinary));
        }
    }
}

TEST(qCDecalGo, GoStateKeepsTheVisibility)
{
    qCDecalGo o;
    qCDecalGoState oState;
    o.SetVisible(false);
    o.SaveGoState(oState);
    EXPECT_FALSE(oState.m_bVisible);
    // The state goes through text before it reaches another decal, which covers its stored form as
    // well as the two decal methods. A new state starts as visible, so false here shows that the
    // value was carried.
    std::string const sText = SaveText(oState);
    qCDecalGoState oBack;
    ASSERT_TRUE(qUiLoadObject(sText, oBack, false));
    EXPECT_FALSE(oBack.m_bVisible);
    qCDecalGo oOther;
    oOther.LoadGoState(oBack);
    EXPECT_FALSE(oOther.IsVisible());
}

TEST(qCDecalGo, PickingBoxIsTheSameSmallBoxForEverySize)
{
    // Sizes far below and above the box itself show that it does not scale. The decal is not
    // registered, so its translation comes from the matrix that SetInitialPos refreshed.
    for (float fSize : {0.1f, 1.0f, 25.0f})
    {
        qCDecalGo o;
        o.m_fSize = fSize;
        o.SetInitialPos(qCVec3(4.0f, 5.0f, 6.0f));
        qCOBox3 oBox;
        o.GetWorldOBox(oBox);
        EXPECT_EQ(oBox.m_b3Box.m_v3Min, qCVec3(-0.15f, -0.15f, 0.0f));
        EXPECT_EQ(oBox.m_b3Box.m_v3Max, qCVec3(0.15f, 0.15f, 0.3f));
        EXPECT_EQ(oBox.m_m4Transform.GetTranslation(), qCVec3(4.0f, 5.0f, 6.0f));
    }
}

TEST(qCDecalGo, ShortNameAppendsTheTextureFileName)
{
    qCDecalGo o;
    o.SetGoName("Mark"_qs);
    qCTString<char> sPlain;
    // Taken before the texture is set, so it gives the base's own part of the name and the test
    // need not know what that is.
    o.BuildShortName(sPlain);
    o.m_rrTexture.Set("Textures"_qs, "Marks/Arrow.png"_qs);
    qCTString<char> sNamed;
    o.BuildShortName(sNamed);
    EXPECT_EQ(std::string(sNamed.m_sz), std::string(sPlain.m_sz) + "Arrow.png");
}

// ------------------------------------------------------------ in a scene

using qCDecalObjectTest = qCDecalSceneTest;

// The baked block for each kind of save, read back from cooked data.
TEST_F(qCDecalObjectTest, CookedSaveWritesTheMeshOnlyWhenBakingApplies)
{
    // Each row is one situation at save time. A registered decal stores its live mesh and an
    // unregistered one computes it during the save; the last three rows should store the flag
    // alone.
    struct
    {
        char const* m_szCase;
        bool m_bCooked;
        bool m_bBake;
        bool m_bRunTimeBuild;
        bool m_bRegistered;
        unsigned int m_uBakedTriangles;   // ~0u: nothing baked
    } const aCases[] = {
        {"unregistered, computed at save", true, true, false, false, 2},
        {"registered, the live mesh", true, true, false, true, 2},
        {"registered run-time build, the live mesh", true, true, true, true, 2},
        {"unregistered run-time build", true, true, true, false, ~0u},
        {"bake off", true, false, false, false, ~0u},
        {"not cooked", false, true, false, false, ~0u},
    };
    qCStaticMeshGO* const pFloor = AddReceiver("Floor.qgeo");
    ASSERT_NE(pFloor, nullptr);
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szCase);
        // With the default downward axis and a depth of 1, the decal's box runs from y = 0.5 down
        // to y = -0.5.
        qCDecalGo* const p = AddDecal(qCVec3(0.0f, 0.5f, 0.0f));
        p->m_bBake = c.m_bBake;
        p->m_bRunTimeBuild = c.m_bRunTimeBuild;
        if (c.m_bRegistered)
        {
            Register();
            // Checked before saving, for without live triangles in the receiver and the decal the
            // registered rows would end up storing an empty mesh.
            ASSERT_EQ(ReceiverTriangles(*pFloor), 2u);
            ASSERT_EQ(DecalTriangles(*p), 2u);
        }
        // The same decal is saved twice. On the live path the first save has already welded the
        // mesh, so the second also shows that welding it again changes nothing.
        for (bool bBinary : {false, true})
        {
            qSDecalSave oSave;
            oSave.m_bBinary = bBinary;
            oSave.m_bCooked = c.m_bCooked;
            std::string const sFile = _qSaveDecal(*p, oSave);
            qCDecalGo oBack;
            ASSERT_TRUE(_qLoadDecal(sFile, oBack, bBinary));
            // ~0u means that no mesh is expected, so the decal must be marked as baked exactly in
            // the rows with a real triangle count.
            EXPECT_EQ(oBack.IsBaked(), c.m_uBakedTriangles != ~0u) << bBinary;
            if (c.m_uBakedTriangles != ~0u)
            {
                qSTriangleMesh const& r = oBack.GetBakedMesh();
                EXPECT_EQ(r.GetNbTriangles(), c.m_uBakedTriangles);
                // Two triangles have six corners; their shared edge makes two pairs coincide, and
                // welding leaves four vertices.
                EXPECT_EQ(r.GetNbVertices(), 4u);   // the quad, welded
                EXPECT_EQ(r.m_vpVertexLayers.GetLength(), 0u);
            }
        }
        // Each row cleans up after itself so that the next starts with the floor alone. The decal
        // leaves the scene and then the level before it is destroyed, so neither still refers to
        // it.
        if (c.m_bRegistered)
            Unregister();
        m_oLevel.RemoveGameObject(*p);
        qISerializer::_DestroyObject(p);
    }
}

// A mesh stored in data that is not cooked is read past and dropped: the
// rows after it still read right.
TEST_F(qCDecalObjectTest, AMeshInDataThatIsNotCookedIsReadPastAndDropped)
{
    AddReceiver("Floor.qgeo");
    qCDecalGo* const p = AddDecal(qCVec3(0.0f, 0.5f, 0.0f));
    // This value and the shadow flag are stored behind the baked block and differ from their
    // defaults, so they come back right just when the mesh ahead of them was read to its end.
    p->m_v2TexRectCenter = qCVec2(0.25f, 0.75f);
    p->m_bCastsShadow = true;
    qSDecalSave oSave;
    oSave.m_bCooked = true;
    std::string const sCooked = _qSaveDecal(*p, oSave);
    // Only the cooked mark changes and the mesh stays in the text, a combination that the saver
    // does not write by itself.
    std::string const sPlain = Replace(sCooked, "//FLAG:Cooked=1", "//FLAG:Cooked=0");
    // Fails when the mark was not found, since the test would otherwise go on with an unchanged
    // cooked file.
    ASSERT_NE(sPlain, sCooked);
    qCDecalGo oBack;
    ASSERT_TRUE(_qLoadDecal(sPlain, oBack, false)) << sPlain;
    EXPECT_FALSE(oBack.IsBaked());
    // Not covered by IsBaked: the mesh is read into the member itself and has to be emptied again
    // afterwards.
    EXPECT_EQ(oBack.GetBakedMesh().GetNbTriangles(), 0u);
    EXPECT_EQ(oBack.m_v2TexRectCenter, qCVec2(0.25f, 0.75f));
    EXPECT_TRUE(oBack.m_bCastsShadow);
    // The same file as cooked keeps it.
    qCDecalGo oCooked;
    ASSERT_TRUE(_qLoadDecal(sCooked, oCooked, false));
    EXPECT_TRUE(oCooked.IsBaked());
    EXPECT_EQ(oCooked.GetBakedMesh().GetNbTriangles(), 2u);
}

TEST_F(qCDecalObjectTest, BakedMeshWithAnIndexPastItsVerticesIsRefused)
{
    AddReceiver("Floor.qgeo");
    qCDecalGo* const p = AddDecal(qCVec3(0.0f, 0.5f, 0.0f));
    qSDecalSave oSave;
    oSave.m_bCooked = true;
    oSave.m_bBinary = true;
    std::string sFile = _qSaveDecal(*p, oSave);
    qCDecalGo oBack;
    // The untouched file must load first, with four vertices. Valid indices are then 0 to 3, and
    // the refusal below can be put down to the one changed word.
    ASSERT_TRUE(_qLoadDecal(sFile, oBack, true));
    ASSERT_EQ(oBack.GetBakedMesh().GetNbVertices(), 4u);
    // The quad's triangles (0, 1, 2) and (2, 3, 0) as stored words; the second made (2, 9, 0).
    std::string const sTriangles = Word(0) + Word(1) + Word(2) + Word(2) + Word(3) + Word(0);
    size_t const uAt = sFile.find(sTriangles);
    ASSERT_NE(uAt, std::string::npos);
    // Offset 16 skips four words of 4 bytes, the values 0, 1, 2 and 2, and lands on the 3.
    SetWord(sFile, uAt + 16, 9);
    qCDecalGo oBad;
    EXPECT_FALSE(_qLoadDecal(sFile, oBad, true));
}

TEST_F(qCDecalObjectTest, RegistrationMakesTheMaterialNodeAndOverride)
{
    qCStaticMeshGO* const pFloor = AddReceiver("Floor.qgeo");
    // Two decals share one registration, one left at its defaults and one with texture, pass name
    // and flags set, so settings passing from one to the other would show.
    qCDecalGo* const pPlain = AddDecal(qCVec3(0.0f, 0.5f, 0.0f));
    qCDecalGo* const pTextured = AddDecal(qCVec3(1.0f, 0.5f, 0.0f));
    pTextured->m_rrTexture.Set("Textures"_qs, "Mark.png"_qs);
    pTextured->m_sRenderPassName = "NoSuchPass"_qs;
    pTextured->m_bCastsShadow = true;
    pTextured->m_bSelfIllum = true;
    Register();
    ASSERT_EQ(ReceiverTriangles(*pFloor), 2u);

    // Untextured: the generated material, blended, vertex colours only.
    qCMaterial const* const pMaterial = pPlain->GetMaterial();
    ASSERT_NE(pMaterial, nullptr);
    EXPECT_EQ(pMaterial->m_uAlphaMode, unsigned(qCMaterial::AlphaMode::Blend));
    EXPECT_NE(std::string(pMaterial->m_oShaderRef.m_sStreamId.m_sz).find("u_DiffuseVxColor"), std::string::npos);
    EXPECT_EQ(pMaterial->m_oParams.GetParamCount(), 0u);
    EXPECT_EQ(pPlain->GetTexture(), nullptr);
    ASSERT_NE(pPlain->GetNode(), nullptr);
    EXPECT_EQ(pPlain->GetNode()->GetParent(), &m_oScene.GrabSceneGraph().GrabRootNode());
    EXPECT_FALSE(pPlain->GetNode()->HasFlag(qI3dGraphNode::FlagCastsShadow));
    EXPECT_TRUE(pPlain->GetNode()->HasFlag(qI3dGraphNode::FlagReceivesShadow));
    EXPECT_FALSE(pPlain->GetNode()->HasFlag(qI3dGraphNode::FlagSelfIlluminated));
    // Slot 0 stays empty because neither reason to fill it applies: there is no pass name and no
    // texture.
    EXPECT_EQ(pPlain->GetGraphic3dObject()->GetOverrides().m_apOverrides[0], nullptr);

    // Textured: requested with the default bits and the decal's own, bound
    // in the material and in the override; an unknown pass changes nothing.
    qCTexture const* const pTexture = pTextured->GetTexture();
    ASSERT_NE(pTexture, nullptr);
    // The literal repeats c_uTextureRequestBits, so a change to that constant is noticed here.
    EXPECT_EQ(pTexture->m_oRequest.m_uWord, g_oTextureLibrary.GetDefaultRscRequest().m_uWord | 0x80u);
    // The lookup adds a missing parameter, so a non-null result proves little; the comparison of
    // its texture below is the real check. The cast is needed because the call may change the set.
    qCTextureShaderParam const* const pParam =
        const_cast<qCMaterial*>(pTextured->GetMaterial())->m_oParams.FindOrAddParamTexture(qCGfxId("u_diffuse"));
    ASSERT_NE(pParam, nullptr);
    EXPECT_EQ(pParam->m_tValue.Get(), pTexture);
    // The name is not found, so the pass stays null and m_pSecond is not written. The override is
    // still in slot 0, put there by the texture.
    EXPECT_EQ(pTextured->GetRenderPass(), nullptr);
    EXPECT_EQ(pTextured->GetMaterialOverride().m_pSecond, nullptr);
    EXPECT_EQ(pTextured->GetGraphic3dObject()->GetOverrides().m_apOverrides[0], &pTextured->GetMaterialOverride());
    EXPECT_EQ(pTextured->GetMaterialOverride().m_oPxParams.GetParamCount(), 1u);
    EXPECT_TRUE(pTextured->GetNode()->HasFlag(qI3dGraphNode::FlagCastsShadow));
    EXPECT_TRUE(pTextured->GetNode()->HasFlag(qI3dGraphNode::FlagSelfIlluminated));

    // Unregistration frees the node and the geometry; the material stays.
    Unregister();
    EXPECT_EQ(pPlain->GetNode(), nullptr);
    EXPECT_EQ(pPlain->GetGraphic3dObject(), nullptr);
    EXPECT_EQ(pPlain->GetGeometry(), nullptr);
    EXPECT_NE(pPlain->GetMaterial(), nullptr);
}

TEST_F(qCDecalObjectTest, GameCheckReportsAMissingTextureBeforeStartOnly)
{
    // The last two rows each take one of the early exits in GameCheck: a stage other than
    // PreStart, and a decal without a texture.
    struct
    {
        char const* m_szTexture;
        qSGameCheck::EType m_eCheck;
        bool m_bReported;
    } const aCases[] = {
        {"Missing.png", qSGameCheck::PreStart, true},
        {"Missing.png", qSGameCheck::PostStart, false},
        {"", qSGameCheck::PreStart, false},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.m_szTexture << " " << c.m_eCheck);
        qCDecalGo o;
        if (*c.m_szTexture)
            o.m_rrTexture.Set("Textures"_qs, qCTStr<char>(c.m_szTexture));
        qCGameReport oReport;
        o.GameCheck(c.m_eCheck, oReport);
        ASSERT_EQ(oReport.GetEntryCount(), c.m_bReported ? 1u : 0u);
        if (!c.m_bReported)
            continue;
        qCGameReportEntry const& r = oReport.GetEntry(0);
        EXPECT_EQ(r.m_eLevel, qSGameReportLevel::Warn);
        EXPECT_STREQ(r.m_sMessage.m_sz, "Texture Missing.png not found");
        // The cast gives the address of the qIGameAtom part, which is what GameCheck passes on and
        // need not equal the address of the whole decal.
        EXPECT_EQ(r.m_pAtom, static_cast<qIGameAtom const*>(&o));
    }
}
