// qCUIGraph: a picture window meant to show a chart of a data source, drawn
// into a dynamic texture of its own. Without a source it draws nothing; the
// source type and the chart's drawing into the texture are its users'.
#pragma once

#include "Common/Ui/qUIPicture.h"

class qCUIGraph : public qCUIPicture
{
    qDECLARE_CLASS(qCUIGraph, qCUIPicture, 5767)

public:
    qCUIGraph();                                           // a new dynamic texture as its picture
    unsigned int GetClassId() const override { return c_uClassId; }
    void Draw(qCUiDrawer& a_roDrawer) override;            // as a picture, and no longer dirty, with a source

    void const* m_pSource = nullptr;
    void* m_pSecond = nullptr;                             // not used by the window
    bool m_bDirty = false;
};
