// The game and root state the program runs on until the bridge's exist.
#include "app/qZorbStandIn.h"

#include "Common/Render/qRenderModule.h"

qIMPLEMENT_CLASS(qCZorbStandInGame);
qIMPLEMENT_CLASS(qCZorbStandInRootGs);

qCColor qCZorbStandInGame::FrameColor(unsigned int a_uFrame)
{
    return qCColor(static_cast<float>(a_uFrame * 7u % 256u) / 255.0f, 64.0f / 255.0f, 192.0f / 255.0f, 1.0f);
}

void qCZorbStandInGame::PostUpdate(qSTime const& a_rt)
{
    qIGame::PostUpdate(a_rt);
    // The engine made the main window current for the update.
    if (qIRenderModule* const pRender = qIRenderModule::Get())
        pRender->Clear(FrameColor(m_uFrame++), true, true, false);
}
