// The sub-effect particle renderer: its settings' stored form with the bound
// on nesting, and the per-slot emitters that follow the tank's particles by
// their serials.
#include "Common/Engine/qC3dSubParticleRenderer.h"

#include <cstring>

#include "Common/Engine/qParticlesEmitter3dObject.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Serialization/qSerializer.h"

// Gives each living slot of a particle tank its own emitter object, which plays a nested effect at
// the particle's place. Loading the settings bounds how deep such effects nest. Render then
// matches the emitter, serial and parent-copy vectors to the tank's sprites by index, takes
// emitters from the spare list before making new ones, and starts emission when a slot's serial
// changes. Update only silences the emitters of an empty tank, while ClearAll destroys them. The
// three per-slot vectors must keep the same length, because one index addresses all of them.
qIMPLEMENT_CLASS(qC3dSubParticleRendererSettings);
qIMPLEMENT_CLASS(qC3dSubParticleRenderer);

namespace qSubParticleRendererImpl
{
// Levels of sub-effect settings from a_ro down, a_ro included, as far as the
// objects read so far tell; past a_uLimit levels the walk stops, so a loop in
// hostile data ends too. A loop back to a_pRoot is reported.
unsigned int NestingBelow(qC3dSubParticleRendererSettings const& a_ro, qC3dSubParticleRendererSettings const* a_pRoot,
                          unsigned int a_uLimit, bool& a_rbLoop)
{
    // A setting without inner sub-effects counts as 1. For A holding B holding C, C gives 1, B
    // gives 2 and A gives 3.
    unsigned int uMax = 1;
    if (a_uLimit <= 1)
        return uMax;
    qCTVector<qIRsSettings*> const& rv = a_ro.m_oParticleSetting.m_oRenderSettings.m_vpSettings;
    for (unsigned int u = 0; u < rv.GetLength(); ++u)
    {
        // The cast yields null for other kinds of renderer settings and for null entries, so both
        // are skipped.
        qC3dSubParticleRendererSettings const* const pInner = dynamic_cast<qC3dSubParticleRendererSettings const*>(rv[u]);
        if (!pInner)
            continue;
        if (pInner == a_pRoot)
        {
            a_rbLoop = true;
            return uMax;
        }
        // The limit shrinks by one per level, which also ends a loop that never passes through
        // a_pRoot. Such a loop simply counts as deep as the limit allows.
        unsigned int const uBelow = 1 + NestingBelow(*pInner, a_pRoot, a_uLimit - 1, a_rbLoop);
        uMax = uBelow > uMax ? uBelow : uMax;
    }
    return uMax;
}

// Null is accepted because slots without an emitter hold null. The effect stops and the node lets
// go of the object before the delete, so the graph keeps no pointer to freed memory.
void DestroyEmitter(qCParticlesEmitter3dObject* a_p)
{
    if (!a_p)
        return;
    a_p->m_oEffect.Stop(true);
    if (qI3dGraphNode* const pNode = a_p->GetNode())
        pNode->DetachObject(*a_p);
    delete a_p;
}
} // namespace qSubParticleRendererImpl

void qC3dSubParticleRendererSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Sub particle Fx"_qs);
    a_roMetaClass.SetIcon(qIcons::Particle);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    qC3dSubParticleRendererSettings const o;
    // Offsets are measured on a real instance, since offsetof is not guaranteed for a class with
    // virtual functions.
    auto const fnOffset = [&o](void const* a_p)
    { return static_cast<unsigned long>(static_cast<char const*>(a_p) - reinterpret_cast<char const*>(&o)); };
    qTRegisterAttribute<bool>(a_roMetaClass, 0, "m_bForceAttachToWorld"_qs, fnOffset(&o.m_bForceAttachToWorld));
    qTRegisterAttribute<qC3dParticleEffectSetting>(a_roMetaClass, 0, "m_oParticleSetting"_qs,
                                                   fnOffset(&o.m_oParticleSetting));
}

qIMetaClass* qC3dSubParticleRendererSettings::GetRuntimeClass() const
{
    return qCTRegisterClass<qC3dSubParticleRenderer>::MetaClass();
}

bool qC3dSubParticleRendererSettings::Serialize(qISerializer& s)
{
    using namespace qSubParticleRendererImpl;
    if (!qI3dParticleRendererSetting::Serialize(s))
        return false;
    // Data of minor 0 has no world switch, so the member keeps its value and the effect is read
    // next. Saving always writes the minor 1 layout.
    unsigned int const uMinor = s.IsSaving() ? 1u : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (uMinor >= 1 && !s.Serialize(m_bForceAttachToWorld, ""))
        return false;
    if (!s.Serialize(static_cast<qISerializable&>(m_oParticleSetting), ""))
        return false;
    if (s.IsSaving() || s.IsGatheringObjects())
        return true;
    // The inner settings are objects of their own, read before or after this
    // one: the levels above travel down as they are learned, the levels below
    // are counted from what is read already, and the two together stay bounded.
    bool bLoop = false;
    // The limit is one above the maximum, so a chain that is too deep can still be told from one
    // that just fits: four levels return 4, which exceeds 3.
    unsigned int const uBelow = NestingBelow(*this, this, c_uMaxNesting + 1, bLoop);
    // With one level above, this setting and one inner level give 1 + 2 = 3 and pass; a further
    // inner level gives 4 and fails the load.
    if (bLoop || m_uNestingAbove + uBelow > c_uMaxNesting)
        return false;
    qCTVector<qIRsSettings*> const& rv = m_oParticleSetting.m_oRenderSettings.m_vpSettings;
    // The depth is only ever raised, so an inner setting reached from several places keeps the
    // deepest one. Only direct children are marked here.
    for (unsigned int u = 0; u < rv.GetLength(); ++u)
        if (qC3dSubParticleRendererSettings* const pInner = dynamic_cast<qC3dSubParticleRendererSettings*>(rv[u]))
            if (pInner->m_uNestingAbove < m_uNestingAbove + 1)
                pInner->m_uNestingAbove = m_uNestingAbove + 1;
    return true;
}

qC3dSubParticleRenderer::qC3dSubParticleRenderer(qC3dSubParticleRenderer const& a_ro)
    : qI3dParticleRenderer(), m_vpEmitters(a_ro.m_vpEmitters), m_vpSpareEmitters(a_ro.m_vpSpareEmitters),
      m_vSerials(a_ro.m_vSerials), m_vParentCopies(a_ro.m_vParentCopies), m_bOwnsEmitters(false)
{
    // The base is default constructed, so its settings pointer and active flag are carried over by
    // hand.
    m_pSettings = a_ro.m_pSettings;
    m_bActive = a_ro.m_bActive;
}

qC3dSubParticleRenderer::~qC3dSubParticleRenderer()
{
    ClearAll();
}

void qC3dSubParticleRenderer::ClearAll()
{
    // A copy that does not own the emitters just forgets its pointers; destroying them here would
    // delete the original's emitters a second time.
    if (m_bOwnsEmitters)
    {
        for (unsigned int u = 0; u < m_vpEmitters.GetLength(); ++u)
            qSubParticleRendererImpl::DestroyEmitter(m_vpEmitters[u]);
        for (unsigned int u = 0; u < m_vpSpareEmitters.GetLength(); ++u)
            qSubParticleRendererImpl::DestroyEmitter(m_vpSpareEmitters[u]);
    }
    m_vpEmitters.Clear();
    m_vpSpareEmitters.Clear();
    m_vParentCopies.Clear();
    m_vSerials.Clear();
}

void qC3dSubParticleRenderer::Stop(bool a_bImmediate)
{
    // A stop that is not immediate leaves the emitters and their slots untouched.
    if (a_bImmediate)
        ClearAll();
}

void qC3dSubParticleRenderer::Update(qCParticleTank const& a_roTank, qSTime const&)
{
    // Emitters of an empty tank are only told to stop emitting and stay in their slots, so Render
    // can use them again.
    if (a_roTank.m_uLivingCount != 0)
        return;
    for (unsigned int u = 0; u < m_vpEmitters.GetLength(); ++u)
        if (m_vpEmitters[u])
            m_vpEmitters[u]->SetAllowAutoEmit(false);
}

void qC3dSubParticleRenderer::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo,
                                        qI3dGraphNode*) const
{
    for (unsigned int u = 0; u < m_vpEmitters.GetLength(); ++u)
        if (qCParticlesEmitter3dObject const* const p = m_vpEmitters[u])
            if (p->GetAllowAutoEmit())
                p->m_oEffect.DebugDraw(a_roRenderer, a_roInfo, p->GetNode());
}

bool qC3dSubParticleRenderer::Render(qIDrawPrimitiveHandler&, qI3dGraphNode& a_roNode,
                                     qCParticlesEmitter3dObject& a_roObject)
{
    qC3dSubParticleRendererSettings const* const pSettings = GetSubSettings();
    // A snapshot copy leaves here, before anything can move or re-attach emitters that belong to
    // the original.
    if (!pSettings || !m_bOwnsEmitters)
        return true;
    qCParticleTank const& rTank = *a_roObject.m_pTank;
    unsigned int const m = rTank.m_vSprites.GetLength();
    // Emitters past the new end must reach the spare list before the resize below drops their
    // pointers. Their parent pointer is cleared because the copy it refers to goes away too.
    for (unsigned int u = m; u < m_vpEmitters.GetLength(); ++u)
        if (qCParticlesEmitter3dObject* const p = m_vpEmitters[u])
        {
            if (qI3dGraphNode* const pNode = p->GetNode())
                pNode->DetachObject(*p);
            p->m_pParentParticle = nullptr;
            m_vpSpareEmitters.AddParam(p);
        }
    // Compared before the resize. The main loop re-points only living slots, so the pass below is
    // what keeps an idle emitter in a dead slot from pointing into old storage.
    bool const bMoved = m_vParentCopies.GetLength() != m;
    m_vpEmitters.SetLength(m, false);
    m_vParentCopies.SetLength(m, false);
    m_vSerials.SetLength(m, false);
    // The copies may have moved: every emitter points at its slot's copy again.
    if (bMoved)
        for (unsigned int u = 0; u < m; ++u)
            if (m_vpEmitters[u])
                m_vpEmitters[u]->m_pParentParticle = &m_vParentCopies[u];
    if (m == 0)
        return true;

    // The parent node matters only when an emitter is attached; one that already sits in a slot
    // stays under the node it has.
    qI3dGraphNode* pParent = &a_roNode;
    if (pSettings->m_bForceAttachToWorld)
        if (qI3dGraphNode* const pRoot = a_roNode.GetRootNode())
            pParent = pRoot;
    for (unsigned int i = 0; i < m; ++i)
    {
        qCParticleTankSprite const& r = rTank.m_vSprites[i];
        qCParticlesEmitter3dObject*& rpEmitter = m_vpEmitters[i];
        // Written as a negated test so that a NaN life or size also counts as dead. The emitter
        // stays in the slot, and the serial 0 makes the next particle there look new.
        if (!(r.m_fLife > 0.0f && r.m_v2HalfSize.m_fX > 0.0f))
        {
            if (rpEmitter)
            {
                rpEmitter->SetAllowAutoEmit(false);
                m_vSerials[i] = 0;
            }
            continue;
        }
        if (!rpEmitter)
        {
            if (m_vpSpareEmitters.GetLength() != 0)
            {
                unsigned int const uLast = m_vpSpareEmitters.GetLength() - 1;
                rpEmitter = m_vpSpareEmitters[uLast];
                m_vpSpareEmitters.SetLength(uLast, false);
            }
            else
            {
                rpEmitter = new qCParticlesEmitter3dObject();
                rpEmitter->m_pGameScene = a_roObject.m_pGameScene;
            }
            // New and spare emitters both arrive here detached. The effect is synchronized with
            // the settings at this point only, not on each frame.
            pParent->AttachObject(*rpEmitter);
            m_vSerials[i] = 0;
            std::memcpy(&m_vParentCopies[i], &r, sizeof(r));
            pSettings->m_oParticleSetting.SynchronizeRuntimePool(rpEmitter->m_oEffect);
        }
        qCParticlesEmitter3dObject& rEmitter = *rpEmitter;
        if (!rEmitter.GetAllowAutoEmit())
            rEmitter.SetAllowAutoEmit(true);
        std::memcpy(&m_vParentCopies[i], &r, sizeof(r));
        rEmitter.m_pParentParticle = &m_vParentCopies[i];
        qCMatrix4 mPlace = qCMatrix4::Identity;
        // Only the translation row is set. Under the root the position must be in world space;
        // under the particle node it stays local, as the node's transform applies on top.
        mPlace.SetRow(3, pSettings->m_bForceAttachToWorld ? a_roNode.GetWorldTransform().TransformPoint(r.m_v3Pos)
                                                          : r.m_v3Pos);
        rEmitter.m_oEffect.SetTransform(mPlace);
        unsigned int const uSerial = rTank.GetParticleSerial(i);
        if (uSerial != m_vSerials[i])
        {
            // A particle that moved here from another slot keeps its emission going.
            bool bElsewhere = false;
            // If serial 9 sat in slot 1 and now appears in slot 0, slot 1 still records 9 while
            // slot 0 is handled, so StartEmit is skipped. Serial 0 means no particle and never
            // matches.
            for (unsigned int k = 0; k < m && !bElsewhere; ++k)
                bElsewhere = k != i && m_vSerials[k] == uSerial && uSerial != 0;
            if (!bElsewhere)
                rEmitter.StartEmit(qSTime());
            m_vSerials[i] = uSerial;
        }
    }
    return true;
}
