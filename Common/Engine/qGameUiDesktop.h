// qCGameUiDesktop: the game's own UI window, a child of the main render
// window's desktop. It keeps the game UI at 16:9 or wider by letterboxing
// (never pillarboxing), holds the game UI layers by id and places windows at
// the screen projection of 3D points. It lays its children out itself.
#pragma once

#include "Common/Containers/qMap.h"
#include "Common/Containers/qVector.h"
#include "Common/Math/qVec3.h"
#include "Common/Ui/qUIDeferredRenderWindow.h"
#include "Common/Ui/qUIPicture.h"

class qCCamera;
class qIRenderWindow;

extern char const* const c_sGameDesktopMainLayerTitle;   // "GameDesktop MainLayer"

class qCGameUiDesktop : public qCUIWindow
{
    qDECLARE_CLASS(qCGameUiDesktop, qCUIWindow, 262019776)

public:
    // Which screen edge a clamped window touches; only one is ever set.
    enum EClampEdge : unsigned int { ClampNone = 0, ClampTop = 1, ClampBottom = 2, ClampLeft = 4, ClampRight = 8 };

    struct qSLayer
    {
        int m_iId = 0;
        qCTString<char> m_sName;
    };

    qCGameUiDesktop();                       // no margins; main layer, hidden bars
    qCGameUiDesktop(qCGameUiDesktop const&) = delete;
    qCGameUiDesktop& operator=(qCGameUiDesktop const&) = delete;
    unsigned int GetClassId() const override { return c_uClassId; }
    void OnParentChanged() override;
    void OnSizeChanged(qCIntRect const& a_roPrevious) override;
    void Draw(qCUiDrawer&) override {}       // the children draw

    // A deferred render window under the main layer, fitted to it and named
    // after the layer; a second id replaces the mapping, the older window stays.
    qCUIDeferredRenderWindow* AddGameUiLayer(int a_iId, qCTStr<char> const& a_rsName);
    qCUIWindow* GetGameUiLayer(int a_iId) const;   // the main layer for an unknown id
    qCIntRect GetRootRect() const { return m_pMainLayer->m_Rect; }

    // Places the window at the projection of p through the main render
    // window's view-projection; a camera whose position is its target uses p
    // as device coordinates. The output receives (q.x, y, q.z).
    void SetWindowPosFrom3dPos(qCUIWindow& a_roWindow, qCVec3 const& a_vPos, qCCamera const& a_roCamera,
                               float a_fYOffset, qCVec3* a_pvProjected = nullptr) const;
    // The same, kept inside the screen; answers the EClampEdge touched.
    unsigned int SetWindowPosFrom3dPosClampScreen(qCUIWindow& a_roWindow, qCVec3 const& a_vPos,
                                                  qCCamera const& a_roCamera) const;

    // The window the 3D placement projects through; the engine's main render
    // window unless a test sets one.
    qIRenderWindow* GetProjectionWindow() const;

    void _UpdateSize(int a_iWidth, int a_iHeight);

    float m_fMinAspect = 16.0f / 9.0f;
    float m_fCurrentAspect = 1.0f;
    qCUILayoutWindow* m_pMainLayer = nullptr;
    qCUIPicture* m_pTopBar = nullptr;
    qCUIPicture* m_pBottomBar = nullptr;
    qCTMap<int, qCUIDeferredRenderWindow*> m_oLayers;
    qCTVector<qSLayer> m_vLayers;            // in the order they were added
    qIRenderWindow* m_pProjectionWindow = nullptr;   // tests only
};
