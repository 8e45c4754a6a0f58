// The library of shader-graph code nodes: small shader functions with typed,
// named plugs. Each node makes its plugs when constructed and writes the
// statements of its function body; the graph writes the head and the calls.
// Bodies take plugs by position, so a node whose stored plugs do not match
// its kind writes nothing and reports the failure on the output.
#pragma once

#include "Common/Render/q2dGraphNode.h"

// Six abstract bases: a first input "A", an output "R", and for the two-input
// ones an input "B", of float, float2 or colour.
#define _qSHADER_NODE_BASE(Class, Id)                                                                            \
    class Class : public qI2dShaderGraphNode                                                                     \
    {                                                                                                            \
        qDECLARE_CLASS(Class, qI2dShaderGraphNode, Id)                                                           \
        unsigned int GetClassId() const override { return c_uClassId; }                                          \
                                                                                                                 \
    protected:                                                                                                   \
        Class();                                                                                                 \
    };

_qSHADER_NODE_BASE(qCShaderGraphNodeFloatOp, 6047)
_qSHADER_NODE_BASE(qCShaderGraphNodeFloatOp2, 6049)
_qSHADER_NODE_BASE(qCShaderGraphNodeFloat2Op, 6050)
_qSHADER_NODE_BASE(qCShaderGraphNodeFloat2Op2, 6051)
_qSHADER_NODE_BASE(qCShaderGraphNodeColorOp, 6052)
_qSHADER_NODE_BASE(qCShaderGraphNodeColorOp2, 6053)
#undef _qSHADER_NODE_BASE

#define _qSHADER_CODE_NODE(Class, Base, Id)                                                                      \
    class Class : public Base                                                                                    \
    {                                                                                                            \
        qDECLARE_CLASS(Class, Base, Id)                                                                          \
        unsigned int GetClassId() const override { return c_uClassId; }                                          \
                                                                                                                 \
    public:                                                                                                      \
        Class();                                                                                                 \
        void Generate(qC2dGraphOutput& a_roOutput) const override;                                               \
        void GenerateInner(qC2dGraphOutput& a_roOutput) const override;                                          \
    };

_qSHADER_CODE_NODE(qCShaderGraphNodeFloatConstant, qCShaderGraphNodeFloatOp, 5830)
_qSHADER_CODE_NODE(qCShaderGraphNodeFloatClamp, qCShaderGraphNodeFloatOp, 5832)
_qSHADER_CODE_NODE(qCShaderGraphNodeFloatZBuff, qCShaderGraphNodeFloatOp, 5833)
_qSHADER_CODE_NODE(qCShaderGraphNodeContrast, qCShaderGraphNodeColorOp, 5835)
// Made of the colour base's plugs, but registered straight under the shader node.
_qSHADER_CODE_NODE(qCShaderGraphNodeBlackWhite, qI2dShaderGraphNode, 5837)
_qSHADER_CODE_NODE(qCShaderGraphNodeTexPixel, qI2dShaderGraphNode, 5842)
_qSHADER_CODE_NODE(qCShaderGraphNodeZTexPixel, qI2dShaderGraphNode, 5843)
// Needs the surrounding shader's "viewPos".
_qSHADER_CODE_NODE(qCShaderGraphNodeSphericalUv, qI2dShaderGraphNode, 85792113)
_qSHADER_CODE_NODE(qCShaderGraphNodeFloat3_XYZ, qI2dShaderGraphNode, 5855)
_qSHADER_CODE_NODE(qCShaderGraphNodeFloat2_XY, qI2dShaderGraphNode, 5856)
_qSHADER_CODE_NODE(qCShaderGraphNodeColor_RGBA, qI2dShaderGraphNode, 5858)
_qSHADER_CODE_NODE(qCShaderGraphNodeRGBA_Color, qI2dShaderGraphNode, 5859)
_qSHADER_CODE_NODE(qCShaderGraphNodeXYZ_Float3, qI2dShaderGraphNode, 5860)
_qSHADER_CODE_NODE(qCShaderGraphNodeXY_Float2, qI2dShaderGraphNode, 5861)
_qSHADER_CODE_NODE(qCShaderGraphNodeSinFloat, qCShaderGraphNodeFloatOp, 5863)
_qSHADER_CODE_NODE(qCShaderGraphNodeMultiplyFloat, qCShaderGraphNodeFloatOp2, 5864)
_qSHADER_CODE_NODE(qCShaderGraphNodeIfFloatLower, qCShaderGraphNodeFloatOp, 85163138)
_qSHADER_CODE_NODE(qCShaderGraphNodeMultiplyFloat2, qCShaderGraphNodeFloat2Op2, 5865)
_qSHADER_CODE_NODE(qCShaderGraphNodeRotateFloat2, qCShaderGraphNodeFloat2Op, 5866)
_qSHADER_CODE_NODE(qCShaderGraphNodeZoomFloat2, qCShaderGraphNodeFloat2Op, 5868)
_qSHADER_CODE_NODE(qCShaderGraphNodeAddFloat2, qCShaderGraphNodeFloat2Op2, 5869)
_qSHADER_CODE_NODE(qCShaderGraphNodeAddFloat, qCShaderGraphNodeFloatOp2, 5870)
_qSHADER_CODE_NODE(qCShaderGraphNodeSubFloat, qCShaderGraphNodeFloatOp2, 5872)
_qSHADER_CODE_NODE(qCShaderGraphNodeMixColor, qCShaderGraphNodeColorOp2, 5874)
_qSHADER_CODE_NODE(qCShaderGraphNodeAddColor, qCShaderGraphNodeColorOp2, 5876)
#undef _qSHADER_CODE_NODE

// A one-line macro instead of a function: the graph's call expands to the product.
class qCShaderGraphNodeMultiplyColor : public qCShaderGraphNodeColorOp2
{
    qDECLARE_CLASS(qCShaderGraphNodeMultiplyColor, qCShaderGraphNodeColorOp2, 5873)
    unsigned int GetClassId() const override { return c_uClassId; }

public:
    qCShaderGraphNodeMultiplyColor() = default;
    void Generate(qC2dGraphOutput& a_roOutput) const override;
    void GenerateInner(qC2dGraphOutput&) const override {}
};

// Plugs and body from the file the id "inverse" resolves to.
class qCShaderGraphNodeInverse : public qIFile2dGraphNode
{
    qDECLARE_CLASS(qCShaderGraphNodeInverse, qIFile2dGraphNode, 5834)
    unsigned int GetClassId() const override { return c_uClassId; }
    static constexpr bool c_bRegisterAbstract = false;

public:
    qCShaderGraphNodeInverse();
};
