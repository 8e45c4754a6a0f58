// Level 0's in-game HUD: written by the world's level writer, the player's
// record by the Flash writers with its Maestro by the scene library's
// Maestro writer, the messages by the Flash object writer, the HUD's record
// (its Save writes nothing) here after the interfaces' record layout.
#include "tools/qContentMake/qContentHud.h"

#include <cstdint>

#include "Corlan2/K/KR5GameManager/CKR5FlashInGame.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashMessage.h"
#include "K/KModules/KGL/2d/Maestro/Manager/CKFlashUI.h"
#include "K/KModules/KGL/KTestFlash.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "SceneLib/tool/2d/Lt2dObject.h"
#include "SceneLib/tool/2danim/Lt2dAnim.h"
#include "SceneLib/tool/2danim/Lt2dMaestro.h"
#include "tools/qContentMake/qContentScene.h"
#include "tools/qContentMake/qContentWorld.h"

namespace
{
using H = CKR5FlashInGame;
constexpr int32_t c_i32StopLabel = int32_t(H::eMsgCount);
constexpr LwInt32 c_iLabelKindLayout = 3;  // a label a posted message goes to

// The player's scene: one shape on a 16 by 9 stage; a label per message,
// in the messages' order, then the stop label.
Lt2dMaestro* _qHudMaestro()
{
    Lt2dObject* pRoot = Lt2dSceneCreate();
    if (!pRoot)
        return nullptr;
    Lt2dSceneGetNewChildShape(pRoot);
    pRoot = Lt2dSceneUnlock(pRoot);
    Lt2dMaestro* pMaestro = Lt2dMaestroCreate();
    if (!pMaestro)
    {
        Lt2dSceneDestroy(pRoot);
        return nullptr;
    }
    Lt2dMaestroSetScene(pMaestro, pRoot);
    Lt2dBBox const box{0.0f, 0.0f, 16.0f, 9.0f};
    Lt2dMaestroSetBBox(pMaestro, &box);
    for (char const* szName : H::s_aszMessageNames)
        Lt2dMaestroAddStringLabel(pMaestro, c_iLabelKindLayout, szName, nullptr, nullptr);
    Lt2dMaestroAddStringLabel(pMaestro, c_iLabelKindLayout, "STOP", nullptr, nullptr);
    return pMaestro;
}

// The interfaces' record: the player, the named objects (the last first,
// as they are read), the fixed pairs (the last first; only the pie's node
// set), no decoration and no
// trigger; then the HUD's: no challenge timer, no sound dictionary, no
// diamond-helmet text, no acknowledgements.
bool _qHudRecord(IKFile* a_pFile, IKSerializable* a_pPlayer, CKFlashMessageOut* a_pMessages, IKSerializable* a_pPie)
{
    uint32_t const u32Names = H::eMsgCount;
    bool bOk = KWriteReference(a_pFile, a_pPlayer) && a_pFile->Write(&u32Names, 4) == 4;
    for (uint32_t i = u32Names; bOk && i-- > 0;)
    {
        uint32_t const u32Id = GetIdFromString(H::s_aszMessageNames[i]);
        bOk = a_pFile->Write(&u32Id, 4) == 4 && KWriteReference(a_pFile, &a_pMessages[i]);
    }
    for (uint32_t i = H::c_uPairCount; bOk && i-- > 0;)
        bOk = KWriteReference(a_pFile, nullptr) && KWriteReference(a_pFile, i == H::ePairPotion ? a_pPie : nullptr);
    uint32_t const au32None[3] = {0, 0, 0};  // decorations, triggers, challenge timers
    bOk = bOk && a_pFile->Write(au32None, 12) == 12;
    for (int i = 0; bOk && i < 5; ++i)  // dictionary, diamond text, acknowledgements A, B, C
        bOk = KWriteReference(a_pFile, nullptr);
    return bOk;
}
}  // namespace

struct qContentHud::CLevelHud::SObjects
{
    IKSerializable* m_pCommonRoot = nullptr;
    IKSerializable* m_pNextNode = nullptr;
    CNode m_Pie;
    qContentScene::CSceneEngine m_Engine;  // first made, last gone: the Maestro needs it
    bool m_bAnimOwned = false;             // the 2D animation pools opened here
    Lt2dMaestro* m_pMaestro = nullptr;
    CKFlashUI m_UI;
    CKFlashMessageOut m_aMessages[H::eMsgCount];
    H m_Hud;

    ~SObjects()
    {
        if (m_pMaestro)
            Lt2dMaestroDestroy(m_pMaestro);
        if (m_bAnimOwned)
            Lt2dAnimClose();
    }
};

qContentHud::CLevelHud::CLevelHud(IKSerializable* a_pCommonRoot, IKSerializable* a_pNextNode)
    : m_pObjects(std::make_unique<SObjects>())
{
    SObjects& o = *m_pObjects;
    o.m_pCommonRoot = a_pCommonRoot;
    o.m_pNextNode = a_pNextNode;
    if (o.m_Engine.Ready())
    {
        // The Maestro lives in the animation pools.
        o.m_bAnimOwned = !_lt2dAnimPoolsOpen() && Lt2dAnimOpen();
        o.m_pMaestro = _lt2dAnimPoolsOpen() ? _qHudMaestro() : nullptr;
    }
}

qContentHud::CLevelHud::~CLevelHud() = default;

IKSerializable* qContentHud::CLevelHud::Hud() const
{
    return &m_pObjects->m_Hud;
}

IKSerializable* qContentHud::CLevelHud::FirstNode() const
{
    return &m_pObjects->m_Pie;
}

void qContentHud::CLevelHud::AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const
{
    SObjects& o = *m_pObjects;
    using qContentWorld::LevelClass;

    kgl::SFlashUIData ui;
    for (CKFlashMessageOut& r : o.m_aMessages)
        ui.m_Out.push_back(&r);
    ui.m_i32Stop = c_i32StopLabel;
    ui.m_pMaestro = o.m_pMaestro;
    LevelClass(a_rClasses, 13, 27).m_Level.push_back({&o.m_UI, [ui](IKFile* f) {
        // Without its scene the player's record would end where no Maestro follows.
        return ui.m_pMaestro && kgl::WriteTestFlashUI(f, ui);
    }});
    IKSerializable* const pPlayer = &o.m_UI;
    for (uint32_t i = 0; i < H::eMsgCount; ++i)
    {
        LevelClass(a_rClasses, 13, 34).m_Level.push_back({&o.m_aMessages[i], [pPlayer, i](IKFile* f) {
            return kgl::WriteTestFlashObject(f, H::s_aszMessageNames[i], pPlayer, int32_t(i));
        }});
    }
    CKFlashMessageOut* const pMessages = o.m_aMessages;
    IKSerializable* const pPie = &o.m_Pie;
    LevelClass(a_rClasses, H::c_uClassType, H::c_uClassID).m_Level.push_back({&o.m_Hud, [pPlayer, pMessages, pPie](IKFile* f) {
        return _qHudRecord(f, pPlayer, pMessages, pPie);
    }});
    float const afAt[3] = {0.0f, 0.0f, 0.0f};
    IKSerializable* const pCommon = o.m_pCommonRoot;
    IKSerializable* const pAfter = o.m_pNextNode;
    LevelClass(a_rClasses, 11, 3).m_Level.push_back({pPie, [afAt, pCommon, pAfter](IKFile* f) {
        return qContentWorld::WriteNode(f, afAt, pCommon, pAfter, nullptr);
    }});
}
