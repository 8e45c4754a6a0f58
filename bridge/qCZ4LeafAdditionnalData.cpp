// The mirror data of game-engine leaves: its graph node, and per converted
// model of a node the graphic object, overrides, colour and light set.
#include "bridge/qCZ4LeafAdditionnalData.h"

#include <cstring>

#include "Common/Render/q3dAnimGraphicObject.h"
#include "Common/Render/q3dObject.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qRenderLight.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Render/qShaderParamSet.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "bridge/qZ4Common.h"

// Read first and then incremented by the constructor, so the first leaf data gets 0.
unsigned int g_uDebugNum = 0;

namespace
{
// The leaf data's blocks: 64-byte multiples cut in turn from 64 KiB slabs,
// freed blocks kept per size for the next of that size. Slabs are never
// given back (a level's next load takes the same blocks again) and the pool
// is never destroyed, so that data freed while the program exits finds it.
class qCZ4LeafDataPool
{
public:
    // Must stay a power of two, because _Block rounds sizes with a mask built from it.
    static constexpr size_t c_sLine = 64;
    static constexpr size_t c_sSlab = 64 * 1024;
    // Gives 2048 / 64 = 32 free lists, one for each multiple of 64 bytes up to this size.
    static constexpr size_t c_sLargest = 2048;   // larger blocks are made on their own

    static qCZ4LeafDataPool& Grab()
    {
        // The pool is built in raw static storage on the first call. Only the pointer to it is a
        // static object, so no destructor is registered to run at exit.
        alignas(qCZ4LeafDataPool) static unsigned char s_aStorage[sizeof(qCZ4LeafDataPool)];
        static qCZ4LeafDataPool* const s_pPool = new (s_aStorage) qCZ4LeafDataPool();
        return *s_pPool;
    }

    void* Allocate(size_t a_sSize)
    {
#if defined(__SANITIZE_ADDRESS__)
        // Each block on its own, so that leaks and late uses stay visible.
        return qCBasicAllocator::Allocate(a_sSize, c_sLine);
#else
        // The rounded size picks the list: 130 bytes become 192, and 192 / 64 - 1 gives index 2. A
        // freed block of that size is taken first, and a slab is cut only when the list is empty.
        size_t const sBlock = _Block(a_sSize);
        if (sBlock > c_sLargest)
            return qCBasicAllocator::Allocate(a_sSize, c_sLine);
        SFree*& rpFree = m_apFree[sBlock / c_sLine - 1];
        if (SFree* const p = rpFree)
        {
            rpFree = p->m_pNext;
            return p;
        }
        if (m_sLeft < sBlock)
        {
            // The old slab's tail, too short for this block, stays unused.
            char* const pSlab = static_cast<char*>(qCBasicAllocator::Allocate(c_sSlab, c_sLine));
            m_vpSlabs.AddParam(pSlab);
            m_pCut = pSlab;
            m_sLeft = c_sSlab;
        }
        // Slabs start on a 64-byte boundary and each cut is a multiple of 64, so every block
        // handed out is aligned too.
        void* const p = m_pCut;
        m_pCut += sBlock;
        m_sLeft -= sBlock;
        return p;
#endif
    }

    void Deallocate(void* a_pBlock, size_t a_sSize)
    {
        if (!a_pBlock)
            return;
#if defined(__SANITIZE_ADDRESS__)
        qCBasicAllocator::Deallocate(a_pBlock, a_sSize, c_sLine);
#else
        // The size must be the one given to Allocate, since nothing in the block records it. A
        // size that rounds differently would put the block on the wrong list.
        size_t const sBlock = _Block(a_sSize);
        if (sBlock > c_sLargest)
        {
            qCBasicAllocator::Deallocate(a_pBlock, a_sSize, c_sLine);
            return;
        }
        SFree*& rpFree = m_apFree[sBlock / c_sLine - 1];
        SFree* const p = static_cast<SFree*>(a_pBlock);
        // The link is written over the first bytes of the freed block, so the list needs no memory
        // of its own. The block freed last is the first one reused.
        p->m_pNext = rpFree;
        rpFree = p;
#endif
    }

private:
    struct SFree
    {
        SFree* m_pNext;
    };
    // 100 bytes give (100 + 63) & ~63 = 128. A size of zero still takes one line, which keeps the
    // list index from going below 0.
    static size_t _Block(size_t a_sSize) { return a_sSize ? (a_sSize + c_sLine - 1) & ~(c_sLine - 1) : c_sLine; }

    SFree* m_apFree[c_sLargest / c_sLine] = {};
    char* m_pCut = nullptr;
    size_t m_sLeft = 0;
    qCTVector<char*> m_vpSlabs;   // every slab made, kept
};
} // namespace

void* qCZ4BridgeLeafAdditionnalData::operator new(size_t a_sSize)
{
    return qCZ4LeafDataPool::Grab().Allocate(a_sSize);
}

void* qCZ4BridgeLeafAdditionnalData::operator new(size_t a_sSize, std::align_val_t)
{
    return qCZ4LeafDataPool::Grab().Allocate(a_sSize);   // every block starts a cache line
}

// The destructor is virtual, so a delete through a base pointer still passes the size of the most
// derived type, and the block returns to the list it came from.
void qCZ4BridgeLeafAdditionnalData::operator delete(void* a_pBlock, size_t a_sSize)
{
    qCZ4LeafDataPool::Grab().Deallocate(a_pBlock, a_sSize);
}

void qCZ4BridgeLeafAdditionnalData::operator delete(void* a_pBlock, size_t a_sSize, std::align_val_t)
{
    qCZ4LeafDataPool::Grab().Deallocate(a_pBlock, a_sSize);
}

qCZ4BridgeLeafAdditionnalData::qCZ4BridgeLeafAdditionnalData() : m_uDebugNum(g_uDebugNum++) {}

qCZ4BridgeLeafAdditionnalData::~qCZ4BridgeLeafAdditionnalData()
{
    m_oNode.DetachAllChildren(false);
    m_oNode.DestroyAllObjects();
    m_oNode.DetachFromParent();
}

void qCZ4BridgeLeafAdditionnalData::Clean()
{
    // Unlike the destructor, this leaves the node under its parent, so the data can be filled
    // again in place.
    m_oNode.DetachAllChildren(false);
    m_oNode.DestroyAllObjects();
}

qCZ4NodeAdditionnalData::~qCZ4NodeAdditionnalData()
{
    // This must happen before the base destructor destroys the node's objects. Each object is
    // detached and deleted here, so the base does not meet it a second time. Going from the last
    // index down spares shifting the remaining entries.
    while (m_vpModels.GetLength() != 0)
        _DestroyModel(m_vpModels.GetLength() - 1);
}

void qCZ4NodeAdditionnalData::Clean()
{
    // Hidden objects hang on no node: only the lists know them.
    while (m_vpModels.GetLength() != 0)
        _DestroyModel(m_vpModels.GetLength() - 1);
    // Comes after the loop for the same reason as in the destructor: the models' objects are
    // already off the node.
    qCZ4BridgeLeafAdditionnalData::Clean();
    m_bBackgroundKnown = false;
    m_bBackground = false;
}

// Models are told apart by address, not by content. The index returned is valid for all the
// per-model lists, but only until a model is removed.
unsigned int qCZ4NodeAdditionnalData::FindModel(qCGeometry const* a_pModel) const
{
    for (unsigned int u = 0; u < m_vpModels.GetLength(); ++u)
        if (m_vpModels[u].Get() == a_pModel)
            return u;
    return c_uNotFound;
}

void qCZ4NodeAdditionnalData::AddGraphicObject(qCTResourcePtr<qCGeometry> const& a_rpModel)
{
    if (!a_rpModel.Get() || FindModel(a_rpModel.Get()) != c_uNotFound)
        return;
    _AddModel(a_rpModel, new qCGraphic3dObject, true, c_uLightCount);
}

// Every per-model list gets exactly one entry here, even for a model without meshes, so that one
// index serves them all. The caller must have ruled out null and known models, and hands over the
// object.
void qCZ4NodeAdditionnalData::_AddModel(qCTResourcePtr<qCGeometry> const& a_rpModel, qCGraphic3dObject* a_pObject,
                                        bool a_bColorParams, unsigned int a_uLights)
{
    m_vpModels.AddParam(a_rpModel);
    a_pObject->SetGeometry(a_rpModel);
    m_vpGraphicObjects.AddParam(a_pObject);
    m_oNode.AttachObject(*a_pObject);

    qCTVector<qCMaterialOverride*>& rvpOverrides = m_vvpOverrides.Add();
    qCTVector<qCVec4ShaderParam*>& rvpColors = m_vvpColorParams.Add();
    qCTVector<SColorCell> vCells;
    // The run is rebuilt in a copy, because one more model can move it from the inline cells to
    // the separate block.
    vCells.InsertCopyRange(0, _Cells(), m_uCells);
    // The head is kept by index, not by reference, since adding source cells may move the vector's
    // storage.
    unsigned int const uHead = vCells.GetLength();
    vCells.Add().m_oHead = SModelHead{qCColor(1.0f, 1.0f, 1.0f, 1.0f), a_rpModel.Get(), 0};
    unsigned int const uMeshes = a_rpModel->GetMeshCount();
    for (unsigned int u = 0; u < uMeshes; ++u)
    {
        qCMaterialOverride* const pOverride = new qCMaterialOverride;
        pOverride->m_oPxParams.AddParamFloat(c_oGfxIdFakeDirectionnalId)->SetValue(0.0f);
        if (a_bColorParams)
        {
            qCVec4ShaderParam* const pColor = pOverride->m_oPxParams.AddParamVec4(c_oObjectColorParamId);
            pColor->SetValueColor(qCColor(1.0f, 1.0f, 1.0f, 1.0f));
            rvpColors.AddParam(pColor);
            qCMesh const* const pMesh = a_rpModel->m_vpMeshes[u].Get();
            SColorSource& roSource = vCells.Add().m_oSource;
            roSource.m_pParam = pColor;
            // Reading the value back makes the first changed-only refresh compare against what the
            // parameter really holds.
            roSource.m_oWritten = pColor->GetValueColor();
            _FindOwnColor(pMesh ? pMesh->m_pMaterial.Get() : nullptr, roSource);
            // The count must equal the number of cells that follow the head, because every walk
            // over the run steps by 1 plus this count.
            ++vCells[uHead].m_oHead.m_uSources;
        }
        rvpOverrides.AddParam(pOverride);
        // The object's set has room for the first meshes only; the others'
        // overrides stay unused.
        if (u < qCMaterialOverrideSet::c_uCount)
            a_pObject->GrabOverrides().m_apOverrides[u] = pOverride;
    }
    m_vpLightConfigs.AddParam(new qCRenderLightConfig(a_uLights));
    m_vbVisible.AddParam(true);
    ++m_uShownModels;
    _StoreCells(vCells);
}

// Heads are not evenly spaced, so the walk starts at the first one. With 2 and 1 sources in the
// first two models, the heads lie at cells 0, 3 and 5. The index must be that of a present model,
// and the reference holds until the run is stored again.
qCZ4NodeAdditionnalData::SModelHead& qCZ4NodeAdditionnalData::_Head(unsigned int a_uModel)
{
    SColorCell* pCell = _Cells();
    for (unsigned int u = 0; u < a_uModel; ++u)
        pCell += 1 + pCell->m_oHead.m_uSources;
    return pCell->m_oHead;
}

void qCZ4NodeAdditionnalData::_StoreCells(qCTVector<SColorCell> const& a_rvCells)
{
    // Set first because _Cells chooses between the two places by this count. One model with one
    // coloured mesh takes 2 cells and stays inline; a second such mesh makes 3 and moves the whole
    // run to the block.
    m_uCells = a_rvCells.GetLength();
    if (m_uCells <= c_uInlineCells)
    {
        for (unsigned int u = 0; u < m_uCells; ++u)
            m_aCells[u] = a_rvCells[u];
        m_vMoreCells.Clear();
    }
    else
    {
        // Emptied first, so that the insert at 0 replaces the old run instead of pushing it back.
        m_vMoreCells.SetLength(0, false);
        m_vMoreCells.InsertCopyRange(0, a_rvCells.GetData(), m_uCells);
    }
}

void qCZ4NodeAdditionnalData::RemoveGraphicObject(qCTResourcePtr<qCGeometry> const& a_rpModel)
{
    unsigned int const uIndex = FindModel(a_rpModel.Get());
    if (a_rpModel.Get() && uIndex != c_uNotFound)
        _DestroyModel(uIndex);
}

void qCZ4NodeAdditionnalData::SetVisibleGraphicObject(qCTResourcePtr<qCGeometry> const& a_rpModel, bool a_bVisible)
{
    unsigned int const uIndex = FindModel(a_rpModel.Get());
    if (!a_rpModel.Get() || uIndex == c_uNotFound || m_vbVisible[uIndex] == a_bVisible)
        return;
    m_vbVisible[uIndex] = a_bVisible;
    // Adding unsigned(-1) subtracts one by wrapping: 2 becomes 1. The test above lets only real
    // changes through, which keeps the count equal to the number of attached objects.
    m_uShownModels += a_bVisible ? 1u : unsigned(-1);
    qCGraphic3dObject& roObject = *m_vpGraphicObjects[uIndex];
    if (a_bVisible)
        m_oNode.AttachObject(roObject);
    else
        m_oNode.DetachObject(roObject);
}

void qCZ4NodeAdditionnalData::_DestroyModel(unsigned int a_uIndex)
{
    qCGraphic3dObject* const pObject = m_vpGraphicObjects[a_uIndex];
    m_oNode.DetachObject(*pObject);   // nothing when hidden
    // Read before the entries are removed below; a hidden model was already taken off the count.
    if (m_vbVisible[a_uIndex])
        --m_uShownModels;
    // The object goes before the overrides its set borrows, so no live object points at a deleted
    // override.
    delete pObject;
    for (unsigned int u = 0; u < m_vvpOverrides[a_uIndex].GetLength(); ++u)
        delete m_vvpOverrides[a_uIndex][u];
    delete m_vpLightConfigs[a_uIndex];
    // The same index leaves all six lists in step. The colour parameters are only dropped from
    // theirs, as they were made through the overrides' own parameter sets.
    m_vpGraphicObjects.Remove(a_uIndex);
    m_vpModels.Remove(a_uIndex);
    m_vvpOverrides.Remove(a_uIndex);
    m_vpLightConfigs.Remove(a_uIndex);
    m_vvpColorParams.Remove(a_uIndex);
    m_vbVisible.Remove(a_uIndex);
    // The model's head and sources leave the colour run.
    qCTVector<SColorCell> vCells;
    // The run still holds the removed model at this point, so the old index is right for finding
    // its head.
    vCells.InsertCopyRange(0, _Cells(), m_uCells);
    unsigned int uFirst = 0;
    for (unsigned int u = 0; u < a_uIndex; ++u)
        uFirst += 1 + vCells[uFirst].m_oHead.m_uSources;
    // The count is read once, before the first removal shifts other cells into the head's place.
    // With 2 and 1 sources, removing the second model removes 2 cells, both at index 3.
    for (unsigned int u = 1 + vCells[uFirst].m_oHead.m_uSources; u > 0; --u)
        vCells.Remove(uFirst);
    _StoreCells(vCells);
}

void qCZ4NodeAdditionnalData::UpdateColors()
{
    CSGLeaf* const pOwner = m_pLeaf;
    // The cast below is valid only for leaves that report themselves as nodes; other leaves are
    // passed over.
    if (pOwner && pOwner->IsCNode())
        _UpdateColors(static_cast<CNode const&>(*pOwner), pOwner->GetClassID());
}

void qCZ4NodeAdditionnalData::_UpdateColors(CNode const& a_roOwner, unsigned int a_uClassId, bool a_bChangedOnly)
{
    if (a_uClassId == 12 || a_uClassId == 22)   // clones and animated clones
        return;
    // Each shown model's object hangs on this data's node (only this data
    // attaches or detaches them), so that is the node to show: counted here
    // rather than reached through every object each frame.
    if (m_uShownModels != 0 && !m_oNode.IsVisible())
        m_oNode.SetVisible(true);
    // Models and geometries are paired by position alone: the first head takes the first
    // geometry's colour, the second head the next one's.
    CGeometry* pGeometry = a_roOwner.m_pFirstGeometry;
    // One pass over the colour run: a model's head, then its sources.
    SColorCell* pCell = _Cells();
    SColorCell* const pEnd = pCell + m_uCells;
    while (pCell != pEnd)
    {
        SModelHead& roHead = pCell->m_oHead;
        SColorCell* const pSources = pCell + 1;
        pCell = pSources + roHead.m_uSources;
        // Models may outnumber the geometries (a model added by hand, a
        // geometry detached since): such a colour stays as it is.
        if (pGeometry)
        {
            LwRGBA const& rColor = pGeometry->m_Color;
            // Bytes map to the range 0 to 1: 255 gives 1.0 and 51 gives 0.2.
            roHead.m_oColor = qCColor(rColor.red / 255.0f, rColor.green / 255.0f, rColor.blue / 255.0f,
                                      rColor.alpha / 255.0f);
            pGeometry = pGeometry->CSBaseNode<CGeometry*>::m_pNext;
        }
        qCGeometry const& roModel = *roHead.m_pModel;
        qCColor const oModel = roHead.m_oColor;
        // Bounded by both counts, because the model's mesh list may differ from the one seen when
        // it was added. Models added without colour parameters have no sources, so for them only
        // the head's colour is refreshed.
        for (unsigned int uMesh = 0; uMesh < roHead.m_uSources && uMesh < roModel.GetMeshCount(); ++uMesh)
        {
            qCColor oColor = oModel;
            qCMesh const* const pMesh = roModel.m_vpMeshes[uMesh].Get();
            qCMaterial const* const pMaterial = pMesh ? pMesh->m_pMaterial.Get() : nullptr;
            SColorSource& roSource = pSources[uMesh].m_oSource;
            // This test must come before the found parameter is read, since a changed layout can
            // leave the kept pointer stale.
            if (pMaterial != roSource.m_pMaterial || (pMaterial && pMaterial->m_oParams.GetLayoutStamp() != roSource.m_uLayout))
                _FindOwnColor(pMaterial, roSource);
            if (qCVec4ShaderParam const* const pOwn = roSource.m_pOwn)
            {
                // Only the lookup is kept, not the value, so a material that changes its colour in
                // place still shows at once. A model red of 0.5 times an own red of 0.5 gives
                // 0.25.
                qCColor const oOwn = pOwn->GetValueColor();
                oColor = qCColor(oColor.m_fR * oOwn.m_fR, oColor.m_fG * oOwn.m_fG, oColor.m_fB * oOwn.m_fB,
                                 oColor.m_fA * oOwn.m_fA);
            }
            if (!a_bChangedOnly || !(oColor == roSource.m_oWritten))
            {
                roSource.m_pParam->SetValueColor(oColor);
                // Must change together with the parameter, or later changed-only passes would skip
                // a needed write.
                roSource.m_oWritten = oColor;
            }
        }
    }
}

void qCZ4NodeAdditionnalData::_FindOwnColor(qCMaterial const* a_pMaterial, SColorSource& a_roSource)
{
    // Material and stamp are stored even when no colour is found, so a miss is remembered too and
    // not searched for again each frame.
    a_roSource.m_pMaterial = a_pMaterial;
    a_roSource.m_uLayout = a_pMaterial ? a_pMaterial->m_oParams.GetLayoutStamp() : 0;
    // Told apart by class id: a parameter of another type under the name is no colour.
    qIShaderParam const* const pFound = a_pMaterial ? a_pMaterial->m_oParams._FindParam(c_oObjectColorParamId) : nullptr;
    a_roSource.m_pOwn = pFound && pFound->GetClassId() == qCVec4ShaderParam::c_uClassId
                            ? static_cast<qCVec4ShaderParam const*>(pFound)
                            : nullptr;
}

// ---- Animated nodes ----

void qCZ4AnimNodeAdditionnalData::AddGraphicObject(qCTResourcePtr<qCGeometry> const& a_rpModel)
{
    if (!a_rpModel.Get() || FindModel(a_rpModel.Get()) != c_uNotFound)
        return;
    // Only a model with a skeleton gets the animated object. Neither kind gets colour parameters,
    // so its colour run is a lone head, and two such models still fit inline.
    qCGraphic3dObject* const pObject =
        a_rpModel->m_pSkeleton.Get() ? new qCAnimGraphic3dObject : new qCGraphic3dObject;
    _AddModel(a_rpModel, pObject, false, c_uAnimLightCount);
}

namespace
{
bool _StartsWith(qCTStr<char> const& a_rsText, qCTStr<char> const& a_rsPrefix)
{
    // The length test comes first, so the comparison does not read past a shorter text. An empty
    // prefix would match everything.
    return a_rsText.GetLength() >= a_rsPrefix.GetLength()
           && std::memcmp(a_rsText.m_sz, a_rsPrefix.m_sz, a_rsPrefix.GetLength()) == 0;
}

// The text after the last colon; empty when the colon ends the name.
qCTStr<char> _AfterLastColon(qCTStr<char> const& a_rs)
{
    // For "a:b:arm" the scan from the end stops at u = 4, just past the second colon, and gives
    // "arm". A name without a colon comes back whole.
    for (unsigned int u = a_rs.GetLength(); u > 0; --u)
        if (a_rs.GetAt(u - 1) == ':')
            return a_rs + u;
    return a_rs;
}
}  // namespace

// A match on the start is enough, so "arm" finds "rig:arm_L", and skeleton order decides between
// several candidates. "rig:arm" holds a colon and is compared with the whole bone name instead.
unsigned int qCZ4AnimNodeAdditionnalData::FindBoneIndex(qCTStr<char> const& a_rsName, qCSkeleton const& a_roSkeleton)
{
    // An empty name is a prefix of every bone and would otherwise match the first one.
    if (a_rsName.GetLength() == 0)
        return c_uNoBoneMatch;
    bool const bFullName = a_rsName.FindFirstIndex(':') != 0xFFFFFFFF;
    for (unsigned int u = 0; u < a_roSkeleton.GetBoneCount(); ++u)
    {
        qCTStr<char> const sBone = a_roSkeleton.m_vBones[u].m_sName.Str();
        if (_StartsWith(bFullName ? sBone : _AfterLastColon(sBone), a_rsName))
            return u;
    }
    return c_uNoBoneMatch;
}

qCTStr<char> qCZ4AnimNodeAdditionnalData::GetBoneRecordName(char const* a_pRecord)
{
    if (!a_pRecord)
        return qCTStr<char>();
    // The bounded length keeps a record without a terminator from being read past its end.
    return qCTStr<char>(a_pRecord, static_cast<unsigned int>(strnlen(a_pRecord, CAnimatedNode::c_uBoneNameSize - 1)));
}

void qCZ4AnimNodeAdditionnalData::UpdateBonesMap(CAnimatedNode const& a_roNode)
{
    // Only the first model counts: a skinned model further down the list gets no map.
    qCSkeleton const* const pSkeleton =
        m_vpModels.GetLength() != 0 ? m_vpModels[0]->m_pSkeleton.Get() : nullptr;
    // Leaving here keeps the out-of-date flag as it was, so the map can still be built once a
    // skinned model is present.
    if (!pSkeleton)
        return;
    // The pose is sized by the skeleton and the map by the node's bones; the two counts may
    // differ.
    m_oWorldPose.m_vMatrices.SetLength(pSkeleton->GetBoneCount(), false);
    m_vuBonesMap.SetLength(0, false);
    unsigned const uBones = a_roNode.GetNbBones();
    // Unmatched bones keep their place as c_uNoBoneMatch, so the map's index remains the node's
    // bone number. A reader must test for that value before using an entry as a skeleton index.
    for (unsigned int u = 0; u < uBones; ++u)
        m_vuBonesMap.AddParam(FindBoneIndex(GetBoneRecordName(a_roNode.GetBoneName(u)), *pSkeleton));
    // A fixed box, 20 units along each axis around the origin, and not measured from the bones.
    m_oWorldPose.m_oBox = qCBox3(qCVec3(-10.0f, -10.0f, -10.0f), qCVec3(10.0f, 10.0f, 10.0f));
    m_bBonesMapOutOfDate = false;
}
