// Glow nodes: per-point sprites by their facing to the camera, the single
// glow's constants, what an unextracted glow leaves alone, the file form.
#include "K/KModules/KGL/SceneGraph/NodeFx/CGlowNodeFx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "SceneLib/plugin/ptank/LpPTank.h"
#include "SceneLib/src/LwCamera.h"
#include "SceneLib/src/LwFrame.h"

namespace
{
// All four arrays are asked for, so every per-point write has a place to land and Sprite can lock
// each kind it hands out.
constexpr uint32_t c_u32GlowTankKinds = lpPTANKDFLAGPOSITION | lpPTANKDFLAGPRTCOLOR | lpPTANKDFLAGSIZE |
                                        lpPTANKDFLAG2DROTATE;

// A glow node over a tank of four sprites, extracted without a view test
// (mode 2), its points listed around the main camera's position.
struct SGlowScene
{
    SGlowScene()
    {
        w.m_Graphic.Update(nullptr);
        geometry.m_pAtomic = LpPTankAtomicCreate(4, c_u32GlowTankKinds, 0);
        glow.AttachGeometry(&geometry);
        // Tests add their own flags to this one with |=, so the extraction mode stays in place.
        glow.m_ui32Flags = 0x20;
        glow.m_fSize = 8.0f;
        std::memcpy(glow.m_au8Color, "\x0A\x14\x1E\xC8", 4);  // 10, 20, 30, alpha 200
        // A uniform draw reaches 1 at most and never 2, so no test sees flicker unless it lowers
        // these thresholds.
        glow.m_fAlphaFlickerThreshold = glow.m_fSizeFlickerThreshold = 2.0f;  // never
        camera = CVector3(LwFrameGetLTM(LwCameraGetFrame(g_spLwCamera))->pos);
        glow.UpdateSceneGraph(true);
        // The frame number the glow is stamped with when extracted. It differs from the 1 the
        // destructor puts back, and a test checks for it.
        g_ui16ThisRenderFrame = 7;
        // Markers of 0.5 and 1 go into every sprite, so a value the glow did not write can be
        // recognised later.
        Fill(0.5f, 1);
    }
    // The geometry is detached before either object is destroyed. The points belong to the scene
    // and are deleted here, and the frame number is a global, so it is restored for the tests that
    // follow.
    ~SGlowScene()
    {
        glow.DetachAllGeometries();
        glow.Destroy();
        geometry.Destroy();
        delete[] pPoints;
        g_ui16ThisRenderFrame = 1;
    }
    void SetPoints(std::vector<std::pair<CVector3, CVector3>> const& a_Points)  // offset from the camera, normal
    {
        delete[] pPoints;
        size_t const n = a_Points.size();
        // One block with the positions first and the normals after them, the same layout that Load
        // builds.
        pPoints = new CVector3[2 * n];
        for (size_t i = 0; i < n; ++i)
        {
            pPoints[i] = CVector3(camera.x + a_Points[i].first.x, camera.y + a_Points[i].first.y,
                                  camera.z + a_Points[i].first.z);
            pPoints[n + i] = a_Points[i].second;
        }
        glow.m_pPositions = nullptr;  // the test's arrays, not the node's
        glow.m_ui32PointCount = uint32_t(n);
        m_pShownPositions = pPoints;
        m_pShownNormals = pPoints + n;
    }
    void Update()
    {
        // The arrays are lent to the glow for this one call and taken back at once. If the glow
        // kept them, its Destroy would delete the block and the scene would delete it a second
        // time. World normals are never set, so the stored normals are used even with world
        // placement.
        glow.m_pPositions = m_pShownPositions;
        glow.m_pNormals = m_pShownNormals;
        glow.UpdateAndExtract(nullptr, &clock);
        glow.m_pPositions = glow.m_pNormals = nullptr;
    }
    // Every sprite's size, colour bytes and rotation set to marker values.
    void Fill(float a_fValue, uint8_t a_u8Byte)
    {
        for (uint32_t i = 0; i < 4; ++i)
        {
            Sprite(i, [&](LwV2d& s, uint8_t* c, LwReal& r) {
                s = {a_fValue, a_fValue};
                std::memset(c, a_u8Byte, 4);
                r = a_fValue;
            });
        }
    }
    // The three arrays are locked together and the references are good only inside the callback.
    // The tank must be unlocked by the caller beforehand, as each use here locks and unlocks in
    // full.
    template <class F>
    void Sprite(uint32_t a_uIndex, F&& a_Do)
    {
        LpPTankPiece size = {}, color = {}, rotation = {};
        LpPTankAtomicLock(geometry.m_pAtomic, &size, lpPTANKDFLAGSIZE, lpPTANKLOCKFORWRITE);
        LpPTankAtomicLock(geometry.m_pAtomic, &color, lpPTANKDFLAGPRTCOLOR, lpPTANKLOCKFORWRITE);
        LpPTankAtomicLock(geometry.m_pAtomic, &rotation, lpPTANKDFLAG2DROTATE, lpPTANKLOCKFORWRITE);
        a_Do(*reinterpret_cast<LwV2d*>(static_cast<uint8_t*>(size.data) + size.stride * a_uIndex),
             static_cast<uint8_t*>(color.data) + color.stride * a_uIndex,
             *reinterpret_cast<LwReal*>(static_cast<uint8_t*>(rotation.data) + rotation.stride * a_uIndex));
        LpPTankAtomicUnlock(geometry.m_pAtomic);
    }

    // First among the members, so the world exists before the geometry and the glow and is torn
    // down after them.
    kgl::CGraphicWorld w;
    kgl::CFxClock clock{0, 0.1f, 0.1f, 0.1f};
    CGeometry geometry;
    CGlowNodeFx glow;
    CVector3 camera;
    CVector3* pPoints = nullptr;
    CVector3* m_pShownPositions = nullptr;
    CVector3* m_pShownNormals = nullptr;
};

// What a sprite should hold after an update; one size is enough because x and y are equal without
// flicker.
struct SSprite
{
    float m_fSize;
    uint8_t m_au8Color[4];
    float m_fRotation;
};
}  // namespace

TEST(CGlowNodeFxTest, PerPointSpritesFollowTheirFacing)
{
    constexpr float c_fPi = 3.14159265f;
    struct SCase
    {
        char const* m_szCase;
        uint32_t m_u32Flags;
        CVector3 m_vOffset;
        CVector3 m_vNormal;
        SSprite m_Want;
    };
    // Five units along z from the camera, so the view direction is (0, 0, 1) and d is simply the z
    // of the normal.
    CVector3 const vAhead(0.0f, 0.0f, 5.0f);
    // 0xF80 is facing, per point, size, alpha and rotation together; 0xB80 leaves out alpha and
    // 0xD80 leaves out size. At d = -0.5, k is 0.25: size 8 gives 2, alpha 200 gives 50. Whatever
    // a case leaves out keeps its marker, 0.5 for the size and 1 for a colour byte. With the
    // camera on the point the direction is zero, so d is 0 and the sprite is hidden.
    SCase const aCases[] = {
        {"facing, d = -1", 0xF80, vAhead, CVector3(0, 0, -1), {8.0f, {1, 1, 1, 200}, c_fPi}},
        {"edge-on, d = 0", 0xF80, vAhead, CVector3(1, 0, 0), {0.0f, {1, 1, 1, 0}, 0.0f}},
        {"facing away, d = 1", 0xF80, vAhead, CVector3(0, 0, 1), {0.0f, {1, 1, 1, 0}, 0.0f}},
        {"size follows, d = -0.5", 0xB80, vAhead, CVector3(0.8660254f, 0, -0.5f), {2.0f, {1, 1, 1, 1}, c_fPi / 4}},
        {"alpha byte only, d = -0.5", 0xD80, vAhead, CVector3(0.8660254f, 0, -0.5f), {0.5f, {1, 1, 1, 50}, c_fPi / 4}},
        {"camera on the point", 0xF80, CVector3(), CVector3(0, 0, -1), {0.0f, {1, 1, 1, 0}, 0.0f}},
    };
    for (SCase const& c : aCases)
    {
        SGlowScene s;
        s.glow.m_ui32Flags |= c.m_u32Flags;
        s.SetPoints({{c.m_vOffset, c.m_vNormal}});
        s.Update();
        // Confirms the glow was really extracted; otherwise leftover markers could be taken for
        // results.
        ASSERT_EQ(s.glow.m_ui16LastRenderFrame, 7) << c.m_szCase;
        s.Sprite(0, [&](LwV2d& a_Size, uint8_t* a_pColor, LwReal& a_fRotation) {
            EXPECT_NEAR(a_Size.x, c.m_Want.m_fSize, 1e-5) << c.m_szCase;  // 0.5: not written
            EXPECT_EQ(std::vector<uint8_t>(a_pColor, a_pColor + 4),
                      std::vector<uint8_t>(c.m_Want.m_au8Color, c.m_Want.m_au8Color + 4))
                << c.m_szCase;
            EXPECT_NEAR(a_fRotation, c.m_Want.m_fRotation, 1e-5) << c.m_szCase;
        });
    }
}

// The point faces the camera squarely and would give size 8 and alpha 200, so the markers survive
// only if the update stops early. Case 0 hides the node, so it is not stamped for this frame; case
// 1 pauses the clock.
TEST(CGlowNodeFxTest, AGlowNotExtractedOrWithTimeStoppedLeavesItsTank)
{
    for (int iCase = 0; iCase < 2; ++iCase)
    {
        SGlowScene s;
        s.glow.m_ui32Flags |= 0xF80;
        s.SetPoints({{CVector3(0, 0, 5), CVector3(0, 0, -1)}});
        if (iCase == 0)
        {
            s.glow.m_ui32Flags |= CSGLeaf::eFlagHidden;
        }
        else
        {
            s.clock.m_i32State = IKTime::ePaused;
        }
        s.Update();
        s.Sprite(0, [&](LwV2d& a_Size, uint8_t* a_pColor, LwReal& a_fRotation) {
            EXPECT_EQ(a_Size.x, 0.5f) << iCase;
            EXPECT_EQ(a_pColor[3], 1) << iCase;
            EXPECT_EQ(a_fRotation, 0.5f) << iCase;
        });
    }
}

TEST(CGlowNodeFxTest, WorldPlacementMovesThePointsAndTheFacingFollowsThem)
{
    SGlowScene s;
    // The node moved 10 along x: stored points are local, so without 0x1000
    // the facing is measured from them as they are.
    CMatrix34 m;
    m.right.x = m.up.y = m.at.z = 1.0f;
    m.flags = lwMATRIXTYPEORTHONORMAL;
    m.pos = {10.0f, 0.0f, 0.0f};
    s.glow.SetLocalMatrix(&m);
    // Carries the new local matrix into the world matrix, which the glow reads.
    s.glow.UpdateSceneGraph(true);
    s.glow.m_ui32Flags |= 0xB80;
    // As stored, point 0 faces the camera with d = -1. Point 1 lies along (-10, 0, 5) with its
    // normal on -x, so d is about 0.89 and it is hidden. Moved by 10, point 1 comes to (0, 0, 5),
    // where its normal is at right angles to the view and d is 0.
    s.SetPoints({{CVector3(0, 0, 5), CVector3(0, 0, -1)}, {CVector3(-10, 0, 5), CVector3(-1, 0, 0)}});
    s.Update();
    float afSizes[2];
    for (uint32_t i = 0; i < 2; ++i)
    {
        s.Sprite(i, [&](LwV2d& a_Size, uint8_t*, LwReal& a_fRotation) {
            afSizes[i] = a_Size.x;
            (void)a_fRotation;
        });
    }
    EXPECT_EQ(afSizes[0], 8.0f) << "stored point 0 faces the camera";
    EXPECT_EQ(afSizes[1], 0.0f) << "stored point 1 faces away";
    s.glow.m_ui32Flags |= 0x1000;
    s.Update();
    LpPTankPiece positions = {};
    ASSERT_TRUE(LpPTankAtomicLock(s.geometry.m_pAtomic, &positions, lpPTANKDFLAGPOSITION, lpPTANKLOCKFORWRITE));
    // The first sprite sits at the start of the array, so no stride is needed.
    LwV3d const& vFirst = *static_cast<LwV3d*>(positions.data);
    EXPECT_FLOAT_EQ(vFirst.x, s.camera.x + 10.0f);
    // Unlocked before Sprite takes its own locks on the same tank.
    LpPTankAtomicUnlock(s.geometry.m_pAtomic);
    s.Sprite(1, [&](LwV2d& a_Size, uint8_t*, LwReal&) {
        EXPECT_NEAR(a_Size.x, 0.0f, 1e-5) << "moved in front of the camera, still square";
    });
}

TEST(CGlowNodeFxTest, ASingleGlowTestsTheWorldRightAxis)
{
    for (bool bFacing : {true, false})
    {
        SGlowScene s;
        CMatrix34 m;
        // With the right axis on -z and the node 5 ahead on z, d is -1 and k is 1: full size 8,
        // rotation pi, alpha 200. With the right axis on x, d is 0. The at axis changes along with
        // it so that the matrix stays orthonormal.
        m.right = bFacing ? LwV3d{0.0f, 0.0f, -1.0f} : LwV3d{1.0f, 0.0f, 0.0f};
        m.up = {0.0f, 1.0f, 0.0f};
        m.at = bFacing ? LwV3d{1.0f, 0.0f, 0.0f} : LwV3d{0.0f, 0.0f, 1.0f};
        m.flags = lwMATRIXTYPEORTHONORMAL;
        m.pos = {s.camera.x, s.camera.y, s.camera.z + 5.0f};
        s.glow.SetLocalMatrix(&m);
        s.glow.UpdateSceneGraph(true);
        // Facing, size, alpha and rotation without per point, which leads to the tank's constants
        // instead of its arrays.
        s.glow.m_ui32Flags |= 0xE80;
        // Known constants set beforehand; a glow that is not facing returns early and must leave
        // both as they are.
        LwV2d const vBefore = {1.0f, 1.0f};
        LpPTankAtomicSetConstantSize(s.geometry.m_pAtomic, &vBefore);
        LpPTankAtomicSetConstantRotate(s.geometry.m_pAtomic, 0.25f);
        // Called directly, since a single glow has no point arrays to lend.
        s.glow.UpdateAndExtract(nullptr, &s.clock);
        EXPECT_FLOAT_EQ(LpPTankAtomicGetConstantSize(s.geometry.m_pAtomic)->x, bFacing ? 8.0f : 1.0f) << bFacing;
        EXPECT_FLOAT_EQ(LpPTankAtomicGetConstantRotate(s.geometry.m_pAtomic), bFacing ? 3.14159265f : 0.25f);
        if (bFacing)
        {
            EXPECT_EQ(LpPTankAtomicGetConstantColor(s.geometry.m_pAtomic)->alpha, 200);
        }
    }
}

// Writes a glow field by field in the order Load reads it, once whole and once cut short, for
// plain points, points with normals, and points that also need world normals.
TEST(CGlowNodeFxTest, LoadReadsThePointsAndBadCountsFail)
{
    kgl::CGraphicWorld w;
    for (uint32_t u32Flags : {0u, 0x100u, 0x1100u})
    {
        for (bool bCut : {false, true})
        {
            kwn::Bytes bytes = kgl::FxWrite([&](IKFile* f) {
                uint32_t const u32Count = 2;
                float const fSize = 3.0f;
                uint8_t const au8Color[4] = {1, 2, 3, 4};
                // Two points take 6 floats, or 12 with normals. The world normals add nothing
                // here, because they are not stored in the file.
                std::vector<float> afPoints((u32Flags & 0x100) ? 12 : 6, 1.5f);
                // In file order: size threshold, size amplitude, alpha threshold. The last one,
                // 0.75, is checked below to show the three are not mixed up.
                float const afFlicker[3] = {0.5f, 0.25f, 0.75f};
                uint8_t const au8Alpha[2] = {100, 50};
                return kgl::WriteTestNodePart(f, u32Flags) && f->Write(&u32Count, 4) == 4 && f->Write(&fSize, 4) == 4 &&
                       f->Write(au8Color, 4) == 4 &&
                       f->Write(afPoints.data(), unsigned(afPoints.size() * 4)) == afPoints.size() * 4 &&
                       f->Write(afFlicker, 12) == 12 && f->Write(au8Alpha, 2) == 2;
            });
            if (bCut)
            {
                // The flicker fields take 14 bytes, so cutting 16 also removes the last 2 bytes of
                // the points. The stored size is then more than the file has left, and the load
                // fails before allocating.
                bytes.resize(bytes.size() - 16);
            }
            CGlowNodeFx glow;
            int const iLoaded = kgl::FxRead(bytes, [&](IKFile* f) { return glow.Load(f, eSerializationLevel); });
            EXPECT_EQ(iLoaded, bCut ? 0 : 1) << u32Flags;
            if (!bCut)
            {
                EXPECT_EQ(glow.m_ui32PointCount, 2u);
                EXPECT_EQ(glow.m_pNormals != nullptr, (u32Flags & 0x100) != 0);
                EXPECT_EQ(glow.m_pWorldNormals != nullptr, u32Flags == 0x1100u);
                EXPECT_EQ(glow.m_ui8AlphaFlickerRange, 50);
                EXPECT_EQ(glow.m_fAlphaFlickerThreshold, 0.75f);
            }
            else
            {
                EXPECT_EQ(glow.m_pPositions, nullptr);
            }
            // Save reports success and writes no bytes, whether or not the load before it worked.
            EXPECT_EQ(kgl::FxWrite([&](IKFile* f) { return glow.Save(f, eSerializationLevel) == 1; }), kwn::Bytes());
            glow.Destroy();
        }
    }
}

namespace
{
// The glow's random draws replayed from a seed: q values in drawing order.
struct SGlowDraws
{
    // Takes the numbers in advance and sets the seed again, so the glow draws the same ones. This
    // relies on the glow's KRand following std::rand in its low 16 bits.
    explicit SGlowDraws(unsigned a_uSeed)
    {
        std::srand(a_uSeed);
        for (uint32_t& q : m_aq)
        {
            q = uint32_t(std::rand()) & 0xFFFFu;
        }
        std::srand(a_uSeed);
    }
    // There is no bounds check: a point uses six draws at most, three for the alpha and three for
    // the size, within the eight kept.
    uint32_t Next() { return m_aq[m_uAt++]; }
    // base + range - range q / 32768, an alpha byte.
    uint8_t Alpha(int a_iBase, int a_iRange)
    {
        // Integer division, as in the glow's own formula; a float version could differ by one.
        int const i = a_iBase + a_iRange - a_iRange * int(Next()) / 32768;
        return uint8_t(i < 0 ? 0 : i > 255 ? 255 : i);
    }
    float Signed() { return 1.0f - 2.0f * float(Next()) / 65535.0f; }
    uint32_t m_aq[8] = {};
    unsigned m_uAt = 0;
};
}  // namespace

TEST(CGlowNodeFxTest, FlickerDrawsTheAlphaThenTheSizeAndKeepsTheAlphaInItsByte)
{
    struct SCase
    {
        char const* m_szCase;
        uint32_t m_u32Flags;
        uint8_t m_u8Base, m_u8Range;
    };
    // Base 10, range 200 reaches -189; base 200, range 100 reaches 300.
    SCase const aCases[] = {
        {"single, below 0", 0x2000, 10, 200},
        {"single, above 255, same factor on y", 0x6000, 200, 100},
        {"per point, below 0", 0x2180, 10, 200},
        {"per point, above 255", 0x2180, 200, 100},
    };
    for (SCase const& c : aCases)
    {
        bool const bPerPoint = (c.m_u32Flags & 0x100) != 0;
        bool const bSameFactor = (c.m_u32Flags & 0x4000) != 0;
        for (unsigned uSeed = 1; uSeed <= 12; ++uSeed)
        {
            SGlowScene s;
            s.glow.m_ui32Flags |= c.m_u32Flags;
            // Every uniform draw is at least 0, so both flickers always happen and the order of
            // draws can be predicted.
            s.glow.m_fAlphaFlickerThreshold = s.glow.m_fSizeFlickerThreshold = 0.0f;  // always
            s.glow.m_fSizeFlickerAmplitude = 0.5f;
            s.glow.m_ui8AlphaFlickerBase = c.m_u8Base;
            s.glow.m_ui8AlphaFlickerRange = c.m_u8Range;
            s.SetPoints({{CVector3(0.0f, 0.0f, 5.0f), CVector3(0.0f, 0.0f, -1.0f)}});  // d = -1
            // Seeded only after the scene is built, so that nothing in its setup can use up the
            // numbers.
            SGlowDraws draws(uSeed);
            // The threshold test takes a draw even though its outcome is certain.
            draws.Next();  // u of the alpha flicker
            uint8_t u8Alpha = draws.Alpha(c.m_u8Base, c.m_u8Range);
            // Per point, a first candidate below the point's alpha of 200 leads to a second draw
            // whose value is stored, even if it is larger than the first. Otherwise the alpha
            // stays at 200 and one draw fewer is used, which shifts all the size draws after it.
            if (bPerPoint && u8Alpha < 200)
            {
                u8Alpha = draws.Alpha(c.m_u8Base, c.m_u8Range);  // a second candidate replaces it
            }
            else if (bPerPoint)
            {
                u8Alpha = 200;
            }
            draws.Next();  // u' of the size flicker
            float const fX = 1.0f + 0.5f * draws.Signed();
            // With the shared factor no draw is taken for y.
            float const fY = bSameFactor ? fX : 1.0f + 0.5f * draws.Signed();
            s.Update();
            LwV2d vSize = {};
            uint8_t au8Color[4] = {};
            // A per-point glow leaves its result in the sprite arrays, a single one in the tank's
            // constants.
            if (bPerPoint)
            {
                s.Sprite(0, [&](LwV2d& a_Size, uint8_t* a_pColor, LwReal&) {
                    vSize = a_Size;
                    std::memcpy(au8Color, a_pColor, 4);
                });
            }
            else
            {
                vSize = *LpPTankAtomicGetConstantSize(s.geometry.m_pAtomic);
                std::memcpy(au8Color, LpPTankAtomicGetConstantColor(s.geometry.m_pAtomic), 4);
            }
            EXPECT_EQ(au8Color[3], u8Alpha) << c.m_szCase << " seed " << uSeed;
            EXPECT_FLOAT_EQ(vSize.x, 8.0f * fX) << c.m_szCase << " seed " << uSeed;
            EXPECT_FLOAT_EQ(vSize.y, 8.0f * fY) << c.m_szCase << " seed " << uSeed;
            if (bPerPoint)
            {
                // Red is the glow's own 10 and not the marker 1, so all four bytes were written.
                EXPECT_EQ(au8Color[0], 10) << c.m_szCase << ": the whole colour, without flag 0x400";
            }
        }
    }
}
