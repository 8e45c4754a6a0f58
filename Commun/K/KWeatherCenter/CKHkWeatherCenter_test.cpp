// The weather centre: its record and the faults it refuses, the request
// stack (two requesters, stops below the top, the default preset), the
// colour blend and where it starts, the clouds' switches and the sky nodes.
#include "Commun/K/KWeatherCenter/CKHkWeatherCenter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Commun/K/KWeatherCenter/CKWeatherPreset.h"
#include "Commun/K/KWeatherCenter/KTestWeatherCenter.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KTestAnimated.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "K/KModules/KGL/Material/CMaterial.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CCloudsNodeFx.h"

namespace
{
using kweather::SCenterData;

// Drives the weather centre and its presets through records held in memory files. SSky builds a
// small sky out of plain members, writes it as a record and loads the centre from that; the tests
// then send messages, push and stop requests, and step Update with a test clock. Results are read
// from the centre's public fields, the working preset, the clouds node, the geometries and the
// screen. The behaviour tests call Load and then SetDefaultState before any request, so each
// starts with preset 0 shown and one request on the stack.
template <class T>
bool Put(IKFile* a_pFile, T const& a_Value)
{
    return a_pFile->Write(&a_Value, sizeof(T)) == sizeof(T);
}

// The channels are round numbers so that blends can be worked out by hand: halfway from red to
// blue is (100, 0, 100). The background's alpha of 99 is there to show that the clear colour does
// not take it over, as the tests expect 0 in its place.
CColor const c_Red{200, 0, 0, 255};
CColor const c_Blue{0, 0, 200, 255};
CColor const c_Night{0, 0, 50, 255};
CColor const c_Green{0, 200, 0, 255};
CColor const c_Background{10, 20, 30, 99};

// The centre's record: the hook's basic one (no links), then its own.
bool WriteCenter(IKFile* a_pFile, SCenterData const& a_D)
{
    // Two zero words and four null references fill the hook's part. The chain stops at the first
    // write that fails, so true means the whole record is in the file.
    return Put(a_pFile, uint32_t(0)) && Put(a_pFile, int32_t(0)) && KWriteReference(a_pFile, nullptr) &&
           KWriteReference(a_pFile, nullptr) && KWriteReference(a_pFile, nullptr) &&
           KWriteReference(a_pFile, nullptr) && kweather::WriteCenterRecord(a_pFile, a_D);
}

// A level's sky: clouds, a sky node of two geometries, a sky layer with a
// scrolling material, a switchable node and the presets [red day, blue,
// night without clouds or sky, green, red day again].
struct SSky
{
    // Wires the members together by plain pointers; nothing here is allocated, so the destructor
    // has to undo the links.
    SSky()
    {
        m_Graphic.m_Params.m_BackgroundColor = c_Background;
        // The last argument is the cloud cluster count, 1 to 4, by which a test tells whose
        // parameters the clouds node received.
        MakePreset(m_aPresets[0], c_Red, CKWeatherPreset::eFlagClouds, 1);
        MakePreset(m_aPresets[1], c_Blue, CKWeatherPreset::eFlagClouds, 2);
        MakePreset(m_aPresets[2], c_Night, CKWeatherPreset::eFlagNoSky | CKWeatherPreset::eFlagHideSwitchable, 3);
        MakePreset(m_aPresets[3], c_Green, CKWeatherPreset::eFlagClouds | CKWeatherPreset::eFlagNoSkyLayer, 4);
        m_Sky.m_pFirstGeometry = &m_aSkyGeometries[0];
        m_aSkyGeometries[0].m_pNext = &m_aSkyGeometries[1];
        m_Layer.m_pFirstGeometry = &m_LayerGeometry;
        m_LayerGeometry.m_pMaterial = &m_Material;
        m_Material.m_apTransformMatrices[0] = &m_Scroll;
        m_Scroll.flags = c_u32Identity;
        // The first preset object is listed twice, at positions 0 and 4. That lets a test see
        // which position a search by object settles on.
        m_Data = {&m_Sky, &m_Layer, &m_Switchable, &m_Clouds,
                  {&m_aPresets[0], &m_aPresets[1], &m_aPresets[2], &m_aPresets[3], &m_aPresets[0]},
                  -1, &m_Working, 0};
    }
    ~SSky()
    {
        // Members are destroyed in reverse order of declaration, so the matrix goes before the
        // material, the material before the layer geometry, and the geometries before their nodes.
        // Clearing the links first keeps any of them from holding a pointer to a sibling that is
        // already gone.
        m_Sky.m_pFirstGeometry = nullptr;
        m_aSkyGeometries[0].m_pNext = nullptr;
        m_Layer.m_pFirstGeometry = nullptr;
        m_LayerGeometry.m_pMaterial = nullptr;
        m_Material.m_apTransformMatrices[0] = nullptr;
        // Done here, while the presets are still alive, because the centre's Destroy calls each
        // preset's Destroy before it frees the array.
        m_Center.Destroy();
    }
    static void MakePreset(CKWeatherPreset& a_rPreset, CColor a_Color, uint8_t a_u8Flags, uint32_t a_u32Clusters)
    {
        a_rPreset.m_SkyColor = a_Color;
        // The layer colour is the sky colour with red and blue swapped and alpha 128. Red (200, 0,
        // 0) gives the layer (0, 0, 200, 128), so a mix-up of the two colours shows in the
        // results.
        a_rPreset.m_SkyLayerColor = {a_Color.b, a_Color.g, a_Color.r, 128};
        a_rPreset.m_u8Flags = a_u8Flags;
        // The horizontal speed differs by preset: 0.5 for cluster count 1, 1.0 for 2, and so on.
        a_rPreset.m_fScrollU = 0.5f * float(a_u32Clusters);
        a_rPreset.m_fScrollV = -0.25f;
        a_rPreset.m_CloudsPreset.m_ui32Clusters = a_u32Clusters;  // tells the presets' clouds apart
    }
    bool Load()
    {
        // Writes m_Data, which a test may edit beforehand, and reads the bytes back through a
        // second file that starts at the beginning. PostLoad runs only after a successful Load;
        // SetDefaultState is left to the caller.
        CKTestMemFile file;
        WriteCenter(&file, m_Data);
        CKTestMemFile in(file.m_Bytes);
        return m_Center.Load(&in, eSerializationLevel) == 1 && m_Center.PostLoad(eSerializationLevel) == 1;
    }
    CScreen* Screen() const { return m_Graphic.Screen(); }
    // Asks the node itself, not the centre, so that the centre's own pause answer can be checked
    // against it.
    bool CloudsOn() const { return (m_Clouds.m_ui8Flags & CCloudsNodeFx::c_u8FlagOn) != 0; }
    void Step(float a_fDelta)
    {
        kgl::CTestAnimClock clock(a_fDelta);
        m_Center.Update(&clock);
    }

    // The matrix flag that marks an identity; a matrix that has been scrolled must no longer carry
    // it.
    static constexpr uint32_t c_u32Identity = 0x20000;
    kgl::CGraphicWorld m_Graphic;
    CCloudsNodeFx m_Clouds;
    CNode m_Sky, m_Layer;
    CSGLeaf m_Switchable;
    CGeometry m_aSkyGeometries[2];
    CGeometry m_LayerGeometry;
    CMaterial m_Material;
    CMatrix34 m_Scroll;
    CKWeatherPreset m_aPresets[4];
    CKWeatherPreset m_Working;
    SCenterData m_Data;
    CKHkWeatherCenter m_Center;
};

// Gathers the geometry's separate channels into a CColor so that expected colours can be compared
// in one step.
CColor ColorOf(CGeometry const& a_Geometry)
{
    return {a_Geometry.m_Color.red, a_Geometry.m_Color.green, a_Geometry.m_Color.blue, a_Geometry.m_Color.alpha};
}

TEST(CKHkWeatherCenterTest, RegistrationRowsAndTheRecordsFaults)
{
    SSky s;
    struct SRow
    {
        unsigned m_uType, m_uId, m_uIdent;
        std::vector<unsigned> m_Kinds;
    };
    // The expected idents equal id * 64 + type: 234 * 64 + 2 = 14978 for the centre and 39 * 64 +
    // 6 = 2502 for the preset. The kinds are idents the created object must also answer to, its
    // own type number among them.
    for (SRow const& r : {SRow{2, 234, 14978, {2, 766, 1022, 12}}, SRow{6, 39, 2502, {6, 12}}})
    {
        EXPECT_EQ(KMakeIdent(r.m_uType, r.m_uId), r.m_uIdent);
        IKBaseClass* pCreated = InternKCreateClassTI(r.m_uType, r.m_uId);
        ASSERT_NE(pCreated, nullptr) << r.m_uIdent;
        EXPECT_TRUE(pCreated->IsKindOfClass(r.m_uIdent));
        for (unsigned uKind : r.m_Kinds)
        {
            EXPECT_TRUE(pCreated->IsKindOfClass(uKind)) << r.m_uIdent << " " << uKind;
        }
        KDeleteClass(pCreated);
    }
    // A genuine scene leaf, but neither a clouds node nor a preset. It gets past a null check, so
    // only a check of the class can refuse it.
    CSGLeaf notClouds;
    struct SCase
    {
        char const* m_szWhat;
        // Edits a copy of the whole record. The lambdas capture nothing, as a plain function
        // pointer requires, so the sky and the wrong-class leaf come in as arguments.
        void (*m_fEdit)(SCenterData&, SSky&, CSGLeaf&);
        int m_iResult;
    };
    // Five presets are written, so default 4 is the last index accepted and 5 the first refused.
    // The final case announces 255 presets with only five behind the count, so the reader cannot
    // find what it was promised.
    SCase const aCases[] = {
        {"whole", [](SCenterData&, SSky&, CSGLeaf&) {}, 1},
        {"no optional nodes", [](SCenterData& d, SSky&, CSGLeaf&) { d.m_pSky = d.m_pLayer = d.m_pSwitchable = nullptr; }, 1},
        {"no clouds node", [](SCenterData& d, SSky&, CSGLeaf&) { d.m_pClouds = nullptr; }, 0},
        {"clouds of another class", [](SCenterData& d, SSky&, CSGLeaf& l) { d.m_pClouds = &l; }, 0},
        {"a sky that is no node", [](SCenterData& d, SSky& s, CSGLeaf&) { d.m_pSky = &s.m_Working; }, 0},
        {"no presets", [](SCenterData& d, SSky&, CSGLeaf&) { d.m_Presets.clear(); }, 0},
        {"a preset missing", [](SCenterData& d, SSky&, CSGLeaf&) { d.m_Presets[1] = nullptr; }, 0},
        {"a preset of another class", [](SCenterData& d, SSky&, CSGLeaf& l) { d.m_Presets[2] = &l; }, 0},
        {"no working preset", [](SCenterData& d, SSky&, CSGLeaf&) { d.m_pWorking = nullptr; }, 0},
        {"a working preset of another class", [](SCenterData& d, SSky&, CSGLeaf& l) { d.m_pWorking = &l; }, 0},
        {"default past the list", [](SCenterData& d, SSky&, CSGLeaf&) { d.m_u8Default = 5; }, 0},
        {"default last", [](SCenterData& d, SSky&, CSGLeaf&) { d.m_u8Default = 4; }, 1},
        {"more presets than written", [](SCenterData& d, SSky&, CSGLeaf&) { d.m_iCount = 255; }, 0},
    };
    for (SCase const& c : aCases)
    {
        // Each case starts from a fresh copy and a fresh centre, so no fault carries over into the
        // next.
        SCenterData d = s.m_Data;
        c.m_fEdit(d, s, notClouds);
        CKTestMemFile file;
        ASSERT_TRUE(WriteCenter(&file, d));
        CKTestMemFile in(file.m_Bytes);
        CKHkWeatherCenter center;
        EXPECT_EQ(center.Load(&in, eSerializationLevel), c.m_iResult) << c.m_szWhat;
        if (c.m_iResult == 1)
        {
            EXPECT_EQ(center.m_u8PresetCount, d.m_Presets.size()) << c.m_szWhat;
            EXPECT_EQ(center.m_u8DefaultPreset, d.m_u8Default) << c.m_szWhat;
            ASSERT_NE(center.m_pRequests, nullptr);
            EXPECT_EQ(center.m_pRequests->m_u8Preset, 0) << "the bottom request holds preset 0 until the default state";
            EXPECT_EQ(center.m_pRequests->m_pRequester, &center);
            EXPECT_EQ(center.m_pRequests->m_pNext, nullptr);
            EXPECT_EQ(center.m_fBlendProgress, 1.0f);
            // Tries every proper prefix of an accepted record, from no bytes to one byte short.
            // Each must fail, which proves that the reader needs every byte, and none may leave a
            // preset array behind, whichever field the cut falls in.
            for (size_t uCut = 0; uCut < file.m_Bytes.size(); ++uCut)
            {
                CKTestMemFile cut(std::vector<unsigned char>(file.m_Bytes.begin(), file.m_Bytes.begin() + long(uCut)));
                CKHkWeatherCenter cutCenter;
                EXPECT_EQ(cutCenter.Load(&cut, eSerializationLevel), 0) << c.m_szWhat << " cut at " << uCut;
                EXPECT_EQ(cutCenter.m_ppPresets, nullptr);
            }
        }
        else
        {
            // A refused load must leave a null array and a zero count together, since Destroy
            // below walks the array by that count.
            EXPECT_EQ(center.m_ppPresets, nullptr) << c.m_szWhat;
            EXPECT_EQ(center.m_u8PresetCount, 0) << c.m_szWhat;
        }
        center.Destroy();
    }
}

// The centre's own fields written by hand, each reference naming an object
// of its own (the presets in an order of their own): two fields read in each
// other's place fail here.
TEST(CKHkWeatherCenterTest, EveryFieldOfTheCentresRecordLandsInItsOwnPlace)
{
    SSky s;
    // A node of its own, so that all four node references in this record name different objects.
    CNode switchable;
    CKTestMemFile file;
    // Written field by field instead of through WriteCenterRecord: a wrong order shared by that
    // writer and the reader would otherwise cancel out.
    bool bOk = Put(&file, uint32_t(0)) && Put(&file, int32_t(0));
    for (int i = 0; i < 4; ++i)
    {
        bOk = bOk && KWriteReference(&file, nullptr);
    }
    // The layer node is put in the sky's place and the sky node in the layer's on purpose. The
    // reader must go by position, as both are nodes and either would be accepted.
    bOk = bOk && KWriteReference(&file, &s.m_Layer) && KWriteReference(&file, &s.m_Sky) &&
          KWriteReference(&file, &switchable) && KWriteReference(&file, &s.m_Clouds) && Put(&file, uint8_t(3));
    // Presets 2, 0 and 3 form the list and preset 1 is the working one, so no object appears
    // twice. The default index 2 is the last valid one for a list of three.
    for (int i : {2, 0, 3})
    {
        bOk = bOk && KWriteReference(&file, &s.m_aPresets[i]);
    }
    ASSERT_TRUE(bOk && KWriteReference(&file, &s.m_aPresets[1]) && Put(&file, uint8_t(2)));
    CKTestMemFile in(file.m_Bytes);
    CKHkWeatherCenter& c = s.m_Center;
    ASSERT_EQ(c.Load(&in, eSerializationLevel), 1);
    // The reader must stop exactly at the end; bytes left over would shift whatever follows in a
    // level file.
    EXPECT_EQ(in.m_uPosition, file.m_Bytes.size());
    EXPECT_EQ(c.m_pSkyNode, &s.m_Layer);
    EXPECT_EQ(c.m_pSkyLayerNode, &s.m_Sky);
    EXPECT_EQ(c.m_pSwitchableNode, &switchable);
    EXPECT_EQ(c.m_pCloudsNode, &s.m_Clouds);
    ASSERT_EQ(c.m_u8PresetCount, 3);
    EXPECT_EQ(c.m_ppPresets[0], &s.m_aPresets[2]);
    EXPECT_EQ(c.m_ppPresets[1], &s.m_aPresets[0]);
    EXPECT_EQ(c.m_ppPresets[2], &s.m_aPresets[3]);
    EXPECT_EQ(c.m_pWorkingPreset, &s.m_aPresets[1]);
    EXPECT_EQ(c.m_u8DefaultPreset, 2);
    // SSky's destructor calls Destroy once more, so this call must leave the centre in a state
    // where a second one has nothing to free.
    c.Destroy();
}

TEST(CKWeatherPresetTest, ItsRecordAndItsCopyWithoutScrollSpeeds)
{
    CKTestMemFile file;
    // The bytes run from 1 to 52, so a part read to the wrong offset changes the value found
    // there. The last byte, 52, is checked below as the final byte of the clouds block.
    uint8_t au8Clouds[52];
    for (int i = 0; i < 52; ++i)
    {
        au8Clouds[i] = uint8_t(i + 1);
    }
    file.Write(au8Clouds, 52);
    // On a little-endian machine this word is stored as 11 22 33 44, which gives red 0x11 up to
    // alpha 0x44. The layer colour comes first in the record although the sky colour is declared
    // first in the class.
    Put(&file, uint32_t(0x44332211));  // layer
    Put(&file, uint32_t(0x88776655));  // sky
    // 0x0B is 1 + 2 + 8: no sky, no sky layer and clouds, with the switchable bit clear.
    Put(&file, uint8_t(0x0B));
    Put(&file, 1.5f);
    Put(&file, -2.0f);
    CKWeatherPreset preset;
    CKTestMemFile in(file.m_Bytes);
    ASSERT_EQ(preset.Load(&in, eSerializationLevel), 1);
    EXPECT_EQ(in.m_uPosition, file.m_Bytes.size());
    EXPECT_EQ(preset.m_SkyLayerColor, (CColor{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(preset.m_SkyColor, (CColor{0x55, 0x66, 0x77, 0x88}));
    EXPECT_EQ(preset.m_u8Flags, 0x0B);
    EXPECT_EQ(preset.m_fScrollU, 1.5f);
    EXPECT_EQ(preset.m_fScrollV, -2.0f);
    EXPECT_EQ(preset.m_CloudsPreset.m_au8ColorMinusX[3], 52);
    // The record is 52 + 4 + 4 + 1 + 4 + 4 = 69 bytes, so the lengths 0 to 68 are tried and all
    // must fail.
    for (size_t uCut = 0; uCut < file.m_Bytes.size(); ++uCut)
    {
        CKTestMemFile cut(std::vector<unsigned char>(file.m_Bytes.begin(), file.m_Bytes.begin() + long(uCut)));
        CKWeatherPreset cutPreset;
        EXPECT_EQ(cutPreset.Load(&cut, eSerializationLevel), 0) << uCut;
    }
    std::vector<unsigned char> nan = file.m_Bytes;
    float const fNan = NAN;
    // The last four bytes are the vertical scroll speed; the record is complete otherwise, so only
    // the finite check can refuse it.
    std::memcpy(nan.data() + nan.size() - 4, &fNan, 4);
    CKTestMemFile badIn(nan);
    CKWeatherPreset bad;
    EXPECT_EQ(bad.Load(&badIn, eSerializationLevel), 0);
    CKTestMemFile none;
    EXPECT_EQ(bad.Load(&none, eSerializationGame), 1);  // nothing in other records
    // The copy leaves the scroll speeds.
    CKWeatherPreset copy;
    // A value the source does not have (it holds 1.5), so a copy that took the speeds along would
    // show. The vertical speed keeps its initial 0 for the same reason, not the source's -2.
    copy.m_fScrollU = 9.0f;
    copy = preset;
    EXPECT_EQ(copy.m_SkyColor, preset.m_SkyColor);
    EXPECT_EQ(copy.m_SkyLayerColor, preset.m_SkyLayerColor);
    EXPECT_EQ(copy.m_u8Flags, preset.m_u8Flags);
    EXPECT_EQ(copy.m_CloudsPreset.m_au8ColorPlusX[0], preset.m_CloudsPreset.m_au8ColorPlusX[0]);
    EXPECT_EQ(copy.m_fScrollU, 9.0f);
    EXPECT_EQ(copy.m_fScrollV, 0.0f);
}

TEST(CKHkWeatherCenterTest, TwoRequestersOfOnePresetAndStopsBelowTheTop)
{
    SSky s;
    ASSERT_TRUE(s.Load());
    s.m_Center.SetDefaultState(false);
    // Only their addresses matter: a request is matched by preset and requester together, and the
    // contents of these two are never shown.
    CKWeatherPreset a, b;  // two requesters
    s.m_Center.ExtChangePreset(1, 0.0f, &a);
    s.m_Center.ExtChangePreset(1, 0.0f, &b);
    EXPECT_EQ(s.m_Center.m_u8CurrentPreset, 1);
    // A's request is below B's: it goes, the picture stays.
    s.m_Center.ExtStopPreset(1, 0.0f, &a);
    EXPECT_EQ(s.m_Center.TopPreset(), 1);
    EXPECT_EQ(s.m_Center.m_pRequests->m_pRequester, &b);
    EXPECT_EQ(s.m_Working.m_SkyColor, c_Blue);
    // A stop that matches nothing does nothing; neither does one of another preset by B.
    s.m_Center.ExtStopPreset(1, 0.0f, &a);
    s.m_Center.ExtStopPreset(3, 0.0f, &b);
    s.m_Center.ExtStopPreset(9, 0.0f, &b);  // past the list
    EXPECT_EQ(s.m_Center.TopPreset(), 1);
    s.m_Center.ExtStopPreset(1, 0.0f, &b);
    EXPECT_EQ(s.m_Center.m_pRequests->m_pNext, nullptr);
    EXPECT_EQ(s.m_Center.m_u8CurrentPreset, 0);
    EXPECT_EQ(s.m_Working.m_SkyColor, c_Red);
    // The bottom request stays, whoever stops it.
    s.m_Center.ExtStopPreset(0, 0.0f, &s.m_Center);
    uint8_t u8Three = 3;
    s.m_Center.MessageProc(115, &u8Three);
    // The message has turned the bottom request into preset 3 with the centre as requester, so
    // this stop matches it on both counts. It must stay all the same, as the stack needs something
    // to fall back to.
    s.m_Center.ExtStopPreset(3, 0.0f, &s.m_Center);
    ASSERT_NE(s.m_Center.m_pRequests, nullptr);
    EXPECT_EQ(s.m_Center.TopPreset(), 3);
    // A preset past the list is no request.
    s.m_Center.ExtChangePreset(5, 0.0f, &a);
    EXPECT_EQ(s.m_Center.m_pRequests->m_pNext, nullptr);
}

TEST(CKHkWeatherCenterTest, TheDefaultPresetShowsAtOnceOnlyWhenNothingIsAboveIt)
{
    SSky s;
    ASSERT_TRUE(s.Load());
    s.m_Center.SetDefaultState(false);
    CKWeatherPreset a;
    uint8_t u8Preset = 3;
    EXPECT_EQ(s.m_Center.MessageProc(115, &u8Preset), 0u);
    EXPECT_EQ(s.m_Center.m_u8CurrentPreset, 3);  // alone: at once
    s.m_Center.ExtChangePreset(1, 0.0f, &a);
    u8Preset = 2;
    EXPECT_EQ(s.m_Center.MessageProc(115, &u8Preset), 0u);
    EXPECT_EQ(s.m_Center.m_u8CurrentPreset, 1);  // the request above stays shown
    EXPECT_EQ(s.m_Center.BottomPreset(), 2);
    u8Preset = 200;
    EXPECT_EQ(s.m_Center.MessageProc(115, &u8Preset), 0u);  // out of range: answered, ignored
    EXPECT_EQ(s.m_Center.BottomPreset(), 2);
    // With the request gone the stack falls back to preset 2, which the earlier message stored
    // without showing it.
    s.m_Center.ExtStopPreset(1, 0.0f, &a);
    EXPECT_EQ(s.m_Center.m_u8CurrentPreset, 2);
    EXPECT_EQ(s.m_Center.MessageProc(115, nullptr), 1u);
    EXPECT_EQ(s.m_Center.MessageProc(117, &u8Preset), 1u);

    // Replacing the default: the last position holding the preset, else 0.
    s.m_Center.ExtChangePreset(3, 0.0f, &a);
    // This object sits at positions 0 and 4, and the search must settle on 4. The request for
    // preset 3 is still on top, so the current preset does not move.
    s.m_Center.ExtReplaceDefaultPreset(&s.m_aPresets[0]);
    EXPECT_EQ(s.m_Center.BottomPreset(), 4);
    EXPECT_EQ(s.m_Center.m_u8CurrentPreset, 3);
    CKWeatherPreset unlisted;
    s.m_Center.ExtReplaceDefaultPreset(&unlisted);
    EXPECT_EQ(s.m_Center.BottomPreset(), 0);
    EXPECT_EQ(s.m_Center.m_u8CurrentPreset, 3);  // nothing on screen until the stack falls back
    s.m_Center.ExtStopPreset(3, 0.0f, &a);
    EXPECT_EQ(s.m_Center.m_u8CurrentPreset, 0);
    // The top's own preset object: shown at once at its last position.
    s.m_Center.ExtReplaceDefaultPreset(&s.m_aPresets[0]);
    EXPECT_EQ(s.m_Center.m_u8CurrentPreset, 4);
}

TEST(CKHkWeatherCenterTest, CloudsPauseAndTheAccessor)
{
    SSky s;
    ASSERT_TRUE(s.Load());
    s.m_Center.SetDefaultState(false);
    SKAccessor const inPause = KAskAccessor(&s.m_Center, 200);
    ASSERT_TRUE(inPause.IsValid());
    EXPECT_EQ(inPause.m_eKind, eValueBool);
    EXPECT_FALSE(KAskAccessor(&s.m_Center, 2).IsValid());
    EXPECT_EQ(inPause.Read(0).m_au8[0], 0);
    uint8_t u8Off = 1, u8On = 0;
    EXPECT_EQ(s.m_Center.MessageProc(116, &u8Off), 0u);
    EXPECT_TRUE(s.m_Center.IsWeatherCenterInPause());
    EXPECT_FALSE(s.CloudsOn());
    EXPECT_TRUE(s.m_Clouds.IsHidden());
    // The accessor was fetched once, before the message; reading it again gives the new state, so
    // it does not hold a value taken at that time.
    EXPECT_EQ(inPause.Read(0).m_au8[0], 1);
    EXPECT_EQ(s.m_Center.MessageProc(116, &u8On), 0u);
    EXPECT_FALSE(s.m_Center.IsWeatherCenterInPause());
    // A preset without clouds pauses them too.
    CKWeatherPreset a;
    // A time of 1 is given, yet the clouds are off at once: preset 2 lacks the clouds bit, and a
    // change to such a preset does not blend.
    s.m_Center.ExtChangePreset(2, 1.0f, &a);
    EXPECT_TRUE(s.m_Center.IsWeatherCenterInPause());
    s.m_Center.Stop();
    EXPECT_TRUE(s.m_Center.IsWeatherCenterInPause());
    // The background's colour channels come back, but with alpha 0 instead of its 99.
    EXPECT_EQ(s.Screen()->m_ClearColor, (CColor{10, 20, 30, 0}));
}

TEST(CKHkWeatherCenterTest, ChangesAreImmediateAtTimeZeroOrWithoutClouds)
{
    struct SCase
    {
        char const* m_szWhat;
        uint8_t m_u8Preset;
        float m_fTime;
        bool m_bBlends;
    };
    // A blend needs a finite rate above zero. Infinite time gives a rate of 0, and 1 / 1e-39 is
    // 1e39, beyond the largest float of about 3.4e38; such times must fall back to an immediate
    // change.
    SCase const aCases[] = {
        {"clouds, time 1", 1, 1.0f, true},
        {"clouds, time 0", 1, 0.0f, false},
        {"clouds, negative time", 1, -1.0f, false},
        {"no clouds bit, time 1", 2, 1.0f, false},
        {"clouds, infinite time (the blend would never end)", 1, INFINITY, false},
        {"clouds, a time whose rate overflows", 1, 1e-39f, false},
        {"clouds, time not a number", 1, NAN, false},
    };
    for (SCase const& c : aCases)
    {
        // A new sky for each case, because a blend left running would change where the next one
        // starts.
        SSky s;
        ASSERT_TRUE(s.Load());
        s.m_Center.SetDefaultState(false);
        CKWeatherPreset a;
        s.m_Center.ExtChangePreset(c.m_u8Preset, c.m_fTime, &a);
        EXPECT_EQ(s.m_Center.m_u8TargetPreset, c.m_u8Preset) << c.m_szWhat;
        // While a blend runs, the current preset stays the one it started from (0) and only the
        // target names the new one; the two agree again when it ends.
        EXPECT_EQ(s.m_Center.m_u8CurrentPreset, c.m_bBlends ? 0 : c.m_u8Preset) << c.m_szWhat;
        EXPECT_EQ(s.m_Center.m_fBlendProgress, c.m_bBlends ? 0.0f : 1.0f) << c.m_szWhat;
        EXPECT_EQ(s.m_Working.m_SkyColor, c.m_bBlends ? c_Red : s.m_aPresets[c.m_u8Preset].m_SkyColor) << c.m_szWhat;
        // Immediate: the clouds take the preset's parameters at once; a blend gives them the target.
        uint32_t const u32Clusters = s.m_aPresets[c.m_u8Preset].m_CloudsPreset.m_ui32Clusters;
        if (c.m_bBlends)
        {
            EXPECT_EQ(s.m_Clouds.m_Target.m_ui32Clusters, u32Clusters) << c.m_szWhat;
            // The clouds' base is still that of preset 0, whose cluster count is 1, because the
            // blend has not advanced yet.
            EXPECT_EQ(s.m_Clouds.m_Base.m_ui32Clusters, 1u) << c.m_szWhat;
            EXPECT_TRUE(s.CloudsOn()) << c.m_szWhat;
        }
        else if (s.m_aPresets[c.m_u8Preset].m_u8Flags & CKWeatherPreset::eFlagClouds)
        {
            EXPECT_EQ(s.m_Clouds.m_Base.m_ui32Clusters, u32Clusters) << c.m_szWhat;
        }
        else
        {
            EXPECT_FALSE(s.CloudsOn()) << c.m_szWhat;
        }
    }
}

TEST(CKHkWeatherCenterTest, TheBlendRunsFromThePresetLastSetInFull)
{
    SSky s;
    ASSERT_TRUE(s.Load());
    s.m_Center.SetDefaultState(false);
    CKWeatherPreset a, b;
    s.m_Center.ExtChangePreset(1, 1.0f, &a);  // red to blue over a second
    s.Step(0.5f);
    EXPECT_EQ(s.m_Working.m_SkyColor, (CColor{100, 0, 100, 255}));
    EXPECT_EQ(ColorOf(s.m_aSkyGeometries[0]), (CColor{100, 0, 100, 255}));
    EXPECT_EQ(ColorOf(s.m_aSkyGeometries[1]), (CColor{100, 0, 100, 255}));
    // The layer colour blends too: (0, 0, 200, 128) to (200, 0, 0, 128).
    EXPECT_EQ(s.m_Working.m_SkyLayerColor, (CColor{100, 0, 100, 128}));
    EXPECT_EQ(ColorOf(s.m_LayerGeometry), (CColor{100, 0, 100, 128}));
    // The layer's alpha is 128 at both ends of the blend, so the geometry must be marked as using
    // alpha.
    EXPECT_NE(s.m_LayerGeometry.m_ui32RenderingFlags & CGeometry::c_u32AlphaBit, 0u);
    // Progress is now 0.75: red is 200 * 0.25 = 50 and blue 200 * 0.75 = 150.
    s.Step(0.25f);
    EXPECT_EQ(s.m_Working.m_SkyColor, (CColor{50, 0, 150, 255}));  // truncated 50 and 150
    // A change during the blend starts again from red (the preset set in
    // full), not from the colours shown.
    s.m_Center.ExtChangePreset(3, 1.0f, &b);
    EXPECT_EQ(s.m_Center.m_u8CurrentPreset, 0);
    // Halfway from red (200, 0, 0) to green (0, 200, 0) is (100, 100, 0). Starting from the colour
    // on screen, (50, 0, 150), would have given (25, 100, 75).
    s.Step(0.5f);
    EXPECT_EQ(s.m_Working.m_SkyColor, (CColor{100, 100, 0, 255}));
    EXPECT_EQ(s.m_Working.m_u8Flags, s.m_aPresets[0].m_u8Flags);  // flags stay the current preset's
    // Progress reaches 1 here, which makes the target the current preset and brings in its flags,
    // until now those of preset 0.
    s.Step(0.5f);
    EXPECT_EQ(s.m_Center.m_u8CurrentPreset, 3);
    EXPECT_EQ(s.m_Center.m_fBlendProgress, 1.0f);
    EXPECT_EQ(s.m_Working.m_SkyColor, c_Green);
    EXPECT_TRUE(s.m_Layer.IsHidden());  // green hides the layer
    // A stop blends back whatever the clouds bit, without switching the clouds on.
    s.m_Center.ExtStopPreset(3, 0.0f, &b);  // to blue at once
    s.m_Center.ExtChangePreset(2, 0.0f, &b);  // night, no clouds
    EXPECT_FALSE(s.CloudsOn());
    s.m_Center.ExtStopPreset(2, 2.0f, &b);
    EXPECT_EQ(s.m_Center.m_u8TargetPreset, 1);
    EXPECT_EQ(s.m_Center.m_fBlendProgress, 0.0f);
    EXPECT_FALSE(s.CloudsOn());
    EXPECT_EQ(s.m_Clouds.m_Target.m_ui32Clusters, 2u);
    // One second of a two-second blend is progress 0.5: blue goes from night's 50 to 200 and
    // stands at 125.
    s.Step(1.0f);
    EXPECT_EQ(s.m_Working.m_SkyColor, (CColor{0, 0, 125, 255}));
}

TEST(CKHkWeatherCenterTest, SkyNodesFollowThePresetsSwitches)
{
    SSky s;
    ASSERT_TRUE(s.Load());
    s.m_Center.SetDefaultState(false);
    // A colour that is neither a preset's nor the background, so the checks below can only pass if
    // the centre has written the clear colour.
    s.Screen()->m_ClearColor = {1, 2, 3, 4};
    CKWeatherPreset a;
    s.m_Center.ExtChangePreset(2, 0.0f, &a);  // night: no sky, switchable hidden
    EXPECT_TRUE(s.m_Sky.IsHidden());
    EXPECT_TRUE(s.m_Switchable.IsHidden());
    EXPECT_FALSE(s.m_Layer.IsHidden());
    s.Step(0.1f);
    EXPECT_EQ(s.Screen()->m_ClearColor, (CColor{0, 0, 50, 0}));  // the low 24 bits
    s.m_Center.ExtStopPreset(2, 0.0f, &a);
    EXPECT_FALSE(s.m_Sky.IsHidden());
    EXPECT_FALSE(s.m_Switchable.IsHidden());
    EXPECT_EQ(s.Screen()->m_ClearColor, (CColor{10, 20, 30, 0}));  // the background again
    // The layer's texture scrolls by the speeds times the step and loses its identity mark.
    s.m_Scroll.pos = {0, 0, 0};
    // A second bit is set beside the identity mark to show that only the mark is cleared.
    s.m_Scroll.flags = SSky::c_u32Identity | 1u;
    // Preset 0 scrolls at 0.5 and -0.25, so half a second moves the texture by 0.25 and -0.125.
    // Copying a preset leaves the speeds out, so these cannot have reached the working preset
    // through its assignment.
    s.Step(0.5f);
    EXPECT_FLOAT_EQ(s.m_Scroll.pos.x, 0.25f);
    EXPECT_FLOAT_EQ(s.m_Scroll.pos.y, -0.125f);
    EXPECT_EQ(s.m_Scroll.pos.z, 0.0f);
    EXPECT_EQ(s.m_Scroll.flags, 1u);
}
}  // namespace
