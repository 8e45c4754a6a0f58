#include "bridge/qCZ4Billboard2dMirror.h"

qCZ4Billboard2dMirror::~qCZ4Billboard2dMirror()
{
    Destroy();
}

bool qCZ4Billboard2dMirror::Create(qCZ4Game&)
{
    return false;
}

void qCZ4Billboard2dMirror::Update()
{
    Update(nullptr);
}

void qCZ4Billboard2dMirror::Update(CManager2d const*)
{
    m_vQuads.Clear();
}

void qCZ4Billboard2dMirror::Destroy()
{
    m_pWindow = nullptr;
}

void qCZ4Billboard2dMirror::_AddScene(CScene2d const*)
{
}

bool qCZ4Billboard2dMirror::_IsMirrored(IKNode2d const&)
{
    return false;
}
