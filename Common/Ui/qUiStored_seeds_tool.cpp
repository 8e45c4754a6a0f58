// Writes the seed corpus of the UI's stored-object fuzz target from objects
// our own savers wrote, as text and binary object files, plus cut and edited
// copies (descriptions at every minor, shared, cyclic and foreign children,
// factors not finite, wild alignments; durations not positive or not finite,
// a newer version, a count past the bound; text styles with wild values;
// label, picture and split-picture descriptions and split styles at every
// minor with wild alignments, corners, texture coordinates and repeats, and
// a nested object of another class; scroll bars, scroll-bar styles, scroll
// panels and gauges at every minor with arrays of 0, 4 and 2^32-1 entries,
// bar sizes not finite or huge, wild directions and repeats; dock layouts
// with tab records of minors 0 and 1, unknown class names, empty ids, a
// count past the bound, the older container header, and states holding
// object-file text that is cut or not an object file at all).
// Commit the folder.
//   qUiStored_seeds <corpus folder>
#include <string>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Ui/q2dElementAnim.h"
#include "Common/Ui/q2dElementDesc.h"
#include "Common/Ui/q2dElementStyle.h"
#include "Common/Ui/q2dLabelDesc.h"
#include "Common/Ui/q2dAnimPictureDesc.h"
#include "Common/Ui/q2dButtonDesc.h"
#include "Common/Ui/q2dCircularGaugeDesc.h"
#include "Common/Ui/q2dGaugeDesc.h"
#include "Common/Ui/q2dScrollBarDesc.h"
#include "Common/Ui/q2dScrollPanelDesc.h"
#include "Common/Ui/qUISplitPicture.h"
#include "Common/Ui/qUiDockLayout.h"
#include "Common/Ui/qUiStored_testutil.h"

namespace
{
// Writes the whole file and then its prefixes, one file each. Binary input is cut before every
// byte, so a 200-byte file gives 200 cuts, from the empty "-cut-0" to "-cut-199". Text is cut only
// at line ends, which keeps the number of files low. The input is named as binary by the flag and
// not detected, so a wrong flag changes how many files appear.
void WriteCuts(std::string const& a_sFolder, std::string const& a_sName, std::string const& a_sFile, bool a_bBinary)
{
    Write(a_sFolder, a_sName, a_sFile);
    if (a_bBinary)
    {
        for (size_t u = 0; u < a_sFile.size(); ++u)
            Write(a_sFolder, a_sName + "-cut-" + std::to_string(u), a_sFile.substr(0, u));
        return;
    }
    // Text cuts are numbered from 1, and cut N holds the first N lines without the newline that
    // ends line N. For "a\nb\n" the cuts are "a" and "a\nb", so the last one differs from the
    // whole file by its final newline alone.
    unsigned int uLine = 0;
    for (size_t u = a_sFile.find('\n'); u != std::string::npos; u = a_sFile.find('\n', u + 1))
        Write(a_sFolder, a_sName + "-cut-" + std::to_string(++uLine), a_sFile.substr(0, u));
}

// Makes a plain description through its meta-class and links it both ways, as the child's parent
// pointer and as an entry in the parent's list. The returned pointer lets a caller set more fields
// or hang a further child below it.
qC2dElementDesc* AddChild(qC2dElementDesc& a_roParent, char const* a_szName)
{
    qC2dElementDesc* const p =
        static_cast<qC2dElementDesc*>(qCTRegisterClass<qC2dElementDesc>::MetaClass()->CreateObject());
    p->m_sName = qCTString<char>(a_szName);
    p->m_pParent = &a_roParent;
    a_roParent.m_vpChildren.AddParam(p);
    return p;
}

// The first a_sFrom after the marker replaced.
std::string InObject(std::string a_s, std::string const& a_sMarker, std::string const& a_sFrom, std::string const& a_sTo)
{
    // The search starts at the marker, so equal text in earlier objects stays as it is. If the
    // marker is missing, the inner find gives npos, the outer find then fails too, and the text
    // comes back unchanged.
    size_t const uAt = a_s.find(a_sFrom, a_s.find(a_sMarker));
    return uAt == std::string::npos ? a_s : a_s.replace(uAt, a_sFrom.size(), a_sTo);
}

void WriteDescriptions(std::string const& a_sFolder)
{
    // The tree has a root with children "a" and "b", and "c" below "a". The edits further down
    // match reference numbers and value runs in its saved text, so a change to the shape, the
    // order of children or these field values means checking every pattern that uses sTree.
    qC2dElementDesc oRoot;
    oRoot.m_sName = "root"_qs;
    oRoot.m_sShowHideAnim = "pop"_qs;
    oRoot.m_oPivot.m_fPosX = 0.5f;
    AddChild(*AddChild(oRoot, "a"), "c")->m_bWidthFromHeight = true;
    AddChild(oRoot, "b")->m_fSizeX = 0.0f;
    std::string const sTree = SaveText(oRoot);
    WriteCuts(a_sFolder, "desc-text-tree", sTree, false);
    WriteCuts(a_sFolder, "desc-binary-tree", SaveBinary(oRoot), true);
    // The reference edits keep the number of stored objects and only redirect one child entry: to
    // another numbered object, so that two lists hold it, then to number 0, and later to the main
    // object, which is written as MAIN and has no number.
    Write(a_sFolder, "desc-text-shared", Replace(sTree, "Vector[0]=&2", "Vector[0]=&1"));
    Write(a_sFolder, "desc-text-self", Replace(sTree, "Vector[0]=&2", "Vector[0]=&0"));
    // The search starts at the block of object 2, so it is that object's empty child list that
    // grows to one entry pointing back at object 0. The loop then runs through more than one
    // object, unlike a direct self reference.
    Write(a_sFolder, "desc-text-cyclic",
          InObject(sTree, "SingleObject2=C0\n{", "u|Vector.Length=0", "u|Vector.Length=1\nVector[0]=&0"));
    Write(a_sFolder, "desc-text-main", Replace(sTree, "Vector[0]=&2", "Vector[0]=MAIN"));
    // The inner edit adds a third class record and raises the class count to match, so that C2 is
    // a valid class index. The outer edit then declares object 2 as that class while its body
    // still holds a description's values.
    Write(a_sFolder, "desc-text-foreign",
          Replace(Replace(sTree, "*Classes=2", "*Classes=3\n*Class2=qC2dElementAnim[263665083](1.0)<[1941868]"),
                  "*SingleObject2=C0", "*SingleObject2=C2"));
    Write(a_sFolder, "desc-text-count-1000001", Replace(sTree, "Vector.Length=2", "Vector.Length=1000001"));
    // The saver writes descriptions at minor 11, so 12 is one newer than the text's own form. The
    // stored values stay those of minor 11.
    Write(a_sFolder, "desc-text-minor-12", Replace(sTree, "(1.11)", "(1.12)"));
    // The run of six values pins the edit to one place, since a lone "f|=0.5" may occur elsewhere.
    // Its first and last numbers change and the second stays 0.5, so "nan" gives nan, 0.5, three
    // flags and nan again.
    for (char const* sz : {"nan", "inf", "-inf", "1e30", "-1e30"})
        Write(a_sFolder, std::string("desc-text-factor-") + sz, Replace(sTree, "f|=0.5\nf|=0.5\nb|=0\nb|=0\nb|=0\nf|=0.5",
                                                                       std::string("f|=") + sz + "\nf|=0.5\nb|=0\nb|=0\nb|=0\nf|=" + sz));

    // One node at each older minor, read by position.
    std::string const sHead = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=2\n*Class0=qC2dElementDesc[126437069](1.";
    // Head and tail meet around the minor number of the first class record: the head ends in "(1."
    // and the tail starts with ")". The object count is 0 because the main object is not counted
    // among the numbered ones.
    std::string const sTail = ")<[1941868]\n*Class1=qISerializable[1941868](1.0)\n*Objects=0\nObject=C0\n{\n";
    // Each body ends in this empty child list, so the node stands alone and a failed read comes
    // from its own values.
    std::string const sNone = "// typeof(_qCVector)\nu|Vector.Length=0\n";
    // Three layouts of position and size. Minors 0 to 4 start with four plain numbers, minor 5
    // mixes flags in between, and from minor 6 on there are thirteen values and the two unsigned
    // numbers before the name are gone.
    std::string const sOld = "f|=0.25\nf|=0.75\nf|=0.5\nf|=0.25\n";
    std::string const sPos5 = "b|=1\nb|=1\nf|=0.25\nf|=0.75\nb|=1\nf|=0.5\nf|=0.25\n";
    std::string const sPos6 = "b|=0\nb|=0\nf|=0.25\nf|=0.75\nb|=0\nb|=1\nb|=0\nf|=0.5\nf|=0.25\nb|=0\nb|=0\nf|=1\nf|=0.5\n";
    // Values carry no names here, so the order within a body is what gives each one its meaning,
    // and a value added or left out shifts all that follow. From 6 to 7, for example, one flag is
    // added after the name, and 10 has one more string than 9.
    struct
    {
        char const* m_szMinor;
        std::string m_sBody;
    } const aMinors[] = {
        {"0", sOld + "u|=7\nu|=8\nu|=2\nu|=1\ns|=n\n" + sNone},
        {"2", sOld + "u|=2\nu|=1\ns|=n\nb|=0\n" + sNone},
        {"2-align-3", sOld + "u|=3\nu|=4294967295\ns|=n\nb|=0\n" + sNone},
        {"3", sOld + "u|=2\nu|=1\ns|=n\nb|=0\nf|=1.5\n" + sNone},
        {"4", sOld + "u|=2\nu|=1\ns|=n\nb|=1\nf|=1.5\nu|=0\n" + sNone},
        {"5", sPos5 + "u|=2\nu|=1\ns|=n\nb|=1\nf|=1.5\nu|=0\n" + sNone},
        {"6", sPos6 + "s|=n\nb|=1\nf|=1.5\nu|=0\n" + sNone},
        {"7", sPos6 + "s|=n\nb|=1\nb|=1\nf|=1.5\nu|=0\n" + sNone},
        {"9", sPos6 + "s|=n\nb|=1\nb|=1\nf|=-1\nf|=1.5\nu|=0\n" + sNone},
        {"10", sPos6 + "s|=n\nb|=1\nb|=1\nf|=2\ns|=deferred\nf|=1.5\nu|=0\n" + sNone},
    };
    for (auto const& c : aMinors)
    {
        std::string const sMinor = c.m_szMinor;
        // The file name takes the whole label but the class record only the part before a dash, so
        // "2-align-3" is stored as minor 2. Without a dash, find gives npos and substr keeps the
        // whole label, as for "10".
        Write(a_sFolder, "desc-text-minor-" + sMinor, sHead + sMinor.substr(0, sMinor.find('-')) + sTail + c.m_sBody + "}\n");
    }
}

// Button descriptions at every minor (each older one reads fewer values) with
// zooms and texture rectangles not finite and sentence indexes past any text;
// anim-picture descriptions at every minor with frames past the grid or
// before the start, empty grids and rates of 0, -1 and not a number.
void WriteButtonAndAnimDescriptions(std::string const& a_sFolder)
{
    // The fields get values that stand out in the saved text, such as a zoom of 0.75 and the
    // rectangle 0, 0.25, 0.5, 0.5. The edits below search for exactly these lines, so a new value
    // here needs the same change there.
    qC2dButtonDesc oButton;
    oButton.m_sName = "PLAY"_qs;
    oButton.m_sTempText = "Play"_qs;
    oButton.m_rrFont.Set("fonts"_qs, "Title.fnt"_qs);
    oButton.m_rrPic.Set("ui"_qs, "Button.png"_qs);
    oButton.m_rrPicHover.Set("ui"_qs, "ButtonOver.png"_qs);
    oButton.m_fTextZoom = 0.75f;
    oButton.m_oPictureColor = qColors::Red;
    oButton.m_oPictureUvs = qCFloatRect(0.0f, 0.25f, 0.5f, 0.5f);
    std::string const sButton = SaveText(oButton);
    WriteCuts(a_sFolder, "button-text", sButton, false);
    WriteCuts(a_sFolder, "button-binary", SaveBinary(oButton), true);
    Write(a_sFolder, "button-text-zoom-nan", Replace(sButton, "f|=0.75\n", "f|=nan\n"));
    Write(a_sFolder, "button-text-zoom-inf", Replace(sButton, "f|=0.75\n", "f|=-inf\n"));
    Write(a_sFolder, "button-text-uv-nan", Replace(sButton, "f|=0\nf|=0.25\nf|=0.5\nf|=0.5\n", "f|=nan\nf|=inf\nf|=-inf\nf|=nan\n"));
    Write(a_sFolder, "button-text-uv-1e30", Replace(sButton, "f|=0\nf|=0.25\nf|=0.5\nf|=0.5\n", "f|=1e30\nf|=-1e30\nf|=1e30\nf|=1e30\n"));
    // The button is saved with the index 4294967295 and an empty file reference. The inner edit
    // sets the index and the outer one names a text file, so the index has something to refer to.
    // 4294967294 is the largest 32-bit value that differs from the saved one.
    for (char const* szIndex : {"0", "7", "4294967294"})
        Write(a_sFolder, std::string("button-text-sentence-") + szIndex,
              Replace(Replace(sButton, "u|Index=4294967295\n", std::string("u|Index=") + szIndex + "\n"),
                      "u|Version=2\ns|=\ns|=\n", "u|Version=2\ns|=texts\ns|=Menu.txt\n"));
    // The folder part climbs two levels up while the file name stays the same, so the reference
    // points outside the folder it started from.
    Write(a_sFolder, "button-text-escaping", Replace(sButton, "s|=ui\ns|=Button.png\n", "s|=../..\ns|=Button.png\n"));
    // Older minors: the values each lacks cut from the minor-5 form.
    std::string const sPictures = "s|=ui\ns|=Button.png\ns|=ui\ns|=ButtonOver.png\n";
    std::string const sAfterFont = "s|=Title.fnt\n";
    // The saved text is split at the end of the font's file name, at the start of the picture
    // lines and at their end. All three positions rest on the font and picture names set above
    // being in the text as spelled here. A failed find would give npos and shift every piece built
    // from it.
    size_t const uTexts = sButton.find(sAfterFont) + sAfterFont.size();
    size_t const uPictures = sButton.find(sPictures);
    size_t const uAfterPictures = uPictures + sPictures.size();
    std::string const sHead = sButton.substr(0, uTexts), sTexts = sButton.substr(uTexts, uPictures - uTexts);
    // The zoom is the last number before the pictures, so cutting at the last "f|=" leaves the
    // text values without it.
    std::string const sTextsNoZoom = sTexts.substr(0, sTexts.rfind("f|="));
    // Joins the head, with its class record set to the wanted minor, to a body, and adds the
    // closing brace again, since the pieces stop before the end of the object.
    auto const AtMinor = [&](char const* a_szMinor, std::string const& a_sBody) {
        return Replace(sHead, "(1.5)", std::string("(1.") + a_szMinor + ")") + a_sBody + "}\n";
    };
    // Each step up adds values: minor 0 has the pictures only, 1 adds the texts, 2 the zoom and 4
    // the colours. Minors 2 and 3 get the same body and differ just in the version number.
    Write(a_sFolder, "button-text-minor-0", AtMinor("0", sPictures));
    Write(a_sFolder, "button-text-minor-1", AtMinor("1", sTextsNoZoom + sPictures));
    Write(a_sFolder, "button-text-minor-2", AtMinor("2", sTexts + sPictures));
    Write(a_sFolder, "button-text-minor-3", AtMinor("3", sTexts + sPictures));
    // The colours are what lies between the picture lines and the type line of the texture
    // rectangle. Leaving the rectangle out is what sets minor 4 apart from the saved minor 5.
    std::string const sColors =
        sButton.substr(uAfterPictures, sButton.find("// typeof(qCFloatRect)", uAfterPictures) - uAfterPictures);
    Write(a_sFolder, "button-text-minor-4", AtMinor("4", sTexts + sPictures + sColors));

    // A grid of 4 by 3 has 12 cells, so frames 1, 5, 6 and 9 all fit and the unedited text is a
    // valid base. The four numbers differ from one another, which lets each be told apart in the
    // saved text.
    qC2dAnimPictureDesc oAnim;
    oAnim.m_sName = "FIRE"_qs;
    oAnim.m_rrPic.Set("ui"_qs, "Fire.png"_qs);
    oAnim.Ui_SetGridSize(qCUInt2(4, 3));
    oAnim.Ui_SetEndFrame(9);
    oAnim.Ui_SetStartFrame(1);
    oAnim.Ui_SetStartLoopFrame(5);
    oAnim.Ui_SetDebugFrame(6);
    oAnim.m_fFps = 24.0f;
    std::string const sAnim = SaveText(oAnim);
    WriteCuts(a_sFolder, "anim-picture-text", sAnim, false);
    WriteCuts(a_sFolder, "anim-picture-binary", SaveBinary(oAnim), true);
    // Grid, colour, mouse flag; then debug, start, loop start, end frames and the rate.
    std::string const sFrames = "u|=6\nu|=1\nu|=5\nu|=9\nf|=24\n";
    std::string const sGrid = "u|=4\nu|=3\n";
    // Each entry replaces one run of the saved text. In "loop-past-end" the loop starts at 11,
    // still inside the 12 cells but after the end frame 9. The reversed ranges matter for unsigned
    // arithmetic: an end of 4 less a start of 5 wraps to 4294967295, while 0 less 4294967295 wraps
    // to 1, which looks like a short valid range.
    struct
    {
        char const* m_szName;
        std::string m_sFrom, m_sTo;
    } const aEdits[] = {
        {"grid-0-0", sGrid, "u|=0\nu|=0\n"},
        {"grid-max", sGrid, "u|=4294967295\nu|=4294967295\n"},
        {"frames-past-grid", sFrames, "u|=100\nu|=20\nu|=30\nu|=40\nf|=24\n"},
        {"end-before-start", sFrames, "u|=0\nu|=5\nu|=5\nu|=4\nf|=24\n"},
        {"end-far-below-start", sFrames, "u|=0\nu|=4294967295\nu|=7\nu|=0\nf|=24\n"},
        {"loop-past-end", sFrames, "u|=6\nu|=1\nu|=11\nu|=9\nf|=24\n"},
        {"fps-0", "f|=24\n", "f|=0\n"},
        {"fps-minus-1", "f|=24\n", "f|=-1\n"},
        {"fps-nan", "f|=24\n", "f|=nan\n"},
        {"fps-1e-30", "f|=24\n", "f|=1e-30\n"},
        {"fps-1e30", "f|=24\n", "f|=1e30\n"},
        {"escaping", "s|=ui\ns|=Fire.png\n", "s|=../..\ns|=Fire.png\n"},
        {"no-picture", "s|=ui\ns|=Fire.png\n", "s|=\ns|=\n"},
    };
    for (auto const& c : aEdits)
        Write(a_sFolder, std::string("anim-picture-text-") + c.m_szName, Replace(sAnim, c.m_sFrom, c.m_sTo));
    // Minor 1 has no debug frame, so the run 6, 1, 5, 9 becomes 1, 5, 9. Minor 0 below lacks the
    // loop start as well and keeps 1 and 9. The rate stays last in both.
    Write(a_sFolder, "anim-picture-text-minor-1", Replace(Replace(sAnim, "(1.2)", "(1.1)"), sFrames, "u|=1\nu|=5\nu|=9\nf|=24\n"));
    Write(a_sFolder, "anim-picture-text-minor-0", Replace(Replace(sAnim, "(1.2)", "(1.0)"), sFrames, "u|=1\nu|=9\nf|=24\n"));

    // Both kinds as children of a plain tree.
    qC2dElementDesc oRoot;
    oRoot.m_sName = "root"_qs;
    // The circular gauge goes along as a third class. The objects are created by meta-class and
    // cast to the description base, so a class added to this list has to derive from
    // qC2dElementDesc.
    for (qIMetaClass const* pClass : {qCTRegisterClass<qC2dButtonDesc>::MetaClass(), qCTRegisterClass<qC2dAnimPictureDesc>::MetaClass(),
                                      qCTRegisterClass<qCUICircularGaugeDesc>::MetaClass()})
    {
        qC2dElementDesc* const p = static_cast<qC2dElementDesc*>(pClass->CreateObject());
        p->m_pParent = &oRoot;
        oRoot.m_vpChildren.AddParam(p);
    }
    WriteCuts(a_sFolder, "buttons-text-tree", SaveText(oRoot), false);
    WriteCuts(a_sFolder, "buttons-binary-tree", SaveBinary(oRoot), true);
}

// Label, picture and split-picture descriptions, as roots and as children of
// a plain tree, with their older minors hand-written and wild values.
void WriteWidgetDescriptions(std::string const& a_sFolder)
{
    qC2dLabelDesc oLabel;
    oLabel.m_sText = "Hello"_qs;
    oLabel.m_oTextStyle.m_uHAlign = 2;
    oLabel.m_sTextStyleName = "Title"_qs;
    std::string const sLabel = SaveText(oLabel);
    WriteCuts(a_sFolder, "label-text", sLabel, false);
    WriteCuts(a_sFolder, "label-binary", SaveBinary(oLabel), true);
    // The closing brace in the pattern ties it to the last two values of an object, so the same
    // pair of numbers elsewhere does not match. The new values, 3 and 4294967295, lie past the
    // alignments used in the saved label.
    Write(a_sFolder, "label-text-align-3", Replace(sLabel, "u|=2\nu|=1\n}", "u|=3\nu|=4294967295\n}"));
    Write(a_sFolder, "label-text-size-1e30", Replace(sLabel, "f|=0.013888889\n", "f|=1e30\n"));
    Write(a_sFolder, "label-text-size-nan", Replace(sLabel, "f|=0.013888889\n", "f|=nan\n"));
    // The new class record needs the raised count before C5 can be used. The nested object then
    // claims to be an animation while its body still holds a text style's values.
    Write(a_sFolder, "label-text-nested-anim",
          Replace(Replace(sLabel, "*Classes=5", "*Classes=6\n*Class5=qC2dElementAnim[263665083](1.0)<[1941868]"),
                  "=C3\n", "=C5\n"));
    // The inline style of minors 0 to 3.
    std::string const sHead = Replace(Replace(sLabel, "(1.4)", "(1.3)"), "*Classes=5", "*Classes=3");
    // The text is kept up to the label's first own values, and the older body follows from there.
    // That body holds font and size values inline where the newer form has a nested style object,
    // which is why the class count goes down too.
    std::string const sBodyAt = "s|Id=\ns|=Hello\n";
    std::string const sInline = "s|Id=\ns|=ui\ns|=Fonts/Title.fnt\ns|=Hello\nf|=1\nf|=0\nf|=0\nf|=1\nf|=0.05\n";
    std::string const sBase = sHead.substr(0, sHead.find(sBodyAt));
    // The first element names its pair type in full because the type of the list is deduced from
    // it; the others are bare braces and give nothing to deduce from. The second string holds the
    // values a minor adds after the common ones: none at 0, two numbers at 1, and a flag as well
    // at 2 and 3.
    for (auto const& c : {std::pair<char const*, std::string>{"0", ""}, {"1", "u|=2\nu|=0\n"},
                          {"2", "u|=0\nu|=2\nb|=1\n"}, {"3", "u|=3\nu|=4294967295\nb|=1\n"}})
        Write(a_sFolder, std::string("label-text-minor-") + c.first,
              Replace(sBase, "(1.3)", std::string("(1.") + c.first + ")") + sInline + c.second + "}\n");

    // The circular gauge's picture pair with stored arrays of 0, 3 and 2^32-1 entries.
    qCUICircularGaugeDesc oGauge;
    oGauge.m_arrPictures[0].Set("ui"_qs, "Half.png"_qs);
    oGauge.m_oRamp.SetOrInsertAt(0.5f, qColors::Red);
    std::string const sGauge = SaveText(oGauge);
    WriteCuts(a_sFolder, "gauge-text", sGauge, false);
    WriteCuts(a_sFolder, "gauge-binary", SaveBinary(oGauge), true);
    // Only the stored length changes and the two entries stay. A length of 0 leaves two entries
    // unread, 3 asks for one that is not there, and 4294967295 overflows 32-bit arithmetic as soon
    // as it is multiplied by an entry size.
    for (char const* szCount : {"0", "3", "4294967295"})
        Write(a_sFolder, std::string("gauge-text-array-") + szCount,
              Replace(sGauge, "u|Array.Length=2\n", std::string("u|Array.Length=") + szCount + "\n"));

    // A ramp whose keys hold values and a position past any range, as the
    // ramp editors draw them (the text loader refuses NaN and infinity).
    qCUICircularGaugeDesc oWide;
    // Each colour value is finite, as a float reaches about 3.4e38, but blending is not: from
    // 3.0e38 at position 0 to -3.0e38 at 0.5 the difference is -6.0e38, which overflows to minus
    // infinity. The file therefore gets past a check on single values and still strains the code
    // that mixes keys.
    oWide.m_oRamp.SetOrInsertAt(0.0f, qCColor(3.0e38f, -3.0e38f, 0.0f, 1.0f));
    oWide.m_oRamp.SetOrInsertAt(0.5f, qCColor(-3.0e38f, 1.0f, 0.0f, 0.5f));
    oWide.m_oRamp.SetOrInsertAt(1.0e30f, qCColor(1.0f, 3.0e38f, 1.0f, -3.0e38f));
    Write(a_sFolder, "gauge-text-ramp-wide", SaveText(oWide));

    // This is the only call of the button and anim-picture writer; main does not call it.
    WriteButtonAndAnimDescriptions(a_sFolder);

    qC2dPictureDesc oPicture;
    oPicture.m_rrTexture.Set("ui"_qs, "Pic.png"_qs);
    oPicture.m_rUVs = qCFloatRect(0.5f, 0.25f, 0.5f, 0.75f);
    oPicture.m_bMouse = true;
    std::string const sPicture = SaveText(oPicture);
    WriteCuts(a_sFolder, "picture-text", sPicture, false);
    WriteCuts(a_sFolder, "picture-binary", SaveBinary(oPicture), true);
    Write(a_sFolder, "picture-text-uv-nan", Replace(sPicture, "f|=0.5\nf|=0.25\n", "f|=nan\nf|=inf\n"));
    Write(a_sFolder, "picture-text-uv-1e30", Replace(sPicture, "f|=0.5\nf|=0.25\n", "f|=1e30\nf|=-1e30\n"));
    Write(a_sFolder, "picture-text-escaping", Replace(sPicture, "s|=ui\n", "s|=../..\n"));
    std::string const sPicture3 = Replace(sPicture, "(1.4)", "(1.3)");
    // Cuts from the last number on and closes the object again, which takes away the value that
    // minor 4 added at the end.
    Write(a_sFolder, "picture-text-minor-3", sPicture3.substr(0, sPicture3.rfind("f|=")) + "}\n");
    std::string const sPicture0 = Replace(sPicture, "(1.4)", "(1.0)");
    // Keeps everything through the picture's file name and drops all later values. The 11 is the
    // length of "s|=Pic.png\n" and has to follow any change of that name.
    Write(a_sFolder, "picture-text-minor-0", sPicture0.substr(0, sPicture0.find("s|=Pic.png\n") + 11) + "}\n");

    qCUISplitPictureDesc oSplit;
    oSplit.m_oStyle.m_rrTexture.Set("ui"_qs, "Panel.png"_qs);
    oSplit.m_oStyle.m_i2Corner = qCInt2(16, 16);
    oSplit.m_oStyle.m_oCornerSize.m_bAbsolute = true;
    oSplit.m_oStyle.m_oCornerSize.m_fPosX = oSplit.m_oStyle.m_oCornerSize.m_fPosY = 0.02f;
    oSplit.m_oStyle.m_u2Repeat = qCUInt2(3, 1);
    std::string const sSplit = SaveText(oSplit);
    WriteCuts(a_sFolder, "split-text", sSplit, false);
    WriteCuts(a_sFolder, "split-binary", SaveBinary(oSplit), true);
    Write(a_sFolder, "split-text-repeat-0", Replace(sSplit, "u|=3\nu|=1\n", "u|=0\nu|=0\n"));
    Write(a_sFolder, "split-text-repeat-max", Replace(sSplit, "u|=3\nu|=1\n", "u|=4294967295\nu|=4294967295\n"));
    // The saver writes 0.02f as 0.0199999996, the nearest float in nine significant digits, so the
    // pattern has to use that form. Values such as 0.25 are exact in a float and appear as typed.
    Write(a_sFolder, "split-text-corner-nan", Replace(sSplit, "f|=0.0199999996\nf|=0.0199999996\n", "f|=nan\nf|=inf\n"));
    Write(a_sFolder, "split-text-corner-1e30", Replace(sSplit, "f|=0.0199999996\nf|=0.0199999996\n", "f|=1e30\nf|=-1e30\n"));
    // The two corner values become the smallest and largest 32-bit integers. Negating the first,
    // or subtracting it from the second, does not fit in 32 bits.
    Write(a_sFolder, "split-text-cut-wild", Replace(sSplit, "i|=16\ni|=16\n", "i|=-2147483648\ni|=2147483647\n"));
    // Changes the nested style's version, not the description's, and removes the repeat pair with
    // the four numbers after it.
    Write(a_sFolder, "split-text-style-minor-1",
          Replace(Replace(sSplit, "(1.3)", "(1.1)"), "u|=3\nu|=1\nf|=1\nf|=1\nf|=1\nf|=1\n", ""));
    std::string const sSplitBase = sSplit.substr(0, sSplit.find("=C3\n"));
    // The text stops before the nested style's class reference, and the older bodies below put the
    // style's values directly into the description. Minor 2 has the pair of corner integers, minor
    // 1 lacks it, and minor 0 has no texture reference either.
    std::string const sSplitHead = Replace(Replace(sSplitBase, "*Classes=5", "*Classes=3"), "(1.4)", "(1.2)");
    Write(a_sFolder, "split-text-minor-2",
          sSplitHead + "s|=ui\ns|=Panel.png\ni|=16\ni|=16\nf|=7\nb|=0\nb|=1\nf|=0.02\nf|=0.02\n}\n");
    Write(a_sFolder, "split-text-minor-1",
          Replace(sSplitHead, "(1.2)", "(1.1)") + "s|=ui\ns|=Panel.png\nf|=7\nb|=0\nb|=1\nf|=0.02\nf|=0.02\n}\n");
    Write(a_sFolder, "split-text-minor-0",
          Replace(sSplitHead, "(1.2)", "(1.0)") + "f|=7\nb|=0\nb|=0\nf|=0.4\nf|=0.6\n}\n");
    WriteCuts(a_sFolder, "splitstyle-text", SaveText(oSplit.m_oStyle), false);
    WriteCuts(a_sFolder, "splitstyle-binary", SaveBinary(oSplit.m_oStyle), true);

    // The three kinds as children of a plain tree.
    qC2dElementDesc oRoot;
    oRoot.m_sName = "root"_qs;
    for (qIMetaClass const* pClass : {qCTRegisterClass<qC2dLabelDesc>::MetaClass(), qCTRegisterClass<qC2dPictureDesc>::MetaClass(),
                                      qCTRegisterClass<qCUISplitPictureDesc>::MetaClass()})
    {
        qC2dElementDesc* const p = static_cast<qC2dElementDesc*>(pClass->CreateObject());
        p->m_pParent = &oRoot;
        oRoot.m_vpChildren.AddParam(p);
    }
    WriteCuts(a_sFolder, "widgets-text-tree", SaveText(oRoot), false);
    WriteCuts(a_sFolder, "widgets-binary-tree", SaveBinary(oRoot), true);
}

// The text with its outermost object's last values dropped and its class's
// minor changed (the newest values are stored last).
std::string OlderMinor(std::string a_s, std::string const& a_sFrom, std::string const& a_sTo, unsigned int a_uDrop)
{
    a_s = Replace(a_s, a_sFrom, a_sTo);
    for (unsigned int u = 0; u < a_uDrop; ++u)
    {
        // Each pass removes the line just above the last closing brace. With "b|=1\nf|=0.25\n}"
        // the cut runs from the newline after "b|=1" up to the one before the brace and leaves
        // "b|=1\n}". It counts lines and not values, so a type line or the brace of a nested
        // object at the end would use up a pass.
        size_t const uEnd = a_s.rfind("\n}");
        size_t const uStart = a_s.rfind('\n', uEnd - 1);
        a_s.erase(uStart, uEnd - uStart);
    }
    return a_s;
}

// Needs text whose array was saved with 3 entries. These stay in place, so the counts 0, 4 and
// 4294967295 stand for too few, one too many and far too many.
void WriteArrayCounts(std::string const& a_sFolder, std::string const& a_sName, std::string const& a_sText)
{
    for (char const* szCount : {"0", "4", "4294967295"})
        Write(a_sFolder, a_sName + "-array-" + szCount,
              Replace(a_sText, "u|Array.Length=3\n", std::string("u|Array.Length=") + szCount + "\n"));
}

// Scroll bars, scroll-bar styles, scroll panels and gauges.
void WriteScrollAndGaugeDescriptions(std::string const& a_sFolder)
{
    qC2dScrollBarDesc oBar;
    oBar.m_arrPictures[0].Set("ui"_qs, "Track.png"_qs);
    oBar.m_arrPictures[1].Set("ui"_qs, "Thumb.png"_qs);
    oBar.m_iOrientation = 0;
    oBar.m_fCursorSizeRatio = 0.25f;
    std::string const sBar = SaveText(oBar);
    WriteCuts(a_sFolder, "scrollbar-text", sBar, false);
    WriteCuts(a_sFolder, "scrollbar-binary", SaveBinary(oBar), true);
    // The "<" belongs to the pattern so that it matches a class record that goes on with its base
    // class, and not a record or value that only contains "(1.1)".
    Write(a_sFolder, "scrollbar-text-minor-0", OlderMinor(sBar, "(1.1)<", "(1.0)<", 1));
    WriteArrayCounts(a_sFolder, "scrollbar-text", sBar);
    for (char const* sz : {"nan", "1e30", "-1e30"})
        Write(a_sFolder, std::string("scrollbar-text-ratio-") + sz, Replace(sBar, "f|=0.25\n", std::string("f|=") + sz + "\n"));
    // The ratio line after it marks which "i|=0" is the orientation, as a zero integer alone may
    // not be unique. This relies on the orientation 0 and the ratio 0.25 set above.
    for (char const* sz : {"7", "-1"})
        Write(a_sFolder, std::string("scrollbar-text-orientation-") + sz, Replace(sBar, "i|=0\nf|=0.25", std::string("i|=") + sz + "\nf|=0.25"));

    qCUISplitScrollBarStyle oStyle;
    oStyle.m_arrTextures[1].Set("ui"_qs, "Thumb.png"_qs);
    oStyle.m_oBarSize.m_fPosX = 0.25f;
    oStyle.m_oBarSize.m_fPosY = 0.75f;
    oStyle.m_au2Repeat[1] = qCUInt2(3, 5);
    oStyle.m_bSplit = true;
    oStyle.m_fScrollFactor = 0.5f;
    std::string const sStyle = SaveText(oStyle);
    WriteCuts(a_sFolder, "scrollstyle-text", sStyle, false);
    WriteCuts(a_sFolder, "scrollstyle-binary", SaveBinary(oStyle), true);
    // Minors 2 and 1 are the saved text less its last one and two values.
    Write(a_sFolder, "scrollstyle-text-minor-2", OlderMinor(sStyle, "(1.3)", "(1.2)", 1));
    Write(a_sFolder, "scrollstyle-text-minor-1", OlderMinor(sStyle, "(1.3)", "(1.1)", 2));
    std::string const sStyle0 = Replace(sStyle, "(1.3)", "(1.0)");
    // Minor 0 has a layout of its own, so only the text through the first opening brace is kept,
    // the 2 being the length of "{\n", and the body is written out in full. Its numbers mostly
    // count up, which makes a value read into the wrong field easy to spot.
    Write(a_sFolder, "scrollstyle-text-minor-0",
          sStyle0.substr(0, sStyle0.find("{\n") + 2) +
              "s|=ui\ns|=Old.png\ni|=4\ni|=5\nb|=1\nb|=1\nf|=2\nf|=3\nb|=0\nb|=1\nf|=4\nf|=5\nf|=6\nu|=7\nu|=8\n"
              "f|r=0\nf|g=0\nf|b=0\nf|a=0\ni|=0\nb|=1\n}\n");
    WriteArrayCounts(a_sFolder, "scrollstyle-text", sStyle);
    Write(a_sFolder, "scrollstyle-text-repeat-max", Replace(sStyle, "u|=3\nu|=5\n", "u|=4294967295\nu|=4294967295\n"));
    for (char const* sz : {"nan", "1e30", "-1e30"})
        Write(a_sFolder, std::string("scrollstyle-text-barsize-") + sz,
              Replace(sStyle, "f|=0.25\nf|=0.75\n", std::string("f|=") + sz + "\nf|=" + sz + "\n"));
    // The direction is the first value of the object, so the opening brace before it fixes the
    // place.
    for (char const* sz : {"7", "-1"})
        Write(a_sFolder, std::string("scrollstyle-text-direction-") + sz, Replace(sStyle, "{\ni|=1\n", std::string("{\ni|=") + sz + "\n"));

    qCUIScrollPanelDesc oPanel;
    oPanel.m_oStyle.m_arrTextures[0].Set("ui"_qs, "Track.png"_qs);
    oPanel.m_oStyle.m_oBarSize.m_fPosX = 0.25f;
    oPanel.m_oStyle.m_oBarSize.m_fPosY = 0.75f;
    oPanel.m_oStyle.m_au2Repeat[0] = qCUInt2(3, 5);
    oPanel.m_oStyle.m_aoCornerSize[0].m_fPosX = 0.01f;
    oPanel.m_sStyleName = "Menu"_qs;
    std::string const sPanel = SaveText(oPanel);
    WriteCuts(a_sFolder, "scrollpanel-text", sPanel, false);
    WriteCuts(a_sFolder, "scrollpanel-binary", SaveBinary(oPanel), true);
    WriteArrayCounts(a_sFolder, "scrollpanel-text", sPanel);
    Write(a_sFolder, "scrollpanel-text-repeat-max", Replace(sPanel, "u|=3\nu|=5\n", "u|=4294967295\nu|=4294967295\n"));
    for (char const* sz : {"nan", "1e30", "-1e30"})
        Write(a_sFolder, std::string("scrollpanel-text-barsize-") + sz,
              Replace(sPanel, "f|=0.25\nf|=0.75\n", std::string("f|=") + sz + "\nf|=" + sz + "\n"));
    for (char const* sz : {"7", "-1", "0"})
        Write(a_sFolder, std::string("scrollpanel-text-direction-") + sz, Replace(sPanel, "{\ni|=1\n", std::string("{\ni|=") + sz + "\n"));
    // The older forms: the bar's values in the description, before the nested style.
    size_t const uNested = sPanel.find("\n{\n", sPanel.find("Object=C0\n{\n") + 12);
    // The search for the nested brace starts 12 characters on, the length of "Object=C0\n{\n", so
    // it passes over the outer object's own brace. Stepping back to the start of the line before
    // it includes the nested object's class line, which must stay together with its body.
    size_t const uHeader = sPanel.rfind('\n', uNested - 1) + 1;
    std::string const sOld = "u|Array.Length=3\ns|=ui\ns|=Track.png\ns|=\ns|=\ns|=\ns|=\ni|=0\n"
                             "b|=0\nb|=1\nf|=0.05\nf|=0.1\nb|=1\nb|=1\n";
    // Indexed by minor, with the values that follow the common ones. Minors 3 and 4 have the same
    // entry because they differ at the end of the object and not here.
    std::string const asByMinor[] = {"", "b|=1\nf|=9\n", "b|=1\nf|=9\nb|=1\n", "b|=1\nf|=9\nb|=1\nb|=1\n",
                                     "b|=1\nf|=9\nb|=1\nb|=1\n"};
    for (unsigned int uMinor = 0; uMinor <= 4; ++uMinor)
    {
        std::string sOlder = sPanel.substr(0, uHeader) + sOld + asByMinor[uMinor];
        // From minor 3 on, the nested style and all that follows it come after the older values,
        // closing brace included. Below 3 there is no nested object, so the brace is added by
        // hand.
        sOlder += uMinor >= 3 ? sPanel.substr(uHeader) : std::string("}\n");
        // The empty strings leave the version alone, as it is set just below, and only the drop of
        // the last value is used. That value is what minor 4 has and minor 3 lacks.
        if (uMinor == 3)
            sOlder = OlderMinor(sOlder, "", "", 1);
        Write(a_sFolder, "scrollpanel-text-minor-" + std::to_string(uMinor),
              Replace(sOlder, "(1.5)<", "(1." + std::to_string(uMinor) + ")<"));
    }

    qCUIGaugeDesc oGauge;
    oGauge.m_arrTextures[0].Set("ui"_qs, "Back.png"_qs);
    oGauge.m_arrTextures[1].Set("ui"_qs, "Fill.png"_qs);
    oGauge.m_uDirection = 3;
    oGauge.m_bClipped = true;
    std::string const sGauge = SaveText(oGauge);
    WriteCuts(a_sFolder, "gaugedesc-text", sGauge, false);
    WriteCuts(a_sFolder, "gaugedesc-binary", SaveBinary(oGauge), true);
    Write(a_sFolder, "gaugedesc-text-minor-2", OlderMinor(sGauge, "(1.3)<", "(1.2)<", 2));
    // The 2 lines are those minor 3 added, and the 13 are those that came with minor 2. Minor 0
    // below drops the same 15 and differs from minor 1 only in its version number.
    Write(a_sFolder, "gaugedesc-text-minor-1", OlderMinor(sGauge, "(1.3)<", "(1.1)<", 2 + 13));
    Write(a_sFolder, "gaugedesc-text-minor-0", OlderMinor(sGauge, "(1.3)<", "(1.0)<", 2 + 13));
    WriteArrayCounts(a_sFolder, "gaugedesc-text", sGauge);
    for (char const* sz : {"7", "-1"})
        Write(a_sFolder, std::string("gaugedesc-text-direction-") + sz, Replace(sGauge, "i|=3\nb|=1\n}", std::string("i|=") + sz + "\nb|=1\n}"));
}
} // namespace

// Returns 2 on a wrong number of arguments and 0 at the end. All writers share the one folder, so
// each seed needs a name of its own: the circular gauge uses "gauge-", the plain gauge
// "gaugedesc-", and a split style "splitstyle-" next to the description's "split-".
int main(int a_iArgc, char** a_aszArgv)
{
    if (a_iArgc != 2)
    {
        std::fprintf(stderr, "usage: qUiStored_seeds <corpus folder>\n");
        return 2;
    }
    // Both calls come before any object is created through a meta-class or saved, and the writers
    // below have to stay after them.
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true);
    std::string const sFolder = a_aszArgv[1];

    WriteDescriptions(sFolder);
    WriteWidgetDescriptions(sFolder);
    WriteScrollAndGaugeDescriptions(sFolder);

    qC2dElementAnim oDefault;
    qC2dElementAnim oKeyed;
    oKeyed.m_fDuration = 0.5f;
    oKeyed.m_oMoveAnim.SetOrInsertAt(1.0f, qCVec2(1.0f, 0.0f));
    oKeyed.m_oScaleAnim.SetOrInsertAt(0.5f, qCVec2(2.0f, 2.0f));
    oKeyed.m_oRotAnim.SetOrInsertAt(1.0f, 3.14159f);
    WriteCuts(sFolder, "anim-text-default", SaveText(oDefault), false);
    // The default animation's binary form is written whole only; the keyed one below supplies the
    // binary cuts.
    Write(sFolder, "anim-binary-default", SaveBinary(oDefault));
    std::string const sKeyed = SaveText(oKeyed);
    WriteCuts(sFolder, "anim-text-keyed", sKeyed, false);
    WriteCuts(sFolder, "anim-binary-keyed", SaveBinary(oKeyed), true);
    // The duration of 0.5 set above is what these edits look for, so both have to change together.
    Write(sFolder, "anim-text-duration-0", Replace(sKeyed, "f|=0.5\n", "f|=0\n"));
    Write(sFolder, "anim-text-duration-negative", Replace(sKeyed, "f|=0.5\n", "f|=-1\n"));
    Write(sFolder, "anim-text-duration-nan", Replace(sKeyed, "f|=0.5\n", "f|=nan\n"));
    Write(sFolder, "anim-text-duration-inf", Replace(sKeyed, "f|=0.5\n", "f|=inf\n"));
    Write(sFolder, "anim-text-key-1e30", Replace(sKeyed, "3.14159", "1e30"));
    Write(sFolder, "anim-text-version-1.12", Replace(sKeyed, "(1.0)", "(1.12)"));
    Write(sFolder, "anim-text-count-1000001", Replace(sKeyed, "Length=2", "Length=1000001"));

    // Edition parameters at each minor: each older one lacks a value more.
    qC2dElementEditionParam oParams;
    oParams.m_u2Size0 = qCUInt2(1280, 720);
    std::string const sParams = SaveText(oParams);
    WriteCuts(sFolder, "params-text-1.3", sParams, false);
    WriteCuts(sFolder, "params-binary-1.3", SaveBinary(oParams), true);
    // Each older text is made from the next newer one, so the order of these steps matters: every
    // edit looks for the version the previous one wrote. Minor 2 loses the 1280 by 720 size, minor
    // 1 the number 0.95, which is saved as 0.949999988, and minor 0 a flag.
    std::string const sMinor2 = Replace(Replace(sParams, "(1.3)", "(1.2)"), "u|=1280\nu|=720\n", "");
    Write(sFolder, "params-text-1.2", sMinor2);
    std::string const sMinor1 = Replace(Replace(sMinor2, "(1.2)", "(1.1)"), "f|=0.949999988\n", "");
    Write(sFolder, "params-text-1.1", sMinor1);
    Write(sFolder, "params-text-1.0", Replace(Replace(sMinor1, "(1.1)", "(1.0)"), "b|=0\n", ""));
    Write(sFolder, "params-text-1.12", Replace(sParams, "(1.3)", "(1.12)"));

    // Text styles: a font reference, wild alignments, a newer version.
    qCTextStyle oStyle;
    oStyle.m_rrFont.Set("fonts"_qs, "menu/title.fnt"_qs);
    oStyle.m_uHAlign = 2;
    std::string const sStyle = SaveText(oStyle);
    WriteCuts(sFolder, "style-text", sStyle, false);
    WriteCuts(sFolder, "style-binary", SaveBinary(oStyle), true);
    // Only the horizontal alignment was set to 2, so this line stands for it and the vertical one
    // keeps its saved value.
    Write(sFolder, "style-text-align-4294967295", Replace(sStyle, "u|=2\n", "u|=4294967295\n"));
    Write(sFolder, "style-text-size-nan", Replace(sStyle, "f|=0.013888889\n", "f|=nan\n"));
    Write(sFolder, "style-text-version-1.12", Replace(sStyle, "(1.0)", "(1.12)"));

    // Dock layouts: a docked dock with a stateful tab and a plain one, a
    // floating dock; its tabs at minor 0; names and ids that find nothing.
    qCUiDockLayout oLayout;
    // Each reference is last used before its own array grows again: roState is filled before the
    // second tab is added, and roMain is done before the floating dock is. The order therefore
    // holds even if growing an array moves its elements.
    qCUiDockLayoutDock& roMain = oLayout.m_oDocks.AddParam();
    roMain.m_sId = "Main";
    qCUiDockLayoutTab& roState = roMain.m_oTabs.AddParam();
    roState.m_sClassName = "qCUiStoredFuzzWindow";
    roState.m_sId = "State";
    qCUiDockLayout oState;
    oState.m_oDocks.AddParam().m_sId = "Inner";
    // The tab's state is itself the complete text of another saved layout, so loading it means a
    // second load inside the first.
    roState.m_sState = SaveText(oState).c_str();
    qCUiDockLayoutTab& roPlain = roMain.m_oTabs.AddParam();
    roPlain.m_sId = "Plain";
    qCUiDockLayoutDock& roFloat = oLayout.m_oDocks.AddParam();
    roFloat.m_sId = "FLT~{00000000-0000-0000-0000-000000000001}";
    roFloat.m_bFloating = true;
    roFloat.m_oRect = qCIntRect(10, 20, 800, 600);
    roFloat.m_oTabs.AddParam().m_sClassName = "qCNoSuchWindow";
    std::string const sLayout = SaveText(oLayout);
    WriteCuts(sFolder, "dock-layout-text", sLayout, false);
    WriteCuts(sFolder, "dock-layout-binary", SaveBinary(oLayout), true);
    Write(sFolder, "dock-layout-text-tab-1.0", Replace(sLayout, "(1.1)", "(1.0)"));
    Write(sFolder, "dock-layout-text-docks-1000001", Replace(sLayout, "u|Vector.Length=2", "u|Vector.Length=1000001"));
    // The leading "=" and the newline make the patterns match whole values, so an id that only
    // contains "Main" or "State" stays.
    Write(sFolder, "dock-layout-text-empty-ids", Replace(Replace(sLayout, "=Main\n", "=\n"), "=State\n", "=\n"));
    // Unlike qCNoSuchWindow, the new name belongs to a class that does exist, the layout itself,
    // but not to the window class the tab was saved with.
    Write(sFolder, "dock-layout-text-unknown-class",
          Replace(sLayout, "=qCUiStoredFuzzWindow\n", "=qCUiDockLayout\n"));
    // The four extra lines go in before the length of 2, and the stored entries after it stay as
    // they were.
    Write(sFolder, "dock-layout-text-legacy-header",
          Replace(sLayout, "u|Vector.Length=2\n", "u|=2864386321\ns|ClassName=qISerializable\nu|=1\nu|=0\nu|Vector.Length=2\n"));
    qCUiDockLayout oBadState = oLayout;
    // Index 0, 0 is the "State" tab of the "Main" dock. The outer file is saved normally around
    // the bad text, so it loads as far as the state and only the inner load meets the damage.
    oBadState.m_oDocks[0].m_oTabs[0].m_sState = "// not an object file\nu|=1\n";
    Write(sFolder, "dock-layout-text-state-garbage", SaveText(oBadState));
    std::string const sInner = SaveText(oState);
    // Half of a valid text keeps its correct beginning, so the inner load starts well and runs out
    // of input later, unlike the case above, which is wrong from its first line.
    oBadState.m_oDocks[0].m_oTabs[0].m_sState = sInner.substr(0, sInner.size() / 2).c_str();
    Write(sFolder, "dock-layout-text-state-cut", SaveText(oBadState));
    return 0;
}
