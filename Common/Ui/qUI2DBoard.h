// qCUI2DBoard: a debugging window plotting running series of integer samples
// as polylines, one qCUI2DBoardGraph each, redrawn every frame across its
// client width. Samples are pixel offsets below the top margin, unscaled.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Ui/qUIWindow.h"

class qCUI2DBoardGraph
{
public:
    int AddPoint(int a_iValue);                            // the stored sample
    unsigned int GetCapacity() const { return m_uCapacity ? m_uCapacity : 1u; }   // 0 counts as 1
    unsigned int GetOldestSlot() const;                    // where a drawing starts

    qCTVector<int> m_viSamples;                            // a ring of at most capacity entries
    qCColor m_cColor{1.0f, 1.0f, 1.0f, 1.0f};
    unsigned int m_uCapacity = 50;
    int m_iLastValue = 0;
    unsigned int m_uCount = 0;
    bool m_bDeltaMode = true;                              // store the change from the last value
};

class qCUI2DBoard : public qCUIWindow
{
    qDECLARE_CLASS(qCUI2DBoard, qCUIWindow, 5757)

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    void Draw(qCUiDrawer& a_roDrawer) override;

    // Valid until the next AddGraph: the list may move its graphs as it grows.
    qCUI2DBoardGraph* AddGraph(qCColor const& a_roColor, bool a_bDeltaMode, unsigned int a_uCapacity);

    qCTVector<qCUI2DBoardGraph> m_vGraphs;
};
