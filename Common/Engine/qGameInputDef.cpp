// Input definitions, atlases and the choice of the controller's atlas.
#include "Common/Engine/qGameInputDef.h"

#include "Common/Input/qInputModule.h"
#include "Common/Input/qInputPadDriver.h"
#include "Common/Kernel/qGlobalFunction.h"

// Keeps the input definitions and the key-picture atlases, and picks the atlas for the controller
// in use. Callers add atlases, map pad driver names to them, then call Initialize, which stores
// the defaults and makes the first choice. _RecomputeCurrentController finds a candidate from the
// mode flag and the pad driver; _SetCurrentController stores it and signals a change.
// SetKeyboardMode only stores the flag, so the atlas follows at the next recompute. The change
// signal is one static object shared by every list.
qCGameInputDefList* g_pCGameInputDefList = nullptr;

namespace
{
qCGameInputDefList::tControllerSignal s_oControllerChangeCallBack;
} // namespace

// A second call with true keeps the existing list and its contents. With false the destructor runs
// Clear, and nulling the pointer makes a repeated call delete null, which does nothing.
void _qZ4CreateGameInputDefSingleton(bool a_bInit)
{
    if (a_bInit)
    {
        if (!g_pCGameInputDefList)
            g_pCGameInputDefList = new qCGameInputDefList();
        return;
    }
    delete g_pCGameInputDefList;
    g_pCGameInputDefList = nullptr;
}
static qCGlobalFunction s_oGameInputDef_GlobFunc(&_qZ4CreateGameInputDefSingleton, 3000);

qCGameInputCombo const qCGameInputCombo::None;

// Compares place by place, so order counts: the same two keys in swapped places are a different
// combo.
bool qCGameInputCombo::operator==(qCGameInputCombo const& a_ro) const
{
    for (unsigned int u = 0; u < c_uKeys; ++u)
        if (m_aeKeys[u] != a_ro.m_aeKeys[u])
            return false;
    return true;
}

qCGameInputCombo const& qCGameInputDef::GetCurrentPlatformKey() const
{
    // Asks the global list, not the list holding this definition; without a global list the pad
    // combo is returned.
    qCGameInputDefList const* const pList = qCGameInputDefList::GetSingle();
    return pList && pList->IsKeyboardMode() ? m_oKeyboard : m_aoPad[0];
}

// ------------------------------------------------------------------- atlas

void qCGameInputAtlas::SetTexture(qCTResourceRef<qCTexture> const& a_roTexture)
{
    qCTexture const* const p = m_pTexture.Get();
    // Must be worked out before m_rrTexture is overwritten, or the new reference would be compared
    // with itself and a changed texture would not be requested. A texture still loading is
    // requested again.
    bool const bLoaded = p && p->GetResourceState() == qIResource::Loaded && m_rrTexture == a_roTexture;
    m_rrTexture = a_roTexture;
    if (!bLoaded)
        m_pTexture = qCTexture::Request(a_roTexture, qCTexture::RqUiStretch);
}

void qCGameInputAtlas::SetKeyUv(uint32_t a_uKey, qC2dQuadUv const& a_roUv)
{
    if (a_uKey < c_uKeys)
        m_aoUvs[a_uKey] = a_roUv;
}

// A default-built rectangle marks an unset key, so passing one to SetKeyUv takes a key's picture
// away.
bool qCGameInputAtlas::IsNoPicture(qC2dQuadUv const& a_roUv) { return a_roUv == qC2dQuadUv(); }

qC2dQuadUv const* qCGameInputAtlas::GetKeyUv(uint32_t a_uKey) const
{
    if (a_uKey >= c_uKeys || IsNoPicture(m_aoUvs[a_uKey]))
        return nullptr;
    return &m_aoUvs[a_uKey];
}

qC2dQuadUv const* qCGameInputAtlas::GetBackgroundUv() const
{
    return IsNoPicture(m_oBackgroundUv) ? nullptr : &m_oBackgroundUv;
}

void qCGameInputAtlas::CopyAllUvFrom(qCGameInputAtlas const& a_ro)
{
    for (unsigned int u = 0; u < c_uKeys; ++u)
        m_aoUvs[u] = a_ro.m_aoUvs[u];
}

// A column is 1/8 and a row 1/4 of the texture: Cell(4, 1) spans u 0.5 to 0.625 and v 0.25 to 0.5.
// Nothing is clamped, so only columns 0 to 7 and rows 0 to 3 stay inside the texture.
qC2dQuadUv qCGameInputAtlas::Cell(unsigned int a_uColumn, unsigned int a_uRow)
{
    float const u0 = static_cast<float>(a_uColumn) * 0.125f, u1 = static_cast<float>(a_uColumn + 1) * 0.125f;
    float const v0 = static_cast<float>(a_uRow) * 0.25f, v1 = static_cast<float>(a_uRow + 1) * 0.25f;
    qC2dQuadUv o;
    o.m_av[0] = qCVec2(u0, v0);
    o.m_av[1] = qCVec2(u1, v0);
    o.m_av[2] = qCVec2(u1, v1);
    o.m_av[3] = qCVec2(u0, v1);
    return o;
}

void qCGameInputAtlas::SetDefaultPadLayout()
{
    for (uint32_t k = 94; k <= 97; ++k)
        SetKeyUv(k, Cell(k - 94, 0));
    // Columns do not follow key order here: 100 and 101 come before 98 and 99.
    SetKeyUv(100, Cell(4, 0));
    SetKeyUv(101, Cell(5, 0));
    SetKeyUv(98, Cell(6, 0));
    SetKeyUv(99, Cell(7, 0));
    // Four keys share one picture: 110 to 113 all show cell (0, 1), as 114 to 117 all show cell
    // (1, 1).
    for (uint32_t k = 110; k <= 113; ++k)
        SetKeyUv(k, Cell(0, 1));
    for (uint32_t k = 114; k <= 117; ++k)
        SetKeyUv(k, Cell(1, 1));
    for (uint32_t k = 106; k <= 109; ++k)
        SetKeyUv(k, Cell(2 + (k - 106), 1));
    SetKeyUv(103, Cell(0, 2));
    SetKeyUv(102, Cell(1, 2));
}

void qCGameInputAtlas::SetDefaultKeyboardLayout()
{
    SetBackgroundKeyUv(Cell(0, 0));
    uint32_t const auMouse[] = {85, 86, 89, 92, 93};
    for (unsigned int u = 0; u < 5; ++u)
        SetKeyUv(auMouse[u], Cell(3 + u, 0));
    SetKeyUv(91, Cell(6, 3));
    SetKeyUv(90, Cell(7, 3));
    for (uint32_t k = 59; k <= 62; ++k)
        SetKeyUv(k, Cell(k - 59, 1));
    // Continues row 1 after the four keys above: key 70 gives column 4 + 1 = 5.
    for (uint32_t k = 69; k <= 72; ++k)
        SetKeyUv(k, Cell(4 + (k - 69), 1));
    uint32_t const auRow2[] = {81, 74, 75, 78, 79};
    for (unsigned int u = 0; u < 5; ++u)
        SetKeyUv(auRow2[u], Cell(u, 2));
    SetKeyUv(0, Cell(5, 3));
}

// -------------------------------------------------------------------- list

qCGameInputDefList::~qCGameInputDefList() { Clear(); }

qCGameInputDefList const* qCGameInputDefList::GetSingle() { return g_pCGameInputDefList; }
qCGameInputDefList* qCGameInputDefList::GrabSingle() { return g_pCGameInputDefList; }
qCGameInputDefList::tControllerSignal& qCGameInputDefList::GrabOnRecomputeCurrentController()
{
    return s_oControllerChangeCallBack;
}

void qCGameInputDefList::Initialize(qCGameInputAtlas* a_pPadAtlas)
{
    m_pDefaultPadAtlas = a_pPadAtlas;
    _RecomputeCurrentController();
}

void qCGameInputDefList::Initialize(qCGameInputAtlas* a_pPadAtlas, qCGameInputAtlas* a_pKeyboardAtlas,
                                    bool a_bKeyboardMode)
{
    m_pDefaultPadAtlas = a_pPadAtlas;
    m_pKeyboardAtlas = a_pKeyboardAtlas;
    m_bKeyboardMode = a_bKeyboardMode;
    _RecomputeCurrentController();
}

void qCGameInputDefList::Clear()
{
    // The default atlases need not come from AddInputAtlas, and then the delete loop does not
    // reach them, so their textures are released here. This has to precede the loop, after which
    // an atlas the list owns is gone.
    if (m_pDefaultPadAtlas)
        m_pDefaultPadAtlas->m_pTexture = qCTResourcePtr<qCTexture>();
    if (m_pKeyboardAtlas)
        m_pKeyboardAtlas->m_pTexture = qCTResourcePtr<qCTexture>();
    m_vDefs.Clear();
    for (unsigned int u = 0; u < m_vpAtlases.GetLength(); ++u)
        delete m_vpAtlases[u];
    m_vpAtlases.Clear();
    // These pointers, like the map's values, may refer to atlases just deleted. No signal is sent,
    // and m_bKeyboardMode keeps its value.
    m_pCurrentAtlas = m_pDefaultPadAtlas = m_pKeyboardAtlas = nullptr;
    while (m_mPadAtlases.GetLength())
        m_mPadAtlases.RemoveByKey(m_mPadAtlases.m_oPairs.GetFirst()->m_Key);
}

void qCGameInputDefList::AddInputDef(qCGameInputDef const& a_roDef) { m_vDefs.AddParam(a_roDef); }

// A repeated id is accepted, but FindInputDef and SetKeyboardInputDef stop at the first match.
void qCGameInputDefList::AddInputDef(qCTStr<char> const& a_rsId, qCGameInputCombo const& a_roKeyboard,
                                     qCGameInputCombo const a_aoPad[qCGameInputDef::c_uPadCombos])
{
    qCGameInputDef& ro = m_vDefs.Add();
    ro.m_sId = a_rsId;
    ro.m_oKeyboard = a_roKeyboard;
    for (unsigned int u = 0; u < qCGameInputDef::c_uPadCombos; ++u)
        ro.m_aoPad[u] = a_aoPad[u];
}

void qCGameInputDefList::AddInputDef(qCTStr<char> const& a_rsId, qCGameInputCombo const& a_roKeyboard,
                                     qCGameInputCombo const& a_roPad)
{
    qCGameInputCombo const aoPad[qCGameInputDef::c_uPadCombos] = {a_roPad, a_roPad, a_roPad, a_roPad};
    AddInputDef(a_rsId, a_roKeyboard, aoPad);
}

qCGameInputDef const* qCGameInputDefList::FindInputDef(qCTStr<char> const& a_rsId) const
{
    for (unsigned int u = 0; u < m_vDefs.GetLength(); ++u)
        if (m_vDefs[u].m_sId.Equals(a_rsId))
            return &m_vDefs[u];
    return nullptr;
}

bool qCGameInputDefList::SetKeyboardInputDef(qCTStr<char> const& a_rsId, qCGameInputCombo const& a_roCombo)
{
    for (unsigned int u = 0; u < m_vDefs.GetLength(); ++u)
        if (m_vDefs[u].m_sId.Equals(a_rsId))
        {
            m_vDefs[u].m_oKeyboard = a_roCombo;
            return true;
        }
    return false;
}

// The list owns the atlas, and the pointer is good until Clear deletes it.
qCGameInputAtlas* qCGameInputDefList::AddInputAtlas()
{
    qCGameInputAtlas* const p = new qCGameInputAtlas();
    m_vpAtlases.AddParam(p);
    return p;
}

// Does not make the atlas the default; Initialize does that. With an empty id it stays unmapped.
qCGameInputAtlas* qCGameInputDefList::AddDefaultPadAtlas(qCTResourceRef<qCTexture> const& a_roTexture,
                                                         qCTStr<char> const& a_rsPadId)
{
    qCGameInputAtlas* const p = AddInputAtlas();
    p->SetTexture(a_roTexture);
    p->SetDefaultPadLayout();
    if (a_rsPadId.GetLength())
        MapPadIdToInputAtlas(a_rsPadId, p);
    return p;
}

qCGameInputAtlas* qCGameInputDefList::AddDefaultKeyboardAtlas(qCTResourceRef<qCTexture> const& a_roTexture)
{
    qCGameInputAtlas* const p = AddInputAtlas();
    p->SetTexture(a_roTexture);
    p->SetDefaultKeyboardLayout();
    return p;
}

// The id is matched against the driver's m_sName. The current atlas is not chosen anew until the
// next recompute.
void qCGameInputDefList::MapPadIdToInputAtlas(qCTStr<char> const& a_rsPadId, qCGameInputAtlas* a_pAtlas)
{
    m_mPadAtlases.AddOrSet(qCTString<char>(a_rsPadId), a_pAtlas);
}

qCTString<char> qCGameInputDefList::FindIdFromAtlas(qCGameInputAtlas const* a_pAtlas) const
{
    // The keyboard atlas wins even if a pad id is mapped to it too. The null tests keep a null
    // argument from matching an unset keyboard atlas or an id mapped to null.
    if (a_pAtlas && a_pAtlas == m_pKeyboardAtlas)
        return qCTString<char>("KEYBOARD");
    for (auto it = m_mPadAtlases.m_oPairs.GetFirst(); !it.IsEnd(); it.Next())
        if (a_pAtlas && it->m_Value == a_pAtlas)
            return it->m_Key;
    return qCTString<char>();
}

// Keyboard mode wins even with a pad present. The candidate may be null, for instance in keyboard
// mode without a keyboard atlas, and the current atlas then stays.
void qCGameInputDefList::_RecomputeCurrentController()
{
    qCGameInputAtlas* pCandidate = nullptr;
    if (m_bKeyboardMode)
        pCandidate = m_pKeyboardAtlas;
    else if (qIInputPadDriver const* const pPad = g_oInputsModule.GetPadDriver())
    {
        auto const* const pMapped = m_mPadAtlases._Find(pPad->m_sName);
        pCandidate = pMapped ? pMapped->m_Value : m_pDefaultPadAtlas;
    }
    else
        pCandidate = m_pDefaultPadAtlas;
    _SetCurrentController(pCandidate);
}

void qCGameInputDefList::_SetCurrentController(qCGameInputAtlas* a_pAtlas)
{
    if (!a_pAtlas || a_pAtlas == m_pCurrentAtlas)
        return;
    // Stored before the call, so a listener that asks this list for GetCurrentAtlas gets the new
    // atlas.
    m_pCurrentAtlas = a_pAtlas;
    s_oControllerChangeCallBack.Call(*a_pAtlas);
}
