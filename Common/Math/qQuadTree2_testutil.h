// Shared by the quadtree tests: the shape of a tree as text. Each cell prints
// its own agent count, and its four sub-cells in brackets when it has them:
// "0[2,2,3,2]" is a split root holding nothing itself.
#pragma once

#include <string>

template <class tCell> std::string qQuadTree2Test_Shape(tCell const& a_roCell)
{
    std::string s;
    if constexpr (requires { a_roCell.CountOwn(); })
        s = std::to_string(a_roCell.CountOwn());
    else
        s = std::to_string(a_roCell.m_oActiveAgents.GetLength() + a_roCell.m_oInactiveAgents.GetLength());
    if (!a_roCell.m_pSubCells)
        return s;
    s += "[";
    for (unsigned int u = 0; u < 4; ++u)
        s += (u ? "," : "") + qQuadTree2Test_Shape(a_roCell.m_pSubCells[u]);
    return s + "]";
}
