// The multi-blend node's stack of fading inputs.
#include "Common/Render/qAnimMultiBlendNode.h"

#include "Common/Kernel/qTime.h"

qIMPLEMENT_CLASS(qCAnimMultiBlendNode);

// m_vpEntries is still empty when the assignment runs, so its clearing step has nothing to delete.
qCAnimMultiBlendNode::qCAnimMultiBlendNode(qCAnimMultiBlendNode const& a_ro) : qIAnimNode(a_ro)
{
    *this = a_ro;
}

qCAnimMultiBlendNode& qCAnimMultiBlendNode::operator=(qCAnimMultiBlendNode const& a_ro)
{
    // Without this check the clearing below would delete the very entries that are about to be
    // duplicated.
    if (&a_ro == this)
        return *this;
    _ClearBlendingEntries();
    m_oResult = a_ro.m_oResult;
    m_oScratch = a_ro.m_oScratch;
    for (qCAnimBlendingEntry const* p : a_ro.m_vpEntries)
        m_vpEntries.AddParam(new qCAnimBlendingEntry(*p));
    return *this;
}

void qCAnimMultiBlendNode::_ClearBlendingEntries()
{
    for (qCAnimBlendingEntry* p : m_vpEntries)
        delete p;
    m_vpEntries.Clear();
}

void qCAnimMultiBlendNode::_Remove(unsigned int a_uIndex)
{
    delete m_vpEntries[a_uIndex];
    m_vpEntries.Remove(a_uIndex);
}

qCAnimBlendingEntry* qCAnimMultiBlendNode::BlendTo(qIAnimNode& a_roNode, float a_fFadeTime)
{
    // Clearing makes uCount 0, so both reuse paths below are skipped and their 1 / a_fFadeTime is
    // not reached with a fade this small.
    bool const bAtOnce = a_fFadeTime < 1e-7f;
    if (bAtOnce)
        _ClearBlendingEntries();
    unsigned int const uCount = m_vpEntries.GetLength();
    if (uCount > 0 && m_vpEntries[uCount - 1]->m_pNode == &a_roNode)
    {
        // The node is already the newest: its weight stays, so the fade goes on from where it is
        // at the new speed.
        m_vpEntries[uCount - 1]->m_fRate = 1.0f / a_fFadeTime;
        return m_vpEntries[uCount - 1];
    }
    // An older input becomes the newest without a jump to 0. With weights 1, 0.5, 0.5, calling
    // back the first gives it 1 x 0.5 x 0.5 = 0.25.
    for (unsigned int k = 0; k < uCount; ++k)
    {
        qCAnimBlendingEntry* const p = m_vpEntries[k];
        if (p->m_pNode != &a_roNode)
            continue;
        // The share it still shows under the newer entries.
        for (unsigned int n = k + 1; n < uCount; ++n)
            p->m_fWeight *= 1.0f - m_vpEntries[n]->m_fWeight;
        p->m_fRate = 1.0f / a_fFadeTime;
        // This takes out the pointer only, since the entry goes back in at the end; _Remove would
        // delete it.
        m_vpEntries.Remove(k);
        m_vpEntries.AddParam(p);
        return p;
    }
    qCAnimBlendingEntry* const p = new qCAnimBlendingEntry;
    p->m_pNode = &a_roNode;
    p->m_fRate = bAtOnce ? 1.0f : 1.0f / a_fFadeTime;
    p->m_fWeight = bAtOnce ? 1.0f : 0.0f;
    m_vpEntries.AddParam(p);
    return p;
}

void qCAnimMultiBlendNode::Update(qSTime const& a_roTime)
{
    float fNewer = 0.0f;
    // Going from newest to oldest, a removal shifts only entries already visited.
    for (unsigned int u = m_vpEntries.GetLength(); u > 0; --u)
    {
        qCAnimBlendingEntry* const p = m_vpEntries[u - 1];
        if (fNewer >= 1.0f)
        {
            // Hidden under a fully faded-in newer entry; the older ones follow.
            _Remove(u - 1);
            // fNewer stays at 1 or more here, so every older entry is removed in turn.
            continue;
        }
        // The weight it had coming in: an entry that reaches 1 in this
        // update hides the older ones from the next update on.
        float const fBefore = p->m_fWeight;
        if (p->m_fWeight < 1.0f)
        {
            // A fade of 0.5 has rate 2, so a delta of 0.1 adds 0.2.
            float const fWeight = p->m_fWeight + a_roTime.m_fDelta * p->m_fRate;
            p->m_fWeight = fWeight < 1.0f ? fWeight : 1.0f;
        }
        // The oldest entry has nothing beneath it to blend with, so it counts in full.
        if (u == 1)
            p->m_fWeight = 1.0f;
        p->m_pNode->Update(a_roTime);
        fNewer = fBefore;
    }
}

void qCAnimMultiBlendNode::Compute(qCLocalAnimPose& a_rPose)
{
    unsigned int const uCount = m_vpEntries.GetLength();
    if (uCount == 1)
    {
        m_vpEntries[0]->m_fWeight = 1.0f;
        m_vpEntries[0]->m_pNode->Compute(m_oResult);
    }
    else if (uCount > 1)
    {
        for (qCAnimBlendingEntry* p : m_vpEntries)
        {
            p->m_pNode->Compute(m_oScratch);
            // The first input with keys gives an empty result its size and root bone. On later
            // calls the result still holds the last pose; the oldest entry, at weight 1 after an
            // Update, blends over it completely.
            if (m_oResult.m_vKeys.GetLength() == 0)
            {
                m_oResult.CopyFrom(m_oScratch);
                m_oResult.m_uRootBone = m_oScratch.m_uRootBone;
            }
            if (m_oScratch.m_vKeys.GetLength() > 0)
                m_oResult.Lerp(m_oResult, m_oScratch, p->m_fWeight);
        }
    }
    // CopyFrom leaves the root bone alone, so it is carried over separately. Without entries the
    // pose receives whatever m_oResult last held.
    a_rPose.CopyFrom(m_oResult);
    a_rPose.m_uRootBone = m_oResult.m_uRootBone;
}
