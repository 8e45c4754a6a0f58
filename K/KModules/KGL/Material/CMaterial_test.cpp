// Materials: texture-coordinate animation (sprite sheets, scrolling with its
// wrap, rotation), the file form by effect type with the scene-library
// material it takes from its geometry, the transform settings and the
// names of blend modes and functions.
#include "K/KModules/KGL/Material/CMaterial.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "K/KCore/IKTime.h"
#include "K/KCore/KTestFile.h"
#include "K/KCore/KTestLoading.h"
#include "K/KModules/KGL/KTestGeometry.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "SceneLib/plugin/matfx/LpMatFX.h"
#include "SceneLib/src/LwFrame.h"
#include "SceneLib/src/LwTexture.h"
#include "SceneLib/world/LpMaterial.h"

namespace
{
// A clock whose totals and deltas are fixed by the test, so each expected matrix can be worked out
// by hand. It starts in the running state because TransformUVUpdate does nothing otherwise, and a
// test stops it by writing m_i32State directly.
class CMaterialTestTime : public IKTime
{
public:
    CMaterialTestTime(float a_fTotal, float a_fDelta)
    {
        m_i32State = eRunning;
        m_afTotals[eGame] = a_fTotal;
        m_afDeltas[eGame] = a_fDelta;
    }
    double KGetExactTime() const override { return 0.0; }
    int Initialize() override { return 1; }
    void Destroy() override {}
};

// A type-5 material animating pass 0 with its own matrix.
struct SMaterialPass
{
    // Builds the flags word by hand: type 5 at bit 3, the per-frame bit 8, the kind at bits 9 and
    // 10, animate-U at 11 and animate-V at 12. A sprite sheet animating U gives 0x28 + 0x100 +
    // 0x400 + 0x800 = 0xD28.
    SMaterialPass(uint32_t a_u32Kind, bool a_bU, bool a_bV)
    {
        material.m_ui32Flags = (5u << 3) | CMaterial::eFlagPerFrameUpdate | a_u32Kind << 9 | uint32_t(a_bU) << 11 |
                               uint32_t(a_bV) << 12;
        material.m_apTransformMatrices[0] = &matrix;
    }
    // The matrix is a member here, not one the material allocated. Members go in reverse order, so
    // it is gone before the material's destructor runs, and the pointer has to be dropped first.
    ~SMaterialPass() { material.m_apTransformMatrices[0] = nullptr; }
    CMaterial material;
    CMatrix34 matrix;
};
}  // namespace

TEST(CMaterialTest, SpriteSheetsAndScrollingWrapIntoMinusOneToOne)
{
    kgl::CGraphicWorld w;  // the library's matrix operations
    // One row serves both loops. The sheet rows leave m_fStartU unused, since a sheet's position
    // follows from the total time; the scroll rows leave columns, rows and total at 0, since
    // scrolling builds on the position already in the matrix.
    struct Case
    {
        uint16_t m_u16Columns, m_u16Rows;
        float m_fTotal, m_fDelta, m_fSpeedU, m_fStartU;
        bool m_bAnimateU;
        float m_fU, m_fV;
    };
    // Sprite sheets: 4 x 2 over 2 s at 1.3 s is frame 5 (column 1, row 1).
    const Case sheets[] = {
        {4, 2, 1.3f, 0.0f, 0.0f, 0.0f, false, 0.25f, 0.5f},
        {4, 2, 3.3f, 0.0f, 0.0f, 0.0f, false, 0.25f, 0.5f},   // the next period
        {4, 2, 0.0f, 0.0f, 0.0f, 0.0f, false, 0.0f, 0.0f},
        {4, 2, 1.3f, 0.5f, 2.0f, 0.0f, true, 0.25f, 0.5f},    // drift 1.0: 1.25 wraps to 0.25
    };
    // The frame comes from the total time: 1.3 s of a 2 s period over 8 frames is 5.2, so frame 5.
    // Its column 1 of 4 gives U = 0.25 and its row 1 of 2 gives V = 0.5. At 3.3 s one whole period
    // drops out and the same frame returns.
    for (Case const& c : sheets)
    {
        SMaterialPass p(CMaterial::eKindSpriteSheet, c.m_bAnimateU, false);
        // In field order: speeds, columns, rows, a period of 2 s, a scale of 0.5 and no drift yet.
        // The scale is what right.x and up.y must show. In the last case the drift grows by 2.0 x
        // 0.5 s = 1.0 and is added to the frame's 0.25 before wrapping.
        p.material.m_Fx.m_aTransform[0] = {c.m_fSpeedU, 0.0f, c.m_u16Columns, c.m_u16Rows, 2.0f, 0.5f, 0.0f, 0.0f};
        CMaterialTestTime time(c.m_fTotal, c.m_fDelta);
        p.material.TransformUVUpdate(&time);
        EXPECT_FLOAT_EQ(p.matrix.pos.x, c.m_fU) << c.m_fTotal;
        EXPECT_FLOAT_EQ(p.matrix.pos.y, c.m_fV) << c.m_fTotal;
        EXPECT_EQ(p.matrix.right.x, 0.5f);
        EXPECT_EQ(p.matrix.up.y, 0.5f);
        EXPECT_EQ(p.matrix.at.z, 0.0f);
        EXPECT_EQ(p.matrix.flags, 2u);
    }
    // Tries 0 columns with 2 rows, then 3 columns with 0 rows, so each zero is met alone. A frame
    // size cannot be derived from either.
    for (uint16_t u16Columns : {0, 3})
    {
        SMaterialPass p(CMaterial::eKindSpriteSheet, false, false);
        p.material.m_Fx.m_aTransform[0] = {0.0f, 0.0f, u16Columns, uint16_t(u16Columns ? 0 : 2), 2.0f, 1.0f, 0, 0};
        // 9.0 lies outside the range the wrap produces, so a write to the position could not go
        // unnoticed.
        p.matrix.pos.x = 9.0f;
        CMaterialTestTime time(1.3f, 0.1f);
        p.material.TransformUVUpdate(&time);
        EXPECT_EQ(p.matrix.pos.x, 9.0f) << "0 columns or rows leave the matrix";
    }
    // Scrolling: U from 1.0 by 0.25 is 1.25, brought to 0.25; -1.0 by -0.5 to -0.5.
    for (Case c : {Case{0, 0, 0.0f, 1.0f, 0.25f, 1.0f, true, 0.25f, 0.0f},
                   Case{0, 0, 0.0f, 1.0f, -0.5f, -1.0f, true, -0.5f, 0.0f},
                   Case{0, 0, 0.0f, 1.0f, 0.5f, 0.5f, false, 0.5f, 0.0f},
                   Case{0, 0, 0.0f, 1.0f, 1e30f, 0.0f, true, 0.0f, 0.0f},
                   // No number, from an overflowed speed or already in the matrix, starts again from 0.
                   Case{0, 0, 0.0f, 1.0f, std::numeric_limits<float>::infinity(), 0.5f, true, 0.0f, 0.0f},
                   Case{0, 0, 0.0f, 1.0f, 0.25f, std::numeric_limits<float>::quiet_NaN(), true, 0.0f, 0.0f}})
    {
        // With a delta of 1 s the speed is itself the step. The row with animate-U off must keep
        // its 0.5 although its speed is 0.5 too. A float of 1e30 has no fractional part, so
        // wrapping leaves 0.
        SMaterialPass p(CMaterial::eKindScroll, c.m_bAnimateU, false);
        p.material.m_Fx.m_aTransform[0].m_fSpeedU = c.m_fSpeedU;
        p.matrix.pos.x = c.m_fStartU;
        // The identity bit 0x20000 is set beforehand so that the update has to clear it. A matrix
        // still marked as the identity could have its new position ignored by the library's matrix
        // operations.
        p.matrix.flags = 0x20003;
        CMaterialTestTime time(0.0f, c.m_fDelta);
        p.material.TransformUVUpdate(&time);
        EXPECT_FLOAT_EQ(p.matrix.pos.x, c.m_fU) << c.m_fStartU << " + " << c.m_fSpeedU;
        EXPECT_EQ(p.matrix.flags & 0x20000, 0u) << "no longer the identity";
    }
    // Rotation about X by speed U x dt degrees, then Y.
    SMaterialPass p(CMaterial::eKindRotate, true, false);
    // Starting from the identity makes the result the rotation alone. 90 degrees a second for 1 s
    // about X turns up from (0, 1, 0) to (0, 0, 1) and leaves right where it was; the tolerance
    // covers the rounding of sine and cosine.
    LwMatrixSetIdentity(&p.matrix);
    p.material.m_Fx.m_aTransform[0].m_fSpeedU = 90.0f;
    CMaterialTestTime time(0.0f, 1.0f);
    p.material.TransformUVUpdate(&time);
    EXPECT_NEAR(p.matrix.up.z, 1.0f, 1e-5);
    EXPECT_NEAR(p.matrix.right.x, 1.0f, 1e-5);
    // Nothing while the time does not run.
    time.m_i32State = IKTime::eStopped;
    p.material.TransformUVUpdate(&time);
    // Another quarter turn on top of the first would have brought up.z to about 0, so an unchanged
    // 1 shows that the stopped clock held the animation.
    EXPECT_NEAR(p.matrix.up.z, 1.0f, 1e-5);
}

// Writes a level of two geometries and six materials, imports it, and checks what each effect type
// read and which references it took. Unloading must then give everything back. The objects
// declared here only identify the instances to the writer; the loaded ones are fetched through
// GetInstance.
TEST(CMaterialTest, ALevelsMaterialsByEffectType)
{
    kwn::CLoadingWorld lw;
    kgl::CSceneHost host;
    // A texture the type-8 material names, found in the current dictionary.
    LwTexDictionary* pDictionary = LwTexDictionaryCreate();
    LwTexture* pEnvironment = LwTextureCreate(nullptr);
    LwTextureSetName(pEnvironment, "envmap");
    LwTexDictionaryAddTexture(pDictionary, pEnvironment);
    LwTexDictionarySetCurrent(pDictionary);

    CGeometry geometry, bare;
    kgl::SGeometryData withAtomic, without;
    withAtomic.m_sName = "g";
    // A geometry without an atomic has no scene-library material to offer, which is how material 5
    // ends up with a null m_pLpMaterial.
    without.m_u32Flags = CGeometry::eFlagNoAtomic;
    kwn::SLevelClass geometries(10, 2), materials(12, 175);
    geometries.m_Level = {{&geometry, [withAtomic](IKFile* f) { return kgl::WriteTestGeometry(f, withAtomic); }},
                          {&bare, [without](IKFile* f) { return kgl::WriteTestGeometry(f, without); }}};
    uint32_t const c_u32Update = CMaterial::eFlagPerFrameUpdate;
    struct Case
    {
        uint32_t m_u32Flags;
        bool m_bBare;
    };
    // Each word combines the effect type at bit 3 with the per-frame bit and the pass kinds. Row 3
    // is 0x30 + 0x100 + 0x200 + 0x4000 = 0x4330: type 6, pass 0 rotating (kind 1 at bit 9) and
    // pass 1 a sprite sheet (kind 2 at bit 13). The order of the rows is the instance index used
    // below.
    Case const cases[] = {
        {0x3, false},                                              // 0: none
        {5u << 3 | c_u32Update | 2u << 9, false},                  // 1: one pass, sprite sheet
        {5u << 3 | CMaterial::eFlagForeignMatrices, false},        // 2: matrices not its own
        {6u << 3 | c_u32Update | 1u << 9 | 2u << 13, false},       // 3: two passes, pass 1 read first
        {7u << 3, false},                                          // 4: refraction
        {8u << 3, true},                                           // 5: with its environment texture, no atomic
    };
    CMaterial source[6];
    for (int i = 0; i < 6; ++i)
    {
        kgl::SMaterialData data;
        data.m_pGeometry = cases[i].m_bBare ? &bare : &geometry;
        data.m_u32Flags = cases[i].m_u32Flags;
        data.m_sTexture = "envmap";
        // The lambda takes data by value because it runs when the level is written, after this
        // iteration's data has gone out of scope.
        materials.m_Level.push_back({&source[i], [data](IKFile* f) { return kgl::WriteTestMaterial(f, data); }});
    }
    kwn::CLevelWriter writer({geometries, materials});
    lw.Put("LVL002\\LVL02.KWN", writer.Level());
    // Counted after the test's own texture and dictionary exist but before the import, so the
    // comparison after unloading covers just what the level allocated.
    size_t uLive = LwTestMemory::s_Live.size();
    ASSERT_EQ(lw.m_Loading.ImportKLevel(2), 1);
    CMaterial* m[6];
    for (unsigned i = 0; i < 6; ++i)
    {
        m[i] = dynamic_cast<CMaterial*>(lw.m_Loading.GetInstance(12, 175, i));
        ASSERT_NE(m[i], nullptr);
    }
    auto* pGeometry = dynamic_cast<CGeometry*>(lw.m_Loading.GetInstance(10, 2, 0));
    LpMaterial* pLp = CMaterial::FindLpMaterial(pGeometry);
    ASSERT_NE(pLp, nullptr);
    EXPECT_EQ(m[0]->m_pLpMaterial, pLp);
    // Materials 0 to 4 name the geometry with an atomic and each holds one reference to its
    // material. Material 5 names the bare one and adds none.
    EXPECT_EQ(pLp->referenceCount, 1 + 5) << "the geometry's and one per material";
    EXPECT_EQ(m[1]->GetFirstPassTransformMatrix() != nullptr, true);
    // Type 5 animates a single pass, so no second matrix is made for it.
    EXPECT_EQ(m[1]->GetSecondPassTransformMatrix(), nullptr);
    EXPECT_EQ(m[1]->m_Fx.m_aTransform[0].m_u16Columns, 4);
    EXPECT_EQ(m[1]->m_Fx.m_aTransform[0].m_fPeriod, 2.0f);
    EXPECT_EQ(m[2]->GetFirstPassTransformMatrix(), nullptr) << "flag bit 2: no matrix made";
    EXPECT_NE(m[3]->GetSecondPassTransformMatrix(), nullptr);
    // Pass 1's sheet (20 bytes) is read first, then pass 0's speeds.
    EXPECT_EQ(m[3]->m_Fx.m_aTransform[1].m_fSpeedU, 1.0f);
    EXPECT_EQ(m[3]->m_Fx.m_aTransform[1].m_fSpeedV, 2.0f);
    EXPECT_EQ(m[3]->m_Fx.m_aTransform[0].m_fSpeedU, 0.5f);
    EXPECT_EQ(m[3]->m_Fx.m_aTransform[0].m_fSpeedV, -0.25f);
    EXPECT_EQ(m[4]->GetRefractionCoefficient(), 0.5f);
    EXPECT_EQ(m[5]->GetSphericalEnvironmentMapShininess(), 0.25f);
    EXPECT_EQ(m[5]->GetSphericalEnvironmentMapTexture(), pEnvironment);
    // One reference from the texture's creation and one held by material 5. The other materials
    // were given the same texture name in their data but take no reference to it.
    EXPECT_EQ(pEnvironment->referenceCount, 2);
    // No scene-library material: the accessors do nothing, Render draws nothing.
    EXPECT_EQ(m[5]->m_pLpMaterial, nullptr);
    m[5]->SetAmbientCoef(3.0f);
    EXPECT_EQ(m[5]->GetAmbientCoef(), 0.0f);
    EXPECT_EQ(m[5]->GetBaseTexture(), nullptr);
    // The coefficient lives in the scene-library material, not in CMaterial, so this write changes
    // the surface for each of the five materials sharing pLp.
    m[0]->SetDiffuseCoef(0.75f);
    EXPECT_EQ(pLp->surfaceProperties.diffuse, 0.75f);
    CGeometry user;
    user.m_pMaterial = m[5];
    // There is nothing to compare here: the check is that Render returns for a material without a
    // scene-library material.
    user.Render(nullptr);

    lw.m_Loading.UnloadKLevel();
    EXPECT_EQ(pEnvironment->referenceCount, 1);
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive) << "matrices and materials released";
    // The dictionary stops being the current one before it is destroyed, so no later lookup by
    // name can reach a freed dictionary.
    LwTexDictionarySetCurrent(nullptr);
    LwTexDictionaryDestroy(pDictionary);
}

TEST(CMaterialTest, TransformSettingsTouchOnlyTheirPassAndNamesAreExact)
{
    CMaterial material;
    // With all bits set, a change outside the pass's own four bits shows as clearly as a bit that
    // should have been cleared. The records likewise get a different value in each field.
    material.m_ui32Flags = 0xFFFFFFFFu;
    material.m_Fx.m_aTransform[0] = {5.0f, 6.0f, 7, 8, 9.0f, 10.0f, 11.0f, 12.0f};
    material.m_Fx.m_aTransform[1] = material.m_Fx.m_aTransform[0];
    CMaterial::STransformRecord const first = material.m_Fx.m_aTransform[0];
    material.SetAutoTransformType(1, CMaterial::eKindSpriteSheet);
    // Pass 1 owns bits 13 to 16, the mask 0x1E000. Kind 2 replaces the four of them, animate bits
    // included, so the word becomes 0xFFFE5FFF.
    EXPECT_EQ(material.m_ui32Flags, (0xFFFFFFFFu & ~(0xFu << 13)) | (2u << 13));
    // A bytewise comparison is valid because the record has no padding: six floats and two 16-bit
    // counts fill its 28 bytes.
    EXPECT_EQ(std::memcmp(&material.m_Fx.m_aTransform[0], &first, sizeof first), 0);
    CMaterial::STransformRecord const& r = material.m_Fx.m_aTransform[1];
    EXPECT_EQ(r.m_fSpeedU, 0.0f);
    // A new sprite sheet starts as one cell, one second long and unscaled. With 0 columns or rows
    // the update would leave the matrix alone, so the reset uses 1 instead.
    EXPECT_EQ(r.m_u16Columns, 1);
    EXPECT_EQ(r.m_u16Rows, 1);
    EXPECT_EQ(r.m_fPeriod, 1.0f);
    EXPECT_EQ(r.m_fScale, 1.0f);
    EXPECT_EQ(r.m_fDriftV, 0.0f);
    material.SetAutoTransformType(0, CMaterial::eKindRotate);
    EXPECT_EQ((material.m_ui32Flags >> 9) & 0xF, 1u) << "kind 1, animate bits cleared";
    EXPECT_EQ(material.m_Fx.m_aTransform[0].m_fSpeedV, 0.0f);
    // Choosing rotation resets the speeds but keeps the sheet fields, so the 7 columns set at the
    // start survive.
    EXPECT_EQ(material.m_Fx.m_aTransform[0].m_u16Columns, 7);
    material.SetAutoTransformType(0, CMaterial::eKindNone);
    EXPECT_EQ((material.m_ui32Flags >> 9) & 0xF, 3u);

    // Written as plain numbers so that a change to the enumeration cannot hide a change to the
    // tables. Opaque is (one, zero), alpha (source alpha, 1 - source alpha), additive (source
    // alpha, one). Subtractive is (zero, 1 - source colour), which darkens the destination by the
    // source.
    int const aiSrc[4] = {2, 5, 5, 1}, aiDst[4] = {1, 6, 2, 4};
    char const* const apModes[4] = {"Opaque", "Alpha Blending", "Additive Blending", "Substractive Blending (non PS2)"};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(CMaterial::m_saeSrcBlendFunction[i], aiSrc[i]);
        EXPECT_EQ(CMaterial::m_saeDstBlendFunction[i], aiDst[i]);
        EXPECT_STREQ(CMaterial::GetBlendModeName(i), apModes[i]);
    }
    // The modes run from 0 to 3 and the functions from 1 to 11. The value just outside each end
    // must give the fallback name rather than index past the table.
    EXPECT_STREQ(CMaterial::GetBlendModeName(4), "Indisponible");
    EXPECT_STREQ(CMaterial::GetBlendModeName(-1), "Indisponible");
    EXPECT_STREQ(CMaterial::GetBlendFonctionName(1), "Zero");
    EXPECT_STREQ(CMaterial::GetBlendFonctionName(11), "Alpha (Min (Source, Destination))");
    EXPECT_STREQ(CMaterial::GetBlendFonctionName(0), "Indisponible");
    EXPECT_STREQ(CMaterial::GetBlendFonctionName(12), "Indisponible");
    EXPECT_TRUE(CMaterial::DoesMaterialFxNeedsNormals(7));
    EXPECT_FALSE(CMaterial::DoesMaterialFxNeedsNormals(5));
    // The effect bits were never touched and still read 15, which is no effect type. Clearing the
    // word gives the material type 0 before it is destroyed.
    material.m_ui32Flags = 0;
}

namespace
{
// A material of an effect type over a scene-library material carrying the
// given effect combination (none for combination -1).
struct SMaterialFx
{
    // The type in the flags and the effect in the scene-library material are set independently, so
    // a test can also build a material whose type promises an effect that is not there. The
    // reference from LpMaterialCreate passes to the material.
    SMaterialFx(uint32_t a_u32Type, LwInt32 a_iEffects)
    {
        material.m_ui32Flags = a_u32Type << CMaterial::eFlagFxShift;
        material.m_pLpMaterial = LpMaterialCreate();
        if (a_iEffects >= 0)
        {
            LpMatFXMaterialSetEffects(material.m_pLpMaterial, a_iEffects);
        }
    }
    // Destroying here releases the effect's holdings and the scene-library material at the end of
    // each block, which is why the reference counts are checked just after the closing brace.
    ~SMaterialFx() { material.Destroy(); }
    CMaterial material;
};

// The caller owns the single reference from the creation and gives it back with LwTextureDestroy.
// A count above 1 therefore means that a material or its effect holds the texture.
CTexture* MaterialTestTexture(char const* a_szName)
{
    LwTexture* pTexture = LwTextureCreate(nullptr);
    LwTextureSetName(pTexture, a_szName);
    return CTexture::Of(pTexture);
}
}  // namespace

// Takes the effect types in turn over the same two textures and one frame. Each block ends by
// destroying its material, so the counts must be back at 1 before the next block starts.
TEST(CMaterialTest, EffectAccessorsReachTheSceneLibraryEffectOrTheRefractionBlockByType)
{
    kgl::CGraphicWorld w;  // the material-effects plug-in attached
    size_t const uLive = LwTestMemory::s_Live.size();
    CTexture* pA = MaterialTestTexture("a");
    CTexture* pB = MaterialTestTexture("b");
    LwFrame* pFrame = LwFrameCreate();
    {
        // Environment map (type 2): everything in the scene-library effect.
        SMaterialFx fx(CMaterial::eFxEnvMap, MatFXComboEnvMap);
        CMaterial& m = fx.material;
        m.SetupSphericalEnvironmentMap(pA, pFrame, true, 0.7f);
        LpMaterial* pLp = m.m_pLpMaterial;
        EXPECT_EQ(LpMatFXMaterialGetEnvMapTexture(pLp), pA);
        EXPECT_EQ(LpMatFXMaterialGetEnvMapFrame(pLp), pFrame);
        EXPECT_EQ(LpMatFXMaterialGetEnvMapFrameBufferAlpha(pLp), 1);
        EXPECT_FLOAT_EQ(LpMatFXMaterialGetEnvMapCoefficient(pLp), 0.7f);
        // The refraction block shares its bytes with the transform records and is not used by type
        // 2. A pointer stored here would be a second reference beside the effect's own.
        EXPECT_EQ(m.m_Fx.m_Refraction.m_pEnvironmentTexture, nullptr);
        EXPECT_EQ(m.GetSecondPassTexture(), pA);
        EXPECT_EQ(m.GetSphericalEnvironmentMapViewFrame(), pFrame);
        EXPECT_TRUE(m.GetSphericalEnvironmentMapUseFrameBufferAlpha());
        // The same texture again changes nothing else either.
        m.SetupSphericalEnvironmentMap(pA, nullptr, false, 0.1f);
        // The set-up compares the texture alone and returns early, so the null frame, the false
        // and the 0.1 passed with it are dropped. Changing one of those on its own takes the
        // separate setters.
        EXPECT_FLOAT_EQ(m.GetSphericalEnvironmentMapShininess(), 0.7f);
        EXPECT_EQ(m.GetSphericalEnvironmentMapViewFrame(), pFrame);
        m.SetSecondPassTexture(pB);
        EXPECT_EQ(LpMatFXMaterialGetEnvMapTexture(pLp), pB);
        m.SetSphericalEnvironmentMapShininess(0.25f);
        EXPECT_FLOAT_EQ(LpMatFXMaterialGetEnvMapCoefficient(pLp), 0.25f);
        m.SetSphericalEnvironmentMapUseFrameBufferAlpha(false);
        EXPECT_EQ(LpMatFXMaterialGetEnvMapFrameBufferAlpha(pLp), 0);
        EXPECT_EQ(m.GetBumpMapTexture(), nullptr) << "no bump map for type 2";
    }
    EXPECT_EQ(pA->referenceCount, 1);
    EXPECT_EQ(pB->referenceCount, 1) << "the effect's reference went with its material";
    {
        // Refraction and reflection (type 8): the refraction block holds one reference.
        SMaterialFx fx(CMaterial::eFxRefractionReflection, -1);
        CMaterial& m = fx.material;
        // Type 8 has room for a texture and a shininess only, so the frame and the frame-buffer
        // alpha passed here are not kept, as the two getters below confirm.
        m.SetupSphericalEnvironmentMap(pA, pFrame, true, 0.3f);
        EXPECT_EQ(m.m_Fx.m_Refraction.m_pEnvironmentTexture, pA);
        EXPECT_EQ(pA->referenceCount, 2);
        EXPECT_FLOAT_EQ(m.GetSphericalEnvironmentMapShininess(), 0.3f);
        EXPECT_EQ(m.GetSphericalEnvironmentMapViewFrame(), nullptr) << "types 2 and 3 only";
        EXPECT_FALSE(m.GetSphericalEnvironmentMapUseFrameBufferAlpha());
        // A second set-up releases the first texture rather than losing it.
        m.SetupSphericalEnvironmentMap(pB, pFrame, true, 0.4f);
        EXPECT_EQ(pA->referenceCount, 1);
        EXPECT_EQ(pB->referenceCount, 2);
        // For type 8 the second-pass texture is the environment texture, so this goes through the
        // same block: the new texture gains a reference and the old one loses its own.
        m.SetSecondPassTexture(pA);
        EXPECT_EQ(m.GetSecondPassTexture(), pA);
        EXPECT_EQ(pA->referenceCount, 2);
        EXPECT_EQ(pB->referenceCount, 1);
    }
    EXPECT_EQ(pA->referenceCount, 1);
    {
        // Bump and environment map (type 3): the setters reach the effect too,
        // so no reference is left where nothing releases it.
        SMaterialFx fx(CMaterial::eFxBumpEnvMap, MatFXComboBumpEnvMap);
        fx.material.SetSecondPassTexture(pA);
        EXPECT_EQ(LpMatFXMaterialGetEnvMapTexture(fx.material.m_pLpMaterial), pA);
        EXPECT_EQ(fx.material.m_Fx.m_Refraction.m_pEnvironmentTexture, nullptr);
        fx.material.SetSphericalEnvironmentMapShininess(0.5f);
        EXPECT_FLOAT_EQ(LpMatFXMaterialGetEnvMapCoefficient(fx.material.m_pLpMaterial), 0.5f);
    }
    EXPECT_EQ(pA->referenceCount, 1);
    {
        // Refraction (type 7) holds its texture and releases it; a transform
        // type (5) has no refraction block: its records stay as they were.
        SMaterialFx refraction(CMaterial::eFxRefraction, -1);
        refraction.material.SetSphericalEnvironmentMapTexture(pA);
        EXPECT_EQ(refraction.material.GetSphericalEnvironmentMapTexture(), pA);
        EXPECT_EQ(pA->referenceCount, 2);
        SMaterialFx transform(CMaterial::eFxUVTransform, MatFXComboUVTransform);
        // The refraction block overlaps pass 0's record: its coefficient lies on speed U, its
        // shininess on speed V, and its 8-byte pointer on the columns, rows and period. A setter
        // that ignored the type would corrupt the animation, which this copy would reveal.
        CMaterial::UFxProperties const before = transform.material.m_Fx;
        transform.material.SetupSphericalEnvironmentMap(pB, pFrame, true, 0.5f);
        transform.material.SetSphericalEnvironmentMapShininess(0.75f);
        EXPECT_EQ(std::memcmp(&before, &transform.material.m_Fx, sizeof before), 0);
        EXPECT_EQ(transform.material.GetSphericalEnvironmentMapTexture(), nullptr);
        EXPECT_EQ(pB->referenceCount, 1);
    }
    EXPECT_EQ(pA->referenceCount, 1) << "released with the refraction material";
    {
        // Bump map (type 1).
        SMaterialFx fx(CMaterial::eFxBumpMap, MatFXComboBumpMap);
        CMaterial& m = fx.material;
        m.SetupBumpMap(pA, pFrame, 0.5f);
        EXPECT_EQ(m.GetBumpMapTexture(), pA);
        EXPECT_EQ(m.GetBumpMapLightFrame(), pFrame);
        EXPECT_FLOAT_EQ(m.GetBumpMapBumpiness(), 0.5f);
        m.SetupBumpMap(pA, nullptr, 0.9f);
        EXPECT_FLOAT_EQ(m.GetBumpMapBumpiness(), 0.5f) << "same texture: nothing";
        m.SetBumpMapTexture(pB);
        EXPECT_EQ(m.GetBumpMapTexture(), pB);
        m.SetBumpMapBumpiness(0.125f);
        // A null light frame is a valid setting and must read back as null.
        m.SetBumpMapLightFrame(nullptr);
        EXPECT_FLOAT_EQ(m.GetBumpMapBumpiness(), 0.125f);
        EXPECT_EQ(m.GetBumpMapLightFrame(), nullptr);
        EXPECT_EQ(m.GetSecondPassTexture(), nullptr);
    }
    {
        // Dual pass (type 4): the dual texture and the two blend pairs.
        SMaterialFx fx(CMaterial::eFxDualPass, MatFXComboDualTexture);
        CMaterial& m = fx.material;
        m.SetSecondPassTexture(pA);
        EXPECT_EQ(LpMatFXMaterialGetDualTexture(m.m_pLpMaterial), pA);
        EXPECT_EQ(m.GetSecondPassTexture(), pA);
        struct Case
        {
            CMaterial::EBlendMode m_eSet;
            LwInt32 m_iDst;
            CMaterial::EBlendMode m_eGot;
        };
        // The source function is 5 whatever the mode, and the destination is 2 for additive and 6
        // otherwise. Setting opaque or subtractive therefore stores the alpha pair (5, 6), and the
        // getter, which works from the stored pair, answers alpha.
        for (Case c : {Case{CMaterial::eBlendAdditive, 2, CMaterial::eBlendAdditive},
                       Case{CMaterial::eBlendAlpha, 6, CMaterial::eBlendAlpha},
                       Case{CMaterial::eBlendOpaque, 6, CMaterial::eBlendAlpha},
                       Case{CMaterial::eBlendSubstractive, 6, CMaterial::eBlendAlpha}})
        {
            m.SetDualPassBlendMode(c.m_eSet);
            LwInt32 iSrc = 0, iDst = 0;
            LpMatFXMaterialGetDualBlendModes(m.m_pLpMaterial, &iSrc, &iDst);
            EXPECT_EQ(iSrc, 5) << c.m_eSet;
            EXPECT_EQ(iDst, c.m_iDst) << c.m_eSet;
            EXPECT_EQ(m.GetDualPassBlendMode(), c.m_eGot) << c.m_eSet;
        }
        // The pair (one, zero) matches neither known pair, so opaque is the getter's fallback
        // answer, not a mode the setter can store.
        LpMatFXMaterialSetDualBlendModes(m.m_pLpMaterial, 2, 1);
        EXPECT_EQ(m.GetDualPassBlendMode(), CMaterial::eBlendOpaque) << "any other pair";
        EXPECT_EQ(m.GetSphericalEnvironmentMapTexture(), nullptr);
    }
    {
        // No effect in the scene-library material, or no scene-library material:
        // the setters do nothing and the getters answer none.
        for (bool bLp : {true, false})
        {
            SMaterialFx fx(CMaterial::eFxEnvMap, -1);
            CMaterial& m = fx.material;
            if (!bLp)
            {
                // Gives up the material's only reference by hand and clears the pointer, so that
                // Destroy at the end of the iteration does not release it again.
                LpMaterialDestroy(m.m_pLpMaterial);
                m.m_pLpMaterial = nullptr;
            }
            m.SetupSphericalEnvironmentMap(pA, pFrame, true, 0.7f);
            m.SetSphericalEnvironmentMapViewFrame(pFrame);
            m.SetupBumpMap(pA, pFrame, 1.0f);
            m.SetSecondPassTexture(pB);
            m.SetDualPassBlendMode(CMaterial::eBlendAdditive);
            EXPECT_EQ(m.GetSphericalEnvironmentMapTexture(), nullptr) << bLp;
            EXPECT_EQ(m.GetSphericalEnvironmentMapViewFrame(), nullptr);
            EXPECT_EQ(m.GetBumpMapLightFrame(), nullptr);
            EXPECT_EQ(m.GetDualPassBlendMode(), CMaterial::eBlendOpaque);
            // The setters must not take a reference when there is no effect to put it in, since
            // nothing would release it later.
            EXPECT_EQ(pA->referenceCount, 1);
            EXPECT_EQ(pB->referenceCount, 1);
        }
    }
    LwTextureDestroy(pA);
    LwTextureDestroy(pB);
    LwFrameDestroy(pFrame);
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
}

// Follows the two matrix pointers through the material and the scene-library effect for both
// transform types, first with matrices the material does not own, then with its own. The effect
// must not keep a pointer to a matrix that DestroyFx has freed.
TEST(CMaterialTest, TransformMatricesAreInstalledInTheEffectAndTakenOutBeforeTheyAreFreed)
{
    kgl::CGraphicWorld w;
    size_t const uLive = LwTestMemory::s_Live.size();
    CMatrix34 first, second;
    for (uint32_t u32Type : {uint32_t(CMaterial::eFxUVTransform), uint32_t(CMaterial::eFxDualUVTransform)})
    {
        SCOPED_TRACE(u32Type);
        // The type number, 5 or 6, is passed as the effect combination as well, so the effect has
        // its texture-coordinate slot.
        SMaterialFx fx(u32Type, LwInt32(u32Type));
        CMaterial& m = fx.material;
        // first and second are on the stack. This bit keeps DestroyFx from freeing them and has to
        // be set for as long as they are installed.
        m.m_ui32Flags |= CMaterial::eFlagForeignMatrices;
        m.SetDuallPassTransformMatrices(&first, &second);
        m.SetFirstPassTransformMatrix(&second);
        bool const bDual = u32Type == CMaterial::eFxDualUVTransform;
        EXPECT_EQ(m.GetFirstPassTransformMatrix(), &second);
        // Type 5 has no second pass, so setting the first matrix clears the second. For type 6 it
        // stays, and both slots now hold the same matrix.
        EXPECT_EQ(m.GetSecondPassTransformMatrix(), bDual ? &second : nullptr) << "kept for type 6 only";
        LwMatrix *pBase = nullptr, *pDual = nullptr;
        ASSERT_NE(LpMatFXMaterialGetUVTransformMatrices(m.m_pLpMaterial, &pBase, &pDual), nullptr);
        EXPECT_EQ(pBase, &second);
        EXPECT_EQ(pDual, bDual ? &second : nullptr);
        m.SetSecondPassTransformMatrix(&first);
        LpMatFXMaterialGetUVTransformMatrices(m.m_pLpMaterial, &pBase, &pDual);
        EXPECT_EQ(pBase, &second) << "the first kept";
        EXPECT_EQ(pDual, &first);
        // Matrices of its own go out of the effect before they are freed;
        // foreign ones stay where they are.
        m.DestroyFx();
        LpMatFXMaterialGetUVTransformMatrices(m.m_pLpMaterial, &pBase, &pDual);
        EXPECT_EQ(pBase, &second);
        // From here on the material owns its matrices, while the stack ones are still installed.
        // They must be replaced, as the next line does, before DestroyFx runs again.
        m.m_ui32Flags &= ~uint32_t(CMaterial::eFlagForeignMatrices);
        // The setter takes over the new matrices without freeing the old ones. DestroyFx below
        // frees them, and the live count at the end shows that none is left.
        m.SetDuallPassTransformMatrices(CMatrix34::CreateMatrix(), bDual ? CMatrix34::CreateMatrix() : nullptr);
        LpMatFXMaterialGetUVTransformMatrices(m.m_pLpMaterial, &pBase, &pDual);
        EXPECT_EQ(pBase, m.GetFirstPassTransformMatrix());
        m.DestroyFx();
        EXPECT_EQ(m.GetFirstPassTransformMatrix(), nullptr);
        LpMatFXMaterialGetUVTransformMatrices(m.m_pLpMaterial, &pBase, &pDual);
        EXPECT_EQ(pBase, nullptr);
        EXPECT_EQ(pDual, nullptr);
    }
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
}

// Records written by hand, each field a different value, in a file without a
// loading interface (the geometry reference a raw 8-byte null): two passes,
// pass 1's sprite sheet first; and a refraction coefficient.
TEST(CMaterialTest, HandWrittenRecordsAreReadFieldByFieldInTheirOrder)
{
    std::vector<unsigned char> bytes;
    // Appends a value's bytes as they lie in memory. The argument's type decides the width, hence
    // the casts: a bare 7 would write four bytes where the file has a 16-bit count.
    auto Put = [&bytes](auto a_Value) {
        auto const* p = reinterpret_cast<unsigned char const*>(&a_Value);
        bytes.insert(bytes.end(), p, p + sizeof a_Value);
    };
    // Adds up to 0xC334: type 6, foreign matrices, per-frame update, pass 0 rotating, pass 1 a
    // sprite sheet with animate-U, which is bit 2 of its group and so bit 15 of the word.
    uint32_t const u32Flags = 6u << 3 | CMaterial::eFlagForeignMatrices | CMaterial::eFlagPerFrameUpdate |
                              CMaterial::eKindRotate << 9 | CMaterial::eKindSpriteSheet << 13 | 1u << 15;
    Put(uint64_t(0));
    Put(u32Flags);
    // A sheet takes 20 of the record's 28 bytes: two speeds, two counts, period and scale. The two
    // drift values are running state and are not in the file.
    Put(1.5f);  // pass 1: speeds, columns, rows, period, scale
    Put(-2.5f);
    Put(uint16_t(7));
    Put(uint16_t(3));
    Put(4.25f);
    Put(0.125f);
    Put(9.0f);  // pass 0: speeds
    Put(-11.0f);
    bytes.push_back(0xAB);  // the next record's
    {
        CKTestMemFile file(bytes);
        CMaterial material;
        ASSERT_EQ(material.Load(&file, eSerializationLevel), 1);
        // 8 bytes of reference, 4 of flags, 20 for pass 1 and 8 for pass 0 make 40 of the 41
        // bytes. Stopping one short of the end proves that the extra byte was left for whoever
        // reads next.
        EXPECT_EQ(file.m_uPosition, bytes.size() - 1);
        EXPECT_EQ(material.m_ui32Flags, u32Flags);
        // A null geometry is not bad data: the load succeeds and the material simply has no
        // scene-library material.
        EXPECT_EQ(material.m_pLpMaterial, nullptr);
        CMaterial::STransformRecord const& r1 = material.m_Fx.m_aTransform[1];
        EXPECT_EQ(r1.m_fSpeedU, 1.5f);
        EXPECT_EQ(r1.m_fSpeedV, -2.5f);
        EXPECT_EQ(r1.m_u16Columns, 7);
        EXPECT_EQ(r1.m_u16Rows, 3);
        EXPECT_EQ(r1.m_fPeriod, 4.25f);
        EXPECT_EQ(r1.m_fScale, 0.125f);
        EXPECT_EQ(material.m_Fx.m_aTransform[0].m_fSpeedU, 9.0f);
        EXPECT_EQ(material.m_Fx.m_aTransform[0].m_fSpeedV, -11.0f);
        EXPECT_EQ(material.m_Fx.m_aTransform[0].m_u16Columns, 0) << "a rotation reads no sheet";
        EXPECT_EQ(material.GetFirstPassTransformMatrix(), nullptr) << "flag bit 2: none made";
        material.Destroy();
    }
    bytes.clear();
    Put(uint64_t(0));
    // The per-frame bit is set on purpose for a type without transform records, to show that the
    // type decides whether a record is read.
    Put(uint32_t(7u << 3 | CMaterial::eFlagPerFrameUpdate));
    Put(0.75f);
    bytes.push_back(0xAB);
    CKTestMemFile file(bytes);
    CMaterial material;
    ASSERT_EQ(material.Load(&file, eSerializationLevel), 1);
    // The reference, the flags and the coefficient take 8 + 4 + 4 = 16 bytes. Reading a record as
    // well would run into the marker byte and past the end.
    EXPECT_EQ(file.m_uPosition, bytes.size() - 1) << "no record for a refraction, whatever bit 8 says";
    EXPECT_EQ(material.GetRefractionCoefficient(), 0.75f);
    EXPECT_EQ(material.GetSphericalEnvironmentMapTexture(), nullptr);
    material.Destroy();
}
