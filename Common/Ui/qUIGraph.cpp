// The chart picture window.
#include "Common/Ui/qUIGraph.h"

#include "Common/Resource/qResourceRef.h"

qIMPLEMENT_CLASS(qCUIGraph);

qCUIGraph::qCUIGraph()
{
    // The dynamic archive makes a new resource on every request.
    m_rTexture = qCTexture::Request(
        qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCTexture>::MetaClass(), false),
        qCTexture::RqUi);
}

void qCUIGraph::Draw(qCUiDrawer& a_roDrawer)
{
    if (!m_pSource)
        return;
    m_bDirty = false;
    qCUIPicture::Draw(a_roDrawer);
}
