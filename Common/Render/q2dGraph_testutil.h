// Test help for the node model: small graphs made through the model's own
// operations, for the tests, the seed tools and the fuzz targets.
#pragma once

#include "Common/Render/q2dGraph.h"

// A pixel-shader graph with two inputs ("inUVs" float2, "u_Tint" colour) and
// one output ("outDiffuse" colour); with a_bNodes, two inner nodes (a post
// graph and a note) and three connectors between them.
inline void qTestFill2dGraph(qCPixelShaderFxGraph& a_roGraph, bool a_bNodes)
{
    a_roGraph.m_sName = "Block";
    a_roGraph._AddPlugIn(*q2dGraphCreate<qC2dGraphPlugFloat2>(), "inUVs"_qs);
    qC2dGraphPlugColor& roTint = static_cast<qC2dGraphPlugColor&>(
        a_roGraph._AddPlugIn(*q2dGraphCreate<qC2dGraphPlugColor>(), "u_Tint"_qs));
    roTint.m_tDefaultValue = qCColor(0.25f, 0.5f, 0.75f, 1.0f);
    roTint.m_sComment = "tint";
    a_roGraph._AddPlugOut(*q2dGraphCreate<qC2dGraphPlugColor>(), "outDiffuse"_qs);
    if (!a_bNodes)
        return;
    qCPostFxGraph* const pPost = q2dGraphCreate<qCPostFxGraph>();
    pPost->m_vPos = qCVec2(10.0f, 20.0f);
    a_roGraph.AddNode(*pPost, "Post"_qs);
    qCNoteGraphNode* const pNote = q2dGraphCreate<qCNoteGraphNode>();
    pNote->m_vSize = qCVec2(300.0f, 40.0f);
    a_roGraph.AddNode(*pNote, "A note"_qs);
    a_roGraph.AddConnector(a_roGraph.m_vpInPlugs[0], pPost->m_vpInPlugs[3]);
    a_roGraph.AddConnector(pPost->m_vpOutPlugs[0], a_roGraph.m_vpOutPlugs[0]);
    a_roGraph.AddConnector(a_roGraph.m_vpInPlugs[1], pPost->m_vpInPlugs[4]);
}
