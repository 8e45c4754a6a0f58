// Test back ends of the immediate-mode renderer. qCRecordingImRenderer logs
// each primitive as one readable line and keeps the options it was given;
// qCNullImRenderer only counts. Numbers print with 5 significant digits
// (anything within 5e-6 of 0 prints 0), points as (x|y|z), colours as
// c(r g b a), and the switches of the options as [WDTBA+ sN tex mat]: W
// wireframe, D depth write, T depth test, B alpha blend, A alpha test, +
// additive, s the size, then "tex" and "mat" when a texture or a material is set.
#pragma once

#include "Common/Math/qImDrawShape.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Math/qTriangleMesh.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

// Overrides the primitives so that each formats its arguments with the static helpers and hands
// the text to _Add, directly or through _TextInBox, _Points or _Arc. _Add is the one place that
// appends to m_vDrawn, so the list is in call order, and a derived operation of the base class
// shows up as the primitives it breaks into. Nothing is filtered here: a shape absent from the log
// was not passed on by the renderer. Log then joins the lines from a given index, and Clear
// empties the list for the next check.
class qCRecordingImRenderer : public qCImRenderer
{
public:
    struct qSPrimitive
    {
        // Holds no line break; Log adds one after each entry.
        std::string m_sLine;
        // The options are copied, but their texture and material are pointers, so what those point
        // to must still exist when a test follows them.
        qCImDrawOpt m_oOptions;                         // as given (the arc's own for arcs and pies)
        // Filled by DrawQuad and both DrawLine forms. Other primitives, triangles and polygons
        // among them, leave it empty, so check the kind or the count before indexing.
        std::vector<qCVec3> m_vPoints;                  // of lines and quads, unrounded
        void const* m_pFont = nullptr;                  // of text in a box given a font (a reference form's is left to a recorder that knows resources)
    };
    // Mutable because the drawing interface is const: a recorder has to collect its entries
    // through const calls.
    mutable std::vector<qSPrimitive> m_vDrawn;

    // The lines from the first on, each followed by a new line.
    std::string Log(size_t a_uFirst = 0) const
    {
        // A first index at or past the end gives an empty string, so a caller can remember the
        // list's size and later ask for just what was added since.
        std::string s;
        for (size_t u = a_uFirst; u < m_vDrawn.size(); ++u)
            s += m_vDrawn[u].m_sLine + "\n";
        return s;
    }
    // Drops the entries alone; the view vectors keep their values, so a test can go on with the
    // same viewer.
    void Clear() const { m_vDrawn.clear(); }

    static std::string F(float a_f)
    {
        // Rounding residue such as -4.4e-8 from a quarter turn would otherwise print as a tiny
        // number and break a golden text. The assignment also turns -0 into 0. A NaN fails the
        // comparison and is printed as it is.
        if (std::fabs(a_f) < 5e-6f)
            a_f = 0.0f;
        // Five significant digits with sign and exponent, such as -1.2346e-38, fit easily. The
        // return builds the string before the array goes out of scope.
        char ac[32];
        std::snprintf(ac, sizeof(ac), "%.5g", static_cast<double>(a_f));
        return ac;
    }
    static std::string V(qCVec3 const& a_v) { return "(" + F(a_v.m_fX) + "|" + F(a_v.m_fY) + "|" + F(a_v.m_fZ) + ")"; }
    static std::string C(qCColor const& a_c)
    {
        return "c(" + F(a_c.m_fR) + " " + F(a_c.m_fG) + " " + F(a_c.m_fB) + " " + F(a_c.m_fA) + ")";
    }
    // The translation, then the axis rows when they are not the identity's.
    static std::string M(qCMatrix4 const& a_m)
    {
        std::string s = "at " + V(a_m.GetTranslation());
        // A matrix that just moves prints as "at (1|2|3)", which keeps the common case short; a
        // turn or a scale adds the three rows.
        if (!(a_m.GetRow(0) == qCVec3::UnitX && a_m.GetRow(1) == qCVec3::UnitY && a_m.GetRow(2) == qCVec3::UnitZ))
            s += " rows " + V(a_m.GetRow(0)) + V(a_m.GetRow(1)) + V(a_m.GetRow(2));
        return s;
    }
    static std::string S(qCImDrawOpt const& a_o)
    {
        // The flags are written in a fixed order, so equal switches give equal text: the defaults
        // print as [WDT s1]. Colour, transform and face culling are not in it. The primitives add
        // the colour themselves; the other two have to be read from m_oOptions.
        std::string s = "[";
        s += a_o.m_bWireframe ? "W" : "";
        s += a_o.m_bDepthWrite ? "D" : "";
        s += a_o.m_bDepthTest ? "T" : "";
        s += a_o.m_bAlphaBlend ? "B" : "";
        s += a_o.m_bAlphaTest ? "A" : "";
        s += a_o.m_bAdditive ? "+" : "";
        s += " s" + F(a_o.m_fSize);
        // The pointer in the options is tested, not the resource behind it, so an empty resource
        // pointer still prints "tex".
        s += a_o.m_pTexture ? " tex" : "";
        s += a_o.m_pMaterial ? " mat" : "";
        return s + "]";
    }

    void DrawSphere(qCMatrix4 const& a_m, float a_fRadius, qCImDrawOpt const& a_o) const override
    {
        _Add("Sphere " + M(a_m) + " r" + F(a_fRadius) + " " + C(a_o.m_cColor) + " " + S(a_o), a_o);
    }
    void DrawTriangleMesh(qSTriangleMesh const& a_roMesh, qCMatrix4 const& a_m, qCImDrawOpt const& a_o) const override
    {
        _Add("Mesh " + std::to_string(a_roMesh.GetNbVertices()) + " vertices " + M(a_m) + " " + C(a_o.m_cColor) + " " + S(a_o), a_o);
    }
    // The buffer itself leaves no trace in the line, so a test can tell that a buffer was drawn
    // and where, but not which one.
    void DrawMeshBuffer(qCTResourcePtr<qCMeshBuffer> const&, qCMatrix4 const& a_m, qCImDrawOpt const& a_o) const override
    {
        _Add("MeshBuffer " + M(a_m) + " " + C(a_o.m_cColor) + " " + S(a_o), a_o);
    }
    void DrawCircle(qCVec3 const& a_vCentre, float a_fRadius, qCVec3 const& a_vAxis1, qCVec3 const& a_vAxis2,
                    qCImDrawOpt const& a_o) const override
    {
        // The axes are logged as given, without normalising, so a change of their length or order
        // shows up.
        _Add("Circle " + V(a_vCentre) + " r" + F(a_fRadius) + " axes " + V(a_vAxis1) + V(a_vAxis2) + " " + C(a_o.m_cColor) + " "
                 + S(a_o),
             a_o);
    }
    void DrawArc(qSImDrawArc const& a_roArc) const override { _Arc("Arc", a_roArc); }
    void DrawPie(qSImDrawArc const& a_roArc) const override { _Arc("Pie", a_roArc); }
    void DrawCylinder(qCCylinder const& a_roCylinder, qCMatrix4 const& a_m, qCImDrawOpt const& a_o) const override
    {
        // The cylinder's own centre and the matrix are logged separately and not combined, so a
        // move through either can be told apart.
        _Add("Cylinder " + V(a_roCylinder.m_v3Center) + " r" + F(a_roCylinder.m_fRadius) + " top " + F(a_roCylinder.m_fTop)
                 + " bottom " + F(a_roCylinder.m_fBottom) + " " + M(a_m) + " " + C(a_o.m_cColor) + " " + S(a_o),
             a_o);
    }
    void DrawQuad(qCImVx const& a_v0, qCImVx const& a_v1, qCImVx const& a_v2, qCImVx const& a_v3,
                  qCImDrawOpt const& a_o) const override
    {
        // The corners are kept unrounded and in drawing order, next to the rounded text with their
        // texture coordinates.
        _Add("Quad " + _Vx(a_v0) + " " + _Vx(a_v1) + " " + _Vx(a_v2) + " " + _Vx(a_v3) + " " + C(a_o.m_cColor) + " " + S(a_o), a_o,
             {a_v0.m_v3Position, a_v1.m_v3Position, a_v2.m_v3Position, a_v3.m_v3Position});
    }
    void DrawTriangle(qCImVx const& a_v0, qCImVx const& a_v1, qCImVx const& a_v2, qCImDrawOpt const& a_o) const override
    {
        _Add("Triangle " + _Vx(a_v0) + " " + _Vx(a_v1) + " " + _Vx(a_v2) + " " + C(a_o.m_cColor) + " " + S(a_o), a_o);
    }
    void DrawPolygon(qCTBuffer<qCVec3> const& a_av, qCImDrawOpt const& a_o) const override { _Points("Polygon", a_av, a_o); }
    void DrawIcon(qCTStr<char> const& a_rsPath, qCVec3 const& a_vPosition, float a_fSize, qCColor const& a_rcColor) const override
    {
        // The path must be a terminated string and not null, as a std::string is built from it. No
        // options come with this form, so default ones in the given colour are stored.
        _Add("Icon " + std::string(a_rsPath.m_sz) + " " + V(a_vPosition) + " size " + F(a_fSize) + " " + C(a_rcColor),
             qCImDrawOpt(a_rcColor));
    }
    void DrawLine(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float a_fWidth, qCColor const& a_rcColor,
                  qCImDrawOpt const& a_o) const override
    {
        // Width and colour come from the arguments and the bracket from the options, so the two
        // may differ: a line of width 0.5 drawn with options of size 2 logs "w0.5" and "s2".
        _Add("LineWC " + V(a_vFrom) + " " + V(a_vTo) + " w" + F(a_fWidth) + " " + C(a_rcColor) + " " + S(a_o), a_o, {a_vFrom, a_vTo});
    }
    void DrawLine(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, qCImDrawOpt const& a_o) const override
    {
        // Logged as "Line" without a width, which tells this overload apart from the one above.
        _Add("Line " + V(a_vFrom) + " " + V(a_vTo) + " " + C(a_o.m_cColor) + " " + S(a_o), a_o, {a_vFrom, a_vTo});
    }
    void DrawPoints(qCTBuffer<qCVec3> const& a_av, qCImDrawOpt const& a_o) const override { _Points("Points", a_av, a_o); }
    void DrawOBox(qCVec3 const& a_vMin, qCVec3 const& a_vMax, qCMatrix4 const& a_m, qCImDrawOpt const& a_o) const override
    {
        _Add("OBox " + V(a_vMin) + " " + V(a_vMax) + " " + M(a_m) + " " + C(a_o.m_cColor) + " " + S(a_o), a_o);
    }
    void DrawAABox(qCVec3 const& a_vMin, qCVec3 const& a_vMax, qCImDrawOpt const& a_o) const override
    {
        _Add("AABox " + V(a_vMin) + " " + V(a_vMax) + " " + C(a_o.m_cColor) + " " + S(a_o), a_o);
    }
    void DrawAABoxCorners(qCVec3 const& a_vMin, qCVec3 const& a_vMax, float a_fSize, qCImDrawOpt const& a_o) const override
    {
        _Add("AABoxCorners " + V(a_vMin) + " " + V(a_vMax) + " size " + F(a_fSize) + " " + C(a_o.m_cColor) + " " + S(a_o), a_o);
    }
    void DrawFacing3dText(qCTStr<char> const& a_rs, qCTResourcePtr<qCFont> const&, qCVec3 const& a_v, float a_fSize,
                          qCColor const& a_rc) const override
    {
        // The font is not logged or kept, so this form and the one taking a font object give the
        // same line for the same text.
        _Add("Text \"" + std::string(a_rs.m_sz) + "\" " + V(a_v) + " size " + F(a_fSize) + " " + C(a_rc), qCImDrawOpt(a_rc));
    }
    void DrawFacing3dText(qCTStr<char> const& a_rs, qCFont const&, qCVec3 const& a_v, float a_fSize,
                          qCColor const& a_rc) const override
    {
        _Add("Text \"" + std::string(a_rs.m_sz) + "\" " + V(a_v) + " size " + F(a_fSize) + " " + C(a_rc), qCImDrawOpt(a_rc));
    }
    // "TextInBox", the text, the corners, then h and v the alignments, j the
    // flag, the size, and "nowrap" or "wrap".
    void Draw3dTextInBox(qCTStr<char> const& a_rs, qCVec3 const& a_vMin, qCVec3 const& a_vMax, qEGfxAlign::Type a_eH,
                         qEGfxAlign::Type a_eV, bool a_bFlag, qCTResourcePtr<qCFont> const&, float a_fSize,
                         bool a_bNoWrap, qCImDrawOpt const& a_o) const override
    {
        // The resource form records no font address, which leaves m_pFont null.
        _TextInBox(a_rs, a_vMin, a_vMax, a_eH, a_eV, a_bFlag, nullptr, a_fSize, a_bNoWrap, a_o);
    }
    void Draw3dTextInBox(qCTStr<char> const& a_rs, qCVec3 const& a_vMin, qCVec3 const& a_vMax, qEGfxAlign::Type a_eH,
                         qEGfxAlign::Type a_eV, bool a_bFlag, qCFont const& a_roFont, float a_fSize, bool a_bNoWrap,
                         qCImDrawOpt const& a_o) const override
    {
        // The address is kept to compare identity; the font is not copied and nothing here reads
        // through it.
        _TextInBox(a_rs, a_vMin, a_vMax, a_eH, a_eV, a_bFlag, &a_roFont, a_fSize, a_bNoWrap, a_o);
    }

    using qCImRenderer::DrawAABox;
    using qCImRenderer::DrawAABoxCorners;
    using qCImRenderer::DrawCircle;
    using qCImRenderer::DrawCylinder;
    using qCImRenderer::DrawFacing3dText;
    using qCImRenderer::DrawIcon;
    using qCImRenderer::DrawLine3d;
    using qCImRenderer::DrawMeshBuffer;
    using qCImRenderer::DrawOBox;
    using qCImRenderer::DrawQuad;
    using qCImRenderer::DrawSphere;
    using qCImRenderer::DrawTriangle;
    using qCImRenderer::DrawTriangleMesh;

private:
    // Text and points are taken by value and moved into the entry, so a temporary line is not
    // copied again. The points default to an empty list for primitives that keep none.
    void _Add(std::string a_sLine, qCImDrawOpt const& a_o, std::vector<qCVec3> a_vPoints = {}) const
    {
        qSPrimitive o;
        o.m_sLine = std::move(a_sLine);
        o.m_oOptions = a_o;
        o.m_vPoints = std::move(a_vPoints);
        m_vDrawn.push_back(std::move(o));
    }
    void _TextInBox(qCTStr<char> const& a_rs, qCVec3 const& a_vMin, qCVec3 const& a_vMax, qEGfxAlign::Type a_eH,
                    qEGfxAlign::Type a_eV, bool a_bFlag, void const* a_pFont, float a_fSize, bool a_bNoWrap,
                    qCImDrawOpt const& a_o) const
    {
        // Alignments are printed as the numbers of their enumerators, so renumbering the
        // enumeration changes the logs. Colour and switches are left out of this line and can be
        // read from m_oOptions.
        _Add("TextInBox \"" + std::string(a_rs.m_sz) + "\" " + V(a_vMin) + " " + V(a_vMax) + " h" + std::to_string(a_eH) + " v"
                 + std::to_string(a_eV) + " j" + (a_bFlag ? "1" : "0") + " size " + F(a_fSize) + (a_bNoWrap ? " nowrap" : " wrap"),
             a_o);
        // Has to follow _Add, as back() is then the entry just appended.
        m_vDrawn.back().m_pFont = a_pFont;
    }
    static std::string _Vx(qCImVx const& a_v) { return V(a_v.m_v3Position) + "uv" + F(a_v.m_afUv[0]) + "," + F(a_v.m_afUv[1]); }
    void _Points(char const* a_szKind, qCTBuffer<qCVec3> const& a_av, qCImDrawOpt const& a_o) const
    {
        // The points go into the text in buffer order and are not stored in m_vPoints. An empty
        // buffer logs just the kind, the colour and the options.
        std::string s = a_szKind;
        for (qCVec3 const& v : a_av)
            s += " " + V(v);
        _Add(s + " " + C(a_o.m_cColor) + " " + S(a_o), a_o);
    }
    void _Arc(char const* a_szKind, qSImDrawArc const& a_roArc) const
    {
        // An arc carries its options by pointer, which may be null; a freshly built set then
        // stands in. The copy gives both cases one object for the text and for the stored entry.
        qCImDrawOpt const oOptions = a_roArc.m_pOptions ? *a_roArc.m_pOptions : qCImDrawOpt();
        qCOArc3 const& r = a_roArc.m_oArc;
        _Add(std::string(a_szKind) + " " + V(r.m_v3Center) + " r" + F(r.m_fRadius) + " from " + F(r.m_fStartAngle) + " to "
                 + F(r.m_fEndAngle) + " " + C(oOptions.m_cColor) + " " + S(oOptions),
             oOptions);
    }
};

// Counts the primitives and keeps nothing: the renderer's own work, measured
// alone. Draw through a qCImRenderer reference: its overrides hide the derived forms.
class qCNullImRenderer : public qCImRenderer
{
public:
    // Mutable for the same reason as the recorder's list. It runs on from the first call and is
    // not reset, so a test compares the sum over all its operations.
    mutable unsigned int m_uCount = 0;

    // The overrides build no text and store nothing, so an allocation measured around a call comes
    // from the renderer's own code.
    void DrawSphere(qCMatrix4 const&, float, qCImDrawOpt const&) const override { ++m_uCount; }
    void DrawTriangleMesh(qSTriangleMesh const&, qCMatrix4 const&, qCImDrawOpt const&) const override { ++m_uCount; }
    void DrawMeshBuffer(qCTResourcePtr<qCMeshBuffer> const&, qCMatrix4 const&, qCImDrawOpt const&) const override { ++m_uCount; }
    void DrawCircle(qCVec3 const&, float, qCVec3 const&, qCVec3 const&, qCImDrawOpt const&) const override { ++m_uCount; }
    void DrawArc(qSImDrawArc const&) const override { ++m_uCount; }
    void DrawPie(qSImDrawArc const&) const override { ++m_uCount; }
    void DrawCylinder(qCCylinder const&, qCMatrix4 const&, qCImDrawOpt const&) const override { ++m_uCount; }
    void DrawQuad(qCImVx const&, qCImVx const&, qCImVx const&, qCImVx const&, qCImDrawOpt const&) const override { ++m_uCount; }
    void DrawTriangle(qCImVx const&, qCImVx const&, qCImVx const&, qCImDrawOpt const&) const override { ++m_uCount; }
    // A polygon or a set of points counts as one primitive, however many points it has.
    void DrawPolygon(qCTBuffer<qCVec3> const&, qCImDrawOpt const&) const override { ++m_uCount; }
    void DrawIcon(qCTStr<char> const&, qCVec3 const&, float, qCColor const&) const override { ++m_uCount; }
    // Both forms of DrawLine count alike, so the total does not depend on which of them a derived
    // operation chooses.
    void DrawLine(qCVec3 const&, qCVec3 const&, float, qCColor const&, qCImDrawOpt const&) const override { ++m_uCount; }
    void DrawLine(qCVec3 const&, qCVec3 const&, qCImDrawOpt const&) const override { ++m_uCount; }
    void DrawPoints(qCTBuffer<qCVec3> const&, qCImDrawOpt const&) const override { ++m_uCount; }
    void DrawOBox(qCVec3 const&, qCVec3 const&, qCMatrix4 const&, qCImDrawOpt const&) const override { ++m_uCount; }
    void DrawAABox(qCVec3 const&, qCVec3 const&, qCImDrawOpt const&) const override { ++m_uCount; }
    void DrawAABoxCorners(qCVec3 const&, qCVec3 const&, float, qCImDrawOpt const&) const override { ++m_uCount; }
    void DrawFacing3dText(qCTStr<char> const&, qCTResourcePtr<qCFont> const&, qCVec3 const&, float,
                          qCColor const&) const override
    {
        ++m_uCount;
    }
    void DrawFacing3dText(qCTStr<char> const&, qCFont const&, qCVec3 const&, float, qCColor const&) const override { ++m_uCount; }
    void Draw3dTextInBox(qCTStr<char> const&, qCVec3 const&, qCVec3 const&, qEGfxAlign::Type, qEGfxAlign::Type, bool,
                         qCTResourcePtr<qCFont> const&, float, bool, qCImDrawOpt const&) const override
    {
        ++m_uCount;
    }
    void Draw3dTextInBox(qCTStr<char> const&, qCVec3 const&, qCVec3 const&, qEGfxAlign::Type, qEGfxAlign::Type, bool,
                         qCFont const&, float, bool, qCImDrawOpt const&) const override
    {
        // Text counts as one primitive per call in either font form, whatever its length or
        // wrapping.
        ++m_uCount;
    }
};
