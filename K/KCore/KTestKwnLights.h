// The ".KWN" malformed-input harness's rows for the lights and backgrounds:
// light components (with and without blink), scene lights, light sets, the
// light manager, the background manager, the off-screen buffer, the
// post-rendering, colorized and distortion screen effects with their records,
// the video manager and the videos.
// Included by KTestKwnMalformed.h before its row list, whose world, object
// table and writers these use. Tests only.
#pragma once

#include "K/KModules/KGL/Main/CBackgroundManager.h"
#include "K/KModules/KGL/Main/CKPBuffer.h"
#include "K/KModules/KGL/Main/CLightManager.h"
#include "K/KModules/KGL/Main/ScreenFx/CColorizedScreenFx.h"
#include "K/KModules/KGL/Main/ScreenFx/CDistortionScreenFx.h"
#include "K/KModules/KGL/Main/ScreenFx/CPostRenderingFx.h"
#include "K/KModules/KGL/Main/Video/CVideoManager.h"
#include "K/KModules/KGL/Main/Video/IKVideo.h"
#include "K/KModules/KGL/SceneGraph/CLightComponent.h"
#include "K/KModules/KGL/SceneGraph/CSGLight.h"

namespace kwnmalformed
{
// The objects the light records name: two components, a set, a leaf.
struct SKwnLights
{
    // Handles follow the order of this list: 1 and 2 are the components, 3 the set, 4 the leaf. A
    // seed maker and its reader each build their own SKwnLights, so a handle written by one names
    // the matching object of the other only while this order stays the same for both.
    SKwnLights() : m_Table({&m_First, &m_Second, &m_Set, &m_Leaf}) {}
    ~SKwnLights()
    {
        m_First.Destroy();
        m_Second.Destroy();
        m_Leaf.Destroy();
    }
    CLightComponent m_First;
    CLightComponent m_Second;
    CLightSet m_Set;
    CSGLeaf m_Leaf;
    CKwnObjectTable m_Table;
};

// The light manager's constructor publishes it: a harness manager leaves the
// published one as it found it.
struct SKwnLightManagerKeeper
{
    // Taken when the keeper is constructed, so the keeper has to be declared before the manager
    // whose constructor replaces g_pLightManager. Being declared first it is also destroyed last,
    // and puts the pointer back after that manager has gone.
    CLightManager* m_pBefore = g_pLightManager;
    ~SKwnLightManagerKeeper() { g_pLightManager = m_pBefore; }
};

// One seed holds two records back to back, a plain component and then a blinking one, because
// ReadLightComponent loads two components in that order from a single stream.
inline std::vector<Bytes> LightComponentSeeds(CKwnWorld&)
{
    return {KwnWritten([](IKFile* f) {
        CLightComponent plain;
        plain.m_ui32Flags = CLightComponent::c_u32FlagContributes;
        plain.m_Color = CColor{10, 20, 30, 200};
        CLightComponent blinking;
        blinking.m_ui32Flags = CLightComponent::c_u32FlagBlink;
        // The blink data has to exist before its period and colour line are filled in below, and
        // before Save can write them.
        if (!blinking.AllocateBlinkData())
        {
            return false;
        }
        blinking.m_pBlinkData->m_fPeriod = 2.0f;
        uint32_t const au32Line[2] = {1, 2};
        uint8_t const au8Keys[16] = {0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0x80, 0x3F, 255, 128, 0, 255};
        CKTestMemFile line;
        line.Write(au32Line, 8);
        line.Write(au8Keys, 16);
        // Rewound to the first byte, since the colour line is filled by its own Load from the 24
        // bytes just written.
        line.m_uPosition = 0;
        return blinking.m_pBlinkData->m_oColorLine.Load(&line) == 1 && plain.Save(f, eSerializationLevel) == 1 &&
               blinking.Save(f, eSerializationLevel) == 1;
    })};
}

// The second component starts where the first stopped reading, so a wrong length in the first
// record shifts the second. Both are destroyed whatever the answer, as a load may have made blink
// data before it failed.
inline int ReadLightComponent(CKwnWorld& a_W, Bytes const& a_Input)
{
    CLightComponent plain, blinking;
    int iResult = KwnReadWithStream(a_W, a_Input, [&](IKFile* f) {
        return plain.Load(f, eSerializationLevel) == 1 && blinking.Load(f, eSerializationLevel) == 1 ? 1 : 0;
    });
    plain.Destroy();
    blinking.Destroy();
    return iResult;
}

// The record is written field by field: matrix, two references around the flags and bone byte, box
// type and component count, the two components, the box, sixteen set slots and a level number. The
// order has to match what CSGLight::Load reads.
inline std::vector<Bytes> SceneLightSeeds(CKwnWorld&)
{
    SKwnLights l;
    return {KwnWrittenWithHandles(l.m_Table, [&](IKFile* f) {
        LwMatrix m = {};
        m.right.x = m.up.y = m.at.z = 1.0f;
        m.flags = lwMATRIXTYPEORTHONORMAL;
        uint32_t const au32Leaf[1] = {CSGLight::c_u32FlagMoving};
        uint8_t const u8Bone = 255;
        uint32_t const au32Head[2] = {0, 2};  // box type, components
        IKSerializable* apComponents[2] = {&l.m_First, &l.m_Second};
        float const afBox[6] = {1.0f, 1.0f, 1.0f, -1.0f, -1.0f, -1.0f};
        // Sixteen slots are written with no count before them. The first names the set, and the
        // rest are null because the initializer leaves them so; this gives the reader both a
        // filled slot and empty ones.
        IKSerializable* apSets[16] = {&l.m_Set};
        int32_t const i32Level = 1;
        return f->Write(&m, sizeof m) == sizeof m && KWriteReference(f, nullptr) && f->Write(au32Leaf, 4) == 4 &&
               f->Write(&u8Bone, 1) == 1 && KWriteReference(f, nullptr) && f->Write(au32Head, 8) == 8 &&
               KWriteReferences(f, apComponents, 2) && f->Write(afBox, 24) == 24 && KWriteReferences(f, apSets, 16) &&
               f->Write(&i32Level, 4) == 4;
    })};
}

// PostLoad runs only on a light whose Load answered 1, and its own answer is then the row's
// result. The light is destroyed while the components and the set it may name still exist.
inline int ReadSceneLight(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnLights l;
    CSGLight light;
    int iResult = KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) {
            return light.Load(f, eSerializationLevel) == 1 ? light.PostLoad(eSerializationLevel) : 0;
        },
        &l.m_Table);
    light.Destroy();
    return iResult;
}

// The five component slots mix the cases a set can meet: two different components, an empty slot,
// the first component a second time, and a last empty slot.
inline std::vector<Bytes> LightSetSeeds(CKwnWorld&)
{
    SKwnLights l;
    return {KwnWrittenWithHandles(l.m_Table, [&](IKFile* f) {
        uint32_t const u32Mode = 2;
        float const afBox[6] = {2.0f, 2.0f, 2.0f, 0.0f, 0.0f, 0.0f};
        IKSerializable* apComponents[5] = {&l.m_First, &l.m_Second, nullptr, &l.m_First, nullptr};
        return f->Write(&u32Mode, 4) == 4 && f->Write(afBox, 24) == 24 && KWriteReference(f, &l.m_Leaf) &&
               KWriteReferences(f, apComponents, 5);
    })};
}

inline int ReadLightSet(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnLights l;
    CLightSet set;
    return KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return set.Load(f, eSerializationLevel); }, &l.m_Table);
}

inline std::vector<Bytes> LightManagerSeeds(CKwnWorld&)
{
    SKwnLights l;
    // The count is both written to the record and used as the number of references, so it may be
    // at most 2, the size of apSets. Count 0 gives a manager with no sets after its head; count 2
    // gives one set and one empty slot.
    auto Manager = [&](uint32_t a_u32Count) {
        return KwnWrittenWithHandles(l.m_Table, [&](IKFile* f) {
            uint32_t const u32Flags = 0;
            IKSerializable* apSets[2] = {&l.m_Set, nullptr};
            return KWriteReference(f, nullptr) && KWriteReference(f, &l.m_Set) && f->Write(&u32Flags, 4) == 4 &&
                   f->Write(&a_u32Count, 4) == 4 && KWriteReferences(f, apSets, a_u32Count);
        });
    };
    return {Manager(0), Manager(2)};
}

// The keeper comes first among the locals so that its destructor runs last, once the manager's
// constructor and Destroy have done with g_pLightManager.
inline int ReadLightManager(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnLightManagerKeeper keeper;
    SKwnLights l;
    CLightManager manager;
    int iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return manager.Load(f, eSerializationLevel); }, &l.m_Table);
    manager.Destroy();
    return iResult;
}

// The count here is a single byte, followed by two background records and then one fog byte for
// each of them. The first background has a root node and a render type, the second keeps its
// constructed values.
inline std::vector<Bytes> BackgroundManagerSeeds(CKwnWorld&)
{
    SKwnLights l;
    return {KwnWrittenWithHandles(l.m_Table, [&](IKFile* f) {
        uint32_t const u32Flags = 0;
        uint8_t const u8Count = 2, au8Fog[2] = {1, 0};
        CBackgroundData first, second;
        first.m_pRootNode = &l.m_Leaf;
        first.m_ui32RenderType = 1;
        return KWriteReference(f, nullptr) && KWriteReference(f, nullptr) && f->Write(&u32Flags, 4) == 4 &&
               f->Write(&u8Count, 1) == 1 && first.Save(f, eSerializationLevel) == 1 &&
               second.Save(f, eSerializationLevel) == 1 && f->Write(au8Fog, 2) == 2;
    })};
}

inline int ReadBackgroundManager(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnLights l;
    CBackgroundManager manager;
    int iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return manager.Load(f, eSerializationLevel); }, &l.m_Table);
    manager.Destroy();
    return iResult;
}

inline std::vector<Bytes> ColorizedSeeds(CKwnWorld&)
{
    SKwnLights l;
    return {KwnWrittenWithHandles(l.m_Table, [&](IKFile* f) {
        // The word is 0x80 for active, plus 2 << 8 for the mode and 3 << 10 for the priority: 0x80
        // + 0x200 + 0xC00 = 0xE80.
        uint32_t const u32Flags = 0x0E80;  // active, mode 2, priority 3
        CColorizedScreenData data;
        data.m_EndColor = CColor{0, 0, 0, 255};
        data.m_fFadeDuration = 0.5f;
        data.m_u8ColorBlendMode = 1;
        data.m_u8Flags = 2;
        return KWriteReference(f, nullptr) && KWriteReference(f, &l.m_Set) && f->Write(&u32Flags, 4) == 4 &&
               data.Save(f, eSerializationLevel) == 1;
    })};
}

// The stream carries the effect and then its data record. PostLoad runs between the two loads, so
// an effect that cannot be post-loaded ends the read before the data is touched.
inline int ReadColorized(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnLights l;
    CColorizedScreenFx fx;
    CColorizedScreenData data;
    return KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) {
            return fx.Load(f, eSerializationLevel) == 1 && fx.PostLoad(eSerializationLevel) == 1 &&
                           data.Load(f, eSerializationLevel) == 1
                       ? 1
                       : 0;
        },
        &l.m_Table);
}

// Apart from its two references the seed is 61 bytes: flags 4, grid 1, three floats 12, colour 4,
// key count 4, keys 24 and offset 12. The count of 3 goes with six floats, two for each key, so
// the two have to change together.
inline std::vector<Bytes> DistortionSeeds(CKwnWorld&)
{
    SKwnLights l;
    return {KwnWrittenWithHandles(l.m_Table, [&](IKFile* f) {
        uint32_t const u32Flags = 0x80;
        uint8_t const u8Grid = 6;
        float const afFloats[3] = {2.0f, 0.01f, 0.05f};
        CColor const color = g_opacWhite;
        uint32_t const u32Keys = 3;
        float const afKeys[6] = {0.0f, 0.0f, 0.5f, 1.0f, 1.0f, 0.0f};
        float const afOffset[3] = {0.0f, 1.0f, 0.0f};
        return KWriteReference(f, nullptr) && KWriteReference(f, nullptr) && f->Write(&u32Flags, 4) == 4 &&
               f->Write(&u8Grid, 1) == 1 && f->Write(afFloats, 12) == 12 && f->Write(&color, 4) == 4 &&
               f->Write(&u32Keys, 4) == 4 && f->Write(afKeys, 24) == 24 && f->Write(afOffset, 12) == 12;
    })};
}

inline int ReadDistortion(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnLights l;
    CDistortionScreenFx fx;
    CDistortionScreenData data;
    return KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) {
            return fx.Load(f, eSerializationLevel) == 1 && fx.PostLoad(eSerializationLevel) == 1 &&
                           data.Load(f, eSerializationLevel) == 1
                       ? 1
                       : 0;
        },
        &l.m_Table);
}

// The renderable objects a post-rendering effect names: a buffer as the node
// it extracts, a colorized effect as its trigger.
struct SKwnScreenObjects
{
    // Handles are 1 for the buffer, 2 for the colorized effect and 3 for the set. A mutated handle
    // can therefore give the post-rendering effect an object of the wrong class.
    SKwnScreenObjects() : m_Table({&m_Extracted, &m_Trigger, &m_Set}) {}
    CKPBuffer m_Extracted;
    CColorizedScreenFx m_Trigger;
    CLightSet m_Set;
    CKwnObjectTable m_Table;
};

// The common head of the renderable records: an empty reference, the set or null, then the flag
// word. The off-screen buffer's seed is this head alone, while the post-rendering seed adds its
// own fields after it.
inline bool KwnWriteRendable(IKFile* a_pFile, IKSerializable* a_pSet, uint32_t a_u32Flags)
{
    return KWriteReference(a_pFile, nullptr) && KWriteReference(a_pFile, a_pSet) && a_pFile->Write(&a_u32Flags, 4) == 4;
}

inline std::vector<Bytes> OffscreenBufferSeeds(CKwnWorld&)
{
    SKwnScreenObjects o;
    return {KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return KwnWriteRendable(f, &o.m_Set, 0x10); })};
}

// Every buffer the reader counted in is counted out again: the shared rasters
// and the external table are as the row found them.
inline int ReadOffscreenBuffer(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnScreenObjects o;
    CKPBuffer buffer;
    int iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return buffer.Load(f, eSerializationLevel); }, &o.m_Table);
    // Called for a failed load too, since the buffer may have been counted in before the failure.
    buffer.Destroy();
    return iResult;
}

inline std::vector<Bytes> PostRenderingSeeds(CKwnWorld&)
{
    SKwnScreenObjects o;
    return {KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
        uint32_t const au32Levels[2] = {1, 0};
        return KwnWriteRendable(f, nullptr, 0x100) && KWriteReference(f, &o.m_Extracted) &&
               KWriteReference(f, &o.m_Trigger) && f->Write(au32Levels, 8) == 8;
    })};
}

inline int ReadPostRendering(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnScreenObjects o;
    CKPBuffer buffer;
    // A created buffer stands beside the effect while it loads, post-loads and extracts. It is
    // destroyed after the effect, so it outlives everything the effect does here.
    buffer.InternalCreate();
    CPostRenderingFx fx;
    int iResult = KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) { return fx.Load(f, eSerializationLevel) == 1 ? fx.PostLoad(eSerializationLevel) : 0; },
        &o.m_Table);
    // Run whatever the load answered, so an effect left half read by a refused input must also
    // withstand an extraction without a camera or a time.
    fx.UpdateAndExtract(nullptr, nullptr);
    fx.Destroy();
    buffer.Destroy();
    return iResult;
}

// Both records are written from freshly constructed objects, field by field. The blur takes 4 + 1
// + 32 + 4 + 1 + 4 = 46 bytes and the HDR data 4 + 4 + 4 + 1 = 13, so the second record starts at
// byte 46 of 59.
inline std::vector<Bytes> BlurAndHDRSeeds(CKwnWorld&)
{
    return {KwnWritten([](IKFile* f) {
        CBlurData blur;
        CHDRData hdr;
        return f->Write(&blur.m_ui32Mode, 4) == 4 && f->Write(&blur.m_ui8Enabled, 1) == 1 &&
               f->Write(blur.m_afParameters, 32) == 32 && f->Write(&blur.m_ui32Value, 4) == 4 &&
               f->Write(&blur.m_ui8Passes, 1) == 1 && f->Write(&blur.m_Color, 4) == 4 &&
               f->Write(&hdr.m_fHDRLevel, 4) == 4 && f->Write(&hdr.m_ui32HDRMode, 4) == 4 &&
               f->Write(&hdr.m_Color, 4) == 4 && f->Write(&hdr.m_ui8Enabled, 1) == 1;
    })};
}

inline int ReadBlurAndHDR(CKwnWorld& a_W, Bytes const& a_Input)
{
    CBlurData blur;
    CHDRData hdr;
    return KwnReadWithStream(a_W, a_Input, [&](IKFile* f) {
        return blur.Load(f, eSerializationLevel) == 1 && hdr.Load(f, eSerializationLevel) == 1 ? 1 : 0;
    });
}

// A video manager's constructor makes it the engine's: a harness manager
// leaves the engine's as it found it.
struct SKwnVideoManagerKeeper
{
    // Null when there are no yellow pages; the destructor checks the same pointer before it writes
    // anything back. Like the light manager's keeper, it has to be declared before the manager.
    CVideoManager* m_pBefore = g_pYellowPages ? g_pYellowPages->GetVideoManager() : nullptr;
    ~SKwnVideoManagerKeeper()
    {
        if (g_pYellowPages)
        {
            g_pYellowPages->SetVideoManager(m_pBefore);
        }
    }
};

// Two videos a manager lists, and a set a renderable part may name.
struct SKwnVideos
{
    SKwnVideos() : m_Table({&m_First, &m_Second, &m_Set}) {}
    WIN32_CKVideo m_First;
    WIN32_CKVideo m_Second;
    CLightSet m_Set;
    CKwnObjectTable m_Table;
};

// Three entries with an empty one in the middle, so the reader meets a null between two videos,
// followed by the two fade times.
inline std::vector<Bytes> VideoManagerSeeds(CKwnWorld&)
{
    SKwnVideos v;
    return {KwnWrittenWithHandles(v.m_Table, [&](IKFile* f) {
        uint32_t const u32Count = 3;
        IKSerializable* apVideos[3] = {&v.m_First, nullptr, &v.m_Second};
        float const afFades[2] = {0.5f, 1.5f};
        return f->Write(&u32Count, 4) == 4 && KWriteReferences(f, apVideos, 3) && f->Write(afFades, 8) == 8;
    })};
}

inline int ReadVideoManager(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnVideoManagerKeeper keeper;
    SKwnVideos v;
    CVideoManager manager;
    int iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return manager.Load(f, eSerializationGame); }, &v.m_Table);
    // Both calls are made because the manager was loaded with the game type: the level's part and
    // the game's part are let go separately, and before the keeper puts the earlier manager back.
    manager.Destroy();
    manager.DestroyGame();
    return iResult;
}

// The game record (flags, name, alpha, value), then the level record (a
// trigger starter of two events, a texture name).
inline std::vector<Bytes> VideoSeeds(CKwnWorld&)
{
    SKwnVideos v;
    return {KwnWrittenWithHandles(v.m_Table, [&](IKFile* f) {
        uint32_t const au32Head[1] = {IKVideo::eFlagOnTexture | IKVideo::eFlagKeepStreams};
        char const szName[] = "Video\\intro.bik";
        // Names are written as a 16-bit length and then the characters, without the terminating
        // zero: "Video\\intro.bik" is 15 characters, so sizeof gives 16 and 15 is written.
        int16_t const i16Name = int16_t(sizeof szName - 1);
        uint32_t const au32Tail[2] = {255, 7};
        uint32_t const u32Triggers = 2;
        IKSerializable* apEvents[2] = {&v.m_Set, nullptr};
        char const szTexture[] = "video_tex";
        int16_t const i16Texture = int16_t(sizeof szTexture - 1);
        return f->Write(au32Head, 4) == 4 && f->Write(&i16Name, 2) == 2 &&
               f->Write(szName, unsigned(i16Name)) == unsigned(i16Name) && f->Write(au32Tail, 8) == 8 &&
               f->Write(&u32Triggers, 4) == 4 && KWriteReferences(f, apEvents, 2) && f->Write(&i16Texture, 2) == 2 &&
               f->Write(szTexture, unsigned(i16Texture)) == unsigned(i16Texture);
    })};
}

// The same video is loaded twice from one stream, first with the game type and then with the level
// type. The level record is read from wherever the game record ended, so a mutated name length in
// the first also moves the second.
inline int ReadVideo(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnVideos v;
    WIN32_CKVideo video;
    int iResult = KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) {
            return video.Load(f, eSerializationGame) == 1 && video.Load(f, eSerializationLevel) == 1 ? 1 : 0;
        },
        &v.m_Table);
    video.Destroy();
    return iResult;
}
}  // namespace kwnmalformed
