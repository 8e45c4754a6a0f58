// The 2D mirror: the game engine's plain billboards read each frame, drawn as
// colour quads by one window of the game UI layer "InGame".
#include "bridge/qCZ4Billboard2dMirror.h"

#include <cmath>

#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Ui/qUIWindow.h"
#include "Common/Ui/qUiDrawer.h"
#include "K/KCore/CKSrvCinematic.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KModules/KGL/2d/CBillboard2d.h"
#include "K/KModules/KGL/2d/CManager2d.h"
#include "K/KModules/KGL/2d/CScene2d.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4Game.h"

namespace
{
// Draws the mirror's quads over its whole client area, 2D units mapped with
// y up; it takes no mouse and no focus.
class qCZ4Billboard2dMirrorWindow : public qCUIWindow
{
public:
    explicit qCZ4Billboard2dMirrorWindow(qCZ4Billboard2dMirror const& a_roMirror) : m_roMirror(a_roMirror)
    {
        SetFlag(c_uFlagReceiveMouse, false);
        SetFlag(c_uFlagTabStop, false);
        SetFlag(c_uFlagFocusOnClick, false);
        SetFlag(c_uFlagNavigable, false);
        m_InnerMargin.Set(0);   // the quads reach the screen's edges
    }
    void Draw(qCUiDrawer& a_roDrawer) override
    {
        float const fW = static_cast<float>(GetWidth() - m_InnerMargin.m_iLeft - m_InnerMargin.m_iRight);
        float const fH = static_cast<float>(GetHeight() - m_InnerMargin.m_iTop - m_InnerMargin.m_iBottom);
        float const fX0 = static_cast<float>(a_roDrawer.m_i2ClientOrigin.m_iX);
        float const fY0 = static_cast<float>(a_roDrawer.m_i2ClientOrigin.m_iY);
        float const fAlpha = GetAlphaRecursive();
        for (qCZ4Billboard2dMirror::qSQuad const& r : m_roMirror.GetQuads())
        {
            qCColor c = r.m_cColor;
            c.m_fA *= fAlpha;
            qCVec2 const vPos(fX0 + r.m_vMin.m_fX * fW, fY0 + (1.0f - r.m_vMax.m_fY) * fH);
            qCVec2 const vSize((r.m_vMax.m_fX - r.m_vMin.m_fX) * fW, (r.m_vMax.m_fY - r.m_vMin.m_fY) * fH);
            a_roDrawer.Draw2DRect(vPos, vSize, c);
        }
    }

private:
    qCZ4Billboard2dMirror const& m_roMirror;
};

bool Z4MirrorFinite(CBox2D const& a_r)
{
    return std::isfinite(a_r.m_fMinX) && std::isfinite(a_r.m_fMinY) && std::isfinite(a_r.m_fMaxX) &&
           std::isfinite(a_r.m_fMaxY);
}
} // namespace

qCZ4Billboard2dMirror::~qCZ4Billboard2dMirror()
{
    Destroy();
}

bool qCZ4Billboard2dMirror::Create(qCZ4Game& a_roGame)
{
    if (m_pWindow)
        return true;
    qCGameUiDesktop* const pDesktop = a_roGame.GetGameDesktop();
    qCUIWindow* const pLayer =
        pDesktop ? pDesktop->GetGameUiLayer(qSZ4GameUiLayer::GetId(qSZ4GameUiLayer::InGame)) : nullptr;
    if (!pLayer)
        return false;
    qCZ4Billboard2dMirrorWindow* const pWindow = new qCZ4Billboard2dMirrorWindow(*this);
    pWindow->SetIdentifier("Z4_2D_MIRROR"_qs);
    pLayer->AddChild(*pWindow);
    // Under whatever the layer already shows (the HUD's back screen).
    pWindow->SendToBack();
    pWindow->FitToParent(true, 0);
    m_pWindow = pWindow;
    return true;
}

void qCZ4Billboard2dMirror::Update()
{
    Update(g_pYellowPages ? g_pYellowPages->GetManager2d() : nullptr, qCZ4Bridge::GetKSrvCinematic());
}

void qCZ4Billboard2dMirror::Update(CManager2d const* a_pManager, CKSrvCinematic const* a_pCinematic)
{
    m_vQuads.Empty();
    if (!a_pManager)
        return;
    _AddScene(a_pManager->m_pBackScene, a_pCinematic);
    _AddScene(a_pManager->m_pMainScene, a_pCinematic);
}

void qCZ4Billboard2dMirror::Destroy()
{
    m_vQuads.Clear();
    if (!m_pWindow)
        return;
    qCUIWindow* const pWindow = m_pWindow;
    m_pWindow = nullptr;
    pWindow->DestroyAndDelete();
}

void qCZ4Billboard2dMirror::_AddScene(CScene2d const* a_pScene, CKSrvCinematic const* a_pCinematic)
{
    if (!a_pScene || !a_pScene->IsEnable())
        return;
    // A scene's list may come from level data: a list that loops is walked no
    // further than the scene's count.
    unsigned int uWalked = 0;
    for (IKNode2d const* p = a_pScene->GetRoot(); p && uWalked < a_pScene->Count(); p = p->GetNext(), ++uWalked)
    {
        if (!_IsMirrored(*p, a_pCinematic))
            continue;
        CBillboard2d const& roBoard = static_cast<CBillboard2d const&>(*p);
        CBox2D oBox;
        roBoard.GetBoundingBox(oBox);
        // Without an aspect a box is not finite: nothing to place.
        if (!Z4MirrorFinite(oBox))
            continue;
        CColor const& c = roBoard.m_Color;
        qSQuad& r = m_vQuads.Add();
        r.m_vMin = qCVec2(oBox.m_fMinX, oBox.m_fMinY);
        r.m_vMax = qCVec2(oBox.m_fMaxX, oBox.m_fMaxY);
        r.m_cColor = qCColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
    }
}

bool qCZ4Billboard2dMirror::_IsMirrored(IKNode2d const& a_roNode, CKSrvCinematic const* a_pCinematic)
{
    if (!a_roNode.IsEnabled() || KMakeIdent(a_roNode.GetClassType(), a_roNode.GetClassID()) != CBillboard2d::c_uIdent)
        return false;
    // The cinematic service's bands are drawn by the play state's band
    // window; a second copy here would double them (its fade band is not one).
    if (a_pCinematic && a_pCinematic->IsBandNode(&a_roNode))
        return false;
    // A textured billboard shows a picture the game engine holds no pixels
    // of: skipped until its source is decided.
    return static_cast<CBillboard2d const&>(a_roNode).GetTexture() == nullptr;
}
