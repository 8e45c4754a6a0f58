// The catalogue's item descriptions and lists: their stored forms and their
// registration with the game and with the menus' tables.
#include "bridge/qCZ4ShopItemDesc.h"

#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qSerializer.h"
#include "bridge/qCZ4GameZoneSettingGo.h"
#include "bridge/qCZ4ShopMenuGs.h"
#include "bridge/qCZ4SkillMenuGs.h"

#include <cstdio>
#include <initializer_list>
#include <type_traits>

// Saves, loads and registers the entries that the shop, skill and progression menus draw on, and
// the list objects that hold them in fixed arrays. Item descriptions begin with the same five
// stored fields, and some kinds add more according to the minor version of their class. Lists read
// their entries through one shared array routine that copes with a stored array of another length,
// then pass game registration on to each entry. Item lists also enter themselves in the menus'
// static tables, and leave them on unregistration or, failing that, on destruction. The list of
// figurine models shares the array routine but joins no table.
qIMPLEMENT_CLASS(qCZ4ObjectItemDesc);
qIMPLEMENT_CLASS(qCZ4TechnicItemDesc);
qIMPLEMENT_CLASS(qCZ4UpgradeItemDesc);
qIMPLEMENT_CLASS(qCZ4FigurineItemDesc);
qIMPLEMENT_CLASS(qCZ4ObjectItemDescListGo);
qIMPLEMENT_CLASS(qCZ4TechnicItemDescListGo);
qIMPLEMENT_CLASS(qCZ4UpgradeItemDescListGo);
qIMPLEMENT_CLASS(qCZ4FigurineItemDescListGo);
qIMPLEMENT_CLASS(qCZ4FigurineDesc);
qIMPLEMENT_CLASS(qCZ4FigurineDescListGo);

void qSZ4ItemPicture::Load()
{
    // An empty reference makes no request and sets a null pointer, so a texture held from an
    // earlier load is let go as well.
    m_pTexture = m_rTexture.IsEmpty() ? qCTResourcePtr<qCTexture>() : qCTexture::Request(m_rTexture, qCTexture::RqUi);
}

namespace
{
unsigned int _LoadedMinor(qISerializer& a_roSerializer, unsigned int a_uClassId, unsigned int a_uCurrent)
{
    // Saving writes the newest layout, so it takes the current minor. Loading asks for the minor
    // stored under this class id, so an item and the list around it are versioned apart.
    return a_roSerializer.IsSaving() ? a_uCurrent : a_roSerializer.GetLoadedClassInfo(a_uClassId).m_uMinor;
}

// Title, description, small and large pictures, price: stored first by every kind.
bool _SerializeShopFields(qISerializer& a_roSerializer, qCLocalSentence& a_roTitle, qCLocalSentence& a_roDesc,
                          qSZ4ItemPicture& a_roSmall, qSZ4ItemPicture& a_roLarge, unsigned int& a_ruPrice)
{
    // The order of the calls is the stored order, for saving and loading alike. The chain stops at
    // the first failure, and fields read before it keep their new values.
    return a_roTitle.Serialize(a_roSerializer, "") && a_roDesc.Serialize(a_roSerializer, "") &&
           a_roSmall.Serialize(a_roSerializer, "") && a_roLarge.Serialize(a_roSerializer, "") &&
           a_roSerializer.Serialize(a_ruPrice, "");
}

void _RegisterSentences(std::initializer_list<qCLocalSentence*> a_lpSentences)
{
    for (qCLocalSentence* p : a_lpSentences)
        p->OnGameRegister(qCRscRequest::Default);
}
void _PostRegisterSentences(std::initializer_list<qCLocalSentence*> a_lpSentences)
{
    for (qCLocalSentence* p : a_lpSentences)
        p->OnPostGameRegister();
}
void _UnregisterSentences(std::initializer_list<qCLocalSentence*> a_lpSentences)
{
    for (qCLocalSentence* p : a_lpSentences)
        p->OnGameUnregister();
}

// Reads one u32 the stored form holds but nothing uses.
bool _DropU32(qISerializer& a_roSerializer)
{
    // The value has to be read even though it is thrown away, or the next field would start at the
    // wrong place in the input.
    unsigned int uDropped = 0;
    return a_roSerializer.Serialize(uDropped, "");
}
} // namespace

// ---- Object ----
void qCZ4ObjectItemDesc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb ObjectItemDesc"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uCurrentMinor));
}

bool qCZ4ObjectItemDesc::Serialize(qISerializer& a_roSerializer)
{
    // No minor is consulted: this kind has had no fields beyond the shared ones, so a new field
    // would need a version test like those of the other kinds.
    return qISerializable::Serialize(a_roSerializer) &&
           _SerializeShopFields(a_roSerializer, m_lsTitle, m_lsDesc, m_rSmallPic, m_rLargePic, m_uPrice);
}

void qCZ4ObjectItemDesc::OnGameRegister()
{
    _RegisterSentences({&m_lsTitle, &m_lsDesc});
    // The stored form holds only texture references; the textures themselves are requested here
    // and given up in OnGameUnregister.
    m_rSmallPic.Load();
    m_rLargePic.Load();
}
void qCZ4ObjectItemDesc::OnPostGameRegister() { _PostRegisterSentences({&m_lsTitle, &m_lsDesc}); }
void qCZ4ObjectItemDesc::OnGameUnregister()
{
    _UnregisterSentences({&m_lsTitle, &m_lsDesc});
    m_rSmallPic.Unload();
    m_rLargePic.Unload();
}

// ---- Technique ----
void qCZ4TechnicItemDesc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb TechnicItemDesc"_qs);
    // The same constant is what _LoadedMinor returns while saving, which keeps the version in the
    // class table in step with the layout written. Raise it together with a new branch in
    // Serialize.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uCurrentMinor));
}

bool qCZ4TechnicItemDesc::Serialize(qISerializer& a_roSerializer)
{
    if (!qISerializable::Serialize(a_roSerializer) ||
        !_SerializeShopFields(a_roSerializer, m_lsTitle, m_lsDesc, m_rSmallPic, m_rLargePic, m_uPrice))
        return false;
    // Each test below adds what a given minor brought in, in stored order. For example, minor 7
    // reads the upgrade fields, m_bCanBeBought, the dependence and both info sentences, then drops
    // four values and stops before the combo inputs. A field that is skipped keeps the value the
    // object already had.
    unsigned int const uMinor = _LoadedMinor(a_roSerializer, c_uClassId, c_uCurrentMinor);
    if (uMinor >= 1 &&
        !(a_roSerializer.Serialize(m_bHasUpgrade, "") && m_lsUpgradeTitle.Serialize(a_roSerializer, "") &&
          m_lsUpgradeDesc.Serialize(a_roSerializer, "") && a_roSerializer.Serialize(m_eLinkedTechnicItem, "")))
        return false;
    if (uMinor >= 3 && !a_roSerializer.Serialize(m_bCanBeBought, ""))
        return false;
    // Minors 4 to 6 hold one extra value between m_bCanBeBought and the dependence. Minor 4 ends
    // after it; 5 and 6 go on to the dependence.
    if (uMinor >= 4 && uMinor <= 6 && !_DropU32(a_roSerializer))
        return false;
    if (uMinor >= 5 && !a_roSerializer.Serialize(m_eTechnicItemDependence, ""))
        return false;
    if (uMinor >= 6 &&
        !(m_lsDescInfo.Serialize(a_roSerializer, "") && m_lsUpgradeDescInfo.Serialize(a_roSerializer, "")))
        return false;
    // Only minor 7 has these four values. They stand where minor 8 begins its combo inputs, but
    // are not taken over into them.
    if (uMinor == 7)
        for (unsigned int u = 0; u < 4; ++u)
            if (!_DropU32(a_roSerializer))
                return false;
    // The loop stores no count, so the length of m_aiComboInputs is itself part of the format:
    // changing it calls for a new minor.
    if (uMinor >= 8)
        for (int& ri : m_aiComboInputs)
            if (!a_roSerializer.Serialize(ri, ""))
                return false;
    return true;
}

void qCZ4TechnicItemDesc::OnGameRegister()
{
    // All six sentences are registered whatever minor was loaded, so those the data did not hold
    // take part with the content they already had. The post-registration and unregistration lists
    // must name the same six.
    _RegisterSentences({&m_lsTitle, &m_lsDesc, &m_lsDescInfo, &m_lsUpgradeTitle, &m_lsUpgradeDesc, &m_lsUpgradeDescInfo});
    m_rSmallPic.Load();
    m_rLargePic.Load();
}
void qCZ4TechnicItemDesc::OnPostGameRegister()
{
    _PostRegisterSentences(
        {&m_lsTitle, &m_lsDesc, &m_lsDescInfo, &m_lsUpgradeTitle, &m_lsUpgradeDesc, &m_lsUpgradeDescInfo});
}
void qCZ4TechnicItemDesc::OnGameUnregister()
{
    _UnregisterSentences(
        {&m_lsTitle, &m_lsDesc, &m_lsDescInfo, &m_lsUpgradeTitle, &m_lsUpgradeDesc, &m_lsUpgradeDescInfo});
    m_rSmallPic.Unload();
    m_rLargePic.Unload();
}

// ---- Upgrade ----
void qCZ4UpgradeItemDesc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb UpgradeItemDesc"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uCurrentMinor));
}

bool qCZ4UpgradeItemDesc::Serialize(qISerializer& a_roSerializer)
{
    if (!qISerializable::Serialize(a_roSerializer) ||
        !_SerializeShopFields(a_roSerializer, m_lsTitle, m_lsDesc, m_rSmallPic, m_rLargePic, m_uPrice))
        return false;
    unsigned int const uMinor = _LoadedMinor(a_roSerializer, c_uClassId, c_uCurrentMinor);
    if (uMinor >= 1)
    {
        // The number passes through an unsigned local so that it is checked before it becomes the
        // enum. A binary value of 0xFFFFFFFF, for instance, fails the test against Count and ends
        // as Count. When saving, the member's value is written and then assigned back through the
        // same test.
        unsigned int uDependence = static_cast<unsigned int>(m_eUpgradeItemDependence);
        if (!a_roSerializer.Serialize(uDependence, ""))
            return false;
        // Any stored value past the last upgrade means none.
        m_eUpgradeItemDependence = uDependence < qSZ4UpgradeItems::Count ? static_cast<qSZ4UpgradeItems::EType>(uDependence)
                                                                         : qSZ4UpgradeItems::Count;
    }
    // Minors 0 and 1 end here with success, leaving m_lsDescInfo as it was.
    return uMinor < 2 || m_lsDescInfo.Serialize(a_roSerializer, "");
}

void qCZ4UpgradeItemDesc::OnGameRegister()
{
    _RegisterSentences({&m_lsTitle, &m_lsDesc, &m_lsDescInfo});
    m_rSmallPic.Load();
    m_rLargePic.Load();
}
void qCZ4UpgradeItemDesc::OnPostGameRegister() { _PostRegisterSentences({&m_lsTitle, &m_lsDesc, &m_lsDescInfo}); }
void qCZ4UpgradeItemDesc::OnGameUnregister()
{
    _UnregisterSentences({&m_lsTitle, &m_lsDesc, &m_lsDescInfo});
    m_rSmallPic.Unload();
    m_rLargePic.Unload();
}

// ---- Figurine ----
namespace
{
// Reflected under their own names, without labels.
template <class T>
void _RegisterFigurineMeshes(qCMetaClass& a_roMetaClass, T const& a_ro)
{
    // The instance passed in serves only to locate the two members. The template lets both
    // figurine classes share this code, provided that they name their meshes alike.
    qTRegisterAttribute<qCBasicAnimaticMeshSettings>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_oOwnedMesh"_qs,
                                                     qLogicGoOffset(a_ro, a_ro.m_oOwnedMesh));
    qTRegisterAttribute<qCBasicAnimaticMeshSettings>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_oNotOwnedMesh"_qs,
                                                     qLogicGoOffset(a_ro, a_ro.m_oNotOwnedMesh));
}
} // namespace

void qCZ4FigurineItemDesc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb FigurineItemDesc"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uCurrentMinor));
    // A throwaway instance from which the member offsets are taken; it is gone when the static
    // constructor returns.
    qCZ4FigurineItemDesc const o;
    qTRegisterAttribute<qCLocalSentence>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_lsTitle"_qs, qLogicGoOffset(o, o.m_lsTitle));
    qTRegisterAttribute<qCLocalSentence>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_lsDesc"_qs, qLogicGoOffset(o, o.m_lsDesc));
    // The attribute is the reference inside the picture, not the whole qSZ4ItemPicture, so the
    // offset has to lead to m_rTexture. The loaded texture beside it is not registered.
    qTRegisterAttribute<qCTResourceRef<qCTexture>>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_rSmallPic"_qs,
                                                   qLogicGoOffset(o, o.m_rSmallPic.m_rTexture));
    qTRegisterAttribute<qCTResourceRef<qCTexture>>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_rLargePic"_qs,
                                                   qLogicGoOffset(o, o.m_rLargePic.m_rTexture));
    qTRegisterAttribute<unsigned int>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_uPrice"_qs, qLogicGoOffset(o, o.m_uPrice));
    _RegisterFigurineMeshes(a_roMetaClass, o);
}

bool qCZ4FigurineItemDesc::Serialize(qISerializer& a_roSerializer)
{
    if (!qISerializable::Serialize(a_roSerializer) ||
        !_SerializeShopFields(a_roSerializer, m_lsTitle, m_lsDesc, m_rSmallPic, m_rLargePic, m_uPrice))
        return false;
    // Data of minor 0 ends after the price and succeeds without meshes; from minor 1 on both
    // meshes must be readable.
    return _LoadedMinor(a_roSerializer, c_uClassId, c_uCurrentMinor) < 1 ||
           (a_roSerializer.Serialize(m_oOwnedMesh, "") && a_roSerializer.Serialize(m_oNotOwnedMesh, ""));
}

void qCZ4FigurineItemDesc::OnGameRegister()
{
    _RegisterSentences({&m_lsTitle, &m_lsDesc});
    m_rSmallPic.Load();
    m_rLargePic.Load();
    // The meshes take part in registering and unregistering only; the post-registration step
    // reaches just the two sentences.
    m_oOwnedMesh.OnGameRegister();
    m_oNotOwnedMesh.OnGameRegister();
}
void qCZ4FigurineItemDesc::OnPostGameRegister() { _PostRegisterSentences({&m_lsTitle, &m_lsDesc}); }
void qCZ4FigurineItemDesc::OnGameUnregister()
{
    _UnregisterSentences({&m_lsTitle, &m_lsDesc});
    m_rSmallPic.Unload();
    m_rLargePic.Unload();
    m_oOwnedMesh.OnGameUnregister();
    m_oNotOwnedMesh.OnGameUnregister();
}

void qCZ4FigurineDesc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb FigurineDesc"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uCurrentMinor));
    // The temporary lives until the end of this full statement, which is long enough for the
    // offsets to be taken from it.
    _RegisterFigurineMeshes(a_roMetaClass, qCZ4FigurineDesc());
}

bool qCZ4FigurineDesc::Serialize(qISerializer& a_roSerializer)
{
    // Both meshes are read whatever the minor, unlike in qCZ4FigurineItemDesc, where they came
    // with minor 1.
    return qISerializable::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_oOwnedMesh, "") &&
           a_roSerializer.Serialize(m_oNotOwnedMesh, "");
}

void qCZ4FigurineDesc::OnGameRegister()
{
    m_oOwnedMesh.OnGameRegister();
    m_oNotOwnedMesh.OnGameRegister();
}
void qCZ4FigurineDesc::OnGameUnregister()
{
    m_oOwnedMesh.OnGameUnregister();
    m_oNotOwnedMesh.OnGameUnregister();
}

// ---- Lists ----
namespace
{
// A fixed array: its count, then each element embedded. A shorter stored
// array leaves the rest at their defaults, a longer one has its surplus
// read and dropped.
template <class TItem, unsigned int t_uCount>
bool _SerializeFixedArray(qISerializer& a_roSerializer, qCTArrayBase<TItem, t_uCount>& a_raItems)
{
    // Starts as the array's own size, which is what saving writes; loading replaces it with the
    // stored count. A failure further on returns at once, leaving the elements read so far
    // changed.
    unsigned int uCount = t_uCount;
    if (!a_roSerializer.Serialize(uCount, "Array.Length"))
        return false;
    // Saving goes on with the array's own size whatever the call left in uCount, so the loop
    // cannot run past the array. On loading, a count of four billion in a short input is refused
    // here, before the loop could build scratch items for it.
    if (a_roSerializer.IsSaving())
        uCount = t_uCount;
    // Past the end every value reads as empty: a count the input cannot hold is refused.
    else if (uCount > a_roSerializer.GetRemainingInput())
        return false;
    // The longest name needs 19 characters: six for "Array[", up to eleven for an int, the closing
    // bracket and the terminating zero.
    char acName[32];
    for (unsigned int u = 0; u < uCount; ++u)
    {
        std::snprintf(acName, sizeof(acName), "Array[%d]", static_cast<int>(u));
        // With an array of 4 and a stored count of 6, elements 0 to 3 load in place while 4 and 5
        // go to scratch items. With a stored count of 2, elements 0 and 1 load and the last loop
        // resets 2 and 3.
        if (u < t_uCount)
        {
            if (!a_roSerializer.Serialize(static_cast<qISerializable&>(a_raItems[u]), acName))
                return false;
            continue;
        }
        // Surplus elements are read in full because more data can follow the array, such as the
        // pedestal mesh of the figurine item list. One that cannot be read still fails the whole
        // load.
        TItem oScratch;
        if (!a_roSerializer.Serialize(static_cast<qISerializable&>(oScratch), acName))
            return false;
    }
    // Items the data does not hold start again from their defaults.
    for (unsigned int u = uCount; u < t_uCount; ++u)
        a_raItems[u] = TItem();
    return true;
}
} // namespace

template <class TItem, unsigned int t_uCount, qSZ4CategoryItems::EType t_eCategory>
bool qCTZ4ItemDescListGo<TItem, t_uCount, t_eCategory>::_SerializeItems(qISerializer& a_roSerializer)
{
    // The bodies of these template members stand in this source file. A new kind of list that
    // called them from another source file would find no instantiation to link with.
    return _SerializeFixedArray(a_roSerializer, m_aoItemDescs);
}

template <class TItem, unsigned int t_uCount, qSZ4CategoryItems::EType t_eCategory>
void qCTZ4ItemDescListGo<TItem, t_uCount, t_eCategory>::_RegisterItems()
{
    // Every slot is registered, including those the loaded data left at their defaults; an empty
    // picture simply ends up without a texture.
    for (unsigned int u = 0; u < t_uCount; ++u)
        m_aoItemDescs[u].OnGameRegister();
}
template <class TItem, unsigned int t_uCount, qSZ4CategoryItems::EType t_eCategory>
void qCTZ4ItemDescListGo<TItem, t_uCount, t_eCategory>::_PostRegisterItems()
{
    for (unsigned int u = 0; u < t_uCount; ++u)
        m_aoItemDescs[u].OnPostGameRegister();
}
template <class TItem, unsigned int t_uCount, qSZ4CategoryItems::EType t_eCategory>
void qCTZ4ItemDescListGo<TItem, t_uCount, t_eCategory>::_UnregisterItems()
{
    // Goes through the same slots as _RegisterItems, in the same ascending order, so each entry
    // gets its matching release.
    for (unsigned int u = 0; u < t_uCount; ++u)
        m_aoItemDescs[u].OnGameUnregister();
}

namespace
{
// Each entry shown to the editor as "m_aoItemDescs[i]", labelled with the
// kind's format around the item's label. Names and labels outlive the class.
template <class TList>
void _RegisterEntries(qCMetaClass& a_roMetaClass, char const* a_szFormat, qCTStr<char> (*a_pfnLabel)(unsigned int))
{
    // Statics of a function template exist once for each list type, so the kinds do not overwrite
    // each other's strings. They also stay valid after the local buffers below are gone.
    static qCTString<char> s_asNames[TList::c_uItemCount];
    static qCTString<char> s_asLabels[TList::c_uItemCount];
    // Used only to find the offset of each entry within the list object.
    TList const o;
    for (unsigned int u = 0; u < TList::c_uItemCount; ++u)
    {
        // Room for the longest name: 14 characters up to the bracket, ten digits, the closing
        // bracket and the terminating zero make 26.
        char acName[32];
        std::snprintf(acName, sizeof(acName), "m_aoItemDescs[%u]", u);
        char acLabel[96];
        // The format must contain exactly one %s and no other conversion. A label too long for the
        // buffer is cut off at 95 characters, not written past its end.
        std::snprintf(acLabel, sizeof(acLabel), a_szFormat, a_pfnLabel(u).m_sz);
        s_asNames[u] = acName;
        s_asLabels[u] = acLabel;
        using tItem = std::remove_cvref_t<decltype(o.m_aoItemDescs.m_at[0])>;
        // The list instance is const and indexing yields a reference, so tItem has both stripped
        // to name the plain item class.
        qTRegisterAttribute<tItem>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), s_asNames[u],
                                   qLogicGoOffset(o, o.m_aoItemDescs.m_at[u]))
            .SetLabel(s_asLabels[u]);
    }
}
} // namespace

void qCZ4ObjectItemDescListGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb ObjectItemDesc List GO"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uCurrentMinor));
    // The label function is called with the slot index, so the order of the array has to follow
    // the numbering of qSZ4ObjectItems. The other lists rely on their own enumerations in the same
    // way.
    _RegisterEntries<qCZ4ObjectItemDescListGo>(a_roMetaClass, "Object (%s)", &qSZ4ObjectItems::GetLabel);
}
void qCZ4TechnicItemDescListGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb TechnicItemDesc List GO"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uCurrentMinor));
    _RegisterEntries<qCZ4TechnicItemDescListGo>(a_roMetaClass, "Technic (%s)", &qSZ4TechniqueItems::GetLabel);
}
void qCZ4UpgradeItemDescListGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb UpgradeItemDesc List GO"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uCurrentMinor));
    _RegisterEntries<qCZ4UpgradeItemDescListGo>(a_roMetaClass, "Upgrade (%s)", &qSZ4UpgradeItems::GetLabel);
}
void qCZ4FigurineItemDescListGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb FigurineItemDesc List GO"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uCurrentMinor));
    _RegisterEntries<qCZ4FigurineItemDescListGo>(a_roMetaClass, "Figurine (%s)", &qSZ4FigurineItems::GetLabel);
}

// Destroyed while registered: the tables must not keep it.
qCZ4ObjectItemDescListGo::~qCZ4ObjectItemDescListGo()
{
    // The comparison guards the case where another list of this category has taken the place in
    // the table: only the list actually held there is removed.
    if (qCZ4ShopMenuGs::GetItemDescListGo(c_eCategory) == this)
        qCZ4ShopMenuGs::UnregisterItemDescListGo(*this, c_eCategory);
}
qCZ4TechnicItemDescListGo::~qCZ4TechnicItemDescListGo()
{
    if (qCZ4ShopMenuGs::GetItemDescListGo(c_eCategory) == this)
        qCZ4ShopMenuGs::UnregisterItemDescListGo(*this, c_eCategory);
    // The skill menu keeps its own pointer, apart from the shop's, so each table is tested and
    // cleared by itself.
    if (qCZ4SkillMenuGs::GetTechnicItemDescListGo() == this)
        qCZ4SkillMenuGs::UnregisterTechnicItemDescListGo(*this);
}
qCZ4UpgradeItemDescListGo::~qCZ4UpgradeItemDescListGo()
{
    if (qCZ4ShopMenuGs::GetItemDescListGo(c_eCategory) == this)
        qCZ4ShopMenuGs::UnregisterItemDescListGo(*this, c_eCategory);
    if (qCZ4SkillMenuGs::GetUpgradeItemDescListGo() == this)
        qCZ4SkillMenuGs::UnregisterUpgradeItemDescListGo(*this);
}
qCZ4FigurineItemDescListGo::~qCZ4FigurineItemDescListGo()
{
    if (qCZ4ShopMenuGs::GetItemDescListGo(c_eCategory) == this)
        qCZ4ShopMenuGs::UnregisterItemDescListGo(*this, c_eCategory);
    // This table is read straight from its static pointer, and its functions take the list by
    // pointer where the others take a reference.
    if (qCZ4ProgressionMenuGs::g_pFigurineDescListGo == this)
        qCZ4ProgressionMenuGs::UnregisterFigurineDescListGo(this);
}

bool qCZ4ObjectItemDescListGo::Serialize(qISerializer& a_roSerializer)
{
    // The game-object part comes first in the stored form, and the items are not attempted if it
    // fails.
    return qIImmaterialGo::Serialize(a_roSerializer) && _SerializeItems(a_roSerializer);
}
bool qCZ4TechnicItemDescListGo::Serialize(qISerializer& a_roSerializer)
{
    return qIImmaterialGo::Serialize(a_roSerializer) && _SerializeItems(a_roSerializer);
}
bool qCZ4UpgradeItemDescListGo::Serialize(qISerializer& a_roSerializer)
{
    return qIImmaterialGo::Serialize(a_roSerializer) && _SerializeItems(a_roSerializer);
}
bool qCZ4FigurineItemDescListGo::Serialize(qISerializer& a_roSerializer)
{
    // The pedestal mesh follows the items and depends on the minor of the list class, not on that
    // of the embedded figurines. A list of minor 0 is complete after its items.
    return qIImmaterialGo::Serialize(a_roSerializer) && _SerializeItems(a_roSerializer) &&
           (_LoadedMinor(a_roSerializer, c_uClassId, c_uCurrentMinor) < 1 || a_roSerializer.Serialize(m_oPedestalMesh, ""));
}

void qCZ4ObjectItemDescListGo::OnGameRegister()
{
    qIImmaterialGo::OnGameRegister();
    // The list enters the table before its items register, so from here until _RegisterItems
    // returns the shop can reach entries whose pictures have not been requested yet.
    qCZ4ShopMenuGs::RegisterItemDescListGo(*this);
    _RegisterItems();
}
void qCZ4TechnicItemDescListGo::OnGameRegister()
{
    qIImmaterialGo::OnGameRegister();
    qCZ4ShopMenuGs::RegisterItemDescListGo(*this);
    // Techniques are entered in two tables, the shop's and the skill menu's, and OnGameUnregister
    // has to leave both.
    qCZ4SkillMenuGs::RegisterTechnicItemDescListGo(*this);
    _RegisterItems();
}
void qCZ4UpgradeItemDescListGo::OnGameRegister()
{
    qIImmaterialGo::OnGameRegister();
    qCZ4ShopMenuGs::RegisterItemDescListGo(*this);
    qCZ4SkillMenuGs::RegisterUpgradeItemDescListGo(*this);
    _RegisterItems();
}
void qCZ4FigurineItemDescListGo::OnGameRegister()
{
    qIImmaterialGo::OnGameRegister();
    qCZ4ShopMenuGs::RegisterItemDescListGo(*this);
    // The progression menu gets this list besides the shop. The pedestal mesh belongs to the list
    // itself, so it is registered here and not by _RegisterItems.
    qCZ4ProgressionMenuGs::RegisterFigurineDescListGo(this);
    m_oPedestalMesh.OnGameRegister();
    _RegisterItems();
}

void qCZ4ObjectItemDescListGo::OnPostGameRegister()
{
    qIImmaterialGo::OnPostGameRegister();
    _PostRegisterItems();
}
void qCZ4TechnicItemDescListGo::OnPostGameRegister()
{
    qIImmaterialGo::OnPostGameRegister();
    _PostRegisterItems();
}
void qCZ4UpgradeItemDescListGo::OnPostGameRegister()
{
    qIImmaterialGo::OnPostGameRegister();
    _PostRegisterItems();
}
void qCZ4FigurineItemDescListGo::OnPostGameRegister()
{
    qIImmaterialGo::OnPostGameRegister();
    // Passes the second step on to the sentences of each entry; neither the pedestal mesh nor the
    // figurines' own meshes have one here.
    _PostRegisterItems();
}

void qCZ4ObjectItemDescListGo::OnGameUnregister()
{
    // The entries release their sentences and pictures while the list is still in the table, and
    // the base class goes last. Code that reaches the list through the table during this call can
    // therefore meet entries without textures.
    _UnregisterItems();
    qCZ4ShopMenuGs::UnregisterItemDescListGo(*this, c_eCategory);
    qIImmaterialGo::OnGameUnregister();
}
void qCZ4TechnicItemDescListGo::OnGameUnregister()
{
    _UnregisterItems();
    // The category is passed along with the list to name the table entry meant; the skill menu's
    // table takes the list alone.
    qCZ4ShopMenuGs::UnregisterItemDescListGo(*this, c_eCategory);
    qCZ4SkillMenuGs::UnregisterTechnicItemDescListGo(*this);
    qIImmaterialGo::OnGameUnregister();
}
void qCZ4UpgradeItemDescListGo::OnGameUnregister()
{
    _UnregisterItems();
    qCZ4ShopMenuGs::UnregisterItemDescListGo(*this, c_eCategory);
    qCZ4SkillMenuGs::UnregisterUpgradeItemDescListGo(*this);
    qIImmaterialGo::OnGameUnregister();
}
void qCZ4FigurineItemDescListGo::OnGameUnregister()
{
    _UnregisterItems();
    // Pairs with the registration in OnGameRegister, and comes before the two menus are told to
    // drop the list.
    m_oPedestalMesh.OnGameUnregister();
    qCZ4ShopMenuGs::UnregisterItemDescListGo(*this, c_eCategory);
    qCZ4ProgressionMenuGs::UnregisterFigurineDescListGo(this);
    qIImmaterialGo::OnGameUnregister();
}

// ---- Figurine models ----
void qCZ4FigurineDescListGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb FigurineDesc List GO"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uCurrentMinor));
}

bool qCZ4FigurineDescListGo::Serialize(qISerializer& a_roSerializer)
{
    // The pedestal mesh is stored before the array here, the reverse of the figurine item list,
    // and no minor is tested. The two layouts are therefore not interchangeable.
    return qIImmaterialGo::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_oPedestalMesh, "") &&
           _SerializeFixedArray(a_roSerializer, m_aoFigurineDescs);
}

void qCZ4FigurineDescListGo::OnGameRegister()
{
    qIImmaterialGo::OnGameRegister();
    // No menu table is told of this list; registering covers just the base class, the pedestal and
    // the model entries.
    m_oPedestalMesh.OnGameRegister();
    for (unsigned int u = 0; u < c_uItemCount; ++u)
        m_aoFigurineDescs[u].OnGameRegister();
}

void qCZ4FigurineDescListGo::OnGameUnregister()
{
    // Undoes OnGameRegister from the inside out: entries, then pedestal, then the base class.
    for (unsigned int u = 0; u < c_uItemCount; ++u)
        m_aoFigurineDescs[u].OnGameUnregister();
    m_oPedestalMesh.OnGameUnregister();
    qIImmaterialGo::OnGameUnregister();
}
