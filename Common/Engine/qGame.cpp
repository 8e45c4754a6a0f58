// The game's start, stop and update.
#include "Common/Engine/qGame.h"

#include "Common/Kernel/qPlatform.h"

void qIGame::Start(qSTime const& a_rt)
{
    m_bStarted = true;
    m_tLastFrameTime = a_rt;
    qPlatform::StartInteractiveMode();
}

void qIGame::Stop(qSTime const& a_rt)
{
    m_bStarted = false;
    m_tLastFrameTime = a_rt;
    qPlatform::StopInteractiveMode();
}

bool qIGame::Update(qSTime const& a_rt)
{
    if (!PreUpdate(a_rt))
        return false;
    PostUpdate(a_rt);
    return true;
}
