// The media of the generated tree: every controller picture, icon, sound,
// clip and material the code names loads as itself (not a default); the
// controller pictures draw exactly the cells the input atlases read; the
// clips decode at their size and length with their sound tracks.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <vorbis/vorbisfile.h>

#include "Common/AudioSoundLib/qSoundLibModule.h"
#include "Common/Audio/qSound.h"
#include "Common/Engine/qGameInputDef.h"
#include "Common/Engine/qI3dBillboardParticleRenderer.h"
#include "Common/Engine/qParticleEffect.h"
#include "Common/Engine/qParticleEmitterShapes.h"
#include "Common/Kernel/qConfigFile.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Render/qTexture.h"
#include "Common/Theora/qTheoraVideoDecoder.h"
#include "Common/Video/qVideo.h"
#include "Platform/Sound/PfSound_local.h"
#include "Platform/Sound/PfSound_testutil.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4MessageBoxHud.h"
#include "bridge/qCZ4Video.h"
#include "bridge/qZ4Inputs.h"
#include "tools/qContentMake/qContentManifest_testutil.h"
#include "tools/qContentMake/qContentTree_testutil.h"

namespace
{
// What the media builder ships beyond the program's own declarations: the
// ending video's three tracks (folder "18", base "W_V18", "_MainAudio" or
// "_" + the symbol of each authored language), KAudio's music and effects as
// the bridge opens them (sounds and streams), the particle texture, and the
// files read as they are.
qCContentManifestAdd const s_oMediaRows(
    {
        // Named as the end-game state builds them: the folder ends with a backslash.
        {"Videos", "18\\W_V18.ogv", &qContentClassOf<qCVideo>, "end-game video"},
        {"Videos", "18\\W_V18_MainAudio.ogg", &qContentClassOf<qCMusic>, "end-game video"},
        {"Videos", "18\\W_V18_EN.ogg", &qContentClassOf<qCMusic>, "end-game video, English"},
        {"Videos", "18\\W_V18_FR.ogg", &qContentClassOf<qCMusic>, "end-game video, French"},
        {"Videos", "VideoDecode.mat.ot", &qContentClassOf<qCMaterial>, "video state, decoding"},
        {"KAudio", "Musiques/Theme.ogg", &qContentClassOf<qCMusic>, "bridge, music stream"},
        {"KAudio", "Sons/Step.wav", &qContentClassOf<qCSound>, "bridge, waves"},
        {"KAudio", "Sons/Hit.wav", &qContentClassOf<qCSound>, "bridge, waves"},
        {"KAudio", "Sons/Pickup.wav", &qContentClassOf<qCSound>, "bridge, waves"},
        {"KAudio", "Voix/EN/0001.wav", &qContentClassOf<qCSound>, "bridge, voices"},
        {"KAudio", "Voix/EN/0001.wav", &qContentClassOf<qCMusic>, "bridge, voices"},
        {"KAudio", "Voix/FR/0001.wav", &qContentClassOf<qCSound>, "bridge, voices in French"},
        {"KAudio", "Voix/FR/0001.wav", &qContentClassOf<qCMusic>, "bridge, voices in French"},
        {"samples", "Textures/default_particle.png", &qContentClassOf<qCTexture>, "default particle material"},
        {"ui", "Textures/icon_helm.png", &qContentClassOf<qCTexture>, "message-box HUD, helmet icon"},
    },
    {
        {"Videos/Corvane.ogv", "root state's logo videos"},
        {"Videos/Vandrel.ogv", "root state's logo videos"},
        {"Videos/QEngine.ogv", "root state's logo videos"},
        {"Videos/18/W_V18.ogv", "end-game video"},
        {"KAudio/Voix/FR/0001.wav", "voices in French"},
        {"KAudio/Musiques/Theme.ogg", "music stream"},
    });

enum class EMediaKind { Texture, Material, Video, Music, Sound };

struct qSMediaRow
{
    char const* m_szArchive;
    char const* m_szStream;
    EMediaKind m_eKind;
};

// The tree with the program's audio module on the sound library's capture
// sink, so sounds and musics open as in the program.
class qCContentMediaTest : public qCContentTreeTest
{
protected:
    void SetUp() override
    {
        qCContentTreeTest::SetUp();
        PfSoundTest::ResetHooks();
        PfSoundTest::UseCaptureSink(true);
        m_oSettings.Open(qCTStr<char>((Root() + "EngineSettings.ini").c_str()));
        m_pModule = std::make_unique<qCSoundLibModule>();
        m_pModule->PreInitialize(m_oSettings, m_oSignal);
        m_pModule->InitializeModule();
    }
    void TearDown() override
    {
        m_vptrKept.clear();
        g_oMaterialLibrary.FlushPendingResources();
        g_oTextureLibrary.FlushPendingResources();
        if (m_pModule)
            m_pModule->TerminateModule();
        qCContentTreeTest::TearDown();
        m_pModule.reset();
        PfSoundTest::ResetHooks();
        *qCTSingleton<qIAudioModule>::_GrabPointer() = &g_oSoundLibAudioModule;
    }

    // Empty when the resource loads as itself, else why not.
    std::string Loads(qSMediaRow const& a_ro)
    {
        qCResourceRef const oRef{qCTStr<char>(a_ro.m_szArchive), qCTStr<char>(a_ro.m_szStream), nullptr};
        if (!g_oArchiveManager.FindArchiveEntry(oRef))
            return "no entry";
        qCTResourcePtr<qIResource> p;
        switch (a_ro.m_eKind)
        {
        case EMediaKind::Texture: p._Set(qCTexture::Request(oRef, qCRscRequest(qCTexture::c_uRqKeepPixels)).Get()); break;
        case EMediaKind::Material: p._Set(qCMaterial::Request(oRef, qCRscRequest::Default).Get()); break;
        case EMediaKind::Video: p._Set(qCVideo::Request(oRef, qCRscRequest::Default).Get()); break;
        case EMediaKind::Music: p = qCMusic::Request(oRef, qCRscRequest::Default); break;
        case EMediaKind::Sound: p = qCSound::Request(oRef, qCRscRequest::Default); break;
        }
        m_vptrKept.push_back(p);
        if (!p.Get())
            return "no resource";
        if (a_ro.m_eKind == EMediaKind::Sound)
        {
            // Sounds open on the library's thread.
            auto const* pApi = static_cast<PfSoundImpl const*>(static_cast<PfSound*>(p->m_pApi));
            auto const End = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (pApi && pApi->m_iOpenState.load() == PfOpenState_Loading && std::chrono::steady_clock::now() < End)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!pApi || pApi->m_iOpenState.load() != PfOpenState_Ready)
                return "the sound did not open";
        }
        if (p->GetResourceState() != qIResource::Loaded)
            return "not loaded";
        if (p->m_bDefaultLoaded)
            return "the default";
        return "";
    }

    qCConfigFile m_oSettings;
    qIEngineModule::tConfigSignal m_oSignal;
    std::unique_ptr<qCSoundLibModule> m_pModule;
    std::vector<qCTResourcePtr<qIResource>> m_vptrKept;
};

std::string _qMediaRefText(qCResourceRef const& a_ro)
{
    return std::string(a_ro.m_sArchiveId.m_sz) + "/" + a_ro.m_sStreamId.m_sz;
}
} // namespace

// References the code declares, and names built as the code builds them at run time.
TEST_F(qCContentMediaTest, EveryMediaResourceTheCodeNamesLoadsAsItself)
{
    std::vector<qSMediaRow> vRows;
    for (qCResourceRef const* p : {&g_oZ4PcKeyboardButtons, &g_oZ4Ps4Buttons, &g_oZ4XOneButtons, &g_oZ4SwitchButtons,
                                   &c_rrZ4MsgBoxHelmetIcon})
        vRows.push_back({p->m_sArchiveId.m_sz, p->m_sStreamId.m_sz, EMediaKind::Texture});
    vRows.push_back({qCZ4VideoGs::c_rDecodeMaterial.m_sArchiveId.m_sz, qCZ4VideoGs::c_rDecodeMaterial.m_sStreamId.m_sz,
                     EMediaKind::Material});
    std::vector<qSMediaRow> const vFixed = {
        // The boot's logo videos and their sound tracks.
        {"Videos", "Corvane.ogv", EMediaKind::Video},
        {"Videos", "Vandrel.ogv", EMediaKind::Video},
        {"Videos", "QEngine.ogv", EMediaKind::Video},
        {"Videos", "Corvane.ogg", EMediaKind::Music},
        {"Videos", "Vandrel.ogg", EMediaKind::Music},
        {"Videos", "QEngine.ogg", EMediaKind::Music},
        // The ending video: folder "18", base "W_V18", "_MainAudio" or "_" + language symbol.
        {"Videos", "18/W_V18.ogv", EMediaKind::Video},
        {"Videos", "18/W_V18_MainAudio.ogg", EMediaKind::Music},
        {"Videos", "18/W_V18_EN.ogg", EMediaKind::Music},
        {"Videos", "18/W_V18_FR.ogg", EMediaKind::Music},
        {"KAudio", "Musiques/Theme.ogg", EMediaKind::Music},
        {"KAudio", "Sons/Step.wav", EMediaKind::Sound},
        {"KAudio", "Sons/Hit.wav", EMediaKind::Sound},
        {"KAudio", "Sons/Pickup.wav", EMediaKind::Sound},
        {"samples", "Materials/default_particle.mat.ot", EMediaKind::Material},
        {"samples", "Textures/default_particle.png", EMediaKind::Texture},
    };
    vRows.insert(vRows.end(), vFixed.begin(), vFixed.end());
    // The first voice line, by the path the bridge builds and the look-up it
    // makes in the "KAudio" it finds when the root state sets the scene up.
    qCZ4GameScene oScene;
    qCZ4Bridge::SetupGameScene(oScene);
    std::vector<std::string> vVoices;
    for (bool bDefault : {true, false})
    {
        qCTString<char> const sPath = qCZ4Bridge::ComputeVoicePathFromIndex(1, bDefault);
        EXPECT_TRUE(std::filesystem::is_regular_file(std::string(sPath.m_sz))) << sPath.m_sz;
        qCResourceRef oRef;
        EXPECT_TRUE(qCZ4Bridge::FindAudioResourceRef(sPath, oRef, false)) << sPath.m_sz;
        vVoices.push_back(oRef.m_sStreamId.m_sz);
    }
    qCZ4Bridge::UnSetupGameScene();
    EXPECT_EQ(vVoices[0], "Voix/EN/0001.wav");
    for (std::string const& s : vVoices)
        vRows.push_back({"KAudio", s.c_str(), EMediaKind::Sound});

    for (qSMediaRow const& ro : vRows)
        EXPECT_EQ(Loads(ro), "") << ro.m_szArchive << "/" << ro.m_szStream;

    // The particle material's shader is in the shaders archive, its GLSL beside it.
    EXPECT_NE(g_oArchiveManager.FindArchiveEntry(qCResourceRef("shaders"_qs, "Particle.px.ot"_qs, nullptr)), nullptr);
    EXPECT_NE(g_oArchiveManager.FindArchiveEntry(qCResourceRef("shaders"_qs, "VideoDecode.px.ot"_qs, nullptr)), nullptr);
    for (char const* sz : {"Particle.gl.px", "Particle.gl.vx", "VideoDecode.gl.px", "VideoDecode.gl.vx"})
        EXPECT_TRUE(std::filesystem::is_regular_file(PathOf(std::string("@shaders/") + sz))) << sz;
    qCTResourcePtr<qCMaterial> const pDecode = qCMaterial::Request(qCZ4VideoGs::c_rDecodeMaterial, qCRscRequest::Default);
    ASSERT_NE(pDecode.Get(), nullptr);
    EXPECT_EQ(std::string(pDecode->m_oShaderRef.m_sStreamId.m_sz), "VideoDecode.px.ot") << _qMediaRefText(pDecode->m_oShaderRef);
}

// The default sphere billboard setup finds the shipped material: additive,
// vertex-coloured, two-sided, on the Particle shader, with its texture.
TEST_F(qCContentMediaTest, TheDefaultSphereBillboardSetupLoadsTheShippedParticleMaterial)
{
    qC3dParticleEffectSetting oSettings;
    oSettings.CreateDefaultSphereBillboardSetup();
    ASSERT_EQ(oSettings.m_oRenderSettings.GetCount(), 1u);
    auto const* pBillboard = dynamic_cast<qI3dBillboardParticleRendererSettings const*>(&oSettings.m_oRenderSettings.Get(0));
    ASSERT_NE(pBillboard, nullptr);
    qCMaterial const* const pMaterial = pBillboard->m_pMaterial.Get();
    ASSERT_NE(pMaterial, nullptr);
    EXPECT_FALSE(pMaterial->m_bDefaultLoaded);
    EXPECT_EQ(pMaterial->m_uAlphaMode, qCMaterial::AlphaMode::Additive);
    EXPECT_TRUE(pMaterial->m_bUsesVertexColor);
    EXPECT_EQ(pMaterial->m_uFaceCulling, qCMaterial::NoCulling);
    EXPECT_EQ(std::string(pMaterial->m_oShaderRef.m_sArchiveId.m_sz), "shaders");
    EXPECT_EQ(std::string(pMaterial->m_oShaderRef.m_sStreamId.m_sz), "Particle.px.ot");
    auto const* const pTexture = dynamic_cast<qCTextureShaderParam const*>(pMaterial->m_oParams._FindParam(qCGfxId("u_texture")));
    ASSERT_NE(pTexture, nullptr);
    ASSERT_NE(pTexture->m_tValue.Get(), nullptr);
    EXPECT_FALSE(pTexture->m_tValue->m_bDefaultLoaded);
    EXPECT_EQ(std::string(pTexture->m_tValue->GetStreamId().m_sz), "Textures/default_particle.png");
    oSettings.m_oRenderSettings.Clear();
    oSettings.m_oRenderSettings.m_vpSettings.Clear();
    oSettings.m_oEmitSettings.Clear();
    oSettings.m_oEmitSettings.m_vpSettings.Clear();
}

namespace
{
// The default atlas layouts: the cells each key's picture takes, 8 columns by 4 rows.
struct qSMediaAtlasCell
{
    unsigned int m_uKey;   // 143: the keyboard atlas's background picture
    unsigned int m_uColumn, m_uRow;
};

std::vector<qSMediaAtlasCell> const& _qMediaPadCells()
{
    static std::vector<qSMediaAtlasCell> const v = {
        {94, 0, 0}, {95, 1, 0}, {96, 2, 0}, {97, 3, 0},                  // pad buttons 0 to 3
        {100, 4, 0}, {101, 5, 0},                                        // triggers
        {98, 6, 0}, {99, 7, 0},                                          // shoulders
        {110, 0, 1}, {111, 0, 1}, {112, 0, 1}, {113, 0, 1},              // left stick
        {114, 1, 1}, {115, 1, 1}, {116, 1, 1}, {117, 1, 1},              // right stick
        {106, 2, 1}, {107, 3, 1}, {108, 4, 1}, {109, 5, 1},              // D-pad
        {103, 0, 2}, {102, 1, 2},                                        // start, back
    };
    return v;
}

std::vector<qSMediaAtlasCell> const& _qMediaKeyboardCells()
{
    static std::vector<qSMediaAtlasCell> const v = {
        {143, 0, 0},                                                     // the blank key
        {85, 3, 0}, {86, 4, 0}, {89, 5, 0}, {92, 6, 0}, {93, 7, 0},      // mouse buttons and wheel
        {91, 6, 3}, {90, 7, 3},                                          // mouse forward, back
        {59, 0, 1}, {60, 1, 1}, {61, 2, 1}, {62, 3, 1},                  // arrows
        {69, 4, 1}, {70, 5, 1}, {71, 6, 1}, {72, 7, 1},                  // page up, page down, begin, end
        {81, 0, 2}, {74, 1, 2}, {75, 2, 2}, {78, 3, 2}, {79, 4, 2},      // backspace, return, shift, space, tab
        {0, 5, 3},                                                       // no key
    };
    return v;
}

// The alpha of every pixel of the cell, and whether its 4-pixel margin is clear.
struct qSMediaCellScan
{
    unsigned int m_uOpaque = 0;     // alpha above 128
    unsigned int m_uMarginInk = 0;  // alpha above 0 in the margin
    std::vector<uint8_t> m_vBytes;
};

qSMediaCellScan _qMediaScanCell(qCTexture const& a_ro, unsigned int a_uColumn, unsigned int a_uRow)
{
    qSMediaCellScan o;
    unsigned int const uW = a_ro.GetWidth() / 8, uH = a_ro.GetHeight() / 4;
    uint8_t const* const p = static_cast<uint8_t const*>(a_ro.GetRawPixels());
    for (unsigned int y = 0; y < uH; ++y)
        for (unsigned int x = 0; x < uW; ++x)
        {
            uint8_t const* const q = p + (size_t(a_uRow * uH + y) * a_ro.GetWidth() + a_uColumn * uW + x) * 4;
            o.m_vBytes.insert(o.m_vBytes.end(), q, q + 4);
            bool const bMargin = x < 4 || y < 4 || x >= uW - 4 || y >= uH - 4;
            o.m_uOpaque += q[3] > 128;
            o.m_uMarginInk += bMargin && q[3] > 0;
        }
    return o;
}
} // namespace

// Each picture draws in exactly the cells its atlas reads (the engine's
// default layout, checked against the table too), inside a clear margin,
// every listed cell its own picture, every other cell empty.
TEST_F(qCContentMediaTest, ControllerPicturesFillExactlyTheCellsTheAtlasesRead)
{
    struct
    {
        qCResourceRef const* m_pRef;
        bool m_bKeyboard;
    } const aAtlases[] = {{&g_oZ4PcKeyboardButtons, true}, {&g_oZ4Ps4Buttons, false}, {&g_oZ4XOneButtons, false},
                          {&g_oZ4SwitchButtons, false}};
    for (auto const& ro : aAtlases)
    {
        SCOPED_TRACE(_qMediaRefText(*ro.m_pRef));
        qCTResourcePtr<qCTexture> const p = qCTexture::Request(*ro.m_pRef, qCRscRequest(qCTexture::c_uRqKeepPixels));
        ASSERT_NE(p.Get(), nullptr);
        ASSERT_FALSE(p->m_bDefaultLoaded);
        ASSERT_EQ(p->GetWidth() % 8, 0u);
        ASSERT_EQ(p->GetHeight() % 4, 0u);
        ASSERT_EQ(p->GetWidth() / 8, p->GetHeight() / 4) << "square cells";
        ASSERT_NE(p->GetRawPixels(), nullptr);
        ASSERT_GE(p->GetRawPixelsSize(), uint64_t(p->GetWidth()) * p->GetHeight() * 4);

        qCGameInputAtlas oAtlas;
        if (ro.m_bKeyboard)
            oAtlas.SetDefaultKeyboardLayout();
        else
            oAtlas.SetDefaultPadLayout();
        std::vector<qSMediaAtlasCell> const& vCells = ro.m_bKeyboard ? _qMediaKeyboardCells() : _qMediaPadCells();
        bool abListed[8][4] = {};
        for (qSMediaAtlasCell const& roCell : vCells)
        {
            qC2dQuadUv const* const pUv = roCell.m_uKey == 143 ? oAtlas.GetBackgroundUv() : oAtlas.GetKeyUv(roCell.m_uKey);
            ASSERT_NE(pUv, nullptr) << "key " << roCell.m_uKey;
            qC2dQuadUv const oCell = qCGameInputAtlas::Cell(roCell.m_uColumn, roCell.m_uRow);
            for (unsigned int i = 0; i < 4; ++i)
                EXPECT_EQ(pUv->m_av[i], oCell.m_av[i]) << "key " << roCell.m_uKey << " corner " << i;
            abListed[roCell.m_uColumn][roCell.m_uRow] = true;
        }
        std::vector<std::vector<uint8_t>> vDrawn;
        unsigned int const uCellPixels = (p->GetWidth() / 8) * (p->GetHeight() / 4);
        for (unsigned int c = 0; c < 8; ++c)
            for (unsigned int r = 0; r < 4; ++r)
            {
                qSMediaCellScan const o = _qMediaScanCell(*p.Get(), c, r);
                EXPECT_EQ(o.m_uMarginInk, 0u) << "cell (" << c << ", " << r << ") reaches its margin";
                if (!abListed[c][r])
                {
                    EXPECT_EQ(o.m_uOpaque, 0u) << "cell (" << c << ", " << r << ") is read by no key";
                    continue;
                }
                EXPECT_GT(o.m_uOpaque, uCellPixels / 8) << "cell (" << c << ", " << r << ") is nearly empty";
                for (std::vector<uint8_t> const& v : vDrawn)
                    EXPECT_NE(v, o.m_vBytes) << "cell (" << c << ", " << r << ") repeats another";
                vDrawn.push_back(o.m_vBytes);
            }
    }
}

namespace
{
// The seconds and the zero crossings a second of the first channel of an Ogg Vorbis file.
struct qSMediaTrack
{
    bool m_bOpened = false;
    int m_iChannels = 0;
    double m_dSeconds = 0.0;
    double m_dCrossingsPerSecond = 0.0;
    double m_dRms = 0.0;
};

qSMediaTrack _qMediaDecodeOgg(std::string const& a_sPath)
{
    qSMediaTrack o;
    OggVorbis_File oFile;
    if (ov_fopen(a_sPath.c_str(), &oFile) != 0)
        return o;
    o.m_bOpened = true;
    vorbis_info const* const pInfo = ov_info(&oFile, -1);
    o.m_iChannels = pInfo->channels;
    long const lRate = pInfo->rate;
    std::vector<float> v;
    for (;;)
    {
        float** ppf = nullptr;
        int iSection = 0;
        long const l = ov_read_float(&oFile, &ppf, 4096, &iSection);
        if (l <= 0)
            break;
        v.insert(v.end(), ppf[0], ppf[0] + l);
    }
    ov_clear(&oFile);
    o.m_dSeconds = double(v.size()) / double(lRate);
    unsigned int uCrossings = 0;
    double dSquares = 0.0;
    for (size_t i = 1; i < v.size(); ++i)
    {
        uCrossings += (v[i - 1] < 0.0f) != (v[i] < 0.0f);
        dSquares += double(v[i]) * v[i];
    }
    o.m_dCrossingsPerSecond = o.m_dSeconds > 0 ? uCrossings / o.m_dSeconds : 0.0;
    o.m_dRms = v.empty() ? 0.0 : std::sqrt(dSquares / double(v.size()));
    return o;
}
} // namespace

// The title cards and the ending video: a 320 x 180 picture in a 320 x 192
// frame, 2 s, the card's text in its upper part; each with its sound tracks.
TEST_F(qCContentMediaTest, ClipsDecodeAtTheirSizeAndLengthWithTheirTracks)
{
    struct
    {
        char const* m_szVideo;
        std::vector<char const*> m_vszTracks;
    } const aClips[] = {
        {"Corvane.ogv", {"Corvane.ogg"}},
        {"Vandrel.ogv", {"Vandrel.ogg"}},
        {"QEngine.ogv", {"QEngine.ogg"}},
        {"18/W_V18.ogv", {"18/W_V18_MainAudio.ogg", "18/W_V18_EN.ogg", "18/W_V18_FR.ogg"}},
    };
    for (auto const& ro : aClips)
    {
        SCOPED_TRACE(ro.m_szVideo);
        qCTheoraVideoDecoder oDecoder;
        ASSERT_TRUE(oDecoder.Open(qCTStr<char>(PathOf(std::string("Videos/") + ro.m_szVideo).c_str()), false,
                                  qEVideoDecodeOutput::RGBA));
        EXPECT_EQ(oDecoder.GetBufferSize(), qCUInt2(320, 192));
        EXPECT_EQ(oDecoder.GetDisplaySize(), qCUInt2(320, 180));
        EXPECT_EQ(oDecoder.GetDisplayOffset(), qCUInt2(0, 6));
        oDecoder.Start(0.0f);
        std::vector<uint8_t> vPixels(320 * 192 * 4), vMiddle;
        float const fStep = 1.0f / 50.0f;
        unsigned int uPictures = 0, uSteps = 0;
        while (!oDecoder.IsFinished() && uSteps < 1000)
        {
            ++uSteps;
            if (oDecoder.Progress(fStep, vPixels.data()) == qIVideoDecoder::NewPicture && ++uPictures == 25)
                vMiddle = vPixels;
        }
        // Two seconds of pictures: the last shows until 2 s.
        EXPECT_NEAR(float(uSteps) * fStep, 2.0f, 0.1f);
        EXPECT_GE(uPictures, 48u);
        EXPECT_LE(uPictures, 50u);
        ASSERT_EQ(vMiddle.size(), vPixels.size());
        // Light text on the dark card: above the middle, none in the bottom fifth.
        unsigned int uTop = 0, uBetween = 0, uBottom = 0;
        for (unsigned int y = 0; y < 180; ++y)
            for (unsigned int x = 0; x < 320; ++x)
            {
                uint8_t const* const q = &vMiddle[((y + 6) * 320 + x) * 4];
                bool const bLight = q[0] > 180 && q[1] > 180 && q[2] > 180;
                (y < 90 ? uTop : y >= 144 ? uBottom : uBetween) += bLight;
            }
        EXPECT_GT(uTop, 300u);
        EXPECT_EQ(uBottom, 0u);
        for (char const* szTrack : ro.m_vszTracks)
        {
            qSMediaTrack const o = _qMediaDecodeOgg(PathOf(std::string("Videos/") + szTrack).string());
            ASSERT_TRUE(o.m_bOpened) << szTrack;
            EXPECT_NEAR(o.m_dSeconds, 2.0, 0.05) << szTrack;
            EXPECT_GT(o.m_dRms, 0.02) << szTrack;
        }
    }
    // The language tracks are not the same recording: one pitch each.
    qSMediaTrack const oEnglish = _qMediaDecodeOgg(PathOf("Videos/18/W_V18_EN.ogg").string());
    qSMediaTrack const oFrench = _qMediaDecodeOgg(PathOf("Videos/18/W_V18_FR.ogg").string());
    EXPECT_NEAR(oEnglish.m_dCrossingsPerSecond, 2 * 330.0, 10.0);
    EXPECT_NEAR(oFrench.m_dCrossingsPerSecond, 2 * 294.0, 10.0);
}
