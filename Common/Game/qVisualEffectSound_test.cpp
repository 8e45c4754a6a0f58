// The sound kind of visual effect on a recording audio module (plays need a
// node and a scene; 2D or at the instance's place; moves through the node's
// world matrix; stops on detach), its setting's stored form, and one table
// of the edge cases of visual-effect groups and pools.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qParticleEmitterShapes.h"
#include "Common/Engine/qVisualEffectParticle.h"
#include "Common/Engine/qVisualEffect_testutil.h"
#include "Common/Game/qSoundDesc_testutil.h"
#include "Common/Game/qVisualEffectSound.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// The tests build groups of settings in code, let SynchronizeRuntimePool create the matching
// runtimes, and compare what the recording audio module and the visit log wrote down as text.
// Reading a record also empties it, so a test takes it once before the step it cares about and
// then sees that step alone. The table at the end runs its cases in order on one shared rig, scene
// and node, so a case must leave nothing behind that a later one could pick up.
std::string VfxSoundTestPlays(qCSoundDescRig& a_roRig)
{
    std::string s;
    for (std::string const& r : a_roRig.m_oModule.TakePlays())
        s += (s.empty() ? "" : "; ") + r;
    return s;
}

template <class T>
T& VfxSoundTestAdd(qCVisualEffectSettings& a_roGroup, char const* a_szName)
{
    // Objects are made through the metaclass and handed to the group; the returned reference is
    // good for as long as the group keeps the setting.
    T* const p = qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
    p->m_sName = qCTStr<char>(a_szName);
    a_roGroup.AddSetting(*p);
    return *p;
}

// A sound setting on "fx/a.wav" (registered, no gasp) or a particle setting
// with one point emitter.
qCVisualEffectSoundSetting& VfxSoundTestAddSound(qCVisualEffectSettings& a_roGroup, bool a_b2d)
{
    qCVisualEffectSoundSetting& r = VfxSoundTestAdd<qCVisualEffectSoundSetting>(a_roGroup, "sound");
    r.m_oSoundDesc.m_rrSound.Set("snd"_qs, "fx/a.wav"_qs);
    r.m_oSoundDesc.m_fGaspDuration = 0.0f;
    r.m_oSoundDesc.Set2d(a_b2d);
    // Reading from a file registers the description, but one built in code has to be registered by
    // hand.
    r.m_oSoundDesc.GameRegister();
    return r;
}

// The emitter gives a traversal two visits for each particle effect: the effect and then its
// emitter.
void VfxSoundTestAddParticle(qCVisualEffectSettings& a_roGroup, char const* a_szName)
{
    qCVisualEffectParticleSetting& r = VfxSoundTestAdd<qCVisualEffectParticleSetting>(a_roGroup, a_szName);
    r.m_oEffectSetting.m_oEmitSettings.AddSetting(*qCTRegisterClass<qC3dParticleEmitterPointSettings>::MetaClass()
                                                       ->CreateObjectPtrT<qC3dParticleEmitterPointSettings>());
}
} // namespace

TEST(qCVisualEffectSound, PlaysWithNodeAndSceneAtTheScenesTimeAndFollowsTheNode)
{
    // Both modes run the same steps, so the 2D round also shows that transforms leave its position
    // at zero.
    for (bool b2d : {false, true})
    {
        SCOPED_TRACE(b2d);
        qCSoundDescRig oRig{"fx/a.wav"};
        qCVisualEffectSettings oGroup;
        VfxSoundTestAddSound(oGroup, b2d);
        qCVisualEffectRtPool oPool;
        oGroup.SynchronizeRuntimePool(oPool);
        ASSERT_EQ(oPool.GetCount(), 1u);
        // The cast holds because the sound setting names qCVisualEffectSound as its runtime class.
        qCVisualEffectSound& r = static_cast<qCVisualEffectSound&>(oPool.Get(0));
        qCGameScene oScene;
        // The scene's time differs from the default time passed to Start, so the check for 2 below
        // tells which of them was used.
        oScene.m_tTime.m_fTime = 2.0f;
        qCBasic3dGraphNode oNode;
        oNode.SetTranslation(qCVec3(0.0f, 5.0f, 0.0f));
        // The node belongs to no scene graph that would update it, so its world matrix is computed
        // here.
        oNode.ForceUpdateWorldTransformRec();
        qCMatrix4 m = qCMatrix4::Identity;
        m.SetRow(3, qCVec3(1.0f, 0.0f, 0.0f));
        qSTime oTime;
        // Clears what registering the sound may have recorded.
        oRig.m_oModule.Take();
        r.Start(oTime);                         // neither node nor scene
        r.SetContextScene(&oScene);
        r.Start(oTime);                         // a scene, no node
        r.SetTransform(m);
        // Two starts and a transform have gone by without a node, and none of them may leave a
        // trace.
        EXPECT_EQ(VfxSoundTestPlays(oRig), "");
        EXPECT_EQ(r.m_oInstance.m_vPosition, qCVec3::Null);
        r.Attach(oNode);
        r.SetTransform(m);                      // 3D: the translation through the node's world matrix
        // The node's (0, 5, 0) and the translation (1, 0, 0) add up to (1, 5, 0).
        EXPECT_EQ(r.m_oInstance.m_vPosition, b2d ? qCVec3::Null : qCVec3(1.0f, 5.0f, 0.0f));
        float fPlayedAt = -1.0f;
        // The callback runs inside the module's play, so it also proves that the description
        // stores its play time before it calls the module.
        oRig.m_oModule.m_fOnPlay = [&](qCSoundInstance const&) { fPlayedAt = r.GetSoundSettings()->m_oSoundDesc.m_fLastPlayTime; };
        r.Start(oTime);
        EXPECT_EQ(fPlayedAt, 2.0f);
        // The position 1 5 0 in the 3D text shows that the place set before the start survives the
        // instance being initialised again.
        EXPECT_EQ(VfxSoundTestPlays(oRig), b2d ? "2d fx/a.wav vol 0.5 pitch 1 loop 0 fade -1 -1"
                                               : "3d fx/a.wav vol 0.5 pitch 1 loop 0 fade -1 -1 dist 25 100 "
                                                 "pos 1 5 0 vel 0 0 0");
        oRig.m_oModule.Take();
        // Stop and detach stop the sound at once; a second detach has nothing to stop.
        r.Stop(false);
        EXPECT_EQ(oRig.m_oModule.Take(), std::vector<std::string>{"Stop"});
        // Started again so that the detach has a sound to stop.
        r.Start(oTime);
        oRig.m_oModule.Take();
        r.Detach();
        EXPECT_EQ(oRig.m_oModule.Take(), std::vector<std::string>{"Stop"});
        EXPECT_EQ(r.m_pAttachedNode, nullptr);
        r.Detach();
        EXPECT_TRUE(oRig.m_oModule.Take().empty());
        // A sound ends every traversal without a visit.
        qCVfxTestTraverser oTraverser;
        EXPECT_FALSE(r.TraverseRuntimes(oTraverser));
        EXPECT_EQ(oTraverser.m_uVisits, 0u);
    }
}

TEST(qCVisualEffectSoundSetting, TheDescriptionIsStoredAndRegisteredOnceRead)
{
    qCSoundDescRig oRig{"fx/a.wav"};
    qCVisualEffectSettings oGroup;
    qCVisualEffectSoundSetting& r = VfxSoundTestAdd<qCVisualEffectSoundSetting>(oGroup, "boom");
    r.m_oSoundDesc.m_rrSound.Set("snd"_qs, "fx/a.wav"_qs);
    r.m_oSoundDesc.m_fVolume = 0.75f;
    // Setting the sound's name and path loads nothing by itself, which gives the checks around the
    // save a known start.
    EXPECT_FALSE(r.m_oSoundDesc.IsLoaded());
    std::string const s = qTestSaveText(oGroup);
    EXPECT_FALSE(r.m_oSoundDesc.IsLoaded());   // saving registers nothing
    qCVisualEffectSettings oBack;
    ASSERT_TRUE(qTestLoadText(s, oBack));
    ASSERT_EQ(oBack.GetCount(), 1u);
    qCVisualEffectSoundSetting const& roBack = static_cast<qCVisualEffectSoundSetting const&>(oBack.Get(0));
    EXPECT_STREQ(roBack.m_sName.m_sz, "boom");
    EXPECT_EQ(roBack.m_oSoundDesc.m_fVolume, 0.75f);
    EXPECT_TRUE(roBack.m_oSoundDesc.IsLoaded());
    // A cut description fails the group.
    qCVisualEffectSettings oCut;
    // The text ends in the middle of the description. The load must fail and the group must not
    // keep the half-read setting.
    EXPECT_FALSE(qTestLoadText(s.substr(0, s.rfind("b|=")), oCut));
    EXPECT_EQ(oCut.GetCount(), 0u);
}

TEST(qCVisualEffectSettings, EdgeCasesOfGroupsAndPools)
{
    qCSoundDescRig oRig{"fx/a.wav"};
    qCGameScene oScene;
    qCBasic3dGraphNode oNode;
    qSTime const oTime;
    // Each case boils its outcome down to a short string, so a single comparison serves them all
    // and a failure prints the case's name.
    struct qSCase
    {
        char const* m_szName;
        std::function<std::string()> m_fnRun;
        char const* m_szExpected;
    };
    qSCase const aCases[] = {
        {"a setting added to an attached pool's group joins attached and in the scene",
         [&]
         {
             qCVisualEffectSettings oGroup;
             qVfxTestAdd(oGroup, "a");
             qCVisualEffectRtPool oPool;
             oGroup.SynchronizeRuntimePool(oPool);
             oPool.SetContextScene(&oScene);
             oPool.Attach(oNode);
             // The second setting arrives after the pool has its node and scene. Synchronising
             // again creates runtime 1, which must be given both.
             qVfxTestAdd(oGroup, "b");
             oGroup.SynchronizeRuntimePool(oPool);
             qCVfxTestEffect const& r = static_cast<qCVfxTestEffect const&>(oPool.Get(1));
             std::string const s = std::string(r.m_pNode == &oNode ? "node" : "no node") + " "
                                   + (r.m_pScene == &oScene ? "scene" : "no scene");
             oPool.Detach();
             // The log is shared by the whole program, and the next case compares its full
             // content.
             g_vsVfxTestLog.clear();
             return s;
         },
         "node scene"},
        {"a traversal of [particle, sound, particle] stops at the sound",
         [&]
         {
             qCVisualEffectSettings oGroup;
             VfxSoundTestAddParticle(oGroup, "p1");
             VfxSoundTestAddSound(oGroup, false);
             VfxSoundTestAddParticle(oGroup, "p2");
             qCVisualEffectRtPool oPool;
             oGroup.SynchronizeRuntimePool(oPool);
             qCVfxTestTraverser oTraverser;
             // The sound returns false, which ends the walk, so the log holds the visits of "p1"
             // and its emitter and none from "p2".
             std::string s = oPool.TraverseRuntimes(oTraverser) ? "went through:" : "stopped:";
             s += " " + qVfxTestTakeLog();
             return s;
         },
         "stopped: visit qCVisualEffectParticle visit qC3dParticleEmitterPoint"},
        {"an empty group's world box is empty under the identity",
         [&]
         {
             qCVisualEffectSettings oGroup;
             qCMatrix4 m = qCMatrix4::Identity;
             m.SetRow(3, qCVec3(3.0f, 0.0f, 0.0f));
             // The box starts out moved and filled, so an identity matrix and an empty box can
             // only come from the group.
             qCOBox3 o(m, qCBox3(qCVec3(0.0f), qCVec3(1.0f)));
             oGroup.ComputeWorldBoxAt(m, o);
             // An empty box has its minimum above its maximum.
             return std::string(o.m_m4Transform == qCMatrix4::Identity ? "identity" : "moved")
                    + (o.m_b3Box.m_v3Min.m_fX > o.m_b3Box.m_v3Max.m_fX ? " empty" : " not empty");
         },
         "identity empty"},
        {"a one-setting group's world box is that setting's, a sound's the box as given",
         [&]
         {
             qCVisualEffectSettings oGroup;
             VfxSoundTestAddSound(oGroup, false);
             qCMatrix4 m = qCMatrix4::Identity;
             m.SetRow(3, qCVec3(3.0f, 0.0f, 0.0f));
             qCOBox3 o(m, qCBox3(qCVec3(0.0f), qCVec3(1.0f)));
             // The matrix passed in is the identity while the box sits at x = 3. The result "3 1"
             // means that neither the sound nor the group touched the box.
             oGroup.ComputeWorldBoxAt(qCMatrix4::Identity, o);
             return std::to_string(int(o.m_m4Transform.GetTranslation().m_fX)) + " "
                    + std::to_string(int(o.m_b3Box.m_v3Max.m_fX));
         },
         "3 1"},
        {"a sound effect started before it has a scene plays nothing; a later start plays",
         [&]
         {
             qCVisualEffectSettings oGroup;
             VfxSoundTestAddSound(oGroup, false);
             qCVisualEffectRtPool oPool;
             oGroup.SynchronizeRuntimePool(oPool);
             oPool.Attach(oNode);
             oRig.m_oModule.TakePlays();
             // The pool has a node but no scene, so this start is dropped, not kept for later;
             // after the scene is set, a new start gives exactly one play.
             oPool.Start(oTime);
             std::string s = std::to_string(oRig.m_oModule.TakePlays().size());
             oPool.SetContextScene(&oScene);
             oPool.Start(oTime);
             s += " " + std::to_string(oRig.m_oModule.TakePlays().size());
             // The node is shared with the other cases, so the pool lets go of it before it is
             // destroyed.
             oPool.Detach();
             return s;
         },
         "0 1"},
        {"assigning a group shares its setting objects",
         [&]
         {
             qCVisualEffectSettings oGroup;
             qVfxTestAdd(oGroup, "a");
             qVfxTestAdd(oGroup, "b");
             qCVisualEffectSettings oOther;
             // Assignment copies the pointers, not the settings, so both groups now hold the same
             // two objects. The addresses are compared below, and one group must give them up
             // before both are destroyed.
             oOther = oGroup;
             std::string s = std::to_string(oOther.GetCount());
             for (unsigned int u = 0; u < oOther.GetCount(); ++u)
                 s += &oOther.Get(u) == &oGroup.Get(u) ? " same" : " other";
             oOther.m_vpSettings.Clear();   // one owner only
             return s;
         },
         "2 same same"},
    };
    for (qSCase const& r : aCases)
        EXPECT_EQ(r.m_fnRun(), r.m_szExpected) << r.m_szName;
}
