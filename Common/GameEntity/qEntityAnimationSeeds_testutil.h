// Tool support (never in the program): the stored-object seeds of the entity
// animation settings, their bloc and the older animatic: current forms as
// text and binary, every older minor, fixed arrays and bone weights with
// counts the input cannot hold, NaN times, speeds and loop durations in a
// settings object the fuzz target registers, spawns and runs.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

#include "Common/Animatic/qAnimatic.h"
#include "Common/Animatic/qAnimatic_testutil.h"
#include "Common/Cinematic/qFloatRampCineBloc.h"
#include "Common/GameEntity/qActivateEntityCpntCineBloc.h"
#include "Common/GameEntity/qEntityAnimationTexts_testutil.h"
#include "Common/GameEntity/qEntityCpnt3dGraphicObject.h"
#include "Common/GameEntity/qEntityCpntAnimaticPlayer.h"
#include "Common/GameEntity/qGameEntityCommon.h"
#include "Common/Serialization/qObjectFile_fuzz.h"

namespace qEntityAnimationSeeds
{
using namespace qEntityAnimationTexts;

// Loads the bytes into a fresh object and compares the outcome with the expected one. A mismatch
// is only printed to stderr, as "loads" for a seed that should have been refused or "does not
// load" for one that should have been read; the writing goes on either way.
template <class T>
void Check(std::string const& a_sName, std::string const& a_sBytes, bool a_bMustLoad)
{
    T* const p = NewSettings<T>();
    bool const bLoaded = LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(a_sBytes.data()), a_sBytes.size(), *p);
    if (bLoaded != a_bMustLoad)
        std::fprintf(stderr, "seed %s %s\n", a_sName.c_str(), bLoaded ? "loads" : "does not load");
    // Freed after a refused load too, since the object was made here and not by the loader.
    qISerializer::_DestroyObject(p);
}

template <class T>
void WriteText(std::string const& a_sFolder, std::string const& a_sName, std::string const& a_sText, bool a_bMustLoad = true)
{
    // The file is written before the check, so a seed with an unexpected outcome still ends up in
    // the folder.
    Write(a_sFolder, a_sName + ".ot", a_sText);
    Check<T>(a_sName, a_sText, a_bMustLoad);
}

// The text saver refuses NaN, so the NaN seeds are built twice: with this
// finite stand-in for the text, every "=4321" then written over by "=nan"
// (a text the loader refuses), and with NaN for the binary (which carries it).
float const c_fNaNStandIn = 4321.0f;

template <class T>
void WriteBoth(std::string const& a_sFolder, std::string const& a_sName, T& a_roText, T& a_roBinary)
{
    std::string sText = SaveText(a_roText);
    bool bNaN = false;
    // The line end in the pattern leaves longer numbers such as 43210 or 4321.5 alone. The search
    // resumes at the same place, which is fine because the shorter "=nan" written there cannot
    // match again. A field that really held 4321 would be replaced too, so no seed may use that
    // value for anything else.
    for (size_t u = sText.find("=4321\n"); u != std::string::npos; u = sText.find("=4321\n", u))
    {
        sText.replace(u, 6, "=nan\n");
        bNaN = true;
    }
    // One replaced value is enough to make the whole text a seed that must be refused; without
    // any, the text must load.
    WriteText<T>(a_sFolder, a_sName, sText, !bNaN);
    std::string const sBinary = SaveBinary(a_roBinary);
    Write(a_sFolder, a_sName + ".ob", sBinary);
    Check<T>(a_sName + " (binary)", sBinary, true);
}

// For objects without NaN, where one object can serve both forms.
template <class T>
void WriteBoth(std::string const& a_sFolder, std::string const& a_sName, T& a_ro)
{
    WriteBoth(a_sFolder, a_sName, a_ro, a_ro);
}

// Makes a component settings object, names it and appends it to the entity's own list, so the
// order of the calls is the order in the stored file. The list owns it from then on: the caller
// may go on filling it in but must not free it.
template <class T>
T* Named(qCEntitySettings& a_ro, char const* a_szName, bool a_bAuto)
{
    T* const p = NewSettings<T>();
    p->m_oCpntId.SetName(qCTStr<char>(a_szName));
    p->m_bAutoActivate = a_bAuto;
    a_ro.m_vpCpntSettings.AddParam(p);
    return p;
}

void AddRamp(qCCinematic& a_ro, char const* a_szName)
{
    qCBasicFloatRampCineBloc* const p = NewSettings<qCBasicFloatRampCineBloc>();
    p->m_sBlocName = qCTStr<char>(a_szName);
    a_ro.AddBloc(*p);
}

// The rig below and its parts, each written alone too.
struct qSRig
{
    // Owns everything the other pointers lead to, the bloc through the timeline of the walk.
    // Destroying the rig leaves them all dangling.
    qCEntitySettingsGo* m_pRig;
    qCEntityCpntAnimaticSettings* m_pWalk;
    qCActivateEntityCpntCineBloc* m_pBloc;
    qCEntityCpntQuadDirAnimaticSettings* m_pQuad;
    qCEntityCpntQuadDirTwoSpeedAnimaticSettings* m_pTwo;
    qCEntityCpntAnimLayerNodeSettings* m_pLayer;
    qCEntityCpntAnimClipSettings* m_pClip;
    qCEntityCpntRootMotionSettings* m_pMotion;
};

// fNaN: NaN, or the text's stand-in for it.
inline qSRig BuildRig(float const fNaN)
{
    // A rig of every kind; NaN times, speeds and loop durations where they
    // would reach a loop or a division.
    qCEntitySettingsGo* const pRig = NewSettings<qCEntitySettingsGo>();
    pRig->SetGoName("Mover"_qs);
    qCEntitySettings& ro = pRig->GrabEntitySettings();
    qCEntityCpnt3dGraphicObjectSettings* const pBody = Named<qCEntityCpnt3dGraphicObjectSettings>(ro, "Body", true);
    pBody->m_oAnimNode.m_oCpntName.SetName("Layer"_qs);
    Named<qCEntityCpntAnimaticPlayerSettings>(ro, "Base", true);
    Named<qCEntityCpntAnimaticPlayerSettings>(ro, "Upper", true);
    qCEntityCpntAnimaticSettings* const pWalk = Named<qCEntityCpntAnimaticSettings>(ro, "Walk", false);
    pWalk->m_oAnimaticPlayer.m_oCpntName.SetName("Base"_qs);
    pWalk->m_fPlaySpeed = -1.0f;
    pWalk->m_bExtractRootMotion = true;
    pWalk->m_fRootMotionScale = 0.5f;
    pWalk->m_oUseAlternateAnimation.m_oCpntId.SetName("Quad"_qs);
    pWalk->m_oUseAlternateAnimation.m_iValueId = 265454378;
    pWalk->m_oAlternateAnimation = qCTResourceRef<qCAnimation>("Anims"_qs, "Alt.qanm"_qs);
    pWalk->m_oAnimation = qCTResourceRef<qCAnimation>("Anims"_qs, "Walk.qanm"_qs);
    pWalk->m_oCinematic.m_fDuration = 1.0f;
    AddRamp(pWalk->m_oCinematic, "MOVE_ANIM");
    qCActivateEntityCpntCineBloc* const pBloc = NewSettings<qCActivateEntityCpntCineBloc>();
    // Runs from 0.25 s to 0.75 s, inside the 1 s timeline set above, and refers to the "Motion"
    // component, which is added to the rig only further down. References go by name, so the order
    // of creation does not matter for them.
    pBloc->m_fStartTime = 0.25f;
    pBloc->m_fDuration = 0.5f;
    pBloc->m_oCpnt.m_oCpntName.SetName("Motion"_qs);
    pWalk->m_oCinematic.AddBloc(*pBloc);
    qCEntityCpntQuadDirAnimaticSettings* const pQuad = Named<qCEntityCpntQuadDirAnimaticSettings>(ro, "Quad", false);
    pQuad->m_oAnimaticPlayer.m_oCpntName.SetName("Upper"_qs);
    pQuad->m_oPlaySpeed.m_oDefaultValue.SetValue(fNaN);
    pQuad->m_fAngleSpeed = fNaN;
    // Only the first animation is filled in; the remaining slots stay empty references, so the
    // seed also covers a partly filled array.
    pQuad->m_aoAnims[0] = qCTResourceRef<qCAnimation>("Anims"_qs, "F.qanm"_qs);
    qCEntityCpntQuadDirTwoSpeedAnimaticSettings* const pTwo = Named<qCEntityCpntQuadDirTwoSpeedAnimaticSettings>(ro, "Two", false);
    pTwo->m_oAnimaticPlayer.m_oCpntName.SetName("Upper"_qs);
    pTwo->m_fRatioBlendTime = fNaN;
    pTwo->m_fBlendDuration = fNaN;
    pTwo->m_oSpeedRatio.m_oDefaultValue.SetValue(fNaN);
    qCEntityCpntAnimLayerNodeSettings* const pLayer = Named<qCEntityCpntAnimLayerNodeSettings>(ro, "Layer", true);
    pLayer->m_oBaseAnimNode.m_oCpntName.SetName("Base"_qs);
    pLayer->m_oLayerAnimNode.m_oCpntName.SetName("Upper"_qs);
    pLayer->m_fBlendDuration = fNaN;
    pLayer->m_bUseBoneWeights = true;
    pLayer->m_vfBoneWeights.AddParam(fNaN);
    // Names itself as its layer input, which makes a cycle of one node. It takes "Layer" as its
    // base, but nothing else in the rig takes "Ring" as input, so the chain from "Body" through
    // "Layer" to "Base" and "Upper" stays free of cycles.
    qCEntityCpntAnimLayerNodeSettings* const pRing = Named<qCEntityCpntAnimLayerNodeSettings>(ro, "Ring", true);
    pRing->m_oBaseAnimNode.m_oCpntName.SetName("Layer"_qs);
    pRing->m_oLayerAnimNode.m_oCpntName.SetName("Ring"_qs);
    // Chains the three animatics that do not activate on their own: "Walk" in, "Quad" as the loop,
    // "Two" out. At its end it names itself as the next to activate, so the clip can start over,
    // here with a NaN loop duration.
    qCEntityCpntAnimClipSettings* const pClip = Named<qCEntityCpntAnimClipSettings>(ro, "Clip", true);
    pClip->m_oAnimaticIn.m_oCpntName.SetName("Walk"_qs);
    pClip->m_oAnimaticLoop.m_oCpntName.SetName("Quad"_qs);
    pClip->m_oAnimaticOut.m_oCpntName.SetName("Two"_qs);
    pClip->m_oActivateOnEnd.m_oCpntName.SetName("Clip"_qs);
    pClip->m_fLoopDuration = fNaN;
    // A clip with no animatic at all, only a loop duration of 0.5 s and a follower to activate.
    qCEntityCpntAnimClipSettings* const pEmpty = Named<qCEntityCpntAnimClipSettings>(ro, "Empty", true);
    pEmpty->m_oActivateOnEnd.m_oCpntName.SetName("Walk"_qs);
    pEmpty->m_fLoopDuration = 0.5f;
    qCEntityCpntRootMotionSettings* const pMotion = Named<qCEntityCpntRootMotionSettings>(ro, "Motion", true);
    pMotion->m_bUseDirectionValue = true;
    pMotion->m_oMotionScale.m_oDefaultValue.SetValue(fNaN);
    return {pRig, pWalk, pBloc, pQuad, pTwo, pLayer, pClip, pMotion};
}

inline void WriteAll(std::string const& a_sFolder)
{
    std::string const& f = a_sFolder;
    qSRig const t = BuildRig(c_fNaNStandIn), b = BuildRig(std::nanf(""));
    WriteBoth(f, "anim-rig", *t.m_pRig, *b.m_pRig);
    // Each kind alone, current form.
    WriteBoth(f, "anim-single", *t.m_pWalk, *b.m_pWalk);
    // This kind and the next four carry NaN, so their texts must be refused while their binaries
    // load. The walk and the bloc have none, so both of their forms must load.
    WriteBoth(f, "anim-quad", *t.m_pQuad, *b.m_pQuad);
    WriteBoth(f, "anim-two", *t.m_pTwo, *b.m_pTwo);
    WriteBoth(f, "anim-layer", *t.m_pLayer, *b.m_pLayer);
    WriteBoth(f, "anim-clip", *t.m_pClip, *b.m_pClip);
    WriteBoth(f, "anim-motion", *t.m_pMotion, *b.m_pMotion);
    WriteBoth(f, "anim-bloc", *t.m_pBloc, *b.m_pBloc);
    // Frees the parts along with the rigs, so this has to stay after the last part is written.
    qISerializer::_DestroyObject(t.m_pRig);
    qISerializer::_DestroyObject(b.m_pRig);

    // Every older minor; the clip also under its former class name.
    for (unsigned int u : {0u, 1u})
        WriteText<qCEntityCpntAnimaticSettings>(f, "anim-single-minor" + std::to_string(u), OlderSingleText(u));
    // These minors can be cut out of the current text. Minors 0 and 1 have another layout, with an
    // embedded animatic, and need their own builder.
    for (unsigned int u : {2u, 3u, 4u})
        WriteText<qCEntityCpntAnimaticSettings>(f, "anim-single-minor" + std::to_string(u), OlderSingleCutText(u));
    // Each list runs up to one below the class's current minor: the quad is at 5, so 0 to 4; the
    // two-speed and the layer are at 3, so 0 to 2. Raising a minor calls for another entry here
    // and a matching case in the text builder.
    for (unsigned int u : {0u, 1u, 2u, 3u, 4u})
        WriteText<qCEntityCpntQuadDirAnimaticSettings>(f, "anim-quad-minor" + std::to_string(u), OlderQuadDirText(u));
    for (unsigned int u : {0u, 1u, 2u})
        WriteText<qCEntityCpntQuadDirTwoSpeedAnimaticSettings>(f, "anim-two-minor" + std::to_string(u), OlderTwoSpeedText(u));
    for (unsigned int u : {0u, 1u, 2u})
        WriteText<qCEntityCpntAnimLayerNodeSettings>(f, "anim-layer-minor" + std::to_string(u), OlderLayerText(u));
    for (unsigned int u : {0u, 1u, 2u, 3u, 4u})
        WriteText<qCEntityCpntAnimClipSettings>(f, "anim-clip-minor" + std::to_string(u), OlderClipText(u));
    // Only the name changes; the class number in the brackets stays, and the text is still
    // expected to load.
    WriteText<qCEntityCpntAnimClipSettings>(f, "anim-clip-renamed",
                                            Replace(OlderClipText(1), "qCEntityCpntAnimClipSettings[", "qCEntityCpntBasicAttackSettings["));
    for (unsigned int u : {0u, 1u})
        WriteText<qCEntityCpntRootMotionSettings>(f, "anim-motion-minor" + std::to_string(u), OlderRootMotionText(u));

    // The animatic of older data at minors 0, 1, 3, 4 and 5.
    qCAnimatic oAnimatic("Anims"_qs, "Walk.qanm"_qs);
    oAnimatic.m_fPlaySpeed = 2.0f;
    oAnimatic.m_bRevertAnimation = true;
    oAnimatic.m_oCinematic.m_fDuration = 3.0f;
    AddRamp(oAnimatic.m_oCinematic, "MOVE_ANIM");
    // Saved in its current form, minor 5. The older texts below are edited from the same object's
    // text, so they carry the same speed, reversal and timeline.
    WriteBoth(f, "animatic-minor5", oAnimatic);
    std::string const sAnimatic = SaveText(oAnimatic);
    for (unsigned int u : {0u, 1u, 3u, 4u})
        WriteText<qCAnimatic>(f, "animatic-minor" + std::to_string(u), qAnimaticOlderText(sAnimatic, u));

    // Fixed arrays with counts 0, 3, 5, 9 and 2^32 - 1; bone weights with
    // counts the input cannot hold.
    std::string const sQuad = OlderQuadDirText(4);
    // The "R" reference is the last of the four, so its start and end are where the variants cut
    // an entry out or put one in. The literal on the next line must stay identical to this one, as
    // its length gives the end.
    size_t const uRight = sQuad.find("s|=Anims\ns|=R.qanm\n");
    std::string const sRight = "s|=Anims\ns|=R.qanm\n";
    // For 0, 3 and 5 the references are cut or added along with the count, so the text stays
    // consistent and must load, even with one more than the four slots. For 9 and the maximum only
    // the count changes, and just the maximum must be refused.
    struct
    {
        char const* m_szName;
        std::string m_sText;
        bool m_bLoads;
    } const aArrays[] = {
        {"anim-quad-array0", Replace(sQuad.substr(0, sQuad.find("s|=Anims\ns|=F.qanm\n")) + sQuad.substr(uRight + sRight.size()),
                                     "u|Array.Length=4\n", "u|Array.Length=0\n"), true},
        {"anim-quad-array3", Replace(sQuad.substr(0, uRight) + sQuad.substr(uRight + sRight.size()), "u|Array.Length=4\n",
                                     "u|Array.Length=3\n"), true},
        {"anim-quad-array5", Replace(sQuad.substr(0, uRight + sRight.size()) + "s|=Anims\ns|=X.qanm\n" + sQuad.substr(uRight + sRight.size()),
                                     "u|Array.Length=4\n", "u|Array.Length=5\n"), true},
        // Past the object's end the text reads empty references: it loads.
        {"anim-quad-array9", Replace(sQuad, "u|Array.Length=4\n", "u|Array.Length=9\n"), true},
        {"anim-quad-array-max", Replace(sQuad, "u|Array.Length=4\n", "u|Array.Length=4294967295\n"), false},
    };
    for (auto const& r : aArrays)
        WriteText<qCEntityCpntQuadDirAnimaticSettings>(f, r.m_szName, r.m_sText, r.m_bLoads);
    std::string const sTwo = OlderTwoSpeedText(2);
    // Eight references remain under a count of 4294967295, so the load has to fail.
    WriteText<qCEntityCpntQuadDirTwoSpeedAnimaticSettings>(f, "anim-two-array-max",
                                                           Replace(sTwo, "u|Array.Length=8\n", "u|Array.Length=4294967295\n"), false);
    qCEntityCpntAnimLayerNodeSettings* const pWeights = NewSettings<qCEntityCpntAnimLayerNodeSettings>();
    for (float fW : {0.0f, 1.0f, 0.5f})
        pWeights->m_vfBoneWeights.AddParam(fW);
    // Frees pWeights once its text is taken; the pointer must not be used after this.
    std::string const sWeights = SavedText(pWeights);
    // Both texts still hold just three weights, so a loader that reserved room by the count alone
    // would ask for far more than the input can fill. The second count is the largest 32-bit
    // value, where adding one wraps to 0.
    WriteText<qCEntityCpntAnimLayerNodeSettings>(f, "anim-layer-weights-million",
                                                 Replace(sWeights, "u|Vector.Length=3\n", "u|Vector.Length=1000001\n"), false);
    WriteText<qCEntityCpntAnimLayerNodeSettings>(f, "anim-layer-weights-max",
                                                 Replace(sWeights, "u|Vector.Length=3\n", "u|Vector.Length=4294967295\n"), false);
}
} // namespace qEntityAnimationSeeds
