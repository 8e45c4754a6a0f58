// The game's inputs as the player sees them: each definition names an action
// and the key combinations that trigger it; each atlas is a texture of key
// pictures with one rectangle a key; the list knows which atlas belongs to
// the controller in use and tells listeners when it changes.
#pragma once

#include "Common/Containers/qMap.h"
#include "Common/Containers/qVector.h"
#include "Common/Input/qInputKey.h"
#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qString.h"
#include "Common/Render/q2dQuadUv.h"
#include "Common/Render/qTexture.h"
#include "Common/Resource/qResourceRef.h"

// Four keys pressed together; an empty place holds 143.
class qCGameInputCombo
{
public:
    static constexpr unsigned int c_uKeys = 4;
    static qCGameInputCombo const None;

    qCGameInputCombo() = default;
    qCGameInputCombo(qSInputKey::EType a_e0, qSInputKey::EType a_e1 = qSInputKey::KEY_Count,
                     qSInputKey::EType a_e2 = qSInputKey::KEY_Count, qSInputKey::EType a_e3 = qSInputKey::KEY_Count)
        : m_aeKeys{a_e0, a_e1, a_e2, a_e3}
    {
    }
    bool operator==(qCGameInputCombo const& a_ro) const;

    qSInputKey::EType m_aeKeys[c_uKeys] = {qSInputKey::KEY_Count, qSInputKey::KEY_Count, qSInputKey::KEY_Count,
                                           qSInputKey::KEY_Count};
};

class qCGameInputDef
{
public:
    static constexpr unsigned int c_uPadCombos = 4;
    // The keyboard combo in keyboard mode, else the first pad combo.
    qCGameInputCombo const& GetCurrentPlatformKey() const;

    qCTString<char> m_sId;
    qCGameInputCombo m_oKeyboard;
    qCGameInputCombo m_aoPad[c_uPadCombos];
};

class qCGameInputAtlas
{
public:
    static constexpr unsigned int c_uKeys = qSInputKey::KEY_Count;

    // Loads the texture for UI stretching unless it is loaded already.
    void SetTexture(qCTResourceRef<qCTexture> const& a_roTexture);
    void SetKeyUv(uint32_t a_uKey, qC2dQuadUv const& a_roUv);   // ignored from 143 on
    void SetBackgroundKeyUv(qC2dQuadUv const& a_roUv) { m_oBackgroundUv = a_roUv; }
    // Null for no picture: the whole texture, or a key from 143 on.
    qC2dQuadUv const* GetKeyUv(uint32_t a_uKey) const;
    qC2dQuadUv const* GetBackgroundUv() const;
    void CopyAllUvFrom(qCGameInputAtlas const& a_ro);        // the keys, not the background
    qCTexture const* GetTexture() const { return m_pTexture.Get(); }
    static bool IsNoPicture(qC2dQuadUv const& a_roUv);

    // Cell (c, r) of the 8 by 4 grid of the default layouts.
    static qC2dQuadUv Cell(unsigned int a_uColumn, unsigned int a_uRow);
    void SetDefaultPadLayout();
    void SetDefaultKeyboardLayout();

    qC2dQuadUv m_aoUvs[c_uKeys];
    qC2dQuadUv m_oBackgroundUv;
    qCTResourceRef<qCTexture> m_rrTexture;
    qCTResourcePtr<qCTexture> m_pTexture;
};

class qCGameInputDefList
{
public:
    using tControllerSignal = qCTCallSignal1<qCGameInputAtlas const&>;

    qCGameInputDefList() = default;
    qCGameInputDefList(qCGameInputDefList const&) = delete;
    qCGameInputDefList& operator=(qCGameInputDefList const&) = delete;
    ~qCGameInputDefList();

    static qCGameInputDefList const* GetSingle();
    static qCGameInputDefList* GrabSingle();
    static tControllerSignal& GrabOnRecomputeCurrentController();

    void Initialize(qCGameInputAtlas* a_pPadAtlas);
    void Initialize(qCGameInputAtlas* a_pPadAtlas, qCGameInputAtlas* a_pKeyboardAtlas, bool a_bKeyboardMode);
    void Terminate() { Clear(); }
    void Clear();

    void AddInputDef(qCGameInputDef const& a_roDef);
    void AddInputDef(qCTStr<char> const& a_rsId, qCGameInputCombo const& a_roKeyboard,
                     qCGameInputCombo const a_aoPad[qCGameInputDef::c_uPadCombos]);
    void AddInputDef(qCTStr<char> const& a_rsId, qCGameInputCombo const& a_roKeyboard, qCGameInputCombo const& a_roPad);
    qCGameInputDef const* FindInputDef(qCTStr<char> const& a_rsId) const;
    bool SetKeyboardInputDef(qCTStr<char> const& a_rsId, qCGameInputCombo const& a_roCombo);

    qCGameInputAtlas* AddInputAtlas();
    qCGameInputAtlas* AddDefaultPadAtlas(qCTResourceRef<qCTexture> const& a_roTexture, qCTStr<char> const& a_rsPadId);
    qCGameInputAtlas* AddDefaultKeyboardAtlas(qCTResourceRef<qCTexture> const& a_roTexture);
    void MapPadIdToInputAtlas(qCTStr<char> const& a_rsPadId, qCGameInputAtlas* a_pAtlas);
    // "KEYBOARD", the first pad id mapped to it, or "".
    qCTString<char> FindIdFromAtlas(qCGameInputAtlas const* a_pAtlas) const;

    void SetKeyboardMode(bool a_b) { m_bKeyboardMode = a_b; }
    bool IsKeyboardMode() const { return m_bKeyboardMode; }
    void _RecomputeCurrentController();
    void _SetCurrentController(qCGameInputAtlas* a_pAtlas);   // announced when it changes

    qCGameInputAtlas* GetCurrentAtlas() const { return m_pCurrentAtlas; }
    qCGameInputAtlas* GetDefaultPadAtlas() const { return m_pDefaultPadAtlas; }
    qCGameInputAtlas* GetKeyboardAtlas() const { return m_pKeyboardAtlas; }
    qCTVector<qCGameInputDef> const& GetInputDefs() const { return m_vDefs; }

private:
    bool m_bKeyboardMode = false;
    qCTVector<qCGameInputDef> m_vDefs;
    qCTVector<qCGameInputAtlas*> m_vpAtlases;
    qCGameInputAtlas* m_pCurrentAtlas = nullptr;
    qCGameInputAtlas* m_pDefaultPadAtlas = nullptr;
    qCGameInputAtlas* m_pKeyboardAtlas = nullptr;
    qCTMap<qCTString<char>, qCGameInputAtlas*> m_mPadAtlases;
};

extern qCGameInputDefList* g_pCGameInputDefList;
void _qZ4CreateGameInputDefSingleton(bool a_bInit);
