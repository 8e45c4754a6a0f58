// The basic particle emitter and holder objects: stored minors, the state of
// an unregistered object, the holder's stored particles and node, and where
// each sits once registered.
#include "Common/Game/qBasicParticleGo.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "Common/Engine/qGameScene_testutil.h"
#include "Common/Engine/qParticlesEmitterLegacy3dObject.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// Checks the particle emitter and particle holder objects by setting state on one instance, saving
// it as text or binary, loading that into a fresh instance and comparing. The second half of each
// group puts the object into a level and the level into a test scene, since emitter, node parent
// and world box exist only from then on, and takes the level out again at the end. This helper
// recognises the inverted box that both kinds report while unregistered.
bool IsEmptyBox(qCBox3 const& a_ro)
{
    // An exact comparison, not a test for minimum above maximum, so a box that is merely inverted
    // by some other amount does not pass as empty.
    return a_ro.m_v3Min == qCVec3(FLT_MAX, FLT_MAX, FLT_MAX) && a_ro.m_v3Max == qCVec3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
}
} // namespace

TEST(qCBasicParticleGo, MinorZeroSitsAtTheOriginAndMinorOneKeepsItsTransform)
{
    qCBasicParticleGo o;
    EXPECT_TRUE(o.m_oParticle.GetEmitsOnStart());
    // Position, rotation and mean size are all moved away from their defaults, so a field that
    // loading skipped shows up as a difference.
    o.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    o.SetInitialRot(qCQuaternion(0.0f, 0.70710677f, 0.0f, 0.70710677f));
    o.m_oParticle.m_fSizeMean = 0.5f;
    std::string const s = qTestSaveText(o);
    qCBasicParticleGo b;
    ASSERT_TRUE(qTestLoadText(s, b));
    EXPECT_EQ(b.GetPos(), qCVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(b.GetRot(), o.GetRot());
    EXPECT_FLOAT_EQ(b.m_oParticle.m_fSizeMean, 0.5f);
    qCBasicParticleGo c;
    ASSERT_TRUE(qTestLoadBinary(qTestSaveBinary(o), c));
    EXPECT_EQ(c.GetInitialPos(), qCVec3(1.0f, 2.0f, 3.0f));

    // Minor 0: the same without the seven numbers at the end.
    size_t const uEnd = s.rfind("}\n");
    // The replacement has the same length as the text it replaces, so uEnd, measured in s, still
    // points at the closing brace in sMinor0.
    std::string sMinor0 = qTestReplace(s, "[33607180](1.1)", "[33607180](1.0)");
    size_t uCut = uEnd;
    // Each turn steps back to the start of the previous float, so seven turns pass the three
    // position and four rotation values. Starting the search at uCut - 1 keeps it from finding the
    // same value again.
    for (int i = 0; i < 7; ++i)
        uCut = sMinor0.rfind("f|", uCut - 1);
    // The closing brace at uEnd stays, so the object is still complete and only its transform is
    // gone.
    sMinor0.erase(uCut, uEnd - uCut);
    qCBasicParticleGo d;
    ASSERT_TRUE(qTestLoadText(sMinor0, d));
    EXPECT_EQ(d.GetPos(), qCVec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(d.GetRot(), qCQuaternion::Identity);
    // The size lies before the removed values and must load unchanged; only the transform falls
    // back to origin and identity.
    EXPECT_FLOAT_EQ(d.m_oParticle.m_fSizeMean, 0.5f);
}

TEST(qCBasicParticleGo, UnregisteredItStoresTheRequestAndHasAnEmptyBox)
{
    qCBasicParticleGo o;
    // Without a scene there is no emitter, so the request is remembered by the object while the
    // particle component itself stays idle.
    o.SetActiveEmission(true);
    EXPECT_TRUE(o.GetActiveEmission());
    EXPECT_FALSE(o.m_oParticle.IsEmitting());
    EXPECT_EQ(o.m_oParticle.GetEmitter(), nullptr);
    qCOBox3 oBox;
    o.GetWorldOBox(oBox);
    EXPECT_TRUE(IsEmptyBox(oBox.m_b3Box));
    // The component follows the object's one transform.
    o.SetPos(qCVec3(4.0f, 0.0f, 0.0f));
    EXPECT_EQ(o.m_oParticle.m_vTranslation, qCVec3(4.0f, 0.0f, 0.0f));
    // On this object an unregistered SetPos also moves the initial position, so the place survives
    // a later registration. The holder object below behaves differently.
    EXPECT_EQ(o.GetInitialPos(), qCVec3(4.0f, 0.0f, 0.0f));
}

TEST(qCBasicParticleGo, RegisteredItsBoxSurroundsItAndScriptsStartAndStop)
{
    qCSceneTestScene oScene;
    qCGameLevel oLevel;
    qCBasicParticleGo* const p = q2dGraphCreate<qCBasicParticleGo>();
    p->SetGoName("Torch"_qs);
    p->SetInitialPos(qCVec3(0.0f, 10.0f, 0.0f));
    oLevel.AddGameObject(*p);
    oScene.AddLevel(oLevel, true);
    qCOBox3 oBox;
    p->GetWorldOBox(oBox);
    // The box lies evenly around the object's height of 10, from about 9.2172 to 10.7828.
    EXPECT_NEAR(oBox.m_b3Box.m_v3Min.m_fY, 10.0f - 0.7828427f, 1e-5f);
    EXPECT_NEAR(oBox.m_b3Box.m_v3Max.m_fY, 10.0f + 0.7828427f, 1e-5f);
    // Nothing has called Sc_Emit yet; registration alone started the emission, following the
    // emits-on-start default checked in the first test.
    EXPECT_TRUE(p->m_oParticle.IsEmitting());
    p->Sc_StopEmit();
    EXPECT_FALSE(p->m_oParticle.IsEmitting());
    // Set before Sc_Emit, which starts the remaining time from the total duration, 3 seconds here.
    p->m_oParticle.m_fTotalDuration = 3.0f;
    p->Sc_Emit();
    EXPECT_TRUE(p->m_oParticle.IsEmitting());
    EXPECT_FLOAT_EQ(p->m_oParticle.m_fRemainingTime, 3.0f);
    p->SetVisible(false);
    EXPECT_FALSE(p->m_oParticle.GetHolderNode()->IsVisible());
    // oLevel is declared after oScene and so destroyed first; it has to leave the scene before
    // that happens.
    oScene.RemoveLevel(oLevel);
}

namespace
{
// A holder with three stored particles at a turned, scaled and moved node.
qCBasicParticleHolderGo* MakeHolder()
{
    // The caller takes over the object: it either destroys it through its meta class or adds it to
    // a level.
    qCBasicParticleHolderGo* const p = q2dGraphCreate<qCBasicParticleHolderGo>();
    p->SetGoName("Sparks"_qs);
    // RequestParticle gives the handle that GrabParticle needs. Particle i sits at x = i, so the
    // tests can tell one particle from another.
    for (int i = 0; i < 3; ++i)
        p->m_oHolder.GrabParticle(p->m_oHolder.RequestParticle(qCVec3(float(i), 0.0f, 0.0f), 0.25f)).m_fLife = 5.0f;
    p->m_oNode.SetRotation(qCQuaternion(0.0f, 0.0f, 0.70710677f, 0.70710677f));
    p->m_oNode.SetScale(qCVec3(2.0f, 2.0f, 2.0f));
    // Node and object get different places on purpose, (0, 0, 7) and (1, 2, 3), so a test sees
    // which of the two a value came from.
    p->m_oNode.SetTranslation(qCVec3(0.0f, 0.0f, 7.0f));
    p->SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    return p;
}
} // namespace

TEST(qCBasicParticleHolderGo, StoresItsParticlesAndTheNodesTransform)
{
    qCBasicParticleHolderGo* const p = MakeHolder();
    std::string const s = qTestSaveText(*p);
    std::vector<unsigned char> const v = qTestSaveBinary(*p);
    // Form 0 is text and form 1 binary; both must give the same object.
    for (int iForm = 0; iForm < 2; ++iForm)
    {
        qCBasicParticleHolderGo b;
        ASSERT_TRUE(iForm == 0 ? qTestLoadText(s, b) : qTestLoadBinary(v, b)) << iForm;
        EXPECT_EQ(b.m_oHolder.GetLivingParticleCount(), 3u);
        EXPECT_EQ(b.m_oHolder.GetParticle(2).m_v3Pos, qCVec3(2.0f, 0.0f, 0.0f));
        EXPECT_EQ(b.m_oNode.m_qRotation, p->m_oNode.m_qRotation);
        EXPECT_EQ(b.m_oNode.m_vScale, qCVec3(2.0f, 2.0f, 2.0f));
        EXPECT_EQ(b.m_oNode.GetTranslation(), qCVec3(0.0f, 0.0f, 7.0f));
        // After loading, the node's world transform has not been computed from the new local
        // values, so it must be marked as out of date.
        EXPECT_TRUE(b.m_oNode.IsWorldDirty());
        EXPECT_EQ(b.GetInitialPos(), qCVec3(1.0f, 2.0f, 3.0f));
    }
    // The node's part written by hand, each value its own: rotation, scale, then position.
    std::string const sTail = "f|=0\nf|=0\nf|=0.707106769\nf|=0.707106769\nf|=2\nf|=2\nf|=2\nf|=0\nf|=0\nf|=7\n}";
    // The tail must be the very end of the text with one newline after it. This proves that the
    // ten numbers replaced below are the node's and not an earlier run of equal values.
    ASSERT_EQ(s.size() - s.rfind(sTail), sTail.size() + 1) << s;
    // The rotation is still of unit length, as 0.6 squared plus 0.8 squared is 1, and the scale
    // and position values all differ, so two swapped fields cannot cancel out.
    std::string const sHand =
        qTestReplace(s, sTail, "f|=0.6\nf|=0\nf|=0\nf|=0.8\nf|=2\nf|=3\nf|=4\nf|=5\nf|=6\nf|=8\n}");
    qCBasicParticleHolderGo oHand;
    ASSERT_TRUE(qTestLoadText(sHand, oHand)) << sHand;
    EXPECT_EQ(oHand.m_oNode.m_qRotation, qCQuaternion(0.6f, 0.0f, 0.0f, 0.8f));
    EXPECT_EQ(oHand.m_oNode.m_vScale, qCVec3(2.0f, 3.0f, 4.0f));
    EXPECT_EQ(oHand.m_oNode.GetTranslation(), qCVec3(5.0f, 6.0f, 8.0f));
    // Cut short anywhere in its last quarter: refused.
    for (size_t u = v.size() * 3 / 4; u < v.size(); u += 3)
    {
        qCBasicParticleHolderGo b;
        EXPECT_FALSE(qTestLoadBinary(std::vector<unsigned char>(v.begin(), v.begin() + long(u)), b)) << u;
    }
    // This holder was never given to a level, so the test destroys it itself.
    p->GetMetaClass()->DestroyObject(p);
}

TEST(qCBasicParticleHolderGo, RegisteredItShowsItsParticlesAtItsPlace)
{
    qCSceneTestScene oScene;
    qCGameLevel oLevel;
    qCBasicParticleHolderGo* const p = MakeHolder();
    oLevel.AddGameObject(*p);
    p->SetPos(qCVec3(9.0f, 9.0f, 9.0f));    // unregistered: only the initial place counts
    // The level is not in a scene yet, so SetPos leaves the node where MakeHolder put it.
    EXPECT_EQ(p->m_oNode.GetTranslation(), qCVec3(0.0f, 0.0f, 7.0f));
    qCOBox3 oBox;
    p->GetWorldOBox(oBox);
    EXPECT_TRUE(IsEmptyBox(oBox.m_b3Box));
    oScene.AddLevel(oLevel, true);
    qI3dGraphNode& rRoot = oScene.GrabSceneGraph().GrabRootNode();
    EXPECT_EQ(p->m_oNode.GetParent(), &rRoot);
    EXPECT_EQ(p->m_oHolder.GetNode(), &p->m_oNode);
    // Registration overwrites the node's stored place with the object's initial position, which
    // the SetPos to (9, 9, 9) did not change.
    EXPECT_EQ(p->m_oNode.GetTranslation(), qCVec3(1.0f, 2.0f, 3.0f));
    // The node's stored quarter of a rotation value is replaced as well: MakeHolder set no initial
    // rotation, so identity wins.
    EXPECT_EQ(p->GetRot(), qCQuaternion::Identity);
    p->SetPos(qCVec3(4.0f, 0.0f, 0.0f));
    EXPECT_EQ(p->m_oNode.GetTranslation(), qCVec3(4.0f, 0.0f, 0.0f));
    oScene.GrabSceneGraph().ForceUpdateAllNodes();
    // Asked after a full update of the graph, so the moved position must also survive the
    // recomputing of the nodes.
    EXPECT_EQ(p->GetPos(), qCVec3(4.0f, 0.0f, 0.0f));
    p->SetVisible(false);
    EXPECT_FALSE(p->m_oNode.IsVisible());
    oScene.RemoveLevel(oLevel);
    // Leaving the scene undoes both links made at registration, node to root and holder to node.
    EXPECT_EQ(p->m_oNode.GetParent(), nullptr);
    EXPECT_EQ(p->m_oHolder.GetNode(), nullptr);
}
